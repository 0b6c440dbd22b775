// The application object, the main window and the message loop on Qt Widgets.
//
// The keys come from the accelerator table and only work in the window that is active,
// so a modal box or dialog silences them.

#include "platform/qt/QtDeviceContext.hpp"
#include "platform/qt/QtMainWindow.hpp"
#include "platform/qt/QtWindow.hpp"
#include "platform/ShownText.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QKeySequence>
#include <QLayout>
#include <QMimeData>
#include <QPixmap>
#include <QResizeEvent>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

namespace platform {

bool Headless = false;

namespace {

// The running message loop, and a quit asked for while none ran.
QEventLoop* Loop = nullptr;
bool QuitPending = false;
int QuitCode = 0;

std::unordered_set<MainWindow*>& LiveWindows()
{
    static std::unordered_set<MainWindow*> windows;
    return windows;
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

// The second line of every message about a missing display.
constexpr const char* WhereToStart = "Start it on a desktop, under xvfb-run, or draw the graph into a picture with "
                                     "'plotrax --export OUT FILE...'.\n";

// The X display Qt is about to open, or null when it will use another platform: DISPLAY
// when the platform is xcb, chosen in QT_QPA_PLATFORM or by default with no Wayland
// display named.
// DISPLAY, or null when it is not set or empty (then it names no display).
const char* DisplayNamed()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && display[0] != '\0' ? display : nullptr;
}

const char* X11DisplayToOpen()
{
    const char* display = DisplayNamed();
    if (display == nullptr)
        return nullptr;
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    if (chosen == nullptr)
        return std::getenv("WAYLAND_DISPLAY") == nullptr ? display : nullptr;
    const std::string_view platformName(chosen);
    return platformName == "xcb" || platformName.starts_with("xcb:") ? display : nullptr;
}

// While the application object is made: Qt's own lines go on as before, but a fatal one
// (no platform could start) ends the program as a missing display does.
QtMessageHandler QtsOwnHandler = nullptr;

void NoPlatformIsFatal(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Any other fatal error (running out of memory among them) stays an abort.
    if (type != QtFatalMsg || !text.contains(QLatin1String("platform plugin"))) {
        if (QtsOwnHandler != nullptr) {
            QtsOwnHandler(type, context, text);
        } else {
            const QByteArray line = qFormatLogMessage(type, context, text).toLocal8Bit();
            std::fprintf(stderr, "%s\n", line.constData());
        }
        return;
    }
    std::fprintf(stderr,
                 "Plotrax needs a display: none of those named in DISPLAY, WAYLAND_DISPLAY or "
                 "QT_QPA_PLATFORM can be opened.\n%s",
                 WhereToStart);
    std::fflush(stderr);
    // The application object is half made: nothing of it may run at exit.
    RemoveEmptyRuntimeFolder();
    std::_Exit(1);
}

// Opens the display in DISPLAY as Qt's X11 platform would, and closes it again.
bool CanOpenX11Display()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool opened = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return opened;
}

// The connection to the X server, or nullptr on any other window system.
xcb_connection_t* X11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// Has the X server fill what the window shows anew (the part a larger size adds, all of
// it when it first appears) with the ground of its content, as it does before the
// program paints; left alone, it stays black while a long drawing keeps the program busy.
void SetWindowGround(QWidget& window, const QColor& ground)
{
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr)
        return;
    const uint32_t pixel = ground.rgb();
    xcb_change_window_attributes(connection, xcb_window_t(window.winId()), XCB_CW_BACK_PIXEL, &pixel);
    xcb_flush(connection);
}

// How long the window system must have sent no size of the window before the program
// looks whether the X window has the size Qt believes it has.
constexpr auto WindowSystemQuiet = std::chrono::milliseconds(150);

