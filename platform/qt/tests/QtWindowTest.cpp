// The Qt main window, its menu and keys, message boxes and the File Open dialog, under the
// offscreen platform, with a small resource table of the test's own.
#include "platform/Dialog.hpp"
#include "platform/Gdi.hpp"
#include "platform/Resources.hpp"
#include "platform/Window.hpp"
#include "platform/qt/QtWindow.hpp"

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace platform;

// Menu rows, accelerator rows and the handler share these ids, so a command recorded by Probe
// looks the same whether a menu item or a key sent it.
constexpr int MenuId = 7;
constexpr UINT RunCommand = 11;
constexpr UINT CheckCommand = 12;
constexpr UINT HelpCommand = 13;
constexpr UINT QuitCommand = 14;
constexpr int VK_F8 = 0x77;

// A small red square as the built-in icon.
std::string IconPng()
{
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(QColor(255, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Picture bytes and table are function statics: they are built at the first call, png before the
// table that takes it, and the returned reference stays valid until the program ends, however many
// tests register it.
const ResourceTable& TestResources()
{
    static const std::string png = IconPng();
    // Tests reach menu items by position: under Go, Run is 0, the separator 1, Check 2 and Quit 3,
    // so a row put in between shifts them. Icon 3 names a file that is not there and carries the
    // PNG bytes as its second source.
    static const ResourceTable table {
        { { MenuId,
            { { "&Go", 0, MF_POPUP,
                  { { "&Run\tF5", RunCommand, 0, {} }, { "", 0, MF_SEPARATOR, {} }, { "&Check me", CheckCommand, 0, {} },
                      { "&Quit\tAlt+Q", QuitCommand, 0, {} } } },
                { "&Help", HelpCommand, MF_HELP, {} } } } },
        { { "Keys", { { VK_F5, false, RunCommand }, { VK_F8, false, CheckCommand }, { 'Q', true, QuitCommand } } } },
        {},
        { { 1, "hello" }, { 2, "" } },
        { { 3, "no-such-icon-file.png", png } },
    };
    return table;
}

// One message as HandleMessage received it. LParam is kept as a bare number even where it is a
// pointer, as with WM_DROPFILES, so what it points to has to be read during delivery and not later
// from this record.
struct Delivered {
    UINT Message;
    WPARAM WParam;
    LPARAM LParam;
};

// Notes every message; WM_CLOSE destroys the window only when CloseAllowed.
class Probe : public WindowHandler {
public:
    // Draws one square whose pixels the paint tests read back. Rectangle leaves out its right and
    // bottom, so the blue outline runs over 10 and 29 and the white inside over 11 to 28. Pixel
    // 10, 10 is therefore blue, 20, 20 white, and 40, 40 is ground that the handler does not
    // touch.
    void Paint(HDC dc) override
    {
        ++Paints;
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
        HGDIOBJ previous = SelectObject(dc, pen);
        Rectangle(dc, 10, 10, 30, 30);
        // The old pen has to go back first, since DeleteObject refuses a pen that is still
        // selected.
        SelectObject(dc, previous);
        DeleteObject(pen);
        if (SlowPaint) {
            // Long enough past the wait cursor's delay, then drawing on.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            // The sleep makes no drawing call, so these calls are the first after the delay has
            // run out. The cursor is read after them but still inside Paint; once Paint has
            // returned it would be too late to see it.
            for (int i = 0; i < 40000; ++i)
                LineTo(dc, i % 300, i % 7);
            CursorWhilePainting = QApplication::overrideCursor() != nullptr ? QApplication::overrideCursor()->shape()
                                                                             : Qt::ArrowCursor;
        }
    }
    // The message is recorded before anything else, so a WM_CLOSE that is then refused still
    // counts. Refusing means returning 0 without reaching DefWindowProc, which is what would
    // destroy the window. Everything else, the quit command included, goes on to DefWindowProc.
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        Messages.push_back({ message, wParam, lParam });
        // The hook runs inside the delivery of WM_SIZE, which lets a test look at the window's
        // state at that very moment and not after the call that caused it.
        if (message == WM_SIZE && OnSize)
            OnSize();
        if (message == WM_DROPFILES)
            Dropped = *reinterpret_cast<const std::vector<std::string>*>(lParam);
        if (message == WM_COMMAND && wParam == QuitCommand)
            PostQuitMessage(7);
        if (message == WM_CLOSE && !CloseAllowed)
            return 0;
        return DefWindowProc(window, message, wParam, lParam);
    }

    // Keeps the order of delivery, so a comparison with a list checks the order and the number of
    // commands as well as their ids.
    std::vector<UINT> Commands() const
    {
        std::vector<UINT> commands;
        for (const Delivered& m : Messages)
            if (m.Message == WM_COMMAND)
                commands.push_back(UINT(m.WParam));
        return commands;
    }
    std::vector<Delivered> Of(UINT message) const
    {
        std::vector<Delivered> found;
        for (const Delivered& m : Messages)
            if (m.Message == message)
                found.push_back(m);
        return found;
    }

    std::vector<Delivered> Messages;
    std::vector<std::string> Dropped;
    std::function<void()> OnSize;
    bool CloseAllowed = true;
    int Paints = 0;
    bool SlowPaint = false;
    Qt::CursorShape CursorWhilePainting = Qt::ArrowCursor;
};

void StartQt()
{
    // Qt's application object refers to argc and argv for as long as it lives, so these are
    // statics and not locals. StartQt runs once for each suite on this fixture and again in the
    // cursor test, so starting the platform and registering the resources must both bear
    // repetition.
    static int argc = 1;
    static char name[] = "QtWindowTest";
    static char* argv[] = { name, nullptr };
    StartPlatform(argc, argv);
    RegisterResources(TestResources());
}

class QtWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartQt(); }

    void SetUp() override
    {
        WindowCreation creation;
        creation.Title = "Probe";
        // There is no WS_MAXIMIZEBOX in this style, and the test of the window flags expects the
        // maximize button to be missing for that reason.
        creation.Style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
        creation.X = 20;
        creation.Y = 20;
        creation.Width = 350;
        creation.Height = 350;
        creation.Menu = LoadMenu(MenuId);
        creation.IconId = 3;
        ASSERT_NE(creation.Menu, nullptr);
        Window = CreateWindow(creation, Handler);
        ASSERT_NE(Window, nullptr);
        ShowWindow(Window, SW_SHOWNORMAL);
        // Showing and activating a window takes events, so the set-up waits for them here. Later
        // checks, such as the one that the window is active again after a message box, start from
        // this state. Widget() goes through Window, which is why the handle is checked for null
        // before this line.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Widget()));
    }

    // Also runs after tests that have destroyed the window themselves; the second DestroyWindow
    // then just returns false.
    void TearDown() override { DestroyWindow(Window); }

    QMainWindow* Widget() const { return qobject_cast<QMainWindow*>(Window->Widget()); }
    QMenuBar* Bar() const { return Widget()->menuBar(); }

    // Runs the message loop with the "Keys" table while `steps` plays the user; gives the
    // loop's exit code.
    int RunLoop(const std::function<void()>& steps)
    {
        // A timer of 0 ms fires from the event loop, so the steps start once RunMessageLoop is
        // running and the key table is in force. Capturing by reference is enough because this
        // function does not return before the loop ends. The quit posted after the steps ends it,
        // with code 0 unless a step has posted a quit of its own.
        QTimer::singleShot(0, [&] {
            steps();
            PostQuitMessage(0);
        });
        return RunMessageLoop(Window, LoadAccelerators("keys"));
    }

    // Answers the next modal box or dialog with `answer`.
    static void WhenModal(const std::function<void(QWidget*)>& answer)
    {
        // Call this before the call that opens the box: that call blocks, and its nested event
        // loop is what fires the timer. The answer is captured by value because WhenModal has
        // returned by then. It must close the box itself, or the blocking call never comes back.
        // With no modal widget up, the check fails and the answer does not run.
        QTimer::singleShot(0, [answer] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            answer(modal);
        });
    }

    Probe Handler;
    HWND Window = nullptr;
};

