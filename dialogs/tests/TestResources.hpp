#pragma once

#include "platform/Resources.hpp"

namespace dialogs::test {

// The program's own resources, and a run of 20 independent radio buttons (template 900,
// ids 1000..1019) that no program dialog has.
const platform::ResourceTable& DialogTestResources();

constexpr int ButtonRunTemplate = 900;
constexpr int FirstRunButton = 1000;

}  // namespace dialogs::test
