#pragma once

#include "data/ReadProgress.hpp"
#include "platform/Types.hpp"

#include <cstdint>
#include <string_view>

namespace app {

// What the main window does while a file loads: between the blocks of the read it shows
// how far the load has come in the progress line across the bottom of its client area
// (the bytes read of the file's size; for a stream, a mark that moves on at every step)
// and lets the window handle what waits (paints, keys, a close). What it hears it also
// passes on to `next` (the terminal's progress), if any. The keys of "AccTable" work
// between the steps as in the message loop. It neither starts nor ends a load.
class WindowLoadProgress final : public data::ReadProgress {
public:
    WindowLoadProgress(platform::HWND window, data::ReadProgress* next);

    void Opened(std::string_view path) override;
    void Read(std::uint64_t done, std::uint64_t size) override;
    void Closed() override;
    // False once the program is ending: the load stops then.
    bool KeepReading(std::uint64_t done, std::uint64_t size) override;

    // Takes the progress line away.
    void Hide();

private:
    void ShowLine(std::uint64_t done, std::uint64_t size);

    platform::HWND Window;
    platform::HACCEL Keys = nullptr;  // loaded at the first step
    data::ReadProgress* Next;
    int MarkStep = 0;  // how far a stream's mark has moved
};

// A stream's mark: an eighth of the client width, at least this many device units, moved
// on by a 32nd of the width at each step.
inline constexpr int StreamMarkLeast = 8;

}  // namespace app
