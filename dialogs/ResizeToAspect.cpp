#include "dialogs/ResizeToAspect.hpp"

#include "platform/Window.hpp"
#include "real/RealParse.hpp"
#include "resources/PlotraxResources.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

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

// The last size asked of a window: the size it was asked from, and the settings and
// bounds it was computed with.
struct Request {
    Size From;
    Size Asked;
    data::WorldBounds Bounds;
    AspectSettings Settings;
};

std::map<HWND, Request> LastRequests;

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

bool SameSettings(const AspectSettings& a, const AspectSettings& b)
{
    return a.BaseAxis == b.BaseAxis && TextOf(a.XRatioText) == TextOf(b.XRatioText)
        && TextOf(a.YRatioText) == TextOf(b.YRatioText);
}

bool Between(int value, int a, int b) { return std::min(a, b) <= value && value <= std::max(a, b); }

// Whether the window now being `current` is the window system's answer to `request`,
// which would be made again as `wanted`: the same request, and a size that went no
// further than from where it was asked towards what was asked. A window manager that
// refuses a size leaves the window where it was or stops part of the way; a size outside
// that box, a new base side among them, comes from the user.
bool AnswersRequest(const Request& request, Size current, Size wanted, const data::WorldBounds& bounds,
                    const AspectSettings& settings)
{
    return request.Asked == wanted && current != wanted && request.Bounds == bounds
        && SameSettings(request.Settings, settings)
        && Between(current.Width, request.From.Width, request.Asked.Width)
        && Between(current.Height, request.From.Height, request.Asked.Height);
}

}  // namespace

Real RatioValue(std::string_view text)
{
    const real::ParseResult parsed = real::ParseRatioText(text);
    return parsed.Ok() ? parsed.Value : Real();
}

void ResizeToAspect(HWND window, const data::WorldBounds& bounds, const AspectSettings& settings)
{
    const UINT state = GetMenuState(GetMenu(window), resources::Command::ResizeToAspect, MF_BYCOMMAND);
    if (state == MENU_ITEM_NOT_FOUND || (state & MF_CHECKED) == 0) {
        LastRequests.erase(window);
        return;
    }

    RECT outer;
    GetWindowRect(window, outer);
    const Size current = OuterSize(outer);
    const std::optional<Size> wanted = AspectSize(current, bounds, settings);
    if (!wanted)
        return;

    // The size notification of our own move comes back here at the size asked for: its
    // move changes nothing, and no further notification follows. A window manager may
    // answer later, with another size: asking the same again would never end.
    if (*wanted != current) {
        const auto last = LastRequests.find(window);
        if (last != LastRequests.end() && AnswersRequest(last->second, current, *wanted, bounds, settings))
            return;
        LastRequests[window] = Request { current, *wanted, bounds, settings };
    }
    MoveWindow(window, outer.left, outer.top, wanted->Width, wanted->Height, true);
}

void ResizeOnSizeNotification(HWND window, WPARAM sizeKind, const data::WorldBounds& bounds,
                              const AspectSettings& settings)
{
    if (sizeKind == SIZE_MINIMIZED)
        return;
    ResizeToAspect(window, bounds, settings);
}

}  // namespace dialogs
