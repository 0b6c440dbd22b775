#pragma once

#include "platform/Types.hpp"

#include <cmath>
#include <string_view>

// Device contexts that draw into a picture file instead of a window or a printer.
namespace platform {

enum class PictureFormat { None, Png, Svg, Pdf };

// The format that the ending of a picture file's name asks for, without regard to case:
// ".png", ".svg" or ".pdf"; None for any other ending.
PictureFormat PictureFormatOf(std::string_view name);

// The format a name such as "png", "svg" or "pdf" stands for, without regard to case;
// None for any other name.
PictureFormat PictureFormatNamed(std::string_view name);

// A picture's size is given in picture units of 1/96 inch, the same in every format: a
// pixel of a PNG drawn at scale 1, a px of an SVG, 0.75 pt of a PDF.

// The device units that `units` picture units take at `scale` device units per picture
// unit: the nearest whole number, e.g. 525 for 350 at 1.5.
inline int ScaledExtent(int units, double scale) { return int(std::lround(double(units) * scale)); }

// The longest side of a picture's device area: device coordinates are signed 16-bit.
inline constexpr int LargestFileExtent = 32767;

// Whether a picture of width x height picture units at `scale` has a device area of 1 to
// LargestFileExtent units a side.
inline bool FileExtentsFit(int width, int height, double scale)
{
    const auto fits = [scale](int units) {
        return units >= 1 && units <= LargestFileExtent && ScaledExtent(units, scale) >= 1
            && ScaledExtent(units, scale) <= LargestFileExtent;
    };
    return scale > 0 && scale <= LargestFileExtent && fits(width) && fits(height);
}

// A device context for a picture of `width` x `height` picture units that draws into the
// file at `path` once DeleteDC finishes it. It is drawn at `scale` device units per
// picture unit: its device area is ScaledExtent(width, scale) x ScaledExtent(height,
// scale), and its default font is `scale` times larger, so a picture drawn to fill that
// area keeps its layout at any scale and its physical size stays the same. `format`
// chooses the format; None leaves it to the name's ending (PictureFormatOf).
// Starts with the same defaults as every device context on a white page. Gives nullptr
// for an empty path, no format, a device area below 1 x 1 or beyond LargestFileExtent, or a
// picture that cannot be set up. DeleteDC encodes the whole picture in memory, then
// writes the file as WritePictureFile does (platform/PictureFile.hpp), and gives false
// when it could not be written. `path` names the file by its bytes, whatever character set
// they are in.
HDC CreateFileDC(const char* path, int width, int height, double scale = 1,
                 PictureFormat format = PictureFormat::None);

// A device context as CreateFileDC's whose picture, in `format` (not None), goes to
// standard output once DeleteDC finishes it: all of it, and nothing when it could not be
// made. A reader that has gone away is a write error (EPIPE), not the end of the program.
HDC CreateStandardOutputDC(PictureFormat format, int width, int height, double scale = 1);

// Releases a device context of CreateFileDC without writing its file: what was drawn is
// dropped and a file already at the path stays as it was.
void DiscardFileDC(HDC dc);

// Why the last file device context that DeleteDC finished could not write its picture: the
// system's error number (as errno), or 0 when no system call failed (the picture itself
// could not be made) or the file was written.
int LastFileDCError();

}  // namespace platform
