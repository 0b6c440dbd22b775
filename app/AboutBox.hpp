#pragma once

#include "platform/Types.hpp"

namespace app {

// Shows the modal About box ("ABOUT": name, version and credit line) owned by `owner`
// and waits until OK, Enter, Escape or its Close dismisses it. Changes nothing.
void ShowAboutBox(platform::HWND owner);

}  // namespace app
