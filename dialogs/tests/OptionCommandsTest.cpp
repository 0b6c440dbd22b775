/*
 * Runs the option commands against a recorded main window, with scripts playing the user in the
 * dialogs they open. The window answers WM_SIZE with ResizeOnSizeNotification, using the same
 * record, settings and request that the tests pass to the commands, so a command that moves the
 * window also comes back through that handler. Afterwards the tests compare recorded calls, stored
 * values and the window's rectangle. A script must be registered before its command, since the
 * command does not return until the dialog has closed.
 */
#include "dialogs/OptionCommands.hpp"

#include "dialogs/ResizeToAspect.hpp"
#include "dialogs/tests/RecordedMainWindow.hpp"
#include "dialogs/tests/TestResources.hpp"
#include "platform/Window.hpp"
#include "platform/record/Recorder.hpp"
#include "resources/PlotraxResources.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace dialogs {
namespace {

using namespace platform;
namespace record = platform::record;

// The positions serve as expected selection indexes further down: RED is 8, LT. BLUE is 5 and
// POINTS is 2.
const std::vector<std::string> SortedColors { "AQUAMARINE", "BLUE", "BROWN", "CYAN", "GREEN",
                                              "LT. BLUE", "MAGENTA", "PURPLE", "RED", "YELLOW" };
const std::vector<std::string> Styles { "BOTH", "LINE", "POINTS" };

// Holds the state the commands work on and passes size notifications to the resizing code; other
// messages get the default handling.
class MainWindow : public WindowHandler {
public:
    data::PlotRecord Record;
    AspectSettings Settings;
    ResizeRequest Request;

    // Nothing is drawn, because the tests look for InvalidateRect calls and not for painted
    // output.
    void Paint(HDC) override {}
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SIZE) {
            ResizeOnSizeNotification(window, wParam, Record.WorldBounds, Settings, Request);
            return 0;
        }
        return DefWindowProc(window, message, wParam, lParam);
    }
};

class OptionCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The commands receive the record and not a window handle, so the handle has to be stored
        // there first.
        Main.Record.Window = test::ShowMainWindow(Main);
    }

    HWND Window() const { return Main.Record.Window; }
    bool ItemChecked() const { return record::MenuItemChecked(Window(), resources::Command::ResizeToAspect); }

    RECT Outer() const
    {
        RECT rect;
        GetWindowRect(Window(), rect);
        return rect;
    }

    // Appends a data set without points, in RED and BOTH, and returns the attributes of that new
    // last entry so a test can watch them change.
    data::DataSetAttributes& AddDataSet(std::string path)
    {
        EXPECT_TRUE(Main.Record.DataSets.Append(std::make_unique<data::DataSet>(data::Points {}, "RED", "BOTH", path)));
        return Main.Record.DataSets.At(Main.Record.DataSets.Count() - 1).Attributes;
    }

    static std::size_t Count(std::string_view name) { return record::CallsNamed({ name }).size(); }

    MainWindow Main;
};

TEST_F(OptionCommandsTest, ToggleTwiceMarksThenUnmarksAndRepaintsEachTime)
{
    // The window starts 350 by 350 and the ratio is 1 to 1, so marking the item moves the window
    // to the size it already has. Unmarking it makes no move but still repaints, which gives three
    // calls and then two.
    ToggleResizeCommand(Main.Record, Main.Settings, Main.Request);
    EXPECT_TRUE(ItemChecked());
    ToggleResizeCommand(Main.Record, Main.Settings, Main.Request);
    EXPECT_FALSE(ItemChecked());

    const auto calls = record::CallsNamed({ "CheckMenuItem", "MoveWindow", "InvalidateRect" });
    ASSERT_EQ(calls.size(), 5u);  // the resize with the mark on moves (to the same size)
    EXPECT_EQ(calls[0].Name, "CheckMenuItem");
    EXPECT_EQ(calls[0].Args[2], int64_t(MF_BYCOMMAND | MF_CHECKED));
    EXPECT_EQ(calls[1].Name, "MoveWindow");
    EXPECT_EQ(calls[2], (record::Call { "InvalidateRect", { record::Id(Window()), 1, 1 }, {} }));
    EXPECT_EQ(calls[3].Name, "CheckMenuItem");
    EXPECT_EQ(calls[3].Args[2], int64_t(MF_BYCOMMAND | MF_UNCHECKED));
    EXPECT_EQ(calls[4].Name, "InvalidateRect");
}

