#include "velk6/shell/services.h"

#include <QtGlobal>

#include <typeinfo>

namespace velk6 {

const char* seamName(SeamCommand command)
{
    switch (command) {
    case SeamCommand::ShowTable: return "查看表";
    case SeamCommand::FilterDialog: return "qUery_筛选条件_Click";
    case SeamCommand::CancelFilter: return "qUery_取消筛选_Click";
    case SeamCommand::SortDialog: return "qUery_记录排序_Click";
    case SeamCommand::CustomQuery: return "qUery_自定义查询_Click";
    case SeamCommand::DetailCalc: return "Run_明细计算_Click";
    case SeamCommand::SummaryCalc: return "summaryCalc";
    case SeamCommand::SchemeInfo: return "schemeInfoText";
    case SeamCommand::AddRecord: return "addRecord";
    case SeamCommand::CarryForward: return "carryForward";
    case SeamCommand::FillDown: return "fillDown";
    case SeamCommand::Print: return "File_打印_Click";
    }
    return "?";
}

void seamMissing(SeamCommand command)
{
    qCritical("velk6: %s was called but is not there yet; its controls should be disabled", seamName(command));
}

void hookMissing(const char* hook)
{
    qCritical("velk6: %s was called but nobody filled it", hook);
}

QStringList Services::missingHooks() const
{
    QStringList out;
    auto check = [&out](const auto* service, const std::type_info& base, const char* name) {
        if (!service || typeid(*service) == base)
            out << QString::fromLatin1(name);
    };
    check(documents.get(), typeid(DocumentServices), "DocumentServices");
    check(grid.get(), typeid(GridServices), "GridServices");
    check(computation.get(), typeid(ComputationServices), "ComputationServices");
    check(entryBar.get(), typeid(EntryBarServices), "EntryBarServices");
    check(dialogs.get(), typeid(DialogServices), "DialogServices");
    check(editing.get(), typeid(EditingServices), "EditingServices");
    check(reports.get(), typeid(ReportServices), "ReportServices");
    check(bulkEdit.get(), typeid(BulkEditServices), "BulkEditServices");
    if (computation)
        out << computation->unfilledHooks();
    return out;
}

bool Services::has(SeamCommand command) const
{
    switch (command) {
    case SeamCommand::ShowTable:
    case SeamCommand::FilterDialog:
    case SeamCommand::CancelFilter:
    case SeamCommand::SortDialog:
    case SeamCommand::CustomQuery:
        return grid->has(command);
    case SeamCommand::DetailCalc:
    case SeamCommand::SummaryCalc:
    case SeamCommand::SchemeInfo:
        return computation->has(command);
    case SeamCommand::AddRecord:
    case SeamCommand::CarryForward:
    case SeamCommand::FillDown:
        return editing->has(command);
    case SeamCommand::Print:
        return reports->has(command);
    }
    return false;
}

} // namespace velk6
