#include "app/CommandLineTool.hpp"
#include "app/PlotApplication.hpp"
#include "app/PreloadedFile.hpp"
#include "app/TerminalProgress.hpp"
#include "data/ReadProgress.hpp"
#include "platform/Window.hpp"

#include <cstdio>
#include <optional>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (const auto code = app::RunCommandLineTool(argc, argv))
        return *code;
    // What is left is the window's command line, read by the same reader: the data files
    // to open, in order, and how to draw them.
    const app::CommandLine line = app::ParseCommandLine(argc, argv);
    // The first file is read from now on, while the window system starts: a followed file
    // is read by the window, which watches it from its first read on, and standard input
    // by the window, which answers while it waits.
    std::optional<app::PreloadedFile> preloaded;
    if (!line.Follow && !line.Files.empty() && line.Files.front() != data::StandardInputPath)
        preloaded.emplace(line.Files.front(), line.Reader);
    platform::StartPlatform(argc, argv);
    // Started from a terminal, a long load shows its progress there.
    app::TerminalProgress progress(stderr);
    if (app::TerminalProgress::IsTerminal(STDERR_FILENO))
        data::SetReadProgress(&progress);
    app::PlotApplication application("Plotrax", line.Files, platform::SW_SHOWNORMAL, line.Looks,
                                     app::ColorCycle(line.CycleColors), line.Reader, line.Follow,
                                     preloaded ? &*preloaded : nullptr);
    return application.Run();
}
