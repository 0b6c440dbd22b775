// The application object, windows, menus, keys, message boxes, cursors and the file-open
// dialog on Qt Widgets.

#include "platform/Dialog.hpp"
#include "platform/Window.hpp"

#include <QApplication>

#include <cstdlib>

namespace platform {

void StartPlatform(int& argc, char** argv)
{
    if (QCoreApplication::instance() != nullptr)
        return;
    // Without any display a picture can still be drawn: fall back on the offscreen platform
    // rather than let Qt abort.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr
        && std::getenv("QT_QPA_PLATFORM") == nullptr)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
}

}  // namespace platform
