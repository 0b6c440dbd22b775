#pragma once

#include "app/PlotWindow.hpp"
#include "data/ReaderOptions.hpp"
#include "platform/Types.hpp"

#include <memory>
#include <string>
#include <vector>

namespace app {

// The application object: registers the resources, creates and shows the one main
// window, loads the accelerator table "AccTable" and runs the message loop, which offers
// every key to that table first, until the main window is destroyed.
class PlotApplication {
public:
    // Stores the name and runs the per-instance set-up: the main window titled `name` is
    // created and shown in `show`, the files named are opened in order as by File Open
    // (files[i] in looks[i], where there is one and it names a colour or style; the window
    // keeps `colors` for these files and every later one; every file, and those of File
    // Open, read with `reader`; the rows that tables of these files skipped are told in one
    // message; all of them followed with `follow`; a file that `preloaded` holds taken from
    // it), and "AccTable" is loaded (also when the window could not be made).
    PlotApplication(std::string name, std::vector<std::string> files = {}, int show = platform::SW_SHOWNORMAL,
                    std::vector<FileLook> looks = {}, ColorCycle colors = ColorCycle(),
                    data::ReaderOptions reader = {}, bool follow = false, PreloadedFile* preloaded = nullptr);

    // Runs the message loop and gives the program's exit code: 0 once the main window has
    // closed. When the main window could not be made, says so and gives the status code.
    int Run();

    const std::string& Name() const { return AppName; }
    // 0 while all is well; MainWindowFailed when the main window could not be made.
    int Status() const { return StatusCode; }
    PlotWindow& MainWindow() { return *Window; }
    platform::HACCEL Accelerators() const { return AccTable; }

    static constexpr int MainWindowFailed = 1;

private:
    std::string AppName;
    std::unique_ptr<PlotWindow> Window;
    platform::HACCEL AccTable = nullptr;
    int StatusCode = 0;
};

}  // namespace app
