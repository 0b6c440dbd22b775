#pragma once

#include "data/WorldBounds.hpp"
#include "dialogs/AspectSettings.hpp"
#include "platform/Types.hpp"
#include "resources/PlotraxResources.hpp"
#include "real/Real.hpp"

#include <string_view>

namespace dialogs {

// The main window's timer that tells when the user has stopped resizing it, and how long
// its size must rest with no mouse button held for that: a window manager that drags the
// frame for the user may undo each move the program makes meanwhile.
inline constexpr platform::UINT_PTR SettleTimerId = resources::TimerId::SettleAspect;
inline constexpr platform::UINT SettleMilliseconds = 300;

// What the resizing keeps of one window: whether the window's own move still waits for
// its answer and the outer size it asked for, and where the window is in settling after a
// size change. The main window owns one, and it ends with the window; nothing of it is
// shared between windows.
struct ResizeRequest {
    bool Pending = false;  // set by our MoveWindow to another size, taken by the next WM_SIZE
    int AskedWidth = 0;    // outer size asked for, in pixels
    int AskedHeight = 0;

    enum class Settling : uint8_t {
        Idle,       // no timer runs
        Resting,    // the size changed less than SettleMilliseconds ago, or a button is held
        Answering,  // the move after the rest was made; its answer is taken as given
    };
    Settling Settle = Settling::Idle;
};

// While menu item 201 of the window's menu is checked, moves the window to the outer size
// the aspect settings ask for, keeping its top-left corner; otherwise does nothing.
// The window stays as it is when a divisor is zero (an X ratio of 0, YMin = YMax, and with
// "X axis as base" a Y ratio of 0 or XMin = XMax) or when the new side does not fit
// 1..32767 pixels. The size notification that its own move causes comes back before the
// move returns and is that move's answer (see ResizeOnSizeNotification); `request` holds
// the move while it runs.
void ResizeToAspect(platform::HWND window, const data::WorldBounds& bounds, const AspectSettings& settings,
                    ResizeRequest& request);

// The main window's size notification (WM_SIZE, `sizeKind` its wParam). The first one
// after our own move is its answer: at another size than asked, the window system (a
// window manager's limit, a smallest size) has chosen it, and it is kept, not asked
// again. Every other notification, whatever its size, runs ResizeToAspect in full; while
// the window is minimized nothing changes. While the resizing is on, each such change
// (re)starts the settle timer: a window manager that drags the frame answers every move
// of ours with the size the pointer gives, and only the end of the drag shows the size the
// user chose. The first notification with no mouse button held after the move that
// follows the rest (ResizeOnSettleTimer) is that move's answer, and is taken as given.
void ResizeOnSizeNotification(platform::HWND window, platform::WPARAM sizeKind, const data::WorldBounds& bounds,
                              const AspectSettings& settings, ResizeRequest& request);

// The settle timer of the main window (WM_TIMER with SettleTimerId). While a mouse button
// is held the user may still be dragging, and the timer runs on. Otherwise the drag has
// ended: ResizeToAspect once more for the size the window has now. When that asks for
// another size, the timer runs once more so that its answer is known as such; whatever the
// window system answers, the window then keeps: one retry, never a loop.
void ResizeOnSettleTimer(platform::HWND window, const data::WorldBounds& bounds, const AspectSettings& settings,
                         ResizeRequest& request);

// The value of a ratio text: leading blanks skipped, then one number that runs to the
// end of the text; empty, blank or invalid texts give 0.
real::Real RatioValue(std::string_view text);

}  // namespace dialogs
