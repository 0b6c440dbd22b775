#include "data/ShowError.hpp"

#include "platform/Window.hpp"

namespace data {

namespace {

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// How many bytes the UTF-8 sequence led by `lead` takes; 1 for anything that leads none.
std::size_t SequenceLength(char lead)
{
    const auto byte = static_cast<unsigned char>(lead);
    if ((byte & 0xE0) == 0xC0)
        return 2;
    if ((byte & 0xF0) == 0xE0)
        return 3;
    if ((byte & 0xF8) == 0xF0)
        return 4;
    return 1;
}

}  // namespace

std::string ErrorBoxText(std::string_view text)
{
    if (text.size() <= ErrorTextLimit)
        return std::string(text);
    std::size_t cut = ErrorTextLimit;
    // When the first byte left out continues a UTF-8 character, step back to that
    // character's lead byte and leave it out too.
    std::size_t lead = cut;
    while (lead > 0 && cut - lead < 3 && IsUtf8Continuation(text[lead]))
        --lead;
    if (lead < cut && !IsUtf8Continuation(text[lead]) && SequenceLength(text[lead]) > cut - lead)
        cut = lead;
    return std::string(text.substr(0, cut));
}

void ShowError(platform::HWND owner, std::string_view text)
{
    const std::string shown = ErrorBoxText(text);
    platform::MessageBox(owner, shown.c_str(), "Error!", platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

}  // namespace data