TEST_F(QtWindow, MenuShowsTemplateTextsAndPutsTheHelpItemAtTheRightEnd)
{
    const QList<QAction*> bar = Bar()->actions();
    // Two top-level rows of the template give three actions: a separator, which the template does
    // not have, stands between Go and Help. Help has no popup, so its action has no menu and sends
    // its command directly.
    ASSERT_EQ(bar.size(), 3);
    EXPECT_EQ(bar[0]->text(), "&Go");
    EXPECT_TRUE(bar[1]->isSeparator());
    EXPECT_EQ(bar[2]->text(), "&Help");
    EXPECT_EQ(bar[2]->menu(), nullptr);
    std::vector<std::string> items;
    for (QAction* action : bar[0]->menu()->actions()) {
        items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        EXPECT_TRUE(action->shortcut().isEmpty());  // the label is text only; the key is the table's
    }
    EXPECT_EQ(items, (std::vector<std::string> { "&Run\tF5", "-", "&Check me", "&Quit\tAlt+Q" }));

    const QRect go = Bar()->actionGeometry(bar[0]);
    const QRect help = Bar()->actionGeometry(bar[2]);
    // The gap after Go must be wider than Help itself, which a bar laid out from left to right
    // without a stretch would not give. The next check allows 12 pixels at the edge: in a bar 350
    // wide, Help must reach at least 338.
    EXPECT_GT(help.left() - go.right(), help.width());
    EXPECT_GE(help.right(), Bar()->width() - 12);

    bar[2]->trigger();
    bar[0]->menu()->actions()[0]->trigger();
    EXPECT_EQ(Handler.Commands(), (std::vector<UINT> { HelpCommand, RunCommand }));
}

