// The main window's face on Qt, under the offscreen platform: its menu, its keys, the
// About box, the window's buttons, and its resizing to the aspect ratio as the window
// system changes and answers its size.
#include "app/AboutBox.hpp"
#include "app/PlotApplication.hpp"
#include "dialogs/ToggleMenuCheck.hpp"
#include "platform/Dialog.hpp"
#include "platform/Resources.hpp"
#include "platform/Window.hpp"
#include "platform/qt/QtWindow.hpp"
#include "resources/PlotraxResources.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstring>
#include <functional>
#include <set>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Sizes in failure messages as width x height.
void PrintTo(const QSize& size, std::ostream* out) { *out << size.width() << " x " << size.height(); }

namespace {

using namespace platform;

// A main window that notes every command it gets; About shows the program's About box.
class CommandProbe : public WindowHandler {
public:
    void Paint(HDC) override {}
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND) {
            Commands.push_back(UINT(wParam));
            if (wParam == resources::Command::About)
                app::ShowAboutBox(window);
            return 0;
        }
        if (message == WM_DESTROY) {
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProc(window, message, wParam, lParam);
    }
    std::vector<UINT> Commands;
};

class QtShell : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "PlotWindowQtTest";
        static char* argv[] = { name, nullptr };
        StartPlatform(argc, argv);
        RegisterResources(resources::PlotraxResources());
    }

    // The main window's creation attributes, with a handler that notes the commands.
    void CreateProbeWindow()
    {
        app::PlotWindow attributes("Plotrax");
        Window = CreateWindow(attributes.Creation, Probe);
        ASSERT_NE(Window, nullptr);
        ShowWindow(Window, SW_SHOWNORMAL);
        Accelerators = LoadAccelerators("AccTable");
        ASSERT_NE(Accelerators, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Widget()));
    }
    void TearDown() override
    {
        if (Window != nullptr && !Destroyed)
            DestroyWindow(Window);
    }

    QWidget* Widget() const { return Window->Widget(); }
    QMenuBar* Bar() const { return Widget()->findChild<QMenuBar*>(); }

    // Runs the message loop with the keys of "AccTable"; `steps` plays the user and the
    // loop then ends with exit code 0.
    int RunLoop(const std::function<void()>& steps)
    {
        QTimer::singleShot(0, [&] {
            steps();
            PostQuitMessage(0);
        });
        return RunMessageLoop(Window, Accelerators);
    }

    CommandProbe Probe;
    HWND Window = nullptr;
    HACCEL Accelerators = nullptr;
    bool Destroyed = false;
};

// Calls `act` once a modal dialog shows, polling every 10 ms; after five seconds without
// one it gives up with a failure. A dialog still open five seconds after `act` is closed
// with -99, so that a box that ignores its keys fails the test instead of hanging it.
void WhenDialogShows(std::function<void(QDialog*)> act)
{
    auto* poll = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, waited, act = std::move(act)] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            if (++*waited > 500) {
                ADD_FAILURE() << "no dialog showed";
                poll->deleteLater();
                poll->stop();
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        QPointer<QDialog> guarded = box;
        QTimer::singleShot(5000, [guarded] {
            if (guarded != nullptr && guarded->isVisible())
                guarded->done(-99);
        });
        act(box);
    });
    poll->start(10);
}

// "-" for a separator.
std::vector<std::string> Texts(const QList<QAction*>& actions)
{
    std::vector<std::string> texts;
    for (const QAction* action : actions)
        texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    return texts;
}