// Whether a mouse button is held down now, as the X server has the pointer: a window
// manager that drags the frame holds the pointer, so Qt hears of no press.
bool MouseButtonHeld(Qt::MouseButton button)
{
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr)
        return (QGuiApplication::mouseButtons() & button) != 0;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen == nullptr)
        return false;
    xcb_query_pointer_reply_t* pointer
        = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr);
    if (pointer == nullptr)
        return false;
    const uint16_t mask = button == Qt::LeftButton ? XCB_KEY_BUT_MASK_BUTTON_1
                          : button == Qt::MiddleButton ? XCB_KEY_BUT_MASK_BUTTON_2
                          : button == Qt::RightButton ? XCB_KEY_BUT_MASK_BUTTON_3
                                                      : 0;
    const bool held = (pointer->mask & mask) != 0;
    std::free(pointer);
    return held;
}

bool AnyMouseButtonHeld()
{
    return MouseButtonHeld(Qt::LeftButton) || MouseButtonHeld(Qt::MiddleButton) || MouseButtonHeld(Qt::RightButton);
}

}  // namespace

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

// The client area: everything below the menu bar. The handler paints into a picture of
// the area's own, which the widget shows: a paint that nothing has changed for (an
// expose, a menu closing over it) shows the picture again without asking the handler,
// and while a new picture is being drawn the last one stays on screen. A drawing that
// lasts shows the wait cursor until it ends.
class ClientArea final : public QWidget {
public:
    ClientArea(MainWindow& owner, WindowHandler& handler)
        : Owner(owner)
        , Handler(handler)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);  // the picture covers every pixel
    }

    // The picture is out of date: the next paint has the handler draw a new one.
    void Invalidate()
    {
        Stale = true;
        update();
    }

    void SetProgressLine(int left, int right);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent*) override { Stale = true; }

private:
    void DrawPicture();
    void PaintProgressLine(QPainter& painter);

    MainWindow& Owner;
    WindowHandler& Handler;
    QImage Picture;       // the last finished picture
    bool Stale = true;    // the handler has to draw the picture again
    bool Drawing = false; // the handler is drawing (a box it shows may paint meanwhile)
    int ProgressLeft = 0; // the progress line over the picture: x from left up to right
    int ProgressRight = 0;
};

MainWindow::MainWindow(const WindowCreation& creation, WindowHandler& handler)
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
    SizeCheck = new QTimer(this);
    SizeCheck->setSingleShot(true);
    SizeCheck->setInterval(WindowSystemQuiet);
    QObject::connect(SizeCheck, &QTimer::timeout, this, [this] { FollowWindowSystemsSize(); });
    move(creation.X, creation.Y);
    resize(std::max(creation.Width, 1), std::max(creation.Height, 1));
    LiveWindows().insert(this);
}

MainWindow::~MainWindow()
{
    LiveWindows().erase(this);
    if (AttachedMenu != nullptr)
        AttachedMenu->Owner = nullptr;
    RemoveShortcuts();
}

QWidget* MainWindow::ClientWidget() { return Client; }

LRESULT MainWindow::Deliver(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Destroying && message != WM_DESTROY)
        return 0;
    return Handler.HandleMessage(this, message, wParam, lParam);
}

QSize MainWindow::ClientSize()
{
    if (!isVisible() && layout() != nullptr)
        layout()->activate();
    // The layout fits the client area below the menu bar. Lower than the bar, the window
    // has no room for it, and the layout leaves it anywhere: it then has no height.
    const QRect area = Client->geometry();
    if (area.left() == 0 && area.top() >= 0 && area.width() == width() && area.bottom() == height() - 1)
        return area.size();
    const int bar = menuWidget() != nullptr ? menuWidget()->height() : 0;
    return QSize(width(), std::max(height() - bar, 0));
}

