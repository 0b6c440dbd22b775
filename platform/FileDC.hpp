#pragma once

#include "platform/Types.hpp"

#include <string_view>

// Device contexts that draw into a picture file instead of a window or a printer.
namespace platform {

enum class PictureFormat { None, Png, Svg, Pdf };

// The format that the ending of a picture file's name asks for, without regard to case:
// ".png", ".svg" or ".pdf"; None for any other ending.
PictureFormat PictureFormatOf(std::string_view name);

// A device context of `width` x `height` device units (pixels for PNG, points for PDF,
// user units for SVG) that draws into the file at `path` once DeleteDC finishes it. The
// name's ending chooses the format, without regard to case: ".png", ".svg" or ".pdf".
// Starts with the same defaults as every device context on a white page. Gives nullptr
// for another ending, a size below 1 x 1, or a picture that cannot be set up. DeleteDC
// writes the file and gives false when it could not be written, leaving no part of it
// behind. `path` names the file by its bytes, whatever character set they are in.
HDC CreateFileDC(const char* path, int width, int height);

// Releases a device context of CreateFileDC without writing its file: what was drawn is
// dropped and a file already at the path stays as it was.
void DiscardFileDC(HDC dc);

// Why the last file device context that DeleteDC finished could not write its file: the
// system's error number (as errno), or 0 when no system call failed (the picture itself
// could not be made) or the file was written.
int LastFileDCError();

}  // namespace platform
