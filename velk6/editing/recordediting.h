#pragma once
// Record editing in velk6: the EditingServices the toolbar, the menus, the
// grid window, the entry bar and the entry cells call, over the document
// slots, the grid window of the active slot (its record set is the one the
// grid shows) and the option store.
//
//   addRecord     a new batch or detail record with its key and first values,
//                 committed; the grid, the entry bar and the status bar follow
//   detailTime    the time a time field receives (Ctrl+T, a repeated time)
//   carryForward  沿袭前期 and the automatic fill of an empty entry cell
//   fillDown      向下填充
//   编辑 menu     its opening and 选整行
//
// Everything runs on the user-interface thread on the slot of the active
// document window. The entry cells are reached by their control names
// ("Text1(3)") on the main window.
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "velk6/editing/editinghost.h"
#include "velk6/program/services.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QWidget;

namespace documents {
struct DocSlot;
}

namespace tablewindow {
class Form12;
}

namespace editing {

struct CarryQuery;

class RecordEditing : public velk6::EditingServices {
public:
    explicit RecordEditing(std::unique_ptr<EditingHost> host);

    int addRecord(int waitForUpdate, bool numberSummary) override;
    std::optional<QString> detailTime(const QString& timeText, bool checkUnique, const QString& key) override;
    std::optional<QString> uniqueDetailTime(const QString& workPath, const QString& table, const QString& timeText,
                                            const QString& key) override;
    void carryForward(int item, bool currentBatchOnly) override;
    void closeFillConnection() override;
    bool fillConnectionOpen() const;
    void fillDown() override;
    void connectMenu() override;

    // The 编辑 menu: its opening (the menu's Click) and 选整行.
    void Edit_编辑_Click();
    void Edit_选整行_Click();

    // The subsystems editing cannot work without that its host did not give.
    QStringList unfilledHooks() const override;

private:
    tablewindow::Form12* activeWindow() const;
    // 向下填充 on cells of one column spanned as the cell range; false when
    // the selection is no such range.
    bool fillColumnRange(tablewindow::Form12& w);
    documents::DocSlot& activeSlot() const;
    QWidget* owner() const;
    // The entry cell Text1(item) of the main window; nullptr when not there.
    QWidget* entryCell(int item) const;
    QString cellText(int item) const;
    void setCellText(int item, const QString& text);
    // A value for the current record's field: an edit of the record, shown
    // in the edit box and the focused entry cell, the record marked edited.
    db::Status putValue(tablewindow::Form12& w, const QString& field, const QString& value);
    // A value for the key column that another record of the table already
    // has as its key is refused with a message; true when it may go in.
    bool keyValueFree(tablewindow::Form12& w, const QString& field, const QString& value, const QString& title);
    void carryMessage(const QString& text);
    // A failure of the carry on the file: the busy notice when another
    // program holds it, else "错误：" and its description.
    void carryFailure(const db::Error& e);
    // The record the automatic fill of an entry cell reads and writes: its
    // table and kind (currentTable), its fields, and the field of the cell.
    struct FilledRecord {
        QString table;
        int currentTable = 0;
        std::function<QString(const QString&)> value;
        std::function<db::Status(const QString&, const QString&)> write;
        QString field;
    };
    CarryQuery carryQuery(const QString& table, int currentTable, const std::function<QString(const QString&)>& value,
                          bool currentBatchOnly);
    void fillCell(int item, bool currentBatchOnly, const db::Connection& conn, const FilledRecord& r);
    // The time of a detailTime result; a failure's text shown, and "".
    std::optional<QString> shownResult(const db::Result<QString>& result);
    void interactiveCarry(tablewindow::Form12& w, const db::Connection& conn, const CarryQuery& q, const QString& field);

    // The connection of the automatic fill on the working copy of the
    // document window it was opened for, kept for the next fill.
    db::Connection& fillConnection(const documents::DocSlot& slot, db::Status& status);

    std::unique_ptr<EditingHost> m_hostObject;
    EditingHost& m_host;
    bool m_menusConnected = false;
    db::Connection m_fillConnection;
    QPointer<QWidget> m_fillWindow;
    QString m_fillPath;
};

// Puts record editing into the host's services.
RecordEditing& installRecordEditing(std::unique_ptr<EditingHost> host);

} // namespace editing
