#pragma once

#include <cstddef>
#include <cstdint>

// The printer backend lives in a module of its own (plotrax-printer.so), with Qt's print
// support and the print system's library, which only printing needs: the program loads it
// on the first print job, so that an export or a window that never prints does not pay
// for loading and binding those libraries at start. The module gives one table of plain
// functions with C linkage; the printer device context itself stays in the program.
// A module that cannot be loaded, or one of another build, counts as no printer at all.

// The file name of the module, and the one symbol it exports (a function with no
// arguments giving its table).
#define PLOTRAX_PRINTER_MODULE_FILE "plotrax-printer.so"
#define PLOTRAX_PRINTER_MODULE_ENTRY "PlotraxPrinterModule"

extern "C" {

// Raise whenever a function changes or is added: the program then refuses an older module.
constexpr std::uint32_t PlotraxPrinterModuleVersion = 1;

// What the print server says of a printer (the values of AskPrintServer).
enum PlotraxPrinterAnswer : int {
    PlotraxNoServer = 0,   // no print server takes the connection: the print system's own
                           // calls fail at once too, so they are left to say what there is
    PlotraxNoAnswer = 1,   // no answer in time, or no such printer
    PlotraxRejecting = 2,  // it is there but does not take jobs
    PlotraxAccepting = 3,
};

// Deadlines are points of std::chrono::steady_clock in nanoseconds since its epoch, the
// same clock in the program and the module. A printer is an opaque pointer the module made
// (a QPrinter at 300 dots per inch); texts are NUL-terminated in the local 8-bit encoding.
struct PlotraxPrinterTable {
    std::uint32_t Version;  // PlotraxPrinterModuleVersion of the module's build
    std::uint32_t Size;     // sizeof(PlotraxPrinterTable) of the module's build

    // Asks the print server about the queue `name` ("queue" or "queue/instance") on a
    // connection of the module's own that ends at `deadline`. A null name asks for the
    // default printer, whose name is then written into found (foundSize bytes with the
    // terminator; a name that does not fit counts as no answer).
    int (*AskPrintServer)(const char* name, std::int64_t deadline, char* found, std::size_t foundSize);
    // The default printer of the print system's own settings into found, as above; false
    // when there is none or it does not fit.
    bool (*DefaultPrinter)(char* found, std::size_t foundSize);

    // A printer for the print system's queue `device`, or null when it knows none.
    void* (*OpenPrinter)(const char* device);
    void (*ClosePrinter)(void* printer);
    // The printer as a QPaintDevice*, to paint on.
    void* (*PaintDevice)(void* printer);
    // Whether the printer's queue takes jobs, asked before `deadline`; a missing server
    // counts as taking them (the print engine then tells).
    bool (*AcceptsJobs)(void* printer, std::int64_t deadline);
    // The document's title: count bytes of name.
    void (*SetDocName)(void* printer, const char* name, std::size_t count);
    // The file the print engine writes the document into.
    void (*SetOutputFile)(void* printer, const char* file);
    // Whether the printer is in its error or aborted state.
    bool (*Failed)(void* printer);
    bool (*Abort)(void* printer);
    bool (*NewPage)(void* printer);
    // Hands the finished document in `file` to the print server as a job of the printer's
    // queue, titled with its document name; false when the server did not take it whole
    // (nothing of the job is left queued then).
    bool (*HandOver)(void* printer, const char* file);
};

using PlotraxPrinterEntry = const PlotraxPrinterTable* (*)();

}  // extern "C"
