#pragma once
// The commands of the 计算 menu, the preset-scheme check and the scheme
// information text, and the custom functions' view of the main window, on
// the running velk6 (its state, main window and services, through the
// CalculationShell).
//
// The computation's service object creates one AppCalculation, gives it the
// seams that stand elsewhere (computeRecord, the reader of scheme files) and
// forwards detailCalc, summaryCalc and schemeInfoText to it; connectMenu()
// connects the 计算 menu's own items.
#include "velk6/computation/calccommands.h"
#include "velk6/computation/calculationshell.h"
#include "velk6/computation/customfunctions.h"
#include "velk6/computation/presetschemes.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace db {
class Recordset;
}


namespace computation {

// The reader of scheme files as the commands take it: the file's lines, or
// the reason it cannot be read.
SchemeFileRead readSchemeFileLines(const QString& path);

// The fields of the current record of a record set, in field order.
QList<RecordField> recordFields(db::Recordset* rs);

class AppCalcHost : public CalcHost {
public:
    explicit AppCalcHost(CalculationShell& shell) : m_shell(shell) {}

    QWidget* mainWindow() const override;
    QWidget* documentWindow() const override;
    velk6::OptionStore& options() override;
    bool entryBarLocked() const override;
    int editOrigin() const override;
    int selectedUpper() const override;
    int currentTable() const override;
    QString tableName() const override;
    QString workPath() const override;
    QString mainBatch() const override;
    QString batchSummaryText() const override;
    void clearBatchSummary() override;
    int rangeFirstRow() const override;
    int rangeLastRow() const override;
    QString unsummarisedBatches() const override;
    void setUnsummarisedBatches(const QString& batches) override;
    std::optional<QVariant> currentField(const QString& name) const override;
    bool showSummaryTableAndWait() override;
    void setPanelText(int panel, const QString& text) override;
    void markEdited() override;
    void requeryTable() override;
    void refreshListing() override;
    void waitingForRsUpdate(const QString& status) override;
    void setAutoCalcEnabled(bool enabled) override;
    QString schemeItemCaption(int index) const override;
    db::Connection* documentConnection() const override;
    bool tellBusy(const QString& title, int number, const QString& description) override;

private:
    int slot() const;
    CalculationShell& m_shell;
};

// Timer2, toolbar button 17 and the grid window's 算法提示(&i) (Command1(3)).
class AppSchemeAlarm : public SchemeAlarm {
public:
    explicit AppSchemeAlarm(CalculationShell& shell) : m_shell(shell) {}
    void setSchemeAlarm(bool on) override;

private:
    CalculationShell& m_shell;
};

class AppFunctionHost : public FunctionHost {
public:
    explicit AppFunctionHost(CalculationShell& shell) : m_shell(shell) {}

    // itemSpans of the entry bar; until the entry bar hands its own, the span
    // digit of the position's code in listingItems.
    std::function<int(int position)> itemSpans;

    QWidget* mainWindow() const override;
    int formatVersion() const override;
    int currentTable() const override;
    bool entryBarLocked() const override;
    QList<RecordField> currentRecord() const override;
    void messageListAdd(const QString& tag, const QString& text) override;
    QString optionText(int index) const override;
    void setOptionText(int index, const QString& text) override;
    int itemSpan(int position) const override;
    void saveHeader() override;
    void documentChanged() override;
    int funcEditItem() const override;
    void setFuncEditItem(int item) override;
    FuncEditState currentState() const override;
    void restoreState(const FuncEditState& state) override;
    void takeBatchOfCurrentRecord() override;
    void showBatchSummary() override;
    void setGridsEditable(bool editable) override;
    void processEvents() override;

private:
    int slot() const;
    CalculationShell& m_shell;
};

class AppCalculation {
public:
    AppCalculation(CalculationShell& shell, CalcSeams seams);

    CalcCommands& commands() { return m_commands; }
    // Run_自动计算, Run_分类汇总_选择(0 .. 4), Run_汇总合计_选择(0 .. 6) and
    // Run_明细计算(0 .. 3) of the main window.
    void connectMenu();

    // Of the current record of the current document.
    QString matchPresetScheme();
    void checkPresetScheme(int mode);
    QString schemeInfoText();

private:
    CalculationShell& m_shell;
    AppCalcHost m_host;
    CalcCommands m_commands;
    AppSchemeAlarm m_alarm;
};

} // namespace computation
