/*
 * Turns a running step into a colour name by looking up its id in the string table; the step wraps
 * after the last name.
 */
#include "app/ColorCycle.hpp"

#include "platform/Resources.hpp"
#include "resources/PlotraxResources.hpp"

namespace app {

using resources::StringId::ColorNameCount;
using resources::StringId::FirstColorName;

std::string ColorCycle::Next()
{
    if (!On)
        return {};
    const platform::UINT id = FirstColorName + Step;
    Step = (Step + 1) % ColorNameCount;
    for (const platform::StringEntry& entry : resources::PlotraxResources().Strings)
        if (entry.Id == id)
            return std::string(entry.Text);
    return {};
}

}  // namespace app
