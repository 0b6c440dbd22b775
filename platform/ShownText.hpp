#pragma once

// How the program shows a text it did not write itself (a path, a token of a data file, a
// name in a folder) wherever it shows one: in the loader's messages, the command-line
// tool's lines, message boxes and the File Open dialog. Every character is shown as it is,
// the backslash too, except those that could steer a terminal or make the text read as
// another: a byte that is not part of well-formed UTF-8, a C0 or C1 control, DEL, and the
// format characters that reorder or hide text. Each byte of those is shown as \xNN. E.g.
// the bytes 61 FF 5C E2 80 AE 62 show as "a\xFF\\xE2\x80\xAEb" (C notation: a, \xFF,
// the backslash, \xE2\x80\xAE, b).
//
// A shown text can stand for two texts (a typed "\xFF" and the byte FF show alike): what
// needs the real text keeps it beside the shown one.

#include "platform/Utf8.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Whether the code point `c` is one shown as the bytes of its UTF-8 form: C0 and C1
// controls, DEL, and the format characters U+00AD, U+061C, U+180E, U+200B-U+200F,
// U+202A-U+202E, U+2060-U+2064, U+2066-U+206F, U+FEFF and U+FFF9-U+FFFB.
inline bool ShownAsBytes(std::uint32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || c == 0x61C || c == 0x180E
        || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064)
        || (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

// The code point of the well-formed UTF-8 character of `length` bytes at the front of `text`.
inline std::uint32_t CodePointOf(std::string_view text, std::size_t length)
{
    const auto at = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(text[i])); };
    if (length == 1)
        return at(0);
    std::uint32_t c = at(0) & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i)
        c = (c << 6) | (at(i) & 0x3F);
    return c;
}

// Appends how the front of `text` is shown to `shown` and gives how many bytes of `text`
// that took (0 for an empty text): one character, or one byte that is not part of one.
inline std::size_t AppendShownPiece(std::string& shown, std::string_view text)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    if (text.empty())
        return 0;
    const std::size_t length = Utf8CharacterLength(text);
    const bool asBytes = length == 0 || ShownAsBytes(CodePointOf(text, length));
    const std::size_t taken = length == 0 ? 1 : length;
    if (!asBytes) {
        shown.append(text.substr(0, taken));
        return taken;
    }
    for (std::size_t i = 0; i < taken; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        shown += '\\';
        shown += 'x';
        shown += Hex[byte >> 4];
        shown += Hex[byte & 15];
    }
    return taken;
}

// `text` as the program shows it.
inline std::string ShownText(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty())
        text.remove_prefix(AppendShownPiece(shown, text));
    return shown;
}

}  // namespace platform
