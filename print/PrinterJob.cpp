/*
 * Keeps a print job in one global record: the profile entry is cut into device, driver and port, a
 * printer DC is created from them, and Escape calls frame the document. StartPrintJob has to
 * succeed first, since NewPage and EndPrintJob both test JobOpen before they act. JobStatus
 * carries the last result forward, so after a failed page no further Escape is sent, while the DC
 * is still deleted.
 */
#include "print/PrinterJob.hpp"

#include "platform/Printer.hpp"
#include "platform/Window.hpp"

#include <algorithm>
#include <cstring>

namespace print {

PrinterJobRecord PrinterJob;

namespace {

// Where NextField goes on without a text; nullptr when no position is remembered.
char* NextFieldPosition = nullptr;

// The entry "device" of "windows" fits in 80 characters and a terminator. It lives as long
// as the program, so the fields and the position NextField remembers never dangle.
constexpr int DeviceEntrySize = 81;
char DeviceEntry[DeviceEntrySize];

// JobStatus is 16 bits wide: keep the sign of results beyond its range.
int16_t StatusOf(int result)
{
    // A bare cast would wrap 40000 to -25536 and make a good job look failed; clamped, it becomes
    // 32767.
    return int16_t(std::clamp(result, -32768, 32767));
}

}  // namespace

const char* NextField(char* text, char separator)
{
    char* start = text != nullptr ? text : NextFieldPosition;
    if (start == nullptr) {
        return "";
    }
    char* found = std::strchr(start, separator);
    // For the separator '\0' strchr finds the terminator itself, and found + 1 would point behind
    // the text, so that case takes the other branch.
    if (found != nullptr && separator != '\0') {
        *found = '\0';
        NextFieldPosition = found + 1;
    } else {
        NextFieldPosition = nullptr;
    }
    return start;
}

bool StartPrintJob(const char* name, platform::HWND owner)
{
    platform::GetProfileString("windows", "device", ",,", DeviceEntry, DeviceEntrySize);
    // The entry reads device, driver, port, but CreateDC takes the driver first: "PDF,CUPS,PDF"
    // opens driver CUPS with device PDF.
    const char* device = NextField(DeviceEntry, ',');
    const char* driver = NextField(nullptr, ',');
    const char* port = NextField(nullptr, ',');

    PrinterJob.PrinterDC = platform::CreateDC(driver, device, port, nullptr);
    if (PrinterJob.PrinterDC != nullptr) {
        PrinterJob.JobStatus = StatusOf(platform::Escape(PrinterJob.PrinterDC, platform::STARTDOC,
                                                         int(std::strlen(name)), name, nullptr));
        PrinterJob.JobOpen = PrinterJob.JobStatus > 0;
    } else {
        PrinterJob.JobOpen = false;
    }

    if (PrinterJob.JobOpen) {
        platform::SetCursor(platform::LoadCursor(platform::IDC_WAIT));
    } else {
        if (PrinterJob.PrinterDC != nullptr) {
            platform::DeleteDC(PrinterJob.PrinterDC);
            PrinterJob.PrinterDC = nullptr;
        }
        ShowPrinterFailure(owner);
    }
    return PrinterJob.JobOpen;
}

void ShowPrinterFailure(platform::HWND owner)
{
    platform::MessageBox(owner, "Printer Initialization failed", "Error", platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

void NewPage()
{
    if (PrinterJob.JobOpen && PrinterJob.JobStatus > 0) {
        PrinterJob.JobStatus = StatusOf(platform::Escape(PrinterJob.PrinterDC, platform::NEWFRAME, 0, nullptr, nullptr));
    }
}

bool EndPrintJob()
{
    if (!PrinterJob.JobOpen) {
        return true;
    }
    bool handedOver = true;
    if (PrinterJob.JobStatus > 0) {
        const int result = platform::Escape(PrinterJob.PrinterDC, platform::ENDDOC, 0, nullptr, nullptr);
        // Only a refusal overwrites JobStatus; after a good ENDDOC it keeps the positive page
        // result, which can still be read once the job is closed.
        if (result <= 0) {
            PrinterJob.JobStatus = StatusOf(result);
            handedOver = false;
        }
    }
    platform::SetCursor(platform::LoadCursor(platform::IDC_ARROW));
    platform::DeleteDC(PrinterJob.PrinterDC);
    PrinterJob.PrinterDC = nullptr;
    PrinterJob.JobOpen = false;
    return handedOver;
}

}  // namespace print
