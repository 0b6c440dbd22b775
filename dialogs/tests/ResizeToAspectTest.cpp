#include "dialogs/ResizeToAspect.hpp"

#include "dialogs/tests/RecordedMainWindow.hpp"
#include "dialogs/tests/TestResources.hpp"
#include "platform/Window.hpp"
#include "platform/record/Recorder.hpp"
#include "resources/PlotraxResources.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace dialogs {
namespace {

using namespace platform;
namespace record = platform::record;
using real::Real;

// A main window whose size notification runs the resizing, as the program's does; it can
// also play a window manager that caps the outer height of the window's own moves, as it
// answers them.
class AspectWindow : public WindowHandler {
public:
    data::WorldBounds Bounds;
    AspectSettings Settings;
    ResizeRequest Request;
    std::optional<int> HeightCap;
    std::optional<RECT> DragAnswer;  // a window manager dragging the frame answers our moves with this
    HWND Window = nullptr;

    void Paint(HDC) override {}
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TIMER && wParam == SettleTimerId) {
            ResizeOnSettleTimer(window, Bounds, Settings, Request);
            return 0;
        }
        if (message != WM_SIZE)
            return DefWindowProc(window, message, wParam, lParam);
        if (HeightCap && Request.Pending) {
            const RECT outer = Outer();
            if (outer.bottom - outer.top > *HeightCap)
                record::SetWindowRect(window, { outer.left, outer.top, outer.right, outer.top + *HeightCap });
        }
        if (DragAnswer && Request.Pending)
            record::SetWindowRect(window, *DragAnswer);
        ResizeOnSizeNotification(window, wParam, Bounds, Settings, Request);
        return 0;
    }

    RECT Outer() const
    {
        RECT rect;
        GetWindowRect(Window, rect);
        return rect;
    }
};

class ResizeToAspectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Main.Window = test::ShowMainWindow(Main);
    }

    void CheckItem(bool checked = true)
    {
        CheckMenuItem(GetMenu(Main.Window), resources::Command::ResizeToAspect,
                      MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    }

    void SetRatio(const char* x, const char* y, bool xBase)
    {
        std::strcpy(Main.Settings.XRatioText, x);
        std::strcpy(Main.Settings.YRatioText, y);
        Main.Settings.BaseAxis = xBase ? 1u : 2u;
    }

    void SetBounds(int xMin, int xMax, int yMin, int yMax)
    {
        Main.Bounds = { Real::FromInt(xMin), Real::FromInt(xMax), Real::FromInt(yMax), Real::FromInt(yMin) };
    }

    void Resize() { ResizeToAspect(Main.Window, Main.Bounds, Main.Settings, Main.Request); }

    static std::size_t MoveCount() { return record::CallsNamed({ "MoveWindow" }).size(); }

    AspectWindow Main;
};

struct ResizeCase {
    const char* Name;
    int XMin, XMax, YMin, YMax;
    const char* XRatio;
    const char* YRatio;
    bool XBase;
    int Width, Height;                  // the outer size before
    int ExpectedWidth, ExpectedHeight;  // the outer size after
    int MoveCalls;  // 0: stays; 1: asks for the size it has; 2: moves, and the notification moves to the same size
};

