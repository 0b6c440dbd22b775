#pragma once

#include "data/ReadProgress.hpp"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace app {

// Shows how far a load or an export has come, on one line of standard error that it
// clears again at the end, once the work has lasted longer than `delay` (a second): the
// bytes read of each file of its size, then "drawing". The program uses it only when
// standard error is a terminal; it writes nothing for work done within the delay.
class TerminalProgress final : public data::ReadProgress {
public:
    using Clock = std::chrono::steady_clock;

    explicit TerminalProgress(std::FILE* out, Clock::duration delay = std::chrono::seconds(1));
    ~TerminalProgress() override;
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    // An export begins: its loads and its drawing are one piece of work until EndExport.
    void StartExport();
    // The export's drawing begins.
    void Drawing();
    void EndExport();

    void Opened(std::string_view path) override;
    void Read(std::uint64_t done, std::uint64_t size) override;
    // Clears the line for what may be said about the file; ends the work of a load in the
    // window, while within an export the next step follows.
    void Closed() override;

    // Whether `fd` is a terminal.
    static bool IsTerminal(int fd);

private:
    void Begin();
    void Show(const std::string& text);
    void Clear();

    std::FILE* Out;
    Clock::duration Delay;
    bool Working = false;
    bool Exporting = false;
    bool Showing = false;  // a progress line is on the terminal
    std::string Name;      // the last part of the path of the file being read
    Clock::time_point Started;
    Clock::time_point LastShown;
};

}  // namespace app