TEST_F(QtShell, MenuShowsItsTextsMnemonicsAndShortcutLabelsInOrder)
{
    CreateProbeWindow();
    ASSERT_NE(Bar(), nullptr);
    const QList<QAction*> bar = Bar()->actions();
    std::vector<std::string> titles;
    for (const QAction* action : bar)
        if (!action->isSeparator())
            titles.push_back(action->text().toStdString());
    EXPECT_EQ(titles, (std::vector<std::string> { "&File", "&Options", "&Edit", "&About" }));

    const struct {
        int Position;
        std::vector<std::string> Items;
        std::vector<UINT> Commands;
    } popups[] = {
        { 0, { "&New", "&Open", "&Print\tAlt+P", "-", "E&xit\tAlt+X" }, { 101, 102, 103, 110 } },
        { 1, { "&Resize to aspect ratio", "&Set aspect ratio...\tF4" }, { 201, 202 } },
        { 2, { "Select &All\tF5", "Select &Next\tF6", "&Delete Selection", "-", "A&ttributes...\tF7" },
          { 301, 302, 303, 304 } },
    };
    for (const auto& popup : popups) {
        SCOPED_TRACE(popup.Position);
        QMenu* menu = bar[popup.Position]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(Texts(menu->actions()), popup.Items);
        // Choosing each item sends its command number; none is checked or disabled.
        Probe.Commands.clear();
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) {
                EXPECT_TRUE(action->isEnabled());
                EXPECT_FALSE(action->isChecked());
                action->trigger();
            }
        EXPECT_EQ(Probe.Commands, popup.Commands);
    }
}

TEST_F(QtShell, AboutStandsAtTheRightEndOfTheBar)
{
    CreateProbeWindow();
    QAction* about = Bar()->actions().back();
    ASSERT_EQ(about->text(), "&About");
    EXPECT_EQ(about->menu(), nullptr);
    QAction* edit = nullptr;
    for (QAction* action : Bar()->actions())
        if (action->text() == "&Edit")
            edit = action;
    ASSERT_NE(edit, nullptr);
    const QRect aboutRect = Bar()->actionGeometry(about);
    // Pushed to the right: a gap of more than one item's width after "&Edit", and the
    // item ends near the bar's right edge.
    EXPECT_GT(aboutRect.left() - Bar()->actionGeometry(edit).right(), aboutRect.width());
    EXPECT_GE(aboutRect.right(), Bar()->width() - 12);
}

TEST_F(QtShell, EachAcceleratorKeySendsItsCommandAndExitCodeIsZero)
{
    CreateProbeWindow();
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        UINT Command;
    } keys[] = {
        { Qt::Key_F4, Qt::NoModifier, 202 }, { Qt::Key_F5, Qt::NoModifier, 301 },
        { Qt::Key_F6, Qt::NoModifier, 302 }, { Qt::Key_F7, Qt::NoModifier, 304 },
        { Qt::Key_P, Qt::AltModifier, 103 }, { Qt::Key_X, Qt::AltModifier, 110 },
    };
    std::vector<UINT> expected;
    const int code = RunLoop([&] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(Widget()));
        for (const auto& key : keys) {
            QTest::keyClick(Widget(), key.Key, key.Modifiers);
            expected.push_back(key.Command);
        }
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Probe.Commands, expected);
}

