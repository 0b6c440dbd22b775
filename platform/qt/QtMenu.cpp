// Menus and accelerator tables on Qt Widgets.
//
// Menu items show their template texts (the shortcut label after the tab is only a
// label); the keys come from the accelerator table, which the message loop installs on
// its main window.

#include "platform/qt/QtMainWindow.hpp"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>

#include <memory>
#include <vector>

namespace platform {

namespace {

// Lets a separator on the menu bar push the items after it to the bar's right end.
class MenuBarStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override
    {
        if (hint == SH_DrawMenuBarSeparator)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

QStyle* TheMenuBarStyle()
{
    // Shared by every menu bar and never released: a style must outlive its widgets.
    static QStyle* style = new MenuBarStyle;
    return style;
}

void AddItems(Menu& menu, QWidget* parent, const std::vector<MenuItemTemplate>& items, bool onBar);

void AddItem(Menu& menu, QWidget* parent, const MenuItemTemplate& item, bool onBar)
{
    auto* bar = onBar ? static_cast<QMenuBar*>(parent) : nullptr;
    auto* popup = onBar ? nullptr : static_cast<QMenu*>(parent);
    const QString text = FromText(item.Text);
    if (item.Flags & MF_SEPARATOR) {
        if (bar != nullptr)
            bar->addSeparator();
        else
            popup->addSeparator();
        return;
    }
    if (item.Flags & MF_POPUP) {
        QMenu* sub = bar != nullptr ? bar->addMenu(text) : popup->addMenu(text);
        AddItems(menu, sub, item.Items, false);
        return;
    }
    if (bar != nullptr && (item.Flags & MF_HELP))
        bar->addSeparator();  // what the style turns into the push to the right end
    QAction* action = bar != nullptr ? bar->addAction(text) : popup->addAction(text);
    const UINT id = item.Id;
    menu.Items.push_back({ id, action, false, false });
    Menu* owner = &menu;
    QObject::connect(action, &QAction::triggered, action, [owner, id] {
        Menu::Item* found = owner->Find(id);
        // Choosing a checked item must not take its mark away: only CheckMenuItem does.
        if (found != nullptr && found->Action != nullptr && found->Action->isChecked() != found->Checked)
            found->Action->setChecked(found->Checked);
        if (owner->Owner != nullptr)
            owner->Owner->Deliver(WM_COMMAND, id, 0);
    });
}

void AddItems(Menu& menu, QWidget* parent, const std::vector<MenuItemTemplate>& items, bool onBar)
{
    for (const MenuItemTemplate& item : items)
        AddItem(menu, parent, item, onBar);
}

}  // namespace

HMENU LoadMenu(int id)
{
    const MenuTemplate* menuTemplate = FindMenu(id);
    if (menuTemplate == nullptr || qApp == nullptr)
        return nullptr;
    // The menu ends with its bar, which its window owns.
    auto* menu = new Menu;
    menu->Bar = new QMenuBar;
    QObject::connect(menu->Bar, &QObject::destroyed, [menu] { delete menu; });
    menu->Bar->setNativeMenuBar(false);  // in the window, above the client area, on every desktop
    menu->Bar->setStyle(TheMenuBarStyle());
    AddItems(*menu, menu->Bar, menuTemplate->Items, true);
    return menu;
}

HMENU GetMenu(HWND window)
{
    MainWindow* main = Live(window);
    return main != nullptr ? main->AttachedMenuOf() : nullptr;
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags)
{
    (void)flags;  // items are found by their command number
    const Menu::Item* item = menu != nullptr ? menu->Find(id) : nullptr;
    if (item == nullptr)
        return MENU_ITEM_NOT_FOUND;
    return (item->Checked ? MF_CHECKED : MF_UNCHECKED) | (item->Grayed ? MF_GRAYED : MF_ENABLED);
}

UINT EnableMenuItem(HMENU menu, UINT id, UINT flags)
{
    Menu::Item* item = menu != nullptr ? menu->Find(id) : nullptr;
    if (item == nullptr)
        return MENU_ITEM_NOT_FOUND;
    const UINT previous = item->Grayed ? MF_GRAYED : MF_ENABLED;
    item->Grayed = (flags & MF_GRAYED) != 0;
    if (item->Action != nullptr)
        item->Action->setEnabled(!item->Grayed);
    return previous;
}

DWORD CheckMenuItem(HMENU menu, UINT id, UINT flags)
{
    Menu::Item* item = menu != nullptr ? menu->Find(id) : nullptr;
    if (item == nullptr)
        return MENU_ITEM_NOT_FOUND;
    const DWORD previous = item->Checked ? MF_CHECKED : MF_UNCHECKED;
    item->Checked = (flags & MF_CHECKED) != 0;
    if (item->Action != nullptr) {
        // Only a checked item is checkable, so the others show no empty check box.
        if (item->Checked)
            item->Action->setCheckable(true);
        item->Action->setChecked(item->Checked);
        if (!item->Checked)
            item->Action->setCheckable(false);
    }
    return previous;
}

HACCEL LoadAccelerators(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const AcceleratorTemplate* table = FindAccelerators(name);
    if (table == nullptr)
        return nullptr;
    static std::vector<std::unique_ptr<AcceleratorTable>> loaded;
    for (const auto& known : loaded)
        if (known->Template == table)
            return known.get();
    loaded.push_back(std::make_unique<AcceleratorTable>(AcceleratorTable { table }));
    return loaded.back().get();
}

}  // namespace platform
