#pragma once

#include "platform/Types.hpp"

#include <string_view>
#include <vector>

// The program's resources as plain data: menus, accelerator tables, dialog templates,
// string table and icons. resources/ defines them; the backends look them up here after
// the program has registered its table once at start-up.
namespace platform {

struct MenuItemTemplate {
    std::string_view Text;  // "&Print\tAlt+P": ampersand before the mnemonic, tab before the shortcut label
    UINT Id = 0;            // command number; 0 for popups and separators
    UINT Flags = 0;         // MF_POPUP, MF_SEPARATOR, MF_HELP (at the right end of the bar)
    std::vector<MenuItemTemplate> Items;  // a popup's items
};

struct MenuTemplate {
    int Id = 0;
    std::vector<MenuItemTemplate> Items;  // the bar, left to right
};

struct AcceleratorEntry {
    int VirtualKey = 0;  // VK_F4.. or an upper-case letter 'A'..'Z'
    bool Alt = false;
    UINT Command = 0;
};

struct AcceleratorTemplate {
    std::string_view Name;  // matched without regard to case
    std::vector<AcceleratorEntry> Entries;
};

enum class ControlKind : uint8_t { Static, Edit, Button, ComboBox };

struct DialogControlTemplate {
    int Id = -1;  // -1: the control has no id
    ControlKind Kind = ControlKind::Static;
    DWORD Style = 0;  // WS_*, SS_*, ES_*, BS_*, CBS_* bits
    std::string_view Text;
    int X = 0, Y = 0, Width = 0, Height = 0;  // dialog units
};

struct DialogTemplate {
    int Id = 0;              // the number, or 0 when the template is known by name
    std::string_view Name;   // matched without regard to case; empty for numbered ones
    std::string_view Caption;
    DWORD Style = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;  // dialog units
    std::vector<DialogControlTemplate> Controls;  // template order, which is also the tab order
};

struct StringEntry {
    UINT Id = 0;
    std::string_view Text;
};

struct IconResource {
    int Id = 0;
    std::string_view FileName;   // an image file installed beside the program (see IconSearchPath)
    std::string_view PngBytes;   // the same picture built in, used when the file cannot be found
};

struct ResourceTable {
    std::vector<MenuTemplate> Menus;
    std::vector<AcceleratorTemplate> Accelerators;
    std::vector<DialogTemplate> Dialogs;
    std::vector<StringEntry> Strings;
    std::vector<IconResource> Icons;
};

// Registers the program's resources; the table must outlive every later call.
void RegisterResources(const ResourceTable& table);

const MenuTemplate* FindMenu(int id);
const AcceleratorTemplate* FindAccelerators(std::string_view name);
const DialogTemplate* FindDialog(int id);
const DialogTemplate* FindDialog(std::string_view name);
const StringEntry* FindString(UINT id);
const IconResource* FindIcon(int id);

}  // namespace platform
