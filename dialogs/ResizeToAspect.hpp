#pragma once

#include "data/WorldBounds.hpp"
#include "dialogs/AspectSettings.hpp"
#include "platform/Types.hpp"
#include "real/Real.hpp"

#include <string_view>

namespace dialogs {

// The command number of "Resize to aspect ratio", whose check mark switches the resizing.
constexpr platform::UINT ResizeToAspectItem = 201;

// While menu item 201 of the window's menu is checked, moves the window to the outer size
// the aspect settings ask for, keeping its top-left corner; otherwise does nothing.
// The window stays as it is when a divisor is zero (an X ratio of 0, YMin = YMax, and with
// "X axis as base" a Y ratio of 0 or XMin = XMax) or when the new side does not fit
// 1..32767 pixels. The size notification that its own move causes ends there; and when
// the window system has once answered a request with another size, the same request from
// the same size is not made again, so the program never fights a window manager.
void ResizeToAspect(platform::HWND window, const data::WorldBounds& bounds, const AspectSettings& settings);

// The main window's size notification (WM_SIZE, `sizeKind` its wParam): ResizeToAspect,
// except while the window is minimized, when nothing changes.
void ResizeOnSizeNotification(platform::HWND window, platform::WPARAM sizeKind, const data::WorldBounds& bounds,
                              const AspectSettings& settings);

// The value of a ratio text: leading blanks skipped, then one number that runs to the
// end of the text; empty, blank or invalid texts give 0.
real::Real RatioValue(std::string_view text);

}  // namespace dialogs
