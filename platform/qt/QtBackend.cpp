// The application object, the main window, menus, accelerator keys, the message loop,
// message boxes, cursors and the file-open dialog on Qt Widgets.
//
// The main window is a QMainWindow whose central widget is the client area: the region
// below the menu bar, painted by the handler on every paint event. Sizes given to and
// read from the logic are the outer ones (frame included); size changes reach the
// handler as WM_SIZE before the call that made them returns, as they do when the window
// system resizes a shown window. Menu items show their template texts (the shortcut
// label after the tab is only a label); the keys come from the accelerator table and
// only work in the window that is active, so a modal box or dialog silences them.

#include "platform/Dialog.hpp"
#include "platform/Resources.hpp"
#include "platform/Window.hpp"
#include "platform/qt/QtDeviceContext.hpp"
#include "platform/qt/QtWindow.hpp"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QKeySequence>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QShortcut>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace platform {

class MainWindow;

// A menu bar built from a menu template, with the check marks the program set.
struct Menu {
    struct Item {
        UINT Id = 0;
        QPointer<QAction> Action;
        bool Checked = false;
    };

    QPointer<QMenuBar> Bar;
    std::vector<Item> Items;  // command items of the bar and its popups, in template order
    MainWindow* Owner = nullptr;

    Item* Find(UINT id)
    {
        for (Item& item : Items)
            if (item.Id == id)
                return &item;
        return nullptr;
    }
};

struct AcceleratorTable {
    const AcceleratorTemplate* Template = nullptr;
};

struct Cursor {
    int Id = 0;
    Qt::CursorShape Shape = Qt::ArrowCursor;
};

namespace {

bool Headless = false;

// The running message loop, and a quit asked for while none ran.
QEventLoop* Loop = nullptr;
bool QuitPending = false;
int QuitCode = 0;

std::unordered_set<MainWindow*>& LiveWindows()
{
    static std::unordered_set<MainWindow*> windows;
    return windows;
}

QString FromText(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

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

// The picture of an icon resource: the file beside the program or where it is
// installed, else the copy built into the program.
QIcon LoadIcon(int id)
{
    const IconResource* icon = FindIcon(id);
    if (icon == nullptr)
        return {};
    if (!icon->FileName.empty()) {
        const QString name = FromText(icon->FileName);
        const QString programDir = QCoreApplication::applicationDirPath();
        QStringList places { programDir + '/' + name, programDir + "/../share/icons/hicolor/32x32/apps/" + name };
#ifdef PLOTRAX_ICON_DIR
        places << QStringLiteral(PLOTRAX_ICON_DIR) + '/' + name;
#endif
        for (const QString& place : places) {
            QPixmap picture;
            if (QFileInfo(place).isFile() && picture.load(place))
                return QIcon(picture);
        }
    }
    QPixmap picture;
    if (!icon->PngBytes.empty()
        && picture.loadFromData(reinterpret_cast<const uchar*>(icon->PngBytes.data()), uint(icon->PngBytes.size()), "PNG"))
        return QIcon(picture);
    return {};
}

QKeySequence KeyOf(const AcceleratorEntry& entry)
{
    int key = 0;
    const int vk = entry.VirtualKey;
    if (vk >= 0x70 && vk <= 0x87)  // F1..F24
        key = Qt::Key_F1 + (vk - 0x70);
    else if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        key = vk;  // Qt's letter and digit keys are their upper-case characters
    else
        return {};
    return QKeySequence(QKeyCombination(entry.Alt ? Qt::AltModifier : Qt::NoModifier, Qt::Key(key)));
}

// Makes `window` the active one at once, not when the window system next answers, so
// that the keys of its accelerator table work from the next event on.
void TakeActivation(QWidget* window)
{
    window->activateWindow();
    if (QApplication::activeWindow() != window && QApplication::activeModalWidget() == nullptr)
        QApplication::setActiveWindow(window);
}

void Activate(QWidget* window)
{
    if (window != nullptr && window->isVisible()) {
        window->raise();
        TakeActivation(window);
    }
}

QWidget* OwnerWidget(HWND owner)
{
    QWidget* widget = owner != nullptr ? owner->Widget() : nullptr;
    return widget != nullptr ? widget->window() : nullptr;
}

}  // namespace

// The client area: everything below the menu bar.
class ClientArea final : public QWidget {
public:
    ClientArea(MainWindow& owner, WindowHandler& handler)
        : Owner(owner)
        , Handler(handler)
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MainWindow& Owner;
    WindowHandler& Handler;
};

class MainWindow final : public QMainWindow, public Window {
public:
    MainWindow(const WindowCreation& creation, WindowHandler& handler)
        : QMainWindow(nullptr, WindowFlagsFor(Qt::Window, creation.Style))
        , Handler(handler)
        , Client(new ClientArea(*this, handler))
        , AttachedMenu(creation.Menu)
    {
        setWindowTitle(FromText(creation.Title));
        setCentralWidget(Client);
        if (AttachedMenu != nullptr && AttachedMenu->Bar != nullptr) {
            setMenuBar(AttachedMenu->Bar);
            AttachedMenu->Owner = this;
        }
        const QIcon icon = LoadIcon(creation.IconId);
        if (!icon.isNull())
            setWindowIcon(icon);
        setAcceptDrops(true);
        move(creation.X, creation.Y);
        resize(std::max(creation.Width, 1), std::max(creation.Height, 1));
        LiveWindows().insert(this);
    }