// Each row sets the window's size without a notification, then calls the resizing once.
const ResizeCase ResizeCases[] = {
    { "SquareDefaultsStay", 0, 1, 0, 1, "1", "1", true, 350, 350, 350, 350, 1 },
    { "WidthFollowsSquareRatio", 0, 1, 0, 1, "1", "1", true, 400, 350, 400, 400, 2 },
    { "TwoToOneOnTwoToOneBounds", 0, 10, 0, 5, "2", "1", true, 350, 200, 350, 350, 2 },
    { "HalfPixelRoundsAwayFromZero", 0, 1, 0, 1, "1", "2", true, 301, 100, 301, 151, 2 },
    { "YBaseMultipliesHeight", 0, 3, 0, 2, "1", "2", false, 100, 200, 600, 200, 2 },
    { "NegativeRatioCountsAsPositive", 0, 10, 0, 5, "-2", "1", true, 350, 200, 350, 350, 2 },
    { "ReversedBoundsCountAsPositive", 10, 0, 5, 0, "2", "1", true, 350, 200, 350, 350, 2 },
    { "BlankLedRatioText", 0, 1, 0, 1, " 2", "1", true, 300, 100, 300, 600, 2 },
    // The window stays as it is.
    { "XRatioZero", 0, 1, 0, 1, "0", "1", true, 300, 100, 300, 100, 0 },
    { "XRatioNotANumber", 0, 1, 0, 1, "abc", "1", true, 300, 100, 300, 100, 0 },
    { "XRatioEmpty", 0, 1, 0, 1, "", "1", false, 300, 100, 300, 100, 0 },
    { "YBoundsEqual", 0, 1, 3, 3, "1", "1", true, 300, 100, 300, 100, 0 },
    { "XBaseYRatioZero", 0, 1, 0, 1, "1", "0", true, 300, 100, 300, 100, 0 },
    { "XBaseXBoundsEqual", 2, 2, 0, 1, "1", "1", true, 300, 100, 300, 100, 0 },
    { "YBaseYRatioZeroGivesNoWidth", 0, 1, 0, 1, "1", "0", false, 300, 100, 300, 100, 0 },
    { "YBaseXBoundsEqualGivesNoWidth", 2, 2, 0, 1, "1", "1", false, 300, 100, 300, 100, 0 },
    { "XBaseHeightBeyond16Bits", 0, 1, 0, 1, "1", "1e-9", true, 300, 100, 300, 100, 0 },
    { "YBaseWidthBeyond16Bits", 0, 1, 0, 1, "1", "1e9", false, 300, 100, 300, 100, 0 },
    { "XBaseHeightBelowOnePixel", 0, 1, 0, 1, "1", "1e9", true, 300, 100, 300, 100, 0 },
};

TEST_F(ResizeToAspectTest, SizesTheOuterRectangle)
{
    CheckItem();
    for (const ResizeCase& row : ResizeCases) {
        SCOPED_TRACE(row.Name);
        SetBounds(row.XMin, row.XMax, row.YMin, row.YMax);
        SetRatio(row.XRatio, row.YRatio, row.XBase);
        record::SetWindowRect(Main.Window, { 20, 30, 20 + row.Width, 30 + row.Height });
        record::ClearCalls();

        Resize();

        const RECT after = Main.Outer();
        EXPECT_EQ(after, (RECT { 20, 30, 20 + row.ExpectedWidth, 30 + row.ExpectedHeight }));
        const auto moves = record::CallsNamed({ "MoveWindow" });
        ASSERT_EQ(moves.size(), std::size_t(row.MoveCalls));
        for (const record::Call& move : moves)
            EXPECT_EQ(move.Args, (std::vector<int64_t> { record::Id(Main.Window), 20, 30, row.ExpectedWidth,
                                                         row.ExpectedHeight, 1 }));
        EXPECT_TRUE(record::CallsNamed({ "InvalidateRect" }).empty());
    }
}

TEST_F(ResizeToAspectTest, DoesNothingWhileItemUnchecked)
{
    SetRatio("1", "2", true);
    Resize();
    record::ResizeByUser(Main.Window, 400, 300);
    EXPECT_EQ(MoveCount(), 0u);
    EXPECT_EQ(Main.Outer(), (RECT { 20, 20, 420, 320 }));
}

TEST_F(ResizeToAspectTest, DragOfTheBaseSideSetsTheOther)
{
    CheckItem();
    Resize();
    EXPECT_EQ(Main.Outer(), (RECT { 20, 20, 370, 370 }));

    record::ResizeByUser(Main.Window, 400, 350);
    EXPECT_EQ(Main.Outer(), (RECT { 20, 20, 420, 420 }));

    // With X as base, dragging the bottom edge alone has no lasting effect, to whatever
    // height and however often.
    for (int height : { 450, 300, 380, 380, 350, 420 }) {
        SCOPED_TRACE(height);
        record::ResizeByUser(Main.Window, 400, height);
        EXPECT_EQ(Main.Outer(), (RECT { 20, 20, 420, 420 }));
    }
}

