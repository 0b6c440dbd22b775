#pragma once

#include "platform/Resources.hpp"

#include <vector>

namespace resources {

// Template 200 and the ids of its controls.
namespace AspectRatioOptions {
inline constexpr int TemplateId = 200;
inline constexpr int XRatioEdit = 101;
inline constexpr int YRatioEdit = 102;
inline constexpr int XBaseButton = 103;
inline constexpr int YBaseButton = 104;
}  // namespace AspectRatioOptions

// Template 300 and the ids of its controls.
namespace Attributes {
inline constexpr int TemplateId = 300;
inline constexpr int PathEdit = 101;
inline constexpr int ColorCombo = 102;
inline constexpr int StyleCombo = 103;
}  // namespace Attributes

// The dialog templates of the Options and Edit menus: 200 "Aspect Ratio Options" and
// 300 "Attributes", positions and sizes in dialog units, controls in tab order.
const std::vector<platform::DialogTemplate>& OptionDialogTemplates();

}  // namespace resources
