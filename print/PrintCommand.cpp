#include "print/PrintCommand.hpp"

#include "plot/DrawGraph.hpp"
#include "print/PrinterJob.hpp"

namespace print {

void PrintCommand(data::PlotRecord& record)
{
    if (!StartPrintJob("Plotrax", record.Window)) {
        return;
    }
    record.Printing = true;
    plot::DrawGraph(PrinterJob.PrinterDC, record);
    record.Printing = false;
    NewPage();
    // A document the print system refused is a failure like one that never started.
    if (!EndPrintJob()) {
        ShowPrinterFailure(record.Window);
    }
}

}  // namespace print
