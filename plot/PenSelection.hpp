#pragma once

#include "plot/PlotFrame.hpp"
#include "platform/Gdi.hpp"

namespace plot {

// Holds a drawing step's pen in frame.Pen, selected into frame.DC, for the length of the
// step: on leaving it, however it is left (running out of memory included), the pen that
// was selected before is selected back and the step's pen deleted.
class PenSelection {
public:
    PenSelection(PlotFrame& frame, platform::HPEN pen)
        : Frame(frame)
    {
        Frame.Pen = pen;
        Previous = platform::SelectObject(Frame.DC, pen);
    }
    ~PenSelection()
    {
        platform::SelectObject(Frame.DC, Previous);
        platform::DeleteObject(Frame.Pen);
        Frame.Pen = nullptr;
    }
    PenSelection(const PenSelection&) = delete;
    PenSelection& operator=(const PenSelection&) = delete;

private:
    PlotFrame& Frame;
    platform::HGDIOBJ Previous = nullptr;
};

}  // namespace plot
