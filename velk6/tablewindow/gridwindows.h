#pragma once
// The grid windows of velk6 as the rest of the program reaches them: the
// GridServices the shell and the computation call, the table commands of the
// main window (查看表, 表切换, the batch-scope toggle) with the detail table
// that Home left last, and the installation that makes every document window
// a Form12.
#include "velk6/program/services.h"
#include "velk6/tablewindow/tablewindowhost.h"

#include <QPointer>
#include <functional>
#include <memory>

namespace documents {
class RecordDocuments;
}

namespace tablewindow {

class Form12;
class TableCommands;

class GridWindows : public velk6::GridServices {
public:
    explicit GridWindows(std::unique_ptr<TableWindowHost> host);
    ~GridWindows() override;
    // Called as the grid windows go (a service put in their place): whoever
    // kept a pointer to them lets it go.
    std::function<void()> whenGone;

    // What the grid windows reach of the rest of velk6.
    TableWindowHost& host() const { return *m_host; }

    Form12* window(int slot) const;
    Form12* current() const;

    // MDIForm1.查看表: 0 汇总, k detail table k of the selected batches, -k of all.
    // False when the window stays on the view it showed (a busy file, told).
    bool 查看表(int iD);
    // MDIForm1.表切换: 33 PageUp, 34 PageDown, 35 End, 36 Home.
    void 表切换(int keyCode);
    // 选定批次/所有批次.
    void batchScopeToggle();
    // The detail table Home left last (main-window wide, 1 at first).
    int lastDetailTable = 1;
    // The window whose numbering or highlighting run is under way.
    QPointer<Form12> busyWindow;

    // ---- GridServices ------------------------------------------------------
    bool cellEditorActive(int slot) const override;
    bool wholeColumnsSelected(int slot) const override;
    std::optional<QString> currentKey(int slot) const override;
    void setGridEnabled(int slot, bool on) override;
    void setGridVisible(int slot, bool on) override;
    std::optional<QString> recordField(int slot, const QString& field) const override;
    bool setRecordField(int slot, const QString& field, const QString& value) override;
    bool commitRecord(int slot) override;
    db::Recordset* recordSet(int slot) const override;
    db::Connection* connection(int slot) const override;
    bool tellBusy(int slot, const QString& title, int number, const QString& description) override;
    void rereadRows(int slot) override;
    int requeryTable() override;
    void showBatchSummary(int slot) override;
    void setGridsEditable(bool editable) override;
    void connectMenu() override { connectMenus(); }
    void viewG2m(int slot) override;
    void updateCurrentID(int slot) override;
    void reRowCol(int slot, bool changeList, bool addCombo, bool noSelectRows, bool noSelectRanges, int column, int row,
                  bool activeListing, bool noSelectCols) override;
    void windowCommand(int slot, const QString& command) override;
    QListWidget* messageList(int slot) const override;
    void applyGridLayout(int slot) override;
    bool showTable(int table) override { return 查看表(table); }
    void filterDialog() override;
    void sortDialog() override;
    void customQuery() override;
    std::optional<velk6::RowFilter> shownRows(int slot) const override;
    std::optional<velk6::RowFilter> userFilter(int slot) const override;
    QString keyColumn(int slot) const override;
    QStringList selectedKeys(int slot) const override;

    // MDIForm1.取消筛选: the user filter of the shown table of the current
    // document goes; the stored conditions stay.
    void 取消筛选();
    void cancelFilter() override { 取消筛选(); }

    // Connects the table commands of the main window's menus (once).
    void connectMenus();
    // The grid-work commands: serial numbers, highlighting, the record
    // information panel.
    void connectGridWorkMenus();
    // The query and view commands, find and the filter and sort dialogs.
    TableCommands& commands() const { return *m_commands; }

private:
    std::unique_ptr<TableWindowHost> m_host;
    std::unique_ptr<TableCommands> m_commands;
    bool m_menusConnected = false;
};

// Puts the grid windows into the program over their host, which they keep:
// GridServices, the filter and sort dialogs, and Form12 as the window of
// every document the record documents open from now on.
GridWindows& installGridWindow(std::unique_ptr<TableWindowHost> host, documents::RecordDocuments& documents);

} // namespace tablewindow
