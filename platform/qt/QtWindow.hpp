#pragma once

#include "platform/Types.hpp"

class QWidget;

namespace platform {

// What an HWND points to in the Qt backend: the main window and every dialog derive from
// it, so an owner handle leads to its widget.
struct Window {
    virtual ~Window() = default;
    virtual QWidget* Widget() = 0;
};

}  // namespace platform
