#pragma once

#include "platform/Resources.hpp"

#include <vector>

namespace resources {

// The dialog templates of the Options and Edit menus: 200 "Aspect Ratio Options" and
// 300 "Attributes", positions and sizes in dialog units, controls in tab order.
const std::vector<platform::DialogTemplate>& OptionDialogTemplates();

}  // namespace resources
