#include "app/AboutBox.hpp"

#include "platform/Dialog.hpp"

namespace app {

void ShowAboutBox(platform::HWND owner)
{
    // The box has nothing to set up or take back: the framework's default responses do.
    platform::DialogHandler handler;
    (void)platform::DialogBox(owner, "about", handler);
}

}  // namespace app
