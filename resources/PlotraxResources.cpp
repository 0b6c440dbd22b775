/*
 * Assembles the menu, accelerators, dialogs, strings and icon of the program into one
 * ResourceTable. Small builders each make one part from the ids in the header, BuildTable joins
 * them with the option dialogs, and PlotraxResources builds the result once and returns the same
 * table from then on.
 */
#include "resources/PlotraxResources.hpp"

#include "resources/OptionDialogs.hpp"

namespace resources {

namespace {

using namespace platform;

MenuTemplate MainMenu()
{
    // Each item holds its text, command, flags and sub-items; popups and separators have command
    // 0. The key named after \t is only text, so a shortcut must be changed here and in AccTable
    // together.
    MenuTemplate menu;
    menu.Id = MainMenuId;
    menu.Items = {
        { "&File", 0, MF_POPUP, {
            { "&New", Command::New, 0, {} },
            { "&Open", Command::Open, 0, {} },
            { "&Print\tAlt+P", Command::Print, 0, {} },
            { "", 0, MF_SEPARATOR, {} },
            { "E&xit\tAlt+X", Command::Exit, 0, {} },
        } },
        { "&Options", 0, MF_POPUP, {
            { "&Resize to aspect ratio", Command::ResizeToAspect, 0, {} },
            { "&Set aspect ratio...\tF4", Command::SetAspectRatio, 0, {} },
        } },
        { "&Edit", 0, MF_POPUP, {
            { "Select &All\tF5", Command::SelectAll, 0, {} },
            { "Select &Next\tF6", Command::SelectNext, 0, {} },
            { "&Delete Selection", Command::DeleteSelection, 0, {} },
            { "", 0, MF_SEPARATOR, {} },
            { "A&ttributes...\tF7", Command::Attributes, 0, {} },
        } },
        { "&About", Command::About, MF_HELP, {} },
    };
    return menu;
}

AcceleratorTemplate AccTable()
{
    // The flag is true for keys pressed with Alt, as the menu texts Alt+P and Alt+X show. Each key
    // sends the command of its menu item, so one handler serves both.
    return { AcceleratorTableName, {
        { VK_F4, false, Command::SetAspectRatio },
        { VK_F5, false, Command::SelectAll },
        { VK_F6, false, Command::SelectNext },
        { VK_F7, false, Command::Attributes },
        { 'P', true, Command::Print },
        { 'X', true, Command::Exit },
    } };
}

DialogTemplate AboutTemplate()
{
    constexpr DWORD Child = WS_CHILD | WS_VISIBLE;
    DialogTemplate dialog;
    dialog.Name = AboutDialogName;
    dialog.Caption = "About";
    dialog.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;  // 0x80C80080
    dialog.X = 86;
    dialog.Y = 70;
    dialog.Width = 92;
    dialog.Height = 62;
    dialog.Controls = {
        { 103, ControlKind::Static, Child | SS_CENTER, "Plotrax V " PLOTRAX_VERSION, 1, 8, 90, 10 },
        { 104, ControlKind::Static, Child | SS_CENTER, "by the Plotrax developers", 1, 24, 90, 10 },
        { IDOK, ControlKind::Button, Child | BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", 29, 42, 36, 12 },
    };
    return dialog;
}

std::vector<StringEntry> StringTable()
{
    // The ids must agree with the StringId constants: ten colours from 0, then the three line
    // styles from 10. Inserting a colour would shift the styles and needs those constants changed
    // too.
    return {
        { 0, "RED" }, { 1, "MAGENTA" }, { 2, "LT. BLUE" }, { 3, "BROWN" }, { 4, "YELLOW" },
        { 5, "GREEN" }, { 6, "AQUAMARINE" }, { 7, "CYAN" }, { 8, "PURPLE" }, { 9, "BLUE" },
        { 10, "BOTH" }, { 11, "LINE" }, { 12, "POINTS" },
    };
}

ResourceTable BuildTable()
{
    ResourceTable table;
    table.Menus = { MainMenu() };
    table.Accelerators = { AccTable() };
    table.Dialogs = { AboutTemplate() };
    // Appends to the list that already holds the About dialog, so assigning the option dialogs
    // instead would lose it.
    for (const DialogTemplate& dialog : OptionDialogTemplates())
        table.Dialogs.push_back(dialog);
    table.Strings = StringTable();
    table.Icons = { { MainIconId, IconFileName, PlotraxIconPng() } };
    return table;
}

}  // namespace

const ResourceTable& PlotraxResources()
{
    // The first call builds the table, and later calls return the same object, so references to it
    // stay valid until the program ends.
    static const ResourceTable table = BuildTable();
    return table;
}

}  // namespace resources