TEST_F(OptionCommandsTest, AspectDialogShowsTheSettingsAndStoresThemAtOk)
{
    std::strcpy(Main.Settings.XRatioText, "3");
    std::strcpy(Main.Settings.YRatioText, "1.5");
    record::ScriptDialog(
        [](HWND dialog) {
            EXPECT_EQ(record::ControlText(dialog, 101), "3");
            EXPECT_EQ(record::ControlText(dialog, 102), "1.5");
            EXPECT_EQ(record::TextLimit(dialog, 101), 6);
            EXPECT_EQ(record::TextLimit(dialog, 102), 6);
            EXPECT_TRUE(record::ButtonChecked(dialog, 103));
            EXPECT_FALSE(record::ButtonChecked(dialog, 104));
            // Seven characters are typed against a limit of 6, so the last one is dropped.
            record::TypeText(dialog, 101, "1234567");
            record::TypeText(dialog, 102, " 2");
            record::ClickButton(dialog, 104);
        },
        IDOK);

    AspectRatioCommand(Main.Record, Main.Settings, Main.Request);

    EXPECT_STREQ(Main.Settings.XRatioText, "123456");
    EXPECT_STREQ(Main.Settings.YRatioText, " 2");
    // Button 103 stands for bit 0 and 104 for bit 1. Clicking 104 clears 103, which leaves 2.
    EXPECT_EQ(Main.Settings.BaseAxis, 2u);
    const auto dialogs = record::CallsNamed({ "DialogBox" });
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Args, (std::vector<int64_t> { record::Id(Window()), 200 }));
    // The menu item is unmarked here, so storing new ratios neither resizes nor repaints.
    EXPECT_EQ(Count("InvalidateRect"), 0u);
}

TEST_F(OptionCommandsTest, AspectDialogCancelKeepsTheSettingsButStillResizes)
{
    // Marks the item first, because the aspect command resizes only while the mark is on.
    ToggleResizeCommand(Main.Record, Main.Settings, Main.Request);
    std::strcpy(Main.Settings.YRatioText, "2");  // 350 wide asks for 175 high
    // Drops the calls of the toggle, so the order checked below belongs to the aspect command
    // alone.
    record::ClearCalls();
    record::ScriptDialog(
        [](HWND dialog) {
            record::TypeText(dialog, 101, "5");
            record::ClickButton(dialog, 104);
        },
        IDCANCEL);

    AspectRatioCommand(Main.Record, Main.Settings, Main.Request);

    EXPECT_STREQ(Main.Settings.XRatioText, "1");
    EXPECT_STREQ(Main.Settings.YRatioText, "2");
    EXPECT_EQ(Main.Settings.BaseAxis, 1u);
    // The width stays 370 - 20 = 350; the ratio 1 to 2 with X as base gives a height of 175, so
    // the bottom edge is 20 + 175 = 195. The typed 5 plays no part, as the dialog was cancelled.
    EXPECT_EQ(Outer(), (RECT { 20, 20, 370, 195 }));
    const auto order = record::CallsNamed({ "DialogBox", "MoveWindow" });
    ASSERT_EQ(order.size(), 3u);  // the move, and the one its size notification makes to the same size
    EXPECT_EQ(order[0].Name, "DialogBox");
    // The size notification works out the same rectangle again, so the second move changes
    // nothing.
    EXPECT_EQ(order[1], order[2]);
}

TEST_F(OptionCommandsTest, AspectDialogOkWhileUnmarkedLeavesTheSize)
{
    // OK stores the new ratio even though the unmarked item keeps the window at 350 by 350.
    record::ScriptDialog([](HWND dialog) { record::TypeText(dialog, 102, "2"); }, IDOK);
    AspectRatioCommand(Main.Record, Main.Settings, Main.Request);
    EXPECT_STREQ(Main.Settings.YRatioText, "2");
    EXPECT_EQ(Count("MoveWindow"), 0u);
    EXPECT_EQ(Outer(), (RECT { 20, 20, 370, 370 }));
}

TEST_F(OptionCommandsTest, AttributesWithoutSelectionShowsTheErrorOnly)
{
    AddDataSet("a.txt");
    for (int16_t selected : { int16_t(-1), int16_t(1) }) {  // none, and one past the end
        // Clears the calls of the previous round, so that each index must produce exactly one box
        // of its own.
        record::ClearCalls();
        Main.Record.SelectedIndex = selected;
        AttributesCommand(Main.Record);
        const auto boxes = record::CallsNamed({ "MessageBox" });
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Texts, (std::vector<std::string> { "No single data set currently selected!", "Error!" }));
        EXPECT_EQ(boxes[0].Args[0], record::Id(Window()));
        // The index is tested before any dialog opens, and the error path leaves without a
        // repaint.
        EXPECT_EQ(Count("DialogBox"), 0u);
        EXPECT_EQ(Count("InvalidateRect"), 0u);
    }
}

