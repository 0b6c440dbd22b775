// What the program's logic relies on from the window system, stated once and run against
// both backends: this source is built with the recording backend and with the Qt backend
// (offscreen). A behaviour the logic needs is here; one that only a backend has is not.
// The user on the other side comes from ContractUser.hpp.
#include "platform/Dialog.hpp"
#include "platform/Gdi.hpp"
#include "platform/Printer.hpp"
#include "platform/Resources.hpp"
#include "platform/Window.hpp"
#include "platform/tests/ContractUser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace platform;
namespace user = platform::contract;
namespace fs = std::filesystem;

// The numbers here and below are the link between the resource table and the tests: a test names a
// menu, command or control only by them, so a number changed in one place must still be the one
// the table uses.
constexpr int MenuId = 7;
constexpr UINT ResizeCommand = 21;
constexpr UINT OtherCommand = 22;

constexpr int FormId = 40;
constexpr int RatioEdit = 101;
constexpr int PathField = 102;
// The two lists differ in one style, CBS_SORT, so the same messages sent to both show which
// answers depend on sorting.
constexpr int SortedList = 103;
constexpr int PlainList = 104;
constexpr int FirstRadio = 105;
constexpr int SecondRadio = 106;

// The table is a function-local static, built on the first call, so the reference handed to the
// backend stays valid for the rest of the process.
const ResourceTable& ContractResources()
{
    constexpr DWORD Child = WS_CHILD | WS_VISIBLE;
    // Some entries exist for their edge cases: string 2 is present but empty, to be compared with
    // a number that has no string, and the dialog "Note" carries the number 0 and is asked for by
    // name, while the form has an empty name and is asked for by number.
    static const ResourceTable table {
        .Menus = { { MenuId,
            { { "&Options", 0, MF_POPUP,
                { { "&Resize to aspect", ResizeCommand, 0, {} }, { "", 0, MF_SEPARATOR, {} },
                    { "&Other", OtherCommand, 0, {} } } } } } },
        .Accelerators = { { "Keys", { { VK_F5, false, ResizeCommand } } } },
        .Dialogs = {
            { FormId, "", "Form", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 10, 10, 200, 120,
                { { RatioEdit, ControlKind::Edit, Child | WS_BORDER | WS_TABSTOP | WS_GROUP, "1", 8, 6, 40, 12 },
                    { PathField, ControlKind::Edit, Child | ES_MULTILINE | WS_BORDER | WS_DISABLED, "", 8, 22, 150, 20 },
                    { SortedList, ControlKind::ComboBox, Child | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP,
                        "", 8, 46, 60, 50 },
                    { PlainList, ControlKind::ComboBox, Child | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, "", 80, 46,
                        60, 50 },
                    { FirstRadio, ControlKind::Button, Child | BS_AUTORADIOBUTTON | WS_GROUP, "X axis", 8, 64, 60, 12 },
                    { SecondRadio, ControlKind::Button, Child | BS_AUTORADIOBUTTON, "Y axis", 8, 80, 60, 12 },
                    { IDOK, ControlKind::Button, Child | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, "OK", 150, 64, 40, 14 },
                    { IDCANCEL, ControlKind::Button, Child | BS_PUSHBUTTON | WS_TABSTOP, "Cancel", 150, 82, 40, 14 },
                    { -1, ControlKind::Static, Child | SS_LEFT | WS_GROUP, "Ratio", 60, 6, 40, 10 } } },
            { 0, "Note", "A note", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 10, 10, 90, 60,
                { { -1, ControlKind::Static, Child | SS_CENTER, "Noted", 1, 8, 88, 10 },
                    { IDOK, ControlKind::Button, Child | BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", 25, 30, 36, 12 } } },
        },
        .Strings = { { 1, "hello" }, { 2, "" } },
        .Icons = {},
    };
    return table;
}

// One WM_SIZE as the handler saw it, with the rectangles it read while handling it.
struct SizeSeen {
    WPARAM Kind = 0;
    // Width and Height come from the message itself, while the two rectangles are asked of the
    // window during the call. Keeping both lets a test catch a message that runs ahead of the
    // window's real state, or behind it.
    int Width = 0;
    int Height = 0;
    RECT ClientDuring;
    RECT OuterDuring;
};

// The window's side of each test. It writes down what it is told and tests read the lists
// afterwards; the two hooks let a test act from inside a paint or a size change. A list grows
// until a test clears it, so counts include whatever came earlier.
class Handler : public WindowHandler {
public:
    void Paint(HDC dc) override
    {
        if (OnPaint)
            OnPaint(dc);
    }

    // A size, a timer tick and a file change are answered here with 0. A command and WM_DESTROY
    // are written down and still go on to DefWindowProc, as does every message not named here.
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SIZE) {
            // The client size is packed in lParam, width in the low word and height in the high
            // word: 300 by 200 arrives as 200 * 65536 + 300.
            SizeSeen seen { wParam, LOWORD(lParam), HIWORD(lParam), {}, {} };
            GetClientRect(window, seen.ClientDuring);
            GetWindowRect(window, seen.OuterDuring);
            // The report must be in the list before the hook runs. A hook that moves the window
            // enters this method again, and it tells the outer report from the inner one by the
            // length of the list.
            Sizes.push_back(seen);
            if (OnSize)
                OnSize();
            return 0;
        }
        if (message == WM_COMMAND)
            Commands.push_back(UINT(wParam));
        if (message == WM_TIMER || message == WM_FILECHANGED) {
            Told.push_back({ message, wParam });
            return 0;
        }
        // The fixture reads this flag at the end of a test, so that a window already destroyed is
        // not destroyed a second time.
        if (message == WM_DESTROY)
            Destroyed = true;
        return DefWindowProc(window, message, wParam, lParam);
    }

    std::function<void(HDC)> OnPaint;
    std::function<void()> OnSize;
    std::vector<SizeSeen> Sizes;
    std::vector<UINT> Commands;
    struct Tell {
        UINT Message;
        WPARAM WParam;
        // Equality over both fields is what std::count needs in CountOf.
        friend bool operator==(const Tell&, const Tell&) = default;
    };
    std::vector<Tell> Told;  // WM_TIMER and WM_FILECHANGED, in order
    bool Destroyed = false;

    // Both the message and its number must match: a tick of timer 5 is not counted as a change
    // told by watch 5.
    std::size_t CountOf(UINT message, WPARAM wParam) const
    {
        return std::size_t(std::count(Told.begin(), Told.end(), Tell { message, wParam }));
    }
};

// Each test gets a fresh fixture, and with it a new window, menu and empty handler. The backend is
// the one thing the tests share, so whatever a test changes outside its window has to be put back.
class BackendContract : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // GoogleTest calls this again for each round when the tests are repeated in one process.
        // The static flag keeps the backend from being started twice.
        static bool started = false;
        if (!started)
            user::StartBackend(ContractResources());
        started = true;
    }

    // The window is created but not shown, as some tests need it hidden; the others call Show
    // first. A fatal failure here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        WindowCreation creation;
        creation.Title = "Contract";
        creation.Style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
        creation.X = 20;
        creation.Y = 20;
        creation.Width = 350;
        creation.Height = 350;
        // The handle is kept in Menu as well, so that a test can check that GetMenu gives back
        // this very menu.
        creation.Menu = LoadMenu(MenuId);
        ASSERT_NE(creation.Menu, nullptr);
        Menu = creation.Menu;
        // The handler is a member of the fixture and so outlives the window, which TearDown
        // destroys before the members go.
        Window = CreateWindow(creation, Events);
        ASSERT_NE(Window, nullptr);
    }

    void TearDown() override
    {
        // Window is still null when SetUp stopped early, and the handler has seen WM_DESTROY when
        // the test closed the window itself. In neither case is there a window left to destroy.
        if (Window != nullptr && !Events.Destroyed)
            DestroyWindow(Window);
        user::FinishTest();
    }

    // Letting the events run brings in what showing causes, such as a second WM_SIZE for a frame,
    // so a test that clears the list afterwards starts from a settled window.
    void Show()
    {
        ShowWindow(Window, SW_SHOWNORMAL);
        user::LetEventsRun();
    }

    RECT Client() const
    {
        RECT rect;
        GetClientRect(Window, rect);
        return rect;
    }

    // Unlike the client rectangle, which starts at 0,0, this one is in screen coordinates, so it
    // tells a move as well as a change of size.
    RECT Outer() const
    {
        RECT rect;
        GetWindowRect(Window, rect);
        return rect;
    }

    Handler Events;
    HWND Window = nullptr;
    HMENU Menu = nullptr;
};

