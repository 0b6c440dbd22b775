/*
 * Turns the running executable's location into candidate paths, tries them in order with dlopen,
 * and keeps the first acceptable table for the life of the process.
 */
#include "platform/qt/PrinterModuleLoader.hpp"

#include <climits>

#include <dlfcn.h>
#include <unistd.h>

namespace platform {

namespace {

// The folder of the running executable, without a trailing slash; empty when unknown.
std::string ExecutableFolder()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    // readlink adds no terminator and cuts a long path silently, so a completely filled buffer
    // counts as unknown.
    if (length <= 0 || std::size_t(length) >= sizeof path)
        return {};
    std::string folder(path, std::size_t(length));
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos)
        return {};
    folder.resize(slash);
    return folder;
}

}  // namespace

std::vector<std::string> PrinterModuleCandidates()
{
    const std::string folder = ExecutableFolder();
    if (folder.empty())
        return {};
    return { folder + "/" PLOTRAX_PRINTER_MODULE_FILE,
             folder + "/" PLOTRAX_PRINTER_MODULE_FROM_BIN "/" PLOTRAX_PRINTER_MODULE_FILE };
}

const PlotraxPrinterTable* LoadPrinterModule(const std::vector<std::string>& candidates)
{
    for (const std::string& path : candidates) {
        // RTLD_NOW makes a library with unresolved symbols fail here, where the next candidate can
        // still be tried, instead of at a later call.
        void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            continue;
        const auto entry = reinterpret_cast<PlotraxPrinterEntry>(::dlsym(library, PLOTRAX_PRINTER_MODULE_ENTRY));
        const PlotraxPrinterTable* table = entry != nullptr ? entry() : nullptr;
        // The size check also catches a table that grew without its version being raised.
        if (table != nullptr && table->Version == PlotraxPrinterModuleVersion && table->Size == sizeof(PlotraxPrinterTable))
            return table;  // kept loaded: printers it made may outlive any caller
        ::dlclose(library);
    }
    return nullptr;
}

const PlotraxPrinterTable* PrinterModule()
{
    // A null result is kept too, so a failed first search is not retried.
    static const PlotraxPrinterTable* const module = LoadPrinterModule(PrinterModuleCandidates());
    return module;
}

}  // namespace platform