void MainWindow::SetOuter(int x, int y, int width, int height)
{
    Outer = QRect(x, y, width, height);
    const QSize frame = frameGeometry().size() - size();
    const QSize inner(std::max(width - frame.width(), 1), std::max(height - frame.height(), 1));
    move(x, y);
    // The window system would answer as it did; the size a drag gave holds only while the
    // user goes on dragging.
    if (Refused && Refused->Asked == inner && Refused->Given == size()
        && (!Refused->DuringDrag || AnyMouseButtonHeld()))
        return;
    Refused.reset();
    const QSize before = size();
    resize(inner);
    if (!isVisible()) {
        ReportSize();  // a hidden window gets no resize event until it shows
    } else if (size() != before && windowHandle() != nullptr) {
        Requested = size();
        RequestedInDrag = AnyMouseButtonHeld();
        SizeCheck->start();
    }
}

void MainWindow::Refuse(QSize asked) { Refused = Refusal { asked, size(), RequestedInDrag || AnyMouseButtonHeld() }; }

void MainWindow::FollowWindowSystemsSize()
{
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr || Destroying || !isVisible() || isMinimized())
        return;
    xcb_get_geometry_reply_t* geometry
        = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, xcb_drawable_t(winId())), nullptr);
    if (geometry == nullptr)
        return;
    const QSize actual(geometry->width, geometry->height);
    std::free(geometry);
    if (actual == size())
        return;
    // A window manager answered with the size the window had before the request, which Qt
    // takes for no change: the window and its picture would keep the size asked for.
    // Known as refused before the size is reported, so that the report does not ask again.
    Refused = Refusal { Requested.value_or(size()), actual, RequestedInDrag || AnyMouseButtonHeld() };
    Requested.reset();
    Answering.reset();
    resize(actual);
}

void MainWindow::Show(int show)
{
    (void)show;  // the program shows its window normally, and only so
    Outer = frameGeometry();
    SetWindowGround(*this, Client->palette().color(QPalette::Base));
    this->show();
    if (windowHandle() != nullptr)
        windowHandle()->installEventFilter(this);
    // A window manager may put a frame round it, now or once it has taken the window
    // over: the outer rectangle stays the one asked for.
    PendingOuter = true;
    KeepOuter();
    Activate(this);
}

void MainWindow::KeepOuter()
{
    if (!PendingOuter || frameGeometry().size() == size())
        return;
    PendingOuter = false;
    if (frameGeometry() != Outer)
        SetOuter(Outer.x(), Outer.y(), Outer.width(), Outer.height());
}

void MainWindow::Destroy()
{
    Destroying = true;
    Deliver(WM_DESTROY, 0, 0);
    RemoveShortcuts();
    hide();
    deleteLater();
}

void MainWindow::InstallShortcuts(const AcceleratorTable& table)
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

void MainWindow::RemoveShortcuts()
{
    for (const QPointer<QShortcut>& shortcut : Shortcuts)
        delete shortcut.data();
    Shortcuts.clear();
}

bool MainWindow::event(QEvent* event)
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

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != windowHandle() || event->type() != QEvent::Resize || !event->spontaneous())
        return QMainWindow::eventFilter(watched, event);
    // The window system reports the window's size: the first report after our own request
    // is its answer, whatever else has happened meanwhile. The window takes a new size on
    // in its resize event below, while the report is handled.
    Answering = std::exchange(Requested, std::nullopt);
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (event->spontaneous()) {
        // A size the window system chose: the answer to our request, or a change of the
        // user's or the window manager's own.
        if (Answering && *Answering != size())
            Refuse(*Answering);
        else
            Refused.reset();
        Answering.reset();
        SizeCheck->start();
    }
    ReportSize();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    ReportSize();
    // The window has no maximize box, and its hints say so; a window manager that offers
    // to maximize it all the same (openbox does) is answered by restoring it.
    if (windowState() & Qt::WindowMaximized)
        QTimer::singleShot(0, this, [this] {
            if (!Destroying && (windowState() & Qt::WindowMaximized))
                setWindowState(windowState() & ~Qt::WindowMaximized);
        });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The system menu's Close asks the program, which destroys the window if it agrees.
    event->ignore();
    if (!Destroying)
        Deliver(WM_CLOSE, 0, 0);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!LocalPaths(event->mimeData()).empty())
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (!LocalPaths(event->mimeData()).empty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths = LocalPaths(event->mimeData());
    if (paths.empty())
        return;
    event->acceptProposedAction();
    // Posted, as a drop is: the program hears of it once the drop has ended, so that the
    // program it came from is told at once that it is done, however long the files take
    // to load, and a drop made during that load is a drop of its own.
    QMetaObject::invokeMethod(
        this, [this, paths = std::move(paths)] { Deliver(WM_DROPFILES, 0, reinterpret_cast<LPARAM>(&paths)); },
        Qt::QueuedConnection);
}

