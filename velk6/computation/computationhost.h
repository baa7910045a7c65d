#pragma once
// The record computation in velk6: computeRecord and writeBackRecord of the
// computation services, over the program (CalculationShell: the option store,
// the active document's slot, the record set of its grid window, the status
// bar, the capacity-table object) and the state the computation keeps for the
// program's run: the working values, the unit doubts and the filed data of
// the vessel looked up last.
//
// The commands of the 计算 menu, the summary calculation and the scheme
// information text are the calculation's (AppCalculation), which computes
// through computeRecord here. The entry bar's cells, the custom functions
// (myFunRefresh) are reached through the seams below, which the entry bar and
// the entry cells fill when they are installed (unfilledHooks names the ones
// still empty; the start reports them). Once the entry
// bar hands its items (useEntryBarItems), the function routes take their
// values from the custom functions shown there.
#include "velk6/computation/calculationshell.h"
#include "velk6/computation/recordhost.h"
#include "platform/db/dberror.h"
#include "velk6/program/services.h"

#include <functional>
#include <memory>


namespace computation {

class AppCalculation;
class AppFunctionHost;
class CustomFunctions;
class EntryBarItems;

class ComputationHost : public velk6::ComputationServices, private RecordHost {
public:
    explicit ComputationHost(std::unique_ptr<CalculationShell> shell);
    ~ComputationHost() override;
    // Called as the host goes (a service put in its place): whoever kept a
    // pointer to it lets it go.
    std::function<void()> whenGone;

    int computeRecord(const QString& schemeName, int schemeIndex) override;
    // writeBackRecord(waitForUpdate, schemeOnly): 0 when nothing was committed.
    int writeBackRecord(int waitForUpdate, int schemeOnly) override;

    void detailCalc(int index) override;
    void summaryCalc(int classIndex, int totalMode) override;
    QString schemeInfoText() override;
    QString tankFilingText() const override { return m_vessel.tankFilingText; }
    // tankVolume(index, name, date): index 1 selects the tank name (the
    // vessel item's entry cell when name is blank) for the date "yyyy-m-d"
    // (today when empty); index 2 loads the compartment table name of the
    // active window's current record; any other index does nothing.
    void tankVolume(int index, const QString& name, const QString& date);
    // The 计算 menu's own items, once the main window exists.
    void connectMenu() override;

    AppCalculation& calculation() { return *m_calculation; }
    // The custom functions on the entry bar's items: myFunRefresh and the
    // cells' texts of the computation come from there from now on.
    void useEntryBarItems(EntryBarItems& items);
    // The items are going (the entry bar ends first): the functions and the
    // seams over them go with them.
    void dropEntryBarItems();
    CustomFunctions* functions() { return m_functions.get(); }

    // waitingForRsUpdate for the other writers of records (the summary
    // calculation, adding records): commits rs at once with the status text.
    db::Status waitingForRsUpdate(db::Recordset& rs, const QString& statusText);

    VesselState& vesselState() { return m_vessel; }
    WorkValues& values() { return m_values; }

    struct Seams {
        std::function<int(const QString&)> myFunRefresh;   // entry position of the value; 0 none
        std::function<QString(int)> cellText;               // Text1(i)
        std::function<int(int)> fieldSlot;                  // fieldSlots(category)
        std::function<void()> leaveEntryCell;               // Text1(0) LostFocus
        std::function<void(bool)> setEntryWriteSuspended;
        std::function<void()> vesselCellChanged;            // Text1 Change of the vessel item
    } seams;
    // The seams above that nobody filled.
    QStringList unfilledHooks() const override;

private:
    Flow summarise(int classIndex, int totalMode);
    // RecordHost
    SlotState& slot() override { return m_slot; }
    SchemeOptions& options() override { return m_options; }
    db::Recordset* recordSet() override;
    int selectedUpper() override;
    QString programFolder() override;
    WorkValues& workValues() override { return m_values; }
    QString& unitWarnings() override { return m_unitWarnings; }
    void setStatus(int panel, const QString& text) override;
    void setProgress(int value) override;
    void clearSchemeChanged() override;
    int fieldSlot(int category) override { return seams.fieldSlot ? seams.fieldSlot(category) : 0; }
    void leaveEntryCell() override { if (seams.leaveEntryCell) seams.leaveEntryCell(); }
    void commitGridEdits() override;
    bool entryBarLocked() override;
    void refreshListing(const QString& tableName, int kind) override;
    void setEntryWriteSuspended(bool on) override { if (seams.setEntryWriteSuspended) seams.setEntryWriteSuspended(on); }
    int currentItem() override;
    void setEditBoxText(const QString& text) override;
    void vesselCellChanged() override { if (seams.vesselCellChanged) seams.vesselCellChanged(); }
    Flow runSummary(int kind, int totalMode) override { return summarise(kind, totalMode); }
    void showBatchSummary() override;
    bool tellBusy(const QString& title, int number, const QString& description) override;
    // The standard tables of the program folder.
    std::shared_ptr<const GbTables> gbTables() override { return nullptr; }
    // RuleHost
    void messageListAdd(const QString& tag, const QString& text) override;
    QString msgBox(BoxOwner owner, const QString& text, const QString& title, int style, const QString& caption1,
                   const QString& caption2) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    void showRecordInfoPanel() override;
    void hideProgress() override;
    gaugetab::_velktankRdqn* capacityTables() override;
    VesselState& vessel() override { return m_vessel; }
    int myFunRefresh(const QString& functionText) override { return seams.myFunRefresh ? seams.myFunRefresh(functionText) : 0; }
    QString entryCellText(int position) override { return seams.cellText ? seams.cellText(position) : QString(); }

    // The slot and the scheme are taken from the program before a call and
    // given back after it.
    void pull();
    void push();

    std::unique_ptr<CalculationShell> m_shellObject;
    CalculationShell& m_shell;
    int m_slotIndex = 0;
    SlotState m_slot;
    SchemeOptions m_options;
    WorkValues m_values;
    QString m_unitWarnings;
    VesselState m_vessel;
    std::unique_ptr<AppCalculation> m_calculation;
    std::unique_ptr<AppFunctionHost> m_functionHost;
    std::unique_ptr<CustomFunctions> m_functions;
};

} // namespace computation
