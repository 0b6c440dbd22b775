#pragma once

#include "platform/qt/PrinterModule.hpp"

#include <string>
#include <vector>

// Finding and loading the printer module (see PrinterModule.hpp). It is looked for beside
// the executable (the build tree) and then where the installed layout puts it, relative to
// the executable (bin/../lib/<arch>/plotrax). Loaded once, kept to the end.
namespace platform {

// The printer module's table, loaded on the first call; null when no candidate gives a
// module of this build. Later calls give the same answer without looking again.
const PlotraxPrinterTable* PrinterModule();

// The paths PrinterModule tries, in order.
std::vector<std::string> PrinterModuleCandidates();

// Loads the first of `candidates` that is a printer module of this build (its entry found,
// its version and table size the program's); a library that is not one is unloaded again.
// Null when none is.
const PlotraxPrinterTable* LoadPrinterModule(const std::vector<std::string>& candidates);

}  // namespace platform