// A control message's answer: its result and the text it copied out.
struct Answer {
    // The label says which question was asked. It takes part in the comparison, so an answer noted
    // out of turn fails even when its result happens to match.
    std::string What;
    LRESULT Result;
    std::string Text;
    friend bool operator==(const Answer&, const Answer&) = default;
};

// GoogleTest finds this function by the argument's type and prints a failed comparison with it,
// for example get text -> 6 "abcdef". An empty text leaves the quotes out.
void PrintTo(const Answer& answer, std::ostream* out)
{
    *out << answer.What << " -> " << answer.Result << (answer.Text.empty() ? "" : " \"" + answer.Text + "\"");
}

// The client rectangle passed in is read after the event. Comparing it with the message and with
// the rectangle read during the message shows that all three agree.
void ExpectReportsClient(const SizeSeen& seen, const RECT& client)
{
    EXPECT_EQ(seen.Kind, SIZE_RESTORED);
    // With left and top at 0, right and bottom are the width and height, which the next
    // comparisons rely on.
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(seen.Width, client.right);
    EXPECT_EQ(seen.Height, client.bottom);
    EXPECT_EQ(seen.ClientDuring, client) << "the client area has its new size while WM_SIZE is handled";
}

// Each WM_SIZE says something new: none repeats the kind and size of the one before it,
// and the last one is the client size now.
void ExpectEachReportNew(const std::vector<SizeSeen>& sizes, const RECT& client)
{
    // A fatal failure leaves this helper at once, which keeps back() below from being called on an
    // empty list. The calling test goes on.
    ASSERT_FALSE(sizes.empty());
    for (std::size_t i = 1; i < sizes.size(); ++i) {
        const SizeSeen& a = sizes[i - 1];
        const SizeSeen& b = sizes[i];
        // All three values must match for a repeat. The same size with another kind, as after
        // minimizing, counts as news.
        EXPECT_FALSE(a.Kind == b.Kind && a.Width == b.Width && a.Height == b.Height)
            << "WM_SIZE " << i << " repeats " << b.Width << "x" << b.Height;
    }
    ExpectReportsClient(sizes.back(), client);
}

// --- Windows and WM_SIZE ----------------------------------------------------------------

// Showing the window reports its client size. A window manager may then put a frame round
// it and the window keep its outer size, which is a second, real change.
TEST_F(BackendContract, ShowingTheWindowReportsItsClientSize)
{
    Show();
    const RECT client = Client();
    ExpectEachReportNew(Events.Sizes, client);
    EXPECT_GT(client.right, 0);
    EXPECT_GT(client.bottom, 0);
    EXPECT_LT(client.bottom, 350) << "the menu bar is not part of the client area";
    // The outer rectangle is the one asked for at creation: 20 + 350 = 370 on both axes, with any
    // frame inside it.
    EXPECT_EQ(Outer(), (RECT { 20, 20, 370, 370 }));
}

