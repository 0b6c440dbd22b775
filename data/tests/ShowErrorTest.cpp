// The error box: its caption, icon and button, and the cut of a long text.
#include "data/ShowError.hpp"
#include "platform/Window.hpp"
#include "platform/record/Recorder.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace platform;
namespace rec = platform::record;

// Each row records one call of ShowError with no owner window, which the recorder shows as window
// 0 in the expected arguments.
TEST(ShowError, ShowsAnExclamationBoxCaptionedErrorWithTheTextCutAfter255Characters)
{
    // The limit counts bytes. After these 254, a two-byte character would take bytes 255 and 256,
    // so it is left out whole; after 253 it ends exactly at 255 and stays.
    const std::string a254(254, 'a');
    const struct {
        const char* Name;
        std::string Text;
        std::string Shown;
    } cases[] = {
        { "short", "No single data set currently selected!", "No single data set currently selected!" },
        { "exactly 255", std::string(255, 'x'), std::string(255, 'x') },
        { "256", std::string(255, 'x') + "y", std::string(255, 'x') },
        { "much longer", std::string(1000, 'z'), std::string(255, 'z') },
        { "a two-byte character across the cut", a254 + "\xC3\xA9" + "tail", a254 },
        { "a two-byte character ending at the cut", std::string(253, 'a') + "\xC3\xA9" + "tail",
          std::string(253, 'a') + "\xC3\xA9" },
        { "a four-byte character across the cut", std::string(253, 'a') + "\xF0\x9F\x93\x88" + "t",
          std::string(253, 'a') },
    };
    rec::Reset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Drops the call recorded for the previous row, so the count below is this row's alone.
        rec::ClearCalls();
        data::ShowError(nullptr, c.Text);
        // Must stop the test when it fails: Calls()[0] of an empty list would be out of range.
        ASSERT_EQ(rec::Calls().size(), 1u);
        EXPECT_EQ(rec::Calls()[0], (rec::Call { "MessageBox", { 0, MB_ICONEXCLAMATION }, { c.Shown, "Error!" } }));
    }
}

}  // namespace
