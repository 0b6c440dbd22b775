/*
 * Carries out the three option commands on the plot window: each changes a menu check, the aspect
 * settings or a data set's attributes, then resizes or repaints the window to match.
 */
#include "dialogs/OptionCommands.hpp"

#include "data/SelectionCommands.hpp"
#include "dialogs/AspectDialog.hpp"
#include "dialogs/AttributesDialog.hpp"
#include "dialogs/ResizeToAspect.hpp"
#include "dialogs/ToggleMenuCheck.hpp"
#include "platform/Window.hpp"
#include "resources/OptionDialogs.hpp"
#include "resources/PlotraxResources.hpp"

namespace dialogs {

using namespace platform;

void ToggleResizeCommand(const data::PlotRecord& record, const AspectSettings& settings, ResizeRequest& request)
{
    // Must come first, because ResizeToAspect reads this check mark: switching it on resizes at
    // once, switching it off leaves the size alone.
    ToggleMenuCheck(GetMenu(record.Window), resources::Command::ResizeToAspect);
    ResizeToAspect(record.Window, record.WorldBounds, settings, request);
    InvalidateRect(record.Window, nullptr, true);
}

void AspectRatioCommand(const data::PlotRecord& record, AspectSettings& settings, ResizeRequest& request)
{
    AspectDialog dialog(settings);
    (void)DialogBox(record.Window, resources::AspectRatioOptions::TemplateId, dialog);
    // Runs after Cancel too, then with the unchanged settings.
    ResizeToAspect(record.Window, record.WorldBounds, settings, request);
}

void AttributesCommand(data::PlotRecord& record)
{
    data::DataSet* selected = data::SingleSelectedDataSet(record);
    if (selected == nullptr)
        return;
    // The dialog holds a reference to these attributes, so the data set must outlive it.
    AttributesDialog dialog(selected->Attributes);
    (void)DialogBox(record.Window, resources::Attributes::TemplateId, dialog);
    InvalidateRect(record.Window, nullptr, true);
}

}  // namespace dialogs
