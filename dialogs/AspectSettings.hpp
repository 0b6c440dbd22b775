#pragma once

#include <cstdint>

namespace dialogs {

// What the aspect ratio dialog edits and ResizeToAspect reads. BaseAxis bit 0: "X axis as
// base" (button 103), bit 1: "Y axis as base" (button 104); bits 2..15 carry nothing.
// The ratio texts are kept as typed, at most 6 characters and a terminator.
struct AspectSettings {
    uint16_t BaseAxis = 1u << 0;
    char XRatioText[7] = "1";
    char YRatioText[7] = "1";
};

}  // namespace dialogs
