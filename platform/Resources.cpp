/*
 * Keeps a pointer to the registered table and answers lookups by linear scan, giving the first
 * match or nullptr. Results point into that table, so they last only while its vectors stay
 * unchanged. Before registration an empty table is searched.
 */
#include "platform/Resources.hpp"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

const ResourceTable* Registered = nullptr;

bool SameNameIgnoringCase(std::string_view a, std::string_view b)
{
    // Sizes come first because this std::equal reads as many characters of b as a has.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // A plain char may be negative, which tolower does not accept.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

const ResourceTable& Table()
{
    static const ResourceTable empty;
    return Registered ? *Registered : empty;
}

}  // namespace

void RegisterResources(const ResourceTable& table) { Registered = &table; }

const MenuTemplate* FindMenu(int id)
{
    for (const auto& menu : Table().Menus)
        if (menu.Id == id)
            return &menu;
    return nullptr;
}

const AcceleratorTemplate* FindAccelerators(std::string_view name)
{
    for (const auto& table : Table().Accelerators)
        if (SameNameIgnoringCase(table.Name, name))
            return &table;
    return nullptr;
}

const DialogTemplate* FindDialog(int id)
{
    // A named template keeps Id 0 by default, so without the empty-name test FindDialog(0) could
    // return one.
    for (const auto& dialog : Table().Dialogs)
        if (dialog.Name.empty() && dialog.Id == id)
            return &dialog;
    return nullptr;
}

const DialogTemplate* FindDialog(std::string_view name)
{
    // An empty name finds nothing instead of matching a numbered template.
    for (const auto& dialog : Table().Dialogs)
        if (!dialog.Name.empty() && SameNameIgnoringCase(dialog.Name, name))
            return &dialog;
    return nullptr;
}

const StringEntry* FindString(UINT id)
{
    for (const auto& entry : Table().Strings)
        if (entry.Id == id)
            return &entry;
    return nullptr;
}

const IconResource* FindIcon(int id)
{
    for (const auto& icon : Table().Icons)
        if (icon.Id == id)
            return &icon;
    return nullptr;
}

}  // namespace platform
