#pragma once

#include "platform/Types.hpp"

#include <cstdint>
#include <string>

// The control operations both option dialogs use. Each sends its messages to the
// dialog's controls by id and keeps no state of its own.
namespace dialogs {

// Gives the edit its text, then limits what the user can type to `limit` characters.
void SetItemTextLimited(platform::HWND dialog, int id, const char* text, int limit);

// Copies the control's text into `buffer`: at most size - 1 characters and a terminator.
// A size below 1 leaves the buffer alone.
void GetItemText(platform::HWND dialog, int id, char* buffer, int size);

// Adds a text to the combo box, which keeps its own copy.
void AddComboText(platform::HWND dialog, int id, const char* text);

// Shows the bits of `set` in the buttons firstId..lastId: bit i checks button firstId + i.
// A set holds 16 bits, so lastId is taken as at most firstId + 15; below firstId nothing
// happens.
void SetCheckedButtons(platform::HWND dialog, uint16_t set, int firstId, int lastId);

// The reverse: empties `set`, then puts in bit i for each checked button firstId + i,
// with the same limit on lastId.
void GetCheckedButtons(platform::HWND dialog, uint16_t& set, int firstId, int lastId);

// Replaces `text` with a new copy of the combo box's selected item. With no selection,
// an empty item or no memory for the copy, `text` keeps what it held: a data set always
// keeps a colour name and a style name.
void GetComboSelection(platform::HWND dialog, int id, std::string& text);

}  // namespace dialogs
