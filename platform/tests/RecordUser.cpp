// The contract's user on the recording backend: every answer is scripted before the call
// that needs it.
#include "platform/Window.hpp"
#include "platform/record/Recorder.hpp"
#include "platform/tests/ContractUser.hpp"

#include <gtest/gtest.h>

namespace platform::contract {

namespace record = platform::record;

void StartBackend(const ResourceTable& resources)
{
    static int argc = 1;
    static char name[] = "BackendContractRecordTest";
    static char* argv[] = { name, nullptr };
    StartPlatform(argc, argv);
    RegisterResources(resources);
}

void FinishTest()
{
    // Comparing with an empty list prints the faults themselves when the test fails. It comes
    // before Reset, which starts the next test afresh.
    EXPECT_EQ(record::Faults(), std::vector<std::string> {});
    record::Reset();
}

void PaintNow(HWND window) { record::PaintNow(window); }

void LetPaintsArrive(HWND window)
{
    // Paints only when a paint is pending, so a test can notice that the logic did not ask for
    // one.
    if (record::PaintPending(window))
        record::PaintNow(window);
}

void ChooseMenuItem(HWND window, int menuId, UINT command)
{
    (void)menuId;
    // A grayed item is passed over silently, as a user's click on it would be. The window and
    // command are enough to find it, so `menuId` is not needed.
    if (!record::MenuItemGrayed(window, command))
        record::Command(window, command);
}

void Minimize(HWND window) { record::Minimize(window); }

void Restore(HWND window)
{
    RECT outer;
    GetWindowRect(window, outer);
    // The size is the outer rectangle's width and height: left 10 and right 410 give 400.
    record::ResizeByUser(window, outer.right - outer.left, outer.bottom - outer.top);
}

void LetEventsRun() {}

bool WaitFor(HWND window, const std::function<bool()>& seen, int milliseconds)
{
    // Each round is a moment in which every timer comes and every watch tells.
    for (int round = 0; round < 10 && !seen(); ++round) {
        (void)milliseconds;
        // `seen` is checked before each round, so a condition that already holds fires no timer.
        // There are at most ten rounds, whatever `milliseconds` says. If the third check holds,
        // two rounds have run and the return calls `seen` a fourth time, so it must bear repeated
        // calls.
        record::FireTimers(window);
        record::NotifyWatches(window);
    }
    return seen();
}

void AnswerNextMessageBox() {}  // answered OK at once

std::vector<ShownBox> MessageBoxesShown()
{
    std::vector<ShownBox> shown;
    // The list is rebuilt from the recorded calls each time, with the text first and the caption
    // second; `at` throws if a call holds fewer texts.
    for (const record::Call& call : record::CallsNamed({ "MessageBox" }))
        shown.push_back({ call.Texts.at(0), call.Texts.at(1) });
    return shown;
}

void AnswerNextFileDialog(std::optional<std::string> path) { record::ScriptFileDialog(std::move(path)); }

void AnswerNextDialog(std::function<void(HWND dialog)> user, int button) { record::ScriptDialog(std::move(user), button); }

void Type(HWND dialog, int id, std::string_view text) { record::TypeText(dialog, id, text); }

void Choose(HWND dialog, int id, std::string_view item) { record::ChooseComboItem(dialog, id, item); }

void Click(HWND dialog, int id) { record::ClickButton(dialog, id); }

std::string Shown(HWND dialog, int id) { return record::ControlText(dialog, id); }

}  // namespace platform::contract
