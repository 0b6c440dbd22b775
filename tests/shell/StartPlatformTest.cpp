// Starting the Qt backend: which display it uses, what happens without one or with one
// that cannot be opened, that the program's arguments stay its own, and the runtime folder
// of a start for pictures. Each case starts Qt in a child process of its own, with the
// environment it needs, so that no case sees another's application object.
#include "platform/Headless.hpp"
#include "platform/Window.hpp"

#include <QCoreApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void ForgetTheDisplay()
{
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
}

struct Setting {
    const char* Name;
    std::string Value;
};

// Starts with the display settings `settings` alone, in the window mode or for a picture;
// ends with 0 on the offscreen platform should it come back.
void StartWith(const std::vector<Setting>& settings, bool headless)
{
    ForgetTheDisplay();
    for (const Setting& setting : settings)
        ::setenv(setting.Name, setting.Value.c_str(), 1);
    static int argc = 1;
    static char name[] = "plotrax";
    static char* argv[] = { name, nullptr };
    platform::SetHeadless(headless);
    platform::StartPlatform(argc, argv);
    const std::string platformName = QGuiApplication::platformName().toStdString();
    std::fprintf(stderr, "platform %s\n", platformName.c_str());
    std::_Exit(platformName == "offscreen" ? 0 : 3);
}

// Starts for a picture on no display; ends with 0 on the offscreen platform.
void StartHeadlessWithoutDisplay() { StartWith({}, true); }

// Starts on the X display `display`, in the window mode or for a picture; ends with 0 on
// the offscreen platform should it come back.
void StartOnDisplay(const std::string& display, bool headless) { StartWith({ { "DISPLAY", display } }, headless); }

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

// An X display that no server on this machine listens on, as ":N".
std::string UnusedDisplay()
{
    for (int n = 999;; ++n)
        if (::access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0)
            return ":" + std::to_string(n);
}

// A folder of one test's own, removed with what it holds when the test ends.
struct ScratchFolder {
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "plotrax-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            Path = pattern;
    }
    ~ScratchFolder()
    {
        if (!Path.empty())
            std::filesystem::remove_all(Path);
    }
    std::string Path;
};

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

enum class Ending { Normally, WithAnError, BySignal };

// Starts for a picture with TMPDIR at `temporary` and no runtime folder named, says whether
// the runtime folder it got is a private one of its own there, and ends as `ending` says.
void StartHeadlessIn(const std::string& temporary, Ending ending)
{
    ForgetTheDisplay();
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", temporary.c_str(), 1);
    platform::StartHeadless("plotrax");
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    const bool own = folder != nullptr && std::filesystem::path(folder).parent_path() == temporary
                     && ::lstat(folder, &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & 07777) == 0700
                     && info.st_uid == ::getuid();
    std::fprintf(stderr, "own runtime folder %d\n", int(own));
    std::fflush(stderr);
    if (!own)
        std::_Exit(3);
    if (ending == Ending::BySignal)
        ::raise(SIGTERM);
    std::exit(ending == Ending::WithAnError ? 1 : 0);
}

TEST(StartPlatformDeathTest, WindowModeWithoutADisplaySaysSoAndEndsWithOne)
{
    EXPECT_EXIT(StartWindowWithoutDisplay(), ::testing::ExitedWithCode(1),
                "^Plotrax needs a display: .*\n.*xvfb-run.*--export");
    // An empty DISPLAY names none either.
    EXPECT_EXIT(StartWith({ { "DISPLAY", "" } }, false), ::testing::ExitedWithCode(1),
                "^Plotrax needs a display: none is named in DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM\\.\n");
}

TEST(StartPlatformDeathTest, APictureWithoutADisplayIsDrawnOffscreen)
{
    EXPECT_EXIT(StartHeadlessWithoutDisplay(), ::testing::ExitedWithCode(0), "platform offscreen");
}

TEST(StartPlatformDeathTest, WindowModeOnADisplayThatCannotBeOpenedNamesItAndEndsWithOne)
{
    const std::string display = UnusedDisplay();
    EXPECT_EXIT(StartOnDisplay(display, false), ::testing::ExitedWithCode(1),
                "^Plotrax needs a display: it cannot open the display " + display
                    + " named in DISPLAY\\.\n.*xvfb-run.*--export");
}

