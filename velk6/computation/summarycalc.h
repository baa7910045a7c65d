#pragma once
// The summary calculation of a batch: the detail records of the main batch
// totalled by vessel kind into the batch's row of 汇总 (per kind the count and
// the sums of gross and net mass and barrels, the total of the chosen mode,
// the vessel list and the note of sub-groups in 备注).
//
// Every query names the batch through a bound parameter (a prefix LIKE on the
// indexed key). All reading comes first; the summary row is then written in
// one statement, so a fault leaves it exactly as it was.
#include <QString>

namespace db {
class Connection;
}

namespace computation {

struct SummaryRequest {
    QString workPath;       // the document's working copy
    QString mainBatch;      // 汇总号 of the batch
    int currentTable = 0;   // 0 on the summary table: the kinds come from classIndex
    int classIndex = -1;    // -1 none, 0 all four kinds, 1 .. 4 one kind
    int totalMode = -1;     // -1 none, 0 罐, 1 管线, 2 流量计, 3 车船, 4 罐+管线, 5 管线-车船, 6 流量计+管线
    bool stockBatch = false;    // the batch status holds "动向:存"
    QString decimals;       // optionTexts 41, the decimals of scheme 0
    bool listVessels = false;   // optionFlags 36
    // The connection to read and write through (the document window's, whose
    // waits for a busy file are the window's); nullptr: one of its own on
    // workPath.
    db::Connection* connection = nullptr;
};

struct SummaryOutcome {
    bool written = false;
    QString stockHint;      // the hint of a stock batch, when a stock query ran
    int faultNumber = 0;    // 0: none
    QString faultDescription;

    bool ok() const { return faultNumber == 0; }
    // The report of a fault: the batch's "明细记录不全" text for faults 94,
    // 3021 and 3219, else the description alone.
    QString faultReport(const QString& mainBatch) const;
};

// The Jet SQL of the queries, with the batch prefix ("<batch>%") as their
// one parameter: the count and four sums of kind k (1 罐 … 4 车船), its
// vessels, and the sub-groups of its note.
QString summarySumQuery(int kind, bool stockBatch);
QString summaryVesselQuery(int kind);
QString summaryNoteQuery(int kind, bool stockBatch);

// Steps of the calculation on the working copy: the queries by kind, the
// vessel list, the totals, the note and the one write of the summary row.
SummaryOutcome sumBatch(const SummaryRequest& request);

} // namespace computation
