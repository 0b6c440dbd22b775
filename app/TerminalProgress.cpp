#include "app/TerminalProgress.hpp"

#include "data/DataFileLoader.hpp"

#include <unistd.h>

namespace app {

namespace {

// How often the line changes at most.
constexpr auto RefreshInterval = std::chrono::milliseconds(100);

std::string Mebibytes(std::uint64_t bytes) { return std::to_string((bytes + (1 << 19)) >> 20); }

// The last part of a path, for a line that stays short.
std::string_view FileName(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

TerminalProgress::TerminalProgress(std::FILE* out, Clock::duration delay)
    : Out(out)
    , Delay(delay)
{
}

TerminalProgress::~TerminalProgress() { Clear(); }

bool TerminalProgress::IsTerminal(int fd) { return ::isatty(fd) == 1; }

void TerminalProgress::Begin()
{
    if (Working)
        return;
    Working = true;
    Started = Clock::now();
    LastShown = Started - RefreshInterval;
}

void TerminalProgress::StartExport()
{
    Begin();
    Exporting = true;
}

void TerminalProgress::Drawing()
{
    Begin();
    if (Clock::now() - Started >= Delay)
        Show("plotrax: drawing");
}

void TerminalProgress::EndExport()
{
    Exporting = false;
    Working = false;
    Clear();
}

// Shown as in the messages, so that no name can steer the terminal.
void TerminalProgress::Opened(std::string_view path) { Name = data::ShownPath(FileName(path)); }

void TerminalProgress::Read(std::uint64_t done, std::uint64_t size)
{
    Begin();
    const Clock::time_point now = Clock::now();
    if (now - Started < Delay || now - LastShown < RefreshInterval)
        return;
    std::string text = "plotrax: reading " + (Name.empty() ? std::string() : Name + ": ") + Mebibytes(done) + " MiB";
    if (size >= done && size > 0)
        text += " of " + Mebibytes(size) + " MiB (" + std::to_string(done * 100 / size) + " %)";
    Show(text);
}

void TerminalProgress::Closed()
{
    // A message about the file may follow: it gets a line of its own.
    Clear();
    Name.clear();
    if (!Exporting)
        Working = false;
}

void TerminalProgress::Show(const std::string& text)
{
    LastShown = Clock::now();
    // Back to the line's start and over the end of a longer line before.
    std::fprintf(Out, "\r%s\033[K", text.c_str());
    std::fflush(Out);
    Showing = true;
}

void TerminalProgress::Clear()
{
    if (!Showing)
        return;
    std::fputs("\r\033[K", Out);
    std::fflush(Out);
    Showing = false;
}

}  // namespace app
