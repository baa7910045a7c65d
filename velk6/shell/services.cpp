#include "velk6/shell/services.h"

#include <QtGlobal>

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