TEST_F(QtWindow, CheckMenuItemSetsAndReportsTheMarkAndChoosingItKeepsIt)
{
    HMENU menu = GetMenu(Window);
    ASSERT_NE(menu, nullptr);
    QAction* item = Bar()->actions()[0]->menu()->actions()[2];
    EXPECT_EQ(GetMenuState(menu, CheckCommand, MF_BYCOMMAND), MF_UNCHECKED);
    // CheckMenuItem returns the state from before the call, not the new one: setting the mark
    // gives MF_UNCHECKED here, and clearing it further down gives MF_CHECKED.
    EXPECT_EQ(CheckMenuItem(menu, CheckCommand, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(GetMenuState(menu, CheckCommand, MF_BYCOMMAND), MF_CHECKED);
    EXPECT_TRUE(item->isChecked());

    // QAction flips the mark of a checkable action when it is triggered. The mark must still stand
    // afterwards, because in this interface CheckMenuItem is what changes it.
    item->trigger();  // a command, not a toggle of its own
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(GetMenuState(menu, CheckCommand, MF_BYCOMMAND), MF_CHECKED);

    EXPECT_EQ(CheckMenuItem(menu, CheckCommand, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(GetMenuState(menu, CheckCommand, MF_BYCOMMAND), MF_UNCHECKED);
    EXPECT_FALSE(item->isChecked());
    // An item without its mark must not stay checkable: Qt would then set the mark by itself the
    // next time the item is chosen.
    EXPECT_FALSE(item->isCheckable());

    EXPECT_EQ(GetMenuState(menu, 999, MF_BYCOMMAND), MENU_ITEM_NOT_FOUND);
    EXPECT_EQ(CheckMenuItem(menu, 999, MF_CHECKED), MENU_ITEM_NOT_FOUND);
}

TEST_F(QtWindow, AcceleratorKeysSendTheirCommandsOnlyInTheLoopAndNotUnderAModalBox)
{
    QTest::keyClick(Widget(), Qt::Key_F5);  // no loop runs: no table
    // Three commands must come out of this: F5 gives Run, F8 gives Check, and F8 after the box
    // gives Check again. The F5 before the loop, the plain Q and both F5 presses under the box,
    // one sent to the main window and one to the box, must add nothing.
    const int code = RunLoop([&] {
        QTest::keyClick(Widget(), Qt::Key_F5);
        QTest::keyClick(Widget(), Qt::Key_F8);
        QTest::keyClick(Widget(), Qt::Key_Q);  // without Alt: not in the table
        WhenModal([&](QWidget* box) {
            QTest::keyClick(Widget(), Qt::Key_F5);
            QTest::keyClick(box, Qt::Key_F5);
            // Return presses the box's default button and closes it; without this the MessageBox
            // call below would keep blocking.
            QTest::keyClick(box, Qt::Key_Return);
        });
        MessageBox(Window, "text", "caption", MB_OK);
        QTest::keyClick(Widget(), Qt::Key_F8);  // the box has gone: the keys work again
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Handler.Commands(), (std::vector<UINT> { RunCommand, CheckCommand, CheckCommand }));
}

TEST_F(QtWindow, PostQuitMessageEndsTheLoopWithItsCode)
{
    // Alt+Q: the handler posts quit with code 7. The table's name is matched in any case.
    QTimer::singleShot(0, [&] { QTest::keyClick(Widget(), Qt::Key_Q, Qt::AltModifier); });
    EXPECT_EQ(RunMessageLoop(Window, LoadAccelerators("KEYS")), 7);
    EXPECT_EQ(Handler.Commands(), (std::vector<UINT> { QuitCommand }));

    // A loop for a window already destroyed ends at once.
    PostQuitMessage(3);
    // The quit code was posted while no loop was running, so it has to be held until the next one.
    // That loop must give 3 and not the 7 left from the loop before.
    DestroyWindow(Window);
    EXPECT_EQ(RunMessageLoop(Window, LoadAccelerators("Keys")), 3);
}

TEST_F(QtWindow, OuterRectangleClientAreaBelowTheMenuAndNoMaximizeButton)
{
    const Qt::WindowFlags flags = Widget()->windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(Widget()->windowTitle(), "Probe");

    RECT outer;
    GetWindowRect(Window, outer);
    EXPECT_EQ(outer, (RECT { 20, 20, 370, 370 }));
    RECT client;
    GetClientRect(Window, client);
    // frameGeometry() counts the window's decoration and size() does not, so the difference is
    // what the frame takes from the outer 350 x 350. With a frame of 4 x 24 and a menu bar 22
    // high, for example, the client area would be 346 x 304.
    const QSize frame = Widget()->frameGeometry().size() - Widget()->size();
    EXPECT_EQ(client, (RECT { 0, 0, 350 - frame.width(), 350 - frame.height() - Bar()->height() }));
    EXPECT_GT(Bar()->height(), 0);
    EXPECT_EQ(Widget()->centralWidget()->mapTo(Widget(), QPoint(0, 0)), QPoint(0, Bar()->height()));
}

TEST_F(QtWindow, MoveWindowDeliversWmSizeBeforeItReturns)
{
    RECT during {};
    Handler.OnSize = [&] { GetClientRect(Window, during); };
    // Drops what the set-up produced, above all any WM_SIZE from showing the window, so that the
    // count below covers this move alone.
    Handler.Messages.clear();
    ASSERT_TRUE(MoveWindow(Window, 40, 50, 300, 200, true));
    // No events are processed between MoveWindow and this line, so a WM_SIZE that was merely
    // queued would be missing here.
    const std::vector<Delivered> sizes = Handler.Of(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    RECT client;
    GetClientRect(Window, client);
    EXPECT_EQ(sizes[0].WParam, SIZE_RESTORED);
    // WM_SIZE packs the client's width into the low word of LParam and its height into the high
    // word. The outer rectangle below is in screen coordinates: 40 + 300 gives 340 and 50 + 200
    // gives 250.
    EXPECT_EQ(LOWORD(sizes[0].LParam), client.right);
    EXPECT_EQ(HIWORD(sizes[0].LParam), client.bottom);
    EXPECT_EQ(during, client);  // the client area already has its new size
    RECT outer;
    GetWindowRect(Window, outer);
    EXPECT_EQ(outer, (RECT { 40, 50, 340, 250 }));

    // The same size again is no change: no second WM_SIZE.
    MoveWindow(Window, 40, 50, 300, 200, true);
    EXPECT_EQ(Handler.Of(WM_SIZE).size(), 1u);
}

// The window system may make the window lower than its menu bar: the client area then has
// no height, and each change of the window's size is still reported.
TEST_F(QtWindow, WindowLowerThanItsMenuBarReportsAClientOfNoHeight)
{
    const QSize frame = Widget()->frameGeometry().size() - Widget()->size();
    Handler.Messages.clear();
    // Both heights must be less than the menu bar's. The client area is then 0 high both times and
    // its size does not change from 10 to 6, yet the second step must report too. A check for
    // change that looked at the client size alone would give one WM_SIZE and not the two counted
    // at the end.
    for (const int height : { 10, 6 }) {
        SCOPED_TRACE(height);
        // Resizing the QWindow and not the widget makes the new size arrive as one from the window
        // system does. The wait afterwards lets the resize event through.
        Widget()->windowHandle()->resize(QSize(400, height) - frame);
        QTest::qWait(10);
        const std::vector<Delivered> sizes = Handler.Of(WM_SIZE);
        ASSERT_FALSE(sizes.empty());
        EXPECT_EQ(LOWORD(sizes.back().LParam), 400 - frame.width());
        EXPECT_EQ(HIWORD(sizes.back().LParam), 0);
        RECT client;
        GetClientRect(Window, client);
        EXPECT_EQ(client, (RECT { 0, 0, 400 - frame.width(), 0 }));
        RECT outer;
        GetWindowRect(Window, outer);
        EXPECT_EQ(outer.bottom - outer.top, height);
    }
    EXPECT_EQ(Handler.Of(WM_SIZE).size(), 2u);
}

TEST_F(QtWindow, MinimizingAndRestoringReportTheirKind)
{
    Handler.Messages.clear();
    Widget()->showMinimized();
    QTest::qWait(10);
    Widget()->showNormal();
    QTest::qWait(10);
    std::vector<WPARAM> kinds;
    for (const Delivered& m : Handler.Of(WM_SIZE))
        kinds.push_back(m.WParam);
    // One message for each step and no more: a further WM_SIZE with the same kind, or a restore
    // reported while the window is being minimized, would make the lists differ.
    EXPECT_EQ(kinds, (std::vector<WPARAM> { SIZE_MINIMIZED, SIZE_RESTORED }));
}

TEST_F(QtWindow, SystemCloseAsksTheHandlerAndDestroyDeliversWmDestroy)
{
    Handler.CloseAllowed = false;
    Widget()->close();
    EXPECT_EQ(Handler.Of(WM_CLOSE).size(), 1u);
    EXPECT_TRUE(Widget()->isVisible());  // the handler said no
    EXPECT_TRUE(Handler.Of(WM_DESTROY).empty());

    Handler.CloseAllowed = true;
    // The widget is looked at again after the window has been destroyed, so its pointer is taken
    // beforehand. The checks below also go on using the destroyed handle: it must still be there
    // to answer, with false from DestroyWindow and 0 from SendMessage, and nothing may reach the
    // handler any more.
    QWidget* widget = Widget();
    widget->close();
    EXPECT_EQ(Handler.Of(WM_CLOSE).size(), 2u);
    EXPECT_EQ(Handler.Of(WM_DESTROY).size(), 1u);
    EXPECT_FALSE(widget->isVisible());
    EXPECT_FALSE(DestroyWindow(Window));  // once only
    EXPECT_EQ(SendMessage(Window, WM_COMMAND, RunCommand, 0), 0);
    EXPECT_TRUE(Handler.Commands().empty());
}

TEST_F(QtWindow, PaintErasesToTheContentGroundAndDrawsTheHandlersPicture)
{
    QWidget* client = Widget()->centralWidget();
    // Without this, grab() could show the stored picture and the handler would not be asked. The
    // count is taken after the call, so the single paint expected below is the one made by grab(),
    // which renders before it returns.
    InvalidateRect(Window, nullptr, true);
    const int before = Handler.Paints;
    const QImage picture = client->grab().toImage();
    EXPECT_EQ(Handler.Paints, before + 1);
    EXPECT_EQ(picture.pixel(10, 10) | 0xFF000000, qRgb(0, 0, 255));
    EXPECT_EQ(picture.pixel(20, 20) | 0xFF000000, qRgb(255, 255, 255));
    // The ground of a content area, white as an exported picture's, not the grey face of
    // the menu bar and the buttons.
    const QPalette& palette = client->palette();
    // If the two palette colours were equal, the checks below could not tell the content ground
    // from the face of the menu bar.
    ASSERT_NE(palette.color(QPalette::Base), palette.color(QPalette::Window));
    EXPECT_EQ(QColor(picture.pixel(40, 40)), palette.color(QPalette::Base));
    EXPECT_EQ(picture.pixel(40, 40) | 0xFF000000, qRgb(255, 255, 255));
}

TEST_F(QtWindow, PaintsShowTheLastPictureUntilItIsInvalidatedOrResized)
{
    QWidget* client = Widget()->centralWidget();
    // Makes sure that a stored picture exists before counting starts. From here the count stays at
    // drawn for a plain grab, goes to drawn + 1 after InvalidateRect, and to drawn + 2 after the
    // window is made 40 wider, with no InvalidateRect of the test's own for that last step.
    client->grab();
    const int drawn = Handler.Paints;
    // An expose shows the picture again without asking the handler.
    const QImage again = client->grab().toImage();
    EXPECT_EQ(Handler.Paints, drawn);
    EXPECT_EQ(again.pixel(10, 10) | 0xFF000000, qRgb(0, 0, 255));
    InvalidateRect(Window, nullptr, true);
    client->grab();
    EXPECT_EQ(Handler.Paints, drawn + 1);
    RECT outer;
    GetWindowRect(Window, outer);
    MoveWindow(Window, outer.left, outer.top, outer.right - outer.left + 40, outer.bottom - outer.top, true);
    client->grab();
    EXPECT_EQ(Handler.Paints, drawn + 2);
}

// The progress line lies over the bottom two rows of the last picture, which is shown
// again, not drawn again; taken away, the picture is whole.
TEST_F(QtWindow, TheProgressLineCoversTheBottomRowsOfThePictureUntilItIsTakenAway)
{
    QWidget* client = Widget()->centralWidget();
    const QImage picture = client->grab().toImage();
    const int drawn = Handler.Paints;
    const int bottom = picture.height() - 1;
    const QRgb line = client->palette().color(QPalette::Highlight).rgb();
    // A picture that already had the line's colour in this row would let the checks below pass
    // with no line drawn.
    ASSERT_NE(picture.pixel(5, bottom) | 0xFF000000, line | 0xFF000000);
    // The line covers columns 0 to 29: pixel 29 must have the highlight colour, while pixel 30 is
    // still the picture's. A width of 0 further down takes the line away, and the whole image must
    // then equal the first one.
    ShowProgressLine(Window, 0, 30);
    const QImage shown = client->grab().toImage();
    EXPECT_EQ(Handler.Paints, drawn);
    for (const int y : { bottom - 1, bottom }) {
        EXPECT_EQ(shown.pixel(0, y) | 0xFF000000, line | 0xFF000000) << y;
        EXPECT_EQ(shown.pixel(29, y) | 0xFF000000, line | 0xFF000000) << y;
        EXPECT_EQ(shown.pixel(30, y), picture.pixel(30, y)) << y;
    }
    for (int y = 0; y < bottom - 1; ++y)
        ASSERT_EQ(shown.pixel(5, y), picture.pixel(5, y)) << y;
    ShowProgressLine(Window, 0, 0);
    EXPECT_EQ(client->grab().toImage(), picture);
}

TEST_F(QtWindow, ASlowPaintShowsTheWaitCursorWhileItLasts)
{
    QWidget* client = Widget()->centralWidget();
    Handler.SlowPaint = true;
    InvalidateRect(Window, nullptr, true);
    client->grab();
    EXPECT_EQ(Handler.CursorWhilePainting, Qt::WaitCursor);
    // The override must be gone by the time the paint is over; one left behind would cover the
    // cursor of the whole application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    Handler.SlowPaint = false;
}

TEST_F(QtWindow, DroppedFilesArriveAsLocalPathsInOrder)
{
    QMimeData data;
    // The middle entry is no local file and must be left out. The other two are not in
    // alphabetical order, so the check below would also notice a list that had been sorted.
    data.setUrls({ QUrl::fromLocalFile("/tmp/b Data.txt"), QUrl("https://example.org/x"), QUrl::fromLocalFile("/tmp/A.TXT") });
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Widget(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Widget(), &drop);
    EXPECT_EQ(Handler.Dropped, (std::vector<std::string> { "/tmp/b Data.txt", "/tmp/A.TXT" }));
}

TEST_F(QtWindow, MessageBoxIsAModalWarningWithOneOkOwnedByTheWindow)
{
    std::string title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    qsizetype buttons = 0;
    QWidget* owner = nullptr;
    // What the box shows is copied out here, because it is looked at after MessageBox has
    // returned. The click comes last since it ends the box.
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle().toStdString();
        text = box->text().toStdString();
        icon = box->icon();
        buttons = box->buttons().size();
        owner = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    // A text of the program's own with a name in it: the name shows as every name does.
    EXPECT_EQ(MessageBox(Window, "File <b>x\\\x1b[2J\xe2\x80\xae\xc2\x85</b> not found", "Error!", MB_OK | MB_ICONEXCLAMATION), IDOK);
    EXPECT_EQ(title, "Error!");
    // The two backslashes in a row are not a doubled one: the first is the name's own and stays as
    // it is, the second begins \x1B for the escape byte. The character that reverses text
    // direction comes out as its three UTF-8 bytes and the C1 control as its two.
    EXPECT_EQ(text, "File <b>x\\\\x1B[2J\\xE2\\x80\\xAE\\xC2\\x85</b> not found");
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(owner, Widget());
    EXPECT_EQ(QApplication::activeWindow(), Widget());
}

TEST_F(QtWindow, WindowIconFallsBackOnTheBuiltInPicture)
{
    // The built-in picture is 4 x 4, so asking for that size reads its red pixels without scaling.
    const QImage icon = Widget()->windowIcon().pixmap(4, 4).toImage();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixel(1, 1) | 0xFF000000, qRgb(255, 0, 0));
}

class QtFileOpen : public QtWindow {
protected:
    void SetUp() override
    {
        QtWindow::SetUp();
        ASSERT_TRUE(Folder.isValid());
        Saved = QDir::currentPath();
        // The current folder belongs to the whole process. It is set to a fresh temporary folder
        // for each test, and TearDown puts the old one back before the temporary folder is
        // removed, which happens when the fixture is destroyed.
        QDir::setCurrent(Folder.path());
    }
    void TearDown() override
    {
        QDir::setCurrent(Saved);
        QtWindow::TearDown();
    }

    // The folder's path as bytes, as the dialog gives it back.
    std::string Here() const { return QFile::encodeName(QDir(Folder.path()).canonicalPath()).toStdString(); }

    // Makes a file of `bytes` bytes whose name is exactly `name`'s bytes.
    void MakeFile(const std::string& name, int bytes = 0) const
    {
        const std::string path = Here() + "/" + name;
        // Opened through the system call with the bytes as given. QFile takes its name as a
        // QString, and bytes that are not valid UTF-8 would not be sure to survive that. A file
        // already there is emptied first.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << path;
        const std::string content(std::size_t(bytes), '1');
        EXPECT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
        ::close(fd);
    }

    // The parts of the File Open dialog.
    struct Parts {
        QLineEdit* Name = nullptr;
        QLabel* FolderText = nullptr;
        QTreeWidget* Files = nullptr;
        QListWidget* Folders = nullptr;
        QPushButton* Ok = nullptr;
    };
    static Parts PartsOf(QWidget* dialog)
    {
        // The parts are found by their object names, so renaming one in the dialog breaks these
        // tests here. Ok stays null when there is no button box, and Open then rejects the dialog
        // without running the answer.
        Parts parts { dialog->findChild<QLineEdit*>("fileNameEdit"), dialog->findChild<QLabel*>("folderLabel"),
            dialog->findChild<QTreeWidget*>("fileList"), dialog->findChild<QListWidget*>("folderList") };
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox"))
            parts.Ok = buttons->button(QDialogButtonBox::Ok);
        EXPECT_TRUE(parts.Name && parts.FolderText && parts.Files && parts.Folders && parts.Ok);
        return parts;
    }
    // Texts come in the order of the list from top to bottom, so comparing them also checks how
    // the dialog sorts.
    static std::vector<std::string> Column(QTreeWidget* files, int column)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < files->topLevelItemCount(); ++i)
            texts.push_back(files->topLevelItem(i)->text(column).toStdString());
        return texts;
    }
    // Gives null when no entry has this text and also when several do, since a shown text can
    // stand for more than one file.
    static QTreeWidgetItem* ItemNamed(QTreeWidget* files, const QString& name)
    {
        const QList<QTreeWidgetItem*> found = files->findItems(name, Qt::MatchExactly, 0);
        return found.size() == 1 ? found.front() : nullptr;
    }

    // Runs the dialog on "*.*", with `answer` working it; its result and the path.
    std::pair<bool, std::string> Open(const std::function<void(QWidget*, Parts&)>& answer)
    {
        WhenModal([answer](QWidget* dialog) {
            Parts parts = PartsOf(dialog);
            if (parts.Ok != nullptr)
                answer(dialog, parts);
            // An answer that only looks leaves the dialog open. It is rejected here so that
            // GetOpenFileName returns, and such a call gives false and the unchanged path.
            if (dialog->isVisible())
                qobject_cast<QDialog*>(dialog)->reject();
        });
        std::string path = "*.*";
        const bool accepted = GetOpenFileName(Window, path);
        return { accepted, path };
    }

    QTemporaryDir Folder;
    QString Saved;
};

TEST_F(QtFileOpen, DialogStartsHereWithAllFilesAndGivesTheWholePathAsChosen)
{
    // Mixed case and longer than 79 characters, without a dot.
    const std::string name = "Measured_Values_From_The_Long_Running_Experiment_Number_Forty_Two_Second_Series_B";
    ASSERT_GT(name.size(), 79u);
    MakeFile(name);
    MakeFile("b.dat");
    MakeFile(".hidden");
    ASSERT_TRUE(QDir(Folder.path()).mkdir("sub"));

    QString caption, label, start;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    auto [accepted, path] = Open([&](QWidget* dialog, Parts& parts) {
        caption = dialog->windowTitle();
        // The label is found through its buddy, the name field, so the check also covers that the
        // label's mnemonic leads there.
        for (QLabel* each : dialog->findChildren<QLabel*>())
            if (each->buddy() == parts.Name)
                label = each->text();
        start = parts.FolderText->text();
        files = Column(parts.Files, 0);
        for (int i = 0; i < parts.Folders->count(); ++i)
            folders.push_back(parts.Folders->item(i)->text().toStdString());
        parts.Files->setCurrentItem(ItemNamed(parts.Files, QString::fromStdString(name)));
        parts.Ok->click();
    });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(caption, "File Open");
    EXPECT_EQ(label, "File&name:");
    EXPECT_EQ(start.toStdString(), Here());
    // The hidden file is missing from the list, and b.dat comes before Measured although a capital
    // M has the lower byte value: the order does not depend on case.
    EXPECT_EQ(files, (std::vector<std::string> { "b.dat", name }));
    EXPECT_EQ(folders, (std::vector<std::string> { "..", "sub" }));
    EXPECT_EQ(path, Here() + "/" + name);
}

// The dialog takes a typed name of a file that does not exist: the program, not the
// dialog, says that the file is missing. A typed folder is entered instead.
TEST_F(QtFileOpen, TakesATypedNameOfAFileThatDoesNotExist)
{
    ASSERT_TRUE(QDir(Folder.path()).mkdir("sub"));
    QString entered;
    auto [accepted, path] = Open([&](QWidget*, Parts& parts) {
        // The name of an existing folder makes OK enter it and keep the dialog open. The folder
        // label is read at that point, and the second name is then taken relative to the folder
        // just entered.
        parts.Name->setText("sub");
        parts.Ok->click();
        entered = parts.FolderText->text();
        parts.Name->setText("missing.txt");
        QTest::keyClick(parts.Name, Qt::Key_Return);
    });
    EXPECT_EQ(entered.toStdString(), Here() + "/sub");
    EXPECT_TRUE(accepted);
    EXPECT_EQ(path, Here() + "/sub/missing.txt");
    EXPECT_FALSE(QFile::exists(Folder.filePath("sub/missing.txt")));
}

TEST_F(QtFileOpen, CancelLeavesThePathAlone)
{
    auto [accepted, path] = Open([](QWidget* dialog, Parts&) { qobject_cast<QDialog*>(dialog)->reject(); });
    EXPECT_FALSE(accepted);
    EXPECT_EQ(path, "*.*");
}

// As the desktop's own dialogs do, the next Open starts where the last file was chosen;
// a cancelled dialog moves nothing.
TEST_F(QtFileOpen, NextOpenStartsInTheFolderOfTheLastFileChosen)
{
    ASSERT_TRUE(QDir(Folder.path()).mkpath("data/run2"));
    // Starting in Here(), the first name moves the next start to data/run2 and the second, one
    // level up, to data. The cancelled dialog and the one after it both begin there. Neither file
    // exists, so it is the choice that moves the start and not a file that was opened.
    const std::vector<std::pair<std::string, bool>> steps {
        { "data/run2/a.txt", true },  // typed with its folders
        { "../b.txt", true },
        { "", false },                // cancelled
    };
    std::vector<std::string> starts;
    for (const auto& [typed, ok] : steps) {
        auto [accepted, path] = Open([&](QWidget* dialog, Parts& parts) {
            starts.push_back(parts.FolderText->text().toStdString());
            if (!ok) {
                qobject_cast<QDialog*>(dialog)->reject();
                return;
            }
            parts.Name->setText(QString::fromStdString(typed));
            parts.Ok->click();
        });
        EXPECT_EQ(accepted, ok) << typed;
    }
    std::vector<std::string> startsAgain;
    Open([&](QWidget*, Parts& parts) { startsAgain.push_back(parts.FolderText->text().toStdString()); });
    EXPECT_EQ(starts, (std::vector<std::string> { Here(), Here() + "/data/run2", Here() + "/data" }));
    EXPECT_EQ(startsAgain, (std::vector<std::string> { Here() + "/data" }));
}

// Names that are not valid UTF-8 are listed, with those bytes shown as \xNN, and given
// back as their real bytes, chosen from the list or typed as shown.
TEST_F(QtFileOpen, ListsAndOpensNamesThatAreNotUtf8)
{
    const std::string name = "inv\xff\xfe.txt";
    MakeFile(name, 3);
    // This is the name that remains if the two invalid bytes are dropped. It is empty while the
    // real file has 3 bytes, so the size read at the end tells which of the two the path leads to.
    MakeFile("inv.txt");
    const QString shown = QStringLiteral("inv\\xFF\\xFE.txt");
    const std::vector<std::function<void(Parts&)>> ways {
        [&](Parts& parts) { parts.Files->setCurrentItem(ItemNamed(parts.Files, shown)); },
        [&](Parts& parts) { parts.Name->setText(shown); },
    };
    for (const auto& choose : ways) {
        std::vector<std::string> files;
        auto [accepted, path] = Open([&](QWidget*, Parts& parts) {
            files = Column(parts.Files, 0);
            choose(parts);
            parts.Ok->click();
        });
        EXPECT_EQ(files, (std::vector<std::string> { "inv.txt", shown.toStdString() }));
        EXPECT_TRUE(accepted);
        EXPECT_EQ(path, Here() + "/" + name);
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_size, 3);
    }
}

// Names are shown as the program shows every name: a backslash as it is, a C1 control and
// a character that reorders text as the bytes of it. A shown text can then stand for two
// names: a name picked in the list is opened by its real bytes; a typed name is first the
// file whose real name it is, then the file shown so.
TEST_F(QtFileOpen, ShowsNamesByTheOneRuleAndOpensTheRealName)
{
    const std::string rlo = "rlo\xe2\x80\xaetxt.exe";
    const std::string c1 = "c1\xc2\x9b.txt";
    const std::string byte = "\xff.txt";
    // This name really consists of a backslash and the letters xFF, while the one above holds the
    // single byte 0xFF. Both are shown as \xFF.txt, which is why the list below has that text
    // twice.
    const std::string typed = "\\xFF.txt";
    MakeFile(rlo);
    MakeFile(c1);
    MakeFile(byte, 1);
    MakeFile(typed, 2);
    MakeFile("back\\slash.txt");
    std::vector<std::string> files;
    Open([&](QWidget*, Parts& parts) { files = Column(parts.Files, 0); });
    EXPECT_EQ(files, (std::vector<std::string> { "\\xFF.txt", "\\xFF.txt", "back\\slash.txt", "c1\\xC2\\x9B.txt",
                         "rlo\\xE2\\x80\\xAEtxt.exe" }));

    // An empty Opened means that the file depends on which of the two like entries was picked, and
    // the expected name is then read from the entry. The typed cases name their file: \xFF.txt
    // must lead to the file really called that, while the C1 text is no file's real name and so
    // must lead to the one shown that way.
    const struct {
        const char* Name;
        std::function<void(Parts&)> Choose;
        std::string Opened;
    } ways[] = {
        { "each listed entry picked", [](Parts& parts) { parts.Files->setCurrentItem(parts.Files->topLevelItem(0)); }, "" },
        { "the other one picked", [](Parts& parts) { parts.Files->setCurrentItem(parts.Files->topLevelItem(1)); }, "" },
        { "typed", [](Parts& parts) { parts.Name->setText("\\xFF.txt"); }, typed },
        { "picked, then typed over", [](Parts& parts) {
              parts.Files->setCurrentItem(parts.Files->topLevelItem(0));
              // Clearing the field and typing the same text again must break the tie to the picked
              // entry, so the typed rule holds although the text looks unchanged.
              parts.Name->clear();
              QTest::keyClicks(parts.Name, "\\xFF.txt");
          }, typed },
        { "typed as shown", [](Parts& parts) { parts.Name->setText("c1\\xC2\\x9B.txt"); }, c1 },
    };
    std::vector<std::string> picked;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Name);
        std::string expected = way.Opened;
        auto [accepted, path] = Open([&](QWidget*, Parts& parts) {
            way.Choose(parts);
            // Each entry keeps the file's real name as bytes under Qt::UserRole; its text would be
            // the same for both entries.
            if (expected.empty() && parts.Files->currentItem() != nullptr)
                expected = parts.Files->currentItem()->data(0, Qt::UserRole).toByteArray().toStdString();
            parts.Ok->click();
        });
        EXPECT_TRUE(accepted);
        EXPECT_EQ(path, Here() + "/" + expected);
        if (way.Opened.empty())
            picked.push_back(path);
    }
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_NE(picked[0], picked[1]) << "the two entries shown alike open two files";
}

