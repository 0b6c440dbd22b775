#pragma once

#include "platform/Types.hpp"

#include <cstdint>

// Using the backend without a window: drawing into pictures from the command line and in
// the benchmarks.
namespace platform {

// Starts the backend for drawing into pictures only: SetHeadless(true), then
// StartPlatform with nothing of the command line but the program's name. No display is
// needed. Without XDG_RUNTIME_DIR the toolkit gets a fresh private runtime folder, made
// for this process alone and removed again when the program ends. Call once, before
// anything else.
void StartHeadless(const char* programName);

// A device context that draws into `pixels`: width x height 32-bit pixels 0xffRRGGBB, row
// after row, that the caller owns and keeps until DeleteDC (platform/Printer.hpp). Draws
// exactly as into a window or a PNG picture, over what the pixels already hold. Gives
// nullptr without pixels or for a size below 1 x 1.
HDC CreatePixelDC(std::uint32_t* pixels, int width, int height);

}  // namespace platform
