/*
 * Fills the dialog's controls from the aspect settings and, at OK, reads them back into the same
 * settings through the DialogItems helpers.
 */
#include "dialogs/AspectDialog.hpp"

#include "dialogs/DialogItems.hpp"
#include "resources/OptionDialogs.hpp"

namespace dialogs {

using namespace resources::AspectRatioOptions;

void AspectDialog::SetupWindow(platform::HWND dialog)
{
    SetItemTextLimited(dialog, XRatioEdit, Settings.XRatioText, RatioTextLimit);
    SetItemTextLimited(dialog, YRatioEdit, Settings.YRatioText, RatioTextLimit);
    SetCheckedButtons(dialog, Settings.BaseAxis, XBaseButton, YBaseButton);
}

void AspectDialog::Ok(platform::HWND dialog)
{
    // sizeof gives 7 because the member is an array: room for RatioTextLimit characters and the
    // terminator.
    GetItemText(dialog, XRatioEdit, Settings.XRatioText, sizeof Settings.XRatioText);
    GetItemText(dialog, YRatioEdit, Settings.YRatioText, sizeof Settings.YRatioText);
    GetCheckedButtons(dialog, Settings.BaseAxis, XBaseButton, YBaseButton);
    DialogHandler::Ok(dialog);
}

}  // namespace dialogs
