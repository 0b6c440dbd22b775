#include "app/CommandLineTool.hpp"
#include "app/PlotApplication.hpp"
#include "platform/Window.hpp"

int main(int argc, char** argv)
{
    if (const auto code = app::RunCommandLineTool(argc, argv))
        return *code;
    platform::StartPlatform(argc, argv);
    app::PlotApplication application("Plotrax", app::PlotApplication::FilesFromCommandLine(argc, argv));
    return application.Run();
}
