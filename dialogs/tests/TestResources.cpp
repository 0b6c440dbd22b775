/*
 * Extends the program's resource table with one test dialog and shares the result.
 */
#include "dialogs/tests/TestResources.hpp"

#include "resources/PlotraxResources.hpp"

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
    // Button i sits at y = 10 * i, so the last, id 1019, ends at 200, the template's height;
    // WS_GROUP on each keeps checking one from clearing another.
    for (int i = 0; i < 20; ++i)
        run.Controls.push_back({ FirstRunButton + i, ControlKind::Button,
                                 WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP, "", 0, 10 * i, 50, 10 });
    return run;
}

ResourceTable Build()
{
    ResourceTable table = resources::PlotraxResources();
    table.Dialogs.push_back(ButtonRun());
    return table;
}

}  // namespace

const ResourceTable& DialogTestResources()
{
    // Built on the first call; the returned reference stays valid until program exit.
    static const ResourceTable table = Build();
    return table;
}

}  // namespace dialogs::test