// Every size change that is not the answer to the window's own move, and every call of a
// command, resizes in full: also the same change again, and a size between the one a move
// started from and the one it asked for.
TEST_F(ResizeToAspectTest, EverySizeChangeRunsInFull)
{
    const struct {
        const char* Name;
        bool XBase;
        int Width, Height;                  // given by the user, once and then again
        int ExpectedWidth, ExpectedHeight;  // after each
        bool ThenCommand;                   // a command resizes after the second change
    } cases[] = {
        { "XBaseSameChangeTwice", true, 1000, 600, 1000, 1000, false },
        { "YBaseSameChangeTwice", false, 500, 350, 350, 350, false },
        { "CommandAfterAChange", true, 1000, 600, 1000, 1000, true },
    };
    CheckItem();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        SetRatio("1", "1", row.XBase);
        record::SetWindowRect(Main.Window, { 20, 20, 370, 370 });
        for (int time = 0; time < 2; ++time) {
            record::ResizeByUser(Main.Window, row.Width, row.Height);
            EXPECT_EQ(Main.Outer(), (RECT { 20, 20, 20 + row.ExpectedWidth, 20 + row.ExpectedHeight })) << time;
        }
        if (row.ThenCommand) {
            record::SetWindowRect(Main.Window, { 20, 20, 20 + row.Width, 20 + row.Height });
            Resize();
            EXPECT_EQ(Main.Outer(), (RECT { 20, 20, 20 + row.ExpectedWidth, 20 + row.ExpectedHeight }));
        }
    }
}

TEST_F(ResizeToAspectTest, MinimizedWindowKeepsItsSize)
{
    CheckItem();
    SetRatio("1", "2", true);
    record::Minimize(Main.Window);
    EXPECT_EQ(MoveCount(), 0u);
    EXPECT_EQ(Main.Outer(), (RECT { 20, 20, 370, 370 }));
}

// The window manager answers the window's own move with a lower height: that answer is
// kept, not asked again; the next change by the user asks again.
TEST_F(ResizeToAspectTest, WindowManagersAnswerIsNotFought)
{
    CheckItem();
    Main.HeightCap = 300;
    record::ResizeByUser(Main.Window, 400, 300);  // asks for 400 x 400, gets 400 x 300
    EXPECT_EQ(MoveCount(), 1u);
    EXPECT_EQ(Main.Outer(), (RECT { 20, 20, 420, 320 }));
    EXPECT_FALSE(Main.Request.Pending);

    // The user's next change asks again, also one of the height alone; so does a new
    // width, which the window manager grants: the notification of that move asks for the
    // same size again.
    record::ResizeByUser(Main.Window, 400, 310);
    EXPECT_EQ(MoveCount(), 2u);
    EXPECT_EQ(Main.Outer(), (RECT { 20, 20, 420, 320 }));
    record::ResizeByUser(Main.Window, 250, 300);
    EXPECT_EQ(MoveCount(), 4u);
    EXPECT_EQ(Main.Outer(), (RECT { 20, 20, 270, 270 }));
}

// A move that no notification answers (the window is minimized) leaves nothing waiting:
// the user's next change is resized in full.
TEST_F(ResizeToAspectTest, UnansweredMoveLeavesNoRequestWaiting)
{
    CheckItem();
    SetRatio("1", "2", true);
    record::Minimize(Main.Window);
    Resize();  // asks for 350 x 175 and hears nothing
    EXPECT_EQ(MoveCount(), 1u);
    EXPECT_FALSE(Main.Request.Pending);
    record::ResizeByUser(Main.Window, 400, 300);
    EXPECT_EQ(Main.Outer(), (RECT { 20, 20, 420, 220 }));
}

// A window manager that drags the frame for the user answers each of the window's moves
// with the size the pointer gives. Once no button is held and the size has rested, the
// window asks once more, and keeps whatever it is given then.
TEST_F(ResizeToAspectTest, EndOfADragSetsTheAspectOnce)
{
    const struct {
        const char* Name;
        bool RefusedAgain;  // the window manager also answers the move after the drag with its own size
        RECT Expected;
        std::size_t Moves;  // granted, the answer asks for the same size again
    } cases[] = {
        { "Granted", false, { 20, 20, 420, 420 }, 2 },
        { "RefusedAgain", true, { 20, 20, 420, 320 }, 1 },
    };
    CheckItem();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        record::SetWindowRect(Main.Window, { 20, 20, 370, 370 });
        record::HoldMouseButton(VK_LBUTTON, true);
        for (int height : { 320, 310, 300 }) {
            Main.DragAnswer = RECT { 20, 20, 420, 20 + height };
            record::ResizeByUser(Main.Window, 400, height);
            EXPECT_EQ(Main.Outer(), *Main.DragAnswer);  // asked for 400 x 400, given the drag's size
            EXPECT_EQ(record::TimerPeriod(Main.Window, SettleTimerId), std::optional<UINT>(SettleMilliseconds));
        }
        record::ClearCalls();
        ASSERT_TRUE(record::FireTimer(Main.Window, SettleTimerId));  // still held: the drag goes on
        EXPECT_EQ(MoveCount(), 0u);

        record::HoldMouseButton(VK_LBUTTON, false);
        if (!row.RefusedAgain)
            Main.DragAnswer.reset();
        ASSERT_TRUE(record::FireTimer(Main.Window, SettleTimerId));
        const auto moves = record::CallsNamed({ "MoveWindow" });
        ASSERT_EQ(moves.size(), row.Moves);
        for (const record::Call& move : moves)
            EXPECT_EQ(move.Args, (std::vector<int64_t> { record::Id(Main.Window), 20, 20, 400, 400, 1 }));
        EXPECT_EQ(Main.Outer(), row.Expected);

        // The answer is waited for once more; then nothing runs, and nothing is asked again.
        ASSERT_TRUE(record::TimerPeriod(Main.Window, SettleTimerId));
        ASSERT_TRUE(record::FireTimer(Main.Window, SettleTimerId));
        EXPECT_FALSE(record::TimerPeriod(Main.Window, SettleTimerId));
        EXPECT_EQ(MoveCount(), row.Moves);
        EXPECT_EQ(Main.Outer(), row.Expected);
        Main.DragAnswer.reset();
    }
}

