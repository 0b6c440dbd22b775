#include "app/CommandLineTool.hpp"
#include "app/PlotApplication.hpp"
#include "app/TerminalProgress.hpp"
#include "data/ReadProgress.hpp"
#include "platform/Window.hpp"

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (const auto code = app::RunCommandLineTool(argc, argv))
        return *code;
    // What is left is the window's command line, read by the same reader: the data files
    // to open, in order, and how to draw them.
    const app::CommandLine line = app::ParseCommandLine(argc, argv);
    platform::StartPlatform(argc, argv);
    // Started from a terminal, a long load shows its progress there.
    app::TerminalProgress progress(stderr);
    if (app::TerminalProgress::IsTerminal(STDERR_FILENO))
        data::SetReadProgress(&progress);
    app::PlotApplication application("Plotrax", line.Files, platform::SW_SHOWNORMAL, line.Looks,
                                     app::ColorCycle(line.CycleColors), line.Reader, line.Follow);
    return application.Run();
}