    ~MainWindow() override
    {
        LiveWindows().erase(this);
        if (AttachedMenu != nullptr)
            AttachedMenu->Owner = nullptr;
        RemoveShortcuts();
    }

    QWidget* Widget() override { return this; }
    QWidget* ClientWidget() { return Client; }
    Menu* AttachedMenuOf() { return AttachedMenu; }
    bool Destroyed() const { return Destroying; }

    LRESULT Deliver(UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (Destroying && message != WM_DESTROY)
            return 0;
        return Handler.HandleMessage(this, message, wParam, lParam);
    }

    // The client size as the layout gives it now, also before the window first shows.
    QSize ClientSize()
    {
        if (!isVisible() && layout() != nullptr)
            layout()->activate();
        return Client->size();
    }

    // Sets the outer rectangle: the frame the window manager adds is taken off the size.
    void SetOuter(int x, int y, int width, int height)
    {
        Outer = QRect(x, y, width, height);
        const QSize frame = frameGeometry().size() - size();
        move(x, y);
        resize(std::max(width - frame.width(), 1), std::max(height - frame.height(), 1));
        if (!isVisible())
            ReportSize();  // a hidden window gets no resize event until it shows
    }

    void Show(int show)
    {
        Outer = frameGeometry();
        if (show == 0) {
            hide();
            return;
        }
        if (show == 2 || show == 6 || show == 7)
            showMinimized();
        else
            this->show();
        // A window manager may put a frame round it, now or once it has taken the window
        // over: the outer rectangle stays the one asked for.
        PendingOuter = true;
        KeepOuter();
        Activate(this);
    }

    // Takes a frame that has appeared since the window showed off its size.
    void KeepOuter()
    {
        if (!PendingOuter || frameGeometry().size() == size())
            return;
        PendingOuter = false;
        if (frameGeometry() != Outer)
            SetOuter(Outer.x(), Outer.y(), Outer.width(), Outer.height());
    }

    void Destroy()
    {
        Destroying = true;
        Deliver(WM_DESTROY, 0, 0);
        RemoveShortcuts();
        hide();
        deleteLater();
    }

    void InstallShortcuts(const AcceleratorTable& table)
    {
        RemoveShortcuts();
        if (table.Template == nullptr)
            return;
        for (const AcceleratorEntry& entry : table.Template->Entries) {
            const QKeySequence key = KeyOf(entry);
            if (key.isEmpty())
                continue;
            auto* shortcut = new QShortcut(key, this);
            shortcut->setContext(Qt::WindowShortcut);
            const UINT command = entry.Command;
            QObject::connect(shortcut, &QShortcut::activated, this, [this, command] { Deliver(WM_COMMAND, command, 0); });
            Shortcuts.emplace_back(shortcut);
        }
    }

    void RemoveShortcuts()
    {
        for (const QPointer<QShortcut>& shortcut : Shortcuts)
            delete shortcut.data();
        Shortcuts.clear();
    }

protected:
    bool event(QEvent* event) override
    {
        const bool handled = QMainWindow::event(event);
        // A modal box or dialog of this window has gone: nothing else gives the keyboard
        // back before the next key arrives, so take it now.
        if (event->type() == QEvent::WindowUnblocked && isVisible() && !Destroying)
            TakeActivation(this);
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            KeepOuter();
        return handled;
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QMainWindow::resizeEvent(event);
        ReportSize();
    }

    void changeEvent(QEvent* event) override
    {
        QMainWindow::changeEvent(event);
        if (event->type() == QEvent::WindowStateChange)
            ReportSize();
    }

    void closeEvent(QCloseEvent* event) override
    {
        // The system menu's Close asks the program, which destroys the window if it agrees.
        event->ignore();
        if (!Destroying)
            Deliver(WM_CLOSE, 0, 0);
    }

    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (!LocalPaths(event->mimeData()).empty())
            event->acceptProposedAction();
    }

    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (!LocalPaths(event->mimeData()).empty())
            event->acceptProposedAction();
    }

    void dropEvent(QDropEvent* event) override
    {
        std::vector<std::string> paths = LocalPaths(event->mimeData());
        if (paths.empty())
            return;
        event->acceptProposedAction();
        Deliver(WM_DROPFILES, 0, reinterpret_cast<LPARAM>(&paths));
    }

