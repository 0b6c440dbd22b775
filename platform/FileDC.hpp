#pragma once

#include "platform/Types.hpp"

// Device contexts that draw into a picture file instead of a window or a printer.
namespace platform {

// A device context of `width` x `height` device units (pixels for PNG, points for PDF,
// user units for SVG) that draws into the file at `path` once DeleteDC finishes it. The
// name's ending chooses the format, without regard to case: ".png", ".svg" or ".pdf".
// Starts with the same defaults as every device context on a white page. Gives nullptr
// for another ending, a size below 1 x 1, or a picture that cannot be set up. DeleteDC
// writes the file and gives false when it could not be written.
HDC CreateFileDC(const char* path, int width, int height);

// Releases a device context of CreateFileDC without writing its file: what was drawn is
// dropped and a file already at the path stays as it was.
void DiscardFileDC(HDC dc);

}  // namespace platform
