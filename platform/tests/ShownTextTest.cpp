/*
 * Runs ShownText over a table of named byte strings and compares each result byte for byte.
 * Control characters, invisible or direction-changing characters and bytes that are not UTF-8 must
 * come out as \xHH, one escape per byte in uppercase hex, while other text passes unchanged. Each
 * result then goes through ShownText a second time and must stay the same.
 */
#include "platform/ShownText.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace platform {
namespace {

TEST(ShownText, ShowsHidingAndSteeringCharactersAsTheirBytesAndTheRestAsItIs)
{
    using namespace std::string_view_literals;
    // The sv suffix takes the length from the literal, so the row that starts with a zero byte is
    // not cut to nothing. The "beside" rows hold neighbours just outside an escaped range: U+200A
    // and U+2010 stay as they are around U+200B to U+200F.
    const struct {
        const char* Name;
        std::string_view Text;
        std::string_view Shown;
    } rows[] = {
        { "plain", "run 3.txt"sv, "run 3.txt"sv },
        { "backslash and quote", "a\"b\\c"sv, "a\"b\\c"sv },
        { "typed escape", "\\xFF"sv, "\\xFF"sv },
        { "not UTF-8", "\xFF\xC0\xAF\xE2\x82"sv, "\\xFF\\xC0\\xAF\\xE2\\x82"sv },
        { "C0 and DEL", "\0\x01\n\x1B\x1F\x7F"sv, "\\x00\\x01\\x0A\\x1B\\x1F\\x7F"sv },
        { "C1 first and last", "\xC2\x80\xC2\x9F"sv, "\\xC2\\x80\\xC2\\x9F"sv },
        { "beside C1", "\xC2\xA0\xC2\xAC\xC2\xAE"sv, "\xC2\xA0\xC2\xAC\xC2\xAE"sv },
        { "soft hyphen", "\xC2\xAD"sv, "\\xC2\\xAD"sv },
        { "Arabic letter mark", "\xD8\x9C"sv, "\\xD8\\x9C"sv },
        { "Mongolian vowel separator", "\xE1\xA0\x8E"sv, "\\xE1\\xA0\\x8E"sv },
        { "zero width space to RLM", "\xE2\x80\x8B\xE2\x80\x8F"sv, "\\xE2\\x80\\x8B\\xE2\\x80\\x8F"sv },
        { "beside them", "\xE2\x80\x8A\xE2\x80\x90\xE2\x80\xA9\xE2\x80\xAF"sv, "\xE2\x80\x8A\xE2\x80\x90\xE2\x80\xA9\xE2\x80\xAF"sv },
        { "embeddings and overrides", "rlo\xE2\x80\xAEtxt.exe\xE2\x80\xAA"sv, "rlo\\xE2\\x80\\xAEtxt.exe\\xE2\\x80\\xAA"sv },
        { "word joiner to invisible plus", "\xE2\x81\xA0\xE2\x81\xA4"sv, "\\xE2\\x81\\xA0\\xE2\\x81\\xA4"sv },
        { "U+2065 is not one", "\xE2\x81\xA5"sv, "\xE2\x81\xA5"sv },
        { "isolates to nominal digit shapes", "\xE2\x81\xA6\xE2\x81\xAF"sv, "\\xE2\\x81\\xA6\\xE2\\x81\\xAF"sv },
        { "byte order mark", "\xEF\xBB\xBF"sv, "\\xEF\\xBB\\xBF"sv },
        { "interlinear annotation", "\xEF\xBF\xB8\xEF\xBF\xB9\xEF\xBF\xBB\xEF\xBF\xBC"sv,
            "\xEF\xBF\xB8\\xEF\\xBF\\xB9\\xEF\\xBF\\xBB\xEF\xBF\xBC"sv },
        { "letters of other scripts", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"sv, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"sv },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::string shown = ShownText(row.Text);
        EXPECT_EQ(shown, row.Shown);
        // This holds because a backslash is not escaped: the byte FF becomes the four characters
        // \xFF, which pass unchanged. A typed \xFF therefore looks the same as the escaped byte.
        EXPECT_EQ(ShownText(shown), shown) << "a shown text shows as it is";
    }
}

}  // namespace
}  // namespace platform
