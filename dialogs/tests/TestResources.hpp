#pragma once

#include "platform/Resources.hpp"

namespace dialogs::test {

// The resources the option dialogs need: menu 100 with the Options items, the templates
// 200 and 300, a run of 20 independent radio buttons (template 900, ids 1000..1019), a template named "SAMPLE", and
// the colour and line style names as string entries 0..12.
const platform::ResourceTable& DialogTestResources();

constexpr int ButtonRunTemplate = 900;
constexpr int FirstRunButton = 1000;

}  // namespace dialogs::test