std::vector<std::string> MainWindow::LocalPaths(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    return paths;
}

void MainWindow::ReportSize()
{
    const WPARAM kind = isMinimized() ? SIZE_MINIMIZED : isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
    const QSize client = ClientSize();
    if (Reported && kind == ReportedKind && client == ReportedSize && size() == ReportedWindowSize)
        return;
    Reported = true;
    ReportedKind = kind;
    ReportedSize = client;
    ReportedWindowSize = size();
    Deliver(WM_SIZE, kind, MAKELPARAM(uint16_t(client.width()), uint16_t(client.height())));
}

namespace {

// A drawing still going on after this long shows the wait cursor until it ends.
constexpr auto SlowDraw = std::chrono::milliseconds(100);

// Sends the cursor change to the X server now: the drawing keeps the event loop from
// doing so until it ends.
void ShowCursorNow()
{
    if (xcb_connection_t* connection = X11Connection())
        xcb_flush(connection);
}

}  // namespace

void ClientArea::DrawPicture()
{
    QImage next(size(), QImage::Format_RGB32);
    if (next.isNull())
        return;  // no memory for it: the last picture stays
    // The ground of a window's content, as behind the text of an edit or a list: white as
    // the labels' boxes and an exported picture's ground; the grey face is the menu bar's.
    next.fill(palette().color(QPalette::Base));
    bool waitShown = false;
    Drawing = true;
    Stale = false;  // an InvalidateRect while the handler draws asks for one more
    try {
        DeviceContext dc;
        if (dc.Begin(&next)) {
            dc.TellWhenSlow(SlowDraw, [&waitShown] {
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
                ShowCursorNow();
                waitShown = true;
            });
            Handler.Paint(&dc);
            dc.End();
        }
    } catch (const std::bad_alloc&) {
        // Not even the drawing could start: what was drawn of the picture shows.
    }
    Drawing = false;
    if (waitShown)
        QGuiApplication::restoreOverrideCursor();
    Picture = std::move(next);
}

void ClientArea::paintEvent(QPaintEvent*)
{
    if (Owner.Destroyed())
        return;
    if (!Drawing && (Stale || Picture.size() != size()))
        DrawPicture();
    QPainter painter(this);
    const QRect shown = rect().intersected(Picture.rect());
    painter.drawImage(shown.topLeft(), Picture, shown);
    // Beyond an older, smaller picture: the ground until the new one is ready.
    const QRegion rest = QRegion(rect()) - QRegion(shown);
    for (const QRect& r : rest)
        painter.fillRect(r, palette().color(QPalette::Base));
    PaintProgressLine(painter);
}

// The thickness of the progress line, in device units.
constexpr int ProgressLineRows = 2;

void ClientArea::SetProgressLine(int left, int right)
{
    if (left >= right)
        left = right = 0;
    if (left == ProgressLeft && right == ProgressRight)
        return;
    // Only the rows of the line change: the picture is shown again, not drawn again.
    const int rows = ProgressLineRows;
    update(QRect(0, height() - rows, width(), rows));
    ProgressLeft = left;
    ProgressRight = right;
}

void ClientArea::PaintProgressLine(QPainter& painter)
{
    if (ProgressLeft >= ProgressRight)
        return;
    painter.fillRect(QRect(ProgressLeft, height() - ProgressLineRows, ProgressRight - ProgressLeft, ProgressLineRows),
                     palette().color(QPalette::Highlight));
}

