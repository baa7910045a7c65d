#pragma once
// The commands of the 计算 menu (and the toolbar's 计算 button): computing
// the current detail record with the automatic, a preset or a non-automatic
// scheme, and the summary of the current batch (its checks around sumBatch).
#include "velk6/computation/flow.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class QWidget;

namespace db {
class Connection;
}

namespace velk6 {
class OptionStore;
}

namespace computation {

// What the commands use of the main window, the current document slot and
// its grid window.
class CalcHost {
public:
    virtual ~CalcHost() = default;
    virtual QWidget* mainWindow() const = 0;
    virtual QWidget* documentWindow() const = 0;      // the current slot's window
    virtual velk6::OptionStore& options() = 0;
    virtual bool entryBarLocked() const = 0;          // lockSqlHead not blank
    virtual int editOrigin() const = 0;
    virtual int selectedUpper() const = 0;
    // The current slot.
    virtual int currentTable() const = 0;
    virtual QString tableName() const = 0;
    virtual QString workPath() const = 0;
    virtual QString mainBatch() const = 0;
    virtual QString batchSummaryText() const = 0;
    virtual void clearBatchSummary() = 0;             // status panel 5 and batchSummaryText
    virtual int rangeFirstRow() const = 0;
    virtual int rangeLastRow() const = 0;
    virtual QString unsummarisedBatches() const = 0;
    virtual void setUnsummarisedBatches(const QString& batches) = 0;
    // A field of the current record of the grid's record set: its value
    // (QVariant() = Null); nullopt when it cannot be read.
    virtual std::optional<QVariant> currentField(const QString& name) const = 0;
    // 查看表 0, then waits (yielding) until the table window has refilled
    // batchSummaryText; the wait is bounded. False when the window stays on
    // the view it showed (a busy file, told): the batch line is shown again.
    virtual bool showSummaryTableAndWait() = 0;
    virtual void setPanelText(int panel, const QString& text) = 0;
    virtual void markEdited() = 0;
    virtual void requeryTable() = 0;
    virtual void refreshListing() = 0;                // refreshListing(tableName, currentTable, 0)
    virtual void waitingForRsUpdate(const QString& status) = 0;
    virtual void setAutoCalcEnabled(bool enabled) = 0;   // the menu item 自动计算
    // The caption of the menu item Run_明细计算(index).
    virtual QString schemeItemCaption(int index) const = 0;
    // The current slot window's connection to the working copy (its waits
    // for a busy file are the window's); nullptr: the summary opens its own.
    virtual db::Connection* documentConnection() const = 0;
    // A failure of the command told as the busy document, in the current
    // window's one busy notice, when it is one (true); false: the caller
    // tells it.
    virtual bool tellBusy(const QString& title, int number, const QString& description) = 0;
};

// A non-automatic scheme file read as sequential input items: the lines, or
// the message that refuses the file (one that cannot be opened or has fewer
// than 41 lines).
struct SchemeFileRead {
    QStringList lines;
    QString refusal;
};

// What the commands call in parts of the computation that stand elsewhere.
struct CalcSeams {
    std::function<int(const QString& schemeName, int schemeIndex)> computeRecord;
    std::function<SchemeFileRead(const QString& path)> readSchemeFile;
};

class CalcCommands {
public:
    CalcCommands(CalcHost& host, CalcSeams seams);

    // Run_自动计算_Click (F5).
    void autoCalc();
    // Run_明细计算_Click: -1 the automatic choice, 0 当前方案, 1 to 3 the
    // presets, 4 + k the k-th non-automatic scheme file.
    void detailCalc(int index);
    // summaryCalc(classIndex, totalMode); Run_分类汇总_选择(i) is (i, -1),
    // Run_汇总合计_选择(i) is (-1, i). goOn when the batch's summary row was
    // written; stop when refused or failed (the user has been told).
    Flow summaryCalc(int classIndex, int totalMode);

    CalcSeams& seams() { return m_seams; }

private:
    bool loadSchemeFile(const QString& name);
    void copyPreset(int scheme);
    bool schemeLocked() const;
    void refuseLocked();

    CalcHost& m_host;
    CalcSeams m_seams;
};

// Scheme 0 from the lines of a non-automatic scheme file (lines 3 to 41;
// lines 1 and 2 are not used). A method or input line that is no truth value
// leaves its row as it was.
void applySchemeFile(velk6::OptionStore& options, const QStringList& lines);

} // namespace computation
