/*
 * Fills the colour and style combo boxes from the string table, selects the data set's current
 * names in them, and at OK copies the selected items back into the attributes. The file path is
 * shown but not read back.
 */
#include "dialogs/AttributesDialog.hpp"

#include "dialogs/DialogItems.hpp"
#include "platform/Window.hpp"
#include "resources/OptionDialogs.hpp"
#include "resources/PlotraxResources.hpp"

namespace dialogs {

using namespace platform;
using namespace resources::Attributes;

namespace {

constexpr int ColorNameBuffer = 11;  // "AQUAMARINE" fills it
constexpr int StyleNameBuffer = 10;

template <int Size>
void OfferStrings(HWND dialog, int comboId, UINT first, UINT count)
{
    for (UINT id = first; id < first + count; ++id) {
        char text[Size] = {};
        // An id that yields no text is skipped, so the combo box gets no empty item.
        if (LoadString(id, text, Size) > 0)
            AddComboText(dialog, comboId, text);
    }
}

// The item whose text begins with `name`, searched from the top; -1 as wParam asks for that.
void SelectName(HWND dialog, int comboId, const std::string& name)
{
    SendDlgItemMessage(dialog, comboId, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(name.c_str()));
}

}  // namespace

void AttributesDialog::SetupWindow(HWND dialog)
{
    DialogHandler::SetupWindow(dialog);
    OfferStrings<ColorNameBuffer>(dialog, ColorCombo, resources::StringId::FirstColorName,
                                  resources::StringId::ColorNameCount);
    OfferStrings<StyleNameBuffer>(dialog, StyleCombo, resources::StringId::FirstStyleName,
                                  resources::StringId::StyleNameCount);
    SendDlgItemMessage(dialog, PathEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Attributes.FilePath.c_str()));
    // Comes after both lists are filled, since the search finds just the items already in the box.
    SelectName(dialog, ColorCombo, Attributes.ColorName);
    SelectName(dialog, StyleCombo, Attributes.StyleName);
}

void AttributesDialog::Ok(HWND dialog)
{
    // With no item selected, the attribute keeps the name it had, so OK does not clear it.
    GetComboSelection(dialog, ColorCombo, Attributes.ColorName);
    GetComboSelection(dialog, StyleCombo, Attributes.StyleName);
    DialogHandler::Ok(dialog);
}

}  // namespace dialogs
