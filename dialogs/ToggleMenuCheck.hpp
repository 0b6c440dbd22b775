#pragma once

#include "platform/Types.hpp"

namespace dialogs {

// Flips the check mark of the menu item with command number `id`.
void ToggleMenuCheck(platform::HMENU menu, platform::UINT id);

}  // namespace dialogs
