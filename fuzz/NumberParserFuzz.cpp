// The number parser on any text. Beyond surviving it, it checks that a token's reading is
// the same each time, that the aspect dialog's reading of the same text agrees with it,
// and that a value agrees with the C library's reading of the same decimal text within
// the Real's precision.
#include "real/RealParse.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Require(bool condition, const char* what, std::string_view text)
{
    if (!condition) {
        std::fprintf(stderr, "NumberParserFuzz: %s for \"%.*s\"\n", what, int(text.size()), text.data());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)real::ParseRatioText(text);

    const std::string_view token = text.substr(0, 64);
    const real::ParseResult first = real::ParseToken(token);
    const real::ParseResult again = real::ParseToken(token);
    Require(first.Error == again.Error && first.Value == again.Value, "two readings differ", token);
    if (!first.Ok()) {
        Require(first.Value == real::Real(), "a failed reading with a value", token);
        return 0;
    }

    // A valid token is a valid ratio text with the same value: the dialog only accepts more.
    const bool plain = std::all_of(token.begin(), token.end(), [](char c) { return c > 32 || c < 0; });
    if (plain) {
        const real::ParseResult ratio = real::ParseRatioText(token);
        Require(ratio.Ok() && ratio.Value == first.Value, "the ratio text reads otherwise", token);
    }

    // Decimal exponents only: strtod knows no "$" exponent.
    if (token.find('$') != std::string_view::npos)
        return 0;
    const std::string copy(token);
    char* end = nullptr;
    const double expected = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size())
        return 0;  // ".", "-." and the like: strtod reads less
    const double got = first.Value.ToDouble();
    if (std::fabs(expected) < 1e-36) {
        // Near and below the smallest Real the reading may round to 0.
        Require(std::fabs(got) < 1e-35, "a tiny value read as a large one", token);
        return 0;
    }
    Require(std::fabs(got - expected) <= 1e-9 * std::fabs(expected), "a value off by more than the precision", token);
    return 0;
}
