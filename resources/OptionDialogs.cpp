/*
 * Builds the templates of the two option dialogs as data and hands them out as one list. Each
 * builder fills in a fresh DialogTemplate, its control ids taken from the namespace of that dialog
 * in the header, and OptionDialogTemplates keeps both results for the life of the program. The ids
 * are unique only within one dialog: 101 is an edit field in both.
 */
#include "resources/OptionDialogs.hpp"

namespace resources {

namespace {

using namespace platform;

// Controls without WS_VISIBLE would be created but not shown, so every entry starts from this
// pair.
constexpr DWORD Child = WS_CHILD | WS_VISIBLE;

DialogTemplate AspectRatioTemplate()
{
    using namespace AspectRatioOptions;
    DialogTemplate dialog;
    dialog.Id = TemplateId;
    dialog.Caption = "Aspect Ratio Options";
    dialog.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    dialog.X = 62;
    dialog.Y = 56;
    dialog.Width = 130;
    dialog.Height = 63;
    // WS_GROUP on the first radio button opens a group that ends at OK, the next control with that
    // style. BS_AUTORADIOBUTTON clears the other buttons of its group, so moving either entry or
    // its WS_GROUP breaks the exclusive choice. Labels use the id -1 because nothing needs to
    // address them.
    dialog.Controls = {
        { XRatioEdit, ControlKind::Edit, Child | WS_BORDER | WS_TABSTOP | WS_GROUP, "1", 61, 6, 19, 12 },
        { YRatioEdit, ControlKind::Edit, Child | WS_BORDER | WS_TABSTOP, "1", 97, 6, 19, 12 },
        { XBaseButton, ControlKind::Button, Child | BS_AUTORADIOBUTTON | WS_GROUP, "X axis as base", 12, 23, 60, 14 },
        { YBaseButton, ControlKind::Button, Child | BS_AUTORADIOBUTTON, "Y axis as base", 12, 44, 60, 14 },
        { IDOK, ControlKind::Button, Child | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, "OK", 80, 22, 40, 16 },
        { IDCANCEL, ControlKind::Button, Child | BS_PUSHBUTTON | WS_TABSTOP, "Cancel", 80, 43, 40, 16 },
        { -1, ControlKind::Static, Child | SS_LEFT | WS_GROUP, "X to Y ratio is:", 12, 8, 46, 9 },
        { -1, ControlKind::Static, Child | SS_CENTER | WS_GROUP, "to", 80, 8, 15, 9 },
    };
    return dialog;
}

// The combo boxes' heights include their open lists.
DialogTemplate AttributesTemplate()
{
    using namespace Attributes;
    DialogTemplate dialog;
    dialog.Id = TemplateId;
    dialog.Caption = "Attributes";
    dialog.Style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    dialog.X = 10;
    dialog.Y = 50;
    dialog.Width = 205;
    dialog.Height = 76;
    // The path field is WS_DISABLED: it shows text but takes neither focus nor typing.
    dialog.Controls = {
        { ColorCombo, ControlKind::ComboBox, Child | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP, "", 9, 14, 67, 53 },
        { StyleCombo, ControlKind::ComboBox, Child | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, "", 92, 14, 55, 38 },
        { -1, ControlKind::Static, Child | SS_RIGHT, "Ancestry", 9, 57, 30, 10 },
        { -1, ControlKind::Static, Child | SS_CENTER, "Color", 33, 2, 19, 9 },
        { -1, ControlKind::Static, Child | SS_CENTER, "Line Style", 97, 1, 42, 9 },
        { PathEdit, ControlKind::Edit, Child | ES_MULTILINE | WS_BORDER | WS_DISABLED, "", 41, 52, 153, 20 },
        { IDOK, ControlKind::Button, Child | BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", 161, 15, 37, 12 },
        { IDCANCEL, ControlKind::Button, Child | BS_PUSHBUTTON | WS_TABSTOP, "Cancel", 161, 34, 37, 12 },
    };
    return dialog;
}

}  // namespace

const std::vector<platform::DialogTemplate>& OptionDialogTemplates()
{
    // Built on the first call and never changed, so the returned reference stays valid and
    // repeated calls cost nothing.
    static const std::vector<platform::DialogTemplate> templates { AspectRatioTemplate(), AttributesTemplate() };
    return templates;
}

}  // namespace resources
