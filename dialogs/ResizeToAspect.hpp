#pragma once

#include "data/WorldBounds.hpp"
#include "dialogs/AspectSettings.hpp"
#include "platform/Types.hpp"

namespace dialogs {

// While menu item 201 of the window's menu is checked, moves the window to the outer size
// the aspect settings ask for, keeping its top-left corner; otherwise does nothing.
void ResizeToAspect(platform::HWND window, const data::WorldBounds& bounds, const AspectSettings& settings);

}  // namespace dialogs