// A folder that cannot be read is told in a box, and the dialog stays where it was.
TEST_F(QtFileOpen, AFolderThatCannotBeReadIsToldAndTheDialogStays)
{
    MakeFile("here.txt");
    ASSERT_TRUE(QDir(Folder.path()).mkdir("locked"));
    const std::string locked = Here() + "/locked";
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    // QTemporaryDir makes its folder accessible to its owner alone, so without this the other user
    // below could not enter even the folder the dialog starts in.
    ASSERT_EQ(::chmod(Here().c_str(), 0755), 0);
    // Root reads every folder: the dialog then runs as another user for a while.
    const bool root = ::geteuid() == 0;
    if (root) {
        // This changes the effective user id alone. The real id stays root, and that lets the
        // process switch back after the dialog.
        ASSERT_EQ(::seteuid(65534), 0);
    }
    QString box, caption, folder;
    std::vector<std::string> files;
    Open([&](QWidget*, Parts& parts) {
        // This is queued from inside the dialog's own answer: the click below blocks in the
        // message box, whose loop fires the timer while the box is the active modal widget. Folder
        // and file list are read after the click, once the box has closed.
        WhenModal([&](QWidget* modal) {
            auto* shown = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(shown, nullptr);
            box = shown->text();
            caption = shown->windowTitle();
            shown->accept();
        });
        parts.Name->setText("locked");
        parts.Ok->click();
        folder = parts.FolderText->text();
        files = Column(parts.Files, 0);
    });
    if (root) {
        EXPECT_EQ(::seteuid(0), 0);
    }
    ::chmod(locked.c_str(), 0700);
    EXPECT_EQ(box.toStdString(), "The folder " + locked + " cannot be read: Permission denied.");
    EXPECT_EQ(caption, "Error!");
    EXPECT_EQ(folder.toStdString(), Here());
    EXPECT_EQ(files, (std::vector<std::string> { "here.txt" }));
}

