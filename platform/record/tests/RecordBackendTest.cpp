/*
 * Drives the platform functions as a program would, then compares the record, the fault list and
 * the backend's state with what should have come out. The fixture empties the backend before each
 * test, so ids start again at 1 and no script carries over. Two handlers hand control back to the
 * tests: the window handler through callbacks a test can swap midway, the dialog handler by
 * reading its controls when OK is pressed. Scripts must be queued before the call that uses them,
 * because the message loop and the dialogs run to their end inside that one call.
 */
#include "platform/Dialog.hpp"
#include "platform/FileDC.hpp"
#include "platform/Gdi.hpp"
#include "platform/Printer.hpp"
#include "platform/Resources.hpp"
#include "platform/Window.hpp"
#include "platform/record/Recorder.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace platform;
namespace rec = platform::record;

namespace {

constexpr int EditId = 10;
// WS_GROUP stands on RadioA and RadioC only, so the template's order makes two groups: A with B,
// and C with D.
constexpr int RadioA = 20, RadioB = 21, RadioC = 22, RadioD = 23;
constexpr int ComboId = 30;

// The table is a function-local static, so the reference given to RegisterResources stays valid
// through all the tests.
const ResourceTable& TestResources()
{
    // The tests rely on these numbers, and on what is absent as well: string 4, menu 7, menu item
    // 999 and dialog 999 must not be added. F6 stands for command 101 and Alt+X for command 202.
    // The edit's text "start" is exactly as long as the typing limit of 5 that TestDialog sets.
    static const ResourceTable table{
        .Menus = {{100,
                   {{"&File", 0, MF_POPUP, {{"&Open", 101, 0, {}}, {"", 0, MF_SEPARATOR, {}}}},
                    {"&Options", 0, MF_POPUP, {{"&Resize", 201, 0, {}}, {"&Ratio", 202, 0, {}}}}}}},
        .Accelerators = {{"Keys", {{VK_F6, false, 101}, {'X', true, 202}}}},
        .Dialogs = {{300,
                     "",
                     "Test",
                     0,
                     0,
                     0,
                     100,
                     80,
                     {{EditId, ControlKind::Edit, WS_TABSTOP, "start", 0, 0, 40, 10},
                      {RadioA, ControlKind::Button, BS_AUTORADIOBUTTON | WS_GROUP, "A", 0, 0, 0, 0},
                      {RadioB, ControlKind::Button, BS_AUTORADIOBUTTON, "B", 0, 0, 0, 0},
                      {RadioC, ControlKind::Button, BS_AUTORADIOBUTTON | WS_GROUP, "C", 0, 0, 0, 0},
                      {RadioD, ControlKind::Button, BS_AUTORADIOBUTTON, "D", 0, 0, 0, 0},
                      {ComboId, ControlKind::ComboBox, CBS_DROPDOWNLIST | CBS_SORT, "", 0, 0, 0, 0},
                      {IDOK, ControlKind::Button, BS_DEFPUSHBUTTON, "OK", 0, 0, 0, 0}}}},
        .Strings = {{3, "YELLOW"}},
        .Icons = {}};
    return table;
}

class RecordBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests that loop over cases call Reset again without registering the resources again, and
        // still open dialog 300. The registration therefore has to survive a Reset.
        rec::Reset();
        RegisterResources(TestResources());
    }
};

// A window handler that lets each test say what a message does.
struct TestWindow : WindowHandler {
    // May stay empty, in which case a paint draws nothing. The callbacks usually capture a test's
    // locals by reference, so they may only run while that test does.
    std::function<void(HDC)> OnPaint;
    std::function<void(HWND, UINT, WPARAM, LPARAM)> OnMessage;
    void Paint(HDC dc) override
    {
        if (OnPaint)
            OnPaint(dc);
    }
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (OnMessage)
            OnMessage(window, message, wParam, lParam);
        // WM_CLOSE has to go on to DefWindowProc, which is what destroys the window; answering 0
        // would leave it open. OnMessage has run by then, so a test sees WM_CLOSE while the window
        // is still alive.
        return message == WM_CLOSE ? DefWindowProc(window, message, wParam, lParam) : 0;
    }
};

// The handler must live as long as messages can still reach the window. The default outer size of
// 350 x 350 leaves a client area of 334 x 292: 350 - 2 * 8 wide and 350 - 50 - 8 high.
HWND MakeWindow(TestWindow& handler, int width = 350, int height = 350)
{
    return CreateWindow({"Test", WS_OVERLAPPED, 20, 20, width, height, LoadMenu(100), 1}, handler);
}

