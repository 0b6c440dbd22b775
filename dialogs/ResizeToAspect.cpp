#include "dialogs/ResizeToAspect.hpp"

#include "platform/Window.hpp"
#include "real/RealParse.hpp"
#include "resources/PlotraxResources.hpp"

#include <cstring>
#include <optional>
#include <utility>

namespace dialogs {

using namespace platform;
using real::Real;
using real::RealResult;

namespace {

constexpr int64_t LargestSide = 32767;  // window sides are signed 16-bit

struct Size {
    int Width = 0;
    int Height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

std::string_view TextOf(const char (&text)[7]) { return { text, strnlen(text, sizeof text) }; }

// The new side in pixels, or nullopt when the arithmetic failed or the side does not
// fit 1..32767.
std::optional<int> SideFrom(RealResult value)
{
    if (!value.Ok())
        return std::nullopt;
    const std::optional<int64_t> side = real::Nearest(value.Value);
    if (!side || *side < 1 || *side > LargestSide)
        return std::nullopt;
    return int(*side);
}

// The outer size the settings ask for, or nullopt when the window is to stay as it is.
std::optional<Size> AspectSize(Size current, const data::WorldBounds& bounds, const AspectSettings& settings)
{
    const RealResult xExtent = real::Sub(bounds.XMax, bounds.XMin);
    const RealResult yExtent = real::Sub(bounds.YMin, bounds.YMax);
    if (!xExtent.Ok() || !yExtent.Ok())
        return std::nullopt;
    const RealResult aspect = real::Div(xExtent.Value, yExtent.Value);
    const RealResult ratio = real::Div(RatioValue(TextOf(settings.YRatioText)), RatioValue(TextOf(settings.XRatioText)));
    if (!aspect.Ok() || !ratio.Ok())
        return std::nullopt;
    const Real a = aspect.Value.Abs();
    const Real k = ratio.Value.Abs();

    if (settings.BaseAxis & 1u) {
        const RealResult ka = real::Mul(k, a);
        if (!ka.Ok())
            return std::nullopt;
        const std::optional<int> height = SideFrom(real::Div(Real::FromInt(current.Width), ka.Value));
        if (!height)
            return std::nullopt;
        return Size { current.Width, *height };
    }
    const RealResult hk = real::Mul(Real::FromInt(current.Height), k);
    if (!hk.Ok())
        return std::nullopt;
    const std::optional<int> width = SideFrom(real::Mul(hk.Value, a));
    if (!width)
        return std::nullopt;
    return Size { *width, current.Height };
}

Size OuterSize(const RECT& rect) { return { int16_t(rect.right - rect.left), int16_t(rect.bottom - rect.top) }; }

bool ResizingOn(HWND window)
{
    const UINT state = GetMenuState(GetMenu(window), resources::Command::ResizeToAspect, MF_BYCOMMAND);
    return state != MENU_ITEM_NOT_FOUND && (state & MF_CHECKED) != 0;
}

// Whether the user holds a mouse button down, on the window's frame or anywhere else.
bool MouseButtonHeld()
{
    for (const int button : { VK_LBUTTON, VK_RBUTTON, VK_MBUTTON })
        if (GetAsyncKeyState(button) & 0x8000)
            return true;
    return false;
}

enum class Asked : uint8_t { Nothing, SameSize, OtherSize };

// ResizeToAspect, telling what it asked of the window: nothing while the resizing is off.
Asked AskAspectSize(HWND window, const data::WorldBounds& bounds, const AspectSettings& settings,
                    ResizeRequest& request)
{
    if (!ResizingOn(window))
        return Asked::Nothing;

    RECT outer;
    GetWindowRect(window, outer);
    const Size current = OuterSize(outer);
    const std::optional<Size> wanted = AspectSize(current, bounds, settings);
    if (!wanted)
        return Asked::SameSize;

    // A move to another size is answered by one size notification before MoveWindow
    // returns; a move to the size the window has changes nothing and is not answered.
    const bool resized = *wanted != current;
    request.Pending = resized;
    request.AskedWidth = wanted->Width;
    request.AskedHeight = wanted->Height;
    MoveWindow(window, outer.left, outer.top, wanted->Width, wanted->Height, true);
    request.Pending = false;
    return resized ? Asked::OtherSize : Asked::SameSize;
}

void StopSettling(HWND window, ResizeRequest& request)
{
    if (request.Settle == ResizeRequest::Settling::Idle)
        return;
    request.Settle = ResizeRequest::Settling::Idle;
    KillTimer(window, SettleTimerId);
}

}  // namespace

Real RatioValue(std::string_view text)
{
    const real::ParseResult parsed = real::ParseRatioText(text);
    return parsed.Ok() ? parsed.Value : Real();
}

void ResizeToAspect(HWND window, const data::WorldBounds& bounds, const AspectSettings& settings,
                    ResizeRequest& request)
{
    (void)AskAspectSize(window, bounds, settings, request);
}

void ResizeOnSizeNotification(HWND window, WPARAM sizeKind, const data::WorldBounds& bounds,
                              const AspectSettings& settings, ResizeRequest& request)
{
    const bool answer = std::exchange(request.Pending, false);
    if (sizeKind == SIZE_MINIMIZED)
        return;
    if (answer) {
        RECT outer;
        GetWindowRect(window, outer);
        if (OuterSize(outer) != Size { request.AskedWidth, request.AskedHeight })
            return;
        ResizeToAspect(window, bounds, settings, request);
        return;
    }
    if (request.Settle == ResizeRequest::Settling::Answering && !MouseButtonHeld()) {
        // The window system's answer to the move after the rest: kept as it is.
        StopSettling(window, request);
        return;
    }
    if (AskAspectSize(window, bounds, settings, request) == Asked::Nothing) {
        StopSettling(window, request);
        return;
    }
    request.Settle = ResizeRequest::Settling::Resting;
    SetTimer(window, SettleTimerId, SettleMilliseconds);
}

void ResizeOnSettleTimer(HWND window, const data::WorldBounds& bounds, const AspectSettings& settings,
                         ResizeRequest& request)
{
    if (request.Settle != ResizeRequest::Settling::Resting) {
        StopSettling(window, request);  // the answer did not come, or nothing waits
        return;
    }
    if (MouseButtonHeld())
        return;  // the user may still be dragging the frame
    if (AskAspectSize(window, bounds, settings, request) == Asked::OtherSize) {
        request.Settle = ResizeRequest::Settling::Answering;
        SetTimer(window, SettleTimerId, SettleMilliseconds);
    } else {
        StopSettling(window, request);
    }
}

}  // namespace dialogs
