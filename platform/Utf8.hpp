#pragma once

// Texts are bytes of UTF-8. Where they are shown, the loader's messages and the File Open
// dialog take names apart at the same places, one well-formed character at a time with
// any other byte on its own; where they are cut to a buffer or a limit, both backends cut
// between characters.

#include <cstddef>
#include <string_view>

namespace platform {

// How many bytes the well-formed UTF-8 character at the front of `text` takes (1 to 4),
// or 0 when it does not start with one: a stray continuation byte, an overlong form, a
// surrogate, a code point above U+10FFFF or a character cut short.
inline std::size_t Utf8CharacterLength(std::string_view text)
{
    if (text.empty())
        return 0;
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || at(1) < low || at(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((at(i) & 0xC0) != 0x80)
            return 0;
    return length;
}

// The longest front of `text` of at most `bytes` bytes that cuts no UTF-8 character in
// two: a cut never lands before a continuation byte.
inline std::string_view WholeCharacters(std::string_view text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
        --bytes;
    return text.substr(0, bytes);
}

}  // namespace platform
