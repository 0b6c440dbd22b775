#pragma once

#include "platform/Window.hpp"

namespace dialogs::test {

// Registers the test resources on a fresh recording, then creates and shows a main window
// as the program does (350 x 350 at 20, 20, menu 100), so that its first size
// notification has passed with item 201 unchecked; the calls so far are cleared.
platform::HWND ShowMainWindow(platform::WindowHandler& handler);

}  // namespace dialogs::test
