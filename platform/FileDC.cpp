#include "platform/FileDC.hpp"

#include <array>
#include <utility>

namespace platform {

PictureFormat PictureFormatOf(std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, PictureFormat>, 3> Endings { {
        { ".png", PictureFormat::Png },
        { ".svg", PictureFormat::Svg },
        { ".pdf", PictureFormat::Pdf },
    } };
    for (const auto& [ending, format] : Endings) {
        if (name.size() < ending.size())
            continue;
        const std::string_view tail = name.substr(name.size() - ending.size());
        bool same = true;
        for (std::size_t i = 0; i < ending.size() && same; ++i) {
            char c = tail[i];
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            same = c == ending[i];
        }
        if (same)
            return format;
    }
    return PictureFormat::None;
}

}  // namespace platform
