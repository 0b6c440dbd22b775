/*
 * Checks the helpers that fill and read dialog controls, using a platform layer that records its
 * calls. A test hands its steps to InDialog, which scripts them and then opens a dialog, so the
 * steps run while the controls exist. The checks compare either the messages the helpers sent or
 * the state the controls ended in. The recorder is reset and the templates are registered before
 * each test.
 */
#include "dialogs/DialogItems.hpp"

#include "dialogs/tests/TestResources.hpp"
#include "platform/Dialog.hpp"
#include "platform/record/Recorder.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace dialogs {
namespace {

using namespace platform;
namespace record = platform::record;

// Runs `actions` inside a running dialog built from `templateId`.
void InDialog(int templateId, std::function<void(HWND)> actions)
{
    DialogHandler handler;
    // The script has to be in place before DialogBox, which returns only when the dialog has
    // ended.
    record::ScriptDialog(std::move(actions), IDCANCEL);
    (void)DialogBox(nullptr, templateId, handler);
}

// The control ids the recorded messages of one kind went to, in order.
std::vector<int64_t> IdsMessaged(UINT message)
{
    std::vector<int64_t> ids;
    // In a recorded SendDlgItemMessage call, argument 1 is the control id and argument 2 the
    // message.
    for (const auto& call : record::CallsNamed({ "SendDlgItemMessage" }))
        if (call.Args[2] == int64_t(message))
            ids.push_back(call.Args[1]);
    return ids;
}

// Gives consecutive ids: IdRun(first, 3) is first, first + 1, first + 2, and a count of 0 gives an
// empty list.
std::vector<int64_t> IdRun(int64_t first, int64_t count)
{
    std::vector<int64_t> ids;
    for (int64_t i = 0; i < count; ++i)
        ids.push_back(first + i);
    return ids;
}

class DialogItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        record::Reset();
        RegisterResources(test::DialogTestResources());
    }
};

TEST_F(DialogItemsTest, ButtonRunsHoldAtMostSixteenBits)
{
    // The third row spans 20 buttons but expects messages to 16, one per bit of the set. The last
    // row ends before it starts, so no button is messaged.
    constexpr int first = test::FirstRunButton;
    const struct {
        const char* Name;
        int LastId;
        std::vector<int64_t> Messaged;
    } cases[] = {
        { "OneButton", first, IdRun(first, 1) },
        { "SixteenButtons", first + 15, IdRun(first, 16) },
        { "TwentyCutToSixteen", first + 19, IdRun(first, 16) },
        { "LastBeforeFirst", first - 1, {} },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        // Starts from a nonzero pattern, so leftover bits would show if the reader only added to
        // the set; the empty run must give 0.
        uint16_t read = 0x5A5A;
        InDialog(test::ButtonRunTemplate, [&](HWND dialog) {
            // Drops what was recorded while the dialog opened, leaving just the messages of the
            // two helpers.
            record::ClearCalls();
            SetCheckedButtons(dialog, 0xFFFF, first, row.LastId);
            EXPECT_EQ(IdsMessaged(BM_SETCHECK), row.Messaged);
            GetCheckedButtons(dialog, read, first, row.LastId);
            EXPECT_EQ(IdsMessaged(BM_GETCHECK), row.Messaged);
            EXPECT_FALSE(record::ButtonChecked(dialog, first + 16));
        });
        // The lowest bits are set, one per messaged button: 1 button gives 1, 16 give 0x10000 - 1
        // = 0xFFFF.
        const uint16_t expected = row.Messaged.empty() ? 0 : uint16_t((1u << row.Messaged.size()) - 1);
        EXPECT_EQ(read, expected) << "the set is emptied first";
    }
}

TEST_F(DialogItemsTest, ButtonsShowTheBitsOfTheSet)
{
    constexpr int first = test::FirstRunButton;
    uint16_t read = 0;
    InDialog(test::ButtonRunTemplate, [&](HWND dialog) {
        // 0x8005 has bits 0, 2 and 15, so those offsets from the first button are checked.
        // Clicking the button at offset 1 adds bit 1, and reading back gives 0x8007.
        SetCheckedButtons(dialog, 0x8005, first, first + 15);
        EXPECT_TRUE(record::ButtonChecked(dialog, first));
        EXPECT_FALSE(record::ButtonChecked(dialog, first + 1));
        EXPECT_TRUE(record::ButtonChecked(dialog, first + 2));
        EXPECT_TRUE(record::ButtonChecked(dialog, first + 15));
        record::ClickButton(dialog, first + 1);
        GetCheckedButtons(dialog, read, first, first + 15);
    });
    EXPECT_EQ(read, 0x8007);
}

TEST_F(DialogItemsTest, ItemTextIsCutToTheBufferWithATerminator)
{
    InDialog(200, [](HWND dialog) {
        SetItemTextLimited(dialog, 101, "12345678", 6);
        EXPECT_EQ(record::TextLimit(dialog, 101), 6);
        char buffer[7] = "xxxxxx";
        // A size of 4 leaves room for three characters and the terminator.
        GetItemText(dialog, 101, buffer, 4);
        EXPECT_STREQ(buffer, "123");
        GetItemText(dialog, 101, buffer, 0);  // no room at all: the buffer stays
        EXPECT_STREQ(buffer, "123");
    });
}

TEST_F(DialogItemsTest, LimitedTextIsSetBeforeItsLimit)
{
    InDialog(200, [](HWND dialog) {
        record::ClearCalls();
        SetItemTextLimited(dialog, 102, "12345678", 6);
        const int64_t id = record::Id(dialog);
        // The text arrives whole, all 8 characters, although the limit is 6: EM_LIMITTEXT
        // restricts what the user types, not text set by the program. The recorded order matters
        // as much as the arguments.
        EXPECT_EQ(record::CallsNamed({ "SendDlgItemMessage" }),
                  (std::vector<record::Call> { { "SendDlgItemMessage", { id, 102, WM_SETTEXT, 0 }, { "12345678" } },
                                               { "SendDlgItemMessage", { id, 102, EM_LIMITTEXT, 6, 0 }, {} } }));
    });
}

TEST_F(DialogItemsTest, ComboSelectionReplacesTheTextOnlyWithAnItem)
{
    InDialog(300, [](HWND dialog) {
        // The old name has to survive two different cases, no selection and a selected item with
        // empty text; the later LINE item shows that a real choice does replace it.
        std::string name = "RED";
        GetComboSelection(dialog, 103, name);  // no item selected
        EXPECT_EQ(name, "RED");

        AddComboText(dialog, 103, "");
        record::ChooseComboItem(dialog, 103, "");
        GetComboSelection(dialog, 103, name);  // an empty item
        EXPECT_EQ(name, "RED");

        AddComboText(dialog, 103, "LINE");
        record::ChooseComboItem(dialog, 103, "LINE");
        GetComboSelection(dialog, 103, name);
        EXPECT_EQ(name, "LINE");
    });
    EXPECT_EQ(record::FaultCount(), 0);
}

}  // namespace
}  // namespace dialogs
