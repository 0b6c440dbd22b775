#include "platform/Printer.hpp"

#include "platform/SignalCleanup.hpp"
#include "platform/qt/PrinterModuleLoader.hpp"
#include "platform/qt/QtDeviceContext.hpp"

#include <QPaintDevice>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

// The printer setting and printer device contexts on the print system (CUPS, through Qt
// PrintSupport, in the printer module that the first print job loads). The only profile
// entry is "device" of "windows": the print system's default printer as "name,CUPS,CUPS:";
// without a default printer, or without the printer module, it is absent. The port is kept
// short so that a queue name of up to 69 characters fits the 80 of the entry.
namespace platform {

namespace {

constexpr const char* PrinterDriver = "CUPS";
constexpr const char* PrinterPort = "CUPS:";  // every job goes to the print system's queue

using Clock = std::chrono::steady_clock;

// How long the look-up of the printer may take in all, from the printer setting being read
// (the first step of a print job) to the document being started: a server that takes the
// connection and then keeps silent, or sends a byte now and then and never the whole
// answer, then counts as not there. The print system's own calls would wait a minute and
// more for such a server, as long as it sends, with the window frozen all that time.
constexpr auto LookUpTime = std::chrono::seconds(5);
// How long handing the document over may go without progress.
constexpr auto HandOverTime = std::chrono::seconds(30);

// The end of the look-up under way; see LookUpTime.
Clock::time_point LookUpDeadline = Clock::now() + LookUpTime;

// A deadline as the printer module takes it.
std::int64_t InModule(Clock::time_point deadline)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
}

// Room for a queue name from the print server: CUPS names have at most 127 bytes, and an
// instance as many again.
constexpr std::size_t QueueNameRoom = 512;

// A printer page at 300 dots per inch, so one device unit is 1/300 inch and the origin the
// top-left corner of the printable area. STARTDOC begins painting, NEWFRAME ends a page,
// ENDDOC ends painting, which hands the document to the print queue. The page after a
// NEWFRAME is begun only when another NEWFRAME ends it, so the last NEWFRAME of a document
// adds no blank page. Drawing calls do not begin it: what is drawn between two NEWFRAMEs
// still lands on the page before (the program prints one page per document). The print
// engine writes the document into a file of the program's own, which ENDDOC hands to the
// print server whole (HandOver), so a printer that rejects jobs fails STARTDOC, and one that
// came to reject them meanwhile, a server that refused the document or one that made no
// progress with it in time, fails ENDDOC: nothing of the job is left in the queue then.
// Released without ENDDOC (after a failed page), nothing of the job goes anywhere.
struct PrinterContext final : DeviceContext {
    // `printer` is the module's, opened on `module`; the context closes it.
    PrinterContext(const PlotraxPrinterTable& module, void* printer)
        : Module(module)
        , Printer(printer)
    {
    }

    ~PrinterContext() override
    {
        Abandon();
        DropDocument();
        Module.ClosePrinter(Printer);
    }

    bool Close() override
    {
        Abandon();
        return true;
    }

    void Abandon()
    {
        if (Active()) {
            Module.Abort(Printer);
            End();
        }
    }

    // The engine writes the document into a file of our own, which EndDoc hands over; the
    // name has no ending, so that the engine stays the print system's.
    bool MakeDocument()
    {
        const char* named = std::getenv("TMPDIR");
        for (const std::string& folder : { std::string(named != nullptr && named[0] == '/' ? named : ""), std::string("/tmp") }) {
            if (folder.empty())
                continue;
            static unsigned counter = 0;
            const std::string name = folder + "/plotrax-print-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
            // Named for the signals before it is made, as a signal may be taken by another
            // thread of the program.
            const SignalsHeldBack held;
            if (!RemoveOnSignal(LeftOver::PrintDocument, name.c_str()))
                continue;
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
            if (fd < 0) {
                KeepOnSignal(LeftOver::PrintDocument);
                continue;
            }
            ::close(fd);
            Document = name;
            Module.SetOutputFile(Printer, name.c_str());
            return true;
        }
        return false;
    }

    void DropDocument()
    {
        if (Document.empty())
            return;
        const SignalsHeldBack held;
        ::unlink(Document.c_str());
        KeepOnSignal(LeftOver::PrintDocument);
        Document.clear();
    }

