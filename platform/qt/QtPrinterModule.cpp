// The printer backend's module: what printing needs of Qt's print support and of the print
// system (CUPS), behind the table of platform/qt/PrinterModule.hpp. The program loads it on
// the first print job; nothing else in the program links these libraries.
#include "platform/qt/PrinterModule.hpp"

#include <QPrinter>
#include <QPrinterInfo>
#include <QString>

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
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

namespace {

using Clock = std::chrono::steady_clock;

// How long the look-up of a printer may take in all (the program keeps the deadline); here
// only a cancelled job's last connection is held to it.
constexpr auto LookUpTime = std::chrono::seconds(5);
// How long handing the document over may go without progress.
constexpr auto HandOverTime = std::chrono::seconds(30);
// How long each wait for the server may last within that.
constexpr int PrintServerPatience = 4000;  // milliseconds

Clock::time_point TimeOf(std::int64_t deadline)
{
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(deadline)));
}

// Copies `name` into found (foundSize bytes with the terminator); false when it does not fit.
bool CopyName(const std::string& name, char* found, std::size_t foundSize)
{
    if (found == nullptr || name.size() >= foundSize)
        return false;
    std::memcpy(found, name.c_str(), name.size() + 1);
    return true;
}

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
// `name` is a queue as Qt names it ("queue" or "queue/instance"); nullptr asks for the
// default printer, whose name is then put into `found`.
PlotraxPrinterAnswer AskPrintServer(const char* name, Clock::time_point deadline, std::string* found = nullptr)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return PlotraxNoAnswer;
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                int(std::min<long long>(left, PrintServerPatience)), nullptr);
    if (http == nullptr)
        return PlotraxNoServer;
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
    PlotraxPrinterAnswer answer = PlotraxNoAnswer;
    if (dest != nullptr && Clock::now() < deadline) {
        const char* state = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
        answer = state != nullptr && std::strcmp(state, "false") == 0 ? PlotraxRejecting : PlotraxAccepting;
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
    const PlotraxPrinterAnswer answer = AskPrintServer(printer.printerName().toLocal8Bit().constData(), deadline);
    return answer == PlotraxAccepting || answer == PlotraxNoServer;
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

QPrinter* PrinterOf(void* printer) { return static_cast<QPrinter*>(printer); }

int TableAskPrintServer(const char* name, std::int64_t deadline, char* found, std::size_t foundSize)
{
    std::string named;
    const PlotraxPrinterAnswer answer = AskPrintServer(name, TimeOf(deadline), name == nullptr ? &named : nullptr);
    if (name == nullptr && !named.empty() && !CopyName(named, found, foundSize))
        return PlotraxNoAnswer;
    if (name == nullptr && named.empty() && found != nullptr && foundSize > 0)
        found[0] = '\0';
    return answer;
}

bool TableDefaultPrinter(char* found, std::size_t foundSize)
{
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    return !printer.isNull() && CopyName(printer.printerName().toStdString(), found, foundSize);
}

void* TableOpenPrinter(const char* device)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromLocal8Bit(device));
    if (info.isNull())
        return nullptr;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    printer->setResolution(300);
    return printer.release();
}

void TableClosePrinter(void* printer) { delete PrinterOf(printer); }

void* TablePaintDevice(void* printer) { return static_cast<QPaintDevice*>(PrinterOf(printer)); }

bool TableAcceptsJobs(void* printer, std::int64_t deadline) { return AcceptsJobs(*PrinterOf(printer), TimeOf(deadline)); }

void TableSetDocName(void* printer, const char* name, std::size_t count)
{
    PrinterOf(printer)->setDocName(QString::fromLocal8Bit(name, qsizetype(count)));
}

void TableSetOutputFile(void* printer, const char* file)
{
    PrinterOf(printer)->setOutputFileName(QString::fromLocal8Bit(file));
}

bool TableFailed(void* printer)
{
    const QPrinter::PrinterState state = PrinterOf(printer)->printerState();
    return state == QPrinter::Error || state == QPrinter::Aborted;
}

bool TableAbort(void* printer) { return PrinterOf(printer)->abort(); }

bool TableNewPage(void* printer) { return PrinterOf(printer)->newPage(); }

bool TableHandOver(void* printer, const char* file)
{
    return HandOver(file, PrinterOf(printer)->printerName().toStdString(), PrinterOf(printer)->docName().toStdString());
}

constexpr PlotraxPrinterTable Table {
    PlotraxPrinterModuleVersion,
    sizeof(PlotraxPrinterTable),
    TableAskPrintServer,
    TableDefaultPrinter,
    TableOpenPrinter,
    TableClosePrinter,
    TablePaintDevice,
    TableAcceptsJobs,
    TableSetDocName,
    TableSetOutputFile,
    TableFailed,
    TableAbort,
    TableNewPage,
    TableHandOver,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const PlotraxPrinterTable* PlotraxPrinterModule() { return &Table; }