// The WM_SIZE deliveries since the last ClearCalls or Reset, for all windows together. Args[1] is
// the message, as a delivery is recorded as {window, message, wParam, lParam}.
std::vector<rec::Call> SizeMessages()
{
    std::vector<rec::Call> sizes;
    for (const auto& call : rec::CallsNamed({"HandleMessage"}))
        if (call.Args[1] == WM_SIZE)
            sizes.push_back(call);
    return sizes;
}

TEST_F(RecordBackend, PensAreSelectedRestoredAndDeletedHonestly)
{
    HDC dc = rec::CreateMemoryDC();
    HGDIOBJ stock = rec::SelectedPen(dc);
    ASSERT_EQ(stock, rec::StockPen(dc));
    EXPECT_EQ(rec::Pen(stock)->Color, RGB(0, 0, 0));

    HPEN red = CreatePen(PS_DASH, 1, RGB(255, 0, 0));
    EXPECT_EQ(rec::LivePenCount(), 1);
    EXPECT_EQ(SelectObject(dc, red), stock);
    MoveTo(dc, 1, 2);
    LineTo(dc, 30, 40);
    // The stock pen goes back in before the red one is deleted, since deleting a selected pen
    // would be a fault. SelectObject answers with the pen it took out.
    EXPECT_EQ(SelectObject(dc, stock), red);
    Rectangle(dc, 0, 0, 5, 5);
    EXPECT_TRUE(DeleteObject(red));

    EXPECT_EQ(rec::LivePenCount(), 0);
    EXPECT_EQ(rec::FaultCount(), 0);
    // Still the end of the LineTo: the Rectangle drawn after it does not move the current
    // position.
    EXPECT_EQ(rec::CurrentPosition(dc), (rec::Point{30, 40}));
    // The red pen is already deleted here, but objects are kept until Reset, so its id can still
    // be asked for.
    const int64_t d = rec::Id(dc), r = rec::Id(red), s = rec::Id(stock);
    // Red is 0x0000FF because a COLORREF holds red in its lowest byte. CreateMemoryDC and the
    // rec:: queries leave no entry of their own in the record.
    const std::vector<rec::Call> expected{
        {"CreatePen", {PS_DASH, 1, 0x0000FF}}, {"SelectObject", {d, r}},         {"MoveTo", {d, 1, 2}},
        {"LineTo", {d, 30, 40}},               {"SelectObject", {d, s}},         {"Rectangle", {d, 0, 0, 5, 5}},
        {"DeleteObject", {r}}};
    EXPECT_EQ(rec::Calls(), expected);
    // Each drawing call knows the pen it drew with.
    EXPECT_EQ(rec::CallsNamed({"LineTo"}).at(0).Pen, r);
    // Comparing calls with == leaves Pen out, so the pens are checked one by one. The rectangle
    // was drawn after the red pen had been taken out, hence the stock pen's id.
    EXPECT_EQ(rec::CallsNamed({"Rectangle"}).at(0).Pen, s);
    EXPECT_EQ(rec::PenById(r)->Style, PS_DASH);
    EXPECT_TRUE(rec::PenById(r)->Deleted);
}

TEST_F(RecordBackend, ACallMadeTimesOverIsRecordedAsThatManyCalls)
{
    HDC dc = rec::CreateMemoryDC();
    MoveTo(dc, 1, 2);
    // The last argument is a repeat count: 3 gives three equal records, while 0 records nothing
    // and still succeeds.
    EXPECT_TRUE(LineTo(dc, 7, 8, 3));
    EXPECT_TRUE(Rectangle(dc, 0, 0, 5, 5, 2));
    EXPECT_TRUE(LineTo(dc, 9, 9, 0));
    EXPECT_TRUE(Rectangle(dc, 1, 1, 2, 2, 0));
    const int64_t d = rec::Id(dc);
    const std::vector<rec::Call> expected{{"MoveTo", {d, 1, 2}},           {"LineTo", {d, 7, 8}},
                                          {"LineTo", {d, 7, 8}},           {"LineTo", {d, 7, 8}},
                                          {"Rectangle", {d, 0, 0, 5, 5}},  {"Rectangle", {d, 0, 0, 5, 5}}};
    EXPECT_EQ(rec::Calls(), expected);
    // The LineTo to 9, 9 with a count of 0 has not moved the position either.
    EXPECT_EQ(rec::CurrentPosition(dc), (rec::Point{7, 8}));
    // On a deleted context each of them is a fault, and the call fails.
    DeleteDC(dc);
    // Clears the faults too, so the counts below belong to the next call alone.
    rec::ClearCalls();
    // A count of 2 is recorded twice and reported twice, even though the context is gone.
    EXPECT_FALSE(LineTo(dc, 1, 1, 2));
    EXPECT_EQ(rec::CallsNamed({"LineTo"}).size(), 2u);
    EXPECT_EQ(rec::FaultCount(), 2);
}

