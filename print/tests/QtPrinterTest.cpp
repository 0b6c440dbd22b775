// The printer operations of the Qt backend where the print system has no printer: the
// test runs against a print server socket that does not exist.
#include "platform/Printer.hpp"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

}  // namespace
