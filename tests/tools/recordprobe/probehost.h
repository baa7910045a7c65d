#pragma once
// A record host for the probe, the tests and the benchmarks: the computation
// on a real working copy (an SQLite file made from the record-document
// template), a real capacity-table object on a program folder's tkdt6.tkb,
// scripted answers for the boxes, and everything the computation says or
// shows collected for a dump.
#include "velk6/computation/recordcompute.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

#include <QStringList>
#include <functional>
#include <map>
#include <memory>

namespace gaugetab {
class _velktankRdqn;
}

namespace recordprobe {

struct ShownBox {
    QString title;
    QString text;
    int style = 0;      // -1 for an input box
    QString answer;     // the button's number, the typed text, or "(取消)"
};

class ProbeHost : public computation::RecordHost {
public:
    // folder: the program folder (d0.dll .. d6.dll, tkdt6.tkb, *.cc.dat, gxdat.dat).
    explicit ProbeHost(QString folder);
    ~ProbeHost() override;

    // The capacity-table object on the folder's tkdt6.tkb.
    void createCapacityTables();
    db::Status openDocument(const QString& workPath);
    // Shows table (currentTable -k: all batches of detail table k) with the
    // record key as the current row.
    db::Status showRecord(int currentTable, const QString& key, db::LockType lock = db::LockType::Optimistic);
    // The option store's items (Options.dat, 255 items) with scheme k copied
    // into column 0, as the 计算 menu does before it computes.
    void setOptions(const QStringList& items, int scheme);

    // Scripted answers, taken in order: a button number for a box, a typed
    // text for an input box ("<取消>" cancels). None left: button 1, or the
    // default text.
    QStringList answers;
    QList<ShownBox> boxes;
    QStringList lines;        // the record-information list
    QStringList events;       // summaryCalc, refreshListing ...
    std::map<int, int> fieldSlots;
    std::map<int, QString> cells;
    std::function<int(const QString&)> funRefresh;   // myFunRefresh; none: 0

    computation::SlotState slotState;
    computation::SchemeOptions schemeOptions;
    computation::WorkValues values;
    QString warnings;
    computation::VesselState vesselState;
    int selected = -1;
    bool locked = false;
    QString status4;
    db::Connection connection;
    db::Recordset recordset;

    // RecordHost
    computation::SlotState& slot() override { return slotState; }
    computation::SchemeOptions& options() override { return schemeOptions; }
    db::Recordset* recordSet() override { return recordset.isOpen() ? &recordset : nullptr; }
    int selectedUpper() override { return selected; }
    QString programFolder() override { return m_folder; }
    computation::WorkValues& workValues() override { return values; }
    QString& unitWarnings() override { return warnings; }
    void setStatus(int panel, const QString& text) override;
    void setProgress(int) override {}
    void clearSchemeChanged() override {}
    int fieldSlot(int category) override;
    void leaveEntryCell() override {}
    void commitGridEdits() override;
    bool entryBarLocked() override { return locked; }
    void refreshListing(const QString& tableName, int kind) override;
    void setEntryWriteSuspended(bool) override {}
    int currentItem() override { return 0; }
    void setEditBoxText(const QString&) override {}
    void vesselCellChanged() override { events << QStringLiteral("vesselCellChanged"); }
    computation::Flow runSummary(int kind, int totalMode) override;
    void showBatchSummary() override { events << QStringLiteral("showBatchSummary"); }
    bool tellBusy(const QString&, int, const QString&) override { return false; }
    std::shared_ptr<const computation::GbTables> gbTables() override;
    // RuleHost
    void messageListAdd(const QString& tag, const QString& text) override;
    QString msgBox(computation::BoxOwner owner, const QString& text, const QString& title, int style,
                   const QString& caption1, const QString& caption2) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    void showRecordInfoPanel() override {}
    void hideProgress() override {}
    gaugetab::_velktankRdqn* capacityTables() override { return m_tables.get(); }
    computation::VesselState& vessel() override { return vesselState; }
    int myFunRefresh(const QString& functionText) override { return funRefresh ? funRefresh(functionText) : 0; }
    QString entryCellText(int position) override;

private:
    QString m_folder;
    std::unique_ptr<gaugetab::_velktankRdqn> m_tables;
};

// The values of every column of one record, read through a connection of its own.
std::map<QString, QString> recordColumns(const QString& workPath, const QString& table, const QString& key);

// The dump of one computation: working values, ★ lines, boxes, and the
// columns whose text changed.
QString dump(const ProbeHost& host, const std::map<QString, QString>& before, const std::map<QString, QString>& after);

// The 255 option items of a fresh Options.dat with one scheme set up:
// methods and inputs are the rows set in scheme column k.
QStringList optionItems(const QList<int>& methodRows, const QList<int>& inputRows, int scheme = 0,
                        const QString& digits = QStringLiteral("00000000000000000000"),
                        const QString& decimals = QStringLiteral("33111444233345333332233223154553322332233223322332233"));

} // namespace recordprobe

namespace recordprobe {

struct ProbeRun {
    QString folder;           // program folder
    QString workPath;         // the document's working copy
    int currentTable = -1;
    QString key;              // 明细号 of the record
    QStringList options;      // Options.dat items
    int scheme = 0;
    QString schemeName = QStringLiteral("当前方案");
    QStringList answers;
    QString batchSummaryText;
};

// Computes the record and gives its dump (or the reason it could not start).
QString runProbe(const ProbeRun& run);

} // namespace recordprobe
