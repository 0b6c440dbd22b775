#include "platform/Utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace platform {
namespace {

// The first and last of each form are taken; the byte just outside each range, a form cut
// short and the bytes that never start a character are not.
TEST(Utf8CharacterLength, TakesWellFormedCharactersOnly)
{
    using namespace std::string_view_literals;
    const struct {
        std::string_view Text;
        std::size_t Length;
    } cases[] = {
        { "a"sv, 1 }, { "\0"sv, 1 }, { "\x7F"sv, 1 }, { ""sv, 0 },
        { "\xC2\x80"sv, 2 }, { "\xDF\xBF"sv, 2 }, { "\xC1\xBF"sv, 0 }, { "\xC2\x7F"sv, 0 }, { "\xC2\xC0"sv, 0 },
        { "\xE0\xA0\x80"sv, 3 }, { "\xE0\x9F\xBF"sv, 0 }, { "\xED\x9F\xBF"sv, 3 }, { "\xED\xA0\x80"sv, 0 },
        { "\xEF\xBF\xBF"sv, 3 }, { "\xE2\x82"sv, 0 }, { "\xE2\x82\x41"sv, 0 },
        { "\xF0\x90\x80\x80"sv, 4 }, { "\xF0\x8F\xBF\xBF"sv, 0 }, { "\xF4\x8F\xBF\xBF"sv, 4 },
        { "\xF4\x90\x80\x80"sv, 0 }, { "\xF5\x80\x80\x80"sv, 0 }, { "\xF0\x90\x80"sv, 0 },
        { "\x80"sv, 0 }, { "\xBF"sv, 0 }, { "\xFF"sv, 0 },
        { "\xC3\xA9tude"sv, 2 },  // only the front character counts
    };
    for (const auto& c : cases) {
        std::string bytes;
        for (unsigned char b : c.Text)
            bytes += std::to_string(b) + ' ';
        EXPECT_EQ(Utf8CharacterLength(c.Text), c.Length) << bytes;
    }
}

}  // namespace
}  // namespace platform
