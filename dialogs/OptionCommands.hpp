#pragma once

#include "data/PlotRecord.hpp"
#include "dialogs/AspectSettings.hpp"
#include "dialogs/ResizeToAspect.hpp"

namespace dialogs {

// Command 201: toggles "Resize to aspect ratio", resizes, repaints.
void ToggleResizeCommand(const data::PlotRecord& record, const AspectSettings& settings, ResizeRequest& request);
// Command 202: the "Aspect Ratio Options" dialog on `settings`, then ResizeToAspect.
void AspectRatioCommand(const data::PlotRecord& record, AspectSettings& settings, ResizeRequest& request);
// Command 304: the "Attributes" dialog on the selected data set, then a repaint.
void AttributesCommand(data::PlotRecord& record);

}  // namespace dialogs
