#pragma once

#include "platform/Types.hpp"

#include <cstddef>

// Drawing on a device context. A device context starts with a solid black pen one unit
// wide, a white brush, the default font in black on opaque white, top-left text alignment
// and device units (x to the right, y downwards).
namespace platform {

HPEN CreatePen(int style, int width, COLORREF color);
// Selects a pen into the device context and gives back the one selected before.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Releases a pen that is no longer selected; false for a selected or unknown object.
bool DeleteObject(HGDIOBJ object);
// Outline in the selected pen, inside filled with the selected brush; covers l..r-1, t..b-1.
// With `times` above 1, the same call made that many times in a row (0 makes
// no call and gives true).
bool Rectangle(HDC dc, int left, int top, int right, int bottom, std::size_t times = 1);
void MoveTo(HDC dc, int x, int y);
// A line from the current position to (x, y), leaving out the end point. With `times`
// above 1, the same call made that many times in a row: the later ones from (x, y) to
// itself (0 makes no call and gives true).
bool LineTo(HDC dc, int x, int y, std::size_t times = 1);
// LineTo each of points[0..count) in turn, as one call (0 points make none and give true);
// true when every LineTo did.
bool PolylineTo(HDC dc, const POINT* points, std::size_t count);
// Rectangle(X - halfWidth, Y - halfHeight, X + halfWidth, Y + halfHeight) for each of
// points[0..count) in turn, as one call; true when every Rectangle did. The corners must
// lie in the int range.
bool RectanglesAround(HDC dc, const POINT* points, std::size_t count, int halfWidth, int halfHeight);
// The text with its top-left corner at (x, y).
bool TextOut(HDC dc, int x, int y, const char* text, int length);

// Called before each buffer, table and batch that the drawing allocates for itself; it may
// throw std::bad_alloc. Tests set it to fail those allocations one by one; in the program
// it is null and nothing is called.
inline void (*DrawAllocationHook)() = nullptr;
inline void BeforeDrawAllocation()
{
    if (DrawAllocationHook != nullptr)
        DrawAllocationHook();
}

}  // namespace platform