TEST_F(BackendContract, MoveWindowReportsEachRealSizeChangeBeforeItReturns)
{
    Show();
    // The cases run in order on one window, so whether a move reports depends on the row before.
    // The first asks for 340 - 40 = 300 by 250 - 50 = 200; the second is again 300 by 200 at
    // another place, so it reports nothing.
    const struct {
        RECT Asked;
        bool Reports;
    } moves[] = {
        { { 40, 50, 340, 250 }, true },   // a new size
        { { 60, 70, 360, 270 }, false },  // moved only
        { { 60, 70, 360, 270 }, false },  // the same again
        { { 60, 70, 420, 330 }, true },   // larger
        { { 60, 70, 360, 270 }, true },   // back
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(testing::Message() << "to " << move.Asked.left << "," << move.Asked.top << " "
                                        << move.Asked.right - move.Asked.left << "x"
                                        << move.Asked.bottom - move.Asked.top);
        // Clearing before each move makes the counts below belong to this move alone.
        Events.Sizes.clear();
        ASSERT_TRUE(MoveWindow(Window, move.Asked.left, move.Asked.top, move.Asked.right - move.Asked.left,
            move.Asked.bottom - move.Asked.top, true));
        // This count is taken before any events run, so a report that was merely queued fails
        // here. The same count after the events catches one that comes late or twice. Being fatal,
        // it also guards the use of the first entry below.
        ASSERT_EQ(Events.Sizes.size(), move.Reports ? 1u : 0u);
        user::LetEventsRun();
        EXPECT_EQ(Events.Sizes.size(), move.Reports ? 1u : 0u) << "no late or repeated WM_SIZE";
        EXPECT_EQ(Outer(), move.Asked);
        if (move.Reports) {
            ExpectReportsClient(Events.Sizes[0], Client());
            EXPECT_EQ(Events.Sizes[0].OuterDuring, move.Asked);
        }
    }
}

// A move asked for while WM_SIZE is handled reports its own size before it returns, once,
// and the window then stays as that move left it.
TEST_F(BackendContract, AMoveFromTheSizeHandlerReentersOnceAndSettles)
{
    Show();
    Events.Sizes.clear();
    std::size_t sizesWhenInnerMoveReturned = 0;
    Events.OnSize = [&] {
        // Only the first report asks for another move. The inner report finds two entries in the
        // list and leaves the window alone.
        if (Events.Sizes.size() == 1) {
            MoveWindow(Window, 20, 20, 300, 300, true);
            // Read straight after the inner call, this is 2 only if the inner report arrived
            // before that MoveWindow returned.
            sizesWhenInnerMoveReturned = Events.Sizes.size();
        }
    };
    MoveWindow(Window, 20, 20, 400, 400, true);
    user::LetEventsRun();
    EXPECT_EQ(sizesWhenInnerMoveReturned, 2u);
    ASSERT_EQ(Events.Sizes.size(), 2u);
    // The outer move comes first, as its report was stored before the hook ran: 20 + 400 = 420.
    // The inner one ends at 20 + 300 = 320, and the outer call must not put its own size back when
    // it resumes.
    EXPECT_EQ(Events.Sizes[0].OuterDuring, (RECT { 20, 20, 420, 420 }));
    EXPECT_EQ(Events.Sizes[1].OuterDuring, (RECT { 20, 20, 320, 320 }));
    ExpectReportsClient(Events.Sizes[1], Client());
    EXPECT_EQ(Outer(), (RECT { 20, 20, 320, 320 }));
}

// The size a hidden window was given is reported before MoveWindow returns, and not again
// when the window shows: only a change (such as a frame coming round it) is.
TEST_F(BackendContract, ASizeReportedBeforeShowingIsNotReportedAgain)
{
    ASSERT_TRUE(MoveWindow(Window, 30, 30, 300, 260, true));
    // The list was not cleared, so a count of one also requires that creating the window reported
    // no size.
    ASSERT_EQ(Events.Sizes.size(), 1u);
    EXPECT_EQ(Events.Sizes[0].OuterDuring, (RECT { 30, 30, 330, 290 }));
    Show();
    // The number of reports is left open here, because a frame may change the client size when the
    // window shows. Each further report must differ from the one before it.
    ExpectEachReportNew(Events.Sizes, Client());
    EXPECT_EQ(Outer(), (RECT { 30, 30, 330, 290 }));
}

// The resizing leaves a minimized window alone: it must be told apart by its kind.
TEST_F(BackendContract, MinimizingReportsItsKindAndRestoringTheClientSize)
{
    Show();
    const RECT client = Client();
    Events.Sizes.clear();
    user::Minimize(Window);
    ASSERT_EQ(Events.Sizes.size(), 1u);
    // Only the kind is checked: nothing here relies on the size that comes with a minimized
    // window.
    EXPECT_EQ(Events.Sizes[0].Kind, SIZE_MINIMIZED);
    user::Restore(Window);
    ASSERT_EQ(Events.Sizes.size(), 2u);
    // The client rectangle was read before minimizing, so restoring has to bring back the same
    // size, not just report some size.
    ExpectReportsClient(Events.Sizes[1], client);
}

TEST_F(BackendContract, DestroyWindowDeliversWmDestroyBeforeItReturns)
{
    Show();
    // No events are run between the call and the check of the flag, so a WM_DESTROY left waiting
    // in a queue would fail.
    EXPECT_TRUE(DestroyWindow(Window));
    EXPECT_TRUE(Events.Destroyed);
}

