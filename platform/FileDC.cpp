/*
 * Maps a file name's ending, or a bare format name, to a PictureFormat through one shared table,
 * folding ASCII letters by hand so the locale plays no part.
 */
#include "platform/FileDC.hpp"

#include <array>
#include <utility>

namespace platform {

namespace {

// Entries stay lower case with a leading dot: SameLetters folds only its first argument, and
// PictureFormatNamed cuts the dot off.
constexpr std::array<std::pair<std::string_view, PictureFormat>, 3> Endings { {
    { ".png", PictureFormat::Png },
    { ".svg", PictureFormat::Svg },
    { ".pdf", PictureFormat::Pdf },
} };

// Whether `text` is `lower` without regard to the case of its ASCII letters.
bool SameLetters(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

}  // namespace

PictureFormat PictureFormatOf(std::string_view name)
{
    // The size test keeps the start given to substr from wrapping below zero; "a.PNG" compares its
    // last four bytes.
    for (const auto& [ending, format] : Endings)
        if (name.size() >= ending.size() && SameLetters(name.substr(name.size() - ending.size()), ending))
            return format;
    return PictureFormat::None;
}

PictureFormat PictureFormatNamed(std::string_view name)
{
    for (const auto& [ending, format] : Endings)
        if (SameLetters(name, ending.substr(1)))
            return format;
    return PictureFormat::None;
}

}  // namespace platform
