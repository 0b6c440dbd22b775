/*
 * Checks the commands that delete, step through, select all and clear the data sets of a plot
 * record. The fixture creates a window on the recording platform layer and fills the record with
 * small named data sets. Each test then sets SelectedIndex, runs a command, and compares the
 * record's state and the recorded window calls with what is expected. The record of calls is
 * cleared after setup and after each load, so the comparisons see just what the command itself
 * caused.
 */
#include "data/SelectionCommands.hpp"
#include "platform/Window.hpp"
#include "platform/record/Recorder.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;
namespace rec = platform::record;
using data::PlotRecord;
using real::Real;

// Paint does nothing, so the handler adds no drawing calls to those a test compares.
class NoHandler : public WindowHandler {
public:
    void Paint(HDC) override {}
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return DefWindowProc(window, message, wParam, lParam);
    }
};

// The four values all differ, so two fields swapped by mistake would show. The first pair is X and
// the second Y, the order in which the point (40, 50) gives 40, 40, 50, 50 further down.
data::WorldBounds WideBounds()
{
    return { Real::FromInt(-5), Real::FromInt(7), Real::FromInt(9), Real::FromInt(-3) };
}

class SelectionCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        rec::Reset();
        WindowCreation creation;
        creation.Title = "Plotrax";
        creation.Width = 350;
        creation.Height = 350;
        Record.Window = CreateWindow(creation, Handler);
        // Creating the window may record calls of its own; they must not count as a command's.
        rec::ClearCalls();
    }

    // Appends data sets named "a", "b", ... as the loader would after reading their files.
    void Load(int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::string name(1, char('a' + i));
            ASSERT_TRUE(Record.DataSets.Append(std::make_unique<data::DataSet>(
                data::Points { { Real::FromInt(i), Real::FromInt(i) } }, "RED", "BOTH", name)));
        }
        Record.DataLoaded = count > 0;
        Record.WorldBounds = WideBounds();
        rec::ClearCalls();
    }

    // One letter per set in list order, so "ac" shows both that "b" went and that the others kept
    // their order.
    std::string Names() const
    {
        std::string names;
        for (const auto& set : Record.DataSets)
            names += set->Attributes.FilePath;
        return names;
    }

    // The recorded calls by name, in order.
    static std::vector<std::string> CallNames()
    {
        std::vector<std::string> names;
        for (const rec::Call& call : rec::Calls())
            names.push_back(call.Name);
        return names;
    }

    NoHandler Handler;
    PlotRecord Record;
};

// A deleted set's index passes to the set after it: deleting 1 of "abc" leaves 1, now "c".
// Deleting the last steps back, 2 to 1, and deleting the only one gives -1.
struct DeleteCase {
    const char* Name;
    int Count;
    int16_t Selected;
    const char* Remaining;
    int16_t SelectedAfter;
    bool LoadedAfter;
    bool BoundsReset;
    bool ErrorShown;
};

TEST_F(SelectionCommands, DeleteSelectionFollowsTheSelectionTable)
{
    const DeleteCase cases[] = {
        { "none selected", 3, -1, "abc", -1, true, false, true },
        { "first of three", 3, 0, "bc", 0, true, false, false },
        { "middle of three", 3, 1, "ac", 1, true, false, false },
        { "last of three", 3, 2, "ab", 1, true, false, false },
        { "last of two", 2, 1, "a", 0, true, false, false },
        { "the only one", 1, 0, "", -1, false, true, false },
        { "none selected, nothing loaded", 0, -1, "", -1, false, true, true },
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Without this, sets left by the previous case would stay in front of the new ones and
        // spoil both names and indexes.
        Record.DataSets.ReleaseAll();
        Load(c.Count);
        // Load always sets the wide bounds, so an empty record needs them put back to its start
        // state.
        if (c.Count == 0)
            data::ResetWorldBounds(Record.WorldBounds);
        Record.SelectedIndex = c.Selected;

        data::DeleteSelectionCommand(Record);

        EXPECT_EQ(Names(), c.Remaining);
        EXPECT_EQ(Record.SelectedIndex, c.SelectedAfter);
        EXPECT_EQ(Record.DataLoaded, c.LoadedAfter);
        EXPECT_EQ(Record.WorldBounds, c.BoundsReset ? data::WorldBounds {} : WideBounds());
        // A repaint is expected even when nothing was deleted, and it comes after the message.
        const std::vector<std::string> expectedCalls = c.ErrorShown
            ? std::vector<std::string> { "MessageBox", "InvalidateRect" }
            : std::vector<std::string> { "InvalidateRect" };
        EXPECT_EQ(CallNames(), expectedCalls);
        if (c.ErrorShown) {
            EXPECT_EQ(rec::Calls()[0].Text(), "No single data set currently selected!");
        }
        EXPECT_EQ(rec::Calls().back(), (rec::Call { "InvalidateRect", { rec::Id(Record.Window), 1, 1 }, {} }));
    }
    EXPECT_EQ(rec::FaultCount(), 0);
}