TEST_F(RecordBackend, PenMisusesAreFaults)
{
    struct Case {
        const char* Name;
        // False is the expected answer in every case. Most return the refused call's own result,
        // but deleting a context with its pen out is negated: that DeleteDC succeeds and still
        // leaves a fault.
        std::function<bool(HDC dc, HPEN pen)> Misuse;  // gives what the failing call answered
    };
    const Case cases[] = {
        {"delete while selected", [](HDC dc, HPEN pen) { SelectObject(dc, pen); return DeleteObject(pen); }},
        {"delete twice", [](HDC, HPEN pen) { DeleteObject(pen); return DeleteObject(pen); }},
        {"delete the stock pen", [](HDC dc, HPEN) { return DeleteObject(rec::StockPen(dc)); }},
        {"select a deleted pen", [](HDC dc, HPEN pen) { DeleteObject(pen); return SelectObject(dc, pen) != nullptr; }},
        {"draw on a deleted dc", [](HDC dc, HPEN) { DeleteDC(dc); return LineTo(dc, 1, 1); }},
        {"delete a dc with its pen out", [](HDC dc, HPEN pen) { SelectObject(dc, pen); return !DeleteDC(dc); }},
        {"delete a dc twice", [](HDC dc, HPEN) { DeleteDC(dc); return DeleteDC(dc); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh start for each case lets the count be exactly 1. In "delete twice", for example,
        // the first delete is proper and only the second one counts.
        rec::Reset();
        HDC dc = rec::CreateMemoryDC();
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
        EXPECT_FALSE(c.Misuse(dc, pen));
        EXPECT_EQ(rec::FaultCount(), 1);
    }
}

TEST_F(RecordBackend, PaintGivesAFreshDcAndCatchesAPenLeftSelected)
{
    TestWindow handler;
    HWND window = MakeWindow(handler);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HDC painted = nullptr;
    handler.OnPaint = [&](HDC dc) {
        painted = dc;
        EXPECT_EQ(rec::SelectedPen(dc), rec::StockPen(dc));
        // Leaves the pen selected on purpose. PaintNow deletes the context after the handler
        // returns, and that deletion is the one fault expected below.
        SelectObject(dc, pen);
    };
    InvalidateRect(window, nullptr, true);
    EXPECT_TRUE(rec::PaintPending(window));
    const int64_t dcId = rec::PaintNow(window);
    EXPECT_EQ(dcId, rec::Id(painted));
    EXPECT_FALSE(rec::PaintPending(window));
    EXPECT_EQ(rec::FaultCount(), 1);
    // A null rectangle is recorded as whole = 1 with no coordinates after it; the second 1 is the
    // erase flag.
    EXPECT_EQ(rec::CallsNamed({"InvalidateRect"}).at(0), (rec::Call{"InvalidateRect", {rec::Id(window), 1, 1}}));
}

TEST_F(RecordBackend, MoveWindowReportsOneSizeOnlyWhenTheSizeChanges)
{
    TestWindow handler;
    HWND window = MakeWindow(handler);
    ShowWindow(window, SW_SHOWNORMAL);
    // The first show reports the size because none has been reported yet; the second finds the
    // same client size and stays silent.
    ShowWindow(window, SW_SHOWNORMAL);
    ASSERT_EQ(SizeMessages().size(), 1u) << "showing again at the same size reports nothing";
    rec::ClearCalls();

    // The handler checks that the new size is in place when WM_SIZE arrives.
    std::vector<RECT> seen;
    // GetClientRect is recorded as well, so the record holds more than the move and its WM_SIZE;
    // that is why only the first two entries are checked by name below.
    handler.OnMessage = [&](HWND w, UINT message, WPARAM, LPARAM lParam) {
        if (message != WM_SIZE)
            return;
        RECT client;
        GetClientRect(w, client);
        EXPECT_EQ(LOWORD(lParam), client.right);
        EXPECT_EQ(HIWORD(lParam), client.bottom);
        seen.push_back(client);
    };
    EXPECT_TRUE(MoveWindow(window, 20, 20, 400, 300, true));
    ASSERT_EQ(seen.size(), 1u);
    // An outer size of 400 x 300 gives a client area of 384 x 242.
    EXPECT_EQ(seen[0], (RECT{0, 0, 400 - 2 * rec::FrameSide, 300 - rec::FrameTop - rec::FrameBottom}));
    const auto calls = rec::Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].Name, "MoveWindow");
    EXPECT_EQ(calls[1].Name, "HandleMessage") << "WM_SIZE arrives before MoveWindow returns";

    MoveWindow(window, 50, 60, 400, 300, true);  // moved, same size
    EXPECT_EQ(seen.size(), 1u);
    RECT outer;
    GetWindowRect(window, outer);
    EXPECT_EQ(outer, (RECT{50, 60, 450, 360}));

    // A handler that resizes on WM_SIZE re-enters once and then settles.
    handler.OnMessage = [&](HWND w, UINT message, WPARAM, LPARAM) {
        if (message == WM_SIZE)
            MoveWindow(w, 50, 60, 200, 200, true);
    };
    rec::ClearCalls();
    // The user's 500 x 500 sends the first WM_SIZE. The handler's move to 200 x 200 sends the
    // second from inside it, and the move made in answer to that one changes no size, so it sends
    // nothing. That makes two messages and two moves.
    rec::ResizeByUser(window, 500, 500);
    EXPECT_EQ(SizeMessages().size(), 2u);
    EXPECT_EQ(rec::CallsNamed({"MoveWindow"}).size(), 2u);
    GetWindowRect(window, outer);
    EXPECT_EQ(outer, (RECT{50, 60, 250, 260}));

    // Without this the handler above would answer the WM_SIZE of Minimize with a move of its own.
    handler.OnMessage = nullptr;
    rec::ClearCalls();
    rec::Minimize(window);
    // Moving a minimized window changes its rectangle silently, so the only size message left is
    // the one from Minimize, with a 0 x 0 client.
    MoveWindow(window, 50, 60, 300, 300, true);
    const auto minimized = SizeMessages();
    ASSERT_EQ(minimized.size(), 1u);
    EXPECT_EQ(minimized[0].Args[2], int64_t(SIZE_MINIMIZED));
    EXPECT_EQ(minimized[0].Args[3], 0);
}

