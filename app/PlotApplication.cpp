#include "app/PlotApplication.hpp"

#include "platform/Resources.hpp"
#include "platform/Window.hpp"
#include "resources/PlotraxResources.hpp"

#include <utility>

namespace app {

using namespace platform;

PlotApplication::PlotApplication(std::string name, std::vector<std::string> files, int show)
    : AppName(std::move(name))
{
    RegisterResources(resources::PlotraxResources());
    Window = std::make_unique<PlotWindow>(AppName);
    if (Window->Create()) {
        Window->Show(show);
        for (const std::string& file : files)
            Window->OpenFile(file);
    } else {
        StatusCode = MainWindowFailed;
    }
    AccTable = LoadAccelerators(resources::AcceleratorTableName);
}

std::vector<std::string> PlotApplication::FilesFromCommandLine(int argc, char** argv)
{
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--" && !optionsEnded) {
            optionsEnded = true;
            continue;
        }
        files.push_back(argument);
    }
    return files;
}

int PlotApplication::Run()
{
    if (StatusCode != 0) {
        MessageBox(nullptr, "The main window could not be created.", AppName.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return StatusCode;
    }
    return RunMessageLoop(Window->Handle(), AccTable);
}

}  // namespace app
