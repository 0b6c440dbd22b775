/*
 * Drives the print command against a recording platform and compares the calls it leaves behind,
 * in order, with expected lists. The fixture resets the recorder and the global job, creates a
 * window that paints the same record, and then drops the calls this took. One list describes a
 * good document; the tests for a failed page and a refused document change it by one entry, while
 * failures at the start build theirs from a table row. Profile entries and Escape results are
 * scripted before the command runs, because it asks for them on its way.
 */
#include "print/PrintCommand.hpp"

#include "plot/DrawGraph.hpp"
#include "print/PrinterJob.hpp"

#include "platform/Printer.hpp"
#include "platform/Window.hpp"
#include "platform/record/Recorder.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::record::Call;
using platform::record::CallsNamed;

// The main window as far as printing needs one: it paints the record.
class GraphWindow : public platform::WindowHandler {
public:
    explicit GraphWindow(data::PlotRecord& record) : Record(record) {}
    void Paint(platform::HDC dc) override { plot::DrawGraph(dc, Record); }
    platform::LRESULT HandleMessage(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                    platform::LPARAM lParam) override
    {
        return platform::DefWindowProc(window, message, wParam, lParam);
    }
    data::PlotRecord& Record;
};

// Shares its name with the function under test, so the tests call that one as print::PrintCommand.
class PrintCommand : public testing::Test {
protected:
    void SetUp() override
    {
        platform::record::Reset();
        // The job record is a global that outlives each test; without this a status left by one
        // test would show in the next.
        print::PrinterJob = {};
        platform::WindowCreation creation;
        creation.Title = "Plotrax";
        creation.X = 20;
        creation.Y = 20;
        creation.Width = 350;
        creation.Height = 350;
        Record.Window = platform::CreateWindow(creation, Window);
        // Creating the window may leave calls of its own; dropping them lets the tests compare the
        // record from its first entry.
        platform::record::ClearCalls();
    }

    // The printer DC each CreateDC of the record gave, in order.
    static std::vector<int64_t> PrinterDCs()
    {
        std::vector<int64_t> ids;
        for (const Call& call : CallsNamed({ "CreateDC" }))
            ids.push_back(call.Result);
        return ids;
    }

    // The job's steps: everything but the drawing.
    static std::vector<Call> JobCalls()
    {
        return CallsNamed({ "GetProfileString", "CreateDC", "Escape", "SetCursor", "DeleteDC", "MessageBox" });
    }

    static Call Make(std::string name, std::vector<int64_t> args, std::vector<std::string> texts = {})
    {
        return Call { std::move(name), std::move(args), std::move(texts) };
    }

    // The calls of one good job on the given DC. 81 is the buffer size handed to GetProfileString
    // and 7 the length of "Plotrax". The CreateDC texts are in the order driver, device, port, so
    // the entry "PDF,CUPS,PDF" appears there as CUPS, PDF, PDF.
    static std::vector<Call> OneDocument(int64_t dc)
    {
        return {
            Make("GetProfileString", { 81 }, { "windows", "device", ",,", "PDF,CUPS,PDF" }),
            Make("CreateDC", {}, { "CUPS", "PDF", "PDF" }),
            Make("Escape", { dc, platform::STARTDOC, 7 }, { "Plotrax" }),
            Make("SetCursor", { platform::IDC_WAIT }),
            Make("Escape", { dc, platform::NEWFRAME, 0 }),
            Make("Escape", { dc, platform::ENDDOC, 0 }),
            Make("SetCursor", { platform::IDC_ARROW }),
            Make("DeleteDC", { dc }),
        };
    }

    // Declared before Window, which keeps a reference to it: members are built in this order and
    // destroyed in reverse, so the record outlives its painter.
    data::PlotRecord Record;
    GraphWindow Window { Record };
};

TEST_F(PrintCommand, SendsOneDocumentOfOnePageNamedPlotrax)
{
    platform::record::SetProfileString("windows", "device", "PDF,CUPS,PDF");
    print::PrintCommand(Record);

    const std::vector<int64_t> dcs = PrinterDCs();
    // ASSERT rather than EXPECT, because dcs[0] is read next and must exist.
    ASSERT_EQ(dcs.size(), 1u);
    EXPECT_EQ(JobCalls(), OneDocument(dcs[0]));
    // PrintCommand sets this flag just for the drawing; left on, it would still mark the record as
    // printing at the next repaint.
    EXPECT_FALSE(Record.Printing);
    EXPECT_FALSE(print::PrinterJob.JobOpen);
    EXPECT_EQ(print::PrinterJob.PrinterDC, nullptr);
    EXPECT_EQ(platform::record::CurrentCursor(), platform::IDC_ARROW);
    EXPECT_EQ(platform::record::LivePenCount(), 0);
    EXPECT_EQ(platform::record::FaultCount(), 0) << testing::PrintToString(platform::record::Faults());
}

