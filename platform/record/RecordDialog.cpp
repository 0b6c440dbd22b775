// Modal dialogs from templates, their controls, and the file-open dialog.
#include "platform/Dialog.hpp"
#include "platform/record/RecordState.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace platform::record {

using namespace detail;

namespace {

using Control = Window::Control;

bool IsAutoRadio(const Control& control)
{
    // The low four bits hold the button type as a number, not as flags, so they are compared
    // whole.
    return control.Kind == ControlKind::Button && (control.Style & 0xF) == BS_AUTORADIOBUTTON;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && SameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool LessIgnoringCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

Window* KnownDialog(HWND dialog, const char* operation)
{
    // Known looks only at the pointer value, so it has to come before anything reads through the
    // handle. Running is not tested here, so a dialog is not turned away merely for having closed.
    if (!Known(dialog) || !dialog->Dialog) {
        Fault(std::string(operation) + " on something that is not a dialog");
        return nullptr;
    }
    return dialog;
}

// The first control with the id wins. The pointer leads into the Controls vector, which RunDialog
// fills before any handler or script code runs, so it holds while the dialog is in use.
Control* FindControl(HWND dialog, int id, const char* operation)
{
    Window* known = KnownDialog(dialog, operation);
    if (!known)
        return nullptr;
    for (auto& control : known->Controls)
        if (control.Id == id)
            return &control;
    Fault(std::string(operation) + " on control " + std::to_string(id) + ", which dialog " + std::to_string(known->Id)
          + " does not have");
    return nullptr;
}

// The control, when it is of the kind the message is for; else a fault.
bool OfKind(const Control& control, ControlKind kind, UINT message)
{
    if (control.Kind == kind)
        return true;
    Fault("message " + std::to_string(message) + " to control " + std::to_string(control.Id)
          + ", which is of another kind");
    return false;
}

// Ends the dialog without adding an EndDialog entry to the log, so a cancel by the user is not
// mistaken for a call by the program. Callers check Ended first, which keeps an earlier result
// from being overwritten.
void EndRunning(Window& dialog, int result)
{
    dialog.Ended = true;
    dialog.Result = result;
}

// Pressing OK does not itself end the dialog: it stays open unless the handler's Ok leads to
// EndDialog.
void PressOk(Window& dialog)
{
    if (dialog.Running && !dialog.Ended)
        dialog.Dialog->Ok(&dialog);
}

// Plays a modal dialog from start to finish without a message loop: builds the controls, lets the
// handler set up, runs the scripted actions, presses the scripted button, and cancels if nothing
// has ended the dialog by then.
int RunDialog(HWND owner, const DialogTemplate& dialogTemplate, DialogHandler& handler)
{
    (void)owner;
    auto& state = S();
    Window* dialog = Keep(state.Windows);
    dialog->Dialog = &handler;
    dialog->Running = true;
    dialog->Visible = true;
    dialog->Outer = {dialogTemplate.X, dialogTemplate.Y, dialogTemplate.X + dialogTemplate.Width,
                     dialogTemplate.Y + dialogTemplate.Height};
    for (const auto& control : dialogTemplate.Controls) {
        Control built;
        built.Id = control.Id;
        built.Kind = control.Kind;
        built.Style = control.Style;
        if (control.Kind != ControlKind::ComboBox)
            built.Text = std::string(control.Text);
        dialog->Controls.push_back(std::move(built));
    }

    // The script is taken off the queue before any handler code runs, so a dialog opened from
    // inside this one gets the next script and not the same one.
    State::DialogScript script;
    if (!state.DialogScripts.empty()) {
        script = std::move(state.DialogScripts.front());
        state.DialogScripts.pop_front();
    }

    ++state.ModalDepth;
    // Running is already true here, so setup can send messages to the controls and may even call
    // EndDialog, in which case the actions and the button are both skipped.
    handler.SetupWindow(dialog);
    if (!dialog->Ended && script.Actions)
        script.Actions(dialog);
    if (!dialog->Ended && script.Button == IDOK)
        PressOk(*dialog);
    // Guarantees that the call returns. If the script presses IDOK but Ok leaves the dialog open,
    // the result is IDCANCEL.
    if (!dialog->Ended)
        EndRunning(*dialog, IDCANCEL);
    --state.ModalDepth;

    // The window keeps its controls after closing, so their texts can still be read. Clearing
    // Running is what makes PressOk leave the handler alone and SendDlgItemMessage report a fault
    // from now on.
    dialog->Running = false;
    dialog->Alive = false;
    dialog->Visible = false;
    return dialog->Result;
}

// An unfound template gives -1 without using up a dialog script. The caller records its entry
// first, so the entry stands ahead of those made while the dialog runs, and the result is filled
// in at the end.
int DialogBoxFor(size_t index, HWND owner, const DialogTemplate* dialogTemplate, DialogHandler& handler)
{
    const int result = dialogTemplate ? RunDialog(owner, *dialogTemplate, handler) : -1;
    SetResult(index, result);
    return result;
}

}  // namespace

std::string ControlText(HWND dialog, int id)
{
    const Control* control = FindControl(dialog, id, "ControlText");
    return control ? control->Text : std::string();
}

int TextLimit(HWND dialog, int id)
{
    const Control* control = FindControl(dialog, id, "TextLimit");
    return control ? control->Limit : 0;
}

void TypeText(HWND dialog, int id, std::string_view text)
{
    Control* control = FindControl(dialog, id, "TypeText");
    if (!control || !OfKind(*control, ControlKind::Edit, WM_SETTEXT))
        return;
    // A limit of 0 means none. The limit binds only typing: WM_SETTEXT stores its text whole,
    // whatever the limit.
    if (control->Limit > 0)
        text = WholeCharacters(text, size_t(control->Limit));
    control->Text = std::string(text);
}

std::vector<std::string> ComboItems(HWND dialog, int id)
{
    const Control* control = FindControl(dialog, id, "ComboItems");
    return control ? control->Items : std::vector<std::string>();
}

int ComboSelection(HWND dialog, int id)
{
    const Control* control = FindControl(dialog, id, "ComboSelection");
    return control ? control->Selection : int(CB_ERR);
}

// Needs the whole item text, ignoring case, where CB_SELECTSTRING is content with a prefix.
// Without a match the selection stays as it was.
void ChooseComboItem(HWND dialog, int id, std::string_view text)
{
    Control* control = FindControl(dialog, id, "ChooseComboItem");
    if (!control)
        return;
    for (size_t i = 0; i < control->Items.size(); ++i)
        if (SameIgnoringCase(control->Items[i], text)) {
            control->Selection = int(i);
            return;
        }
    Fault("ChooseComboItem: control " + std::to_string(id) + " has no item \"" + std::string(text) + "\"");
}

void ClickButton(HWND dialog, int id)
{
    Window* known = KnownDialog(dialog, "ClickButton");
    if (!known)
        return;
    // IDOK and IDCANCEL are handled before the control lookup, so they work even when the template
    // has no such buttons.
    if (id == IDOK) {
        PressOk(*known);
        return;
    }
    if (id == IDCANCEL) {
        if (known->Running && !known->Ended)
            EndRunning(*known, IDCANCEL);
        return;
    }
    Control* control = FindControl(dialog, id, "ClickButton");
    if (!control || !IsAutoRadio(*control))
        return;
    // The group runs from the nearest WS_GROUP control at or before this one up to the next.
    auto& controls = known->Controls;
    const size_t at = size_t(control - controls.data());
    size_t first = at;
    // With WS_GROUP on controls 2 and 5, a click on control 3 gives first 2 and end 5, so controls
    // 2 to 4 are the group. Without such a style the ends of the list are the bounds.
    while (first > 0 && !(controls[first].Style & WS_GROUP))
        --first;
    size_t end = at + 1;
    while (end < controls.size() && !(controls[end].Style & WS_GROUP))
        ++end;
    for (size_t i = first; i < end; ++i)
        if (IsAutoRadio(controls[i]))
            controls[i].Checked = i == at;
}

bool ButtonChecked(HWND dialog, int id)
{
    const Control* control = FindControl(dialog, id, "ButtonChecked");
    return control && control->Checked;
}

// Unlike the other queries, answers false for an unknown handle without adding a fault.
bool DialogEnded(HWND dialog) { return Known(dialog) && dialog->Dialog && dialog->Ended; }

}  // namespace platform::record

