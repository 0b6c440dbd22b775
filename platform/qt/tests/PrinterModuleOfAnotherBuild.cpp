// Libraries the program must not take for its printer module: one whose entry gives the
// table of another build (an older version), and, with PLOTRAX_WITHOUT_ENTRY, one without
// the entry at all.
#include "platform/qt/PrinterModule.hpp"

#ifndef PLOTRAX_WITHOUT_ENTRY
extern "C" const PlotraxPrinterTable* PlotraxPrinterModule()
{
    static PlotraxPrinterTable older {};
    older.Version = PlotraxPrinterModuleVersion - 1;
    older.Size = sizeof(PlotraxPrinterTable);
    return &older;
}
#else
extern "C" int NoPrinterHere() { return 0; }
#endif
