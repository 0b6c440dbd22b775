#pragma once

#include "data/WorldBounds.hpp"
#include "dialogs/AspectSettings.hpp"
#include "platform/Types.hpp"
#include "real/Real.hpp"

#include <string_view>

namespace dialogs {

// While menu item 201 of the window's menu is checked, moves the window to the outer size
// the aspect settings ask for, keeping its top-left corner; otherwise does nothing.
// The window stays as it is when a divisor is zero (an X ratio of 0, YMin = YMax, and with
// "X axis as base" a Y ratio of 0 or XMin = XMax) or when the new side does not fit
// 1..32767 pixels. The size notification that its own move causes runs it once more, at
// the size asked for, and that move changes nothing. The last size asked of each window is
// kept: a later size that lies between the size it was asked from and the size asked for,
// while the same request would be made again, is the window manager's answer and is not
// fought. A new base side, other settings or bounds, or the check mark taken off make a
// new request.
void ResizeToAspect(platform::HWND window, const data::WorldBounds& bounds, const AspectSettings& settings);

// The main window's size notification (WM_SIZE, `sizeKind` its wParam): ResizeToAspect,
// except while the window is minimized, when nothing changes.
void ResizeOnSizeNotification(platform::HWND window, platform::WPARAM sizeKind, const data::WorldBounds& bounds,
                              const AspectSettings& settings);

// The value of a ratio text: leading blanks skipped, then one number that runs to the
// end of the text; empty, blank or invalid texts give 0.
real::Real RatioValue(std::string_view text);

}  // namespace dialogs