// --- Device contexts and pens -----------------------------------------------------------

TEST_F(BackendContract, SelectObjectGivesBackThePenSelectedBefore)
{
    Show();
    // Failed steps are gathered by name and compared with an empty list at the end, so that one
    // failure message names each step that broke.
    std::vector<std::string> broken;
    int paints = 0;
    Events.OnPaint = [&](HDC dc) {
        ++paints;
        const auto expect = [&](bool holds, const char* what) {
            if (!holds)
                broken.push_back(what);
        };
        HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
        HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 0, 0));
        expect(red != nullptr && dashed != nullptr && red != dashed, "two new pens");
        // The pen that was there first has to be kept: it is selected again at the end, which
        // takes the test's own pens out of the device context.
        HGDIOBJ original = SelectObject(dc, red);
        expect(original != nullptr, "the device context's own pen comes back");
        expect(Rectangle(dc, 10, 10, 30, 30), "Rectangle");
        // SelectObject works as an exchange, so each call answers with the pen of the call before:
        // red for dashed here, then dashed for the original.
        expect(SelectObject(dc, dashed) == red, "red comes back");
        MoveTo(dc, 5, 5);
        expect(LineTo(dc, 40, 5), "LineTo");
        expect(TextOut(dc, 5, 40, "1.5", 3), "TextOut");
        // This must come before the deletes. A pen should not be deleted while a device context
        // still has it selected.
        expect(SelectObject(dc, original) == dashed, "dashed comes back");
        expect(SelectObject(dc, original) == original, "selecting the selected pen gives it back");
        expect(DeleteObject(red), "red is released");
        expect(DeleteObject(dashed), "dashed is released");
    };
    user::PaintNow(Window);
    // The system may ask for more than one paint, so the handler makes and releases its pens each
    // time and the count is only a lower bound.
    EXPECT_GE(paints, 1);
    EXPECT_EQ(broken, std::vector<std::string> {});
}

TEST_F(BackendContract, InvalidateRectAsksForALaterPaint)
{
    Show();
    // Paints still due from showing the window are let through first, or they would be counted as
    // answers to InvalidateRect.
    user::LetPaintsArrive(Window);
    int paints = 0;
    Events.OnPaint = [&](HDC) { ++paints; };
    InvalidateRect(Window, nullptr, true);
    EXPECT_EQ(paints, 0) << "handlers never draw themselves: the paint comes later";
    user::LetPaintsArrive(Window);
    EXPECT_EQ(paints, 1);
}

// --- Menus ------------------------------------------------------------------------------

