#pragma once

#include "platform/Types.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace data {

// Message texts hold at most this many characters (bytes); longer ones are cut.
inline constexpr std::size_t ErrorTextLimit = 255;

// Shows `text` in a modal box owned by `owner`, captioned "Error!", with the exclamation
// icon and one OK button, and returns once the user has closed it. A text longer than
// 255 characters is cut after its 255th; a UTF-8 character that the cut would split is
// left out whole, so the box never shows half a character.
void ShowError(platform::HWND owner, std::string_view text);

// The text ShowError shows for `text`.
std::string ErrorBoxText(std::string_view text);

}  // namespace data
