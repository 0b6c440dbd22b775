#include "platform/Printer.hpp"

#include "platform/SignalCleanup.hpp"
#include "platform/qt/QtDeviceContext.hpp"

#include <QPrinter>
#include <QPrinterInfo>
#include <QString>

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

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
        , Identity(IdentityOf(socket))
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

    // Moves the deadline to `deadline` (after progress), unless the connection was cut.
    void Extend(Clock::time_point deadline)
    {
        {
            const std::lock_guard lock(Mutex);
            Deadline = deadline;
        }
        Changed.notify_one();
    }

    // Whether the time ran out and the connection was cut.
    bool Cut()
    {
        const std::lock_guard lock(Mutex);
        return WasCut;
    }

private:
    void Run()
    {
        std::unique_lock lock(Mutex);
        while (!Done) {
            const Clock::time_point deadline = Deadline;
            if (Changed.wait_until(lock, deadline, [&] { return Done || Deadline != deadline; }))
                continue;
            // The print system may have opened a connection of its own meanwhile, and the
            // number may now name another descriptor of the program's: only the same
            // socket is cut.
            if (Identity && IdentityOf(Socket) == Identity) {
                ::shutdown(Socket, SHUT_RDWR);
                WasCut = true;
            }
            return;
        }
    }

    // The device and inode of the socket open on `fd`, which no other open file shares.
    static std::optional<std::pair<dev_t, ino_t>> IdentityOf(int fd)
    {
        struct stat status {};
        if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode))
            return std::nullopt;
        return std::pair { status.st_dev, status.st_ino };
    }

    int Socket;
    std::optional<std::pair<dev_t, ino_t>> Identity;
    Clock::time_point Deadline;
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Done = false;
    bool WasCut = false;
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

// Hands the finished document in `file` (a PDF) to the print server as the job `title` on
// the printer `name` ("queue" or "queue/instance"), on a connection of our own: each step
// (the job made, each piece of the document sent, the server's last answer) has
// HandOverTime to make progress, else the connection is cut. A job made that did not get
// its whole document is cancelled again, so nothing of it is left queued. False when the
// server did not take the document.
bool HandOver(const std::string& file, const std::string& name, const std::string& title)
{
    const std::string queue = name.substr(0, name.find('/'));
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                PrintServerPatience, nullptr);
    if (http == nullptr)
        return false;
    const int document = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    int job = 0;
    bool taken = false;
    {
        ConnectionDeadline cut(httpGetFd(http), Clock::now() + HandOverTime);
        job = document >= 0 ? cupsCreateJob(http, queue.c_str(), title.c_str(), 0, nullptr) : 0;
        bool sent = job > 0
            && cupsStartDocument(http, queue.c_str(), job, title.c_str(), CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE;
        char piece[64 * 1024];
        while (sent) {
            cut.Extend(Clock::now() + HandOverTime);
            const ssize_t got = ::read(document, piece, sizeof piece);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                sent = got == 0;
                break;
            }
            sent = cupsWriteRequestData(http, piece, std::size_t(got)) == HTTP_STATUS_CONTINUE;
        }
        if (sent) {
            cut.Extend(Clock::now() + HandOverTime);
            taken = cupsFinishDocument(http, queue.c_str()) <= IPP_STATUS_OK_CONFLICTING;
        }
        taken = taken && !cut.Cut();
    }
    if (document >= 0)
        ::close(document);
    httpClose(http);
    if (job > 0 && !taken) {
        // On a connection of its own, as short as the look-up: the old one may be cut.
        http_t* again = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                     PrintServerPatience, nullptr);
        if (again != nullptr) {
            {
                const ConnectionDeadline cut(httpGetFd(again), Clock::now() + LookUpTime);
                cupsCancelJob2(again, queue.c_str(), job, 0);
            }
            httpClose(again);
        }
    }
    return taken;
}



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
    explicit PrinterContext(const QPrinterInfo& info)
        : Printer(std::make_unique<QPrinter>(info, QPrinter::HighResolution))
    {
        Printer->setResolution(300);
    }

    ~PrinterContext() override
    {
        Abandon();
        DropDocument();
    }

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
            Printer->setOutputFileName(QString::fromLocal8Bit(name.c_str()));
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
        if (!AcceptsJobs(*Printer, LookUpDeadline) || !MakeDocument()) {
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
        if (Failed() || !AcceptsJobs(*Printer, Clock::now() + HandOverTime)) {
            Printer->abort();
            End();
            DropDocument();
            return -1;
        }
        const bool ended = End() && !Failed();
        const bool taken = ended
            && HandOver(Document, Printer->printerName().toStdString(), Printer->docName().toStdString());
        DropDocument();
        return taken ? 1 : -1;
    }

    std::unique_ptr<QPrinter> Printer;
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