    bool Failed() const { return Module.Failed(Printer); }

    int StartDoc(const char* name, int count)
    {
        if (Started || name == nullptr || count < 0) {
            return -1;
        }
        Module.SetDocName(Printer, name, strnlen(name, std::size_t(count)));
        if (!Module.AcceptsJobs(Printer, InModule(LookUpDeadline)) || !MakeDocument()) {
            return -1;
        }
        if (!Begin(static_cast<QPaintDevice*>(Module.PaintDevice(Printer))) || Failed()) {
            return -1;
        }
        Started = true;
        return 1;
    }

    int NewFrame()
    {
        if (!Started || !Active() || Failed()) {
            return -1;
        }
        Flush();
        // The page the previous NEWFRAME left pending: begin it, to end it now.
        if (PageEnded && !Module.NewPage(Printer)) {
            return -1;
        }
        PageEnded = true;
        return Failed() ? -1 : 1;
    }

    int EndDoc()
    {
        if (!Started || !Active()) {
            return -1;
        }
        Started = false;
        if (Failed() || !Module.AcceptsJobs(Printer, InModule(Clock::now() + HandOverTime))) {
            Module.Abort(Printer);
            End();
            DropDocument();
            return -1;
        }
        const bool ended = End() && !Failed();
        const bool taken = ended && Module.HandOver(Printer, Document.c_str());
        DropDocument();
        return taken ? 1 : -1;
    }

    const PlotraxPrinterTable& Module;
    void* Printer;  // the module's QPrinter
    std::string Document;  // the file the engine writes the document into; empty without one
    bool Started = false;
    bool PageEnded = false;
};

}  // namespace

int GetProfileString(const char* section, const char* key, const char* defaultText, char* buffer, int size)
{
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    std::string value = defaultText != nullptr ? defaultText : "";
    // Reading the printer setting begins a print job, and with it the look-up's time. A
    // print server that does not answer in time has no default printer to name; without
    // a server, the print system's own settings may still name one.
    if (section != nullptr && key != nullptr && std::strcmp(section, "windows") == 0 && std::strcmp(key, "device") == 0) {
        LookUpDeadline = Clock::now() + LookUpTime;
        if (const PlotraxPrinterTable* module = PrinterModule()) {
            char name[QueueNameRoom] = "";
            const int answer = module->AskPrintServer(nullptr, InModule(LookUpDeadline), name, sizeof name);
            if (answer == PlotraxNoServer && !module->DefaultPrinter(name, sizeof name))
                name[0] = '\0';
            if (answer != PlotraxNoAnswer && name[0] != '\0')
                value = std::string(name) + "," + PrinterDriver + "," + PrinterPort;
        }
    }
    const std::size_t count = std::min(value.size(), std::size_t(size - 1));
    std::memcpy(buffer, value.data(), count);
    buffer[count] = '\0';
    return int(count);
}

HDC CreateDC(const char* driver, const char* device, const char* port, const void* initData)
{
    (void)initData;
    // Only a whole entry as GetProfileString writes it names a printer: an entry without
    // its port is incomplete, and a name that held a comma or was cut short leaves another
    // text in the driver's place.
    if (driver == nullptr || device == nullptr || port == nullptr || device[0] == '\0' || port[0] == '\0'
        || std::strcmp(driver, PrinterDriver) != 0) {
        return nullptr;
    }
    const PlotraxPrinterTable* module = PrinterModule();
    void* printer = module != nullptr ? module->OpenPrinter(device) : nullptr;
    if (printer == nullptr) {
        return nullptr;
    }
    try {
        return new PrinterContext(*module, printer);
    } catch (...) {
        module->ClosePrinter(printer);
        throw;
    }
}

int Escape(HDC dc, int escape, int count, const char* input, void* output)
{
    (void)output;
    auto* printer = dynamic_cast<PrinterContext*>(dc);
    if (printer == nullptr) {
        return -1;
    }
    switch (escape) {
    case STARTDOC:
        return printer->StartDoc(input, count);
    case NEWFRAME:
        return printer->NewFrame();
    case ENDDOC:
        return printer->EndDoc();
    default:
        return 0;  // not supported
    }
}

}  // namespace platform
