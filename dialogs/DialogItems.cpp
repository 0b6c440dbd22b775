/*
 * Moves texts, button states and combo selections between a dialog's controls and plain variables,
 * one message per step. The functions that read cut or check what comes back, so that the caller's
 * buffer stays terminated and its string is replaced only by a complete copy.
 */
#include "dialogs/DialogItems.hpp"

#include "platform/Dialog.hpp"

#include <algorithm>
#include <new>

namespace dialogs {

using namespace platform;

namespace {

constexpr int SetBits = 16;

// The last id of a run of buttons, cut so that the run fits in a set.
int LastIdInSet(int firstId, int lastId) { return std::min(lastId, firstId + (SetBits - 1)); }

}  // namespace

void SetItemTextLimited(HWND dialog, int id, const char* text, int limit)
{
    SendDlgItemMessage(dialog, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    SendDlgItemMessage(dialog, id, EM_LIMITTEXT, WPARAM(limit), 0);
}

void GetItemText(HWND dialog, int id, char* buffer, int size)
{
    if (size < 1)
        return;
    // Leaves an empty string if the control copies nothing; the last byte is set afterwards in
    // case the text filled the buffer.
    buffer[0] = '\0';
    SendDlgItemMessage(dialog, id, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buffer));
    buffer[size - 1] = '\0';
}

void AddComboText(HWND dialog, int id, const char* text)
{
    SendDlgItemMessage(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

void SetCheckedButtons(HWND dialog, uint16_t set, int firstId, int lastId)
{
    // Keeps the shift below 16: buttons 100..120 are cut to 100..115.
    lastId = LastIdInSet(firstId, lastId);
    for (int i = 0; i <= lastId - firstId; ++i)
        SendDlgItemMessage(dialog, firstId + i, BM_SETCHECK, (set >> i) & 1u, 0);
}

void GetCheckedButtons(HWND dialog, uint16_t& set, int firstId, int lastId)
{
    lastId = LastIdInSet(firstId, lastId);
    // Bits without a button in the run end up 0. For buttons 103..104 with 104 alone checked, the
    // result is 2.
    set = 0;
    for (int i = 0; i <= lastId - firstId; ++i)
        if (SendDlgItemMessage(dialog, firstId + i, BM_GETCHECK, 0, 0) != 0)
            set = uint16_t(set | (1u << i));
}

void GetComboSelection(HWND dialog, int id, std::string& text)
{
    const LRESULT index = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
    if (index < 0)
        return;
    const LRESULT length = SendDlgItemMessage(dialog, id, CB_GETLBTEXTLEN, WPARAM(index), 0);
    if (length <= 0)
        return;
    // Filled apart from `text`, so the early returns leave the caller's string as it was.
    std::string item;
    try {
        // One more than the length, for the terminator that CB_GETLBTEXT writes.
        item.assign(std::size_t(length) + 1, '\0');
    } catch (const std::bad_alloc&) {
        return;
    }
    const LRESULT copied = SendDlgItemMessage(dialog, id, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(item.data()));
    if (copied <= 0)
        return;
    item.resize(std::min<std::size_t>(std::size_t(copied), std::size_t(length)));
    text = std::move(item);
}

}  // namespace dialogs
