/*
 * Does the whole set-up in the constructor, file reading included, so that Run has only to start
 * the message loop. A window that could not be made leaves StatusCode nonzero; Run then reports it
 * and returns that code without entering the loop.
 */
#include "app/PlotApplication.hpp"

#include "data/DataFileLoader.hpp"
#include "platform/Resources.hpp"
#include "platform/Window.hpp"
#include "resources/PlotraxResources.hpp"

#include <utility>

namespace app {

using namespace platform;

PlotApplication::PlotApplication(std::string name, std::vector<std::string> files, int show,
                                 std::vector<FileLook> looks, ColorCycle colors, data::ReaderOptions reader,
                                 bool follow, PreloadedFile* preloaded)
    : AppName(std::move(name))
{
    RegisterResources(resources::PlotraxResources());
    Window = std::make_unique<PlotWindow>(AppName);
    Window->Colors = colors;
    Window->Record.ReaderOptions = std::move(reader);
    if (Window->Create()) {
        Window->Show(show);
        std::vector<data::SkippedRowsNote> skipped;
        Window->Record.HeldSkippedRows = &skipped;
        Window->OpenFiles(files, looks, follow, preloaded);
        // The record points at a local vector here, so the pointer is taken back before that
        // vector goes away.
        Window->Record.HeldSkippedRows = nullptr;
        // Messages are handled between the blocks read, so the window may have been closed by now.
        if (Window->IsAlive())
            data::TellSkippedRows(Window->Record, skipped);
    } else {
        StatusCode = MainWindowFailed;
    }
    AccTable = LoadAccelerators(resources::AcceleratorTableName);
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