// At the size it opens with, the dialog shows every column of an ordinary file whole.
TEST_F(QtFileOpen, ShowsTheColumnsOfOrdinaryFilesWhole)
{
    MakeFile("noisy_measurement_run_12.txt", 657);
    MakeFile("calibration.dat", 1234567);
    // The value -1 stands until the dialog's answer has got past its first checks, so an answer
    // that never ran fails the comparison with 0 at the end.
    int cut = -1;
    QSize size;
    Open([&](QWidget* dialog, Parts& parts) {
        QCoreApplication::processEvents();
        size = dialog->size();
        QTreeWidget* files = parts.Files;
        ASSERT_EQ(files->topLevelItemCount(), 2);
        // Item views keep the style's focus margin plus one pixel free on both sides of a text.
        // With a margin of 2 this gives 6, so a text 100 wide needs a column of 106.
        const int margins = 2 * (files->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, files) + 1);
        cut = 0;
        int widths = 0;
        for (int column = 0; column < 4; ++column) {
            widths += files->columnWidth(column);
            for (int i = 0; i < 2; ++i) {
                const QString text = files->topLevelItem(i)->text(column);
                const int needed = files->fontMetrics().horizontalAdvance(text) + margins;
                if (needed > files->columnWidth(column)) {
                    ADD_FAILURE() << "[" << text.toStdString() << "] needs " << needed << " of " << files->columnWidth(column);
                    ++cut;
                }
            }
        }
        EXPECT_LE(widths, files->viewport()->width()) << "no column beyond the list's right edge";
    });
    EXPECT_EQ(cut, 0);
    EXPECT_LE(size.width(), 1024);
    EXPECT_LE(size.height(), 768);
}