// A window manager answers later than the move: the first size change with no button held
// after the move that followed the rest is its answer, and the window keeps it. The next
// change after that is the user's again.
TEST_F(ResizeToAspectTest, LateAnswerToTheMoveAfterTheRestIsKept)
{
    CheckItem();
    record::HoldMouseButton(VK_LBUTTON, true);
    Main.DragAnswer = RECT { 20, 20, 420, 320 };
    record::ResizeByUser(Main.Window, 400, 300);
    Main.DragAnswer.reset();
    record::HoldMouseButton(VK_LBUTTON, false);
    ASSERT_TRUE(record::FireTimer(Main.Window, SettleTimerId));  // asks 400 x 400, granted at once
    EXPECT_EQ(Main.Outer(), (RECT { 20, 20, 420, 420 }));

    record::ClearCalls();
    record::ResizeByUser(Main.Window, 400, 300);  // the window manager's own answer after all
    EXPECT_EQ(MoveCount(), 0u);
    EXPECT_EQ(Main.Outer(), (RECT { 20, 20, 420, 320 }));
    EXPECT_FALSE(record::TimerPeriod(Main.Window, SettleTimerId));

    record::ResizeByUser(Main.Window, 500, 300);
    EXPECT_EQ(Main.Outer(), (RECT { 20, 20, 520, 520 }));
}

// Without a window manager every change is granted at once: the rest finds the window at
// its aspect and asks nothing more. While the resizing is off no timer runs.
TEST_F(ResizeToAspectTest, RestAfterAGrantedChangeAsksNothing)
{
    record::ResizeByUser(Main.Window, 400, 300);
    EXPECT_TRUE(record::CallsNamed({ "SetTimer" }).empty());

    CheckItem();
    record::ResizeByUser(Main.Window, 500, 300);
    EXPECT_EQ(Main.Outer(), (RECT { 20, 20, 520, 520 }));
    record::ClearCalls();
    ASSERT_TRUE(record::FireTimer(Main.Window, SettleTimerId));
    EXPECT_EQ(record::CallsNamed({ "MoveWindow" }),
              (std::vector<record::Call> { { "MoveWindow", { record::Id(Main.Window), 20, 20, 500, 500, 1 } } }));
    EXPECT_FALSE(record::TimerPeriod(Main.Window, SettleTimerId));
    EXPECT_EQ(record::FaultCount(), 0);
}

TEST(RatioValue, ConvertsRatioTexts)
{
    const struct {
        const char* Text;
        Real Expected;
    } cases[] = {
        { " 2", Real::FromInt(2) },     { "2 ", Real() },             { "", Real() },
        { "   ", Real() },              { "1e1", Real::FromInt(10) }, { "abc", Real() },
        { "1e", Real::FromInt(1) },     { "1e+", Real::FromInt(1) },  { "1e-", Real::FromInt(1) },
        { "-2", Real::FromInt(-2) },    { ".5", Real::NearestRatio(1, 2) }, { "2x", Real() },
        { "1e99", Real() },
    };
    for (const auto& row : cases)
        EXPECT_EQ(RatioValue(row.Text), row.Expected) << '"' << row.Text << '"';
}

}  // namespace
}  // namespace dialogs
