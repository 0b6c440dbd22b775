/*
 * Redraws the progress line and lets waiting messages run from within KeepReading, so the window
 * answers only as often as the reader calls it. The other calls of a read go on to Next, and
 * Opened also restarts the stream mark.
 */
#include "app/WindowLoadProgress.hpp"

#include "platform/Window.hpp"
#include "resources/PlotraxResources.hpp"

#include <algorithm>

namespace app {

using namespace platform;

WindowLoadProgress::WindowLoadProgress(HWND window, data::ReadProgress* next)
    : Window(window)
    , Next(next)
{
}

void WindowLoadProgress::Opened(std::string_view path)
{
    MarkStep = 0;
    if (Next != nullptr)
        Next->Opened(path);
}

void WindowLoadProgress::Read(std::uint64_t done, std::uint64_t size)
{
    if (Next != nullptr)
        Next->Read(done, size);
}

void WindowLoadProgress::Closed()
{
    if (Next != nullptr)
        Next->Closed();
}

bool WindowLoadProgress::KeepReading(std::uint64_t done, std::uint64_t size)
{
    // Next is asked first: its refusal ends the step before anything is drawn or dispatched.
    if (Next != nullptr && !Next->KeepReading(done, size))
        return false;
    ShowLine(done, size);
    if (Keys == nullptr)
        Keys = LoadAccelerators(resources::AcceleratorTableName);
    return DispatchWaitingMessages(Window, Keys);
}

void WindowLoadProgress::Hide() { ShowProgressLine(Window, 0, 0); }

void WindowLoadProgress::ShowLine(std::uint64_t done, std::uint64_t size)
{
    RECT client;
    GetClientRect(Window, client);
    const int width = client.right;
    // With no width the line stays as it was, but KeepReading still dispatches messages.
    if (width <= 0)
        return;
    if (size > 0) {
        // The part read, in whole device units of the width (doubles: exact enough for a
        // line of at most 32767 units).
        const double part = double(std::min(done, size)) / double(size);
        ShowProgressLine(Window, 0, int(part * double(width)));
        return;
    }
    const int mark = std::min(width, std::max(StreamMarkLeast, width / 8));
    const int stride = std::max(1, width / 32);
    const int travel = width + mark;  // the mark enters at the left and leaves at the right
    // At width 320 the mark is 40, the stride 10 and the travel 360: step 0 shows nothing, step 1
    // shows 0 to 10, step 35 shows 310 to 320, and step 36 starts over.
    const int left = (MarkStep++ * stride) % travel - mark;
    ShowProgressLine(Window, std::max(left, 0), std::min(left + mark, width));
}

}  // namespace app
