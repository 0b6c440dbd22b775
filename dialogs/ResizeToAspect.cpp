#include "dialogs/ResizeToAspect.hpp"

// Placeholder until the aspect ratio resizing lands: item 201 is never checked before.
namespace dialogs {

void ResizeToAspect(platform::HWND, const data::WorldBounds&, const AspectSettings&) {}

}  // namespace dialogs