TEST_F(SelectionCommands, DeletingTheOnlyDataSetLetsTheNextFileStartTheBoundsAfresh)
{
    Load(1);
    Record.SelectedIndex = 0;
    data::DeleteSelectionCommand(Record);
    ASSERT_FALSE(Record.DataLoaded);

    // The loader reads the next file's first point into fresh bounds while DataLoaded is false.
    bool firstPointPending = true;
    // The point replaces the bounds instead of stretching them. Stretching the wide bounds would
    // have kept -5 as an X limit beside 40.
    data::WidenWorldBounds(Record.WorldBounds, { Real::FromInt(40), Real::FromInt(50) }, Record.DataLoaded,
                           firstPointPending);
    EXPECT_EQ(Record.WorldBounds,
              (data::WorldBounds { Real::FromInt(40), Real::FromInt(40), Real::FromInt(50), Real::FromInt(50) }));
}

struct SelectNextCase {
    const char* Name;
    int Count;
    bool Loaded;
    std::vector<int> Expected;  // SelectedIndex after each press, from none selected
};

TEST_F(SelectionCommands, SelectNextWrapsToTheFirstAndNeverReturnsToNone)
{
    const SelectNextCase cases[] = {
        { "three data sets", 3, true, { 0, 1, 2, 0, 1 } },
        { "one data set", 1, true, { 0, 0, 0 } },
        { "nothing loaded", 0, false, { -1, -1 } },
    };
    for (const SelectNextCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Record.DataSets.ReleaseAll();
        Load(c.Count);
        // The previous case leaves its last selection behind, 1 after the three-set case, while
        // the expected values start from none.
        Record.SelectedIndex = -1;
        std::vector<int> got;
        for (std::size_t i = 0; i < c.Expected.size(); ++i) {
            data::SelectNextCommand(Record);
            got.push_back(Record.SelectedIndex);
        }
        EXPECT_EQ(got, c.Expected);
        // A repaint for every press that selected something, none before data is loaded.
        EXPECT_EQ(rec::CallsNamed({ "InvalidateRect" }).size(), c.Loaded ? c.Expected.size() : 0u);
    }
}

TEST_F(SelectionCommands, SelectAllSelectsNoneAndRepaintsInEveryState)
{
    // Run first on a record with nothing loaded, where a repaint is still expected.
    data::SelectAllCommand(Record);
    EXPECT_EQ(Record.SelectedIndex, -1);
    EXPECT_EQ(CallNames(), std::vector<std::string> { "InvalidateRect" });

    Load(2);
    Record.SelectedIndex = 1;
    data::SelectAllCommand(Record);
    EXPECT_EQ(Record.SelectedIndex, -1);
    EXPECT_EQ(Names(), "ab");
    EXPECT_EQ(CallNames(), std::vector<std::string> { "InvalidateRect" });
}

TEST_F(SelectionCommands, NewBeforeLoadingChangesNothing)
{
    Record.WorldBounds = WideBounds();  // as if bounds were left from somewhere: New must not touch them
    int resizes = 0;
    data::NewCommand(Record, [&] { ++resizes; });
    EXPECT_EQ(resizes, 0);
    EXPECT_EQ(Record.WorldBounds, WideBounds());
    EXPECT_TRUE(rec::Calls().empty());
}

TEST_F(SelectionCommands, NewAfterLoadingEmptiesTheListResetsAndResizesBeforeRepainting)
{
    Load(3);
    Record.SelectedIndex = 2;
    int resizes = 0;
    data::NewCommand(Record, [&] {
        ++resizes;
        // Every field is already back at its start value when the window resizes, and the
        // repaint comes after.
        EXPECT_EQ(Record.DataSets.Count(), 0u);
        EXPECT_FALSE(Record.DataLoaded);
        EXPECT_EQ(Record.WorldBounds, data::WorldBounds {});
        EXPECT_EQ(Record.SelectedIndex, -1);
        EXPECT_TRUE(rec::Calls().empty());
    });
    // Also proves that the checks inside the callback ran; if it were never called, they would
    // pass unnoticed.
    EXPECT_EQ(resizes, 1);
    EXPECT_EQ(CallNames(), std::vector<std::string> { "InvalidateRect" });
}

}  // namespace
