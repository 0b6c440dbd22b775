// The string table lookup of the Qt backend, for the dialog tests that build only the
// dialog part of it.
#include "platform/Resources.hpp"
#include "platform/Window.hpp"

#include <algorithm>
#include <cstring>

namespace platform {

int LoadString(UINT id, char* buffer, int size)
{
    const StringEntry* entry = FindString(id);
    if (!entry || !buffer || size <= 0) {
        if (buffer && size > 0)
            buffer[0] = '\0';
        return 0;
    }
    const std::size_t count = std::min(entry->Text.size(), std::size_t(size - 1));
    std::memcpy(buffer, entry->Text.data(), count);
    buffer[count] = '\0';
    return int(count);
}

}  // namespace platform
