#pragma once

// What the Qt backend's window, menu, message box and file-dialog code share: the main
// window, the menu bar it carries, and the helpers that find a live window and give an
// owner the keyboard back. Private to platform/qt/.
//
// The main window is a QMainWindow whose central widget is the client area: the region
// below the menu bar, painted by the handler on every paint event. Sizes given to and
// read from the logic are the outer ones (frame included); size changes reach the
// handler as WM_SIZE before the call that made them returns, as they do when the window
// system resizes a shown window. The window system answers a size the program asks for
// later, and may answer with another size (a window manager's limit): that answer is
// kept, and the same request is not sent again until something else changes the size.
// While the user drags the frame, the window manager answers every request with the size
// the pointer gives: such an answer (a mouse button held when the program asked or when
// it answered) holds only while the drag goes on. A window manager may also answer with
// the size the window had, which Qt takes for no change: once it has been quiet for a
// moment, the window takes the size its X window has.

#include "platform/Resources.hpp"
#include "platform/Window.hpp"
#include "platform/qt/QtWindow.hpp"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QRect>
#include <QShortcut>
#include <QSize>
#include <QString>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QMimeData;
class QTimer;

namespace platform {

class ClientArea;
class MainWindow;

// A menu bar built from a menu template, with the check marks the program set.
struct Menu {
    struct Item {
        UINT Id = 0;
        QPointer<QAction> Action;
        bool Checked = false;
        bool Grayed = false;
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

class MainWindow final : public QMainWindow, public Window {
public:
    MainWindow(const WindowCreation& creation, WindowHandler& handler);
    ~MainWindow() override;

    QWidget* Widget() override { return this; }
    QWidget* ClientWidget();
    Menu* AttachedMenuOf() { return AttachedMenu; }
    bool Destroyed() const { return Destroying; }

    LRESULT Deliver(UINT message, WPARAM wParam, LPARAM lParam);

    // The client size as the layout gives it now, also before the window first shows;
    // no height while the window is lower than its menu bar.
    QSize ClientSize();

    // Sets the outer rectangle: the frame the window manager adds is taken off the size.
    // A size the window system has just answered with the size the window has is not
    // asked for again.
    void SetOuter(int x, int y, int width, int height);

    void Show(int show);

    // Takes a frame that has appeared since the window showed off its size.
    void KeepOuter();

    void Destroy();

    void InstallShortcuts(const AcceleratorTable& table);
    void RemoveShortcuts();
    bool HasShortcuts() const { return !Shortcuts.empty(); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    static std::vector<std::string> LocalPaths(const QMimeData* data);

    // WM_SIZE once for every change of the window's size, of the client size or of
    // minimized / maximized.
    void ReportSize();

    // Has the window take the size its X window has, when the window system changed that
    // without Qt hearing of it (a window manager that answers a request with the size the
    // window had before): the answer to the last request.
    void FollowWindowSystemsSize();

    // A size the program asked of the window system, and the other size it answered;
    // asked or answered while a mouse button was held, it was the size a drag of the frame
    // gave, and holds only while the drag goes on.
    struct Refusal {
        QSize Asked;
        QSize Given;
        bool DuringDrag = false;
    };
    void Refuse(QSize asked);

    WindowHandler& Handler;
    ClientArea* Client;
    Menu* AttachedMenu;
    QRect Outer;              // the outer rectangle last asked for
    bool PendingOuter = false;  // shown, and no window frame seen yet
    bool Destroying = false;
    bool Reported = false;
    WPARAM ReportedKind = SIZE_RESTORED;
    QSize ReportedSize;        // client size of the last WM_SIZE
    QSize ReportedWindowSize;  // and the window's size then
    std::optional<QSize> Requested;  // asked of the window system, which has not reported since
    bool RequestedInDrag = false;    // asked while a mouse button was held
    std::optional<QSize> Answering;  // the request the window system's report in hand answers
    std::optional<Refusal> Refused;  // its last answer, while nothing else changed the size
    std::vector<QPointer<QShortcut>> Shortcuts;
    QTimer* SizeCheck = nullptr;  // FollowWindowSystemsSize once the window system has been quiet a while
};

// Set by SetHeadless: message boxes go to standard error instead of the screen.
extern bool Headless;

inline QString FromText(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The main window `window` points to while it lives and is not being destroyed, else null.
MainWindow* Live(HWND window);

// Raises a shown `window` and makes it the active one, so its keys work again.
void Activate(QWidget* window);

// The top-level widget of `owner`, or null without one.
QWidget* OwnerWidget(HWND owner);

// Without XDG_RUNTIME_DIR the toolkit falls back to a folder of a fixed name in the
// temporary folder, which another user may have made first or planted as a symlink, and
// says so on standard error. So the program makes a fresh folder of its own (mkdtemp: a new
// name, mode 0700) in TMPDIR, or in /tmp when TMPDIR names no folder it can use, names it in
// XDG_RUNTIME_DIR, and removes it at exit and when a signal ends the program. Should that
// fail the toolkit's fallback stays, and with it only its warning. Called by StartPlatform.
void ProvideRuntimeFolder();

// MessageBox over a widget of the backend's own (a dialog) instead of a window.
int MessageBoxOver(QWidget* owner, const char* text, const char* caption, UINT flags);

// Sets address space aside for message boxes, given back while one is shown: the box that
// says memory ran out finds room even when the data took all there was.
void ReserveRoomForBoxes();

}  // namespace platform