TEST_F(BackendContract, MenuChecksAreReadAndSetByCommandNumber)
{
    Show();
    ASSERT_EQ(GetMenu(Window), Menu);
    // An unchecked, enabled item has no state bits set, so the whole value can be compared. Where
    // only the check mark matters, the value is masked with MF_CHECKED.
    EXPECT_EQ(GetMenuState(Menu, ResizeCommand, MF_BYCOMMAND), MF_UNCHECKED);
    // The answer is the state before the call, not the one just set; the call that unchecks the
    // item below therefore gives MF_CHECKED.
    EXPECT_EQ(CheckMenuItem(Menu, ResizeCommand, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(GetMenuState(Menu, ResizeCommand, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(GetMenuState(Menu, OtherCommand, MF_BYCOMMAND), MF_UNCHECKED);

    // Choosing the checked item is a command like any other: only CheckMenuItem changes it.
    user::ChooseMenuItem(Window, MenuId, ResizeCommand);
    user::ChooseMenuItem(Window, MenuId, OtherCommand);
    // Exactly two commands, in the order chosen: the check mark neither swallows a choice nor adds
    // one.
    EXPECT_EQ(Events.Commands, (std::vector<UINT> { ResizeCommand, OtherCommand }));
    EXPECT_EQ(GetMenuState(Menu, ResizeCommand, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);

    EXPECT_EQ(CheckMenuItem(Menu, ResizeCommand, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(GetMenuState(Menu, ResizeCommand, MF_BYCOMMAND), MF_UNCHECKED);
}

// A greyed item cannot be chosen and keeps its check mark; enabled again, it can.
TEST_F(BackendContract, AGreyedItemCannotBeChosenUntilItIsEnabledAgain)
{
    Show();
    EXPECT_EQ(EnableMenuItem(Menu, ResizeCommand, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    CheckMenuItem(Menu, ResizeCommand, MF_BYCOMMAND | MF_CHECKED);
    // The check mark and the greying are separate bits of one state and are set by separate calls.
    // Each call leaves the other's bit as it was.
    EXPECT_EQ(GetMenuState(Menu, ResizeCommand, MF_BYCOMMAND), MF_CHECKED | MF_GRAYED);
    user::ChooseMenuItem(Window, MenuId, ResizeCommand);
    user::ChooseMenuItem(Window, MenuId, OtherCommand);
    // The choice of the greyed item left no trace, so the list starts with the second choice.
    EXPECT_EQ(Events.Commands, (std::vector<UINT> { OtherCommand }));
    // The item is checked as well, but EnableMenuItem answers only with the earlier enabled or
    // greyed part.
    EXPECT_EQ(EnableMenuItem(Menu, ResizeCommand, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(GetMenuState(Menu, ResizeCommand, MF_BYCOMMAND), MF_CHECKED);
    user::ChooseMenuItem(Window, MenuId, ResizeCommand);
    EXPECT_EQ(Events.Commands, (std::vector<UINT> { OtherCommand, ResizeCommand }));
    // A number that no item carries gets an answer of its own, so a caller can tell a missing item
    // from one that was enabled or greyed.
    EXPECT_EQ(EnableMenuItem(Menu, 999, MF_BYCOMMAND | MF_GRAYED), MENU_ITEM_NOT_FOUND);
}

// --- Between the steps of a long piece of work -------------------------------------------

// A long piece of work lets the window paint and hears of a quit between its steps; the
// quit is posted last here, as it stays posted until the next message loop runs.
TEST_F(BackendContract, DispatchingWaitingMessagesPaintsAndTellsOfAQuit)
{
    Show();
    // The paints owed for showing are used up before counting, so the one counted below is the one
    // asked for here.
    user::LetPaintsArrive(Window);
    int paints = 0;
    Events.OnPaint = [&](HDC) { ++paints; };
    InvalidateRect(Window, nullptr, true);
    // True means that the work may go on. The paint runs inside this call, which is why the count
    // can be checked straight after it.
    EXPECT_TRUE(DispatchWaitingMessages(Window, nullptr));
    EXPECT_EQ(paints, 1) << "the paint asked for came while the work waited";
    EXPECT_TRUE(DispatchWaitingMessages(Window, nullptr));
    EXPECT_EQ(paints, 1) << "nothing asked for, nothing painted";
    PostQuitMessage(0);
    // False is the sign to stop the work. It comes from the posted quit alone, as the two calls
    // before it gave true.
    EXPECT_FALSE(DispatchWaitingMessages(Window, nullptr));
}

TEST_F(BackendContract, ATimerTellsTheWindowUntilItIsKilled)
{
    Show();
    // SetTimer gives back the number it was asked to use, and the same number arrives in wParam
    // with each tick.
    EXPECT_EQ(SetTimer(Window, 5, 20), 5u);
    // Two ticks are awaited to show that the timer repeats without being set again.
    EXPECT_TRUE(user::WaitFor(Window, [&] { return Events.CountOf(WM_TIMER, 5) >= 2; }, 5000));
    EXPECT_TRUE(KillTimer(Window, 5));
    EXPECT_FALSE(KillTimer(Window, 5));
    // Ticks told before the timer was killed are dropped, so the wait below sees only later ones.
    // It lasts 200 against a period of 20, long enough for several ticks if the timer still ran.
    Events.Told.clear();
    EXPECT_FALSE(user::WaitFor(Window, [&] { return !Events.Told.empty(); }, 200));
}

// The settle after a drag of the frame asks whether a mouse button is held.
TEST_F(BackendContract, NoMouseButtonReadsAsHeldWhileNoneIsPressed)
{
    Show();
    // The top bit of GetAsyncKeyState says that the key is down now. The mask leaves out the low
    // bit, which may still tell of an earlier press.
    for (const int button : { VK_LBUTTON, VK_RBUTTON, VK_MBUTTON })
        EXPECT_EQ(GetAsyncKeyState(button) & 0x8000, 0) << button;
    EXPECT_EQ(GetAsyncKeyState(VK_F5), 0);
}

// A followed file is told of as it grows, is renamed over, goes and comes back; an ended
// watch tells nothing more.
TEST_F(BackendContract, AWatchedFileTellsOfEachChangeUntilTheWatchEnds)
{
    Show();
    // mkdtemp replaces the six X characters in place, so the name must be a writable string and is
    // the real folder name only after the call.
    std::string folder = (fs::temp_directory_path() / "plotrax-watch-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/growing.txt";
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before the next step. The later writes rely on this too.
    std::ofstream(path) << "1 2\n";
    // The number given back is what arrives in wParam of WM_FILECHANGED, and it is also what ends
    // the watch.
    const int watch = WatchFile(Window, path);
    ASSERT_GT(watch, 0);
    // Each step clears the list, makes one change and waits until this watch is told of. More than
    // one message is allowed, as a single change may be noticed in several parts, such as the file
    // being made and then written.
    const auto toldAfter = [&](const char* what, const std::function<void()>& change) {
        SCOPED_TRACE(what);
        Events.Told.clear();
        change();
        EXPECT_TRUE(user::WaitFor(Window, [&] { return Events.CountOf(WM_FILECHANGED, WPARAM(watch)) > 0; }, 5000));
    };
    toldAfter("appended", [&] { std::ofstream(path, std::ios::app) << "3 4\n"; });
    // The rename puts a different file under the same path. The append that follows it then shows
    // that the watch follows the path and not the file it began with.
    toldAfter("renamed over", [&] {
        std::ofstream(folder + "/new.txt") << "5 6\n";
        fs::rename(folder + "/new.txt", path);
    });
    toldAfter("appended after the rename", [&] { std::ofstream(path, std::ios::app) << "7 8\n"; });
    toldAfter("removed", [&] { fs::remove(path); });
    // The path had no file for a while. The watch has to survive that and tell of the new file
    // without being set again.
    toldAfter("made again", [&] { std::ofstream(path) << "9 10\n"; });
    UnwatchFile(Window, watch);
    // Messages that came before the watch ended are dropped, so anything found below could only
    // come from the append after it.
    Events.Told.clear();
    std::ofstream(path, std::ios::app) << "11 12\n";
    EXPECT_FALSE(user::WaitFor(Window, [&] { return !Events.Told.empty(); }, 200));
    fs::remove_all(folder);
}

TEST_F(BackendContract, AWatchedDescriptorTellsWhenBytesArrive)
{
    Show();
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // A descriptor is watched through its read end. It tells through the same message as a file
    // and is ended by the same call.
    const int watch = WatchDescriptor(Window, ends[0]);
    ASSERT_GT(watch, 0);
    // Nothing reads these four bytes, so the descriptor stays readable while the test waits.
    ASSERT_EQ(::write(ends[1], "1 2\n", 4), 4);
    EXPECT_TRUE(user::WaitFor(Window, [&] { return Events.CountOf(WM_FILECHANGED, WPARAM(watch)) > 0; }, 5000));
    // The watch ends before the pipe is closed. Otherwise it would be left with a descriptor
    // number that the system may give to the next file opened.
    UnwatchFile(Window, watch);
    ::close(ends[0]);
    ::close(ends[1]);
}

// --- Message boxes, the file dialog, strings and cursors --------------------------------

TEST_F(BackendContract, AMessageBoxShowsItsTextAndGivesIdOk)
{
    Show();
    // The text has letters of two bytes in UTF-8 and something that looks like a tag. It must be
    // shown character for character, not read as markup.
    const std::string text = "File /tmp/d\xc3\xa9j\xc3\xa0/x<b>.txt not found";
    // The answer is set up first because MessageBox does not return until the box is closed. The
    // file dialog and the dialogs below need the same order.
    user::AnswerNextMessageBox();
    EXPECT_EQ(MessageBox(Window, text.c_str(), "Error!", MB_OK | MB_ICONEXCLAMATION), IDOK);
    EXPECT_EQ(user::MessageBoxesShown(), (std::vector<user::ShownBox> { { text, "Error!" } }));
}

TEST_F(BackendContract, TheFileDialogGivesTheChosenPathOnOkAndLeavesTheBufferOnCancel)
{
    Show();
    std::string folder = (fs::temp_directory_path() / "plotrax-contract-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    // Spaces, letters outside ASCII and a capital extension must all come back unchanged in the
    // chosen path.
    const std::string chosen = folder + "/Run \xc3\xa9t\xc3\xa9 3.TXT";
    std::ofstream(chosen) << "1 2\n";

    // The string goes both ways: it holds the pattern on entry and the chosen path after OK. It is
    // set again before the second call, since the first one replaced it.
    std::string path = "*.*";
    user::AnswerNextFileDialog(chosen);
    EXPECT_TRUE(GetOpenFileName(Window, path));
    EXPECT_EQ(path, chosen);

    path = "*.*";
    user::AnswerNextFileDialog(std::nullopt);
    EXPECT_FALSE(GetOpenFileName(Window, path));
    EXPECT_EQ(path, "*.*");
    fs::remove_all(folder);
}

TEST_F(BackendContract, LoadStringCopiesAtMostSizeMinusOneCharacters)
{
    // Size counts the closing zero: 3 leaves room for "he", and 1 for nothing but the zero. An
    // empty string and an unknown number look the same to the caller, a count of 0 and an empty
    // text.
    const struct {
        UINT Id;
        int Size;
        int Count;
        const char* Text;
    } cases[] = { { 1, 11, 5, "hello" }, { 1, 3, 2, "he" }, { 1, 1, 0, "" }, { 2, 11, 0, "" }, { 99, 11, 0, "" } };
    for (const auto& c : cases) {
        char buffer[11];
        // The buffer starts full of x and without a zero, so the comparison holds only if
        // LoadString wrote the closing zero itself.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(LoadString(c.Id, buffer, c.Size), c.Count) << c.Id << "/" << c.Size;
        EXPECT_STREQ(buffer, c.Text) << c.Id << "/" << c.Size;
    }
}

TEST_F(BackendContract, MenusAndKeyTablesAreFoundByTheirNumberOrName)
{
    EXPECT_EQ(LoadMenu(999), nullptr);
    EXPECT_NE(LoadAccelerators("KEYS"), nullptr) << "the name in any case";
    EXPECT_EQ(LoadAccelerators("missing"), nullptr);
}

TEST_F(BackendContract, SetCursorGivesBackTheCursorShownBefore)
{
    HCURSOR wait = LoadCursor(IDC_WAIT);
    HCURSOR arrow = LoadCursor(IDC_ARROW);
    ASSERT_NE(wait, nullptr);
    ASSERT_NE(arrow, nullptr);
    // This needs the arrow to be the cursor when the test starts. The second call puts it back, so
    // the test leaves things as it found them.
    EXPECT_EQ(SetCursor(wait), arrow);
    EXPECT_EQ(SetCursor(arrow), wait);
}

// --- Dialogs ----------------------------------------------------------------------------

// Each control message the dialogs send, and its answer. The set-up step fills the
// controls; the user changes some; the OK response reads them back and ends the dialog.
TEST_F(BackendContract, DialogControlsAnswerTheMessagesTheDialogsSend)
{
    Show();
    std::vector<Answer> answers;
    // Answers without a text are stored with an empty one, which is how the expected list below
    // writes them.
    const auto note = [&](std::string what, LRESULT result, std::string text = {}) {
        answers.push_back({ std::move(what), result, std::move(text) });
    };

    // The form hands both steps to functions, so each can be written beside the user's step and
    // use the test's own variables. Setup runs first, then the user, then Reply after OK.
    struct Form : DialogHandler {
        std::function<void(HWND)> Setup, Reply;
        void SetupWindow(HWND dialog) override { Setup(dialog); }
        void Ok(HWND dialog) override { Reply(dialog); }
    } form;
    form.Setup = [&](HWND d) {
        // The text is set before the limit on purpose: its eight characters are more than the
        // limit of six, which holds for typing and does not cut what is already there.
        SendDlgItemMessage(d, RatioEdit, WM_SETTEXT, 0, LPARAM("12345678"));
        SendDlgItemMessage(d, RatioEdit, EM_LIMITTEXT, 6, 0);
        SendDlgItemMessage(d, PathField, WM_SETTEXT, 0, LPARAM("/home/ann/run 3.txt"));
        // Each add answers with the place the item takes at that moment. RED gets 0, BLUE goes
        // before it at 0, green between them at 1 since case is ignored, and Aqua first at 0. The
        // list ends as Aqua, BLUE, green, RED.
        for (const char* name : { "RED", "BLUE", "green", "Aqua" })
            note(std::string("sorted add ") + name, SendDlgItemMessage(d, SortedList, CB_ADDSTRING, 0, LPARAM(name)));
        for (const char* name : { "SOLID", "DOTS" })
            note(std::string("add ") + name, SendDlgItemMessage(d, PlainList, CB_ADDSTRING, 0, LPARAM(name)));
        note("nothing selected", SendDlgItemMessage(d, SortedList, CB_GETCURSEL, 0, 0));
        // CB_SELECTSTRING looks for a beginning in any case, and -1 starts the search at the top.
        // "gr" finds green at 2, and RED is then found at 3.
        note("select gr", SendDlgItemMessage(d, SortedList, CB_SELECTSTRING, WPARAM(-1), LPARAM("gr")));
        note("select RED", SendDlgItemMessage(d, SortedList, CB_SELECTSTRING, WPARAM(-1), LPARAM("RED")));
        // A search that finds nothing answers CB_ERR and selects nothing, as the next question
        // confirms.
        note("select none", SendDlgItemMessage(d, PlainList, CB_SELECTSTRING, WPARAM(-1), LPARAM("DASH")));
        note("plain still unselected", SendDlgItemMessage(d, PlainList, CB_GETCURSEL, 0, 0));
        note("select dots", SendDlgItemMessage(d, PlainList, CB_SELECTSTRING, WPARAM(-1), LPARAM("dots")));
        SendDlgItemMessage(d, FirstRadio, BM_SETCHECK, 1, 0);
        SendDlgItemMessage(d, SecondRadio, BM_SETCHECK, 0, 0);
    };
    std::string shownAtStart, shownPath, shownTyped;
    std::vector<LRESULT> checksAtStart;
    user::AnswerNextDialog(
        [&](HWND d) {
            shownAtStart = user::Shown(d, RatioEdit);
            shownPath = user::Shown(d, PathField);
            checksAtStart = { SendDlgItemMessage(d, FirstRadio, BM_GETCHECK, 0, 0),
                SendDlgItemMessage(d, SecondRadio, BM_GETCHECK, 0, 0) };
            // Typing takes the place of the eight characters there at the start; of the eight
            // typed, the first six stay.
            user::Type(d, RatioEdit, "abcdefgh");
            shownTyped = user::Shown(d, RatioEdit);
            user::Choose(d, SortedList, "blue");
            // Both radio buttons are of the automatic kind and in one group, so choosing the
            // second also clears the first. Reply reads both to see this.
            user::Click(d, SecondRadio);
        },
        IDOK);
    form.Reply = [&](HWND d) {
        // Room for the limit of six and the closing zero, so the whole text fits and the answer is
        // 6.
        char text[7] = {};
        const LRESULT whole = SendDlgItemMessage(d, RatioEdit, WM_GETTEXT, sizeof text, LPARAM(text));
        note("get text", whole, text);
        // Four bytes leave room for three and the zero. The answer is the number copied, 3, not
        // the length of the full text.
        char small[4] = {};
        const LRESULT cut = SendDlgItemMessage(d, RatioEdit, WM_GETTEXT, sizeof small, LPARAM(small));
        note("get text cut", cut, small);
        const LRESULT at = SendDlgItemMessage(d, SortedList, CB_GETCURSEL, 0, 0);
        note("selected", at);
        // The length leaves out the closing zero: "BLUE" gives 4 but needs five bytes.
        // CB_GETLBTEXT is not told the size of its buffer, so a caller must make sure of the room
        // beforehand.
        note("length", SendDlgItemMessage(d, SortedList, CB_GETLBTEXTLEN, WPARAM(at), 0));
        char item[16] = {};
        const LRESULT copied = SendDlgItemMessage(d, SortedList, CB_GETLBTEXT, WPARAM(at), LPARAM(item));
        note("item", copied, item);
        note("plain selected", SendDlgItemMessage(d, PlainList, CB_GETCURSEL, 0, 0));
        note("first radio", SendDlgItemMessage(d, FirstRadio, BM_GETCHECK, 0, 0));
        note("second radio", SendDlgItemMessage(d, SecondRadio, BM_GETCHECK, 0, 0));
        // The value given here is what DialogBox returns. Reply has to end the dialog itself, as
        // this form replaces the default OK response.
        EndDialog(d, IDOK);
    };

    EXPECT_EQ(DialogBox(Window, FormId, form), IDOK);
    EXPECT_EQ(shownAtStart, "12345678") << "a text set before its limit stands whole";
    EXPECT_EQ(shownPath, "/home/ann/run 3.txt");
    EXPECT_EQ(checksAtStart, (std::vector<LRESULT> { 1, 0 }));
    EXPECT_EQ(shownTyped, "abcdef") << "typing stops at the limit";
    EXPECT_EQ(answers,
        (std::vector<Answer> {
            { "sorted add RED", 0, "" },
            { "sorted add BLUE", 0, "" },
            { "sorted add green", 1, "" },
            { "sorted add Aqua", 0, "" },
            { "add SOLID", 0, "" },
            { "add DOTS", 1, "" },
            { "nothing selected", CB_ERR, "" },
            { "select gr", 2, "" },
            { "select RED", 3, "" },
            { "select none", CB_ERR, "" },
            { "plain still unselected", CB_ERR, "" },
            { "select dots", 1, "" },
            { "get text", 6, "abcdef" },
            { "get text cut", 3, "abc" },
            { "selected", 1, "" },
            { "length", 4, "" },
            { "item", 4, "BLUE" },
            { "plain selected", 1, "" },
            { "first radio", 0, "" },
            { "second radio", 1, "" },
        }));
}

// The limit counts bytes of UTF-8 as the program's buffers do, and neither typing nor a
// short buffer ever splits a character.
TEST_F(BackendContract, TheTypingLimitCountsBytesAndNoCutSplitsACharacter)
{
    Show();
    struct Form : DialogHandler {
        void SetupWindow(HWND dialog) override { SendDlgItemMessage(dialog, RatioEdit, EM_LIMITTEXT, 5, 0); }
        void Ok(HWND dialog) override
        {
            char text[6];
            Whole = SendDlgItemMessage(dialog, RatioEdit, WM_GETTEXT, sizeof text, LPARAM(text));
            WholeText = text;
            // Three bytes of room hold the first two-byte letter and half of the second. The half
            // is left out, so the answer is 2, not 3.
            char three[4];
            Cut = SendDlgItemMessage(dialog, RatioEdit, WM_GETTEXT, sizeof three, LPARAM(three));
            CutText = three;
            EndDialog(dialog, IDOK);
        }
        // -2 is none of the expected answers, so a result that was never written fails the checks.
        LRESULT Whole = -2, Cut = -2;
        std::string WholeText, CutText;
    } form;
    std::string typed;
    user::AnswerNextDialog(
        [&](HWND d) {
            // The three letters take 6 bytes against a limit of 5. The third would end at byte 6
            // and is refused whole, which leaves 4 bytes.
            user::Type(d, RatioEdit, "\xc3\xa9\xc3\xa9\xc3\xa9");  // three 2-byte characters
            typed = user::Shown(d, RatioEdit);
        },
        IDOK);
    EXPECT_EQ(DialogBox(Window, FormId, form), IDOK);
    EXPECT_EQ(typed, "\xc3\xa9\xc3\xa9");
    EXPECT_EQ(form.Whole, 4);
    EXPECT_EQ(form.WholeText, "\xc3\xa9\xc3\xa9");
    EXPECT_EQ(form.Cut, 2);
    EXPECT_EQ(form.CutText, "\xc3\xa9");
}

TEST_F(BackendContract, CancelEndsTheDialogWithoutItsOkResponse)
{
    Show();
    struct Form : DialogHandler {
        void Ok(HWND dialog) override
        {
            // Counting comes first and the default response then ends the dialog, so a wrongly
            // called Ok would show as a count and not as a dialog left open.
            ++Oks;
            DialogHandler::Ok(dialog);
        }
        int Oks = 0;
    } form;
    bool userSawIt = false;
    // The form sets nothing up, so the "1" the user sees is the text from the template. It also
    // proves that the dialog was really shown before it was cancelled.
    user::AnswerNextDialog([&](HWND d) { userSawIt = user::Shown(d, RatioEdit) == "1"; }, IDCANCEL);
    EXPECT_EQ(DialogBox(Window, FormId, form), IDCANCEL);
    EXPECT_TRUE(userSawIt);
    EXPECT_EQ(form.Oks, 0);
}

// EndDialog from the set-up step ends the dialog before anyone sees it.
TEST_F(BackendContract, EndDialogFromTheSetupStepGivesItsResultAtOnce)
{
    Show();
    struct Form : DialogHandler {
        // No user answer is prepared for this test, so the result must come from this call alone.
        void SetupWindow(HWND dialog) override { EndDialog(dialog, IDCANCEL); }
        void Ok(HWND) override { ++Oks; }
        int Oks = 0;
    } form;
    EXPECT_EQ(DialogBox(Window, FormId, form), IDCANCEL);
    EXPECT_EQ(form.Oks, 0);
}

TEST_F(BackendContract, TemplatesAreFoundByNameInAnyCaseOrByNumber)
{
    Show();
    struct Plain : DialogHandler {
    } handler;
    // One answer is enough, as only the first of the three calls opens a dialog.
    user::AnswerNextDialog([](HWND) {}, IDOK);
    EXPECT_EQ(DialogBox(Window, "NOTE", handler), IDOK);  // the default OK response ends it
    // A template that is not found gives -1, which is neither IDOK nor IDCANCEL, so a caller can
    // tell it from a user's answer.
    EXPECT_EQ(DialogBox(Window, 999, handler), -1);
    EXPECT_EQ(DialogBox(Window, "missing", handler), -1);
}

// --- Printer ----------------------------------------------------------------------------

// With no printer set up, the device entry is the default text and no printer device
// context comes from its empty fields.
TEST_F(BackendContract, WithoutAPrinterTheEntryIsTheDefaultAndCreateDCFails)
{
    char entry[81];
    std::memset(entry, 'x', sizeof entry);
    // The answer is the number of characters copied without the closing zero: 2 for the two
    // commas. A default too long for its buffer is cut to size minus one, as the four-byte case
    // shows.
    EXPECT_EQ(GetProfileString("windows", "device", ",,", entry, sizeof entry), 2);
    EXPECT_STREQ(entry, ",,");
    char cut[4];
    EXPECT_EQ(GetProfileString("windows", "device", "abcdef", cut, sizeof cut), 3);
    EXPECT_STREQ(cut, "abc");
    // An entry of two commas splits into three empty fields, and these are the three empty strings
    // passed here. The null answer is how a caller learns that there is nothing to print on.
    EXPECT_EQ(CreateDC("", "", "", nullptr), nullptr);
}

}  // namespace
