/*
 * Implements each service interface with bodies that drop their arguments and return a fixed
 * answer. No class here has a field, so calls may come in any order and a setter does not change
 * what the matching getter returns. Two kinds of bodies are mixed: silent ones, and ones that also
 * hand their own "Class::method" name to hookMissing. Where a result is optional or a pointer, the
 * answer is nullopt or null, which a caller has to tell apart from an empty value before using it.
 */
#pragma once
// The stand-ins of the services (services.h): what a service answers while
// the subsystem behind it is not put into the application object. They do
// nothing and answer as if nothing were there (no slot, no record, no
// dialog). The application object starts with them; assembleVelk6 replaces
// each one, and the start check names every service still standing in, or
// built on a stand-in, so none of these bodies runs in velk6 unseen. Tests
// build their fakes of a subsystem on them.
#include "velk6/program/services.h"

#include <QtGlobal>

namespace velk6 {

// Answers with no slot, no window and empty texts, so code that walks the slots by slotCount()
// finds nothing to visit.
class DocumentStandIn : public DocumentServices {
public:
    // Stays false even after setStateFlag(flag, true); a test that needs flags to be remembered
    // must override both methods together.
    bool stateFlag(documents::StateFlag) const override { return false; }
    void setStateFlag(documents::StateFlag, bool) override {}
    int currentSlot() const override { return 0; }
    void setCurrentSlot(int) override {}
    int slotCount() const override { return 0; }
    // Null for each slot number, so a caller has to test the pointer before it parents a dialog on
    // it or calls into it.
    QWidget* window(int) const override { return nullptr; }
    QString fullPath(int) const override { return {}; }
    // One space, unlike the empty texts around it: isEmpty() is false on this answer, and a
    // comparison with an empty string fails.
    QString adminLetter(int) const override { return QStringLiteral(" "); }
    void setAdminLetter(int, const QString&) override {}
    QString passwordField(int) const override { return {}; }
    void setModified(int, bool) override {}
    bool closeAsks(int) const override { return false; }
    int currentTable(int) const override { return 0; }
    QString tableName(int) const override { return {}; }
    QString statusText(int) const override { return {}; }
    int rangeFrameState(int) const override { return 0; }
    QString lockPath(int) const override { return {}; }
    int formatVersion(int) const override { return 0; }
    // Q_UNUSED keeps the parameter names readable in the signature without an unused-parameter
    // warning; the unnamed parameters above need no such line.
    void openRecordFile(const QString& path, int mode) override { Q_UNUSED(path); Q_UNUSED(mode); }
    void loadCommonFileList(bool documents, bool schemes) override { Q_UNUSED(documents); Q_UNUSED(schemes); }
    // Answers with a failure value, not a neutral one, so a caller that checks the result cannot
    // take the list database as started.
    ListStart startListDatabase() override { return ListStart::Damaged; }
    void updateLockFile(const QString& path, bool allEntries, bool rename) override { Q_UNUSED(path); Q_UNUSED(allEntries); Q_UNUSED(rename); }
    void saveDocument(bool saveAs, bool headerOnly) override { Q_UNUSED(saveAs); Q_UNUSED(headerOnly); }
    void saveRequest() override {}
    void saveAs() override {}
    void newDocument() override {}
    QString printTask(int) const override { return {}; }
    QString sortClause(int) const override { return {}; }
    void closeWindow(int slot) override { Q_UNUSED(slot); }
    QString listedPrintTask(const QString& folder, const QString& name) override { Q_UNUSED(folder); Q_UNUSED(name); return {}; }
    // The path is not looked at, so an existing file and a missing one both give 0, the number
    // currentSlot() also gives here.
    int loadDocument(const QString& path, const QString& printTask, bool shared, bool newDocument) override
    {
        Q_UNUSED(path); Q_UNUSED(printTask); Q_UNUSED(shared); Q_UNUSED(newDocument);
        return 0;
    }
    void convertEarlyFormat(int slot) override { Q_UNUSED(slot); }
    // No value at all, which is not the same as an empty list: the caller can tell "could not be
    // asked" from "nothing was closed".
    std::optional<QList<HistoryOpening>> closedOpenings() override { return std::nullopt; }
    void deleteHistoryRows(const QList<HistoryOpening>& openings) override { Q_UNUSED(openings); }
};

// Answers as a grid without rows, key or database behind it. Reads and layout calls are silent,
// while the commands that open a dialog, show a table or change the filter report themselves
// through hookMissing.
class GridStandIn : public GridServices {
public:
    bool cellEditorActive(int) const override { return false; }
    bool wholeColumnsSelected(int) const override { return false; }
    // nullopt means there is no current row; an empty string would claim a row whose key is empty.
    std::optional<QString> currentKey(int) const override { return std::nullopt; }
    void setGridEnabled(int, bool) override {}
    void setGridVisible(int, bool) override {}
    std::optional<QString> recordField(int, const QString&) const override { return std::nullopt; }
    // False here and in commitRecord below tells a caller that checks the result that its value
    // was not stored.
    bool setRecordField(int, const QString&, const QString&) override { return false; }
    bool commitRecord(int) override { return false; }
    // Null, as is connection() below, so no query can be run through this service; test the
    // pointer before using it.
    db::Recordset* recordSet(int) const override { return nullptr; }
    db::Connection* connection(int) const override { return nullptr; }
    bool tellBusy(int, const QString&, int, const QString&) override { return false; }
    void rereadRows(int) override {}
    void viewG2m(int) override {}
    // The first four flags share one type, so two of them swapped here or in a call still compile.
    // Keep the order of the declaration in services.h when a parameter is added.
    void reRowCol(int slot, bool changeList, bool addCombo, bool noSelectRows, bool noSelectRanges,
                  int column, int row, bool activeListing, bool noSelectCols) override
    {
        Q_UNUSED(slot); Q_UNUSED(changeList); Q_UNUSED(addCombo); Q_UNUSED(noSelectRows); Q_UNUSED(noSelectRanges);
        Q_UNUSED(column); Q_UNUSED(row); Q_UNUSED(activeListing); Q_UNUSED(noSelectCols);
    }
    void updateCurrentID(int slot) override { Q_UNUSED(slot); }
    void windowCommand(int slot, const QString& command) override { Q_UNUSED(slot); Q_UNUSED(command); }
    QListWidget* messageList(int) const override { return nullptr; }
    void applyGridLayout(int) override {}
    int requeryTable() override { return 0; }
    // The text given to hookMissing is typed by hand; when the method is renamed, the string has
    // to be changed with it.
    void showBatchSummary(int slot) override { Q_UNUSED(slot); hookMissing("GridServices::showBatchSummary"); }
    void setGridsEditable(bool editable) override { Q_UNUSED(editable); hookMissing("GridServices::setGridsEditable"); }
    void connectMenu() override {}
    // Reports its name first and then answers false, so a caller does not go on as if the table
    // were on screen.
    bool showTable(int table) override
    {
        Q_UNUSED(table);
        hookMissing("GridServices::showTable");
        return false;
    }
    void filterDialog() override { hookMissing("GridServices::filterDialog"); }
    void cancelFilter() override { hookMissing("GridServices::cancelFilter"); }
    void sortDialog() override { hookMissing("GridServices::sortDialog"); }
    void customQuery() override { hookMissing("GridServices::customQuery"); }
    // nullopt is "no filter known", here and in userFilter below; a default RowFilter would be a
    // filter that a caller might apply.
    std::optional<RowFilter> shownRows(int) const override { return std::nullopt; }
    std::optional<RowFilter> userFilter(int) const override { return std::nullopt; }
    QString keyColumn(int) const override { return {}; }
    QStringList selectedKeys(int) const override { return {}; }
};

// Computes nothing. computeRecord and writeBackRecord answer 0 in silence, while the calculations
// and the scheme text report their names.
class ComputationStandIn : public ComputationServices {
public:
    int computeRecord(const QString& schemeName, int schemeIndex) override { Q_UNUSED(schemeName); Q_UNUSED(schemeIndex); return 0; }
    int writeBackRecord(int a, int b) override { Q_UNUSED(a); Q_UNUSED(b); return 0; }
    void detailCalc(int index) override { Q_UNUSED(index); hookMissing("ComputationServices::detailCalc"); }
    void summaryCalc(int classIndex, int totalMode) override
    {
        Q_UNUSED(classIndex); Q_UNUSED(totalMode); hookMissing("ComputationServices::summaryCalc");
    }
    QString schemeInfoText() override { hookMissing("ComputationServices::schemeInfoText"); return {}; }
    QString tankFilingText() const override { return {}; }
    void connectMenu() override {}
    QStringList unfilledHooks() const override { return {}; }
};

// Adds and changes no record; the two time methods give no time back and do not echo the text they
// were given.
class EditingStandIn : public EditingServices {
public:
    int addRecord(int waitForUpdate, bool numberSummary) override
    {
        Q_UNUSED(waitForUpdate); Q_UNUSED(numberSummary); hookMissing("EditingServices::addRecord"); return 0;
    }
    // nullopt even for a well-formed time, so a caller must not fall back on the typed text as if
    // it had been checked.
    std::optional<QString> detailTime(const QString& timeText, bool checkUnique, const QString& key) override
    {
        Q_UNUSED(timeText); Q_UNUSED(checkUnique); Q_UNUSED(key);
        return std::nullopt;
    }
    std::optional<QString> uniqueDetailTime(const QString& workPath, const QString& table, const QString& timeText,
                                            const QString& key) override
    {
        Q_UNUSED(workPath); Q_UNUSED(table); Q_UNUSED(timeText); Q_UNUSED(key);
        return std::nullopt;
    }
    void carryForward(int item, bool currentBatchOnly) override
    {
        Q_UNUSED(item); Q_UNUSED(currentBatchOnly); hookMissing("EditingServices::carryForward");
    }
    void closeFillConnection() override {}
    void fillDown() override { hookMissing("EditingServices::fillDown"); }
    void connectMenu() override {}
    QStringList unfilledHooks() const override { return {}; }
};

// batchCopyPasteAvailable() answers false, so a caller that asks first never reaches
// batchCopyPaste, whose 0 is only there for one that does not.
class BulkEditStandIn : public BulkEditServices {
public:
    bool batchCopyPasteAvailable() const override { return false; }
    int batchCopyPaste(int direction, int version) override { Q_UNUSED(direction); Q_UNUSED(version); return 0; }
    void connectMenu() override {}
};

class ReportStandIn : public ReportServices {
public:
    void printReport() override { hookMissing("ReportServices::printReport"); }
};

// The refusal is meant for the user: installed() is false and print() returns the sentence to
// show.
class PrinterStandIn : public PrinterServices {
public:
    bool installed() const override { return false; }
    // The returned text is the failure message, saying that no usable printer is there and one
    // must be installed or set as default. The workbook comes by non-const reference but is left
    // untouched.
    QString print(workbook::Workbook&, int, int) override
    {
        return QStringLiteral("没有可用的打印机，请先安装或设置默认打印机。");
    }
};

// An entry bar without cells: it is never locked, never in edit, and ignores the window and table
// notices sent to it.
class EntryBarStandIn : public EntryBarServices {
public:
    bool edittingFormat() override { return false; }
    int layoutListing(int mode, bool a, bool b) override { Q_UNUSED(mode); Q_UNUSED(a); Q_UNUSED(b); return 0; }
    void refreshListing(const QString& tableName, int kind) override { Q_UNUSED(tableName); Q_UNUSED(kind); }
    int focusedCell() const override { return 0; }
    void focusCell(int) override {}
    void combo1AddMemItem(const QString& caption, int column) override { Q_UNUSED(caption); Q_UNUSED(column); }
    void combo1Save() override {}
    bool changeEditter() override { return false; }
    void setItemBorder(int item, bool on) override { Q_UNUSED(item); Q_UNUSED(on); }
    void sendTextToFun(const QString& text) override { Q_UNUSED(text); }
    // The pointer is not kept, so no event is ever sent to it and its owner may destroy it at any
    // time.
    void setCellEvents(entrybar::EntryCellEvents* events) override { Q_UNUSED(events); }
    void windowActivated(int slot) override { Q_UNUSED(slot); }
    void windowDeactivated(int slot, const QString& caption) override { Q_UNUSED(slot); Q_UNUSED(caption); }
    void tableShown(int slot) override { Q_UNUSED(slot); }
    void documentClosing(int slot) override { Q_UNUSED(slot); }
    bool locked() const override { return false; }
    void connectMenu() override {}
    QStringList unfilledHooks() const override { return {}; }
};

// No dialog is ever open here, and none can be shown.
class DialogStandIn : public DialogServices {
public:
    QWidget* dialog(documents::StateFlag) const override { return nullptr; }
    void closeDialog(documents::StateFlag) override {}
    // Three answers are possible by type: true, false and none. In a condition the optional itself
    // tests only whether there is an answer, so a caller must look at the value too.
    std::optional<bool> askPassword(const QString& caption) override { Q_UNUSED(caption); return std::nullopt; }
    void showPasswordChange(const QString& adminLetter) override { Q_UNUSED(adminLetter); }
};

} // namespace velk6
