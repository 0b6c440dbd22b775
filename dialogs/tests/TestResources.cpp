#include "dialogs/tests/TestResources.hpp"

#include "resources/OptionDialogs.hpp"

namespace dialogs::test {

using namespace platform;

namespace {

DialogTemplate ButtonRun()
{
    DialogTemplate run;
    run.Id = ButtonRunTemplate;
    run.Caption = "Buttons";
    run.Style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    run.Width = 100;
    run.Height = 200;
    for (int i = 0; i < 20; ++i)
        run.Controls.push_back({ FirstRunButton + i, ControlKind::Button,
                                 WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP, "", 0, 10 * i, 50, 10 });
    return run;
}

// A template known by name, as the About box is.
DialogTemplate Named()
{
    DialogTemplate named;
    named.Name = "SAMPLE";
    named.Caption = "Sample";
    named.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    named.Width = 92;
    named.Height = 62;
    named.Controls = { { 103, ControlKind::Static, WS_CHILD | WS_VISIBLE | SS_CENTER, "Sample", 1, 8, 90, 10 },
                       { IDOK, ControlKind::Button, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", 29, 42,
                         36, 12 } };
    return named;
}

ResourceTable Build()
{
    ResourceTable table;
    table.Menus = { { 100, { { "&Options", 0, MF_POPUP,
                               { { "&Resize to aspect ratio", 201, 0, {} },
                                 { "&Set aspect ratio...\tF4", 202, 0, {} } } } } } };
    table.Dialogs = resources::OptionDialogTemplates();
    table.Dialogs.push_back(ButtonRun());
    table.Dialogs.push_back(Named());
    table.Strings = { { 0, "RED" }, { 1, "MAGENTA" }, { 2, "LT. BLUE" }, { 3, "BROWN" }, { 4, "YELLOW" },
                      { 5, "GREEN" }, { 6, "AQUAMARINE" }, { 7, "CYAN" }, { 8, "PURPLE" }, { 9, "BLUE" },
                      { 10, "BOTH" }, { 11, "LINE" }, { 12, "POINTS" } };
    return table;
}

}  // namespace

const ResourceTable& DialogTestResources()
{
    static const ResourceTable table = Build();
    return table;
}

}  // namespace dialogs::test
