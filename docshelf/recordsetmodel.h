#pragma once
// A read-only table model over a db::Recordset, in place of a grid bound to a
// record set: rows are the set's records by bookmark, columns its fields,
// headers the field names; cells show the field's VB text.
#include "platform/db/recordset.h"

#include <QAbstractTableModel>
#include <QMap>
#include <functional>

class QAction;
class QMenu;
class QTableView;

namespace docshelf {

class RecordsetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordsetModel(QObject* parent = nullptr);

    db::Recordset& recordset() { return m_rs; }
    // Opens the set on sql (static, read-only) over conn and resets the view.
    db::Status open(const db::Connection& conn, const QString& sql, const db::Params& params = {});
    // Shows rows, a set opened elsewhere (static, read-only), and resets the view.
    void adopt(db::Recordset rows);
    // Runs the same query again (rows added or removed meanwhile show or go).
    db::Status requery();
    void close();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Whether a cell's text is also its tooltip (on at first); a window
    // whose grid carries a tooltip of its own turns it off.
    void setCellTips(bool on) { m_cellTips = on; }

    // The text of field column in row (0-based); "" outside the set.
    QString text(int row, int column) const;
    QString text(int row, const QString& field) const;
    // The value of a field in row; invalid outside the set.
    QVariant value(int row, const QString& field) const;

private:
    mutable db::Recordset m_rs;
    QStringList m_names;
    int m_rows = 0;
    bool m_cellTips = true;
};

// A list window's grid over model: whole rows, one current row alone
// selected, read-only, both scroll bars; the right button makes the cell
// under the pointer current and pops up the window's menu.
void setUpGrid(QTableView* grid, RecordsetModel* model, const std::function<QMenu*()>& popup);

// One item of a window's menu; a null name stands for a separator.
struct MenuItem {
    const char* name;
    const char* caption;
    const char* shortcut;
    std::function<void()> handler;
};
// Adds the items to menu; the actions by their object names.
QMap<QString, QAction*> addMenuItems(QMenu* menu, const QList<MenuItem>& items);

} // namespace docshelf