private:
    static std::vector<std::string> LocalPaths(const QMimeData* data)
    {
        std::vector<std::string> paths;
        if (data == nullptr || !data->hasUrls())
            return paths;
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
        return paths;
    }

    // WM_SIZE once for every change of the size or of minimized / maximized.
    void ReportSize()
    {
        const WPARAM kind = isMinimized() ? SIZE_MINIMIZED : isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
        const QSize client = ClientSize();
        if (Reported && kind == ReportedKind && client == ReportedSize)
            return;
        Reported = true;
        ReportedKind = kind;
        ReportedSize = client;
        Deliver(WM_SIZE, kind, MAKELPARAM(uint16_t(client.width()), uint16_t(client.height())));
    }

    WindowHandler& Handler;
    ClientArea* Client;
    Menu* AttachedMenu;
    QRect Outer;              // the outer rectangle last asked for
    bool PendingOuter = false;  // shown, and no window frame seen yet
    bool Destroying = false;
    bool Reported = false;
    WPARAM ReportedKind = SIZE_RESTORED;
    QSize ReportedSize;
    std::vector<QPointer<QShortcut>> Shortcuts;
};

void ClientArea::paintEvent(QPaintEvent*)
{
    if (Owner.Destroyed())
        return;
    DeviceContext dc;
    if (!dc.Begin(this))
        return;
    dc.Painter.fillRect(rect(), palette().color(QPalette::Window));
    Handler.Paint(&dc);
    dc.End();
}