TEST_F(QtShell, KeysAreDeadWhileTheAboutBoxIsOpen)
{
    CreateProbeWindow();
    bool boxSeen = false;
    const int code = RunLoop([&] {
        WhenDialogShows([&](QDialog* box) {
            boxSeen = true;
            const Qt::Key keys[] = { Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7 };
            for (QWidget* target : { Widget(), static_cast<QWidget*>(box) }) {
                for (Qt::Key key : keys)
                    QTest::keyClick(target, key);
                QTest::keyClick(target, Qt::Key_P, Qt::AltModifier);
                QTest::keyClick(target, Qt::Key_X, Qt::AltModifier);
            }
            QTest::keyClick(box, Qt::Key_Escape);
        });
        SendMessage(Window, WM_COMMAND, resources::Command::About, 0);
        // The box is gone and the keys work again.
        QTest::keyClick(Widget(), Qt::Key_F6);
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(boxSeen);
    EXPECT_EQ(Probe.Commands, (std::vector<UINT> { 800, 302 }));
}

TEST_F(QtShell, AboutBoxShowsItsTextsAndClosesByOkEnterEscapeAndClose)
{
    CreateProbeWindow();
    const struct {
        const char* Name;
        std::function<void(QDialog*)> Dismiss;
        int Result;
    } cases[] = {
        { "OK", [](QDialog* box) {
             for (QPushButton* button : box->findChildren<QPushButton*>())
                 if (button->text() == "OK")
                     QTest::mouseClick(button, Qt::LeftButton);
         }, IDOK },
        { "Enter", [](QDialog* box) { QTest::keyClick(box, Qt::Key_Return); }, IDOK },
        { "Escape", [](QDialog* box) { QTest::keyClick(box, Qt::Key_Escape); }, IDCANCEL },
        // The window system's close request, as the box's system-menu Close sends it.
        { "Close", [](QDialog* box) { box->windowHandle()->close(); }, IDCANCEL },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> labels;
        std::string caption;
        bool okIsDefault = false;
        WhenDialogShows([&](QDialog* box) {
            caption = box->windowTitle().toStdString();
            for (const QLabel* label : box->findChildren<QLabel*>())
                labels.push_back(label->text().toStdString());
            for (const QPushButton* button : box->findChildren<QPushButton*>())
                okIsDefault = okIsDefault || (button->text() == "OK" && button->isDefault());
            c.Dismiss(box);
        });
        DialogHandler plain;
        EXPECT_EQ(DialogBox(Window, "about", plain), c.Result);
        EXPECT_EQ(caption, "About");
        EXPECT_EQ(labels, (std::vector<std::string> { "Plotrax V 1.4", "by the Plotrax developers" }));
        EXPECT_TRUE(okIsDefault);
    }
}

TEST_F(QtShell, MainWindowCanBeMinimizedButNotMaximized)
{
    app::PlotApplication application("Plotrax");
    ASSERT_EQ(application.Status(), 0);
    QWidget* widget = application.MainWindow().Handle()->Widget();
    const Qt::WindowFlags flags = widget->windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(widget->windowTitle(), "Plotrax");
    EXPECT_FALSE(widget->windowIcon().isNull());
    RECT outer;
    GetWindowRect(application.MainWindow().Handle(), outer);
    EXPECT_EQ(outer, (RECT { 20, 20, 370, 370 }));
}

TEST_F(QtShell, ToggleMenuCheckTwiceRestoresTheItem)
{
    CreateProbeWindow();
    const HMENU menu = GetMenu(Window);
    QAction* item = nullptr;
    for (QAction* action : Bar()->actions()[1]->menu()->actions())
        if (action->text() == "&Resize to aspect ratio")
            item = action;
    ASSERT_NE(item, nullptr);
    const UINT first = GetMenuState(menu, 201, MF_BYCOMMAND);
    EXPECT_EQ(first & MF_CHECKED, 0u);

    dialogs::ToggleMenuCheck(menu, 201);
    EXPECT_EQ(GetMenuState(menu, 201, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_TRUE(item->isChecked());

    dialogs::ToggleMenuCheck(menu, 201);
    EXPECT_EQ(GetMenuState(menu, 201, MF_BYCOMMAND), first);
    EXPECT_FALSE(item->isChecked());
}

// The program's main window, with "Resize to aspect ratio" on, whose size the window
// system changes as a user's drag does.
class QtAspectResize : public QtShell {
protected:
    void SetUp() override
    {
        Application = std::make_unique<app::PlotApplication>("Plotrax");
        ASSERT_EQ(Application->Status(), 0);
        Window = Application->MainWindow().Handle();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Widget()));
        SendMessage(Window, WM_COMMAND, resources::Command::ResizeToAspect, 0);
        ASSERT_EQ(Outer(), QSize(350, 350));
    }
    void TearDown() override { Application.reset(); }

    QSize Outer() const
    {
        RECT outer;
        GetWindowRect(Window, outer);
        return { outer.right - outer.left, outer.bottom - outer.top };
    }
    QSize Frame() const { return Widget()->frameGeometry().size() - Widget()->size(); }

    // The window system gives the window the outer size, and every report is handled.
    void ResizeBySystem(QSize outer)
    {
        Widget()->windowHandle()->resize(outer - Frame());
        Settle();
    }
    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QTest::qWait(5);
    }

    std::unique_ptr<app::PlotApplication> Application;
};

TEST_F(QtAspectResize, EverySizeChangeIsResizedAlsoWhenRepeated)
{
    const struct {
        const char* Name;
        bool XBase;
        QSize Given, Expected;
    } cases[] = {
        { "XBase", true, { 1000, 600 }, { 1000, 1000 } },
        { "YBase", false, { 500, 350 }, { 350, 350 } },
        // Lower than the menu bar, the client area has no height: still a size change.
        { "BelowTheMenuBar", true, { 400, 10 }, { 400, 400 } },
        { "OnePixelHigh", true, { 410, 1 }, { 410, 410 } },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        Application->MainWindow().AspectSettings.BaseAxis = row.XBase ? 1u : 2u;
        ResizeBySystem({ 350, 350 });
        for (int time = 0; time < 2; ++time) {
            ResizeBySystem(row.Given);
            EXPECT_EQ(Outer(), row.Expected) << "time " << time;
        }
    }
}

TEST_F(QtAspectResize, AspectDialogResizesAlsoAfterEscape)
{
    std::strcpy(Application->MainWindow().AspectSettings.YRatioText, "2");
    bool dialogSeen = false;
    WhenDialogShows([&](QDialog* dialog) {
        dialogSeen = true;
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    SendMessage(Window, WM_COMMAND, resources::Command::SetAspectRatio, 0);
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(Outer(), QSize(350, 175));
}

// Plays a window manager that answers the next size the program asks for with another
// height, once: it changes the size while the window system's answer is on its way.
class HeightLimitOnce final : public QObject {
public:
    HeightLimitOnce(QWidget& window, int outerHeight)
        : Window(window)
        , Height(outerHeight)
    {
        Window.installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // The window takes a size the program asked for at once; the window system's
        // report of it comes later.
        if (!Done && event->type() == QEvent::Resize && !event->spontaneous()) {
            Done = true;
            const QSize frame = Window.frameGeometry().size() - Window.size();
            Window.windowHandle()->resize(Window.width(), Height - frame.height());
        }
        return false;
    }

    bool Done = false;

private:
    QWidget& Window;
    int Height;
};

TEST_F(QtAspectResize, WindowManagersAnswerIsKeptUntilTheSizeChangesAgain)
{
    HeightLimitOnce windowManager(*Widget(), 300);
    ResizeBySystem({ 400, 350 });  // asks for 400 x 400, and is given 400 x 300
    ASSERT_TRUE(windowManager.Done);
    EXPECT_EQ(Outer(), QSize(400, 300));
    Settle();
    EXPECT_EQ(Outer(), QSize(400, 300));  // not asked again
    // Also a command asks in vain: the window system has answered that size.
    SendMessage(Window, WM_COMMAND, resources::Command::New, 0);
    Settle();
    EXPECT_EQ(Outer(), QSize(400, 300));

    // The same change again is the user's: asked again, and granted this time.
    ResizeBySystem({ 400, 350 });
    EXPECT_EQ(Outer(), QSize(400, 400));
}

TEST(PlotraxIcon, BuiltInPictureIs32By32In16ColoursOnATransparentGround)
{
    const std::string_view png = resources::PlotraxIconPng();
    QImage icon;
    ASSERT_TRUE(icon.loadFromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "PNG"));
    EXPECT_EQ(icon.size(), QSize(32, 32));
    const QImage argb = icon.convertToFormat(QImage::Format_ARGB32);
    std::set<QRgb> colours;
    int red = 0;
    int white = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb pixel = argb.pixel(x, y);
            colours.insert(pixel);
            red += pixel == qRgb(255, 0, 0);
            white += pixel == qRgb(255, 255, 255);
        }
    EXPECT_LE(colours.size(), 16u);
    // The upper right corner lies off both axes and the curve's end: the ground shows.
    EXPECT_EQ(qAlpha(argb.pixel(31, 0)), 0);
    // The curve ends near the upper right; both axes are white.
    EXPECT_EQ(argb.pixel(28, 4), qRgb(255, 0, 0));
    EXPECT_GT(red, 20);
    EXPECT_GT(white, 80);
}

}  // namespace
