#include "platform/Printer.hpp"

#include "platform/qt/QtDeviceContext.hpp"

#include <QPrinter>
#include <QPrinterInfo>
#include <QString>

#include <cups/cups.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <sys/socket.h>

// The printer setting and printer device contexts on the print system (CUPS, through Qt
// PrintSupport). The only profile entry is "device" of "windows": the print system's
// default printer as "name,CUPS,CUPS:"; without a default printer it is absent. The port
// is kept short so that a queue name of up to 69 characters fits the 80 of the entry.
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
// How long each wait for the server may last within that.
constexpr int PrintServerPatience = 4000;  // milliseconds

// The end of the look-up under way; see LookUpTime.
Clock::time_point LookUpDeadline = Clock::now() + LookUpTime;

// Cuts a connection when its time is up, whatever arrives on it meanwhile: a thread of its
// own waits for the deadline and then shuts the socket down, so that every wait of the
// print system on it ends at once. The calls on the connection stay on the caller's thread.
class ConnectionDeadline {
public:
    ConnectionDeadline(int socket, Clock::time_point deadline)
        : Socket(socket)
        , Deadline(deadline)
        , Watch([this] { Run(); })
    {
    }
    ~ConnectionDeadline()
    {
        {
            const std::lock_guard lock(Mutex);
            Done = true;
        }
        Changed.notify_one();
        Watch.join();
    }
    ConnectionDeadline(const ConnectionDeadline&) = delete;
    ConnectionDeadline& operator=(const ConnectionDeadline&) = delete;

private:
    void Run()
    {
        std::unique_lock lock(Mutex);
        if (!Changed.wait_until(lock, Deadline, [this] { return Done; }))
            ::shutdown(Socket, SHUT_RDWR);
    }

    int Socket;
    Clock::time_point Deadline;
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Done = false;
    std::thread Watch;  // last: it starts once the rest is set
};

// What the print server says of a printer, asked on a connection of our own that ends at
// `deadline` and waits at most PrintServerPatience for each answer.
enum class PrinterAnswer {
    NoServer,   // no print server takes the connection: the print system's own calls
                // fail at once too, so they are left to say what there is
    None,       // no answer in time, or no such printer
    Rejecting,  // it is there but does not take jobs
    Accepting,
};

// `name` is a queue as Qt names it ("queue" or "queue/instance"); nullptr asks for the
// default printer, whose name is then put into `found`.
PrinterAnswer AskPrintServer(const char* name, Clock::time_point deadline, std::string* found = nullptr)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return PrinterAnswer::None;
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                int(std::min<long long>(left, PrintServerPatience)), nullptr);
    if (http == nullptr)
        return PrinterAnswer::NoServer;
    httpSetTimeout(http, PrintServerPatience / 1000.0, [](http_t*, void*) { return 0; }, nullptr);
    std::string queue = name != nullptr ? name : "";
    const std::size_t slash = queue.find('/');
    const std::string instance = slash == std::string::npos ? std::string() : queue.substr(slash + 1);
    if (slash != std::string::npos)
        queue.resize(slash);
    cups_dest_t* dest = nullptr;
    {
        const ConnectionDeadline cut(httpGetFd(http), deadline);
        dest = cupsGetNamedDest(http, name != nullptr ? queue.c_str() : nullptr,
                                instance.empty() ? nullptr : instance.c_str());
    }
    PrinterAnswer answer = PrinterAnswer::None;
    if (dest != nullptr && Clock::now() < deadline) {
        const char* state = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
        answer = state != nullptr && std::strcmp(state, "false") == 0 ? PrinterAnswer::Rejecting
                                                                      : PrinterAnswer::Accepting;
        if (found != nullptr && dest->name != nullptr)
            *found = std::string(dest->name) + (dest->instance != nullptr ? "/" + std::string(dest->instance) : "");
    }
    if (dest != nullptr)
        cupsFreeDests(1, dest);
    httpClose(http);
    return answer;
}

// False when the server keeps silent, does not know the printer, or says it rejects jobs.
bool AcceptsJobs(const QPrinter& printer, Clock::time_point deadline)
{
    const PrinterAnswer answer = AskPrintServer(printer.printerName().toLocal8Bit().constData(), deadline);
    return answer == PrinterAnswer::Accepting || answer == PrinterAnswer::NoServer;
}

// Whether the last request the print system made on this thread succeeded.
bool LastPrintRequestSucceeded() { return cupsLastError() <= IPP_STATUS_OK_CONFLICTING; }

// A printer page at 300 dots per inch, so one device unit is 1/300 inch and the origin the
// top-left corner of the printable area. STARTDOC begins painting, NEWFRAME ends a page,
// ENDDOC ends painting, which hands the document to the print queue. The page after a
// NEWFRAME is begun only when another NEWFRAME ends it, so the last NEWFRAME of a document
// adds no blank page. Drawing calls do not begin it: what is drawn between two NEWFRAMEs
// still lands on the page before (the program prints one page per document). Released
// without ENDDOC (after a failed page), the job is aborted as far as the print engine
// allows; Qt's PDF engine for CUPS cannot take a job back, so what was drawn may still go.
// That engine hands the whole document to the print server at ENDDOC, so a printer that
// rejects jobs fails STARTDOC, and one that came to reject them meanwhile, or a server that
// refused the document, fails ENDDOC: nothing of the job is left in the queue then.
struct PrinterContext final : DeviceContext {
    explicit PrinterContext(const QPrinterInfo& info)
        : Printer(std::make_unique<QPrinter>(info, QPrinter::HighResolution))
    {
        Printer->setResolution(300);
    }

    ~PrinterContext() override { Abandon(); }

    bool Close() override
    {
        Abandon();
        return true;
    }

    void Abandon()
    {
        if (Active()) {
            Printer->abort();
            End();
        }
    }

    bool Failed() const
    {
        return Printer->printerState() == QPrinter::Error || Printer->printerState() == QPrinter::Aborted;
    }

    int StartDoc(const char* name, int count)
    {
        if (Started || name == nullptr || count < 0) {
            return -1;
        }
        Printer->setDocName(QString::fromLocal8Bit(name, qsizetype(strnlen(name, std::size_t(count)))));
        if (!AcceptsJobs(*Printer, LookUpDeadline)) {
            return -1;
        }
        if (!Begin(Printer.get()) || Failed()) {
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
        if (PageEnded && !Printer->newPage()) {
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
        // Asking also leaves this thread's last print request a success, so that what the
        // engine's hand-over leaves there is its own answer.
        if (Failed() || !AcceptsJobs(*Printer, Clock::now() + HandOverTime)) {
            Printer->abort();
            End();
            return -1;
        }
        const bool ended = End();
        return ended && !Failed() && LastPrintRequestSucceeded() ? 1 : -1;
    }

    std::unique_ptr<QPrinter> Printer;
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
        std::string name;
        const PrinterAnswer answer = AskPrintServer(nullptr, LookUpDeadline, &name);
        if (answer == PrinterAnswer::NoServer) {
            const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
            if (!printer.isNull())
                name = printer.printerName().toStdString();
        }
        if (answer != PrinterAnswer::None && !name.empty())
            value = name + "," + PrinterDriver + "," + PrinterPort;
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
    const QPrinterInfo printer = QPrinterInfo::printerInfo(QString::fromLocal8Bit(device));
    if (printer.isNull()) {
        return nullptr;
    }
    return new PrinterContext(printer);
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