TEST_F(OptionCommandsTest, AttributesDialogOffersTheNamesAndStoresTheChoiceAtOk)
{
    AddDataSet("first.txt");
    data::DataSetAttributes& chosen = AddDataSet("/data/second.txt");
    // Selects the second of two sets, so a change that landed on the wrong set would show in the
    // first one.
    Main.Record.SelectedIndex = 1;
    record::ScriptDialog(
        [](HWND dialog) {
            EXPECT_EQ(record::ComboItems(dialog, 102), SortedColors);
            EXPECT_EQ(record::ComboItems(dialog, 103), Styles);
            EXPECT_EQ(record::ComboSelection(dialog, 102), 8);  // "RED"
            EXPECT_EQ(record::ComboSelection(dialog, 103), 0);  // "BOTH"
            EXPECT_EQ(record::ControlText(dialog, 101), "/data/second.txt");
            // Choosing an item changes just the list; the names reach the data set when OK is
            // pressed.
            record::ChooseComboItem(dialog, 102, "LT. BLUE");
            record::ChooseComboItem(dialog, 103, "POINTS");
        },
        IDOK);

    AttributesCommand(Main.Record);

    EXPECT_EQ(chosen.ColorName, "LT. BLUE");
    EXPECT_EQ(chosen.StyleName, "POINTS");
    EXPECT_EQ(chosen.FilePath, "/data/second.txt");
    // The set that was not selected keeps its colour.
    EXPECT_EQ(Main.Record.DataSets.At(0).Attributes.ColorName, "RED");
    EXPECT_EQ(Count("InvalidateRect"), 1u);

    // Opened again, it shows the names chosen last time.
    record::ScriptDialog(
        [](HWND dialog) {
            EXPECT_EQ(record::ComboSelection(dialog, 102), 5);
            EXPECT_EQ(record::ComboSelection(dialog, 103), 2);
        },
        IDCANCEL);
    AttributesCommand(Main.Record);
    // The streamed message is evaluated only if the check fails, so front() is not called on an
    // empty fault list.
    EXPECT_EQ(record::FaultCount(), 0) << record::Faults().front();
}

TEST_F(OptionCommandsTest, AttributesCancelKeepsTheNamesAndRepaints)
{
    data::DataSetAttributes& attributes = AddDataSet("a.txt");
    Main.Record.SelectedIndex = 0;
    record::ScriptDialog(
        [](HWND dialog) {
            record::ChooseComboItem(dialog, 102, "BLUE");
            record::ChooseComboItem(dialog, 103, "LINE");
        },
        IDCANCEL);

    AttributesCommand(Main.Record);

    EXPECT_EQ(attributes.ColorName, "RED");
    EXPECT_EQ(attributes.StyleName, "BOTH");
    const auto order = record::CallsNamed({ "DialogBox", "InvalidateRect" });
    ASSERT_EQ(order.size(), 2u);
    // The repaint follows the dialog even after Cancel, when no name has changed.
    EXPECT_EQ(order[1], (record::Call { "InvalidateRect", { record::Id(Window()), 1, 1 }, {} }));
}

TEST_F(OptionCommandsTest, NameWithoutItemKeepsItsTextAtOk)
{
    data::DataSetAttributes& attributes = AddDataSet("a.txt");
    attributes.ColorName = "PINK";  // no item begins with it: the list has no selection
    Main.Record.SelectedIndex = 0;
    record::ScriptDialog([](HWND dialog) { EXPECT_EQ(record::ComboSelection(dialog, 102), CB_ERR); }, IDOK);

    AttributesCommand(Main.Record);

    // With no colour selected, OK has nothing to store and the old text stays; the style has a
    // matching item and keeps its value too.
    EXPECT_EQ(attributes.ColorName, "PINK");
    EXPECT_EQ(attributes.StyleName, "BOTH");
}

TEST_F(OptionCommandsTest, StringEntriesAreCutToTheirBuffersAndEmptyOnesLeftOut)
{
    // Works on a copy of the string table: one colour and one style are made a character too long
    // for their buffers, and one style is removed.
    platform::ResourceTable table = test::DialogTestResources();
    for (auto& entry : table.Strings) {
        if (entry.Id == 0)
            entry.Text = "AQUAMARINES";  // 11 characters: the colour buffer keeps 10
        if (entry.Id == 12)
            entry.Text = "POINTSMORE";  // 10 characters: the style buffer keeps 9
    }
    std::erase_if(table.Strings, [](const StringEntry& entry) { return entry.Id == 11; });
    RegisterResources(table);

    AddDataSet("a.txt");
    Main.Record.SelectedIndex = 0;
    // The lists are copied out while the dialog is open, because its controls are gone once the
    // command returns.
    std::vector<std::string> colors, styles;
    record::ScriptDialog(
        [&](HWND dialog) {
            colors = record::ComboItems(dialog, 102);
            styles = record::ComboItems(dialog, 103);
        },
        IDCANCEL);
    AttributesCommand(Main.Record);
    // Registers the unaltered table again once the dialog has closed; the checks below use the
    // copied lists only.
    RegisterResources(test::DialogTestResources());

    ASSERT_EQ(colors.size(), 10u);
    // Entry 0 held another colour, so its text, cut from 11 to 10 characters, becomes a second
    // AQUAMARINE and the list still has ten items.
    EXPECT_EQ(std::count(colors.begin(), colors.end(), "AQUAMARINE"), 2);
    // Entry 11 leaves no blank item behind, and POINTSMORE loses its tenth character.
    EXPECT_EQ(styles, (std::vector<std::string> { "BOTH", "POINTSMOR" }));
}

}  // namespace
}  // namespace dialogs
