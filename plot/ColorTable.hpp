#pragma once

#include "platform/Types.hpp"
#include "resources/PlotraxResources.hpp"

#include <string_view>

namespace plot {

// The names a data set's colour and line style are drawn from: string-table entries 0..9
// (the ColorNames: "RED" .. "BLUE") and 10..12 (the LineStyleNames: "BOTH", "LINE",
// "POINTS"), looked up through LoadString and matched whole and case-sensitively, so
// "red" and "LT. BLUE" are not "RED" and "BLUE". The texts live in the string table; this
// table holds only their colours.
class ColorTable {
public:
    // Red 4, green 0, blue 0: practically black. The grid's colour, and that of a data set
    // whose colour name matches no entry.
    static constexpr platform::COLORREF DefaultPenColor = platform::RGB(4, 0, 0);

    // The colour whose loaded name equals `name`, or DefaultPenColor. All ten entries are
    // compared; an entry that does not load matches nothing.
    static platform::COLORREF LookUpColor(std::string_view name);

    // The id (10..12) of the style whose loaded name equals `name`; 0 when none matches.
    static platform::UINT LookUpStyle(std::string_view name);
};

// Which passes a line style draws.
enum class LineStyle : platform::UINT {
    None = 0,                                   // an unknown name: nothing is drawn
    Both = resources::StringId::BothStyleName,  // the line, then a marker on every point
    Line = resources::StringId::LineStyleName,
    Points = resources::StringId::PointsStyleName,
};

// A new pen of `style`, one unit wide, in the colour named `colorName` (DefaultPenColor
// when the name is none of the ten). The caller owns it and deletes it.
platform::HPEN CreateColorPen(int style, std::string_view colorName);

}  // namespace plot
