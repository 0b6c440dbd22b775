/*
 * Reads the item's current check state and writes back the opposite one.
 */
#include "dialogs/ToggleMenuCheck.hpp"

#include "platform/Window.hpp"

namespace dialogs {

using namespace platform;

void ToggleMenuCheck(HMENU menu, UINT id)
{
    const UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
    // The not-found value has every bit set, so without this comparison it would pass for checked.
    const bool checked = state != MENU_ITEM_NOT_FOUND && (state & MF_CHECKED) != 0;
    CheckMenuItem(menu, id, MF_BYCOMMAND | (checked ? MF_UNCHECKED : MF_CHECKED));
}

}  // namespace dialogs