namespace {

MainWindow* Live(HWND window)
{
    auto* main = dynamic_cast<MainWindow*>(window);
    return main != nullptr && LiveWindows().contains(main) && !main->Destroyed() ? main : nullptr;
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
    menu.Items.push_back({ id, action, false });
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

void StartPlatform(int& argc, char** argv)
{
    if (QCoreApplication::instance() != nullptr)
        return;
    const bool displayNamed = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr
                              || std::getenv("QT_QPA_PLATFORM") != nullptr;
    if (!displayNamed) {
        // A picture can be drawn without any display; a window cannot be shown on one
        // that nobody sees, so the window mode ends here rather than run unseen forever.
        if (!Headless) {
            std::fputs("Plotrax needs a display: none is named in DISPLAY, WAYLAND_DISPLAY or "
                       "QT_QPA_PLATFORM.\nStart it on a desktop, under xvfb-run, or draw the graph "
                       "into a picture with 'plotrax --export OUT FILE...'.\n",
                       stderr);
            std::exit(1);
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Qt takes the options it knows (-reverse, -style, -geometry...) out of the arguments it
    // is given; it gets only the program's name, so every argument stays the program's.
    static std::string programName;
    programName = argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : "plotrax";
    static int qtArgc = 1;
    static char* qtArgv[] = { programName.data(), nullptr };
    new QApplication(qtArgc, qtArgv);  // lives as long as the program
}

void SetHeadless(bool headless) { Headless = headless; }

HWND CreateWindow(const WindowCreation& creation, WindowHandler& handler)
{
    if (qApp == nullptr)
        return nullptr;
    return new MainWindow(creation, handler);
}

void ShowWindow(HWND window, int show)
{
    if (MainWindow* main = Live(window))
        main->Show(show);
}

bool DestroyWindow(HWND window)
{
    MainWindow* main = Live(window);
    if (main == nullptr)
        return false;
    main->Destroy();
    return true;
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    (void)lParam;
    if (message == WM_CLOSE)
        DestroyWindow(window);
    return 0;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MainWindow* main = Live(window);
    return main != nullptr ? main->Deliver(message, wParam, lParam) : 0;
}

void PostQuitMessage(int exitCode)
{
    QuitPending = true;
    QuitCode = exitCode;
    if (Loop != nullptr)
        Loop->exit(exitCode);
}

int RunMessageLoop(HWND mainWindow, HACCEL accelerators)
{
    if (qApp == nullptr)
        return -1;
    QPointer<MainWindow> main = Live(mainWindow);
    // A main window already destroyed ends the program at once. A quit asked for while no
    // loop ran came from a window destroyed before this one's loop: it does not end it.
    if (mainWindow != nullptr && main == nullptr) {
        QuitPending = false;
        return QuitCode;
    }
    QuitPending = false;
    QuitCode = 0;
    if (main != nullptr && accelerators != nullptr)
        main->InstallShortcuts(*accelerators);
    QEventLoop loop;
    QEventLoop* outer = std::exchange(Loop, &loop);
    loop.exec();
    Loop = outer;
    if (main != nullptr)
        main->RemoveShortcuts();
    QuitPending = false;
    return QuitCode;
}

void GetClientRect(HWND window, RECT& rect)
{
    rect = RECT {};
    if (MainWindow* main = Live(window)) {
        const QSize client = main->ClientSize();
        rect.right = client.width();
        rect.bottom = client.height();
    } else if (window != nullptr && window->Widget() != nullptr) {
        rect.right = window->Widget()->width();
        rect.bottom = window->Widget()->height();
    }
}

void GetWindowRect(HWND window, RECT& rect)
{
    rect = RECT {};
    QWidget* widget = window != nullptr ? window->Widget() : nullptr;
    if (widget == nullptr)
        return;
    const QRect outer = widget->window()->frameGeometry();
    rect = RECT { outer.left(), outer.top(), outer.left() + outer.width(), outer.top() + outer.height() };
}

bool MoveWindow(HWND window, int x, int y, int width, int height, bool repaint)
{
    MainWindow* main = Live(window);
    if (main == nullptr)
        return false;
    main->SetOuter(x, y, width, height);
    if (repaint)
        main->ClientWidget()->update();
    return true;
}

void InvalidateRect(HWND window, const RECT* rect, bool erase)
{
    (void)erase;  // every paint erases the whole background first
    MainWindow* main = Live(window);
    if (main == nullptr)
        return;
    if (rect == nullptr)
        main->ClientWidget()->update();
    else
        main->ClientWidget()->update(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
}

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
    return item->Checked ? MF_CHECKED : MF_UNCHECKED;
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

int LoadString(UINT id, char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    const StringEntry* entry = FindString(id);
    const std::string_view text = entry != nullptr ? entry->Text : std::string_view();
    const std::size_t count = std::min(text.size(), std::size_t(size - 1));
    if (count > 0)
        std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return int(count);
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT flags)
{
    const char* shownText = text != nullptr ? text : "";
    const char* shownCaption = caption != nullptr ? caption : "";
    if (Headless || qApp == nullptr) {
        std::fprintf(stderr, "%s: %s\n", shownCaption, shownText);
        std::fflush(stderr);
        return IDOK;
    }
    QWidget* ownerWindow = OwnerWidget(owner);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & 0xF0) {
    case 0x10:
        icon = QMessageBox::Critical;
        break;
    case 0x20:
        icon = QMessageBox::Question;
        break;
    case MB_ICONEXCLAMATION:
        icon = QMessageBox::Warning;
        break;
    case 0x40:
        icon = QMessageBox::Information;
        break;
    default:
        break;
    }
    {
        QMessageBox box(icon, QString::fromUtf8(shownCaption), QString::fromUtf8(shownText), QMessageBox::Ok, ownerWindow);
        box.setTextFormat(Qt::PlainText);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }
    Activate(ownerWindow);
    return IDOK;
}

HCURSOR LoadCursor(int id)
{
    static Cursor arrow { IDC_ARROW, Qt::ArrowCursor };
    static Cursor wait { IDC_WAIT, Qt::WaitCursor };
    if (id == IDC_ARROW)
        return &arrow;
    if (id == IDC_WAIT)
        return &wait;
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    static HCURSOR current = LoadCursor(IDC_ARROW);
    const HCURSOR previous = current;
    current = cursor;
    if (qApp == nullptr)
        return previous;
    while (QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
    if (cursor == nullptr)
        QApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    else if (cursor->Shape != Qt::ArrowCursor)
        QApplication::setOverrideCursor(QCursor(cursor->Shape));
    return previous;
}

bool GetOpenFileName(HWND owner, std::string& path)
{
    if (qApp == nullptr)
        return false;
    // The pattern may carry a folder: "data/*.txt". "*.*" means every file, with or
    // without a dot in its name.
    QString directory = QDir::currentPath();
    QString pattern = QFile::decodeName(path.c_str());
    if (const qsizetype slash = pattern.lastIndexOf('/'); slash >= 0) {
        directory = QDir(directory).absoluteFilePath(pattern.left(slash + 1));
        pattern = pattern.mid(slash + 1);
    }
    if (pattern.isEmpty() || pattern == "*.*")
        pattern = QStringLiteral("*");

    QWidget* ownerWindow = OwnerWidget(owner);
    QString chosen;
    {
        QFileDialog dialog(ownerWindow, QStringLiteral("File Open"), directory);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Any name is taken, also one of a file that does not exist: the program itself
        // says which file it could not find.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setLabelText(QFileDialog::FileName, QStringLiteral("File&name:"));
        dialog.setNameFilter(pattern == "*" ? QStringLiteral("All files (*)") : pattern);
        dialog.setWindowModality(Qt::ApplicationModal);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    Activate(ownerWindow);
    if (chosen.isEmpty())
        return false;
    path = QFile::encodeName(chosen).toStdString();
    return true;
}

}  // namespace platform
