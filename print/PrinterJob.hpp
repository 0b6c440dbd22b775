#pragma once

#include "platform/Types.hpp"

#include <cstdint>

// The one printer job the program can have open: opens the default printer named by the
// system's "device" setting and starts a document, ends pages, ends the document and
// releases the printer. It draws nothing itself and shows no cancel dialog; the job runs
// from start to end without handling messages.
namespace print {

struct PrinterJobRecord {
    platform::HDC PrinterDC = nullptr;  // valid while JobOpen; nullptr otherwise
    bool JobOpen = false;               // from a successful StartPrintJob until EndPrintJob
    int16_t JobStatus = 0;              // last STARTDOC or NEWFRAME result; > 0 while all goes well
};

// The job of the program: closed at start.
extern PrinterJobRecord PrinterJob;

// Opens the default printer and starts the document `name` on it. On success the wait
// cursor shows and PrinterJob.PrinterDC is ready to draw on; on failure the printer is
// released and the box "Printer Initialization failed" (owned by `owner`) is shown.
bool StartPrintJob(const char* name, platform::HWND owner);

// Ends the current page; does nothing unless the job is open and going well.
void NewPage();

// Ends the document (unless a start or a page failed), shows the arrow cursor and
// releases the printer. Does nothing on a closed job. False when the print system refused
// the document that ENDDOC handed to it (JobStatus then holds that result); a failed page
// before is no refusal and gives true, as a closed job does.
bool EndPrintJob();

// The box of a job that failed: "Printer Initialization failed", captioned "Error".
void ShowPrinterFailure(platform::HWND owner);

// Splits a text in place: with a text, starts at its beginning; with nullptr, goes on
// where the previous call stopped. The first separator found is overwritten by a
// terminator and the position behind it remembered; without one, nothing is remembered,
// and a later call with nullptr gives an empty field. Fields keep their blanks.
// E.g. "A,B,C": "A", then "B", then "C", then "".
const char* NextField(char* text, char separator);

}  // namespace print
