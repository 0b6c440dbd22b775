// Starting the Qt backend with no window, and drawing into pixels in memory.

#include "platform/Headless.hpp"
#include "platform/SignalCleanup.hpp"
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

// The runtime folder made for this process; empty while there is none.
std::string RuntimeFolder;

void RemoveRuntimeFolder()
{
    if (RuntimeFolder.empty())
        return;
    KeepOnSignal(LeftOver::RuntimeFolder);
    // Mostly it is empty, and rmdir needs no memory, which may have run out.
    if (::rmdir(RuntimeFolder.c_str()) != 0) {
        try {
            std::error_code ignored;
            std::filesystem::remove_all(RuntimeFolder, ignored);
        } catch (const std::bad_alloc&) {
        }
    }
    RuntimeFolder.clear();
}

// A fresh folder of its own (mkdtemp: a new name, mode 0700) in `temporary`; empty when
// none can be made there.
std::string MakeRuntimeFolderIn(const std::string& temporary)
{
    std::string pattern = temporary + "/plotrax-runtime-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

}  // namespace

void ProvideRuntimeFolder()
{
    if (std::getenv("XDG_RUNTIME_DIR") != nullptr || !RuntimeFolder.empty())
        return;
    // TMPDIR when it names a folder where one can be made, else /tmp. The toolkit's own
    // temporary folder is then the same: with a TMPDIR it cannot use, it would put its
    // files (its fallback runtime folder too) at the top of the file system.
    const char* named = std::getenv("TMPDIR");
    const bool absolute = named != nullptr && named[0] == '/';
    std::string folder;
    {
        const SignalsHeldBack held;
        folder = absolute ? MakeRuntimeFolderIn(named) : std::string();
        if (folder.empty()) {
            if (named != nullptr)
                ::setenv("TMPDIR", "/tmp", 1);
            folder = MakeRuntimeFolderIn("/tmp");
        }
        if (folder.empty())
            return;  // the toolkit's fallback stays, and with it only its warning
        if (!RemoveOnSignal(LeftOver::RuntimeFolder, folder.c_str())) {
            ::rmdir(folder.c_str());
            return;
        }
    }
    RuntimeFolder = folder;
    std::atexit(RemoveRuntimeFolder);
    ::setenv("XDG_RUNTIME_DIR", RuntimeFolder.c_str(), 1);
}

namespace {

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
    SetHeadless(true);  // first: without a display Qt then starts offscreen
    std::string name = programName != nullptr ? programName : "plotrax";
    int argc = 1;
    char* argv[] = { name.data(), nullptr };
    StartPlatform(argc, argv);  // keeps its own copy of the name
}

void RemoveEmptyRuntimeFolder()
{
    if (!RuntimeFolder.empty() && ::rmdir(RuntimeFolder.c_str()) == 0) {
        KeepOnSignal(LeftOver::RuntimeFolder);
        RuntimeFolder.clear();
    }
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
