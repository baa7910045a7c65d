#include "velk6/program/services.h"
#include "velk6/program/standins.h"

namespace velk6 {

void hookMissing(const char* hook)
{
    qCritical("velk6: %s was called but nobody filled it", hook);
}

Services::Services()
    : documents(std::make_unique<DocumentStandIn>()), grid(std::make_unique<GridStandIn>()),
      computation(std::make_unique<ComputationStandIn>()), entryBar(std::make_unique<EntryBarStandIn>()),
      dialogs(std::make_unique<DialogStandIn>()), editing(std::make_unique<EditingStandIn>()),
      reports(std::make_unique<ReportStandIn>()), bulkEdit(std::make_unique<BulkEditStandIn>()),
      printer(std::make_unique<PrinterStandIn>())
{
}

Services::~Services() = default;

QStringList Services::missingHooks() const
{
    QStringList out;
    // A service is missing while it is its stand-in or is built on one: a
    // stand-in's bodies do nothing.
    auto check = [&out]<class StandIn>(const auto* service, const StandIn*, const char* name) {
        if (!service || dynamic_cast<const StandIn*>(service))
            out << QString::fromLatin1(name);
    };
    // The typed null is never dereferenced; it only lets the compiler deduce StandIn.
    check(documents.get(), static_cast<const DocumentStandIn*>(nullptr), "DocumentServices");
    check(grid.get(), static_cast<const GridStandIn*>(nullptr), "GridServices");
    check(computation.get(), static_cast<const ComputationStandIn*>(nullptr), "ComputationServices");
    check(entryBar.get(), static_cast<const EntryBarStandIn*>(nullptr), "EntryBarServices");
    check(dialogs.get(), static_cast<const DialogStandIn*>(nullptr), "DialogServices");
    check(editing.get(), static_cast<const EditingStandIn*>(nullptr), "EditingServices");
    check(reports.get(), static_cast<const ReportStandIn*>(nullptr), "ReportServices");
    check(bulkEdit.get(), static_cast<const BulkEditStandIn*>(nullptr), "BulkEditServices");
    check(printer.get(), static_cast<const PrinterStandIn*>(nullptr), "PrinterServices");
    // A null service was already named above, so only its own hook list is skipped.
    if (computation)
        out << computation->unfilledHooks();
    if (editing)
        out << editing->unfilledHooks();
    if (entryBar)
        out << entryBar->unfilledHooks();
    return out;
}

} // namespace velk6
