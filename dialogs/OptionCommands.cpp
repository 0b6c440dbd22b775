#include "dialogs/OptionCommands.hpp"

// Placeholder until the dialogs land.
namespace dialogs {

void ToggleResizeCommand(const data::PlotRecord&, const AspectSettings&) {}
void AspectRatioCommand(const data::PlotRecord&, AspectSettings&) {}
void AttributesCommand(data::PlotRecord&) {}

}  // namespace dialogs
