// Starting the Qt backend: which display it uses, what happens without one, and that the
// program's arguments stay its own. Each case starts Qt in a child process of its own, with
// the environment it needs, so that no case sees another's application object.
#include "platform/Window.hpp"

#include <QCoreApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void ForgetTheDisplay()
{
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
}

// Starts the window mode on no display; ends with 0 should it come back.
void StartWindowWithoutDisplay()
{
    ForgetTheDisplay();
    static int argc = 2;
    static char name[] = "plotrax";
    static char file[] = "data.txt";
    static char* argv[] = { name, file, nullptr };
    platform::StartPlatform(argc, argv);
    std::fputs("started on no display\n", stderr);
    std::_Exit(0);
}

// Starts for a picture on no display; ends with 0 on the offscreen platform.
void StartHeadlessWithoutDisplay()
{
    ForgetTheDisplay();
    static int argc = 1;
    static char name[] = "plotrax";
    static char* argv[] = { name, nullptr };
    platform::SetHeadless(true);
    platform::StartPlatform(argc, argv);
    const std::string platformName = QGuiApplication::platformName().toStdString();
    std::fprintf(stderr, "platform %s\n", platformName.c_str());
    std::_Exit(platformName == "offscreen" ? 0 : 3);
}

// Starts with Qt's own options (-reverse, -style, -geometry...) among the arguments, which
// are names of data files to the program, before "--" and after it; ends with 0 when Qt
// took none of them and applied none.
void StartWithQtOptions()
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static char texts[][16] = { "plotrax", "-reverse", "-style", "fusion", "-geometry",
                                "10x10+5+5", "--", "-reverse", "-platform" };
    constexpr int count = int(sizeof texts / sizeof texts[0]);
    static char* argv[count + 1] = {};
    static char* given[count + 1] = {};
    for (int i = 0; i < count; ++i)
        argv[i] = given[i] = texts[i];
    int argc = count;
    platform::StartPlatform(argc, argv);

    bool kept = argc == count && argv[count] == nullptr;
    for (int i = 0; i < count; ++i)
        kept = kept && argv[i] == given[i];
    const bool leftToRight = QGuiApplication::layoutDirection() == Qt::LeftToRight;
    const auto qtArguments = QCoreApplication::arguments().size();
    std::fprintf(stderr, "kept %d left-to-right %d Qt arguments %d\n", int(kept), int(leftToRight),
                 int(qtArguments));
    std::_Exit(kept && leftToRight && qtArguments == 1 ? 0 : 3);
}

TEST(StartPlatformDeathTest, WindowModeWithoutADisplaySaysSoAndEndsWithOne)
{
    EXPECT_EXIT(StartWindowWithoutDisplay(), ::testing::ExitedWithCode(1),
                "^Plotrax needs a display: .*\n.*xvfb-run.*--export");
}

TEST(StartPlatformDeathTest, APictureWithoutADisplayIsDrawnOffscreen)
{
    EXPECT_EXIT(StartHeadlessWithoutDisplay(), ::testing::ExitedWithCode(0), "platform offscreen");
}

TEST(StartPlatformDeathTest, QtTakesNoneOfTheProgramsArguments)
{
    EXPECT_EXIT(StartWithQtOptions(), ::testing::ExitedWithCode(0), "kept 1 left-to-right 1 Qt arguments 1");
}

}  // namespace
