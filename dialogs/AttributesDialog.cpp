#include "dialogs/AttributesDialog.hpp"

#include "dialogs/DialogItems.hpp"
#include "platform/Window.hpp"
#include "resources/OptionDialogs.hpp"

namespace dialogs {

using namespace platform;
using namespace resources::Attributes;

namespace {

// String-table entries 0..9 are the colour names, 10..12 the line style names.
constexpr UINT FirstColorName = 0;
constexpr UINT LastColorName = 9;
constexpr UINT FirstStyleName = 10;
constexpr UINT LastStyleName = 12;
constexpr int ColorNameBuffer = 11;  // "AQUAMARINE" fills it
constexpr int StyleNameBuffer = 10;

template <int Size>
void OfferStrings(HWND dialog, int comboId, UINT first, UINT last)
{
    for (UINT id = first; id <= last; ++id) {
        char text[Size] = {};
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
    OfferStrings<ColorNameBuffer>(dialog, ColorCombo, FirstColorName, LastColorName);
    OfferStrings<StyleNameBuffer>(dialog, StyleCombo, FirstStyleName, LastStyleName);
    SendDlgItemMessage(dialog, PathEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Attributes.FilePath.c_str()));
    SelectName(dialog, ColorCombo, Attributes.ColorName);
    SelectName(dialog, StyleCombo, Attributes.StyleName);
}

void AttributesDialog::Ok(HWND dialog)
{
    GetComboSelection(dialog, ColorCombo, Attributes.ColorName);
    GetComboSelection(dialog, StyleCombo, Attributes.StyleName);
    DialogHandler::Ok(dialog);
}

}  // namespace dialogs