TEST_F(RecordBackend, CloseDestroysOnceAndTheLoopEndsWithTheQuitCode)
{
    TestWindow handler;
    HWND window = MakeWindow(handler);
    int destroyed = 0;
    handler.OnMessage = [&](HWND, UINT message, WPARAM, LPARAM) {
        if (message == WM_DESTROY) {
            ++destroyed;
            PostQuitMessage(0);
        }
    };
    ShowWindow(window, SW_SHOWNORMAL);
    // The table is registered as "Keys": names are matched without regard to case.
    HACCEL keys = LoadAccelerators("KEYS");
    ASSERT_NE(keys, nullptr);
    int painted = 0;
    handler.OnPaint = [&](HDC) { ++painted; };
    // The first step sends command 101, after which the loop gives the paint pending since
    // ShowWindow. The second goes from WM_CLOSE through DefWindowProc to WM_DESTROY, where the
    // handler posts the quit, so the third must never run.
    rec::ScriptMessageLoop([&] { EXPECT_TRUE(rec::PressKey(window, VK_F6, false)); });
    rec::ScriptMessageLoop([&] { rec::CloseByUser(window); });
    rec::ScriptMessageLoop([] { ADD_FAILURE() << "runs after the quit"; });

    EXPECT_EQ(RunMessageLoop(window, keys), 0);
    EXPECT_EQ(rec::QuitCode(), 0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(painted, 1) << "the pending paint of the first show, once";
    EXPECT_FALSE(rec::IsWindowAlive(window));
    // Entry 0 is the WM_SIZE of the first show. Paints are recorded under their own name and do
    // not shift the index.
    EXPECT_EQ(rec::CallsNamed({"HandleMessage"}).at(1), (rec::Call{"HandleMessage", {rec::Id(window), WM_COMMAND, 101, 0}}));

    // Destroying the window again is a fault and delivers no second WM_DESTROY.
    DestroyWindow(window);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(rec::FaultCount(), 1);
}

TEST_F(RecordBackend, MessageLoopWithoutQuitIsAFault)
{
    rec::ScriptMessageLoop([] {});
    // The single step posts no quit, so the steps run out and the loop gives up with -1.
    EXPECT_EQ(RunMessageLoop(nullptr, nullptr), -1);
    EXPECT_EQ(rec::FaultCount(), 1);
}

TEST_F(RecordBackend, MenusStringsAndCursors)
{
    TestWindow handler;
    HWND window = MakeWindow(handler);
    HMENU menu = GetMenu(window);
    EXPECT_EQ(GetMenuState(menu, 201, MF_BYCOMMAND), MF_UNCHECKED);
    // CheckMenuItem answers with the state before the change, so each result here shows what the
    // previous call left behind.
    EXPECT_EQ(CheckMenuItem(menu, 201, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_TRUE(rec::MenuItemChecked(window, 201));
    EXPECT_EQ(CheckMenuItem(menu, 201, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    EXPECT_FALSE(rec::MenuItemChecked(window, 201));
    EXPECT_EQ(CheckMenuItem(menu, 202, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_TRUE(rec::MenuItemChecked(window, 202));
    EXPECT_EQ(GetMenuState(menu, 999, MF_BYCOMMAND), MENU_ITEM_NOT_FOUND);
    EXPECT_EQ(CheckMenuItem(menu, 999, MF_CHECKED), MENU_ITEM_NOT_FOUND);
    EXPECT_EQ(LoadMenu(7), nullptr);

    struct Row {
        UINT Id;
        int Size;
        int Count;
        const char* Text;
    };
    // The size counts the terminator: 4 leaves room for "YEL" and 1 only for the end of the text.
    // String 4 does not exist, and the buffer is still emptied.
    for (const Row& row : {Row{3, 32, 6, "YELLOW"}, Row{3, 4, 3, "YEL"}, Row{3, 1, 0, ""}, Row{4, 32, 0, ""}}) {
        char buffer[32] = "garbage";
        EXPECT_EQ(LoadString(row.Id, buffer, row.Size), row.Count) << row.Id << "/" << row.Size;
        EXPECT_STREQ(buffer, row.Text);
    }
    // With a size of 0 there is no room even for a terminator, so nothing may be written.
    char untouched[4] = "abc";
    EXPECT_EQ(LoadString(3, untouched, 0), 0);
    EXPECT_STREQ(untouched, "abc");

    EXPECT_EQ(rec::CurrentCursor(), IDC_ARROW);
    SetCursor(LoadCursor(IDC_WAIT));
    EXPECT_EQ(rec::CurrentCursor(), IDC_WAIT);
    SetCursor(LoadCursor(IDC_ARROW));
    // SetCursor is recorded with the IDC_ number, not with the handle's id as other calls are.
    EXPECT_EQ(rec::CallsNamed({"SetCursor"}), (std::vector<rec::Call>{{"SetCursor", {IDC_WAIT}}, {"SetCursor", {IDC_ARROW}}}));

    EXPECT_EQ(MessageBox(window, "No file", "Error!", MB_OK | MB_ICONEXCLAMATION), IDOK);
    // MB_OK is 0, so the flags are MB_ICONEXCLAMATION alone, 0x30.
    EXPECT_EQ(rec::CallsNamed({"MessageBox"}).at(0), (rec::Call{"MessageBox", {rec::Id(window), 0x30}, {"No file", "Error!"}}));
    EXPECT_EQ(rec::FaultCount(), 0);
}

// A dialog handler like the program's: sets the controls up, reads them back on OK, and
// refuses an empty text.
struct TestDialog : DialogHandler {
    std::string Typed;
    std::string Chosen;
    bool BChecked = false;
    int OkPresses = 0;
    // Sends exactly seven messages. A test below finds the WM_GETTEXT of Ok at index 7 of the
    // record, so adding or removing one here shifts that index.
    void SetupWindow(HWND dialog) override
    {
        SendDlgItemMessage(dialog, EditId, EM_LIMITTEXT, 5, 0);
        for (const char* item : {"RED", "blue", "GREEN", "BLACK"})
            SendDlgItemMessage(dialog, ComboId, CB_ADDSTRING, 0, LPARAM(item));
        // A start of -1 searches from the first item, by prefix and without regard to case. "gr"
        // finds GREEN, at index 2 once the list is sorted as BLACK, blue, GREEN, RED.
        SendDlgItemMessage(dialog, ComboId, CB_SELECTSTRING, WPARAM(-1), LPARAM("gr"));
        SendDlgItemMessage(dialog, RadioA, BM_SETCHECK, 1, 0);
    }
    void Ok(HWND dialog) override
    {
        ++OkPresses;
        char text[16];
        SendDlgItemMessage(dialog, EditId, WM_GETTEXT, sizeof text, LPARAM(text));
        // Returning without EndDialog is the refusal: the dialog stays open and Typed and Chosen
        // keep their old values.
        if (text[0] == '\0')
            return;
        Typed = text;
        // Counts on an item being selected, which SetupWindow has seen to.
        const LRESULT at = SendDlgItemMessage(dialog, ComboId, CB_GETCURSEL, 0, 0);
        std::string item(size_t(SendDlgItemMessage(dialog, ComboId, CB_GETLBTEXTLEN, WPARAM(at), 0)), '\0');
        // CB_GETLBTEXTLEN leaves out the terminator that CB_GETLBTEXT writes, hence one byte more:
        // 5 for "blue".
        std::vector<char> buffer(item.size() + 1);
        SendDlgItemMessage(dialog, ComboId, CB_GETLBTEXT, WPARAM(at), LPARAM(buffer.data()));
        Chosen = buffer.data();
        BChecked = SendDlgItemMessage(dialog, RadioB, BM_GETCHECK, 0, 0) == 1;
        EndDialog(dialog, IDOK);
    }
};

TEST_F(RecordBackend, ScriptedDialogPlaysTheUserWithinTheControlsRules)
{
    TestWindow owner;
    HWND window = MakeWindow(owner);
    ASSERT_NE(LoadAccelerators("Keys"), nullptr);
    // No message loop runs here, so the key is looked up in the table loaded last. This shows that
    // the key works before the dialog opens and makes it dead.
    ASSERT_TRUE(rec::PressKey(window, VK_F6, false));
    TestDialog handler;
    // Only queued here; the actions run inside DialogBox, after SetupWindow and before OK is
    // pressed.
    rec::ScriptDialog(
        [&](HWND dialog) {
            EXPECT_EQ(rec::ControlText(dialog, EditId), "start");
            EXPECT_EQ(rec::ComboItems(dialog, ComboId), (std::vector<std::string>{"BLACK", "blue", "GREEN", "RED"}));
            EXPECT_EQ(rec::ComboSelection(dialog, ComboId), 2);
            EXPECT_EQ(rec::TextLimit(dialog, EditId), 5);
            rec::TypeText(dialog, EditId, "1234567");
            EXPECT_EQ(rec::ControlText(dialog, EditId), "12345");
            rec::ChooseComboItem(dialog, ComboId, "blue");
            rec::ClickButton(dialog, RadioC);  // another group: A stays checked
            EXPECT_TRUE(rec::ButtonChecked(dialog, RadioA));
            rec::ClickButton(dialog, RadioB);
            EXPECT_FALSE(rec::ButtonChecked(dialog, RadioA));
            EXPECT_TRUE(rec::ButtonChecked(dialog, RadioC));
            EXPECT_FALSE(rec::PressKey(window, VK_F6, false)) << "keys are dead in a modal dialog";
        },
        IDOK);
    EXPECT_EQ(DialogBox(window, 300, handler), IDOK);
    EXPECT_EQ(handler.Typed, "12345");
    EXPECT_EQ(handler.Chosen, "blue");
    EXPECT_TRUE(handler.BChecked);
    EXPECT_EQ(rec::FaultCount(), 0);
    const auto gets = rec::CallsNamed({"SendDlgItemMessage"});
    // Index 7 is the first message Ok sends, after the seven of SetupWindow. The helpers that play
    // the user record no SendDlgItemMessage.
    EXPECT_EQ(gets.at(7).Texts, (std::vector<std::string>{"12345"})) << rec::Describe(gets.at(7));
}

TEST_F(RecordBackend, SortedComboKeepsItsSelectionOnTheSameItem)
{
    DialogHandler plain;
    rec::ScriptDialog(
        [](HWND d) {
            // Gives back the message's own answer: the index where an item was added or found, or
            // CB_ERR.
            const auto send = [d](UINT message, WPARAM wParam, const char* text) {
                return SendDlgItemMessage(d, ComboId, message, wParam, LPARAM(text));
            };
            EXPECT_EQ(send(CB_ADDSTRING, 0, "RED"), 0);
            EXPECT_EQ(send(CB_SELECTSTRING, WPARAM(-1), "r"), 0);
            EXPECT_EQ(send(CB_ADDSTRING, 0, "blue"), 0) << "sorted without regard to case";
            EXPECT_EQ(rec::ComboSelection(d, ComboId), 1) << "the selection moves with RED";
            // The list is now blue, RED, Red. Items equal but for their case keep the order in
            // which they were added.
            EXPECT_EQ(send(CB_ADDSTRING, 0, "Red"), 2) << "after the equal item";
            // The start index itself is looked at last: from 1 the search begins at 2 and finds
            // Red, and from 2 it wraps past blue to RED at 1.
            EXPECT_EQ(send(CB_SELECTSTRING, 1, "re"), 2) << "searches after the start";
            EXPECT_EQ(send(CB_SELECTSTRING, 2, "re"), 1) << "and wraps round";
            EXPECT_EQ(send(CB_SELECTSTRING, WPARAM(-1), "GREEN"), CB_ERR);
            EXPECT_EQ(rec::ComboSelection(d, ComboId), 1) << "a failed search keeps the selection";
            // Three items have the indexes 0 to 2, so 3 is one past the end: it gives an error but
            // no fault.
            EXPECT_EQ(send(CB_GETLBTEXTLEN, 3, nullptr), CB_ERR);
            EXPECT_EQ(rec::ComboItems(d, ComboId), (std::vector<std::string>{"blue", "RED", "Red"}));
        },
        IDCANCEL);
    DialogBox(nullptr, 300, plain);
    EXPECT_EQ(rec::FaultCount(), 0);
}

TEST_F(RecordBackend, DialogEndsAsScriptedOrCancelled)
{
    struct Case {
        const char* Name;
        bool Scripted;
        std::function<void(HWND)> Actions;
        int Button;
        int Result;
        int OkPresses;
    };
    // In the last row the actions press OK twice and the second press ends the dialog. The
    // scripted button is then not pressed any more, so the handler counts 2 presses and not 3.
    const Case cases[] = {
        {"unscripted", false, nullptr, IDOK, IDCANCEL, 0},
        {"cancel", true, [](HWND d) { rec::TypeText(d, EditId, "x"); }, IDCANCEL, IDCANCEL, 0},
        {"ok refused then cancelled", true, [](HWND d) { rec::TypeText(d, EditId, ""); }, IDOK, IDCANCEL, 1},
        {"ok refused, fixed, ok again",
         true,
         [](HWND d) {
             rec::TypeText(d, EditId, "");
             rec::ClickButton(d, IDOK);
             EXPECT_FALSE(rec::DialogEnded(d));
             rec::TypeText(d, EditId, "y");
             rec::ClickButton(d, IDOK);
             EXPECT_TRUE(rec::DialogEnded(d));
         },
         IDOK, IDOK, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        rec::Reset();
        TestDialog handler;
        if (c.Scripted)
            rec::ScriptDialog(c.Actions, c.Button);
        EXPECT_EQ(DialogBox(nullptr, 300, handler), c.Result);
        EXPECT_EQ(handler.OkPresses, c.OkPresses);
        // Args[2] is the message. Since the limit is the first thing SetupWindow sends, finding it
        // at index 0 proves that the setup ran, even unscripted.
        EXPECT_EQ(rec::CallsNamed({"SendDlgItemMessage"}).at(0).Args[2], EM_LIMITTEXT) << "set up in every case";
        EXPECT_EQ(rec::FaultCount(), 0);
    }
}

TEST_F(RecordBackend, DialogMisusesAreFaults)
{
    DialogHandler plain;
    // A missing template, by number or by name, is answered with -1 and is not counted as a fault.
    EXPECT_EQ(DialogBox(nullptr, 999, plain), -1);
    EXPECT_EQ(DialogBox(nullptr, "ABOUT", plain), -1);
    EXPECT_EQ(rec::FaultCount(), 0);

    HWND kept = nullptr;
    rec::ScriptDialog(
        [&](HWND dialog) {
            kept = dialog;
            // Control 77 is not in the template, and an edit does not take a combo box message:
            // one fault each.
            EXPECT_EQ(SendDlgItemMessage(dialog, 77, WM_SETTEXT, 0, LPARAM("x")), 0);
            SendDlgItemMessage(dialog, EditId, CB_ADDSTRING, 0, LPARAM("x"));
        },
        IDOK);
    EXPECT_EQ(DialogBox(nullptr, 300, plain), IDOK);
    EXPECT_EQ(rec::FaultCount(), 2);
    // The dialog has ended, but its handle can still be used until Reset. Both late calls are
    // reported, which takes the running count from 2 to 4.
    SendDlgItemMessage(kept, EditId, WM_SETTEXT, 0, LPARAM("late"));
    EndDialog(kept, IDOK);
    EXPECT_EQ(rec::FaultCount(), 4);
}

TEST_F(RecordBackend, FileDialogAnswersInTurnAndCancelKeepsThePath)
{
    rec::ScriptFileDialog("/data/a.dat");
    rec::ScriptFileDialog(std::nullopt);
    std::string path = "*.*";
    EXPECT_TRUE(GetOpenFileName(nullptr, path));
    EXPECT_EQ(path, "/data/a.dat");
    path = "*.*";
    // Cancel leaves the path as it was given, so the caller's pattern is still there for another
    // try.
    EXPECT_FALSE(GetOpenFileName(nullptr, path));
    EXPECT_EQ(path, "*.*");
    EXPECT_FALSE(GetOpenFileName(nullptr, path)) << "unscripted is Cancel";
    EXPECT_EQ(rec::CallsNamed({"GetOpenFileName"}).at(0).Texts, (std::vector<std::string>{"*.*", "/data/a.dat"}));
}

TEST_F(RecordBackend, ProfileAndPrinterAnswerAsScripted)
{
    char buffer[16];
    EXPECT_EQ(GetProfileString("windows", "device", "", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    rec::SetProfileString("Windows", "Device", "PDF,cups,lp0");
    // The entry was set as "Windows" and "Device", so case does not matter. The count of 12 leaves
    // out the terminator; a size of 4 below gives 3 characters and the terminator.
    EXPECT_EQ(GetProfileString("windows", "device", "", buffer, sizeof buffer), 12);
    EXPECT_STREQ(buffer, "PDF,cups,lp0");
    EXPECT_EQ(GetProfileString("windows", "device", "", buffer, 4), 3);
    EXPECT_STREQ(buffer, "PDF");

    HDC printer = CreateDC("cups", "PDF", "lp0", nullptr);
    ASSERT_NE(printer, nullptr);
    EXPECT_TRUE(rec::IsPrinterDC(printer));
    EXPECT_EQ(CreateDC("cups", "", "lp0", nullptr), nullptr);
    // Holds for one CreateDC only; the next one succeeds again.
    rec::ScriptCreateDC(false);
    EXPECT_EQ(CreateDC("cups", "PDF", "lp0", nullptr), nullptr);
    EXPECT_NE(CreateDC("cups", "PDF", "lp0", nullptr), nullptr) << "the script was used up";

    // Waits for an escape of its own kind: the STARTDOC in between still gives 1 and does not use
    // it up.
    rec::ScriptEscape(NEWFRAME, -1);
    EXPECT_EQ(Escape(printer, STARTDOC, 7, "Plotrax and more", nullptr), 1);
    EXPECT_EQ(Escape(printer, NEWFRAME, 0, nullptr, nullptr), -1);
    EXPECT_EQ(Escape(printer, NEWFRAME, 0, nullptr, nullptr), 1);
    // The count of 7 cuts the text, so only its first seven characters are recorded.
    EXPECT_EQ(rec::CallsNamed({"Escape"}).at(0), (rec::Call{"Escape", {rec::Id(printer), STARTDOC, 7}, {"Plotrax"}}));
    EXPECT_TRUE(DeleteDC(printer));
    // The printer's context is already deleted, so the escape fails and is the only fault so far.
    EXPECT_LE(Escape(printer, ENDDOC, 0, nullptr, nullptr), 0);
    EXPECT_EQ(rec::FaultCount(), 1);

    EXPECT_EQ(CreateFileDC("out.txt", 10, 10), nullptr);
    EXPECT_EQ(CreateFileDC("out.PNG", 0, 10), nullptr);
    // The ending is matched without regard to case; the call before it failed for its width of 0.
    HDC file = CreateFileDC("out.PNG", 10, 10);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(DeleteDC(file));
    // A format named outright takes the place of the ending.
    EXPECT_EQ(CreateFileDC("", 10, 10, 1, PictureFormat::Svg), nullptr);
    // The same path was refused above, where its ending had to tell the format.
    HDC named = CreateFileDC("out.txt", 10, 10, 1, PictureFormat::Svg);
    ASSERT_NE(named, nullptr);
    EXPECT_TRUE(DeleteDC(named));
    // Standard output has no file ending to go by, so a call without a format gives no context.
    EXPECT_EQ(CreateStandardOutputDC(PictureFormat::None, 10, 10), nullptr);
    HDC standardOutput = CreateStandardOutputDC(PictureFormat::Pdf, 10, 10);
    ASSERT_NE(standardOutput, nullptr);
    EXPECT_TRUE(DeleteDC(standardOutput));
}

}  // namespace