TEST(StartPlatformDeathTest, TheDisplaysNameIsShownWithItsControlBytesEscaped)
{
    EXPECT_EXIT(StartOnDisplay(UnusedDisplay() + "\033[2J\\", false), ::testing::ExitedWithCode(1),
                "the display :[0-9]+\\\\x1B\\[2J\\\\ named in DISPLAY\\.\n");
}

TEST(StartPlatformDeathTest, APictureOnADisplayThatCannotBeOpenedIsDrawnOffscreen)
{
    EXPECT_EXIT(StartOnDisplay(UnusedDisplay(), true), ::testing::ExitedWithCode(0), "platform offscreen");
}

// Displays named that no platform of Qt's can open, where Qt itself would abort: a
// Wayland display that is gone beside an X display that is away, a platform chosen without
// its display. The window mode says so and ends with 1; a picture is drawn offscreen.
TEST(StartPlatformDeathTest, DisplaysThatNoPlatformCanOpenEndTheWindowModeWithOne)
{
    ScratchFolder runtime;  // holds no Wayland socket
    ASSERT_FALSE(runtime.Path.empty());
    const std::string x = UnusedDisplay();
    const struct {
        const char* Name;
        std::vector<Setting> Settings;
    } rows[] = {
        { "Wayland and X away", { { "XDG_RUNTIME_DIR", runtime.Path }, { "WAYLAND_DISPLAY", "wayland-gone" }, { "DISPLAY", x } } },
        { "Wayland away", { { "XDG_RUNTIME_DIR", runtime.Path }, { "WAYLAND_DISPLAY", "wayland-gone" } } },
        { "xcb without DISPLAY", { { "QT_QPA_PLATFORM", "xcb" } } },
        { "wayland chosen, away", { { "XDG_RUNTIME_DIR", runtime.Path }, { "QT_QPA_PLATFORM", "wayland" }, { "WAYLAND_DISPLAY", "wayland-gone" } } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EXIT(StartWith(row.Settings, false), ::testing::ExitedWithCode(1),
                    "Plotrax needs a display: .*\n.*xvfb-run.*--export");
        EXPECT_EXIT(StartWith(row.Settings, true), ::testing::ExitedWithCode(0), "platform offscreen");
    }
}

// The toolkit's own fallback runtime folder has a fixed name in the temporary folder,
// where another user may plant a symlink to a folder of theirs; the start for a picture
// makes a fresh folder instead and takes it away however the program ends.
TEST(StartPlatformDeathTest, APictureGetsAPrivateRuntimeFolderGoneAtTheEnd)
{
    ScratchFolder temporary, theirs;
    ASSERT_FALSE(temporary.Path.empty());
    ASSERT_FALSE(theirs.Path.empty());
    ASSERT_EQ(::chmod(theirs.Path.c_str(), 0755), 0);
    const passwd* user = ::getpwuid(::getuid());
    for (const std::string& name : { std::to_string(::getuid()), std::string(user != nullptr ? user->pw_name : "") })
        ASSERT_EQ(::symlink(theirs.Path.c_str(), (temporary.Path + "/runtime-" + name).c_str()), 0);
    const std::set<std::string> planted = Names(temporary.Path);

    struct Row {
        const char* Name;
        Ending How;
        std::function<bool(int)> Ends;
    };
    const Row rows[] = {
        { "normally", Ending::Normally, ::testing::ExitedWithCode(0) },
        { "with an error", Ending::WithAnError, ::testing::ExitedWithCode(1) },
        { "by a signal", Ending::BySignal, ::testing::KilledBySignal(SIGTERM) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EXIT(StartHeadlessIn(temporary.Path, row.How), row.Ends, "^own runtime folder 1\n");
        EXPECT_EQ(Names(temporary.Path), planted);
    }
    struct stat info {};
    ASSERT_EQ(::stat(theirs.Path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
}

TEST(StartPlatformDeathTest, QtTakesNoneOfTheProgramsArguments)
{
    EXPECT_EXIT(StartWithQtOptions(), ::testing::ExitedWithCode(0), "kept 1 left-to-right 1 Qt arguments 1");
}

}  // namespace