TEST_F(PrintCommand, DrawsThePrinterPageBetweenStartAndPageEndThenTheWindowAgain)
{
    platform::record::SetProfileString("windows", "device", "PDF,CUPS,PDF");
    print::PrintCommand(Record);
    const int64_t printer = PrinterDCs().at(0);

    // The order of STARTDOC, the drawing and NEWFRAME, and where the frame went.
    std::vector<std::string> order;
    std::vector<Call> frames;
    // A run of drawing calls is folded into one "draw", so the check doesn't depend on how many
    // lines and texts the graph takes. Drawing after a later Escape would add a second "draw" and
    // fail the comparison.
    for (const Call& call : platform::record::Calls()) {
        if (call.Name == "Escape")
            order.push_back("Escape " + std::to_string(call.Args.at(1)));
        else if (call.Name == "Rectangle" || call.Name == "TextOut" || call.Name == "LineTo") {
            if (order.empty() || order.back() != "draw")
                order.push_back("draw");
            if (call.Name == "Rectangle")
                frames.push_back(call);
        }
    }
    // Escape 10 is STARTDOC, 1 is NEWFRAME and 11 is ENDDOC.
    EXPECT_EQ(order, (std::vector<std::string> { "Escape 10", "draw", "Escape 1", "Escape 11" }));
    ASSERT_EQ(frames.size(), 1u);
    // The first argument is the DC: the single frame has to land on the printer and not on the
    // window.
    EXPECT_EQ(frames[0], Make("Rectangle", { printer, 276, 209, 2139, 2219 }));

    // A repaint after Print lays the graph into the client area (334 x 292) again.
    platform::record::ClearCalls();
    // Gives the id of the DC painted on, which the frame below must carry, with window coordinates
    // instead of those of the page.
    const int64_t paint = platform::record::PaintNow(Record.Window);
    const std::vector<Call> after = CallsNamed({ "Rectangle" });
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0], Make("Rectangle", { paint, 40, 9, 311, 263 }));
}

TEST_F(PrintCommand, PrintingTwiceMakesTwoSeparateDocuments)
{
    platform::record::SetProfileString("windows", "device", "PDF,CUPS,PDF");
    print::PrintCommand(Record);
    print::PrintCommand(Record);

    const std::vector<int64_t> dcs = PrinterDCs();
    ASSERT_EQ(dcs.size(), 2u);
    // Each job creates its own DC. In the joined list the first DC is deleted before the profile
    // is read for the second job, so nothing is carried over.
    EXPECT_NE(dcs[0], dcs[1]);
    std::vector<Call> expected = OneDocument(dcs[0]);
    const std::vector<Call> second = OneDocument(dcs[1]);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(JobCalls(), expected);
    EXPECT_EQ(platform::record::FaultCount(), 0) << testing::PrintToString(platform::record::Faults());
}

// One way for StartPrintJob to fail, either at CreateDC or at STARTDOC, with the fields that
// NextField should have cut from the entry.
struct FailureCase {
    const char* Name;
    std::optional<std::string> Entry;       // the "device" entry; nullopt: absent
    std::vector<std::string> CreateDCTexts;  // driver, device, port as CreateDC got them
    bool CreateDCSucceeds;
    int StartDocResult;                      // used only when CreateDC succeeds
};

// GoogleTest finds this by argument-dependent lookup and shows the name of the case instead of its
// raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.Name; }

// PrintCommand already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PrintFailure : public PrintCommand, public testing::WithParamInterface<FailureCase> {};

