/*
 * Turns colour and style names into a colour value or a style id by loading string-table entries
 * one after another and comparing each with the name. An entry's offset in its id range is also
 * its index in Colors, so the array must keep the table's order. An unknown name gives a fallback
 * value, not an error.
 */
#include "plot/ColorTable.hpp"

#include "platform/Gdi.hpp"
#include "platform/Window.hpp"

#include <array>

namespace plot {

namespace {

using platform::RGB;
using resources::StringId::ColorNameCount;
using resources::StringId::FirstColorName;
using resources::StringId::FirstStyleName;
using resources::StringId::StyleNameCount;

constexpr std::array<platform::COLORREF, ColorNameCount> Colors {
    RGB(255, 0, 0),      // 0 "RED"
    RGB(128, 0, 64),     // 1 "MAGENTA"
    RGB(166, 202, 240),  // 2 "LT. BLUE"
    RGB(128, 64, 0),     // 3 "BROWN"
    RGB(128, 128, 0),    // 4 "YELLOW"
    RGB(0, 128, 0),      // 5 "GREEN"
    RGB(0, 128, 128),    // 6 "AQUAMARINE"
    RGB(0, 255, 255),    // 7 "CYAN"
    RGB(128, 0, 128),    // 8 "PURPLE"
    RGB(0, 0, 255),      // 9 "BLUE"
};

// A name of the string table is at most 10 characters: LoadString gets a buffer of 11.
constexpr int NameBufferSize = 11;

bool EntryMatches(platform::UINT id, std::string_view name)
{
    char buffer[NameBufferSize] = {};
    int count = platform::LoadString(id, buffer, NameBufferSize);
    // Without the count check, an entry that fails to load would equal an empty name.
    return count > 0 && std::string_view(buffer, std::size_t(count)) == name;
}

}  // namespace

platform::COLORREF ColorTable::LookUpColor(std::string_view name)
{
    platform::COLORREF color = DefaultPenColor;
    for (platform::UINT id = FirstColorName; id < FirstColorName + ColorNameCount; ++id) {
        // The loop does not stop at a match, so the last of two equal entries would win. Id
        // FirstColorName + 2 reads Colors[2].
        if (EntryMatches(id, name))
            color = Colors[id - FirstColorName];
    }
    return color;
}

platform::UINT ColorTable::LookUpStyle(std::string_view name)
{
    // 0 lies outside the style ids and equals LineStyle::None, so DrawDataSet draws nothing for an
    // unknown name.
    platform::UINT style = 0;
    for (platform::UINT id = FirstStyleName; id < FirstStyleName + StyleNameCount; ++id) {
        if (EntryMatches(id, name))
            style = id;
    }
    return style;
}

platform::HPEN CreateColorPen(int style, std::string_view colorName)
{
    return platform::CreatePen(style, 1, ColorTable::LookUpColor(colorName));
}

}  // namespace plot
