#include "print/PrintCommand.hpp"

#include "data/ShowError.hpp"
#include "plot/DrawGraph.hpp"
#include "print/PrinterJob.hpp"

namespace print {

void PrintCommand(data::PlotRecord& record)
{
    if (!StartPrintJob("Plotrax", record.Window)) {
        return;
    }
    record.Printing = true;
    const plot::DrawOutcome outcome = plot::DrawGraph(PrinterJob.PrinterDC, record);
    record.Printing = false;
    NewPage();
    // A document the print system refused is a failure like one that never started.
    if (!EndPrintJob()) {
        ShowPrinterFailure(record.Window);
        return;
    }
    if (outcome == plot::DrawOutcome::OutOfMemory)
        data::ShowError(record.Window, plot::OutOfMemoryText);
}

}  // namespace print