TEST_P(PrintFailure, ShowsTheBoxAndDrawsNothing)
{
    const FailureCase& c = GetParam();
    if (c.Entry)
        platform::record::SetProfileString("windows", "device", *c.Entry);
    // Both results are scripted for every row, yet the STARTDOC one goes unused when CreateDC
    // fails, as StartPrintJob sends no Escape without a DC.
    platform::record::ScriptCreateDC(c.CreateDCSucceeds);
    platform::record::ScriptEscape(platform::STARTDOC, c.StartDocResult);

    print::PrintCommand(Record);

    const std::vector<Call> created = CallsNamed({ "CreateDC" });
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].Texts, c.CreateDCTexts);
    const int64_t dc = created[0].Result;

    // With no entry, GetProfileString hands back the default ",,", which is why the recorded text
    // falls back to it.
    std::vector<Call> expected { Make("GetProfileString", { 81 }, { "windows", "device", ",,", c.Entry.value_or(",,") }),
                                 Make("CreateDC", {}, c.CreateDCTexts) };
    // A DC that was created but got no document must be deleted, and before the box shows. No
    // SetCursor is expected in either case, since the wait cursor belongs to a successful start.
    if (c.CreateDCSucceeds) {
        expected.push_back(Make("Escape", { dc, platform::STARTDOC, 7 }, { "Plotrax" }));
        expected.push_back(Make("DeleteDC", { dc }));
    }
    // 0x30 is MB_OK | MB_ICONEXCLAMATION, with the main window as owner.
    expected.push_back(Make("MessageBox", { platform::record::Id(Record.Window), 0x30 },
                            { "Printer Initialization failed", "Error" }));
    EXPECT_EQ(JobCalls(), expected);

    EXPECT_TRUE(CallsNamed({ "Rectangle", "TextOut", "MoveTo", "LineTo", "CreatePen" }).empty());
    EXPECT_FALSE(print::PrinterJob.JobOpen);
    EXPECT_EQ(print::PrinterJob.PrinterDC, nullptr);
    EXPECT_EQ(platform::record::CurrentCursor(), platform::IDC_ARROW);
    EXPECT_EQ(platform::record::FaultCount(), 0) << testing::PrintToString(platform::record::Faults());
}

// The first three rows fail at CreateDC; their missing fields arrive as empty texts, so "PDF"
// gives driver "", device "PDF" and port "". The last two get a DC, and their results 0 and -1
// both have to count as failure because a job needs a status above 0. The row names become test
// names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(PrintCommand, PrintFailure,
    testing::Values(
        FailureCase { "NoDeviceEntry", std::nullopt, { "", "", "" }, false, 1 },
        FailureCase { "EntryWithoutPort", "PDF,CUPS", { "CUPS", "PDF", "" }, false, 1 },
        FailureCase { "EntryWithNameOnly", "PDF", { "", "PDF", "" }, false, 1 },
        FailureCase { "StartDocGivesZero", "PDF,CUPS,PDF", { "CUPS", "PDF", "PDF" }, true, 0 },
        FailureCase { "StartDocFails", "PDF,CUPS,PDF", { "CUPS", "PDF", "PDF" }, true, -1 }),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.Name); });

// After a failed NEWFRAME, EndPrintJob skips ENDDOC but still restores the cursor and deletes the
// DC. It returns true, so PrintCommand shows no box.
TEST_F(PrintCommand, FailedPageEndsTheJobWithoutEndDocOrMessage)
{
    platform::record::SetProfileString("windows", "device", "PDF,CUPS,PDF");
    platform::record::ScriptEscape(platform::NEWFRAME, -1);
    print::PrintCommand(Record);

    const int64_t dc = PrinterDCs().at(0);
    std::vector<Call> expected = OneDocument(dc);
    // Counted from 0: profile, CreateDC, STARTDOC, wait cursor, NEWFRAME, then ENDDOC at 5.
    expected.erase(expected.begin() + 5);  // no ENDDOC
    EXPECT_EQ(JobCalls(), expected);
    EXPECT_EQ(print::PrinterJob.JobStatus, -1);
    EXPECT_FALSE(print::PrinterJob.JobOpen);
    EXPECT_FALSE(Record.Printing);
    EXPECT_EQ(platform::record::CurrentCursor(), platform::IDC_ARROW);
    EXPECT_EQ(platform::record::FaultCount(), 0) << testing::PrintToString(platform::record::Faults());
}

// The box comes after the whole list, DeleteDC included, because EndPrintJob releases the printer
// before it returns false.
TEST_F(PrintCommand, ADocumentTheServerRefusesShowsTheFailureBox)
{
    platform::record::SetProfileString("windows", "device", "PDF,CUPS,PDF");
    platform::record::ScriptEscape(platform::ENDDOC, -1);
    print::PrintCommand(Record);

    std::vector<Call> expected = OneDocument(PrinterDCs().at(0));
    expected.push_back(Make("MessageBox", { platform::record::Id(Record.Window), 0x30 },
                            { "Printer Initialization failed", "Error" }));
    EXPECT_EQ(JobCalls(), expected);
    // The page had left a positive status; the -1 is the ENDDOC result written over it.
    EXPECT_EQ(print::PrinterJob.JobStatus, -1);
    EXPECT_FALSE(print::PrinterJob.JobOpen);
    EXPECT_EQ(platform::record::CurrentCursor(), platform::IDC_ARROW);
}

}  // namespace
