// The printer operations of the Qt backend where the print system has no printer: the
// test runs against a print server socket that does not exist. And how the backend finds
// its printer module, which the build puts beside the test.
#include "platform/Printer.hpp"
#include "platform/qt/PrinterModuleLoader.hpp"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class QtPrinter : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "QtPrinterTest";
        static char* argv[] = { name, nullptr };
        if (QGuiApplication::instance() == nullptr)
            static QGuiApplication app(argc, argv);
    }
};

TEST_F(QtPrinter, DeviceEntryIsAbsentWithoutADefaultPrinter)
{
    char buffer[81];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(platform::GetProfileString("windows", "device", ",,", buffer, 81), 2);
    EXPECT_STREQ(buffer, ",,");
}

TEST_F(QtPrinter, ProfileTextIsCutToTheBuffer)
{
    char buffer[4];
    EXPECT_EQ(platform::GetProfileString("windows", "other", "abcdef", buffer, 4), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(platform::GetProfileString("windows", "other", "abcdef", buffer, 0), 0);
    EXPECT_EQ(buffer[0], 'a');  // nothing written into an empty buffer
}

TEST_F(QtPrinter, CreateDCRefusesIncompleteOrUnknownPrinters)
{
    struct Case {
        const char* Driver;
        const char* Device;
        const char* Port;
    };
    const Case cases[] = {
        { "", "", "" },                              // no entry: the default ",,"
        { "CUPS", "", "queue" },                     // no device name
        { "CUPS", "queue", "" },                     // entry without its port
        { "b", "a", "CUPS" },                        // a name "a,b" split at its comma
        { "CUPS", "NoSuchPrinter", "NoSuchPrinter" } // unknown to the print system
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::CreateDC(c.Driver, c.Device, c.Port, nullptr), nullptr)
            << c.Driver << "," << c.Device << "," << c.Port;
}

TEST_F(QtPrinter, EscapeNeedsAPrinterDeviceContext)
{
    EXPECT_EQ(platform::Escape(nullptr, platform::STARTDOC, 7, "Plotrax", nullptr), -1);
    EXPECT_EQ(platform::Escape(nullptr, platform::ENDDOC, 0, nullptr, nullptr), -1);
}

TEST(PrinterModule, IsFoundBesideTheProgramAndLoadedOnce)
{
    const PlotraxPrinterTable* module = platform::PrinterModule();
    ASSERT_NE(module, nullptr) << "no printer module beside the test";
    EXPECT_EQ(platform::PrinterModule(), module);
    // Beside the program first, then the installed layout relative to it.
    const std::vector<std::string> candidates = platform::PrinterModuleCandidates();
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(platform::LoadPrinterModule({ candidates[0] }), module);
    EXPECT_NE(candidates[1].find("/lib"), std::string::npos) << candidates[1];
    // Without a print server the module answers so, and knows no printer.
    char name[64] = "x";
    EXPECT_EQ(module->AskPrintServer(nullptr, INT64_MAX, name, sizeof name), PlotraxNoServer);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(module->OpenPrinter("NoSuchPrinter"), nullptr);
}

TEST(PrinterModule, LibrariesThatAreNoModuleOfThisBuildAreRefused)
{
    // A file that is no library at all.
    char text[] = "/tmp/plotrax-not-a-module-XXXXXX";
    const int fd = ::mkstemp(text);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "plain text\n", 11), 11);
    ::close(fd);
    const struct {
        const char* Name;
        std::vector<std::string> Candidates;
    } rows[] = {
        { "none", {} },
        { "missing", { "/nonexistent/plotrax-printer.so" } },
        { "text", { text } },
        { "no entry", { PLOTRAX_LIBRARY_WITHOUT_ENTRY } },
        { "older build", { PLOTRAX_MODULE_OF_ANOTHER_BUILD } },
        { "all of them", { "/nonexistent/plotrax-printer.so", text, PLOTRAX_LIBRARY_WITHOUT_ENTRY,
                           PLOTRAX_MODULE_OF_ANOTHER_BUILD } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(platform::LoadPrinterModule(row.Candidates), nullptr);
    }
    // The first good one is taken after those.
    const std::string good = platform::PrinterModuleCandidates().at(0);
    EXPECT_EQ(platform::LoadPrinterModule({ text, PLOTRAX_MODULE_OF_ANOTHER_BUILD, good }), platform::PrinterModule());
    std::remove(text);
}

}  // namespace
