#pragma once

#include "platform/Types.hpp"

#include <Qt>

class QWidget;

namespace platform {

// What an HWND points to in the Qt backend: the main window and every dialog derive from
// it, so an owner handle leads to its widget.
struct Window {
    virtual ~Window() = default;
    virtual QWidget* Widget() = 0;
};

// The window flags of a top-level window of `kind` (Qt::Window, Qt::Dialog) with `style`:
// a title bar for WS_CAPTION, the system menu and its Close for WS_SYSMENU, and the
// minimize button for WS_MINIMIZEBOX. No window of the program has a maximize button.
inline Qt::WindowFlags WindowFlagsFor(Qt::WindowType kind, DWORD style)
{
    Qt::WindowFlags flags = kind | Qt::CustomizeWindowHint;
    if ((style & WS_CAPTION) == WS_CAPTION)
        flags |= Qt::WindowTitleHint;
    if (style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX)
        flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}

// Removes the private runtime folder that the start made, if there is one and it is
// empty; needs no memory, so it may run where the program ends without its exit handlers.
void RemoveEmptyRuntimeFolder();

}  // namespace platform