namespace platform {

using namespace record;
using namespace record::detail;

// Only marks the dialog as ended; RunDialog returns once the handler or script code that called
// this has returned. Until then Running stays true, so that code can still message the controls. A
// second call is a fault and leaves the first result standing.
void EndDialog(HWND dialog, int result)
{
    Record("EndDialog", {Id(dialog), result});
    if (!Known(dialog) || !dialog->Dialog || !dialog->Running || dialog->Ended) {
        Fault("EndDialog outside a running dialog");
        return;
    }
    dialog->Ended = true;
    dialog->Result = result;
}

int DialogBox(HWND owner, int id, DialogHandler& handler)
{
    const size_t index = Record("DialogBox", {Id(owner), id});
    return DialogBoxFor(index, owner, FindDialog(id), handler);
}

int DialogBox(HWND owner, std::string_view name, DialogHandler& handler)
{
    const size_t index = Record("DialogBox", {Id(owner)}, {std::string(name)});
    return DialogBoxFor(index, owner, FindDialog(name), handler);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    // For these messages lParam is an address, which would differ from run to run, so the log
    // holds the text instead. Incoming text is logged now, outgoing text once it has been fetched.
    const bool textIn = message == WM_SETTEXT || message == CB_ADDSTRING || message == CB_SELECTSTRING;
    const bool textOut = message == WM_GETTEXT || message == CB_GETLBTEXT;
    std::vector<int64_t> args{Id(dialog), id, message, int64_t(wParam)};
    std::vector<std::string> texts;
    if (textIn)
        texts.push_back(Text(reinterpret_cast<const char*>(lParam)));
    else if (!textOut)
        args.push_back(int64_t(lParam));
    const size_t index = Record("SendDlgItemMessage", std::move(args), std::move(texts));

    // Catches a closed dialog here because FindControl would still find its controls. An unknown
    // handle passes this test and gets its fault from FindControl.
    if (Known(dialog) && dialog->Dialog && !dialog->Running) {
        Fault("SendDlgItemMessage to dialog " + std::to_string(dialog->Id) + " after it closed");
        return 0;
    }
    Control* control = FindControl(dialog, id, "SendDlgItemMessage");
    if (!control)
        return 0;

    LRESULT result = 0;
    std::string copied;
    // The index is unsigned, so a wParam of -1 becomes a huge number and fails the test.
    const auto validIndex = [&](WPARAM at) { return at < control->Items.size(); };
    switch (message) {
    case WM_SETTEXT:
        if (OfKind(*control, ControlKind::Edit, message)) {
            control->Text = Text(reinterpret_cast<const char*>(lParam));
            result = 1;
        }
        break;
    case WM_GETTEXT: {
        if (!OfKind(*control, ControlKind::Edit, message))
            break;
        // Never half a character: the program's buffers hold whole UTF-8 characters.
        const int size = int(std::min<WPARAM>(wParam, 0x7FFFFFFF));
        // One byte is kept for the terminator, so a size of 4 leaves room for 3 bytes. A size of 0
        // would give -1, which max raises to 0 before the conversion to size_t.
        const std::string_view whole = WholeCharacters(control->Text, size_t(std::max(size - 1, 0)));
        result = CopyOut(whole, reinterpret_cast<char*>(lParam), size);
        // Logs what reached the buffer: with a null buffer CopyOut returns 0 and the logged text
        // is empty.
        copied = std::string(whole.substr(0, size_t(result)));
        break;
    }
    case EM_LIMITTEXT:
        if (OfKind(*control, ControlKind::Edit, message))
            control->Limit = int(std::min<WPARAM>(wParam, 0x7FFFFFFF));
        break;
    case BM_SETCHECK:
        if (OfKind(*control, ControlKind::Button, message))
            control->Checked = wParam != 0;
        break;
    case BM_GETCHECK:
        if (OfKind(*control, ControlKind::Button, message))
            result = control->Checked ? 1 : 0;
        break;
    case CB_ADDSTRING: {
        if (!OfKind(*control, ControlKind::ComboBox, message)) {
            result = CB_ERR;
            break;
        }
        std::string item = Text(reinterpret_cast<const char*>(lParam));
        auto& items = control->Items;
        auto at = items.end();
        // Equal items keep their order of arrival: adding "b" to "a", "B", "c" puts it at position
        // 2, after "B".
        if (control->Style & CBS_SORT)
            at = std::upper_bound(items.begin(), items.end(), item, LessIgnoringCase);
        // Taken before the insertion, which invalidates the iterator.
        const int position = int(at - items.begin());
        items.insert(at, std::move(item));
        // Keeps the same item selected when the new one lands at or before it: selection 1 becomes
        // 2 after an insertion at 0 or 1. A selection of -1 is below every position and stays.
        if (control->Selection >= position)
            ++control->Selection;
        result = position;
        break;
    }
    case CB_SELECTSTRING: {
        result = CB_ERR;
        if (!OfKind(*control, ControlKind::ComboBox, message))
            break;
        // Searches from the item after wParam (the whole list for -1), wrapping round.
        const std::string prefix = Text(reinterpret_cast<const char*>(lParam));
        const size_t count = control->Items.size();
        // With three items and wParam 1 the order is 2, 0, 1, so the item at wParam is tried last.
        // An empty list never enters the loop, which also avoids a remainder by zero.
        const size_t start = validIndex(wParam) ? size_t(wParam) + 1 : 0;
        for (size_t step = 0; step < count; ++step) {
            const size_t at = (start + step) % count;
            if (StartsWithIgnoringCase(control->Items[at], prefix)) {
                control->Selection = int(at);
                result = LRESULT(at);
                break;
            }
        }
        break;
    }
    case CB_GETCURSEL:
        result = OfKind(*control, ControlKind::ComboBox, message) ? control->Selection : CB_ERR;
        break;
    case CB_GETLBTEXTLEN:
        result = CB_ERR;
        if (OfKind(*control, ControlKind::ComboBox, message) && validIndex(wParam))
            result = LRESULT(control->Items[wParam].size());
        break;
    case CB_GETLBTEXT: {
        result = CB_ERR;
        char* buffer = reinterpret_cast<char*>(lParam);
        if (OfKind(*control, ControlKind::ComboBox, message) && validIndex(wParam) && buffer) {
            copied = control->Items[wParam];
            // The message carries no buffer size, so the caller must provide the length from
            // CB_GETLBTEXTLEN plus one byte for the terminator.
            std::memcpy(buffer, copied.c_str(), copied.size() + 1);
            result = LRESULT(copied.size());
        }
        break;
    }
    default:
        break;
    }
    // Appended on failure too, as an empty text, once the control has been found.
    if (textOut)
        S().Calls[index].Texts.push_back(copied);
    SetResult(index, result);
    return result;
}

// Takes the next scripted answer; an empty queue or an answer without a path counts as cancelling
// and leaves path unchanged.
bool GetOpenFileName(HWND owner, std::string& path)
{
    const size_t index = Record("GetOpenFileName", {Id(owner)}, {path});
    auto& answers = S().FileDialogAnswers;
    std::optional<std::string> answer;
    if (!answers.empty()) {
        answer = std::move(answers.front());
        answers.pop_front();
    }
    if (answer)
        path = *answer;
    // The entry thus holds two texts, path as passed in and as handed back, which are equal after
    // a cancel.
    S().Calls[index].Texts.push_back(path);
    SetResult(index, answer.has_value());
    return answer.has_value();
}

}  // namespace platform
