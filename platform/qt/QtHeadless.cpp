// Starting the Qt backend with no window, and drawing into pixels in memory.

#include "platform/Headless.hpp"
#include "platform/Window.hpp"
#include "platform/qt/QtDeviceContext.hpp"
#include "platform/qt/QtWindow.hpp"

#include <QImage>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include <unistd.h>

namespace platform {

namespace {

// The runtime folder made for this process; empty while there is none. A plain array,
// so that a signal handler can read it.
char RuntimeFolder[PATH_MAX] = {};

void RemoveRuntimeFolder()
{
    if (RuntimeFolder[0] == '\0')
        return;
    // Mostly it is empty, and rmdir needs no memory, which may have run out.
    if (::rmdir(RuntimeFolder) != 0) {
        try {
            std::error_code ignored;
            std::filesystem::remove_all(RuntimeFolder, ignored);
        } catch (const std::bad_alloc&) {
        }
    }
    RuntimeFolder[0] = '\0';
}

// A signal that ends the program takes the (empty) runtime folder with it, then ends the
// program as it would have without this handler, which it has already reset.
void RemoveRuntimeFolderAndDie(int signal)
{
    if (RuntimeFolder[0] != '\0')
        ::rmdir(RuntimeFolder);
    ::raise(signal);
}

void RemoveRuntimeFolderOnSignals()
{
    for (const int signal : { SIGHUP, SIGINT, SIGQUIT, SIGTERM }) {
        struct sigaction current {};
        // A signal the caller ignores (SIGHUP under nohup) or handles stays theirs.
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction removing {};
        removing.sa_handler = RemoveRuntimeFolderAndDie;
        removing.sa_flags = SA_RESETHAND;
        sigemptyset(&removing.sa_mask);
        ::sigaction(signal, &removing, nullptr);
    }
}

// Without XDG_RUNTIME_DIR the toolkit falls back to a folder of a fixed name in the
// temporary folder, which another user may have made first or planted as a symlink, and
// says so on standard error, where an export that succeeds prints nothing. So the program
// makes a fresh folder of its own there (mkdtemp: a new name, mode 0700) and removes it at
// exit. Should that fail the toolkit's fallback stays, and with it only its warning.
void ProvideRuntimeFolder()
{
    if (std::getenv("XDG_RUNTIME_DIR") != nullptr)
        return;
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp";
    pattern += "/plotrax-runtime-XXXXXX";
    if (pattern.size() >= sizeof RuntimeFolder)
        return;
    std::memcpy(RuntimeFolder, pattern.c_str(), pattern.size() + 1);
    if (::mkdtemp(RuntimeFolder) == nullptr) {
        RuntimeFolder[0] = '\0';
        return;
    }
    std::atexit(RemoveRuntimeFolder);
    RemoveRuntimeFolderOnSignals();
    ::setenv("XDG_RUNTIME_DIR", RuntimeFolder, 1);
}

// Draws into the caller's pixels through an image that shares their memory.
class PixelDC final : public DeviceContext {
public:
    PixelDC(std::uint32_t* pixels, int width, int height)
        : Image(reinterpret_cast<uchar*>(pixels), width, height, qsizetype(width) * 4, QImage::Format_RGB32)
    {
    }
    ~PixelDC() override
    {
        if (Active())
            End();
    }

    bool Start() { return !Image.isNull() && Begin(&Image); }

private:
    QImage Image;
};

}  // namespace

void StartHeadless(const char* programName)
{
    ProvideRuntimeFolder();
    SetHeadless(true);  // first: without a display Qt then starts offscreen
    std::string name = programName != nullptr ? programName : "plotrax";
    int argc = 1;
    char* argv[] = { name.data(), nullptr };
    StartPlatform(argc, argv);  // keeps its own copy of the name
}

void RemoveEmptyRuntimeFolder()
{
    if (RuntimeFolder[0] != '\0' && ::rmdir(RuntimeFolder) == 0)
        RuntimeFolder[0] = '\0';
}

HDC CreatePixelDC(std::uint32_t* pixels, int width, int height)
{
    if (pixels == nullptr || width < 1 || height < 1)
        return nullptr;
    auto dc = std::make_unique<PixelDC>(pixels, width, height);
    if (!dc->Start())
        return nullptr;
    return dc.release();
}

}  // namespace platform
