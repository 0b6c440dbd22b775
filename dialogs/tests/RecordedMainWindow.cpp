/*
 * Builds the recorded window that the resizing tests start from, registering the resources before
 * the menu is loaded from them.
 */
#include "dialogs/tests/RecordedMainWindow.hpp"

#include "dialogs/tests/TestResources.hpp"
#include "platform/record/Recorder.hpp"
#include "resources/PlotraxResources.hpp"

namespace dialogs::test {

using namespace platform;

HWND ShowMainWindow(WindowHandler& handler)
{
    record::Reset();
    RegisterResources(DialogTestResources());
    WindowCreation creation;
    creation.Title = "Plotrax";
    creation.Style = 0x00CE0000;
    creation.X = 20;
    creation.Y = 20;
    creation.Width = 350;
    creation.Height = 350;
    creation.Menu = LoadMenu(resources::MainMenuId);
    HWND window = CreateWindow(creation, handler);
    ShowWindow(window, SW_SHOWNORMAL);
    // Drops only the recorded calls, so a test counts its moves from zero; the window and its size
    // stay.
    record::ClearCalls();
    return window;
}

}  // namespace dialogs::test