MainWindow* Live(HWND window)
{
    auto* main = dynamic_cast<MainWindow*>(window);
    return main != nullptr && LiveWindows().contains(main) && !main->Destroyed() ? main : nullptr;
}

void StartPlatform(int& argc, char** argv)
{
    if (QCoreApplication::instance() != nullptr)
        return;
    const bool displayNamed = DisplayNamed() != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr
                              || std::getenv("QT_QPA_PLATFORM") != nullptr;
    if (Headless) {
        // A picture needs no display, and draws the same on none: a display named that
        // cannot be reached (an X server away, a Wayland socket gone) must not stop it.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (!displayNamed) {
        // A window cannot be shown on a display that nobody sees, so the window mode ends
        // here rather than run unseen forever.
        std::fprintf(stderr,
                     "Plotrax needs a display: none is named in DISPLAY, WAYLAND_DISPLAY or "
                     "QT_QPA_PLATFORM.\n%s",
                     WhereToStart);
        std::exit(1);
    } else if (const char* display = X11DisplayToOpen(); display != nullptr && !CanOpenX11Display()) {
        // Qt's X11 platform would end the program with an abort.
        std::fprintf(stderr, "Plotrax needs a display: it cannot open the display %s named in DISPLAY.\n%s",
                     ShownText(display).c_str(), WhereToStart);
        std::exit(1);
    }
    // Qt takes the options it knows (-reverse, -style, -geometry...) out of the arguments it
    // is given; it gets only the program's name, so every argument stays the program's.
    static std::string programName;
    programName = argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : "plotrax";
    static int qtArgc = 1;
    static char* qtArgv[] = { programName.data(), nullptr };
    // Qt ends the program with an abort when no platform it tries can start (a Wayland
    // display that is gone, QT_QPA_PLATFORM=xcb without an X display): the window mode
    // says so instead, as above.
    ProvideRuntimeFolder();
    QtsOwnHandler = qInstallMessageHandler(NoPlatformIsFatal);
    new QApplication(qtArgc, qtArgv);  // lives as long as the program
    qInstallMessageHandler(QtsOwnHandler);
    ReserveRoomForBoxes();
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

bool DispatchWaitingMessages(HWND mainWindow, HACCEL accelerators)
{
    if (qApp == nullptr)
        return !QuitPending;
    // The keys work between the steps as they do in the message loop.
    if (MainWindow* main = Live(mainWindow); main != nullptr && accelerators != nullptr && !main->HasShortcuts())
        main->InstallShortcuts(*accelerators);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !QuitPending;
}

void ShowProgressLine(HWND window, int left, int right)
{
    if (MainWindow* main = Live(window))
        static_cast<ClientArea*>(main->ClientWidget())->SetProgressLine(left, right);
}

void GetClientRect(HWND window, RECT& rect)
{
    rect = RECT {};
    if (MainWindow* main = Live(window)) {
        const QSize client = main->ClientSize();
        rect.right = client.width();
        rect.bottom = client.height();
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

int16_t GetAsyncKeyState(int virtualKey)
{
    const Qt::MouseButton button = virtualKey == VK_LBUTTON ? Qt::LeftButton
                                   : virtualKey == VK_RBUTTON ? Qt::RightButton
                                   : virtualKey == VK_MBUTTON ? Qt::MiddleButton
                                                              : Qt::NoButton;
    if (button == Qt::NoButton || qApp == nullptr)
        return 0;
    return MouseButtonHeld(button) ? int16_t(0x8000) : int16_t(0);
}

void InvalidateRect(HWND window, const RECT* rect, bool erase)
{
    (void)erase;  // every paint erases the whole background first
    MainWindow* main = Live(window);
    if (main == nullptr)
        return;
    // The picture is drawn whole, whatever part of it is asked for.
    (void)rect;
    static_cast<ClientArea*>(main->ClientWidget())->Invalidate();
}

}  // namespace platform
