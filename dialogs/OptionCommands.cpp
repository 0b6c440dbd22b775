#include "dialogs/OptionCommands.hpp"

#include "data/ShowError.hpp"
#include "dialogs/AspectDialog.hpp"
#include "dialogs/AttributesDialog.hpp"
#include "dialogs/ResizeToAspect.hpp"
#include "dialogs/ToggleMenuCheck.hpp"
#include "platform/Window.hpp"

namespace dialogs {

using namespace platform;

void ToggleResizeCommand(const data::PlotRecord& record, const AspectSettings& settings, ResizeRequest& request)
{
    ToggleMenuCheck(GetMenu(record.Window), ResizeToAspectItem);
    ResizeToAspect(record.Window, record.WorldBounds, settings, request);
    InvalidateRect(record.Window, nullptr, true);
}

void AspectRatioCommand(const data::PlotRecord& record, AspectSettings& settings, ResizeRequest& request)
{
    AspectDialog dialog(settings);
    (void)DialogBox(record.Window, AspectDialog::TemplateId, dialog);
    ResizeToAspect(record.Window, record.WorldBounds, settings, request);
}

void AttributesCommand(data::PlotRecord& record)
{
    // A selection past the end of the list counts as none, as no data set is there.
    if (record.SelectedIndex < 0 || std::size_t(record.SelectedIndex) >= record.DataSets.Count()) {
        data::ShowError(record.Window, "No single data set currently selected!");
        return;
    }
    AttributesDialog dialog(record.DataSets.At(std::size_t(record.SelectedIndex)).Attributes);
    (void)DialogBox(record.Window, AttributesDialog::TemplateId, dialog);
    InvalidateRect(record.Window, nullptr, true);
}

}  // namespace dialogs
