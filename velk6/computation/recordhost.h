#pragma once
// What computeRecord, loadRecordValues, computeReceipts and writeBackRecord
// need of velk6 around them: the active document's slot values, the option
// store's scheme, the record set bound to the slot's grid (its current row is
// the record), the status bar and progress bar, the entry bar. The computation
// host of velk6 implements it over the application object; tests give their own.
#include "velk6/computation/enginecontext.h"
#include "velk6/computation/workvalues.h"

#include <QString>
#include <array>
#include <memory>

namespace db {
class Recordset;
}

namespace computation {

// The fields of the active document's slot that the computation reads and writes.
struct SlotState {
    QString tableName;
    int currentTable = 0;
    QString mainBatch;
    QString unsummarisedBatches;
    QString batchSummaryText;
    int rangeFirstRow = 0;
    int rangeLastRow = -1;
    QString recordProduct;
    bool insulated = false;
    QString workPath;
    int formatVersion = 0;
    bool modified = false;
};

// The option store's parts the computation reads; scheme is scheme 0, whose
// input rows loading changes by record kind.
struct SchemeOptions {
    CurrentScheme scheme;             // schemeMethods / schemeInputs column 0, optionTexts 41
    QString functions;                // optionTexts 21
    QString digits;                   // optionTexts 32
    std::array<QString, 4> decimals;  // optionTexts 41 .. 44
};

class RecordHost : public RuleHost {
public:
    virtual SlotState& slot() = 0;
    virtual SchemeOptions& options() = 0;
    virtual db::Recordset* recordSet() = 0;   // null while no table is shown
    virtual int selectedUpper() = 0;          // selected grid rows - 1
    virtual QString programFolder() = 0;
    virtual WorkValues& workValues() = 0;
    virtual QString& unitWarnings() = 0;
    virtual void setStatus(int panel, const QString& text) = 0;
    virtual void setProgress(int value) = 0;  // shows the bar
    virtual void clearSchemeChanged() = 0;
    // The entry-bar position of a field category (0: not on the bar) and the
    // text of an entry cell.
    virtual int fieldSlot(int category) = 0;
    // The leave step of entry cell 0, as if the user had just left it.
    virtual void leaveEntryCell() = 0;
    // Commits the edits pending in the grid's binding (what the user typed
    // into the record before asking for the computation).
    virtual void commitGridEdits() = 0;
    virtual bool entryBarLocked() = 0;        // lockSqlHead not blank
    virtual void refreshListing(const QString& tableName, int kind) = 0;
    virtual void setEntryWriteSuspended(bool on) = 0;
    virtual int currentItem() = 0;
    virtual void setEditBoxText(const QString& text) = 0;
    // After a pipeline was added to gxdat.dat: the vessel item's cell is
    // checked again against the list.
    virtual void vesselCellChanged() = 0;
    // summaryCalc of the batch (the calc commands own it): goOn when the
    // batch's summary row was written, stop when it was refused or failed.
    virtual Flow runSummary(int kind, int totalMode) = 0;
    virtual void showBatchSummary() = 0;
    // A write that failed with the error given: when the failure is the busy
    // file, it is told in the document window's one busy notice titled
    // title and true comes back; false: the caller tells the failure.
    virtual bool tellBusy(const QString& title, int number, const QString& description) = 0;
    // The standard tables; null: those of the program folder.
    virtual std::shared_ptr<const GbTables> gbTables() = 0;
};

} // namespace computation