TEST(QtCursors, WaitCursorOverridesUntilTheArrowReturns)
{
    StartQt();
    HCURSOR arrow = LoadCursor(IDC_ARROW);
    HCURSOR wait = LoadCursor(IDC_WAIT);
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(LoadCursor(12345), nullptr);
    SetCursor(wait);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // SetCursor returns the cursor that was set before. Setting the arrow removes the override and
    // does not add an arrow on top of it, so no override is left for the tests that follow.
    EXPECT_EQ(SetCursor(arrow), wait);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QtStrings, LoadStringCopiesAtMostSizeMinusOneCharacters)
{
    // Registers the table itself and does not start the platform, so the test does not depend on
    // another one having run before it.
    RegisterResources(TestResources());
    char buffer[8];
    const struct {
        UINT Id;
        int Size;
        int Count;
        const char* Text;
    } cases[] = { { 1, 8, 5, "hello" }, { 1, 3, 2, "he" }, { 1, 1, 0, "" }, { 2, 8, 0, "" }, { 99, 8, 0, "" } };
    for (const auto& c : cases) {
        // Filling the buffer with x makes a missing terminator show. With size 3, "hello" gives
        // "he" and a count of 2; with size 1 there is room for the terminator alone. The unknown
        // id 99 gives an empty string and 0, just as the empty string 2 does.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(LoadString(c.Id, buffer, c.Size), c.Count) << c.Id << "/" << c.Size;
        EXPECT_STREQ(buffer, c.Text) << c.Id << "/" << c.Size;
    }
    // A size of 0 leaves no room even for the terminator, and the count is 0.
    EXPECT_EQ(LoadString(1, buffer, 0), 0);
}

}  // namespace
