/*
 * Gives the rest of the program access to the grid windows by slot number. Most services find
 * their Form12 through window() and pass the call on; without such a window they do nothing or
 * return an empty, false or null result. The table commands work on the current document instead,
 * and they read its currentTable, where 0 is the summary, k a detail table and -k the same table
 * over all batches. installGridWindow must run before documents are opened, since it sets the
 * factory that creates their windows and connects the menus.
 */
#include "velk6/tablewindow/gridwindows.h"

#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/inplaceedit.h"
#include "velk6/tablewindow/querytext.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/tableviews.h"
#include "velk6/tablewindow/tablecommands.h"
#include "velk6/tablewindow/tablewindowhost.h"

#include <QLabel>
#include <QMdiSubWindow>

namespace tablewindow {

// The host is declared before the commands, so it already exists when TableCommands receives this
// object, and it is destroyed after them.
GridWindows::GridWindows(std::unique_ptr<TableWindowHost> host)
    : m_host(std::move(host)), m_commands(std::make_unique<TableCommands>(*this))
{
}

// The callback runs before the members are destroyed, so the host and the commands still exist
// while it is called.
GridWindows::~GridWindows()
{
    if (whenGone)
        whenGone();
}

void GridWindows::filterDialog() { m_commands->autoFilter(); }
void GridWindows::sortDialog() { m_commands->sortCommand(); }
void GridWindows::customQuery() { m_commands->customQuery(); }

// Slots count from 1, so slot 0 or one past the table gives null. The cast also gives null for a
// slot with no window or with one of another class.
Form12* GridWindows::window(int slot) const
{
    if (slot < 1 || slot > m_host->docTable().slotCount())
        return nullptr;
    return qobject_cast<Form12*>(m_host->docTable().slot(slot).window.data());
}

Form12* GridWindows::current() const { return window(m_host->docTable().currentSlot()); }

bool GridWindows::查看表(int iD)
{
    Form12* w = current();
    if (!w)
        return false;
    documents::DocSlot& s = m_host->docTable().current();
    if (QMdiSubWindow* sub = w->subWindow(); sub && sub->isMinimized())
        sub->showMaximized();
    w->setFocus();
    w->command(QStringLiteral("行高列宽记忆"));
    // Cleared first so that a key left by an earlier switch is not carried into this view.
    s.focusKey.clear();
    bool shown = false;
    if (iD != 0) {
        // Going from 2 to -2 or back keeps the detail table and changes only the batch scope, so
        // the current row's key is handed on. It is read before the view opens, while the old row
        // is still current. From 2 to 3 the key stays empty.
        if (iD == -s.currentTable)
            s.focusKey = w->currentKey().value_or(QString());
        shown = w->openTableView(iD, true, 0, QString(), QString());
    } else if ((shown = w->openTableView(0, true, 0, QStringLiteral("汇总"), QString()))) {
        w->command(QStringLiteral("exitRowColChange"));
        // The main batch's row becomes current; a look-up that fails is told
        // and the grid keeps its record.
        (void)w->tableView().findRow(QStringLiteral("汇总号"), QStringLiteral("="), s.mainBatch);
        w->command(QString());
    }
    if (QLabel* lock = m_host->lockLabel())
        lock->move(0, lock->y());
    return shown;
}

void GridWindows::表切换(int keyCode)
{
    Form12* w = current();
    if (!w)
        return;
    documents::DocSlot& s = m_host->docTable().current();
    const int t = s.currentTable;
    switch (keyCode) {
    // Page Up moves towards table 1 within the same scope: 3 goes to 2 and -3 to -2. The summary,
    // 1 and -1 stay where they are.
    case 33:
        if (t >= 2 && t <= 4)
            查看表(t - 1);
        else if (t >= -4 && t <= -2)
            查看表(t + 1);
        break;
    // Page Down moves the other way and stops at 4 and -4.
    case 34:
        if (t >= 1 && t <= 3)
            查看表(t + 1);
        else if (t >= -3 && t <= -1)
            查看表(t - 1);
        break;
    // End goes one level deeper: from the summary to the detail table left last, from there to the
    // same table over all batches.
    case 35:
        if (t == 0)
            w->openTableView(lastDetailTable, true, 0, QString(), QString());
        else if (t > 0)
            w->openTableView(-t, true, 0, QString(), QString());
        break;
    case 36:
        // Home goes back up one level at a time. From -3 it opens 3, then the summary with
        // lastDetailTable set to 3, so the next End returns to 3.
        if (t > 0) {
            lastDetailTable = t;
            w->openTableView(0, true, 0, QStringLiteral("汇总"), QString());
        } else if (t < 0) {
            w->openTableView(-t, true, 0, s.tableName, QString());
        }
        break;
    default:
        break;
    }
}

void GridWindows::batchScopeToggle()
{
    Form12* w = current();
    if (!w)
        return;
    documents::DocSlot& s = m_host->docTable().current();
    // Read before the view is replaced, while the row is still current. In the summary the negated
    // number is 0 again, so the same view is reopened.
    s.focusKey = w->currentKey().value_or(QString());
    w->openTableView(-s.currentTable, true, 0, s.tableName, QString());
}

void GridWindows::connectMenus()
{
    // Without a main window the flag stays false, so a later call can still connect. Once it is
    // set, further calls do nothing.
    if (m_menusConnected || !m_host->mainWindow())
        return;
    m_menusConnected = true;
    TableWindowHost& host = *m_host;
    host.setCommand(QStringLiteral("qUery_汇总表"), [this] { 查看表(0); });
    for (int k = 1; k <= 4; ++k) {
        // The number is captured by value because the handler runs long after the loop has ended.
        host.setCommand(QStringLiteral("qUery_汇总明细(%1)").arg(k), [this, k] { 查看表(k); });
        host.setCommand(QStringLiteral("qUery_浏览明细(%1)").arg(k), [this, k] { 查看表(-k); });
    }
    host.setCommand(QStringLiteral("qUery_明细浏览切换"), [this] { batchScopeToggle(); });
    host.setCommand(QStringLiteral("RK_Format_切换"), [this] { batchScopeToggle(); });
    connectGridWorkMenus();
    m_commands->connectMenus();
}

// ---- GridServices ------------------------------------------------------------------

bool GridWindows::cellEditorActive(int slot) const
{
    Form12* w = window(slot);
    if (!w)
        return false;
    // Only the split that is current is asked whether it is editing.
    GridView* v = w->DataGrid1->split(w->DataGrid1->currentSplit());
    return v && v->editing();
}

bool GridWindows::wholeColumnsSelected(int slot) const
{
    Form12* w = window(slot);
    return w && w->wholeColumnsSelected();
}

std::optional<QString> GridWindows::currentKey(int slot) const
{
    Form12* w = window(slot);
    return w ? w->currentKey() : std::nullopt;
}

void GridWindows::setGridEnabled(int slot, bool on)
{
    if (Form12* w = window(slot))
        w->DataGrid1->setEnabled(on);
}

void GridWindows::setGridVisible(int slot, bool on)
{
    if (Form12* w = window(slot))
        w->DataGrid1->setVisible(on);
}

// An empty optional means no current record or no such field, which keeps both apart from a field
// whose text is empty.
std::optional<QString> GridWindows::recordField(int slot, const QString& field) const
{
    Form12* w = window(slot);
    db::Recordset* rs = w ? w->recordset() : nullptr;
    if (!rs || rs->eof() || rs->bof())
        return std::nullopt;
    const db::Field f = rs->field(field);
    if (!f.isValid())
        return std::nullopt;
    return f.text();
}

// Writes into the current record only; commitRecord is the call that sends a pending edit on with
// update().
bool GridWindows::setRecordField(int slot, const QString& field, const QString& value)
{
    Form12* w = window(slot);
    db::Recordset* rs = w ? w->recordset() : nullptr;
    if (!rs || rs->eof() || rs->bof())
        return false;
    return bool(rs->setValue(field, value));
}

bool GridWindows::commitRecord(int slot)
{
    Form12* w = window(slot);
    db::Recordset* rs = w ? w->recordset() : nullptr;
    if (!rs)
        return false;
    // With no edit pending, update() is not called and the result is true.
    const bool ok = rs->editMode() == db::EditMode::None || bool(rs->update());
    // The rows are forgotten even when the update failed, so the grid reads them again instead of
    // showing cached text.
    w->DataGrid1->model()->forgetRows();
    return ok;
}

void GridWindows::rereadRows(int slot)
{
    if (Form12* w = window(slot))
        w->DataGrid1->model()->forgetRows();
}

db::Recordset* GridWindows::recordSet(int slot) const
{
    Form12* w = window(slot);
    return w ? w->recordset() : nullptr;
}

// A connection that is not open is reported as null, just like a missing window.
db::Connection* GridWindows::connection(int slot) const
{
    Form12* w = window(slot);
    return w && w->tableView().connection().isOpen() ? &w->tableView().connection() : nullptr;
}

bool GridWindows::tellBusy(int slot, const QString& title, int number, const QString& description)
{
    Form12* w = window(slot);
    return w && w->tableView().tellBusy(db::Error {number, description, {}}, title);
}

// Without a current window the result is 0, the same value a successful requery gives.
int GridWindows::requeryTable()
{
    Form12* w = current();
    return w ? w->requeryTableOrTell() : 0;
}

void GridWindows::showBatchSummary(int slot)
{
    if (Form12* w = window(slot))
        w->showBatchSummary();
}

// Off: no grid of an activated window takes an in-place edit. On: each grid
// on a record takes them again as its current cell allows, as after a row or
// column change (a grid on no record waits for its next one).
void GridWindows::setGridsEditable(bool editable)
{
    documents::DocTable& docs = m_host->docTable();
    for (int k = 1; k <= docs.slotCount(); ++k) {
        Form12* w = docs.stateFlag(documents::documentFlag(k)) ? window(k) : nullptr;
        if (!w)
            continue;
        RecordGrid& grid = *w->DataGrid1;
        if (!editable)
            grid.setAllowUpdate(false);
        else if (grid.bookmark() > 0)
            grid.setAllowUpdate(inPlaceEditAllowed(docs.slot(k), grid.cellText(0, 0), grid.col(), m_host->options()));
    }
}

void GridWindows::viewG2m(int slot)
{
    if (Form12* w = window(slot))
        w->view_g2m();
}

void GridWindows::reRowCol(int slot, bool changeList, bool addCombo, bool noSelectRows, bool noSelectRanges, int column,
                           int row, bool activeListing, bool noSelectCols)
{
    if (Form12* w = window(slot))
        w->reRowCol(changeList, addCombo, noSelectRows, noSelectRanges, column, row, activeListing, noSelectCols);
}

void GridWindows::updateCurrentID(int slot)
{
    if (Form12* w = window(slot))
        w->updateCurrentID();
}

void GridWindows::windowCommand(int slot, const QString& command)
{
    if (Form12* w = window(slot))
        w->command(command);
}

QListWidget* GridWindows::messageList(int slot) const
{
    Form12* w = window(slot);
    return w ? w->List1 : nullptr;
}

void GridWindows::applyGridLayout(int slot)
{
    // The slot is read only after window() has confirmed that its number is in range.
    if (Form12* w = window(slot))
        w->applyGridLayout(m_host->docTable().slot(slot).currentTable, 0);
}

std::optional<velk6::RowFilter> GridWindows::shownRows(int slot) const
{
    if (!window(slot))
        return std::nullopt;
    const documents::DocSlot& s = m_host->docTable().slot(slot);
    const auto user = userFilterClause(s.userFilter);
    if (!user)
        return std::nullopt;
    // The parentheses hold the batch filter together: with A Or B inside, the clauses that follow
    // apply to both. Those clauses are appended as they are, so each has to bring its own leading
    // connector.
    return velk6::RowFilter {u'(' + s.batchFilter + u')' + *user + m_host->options().voidFilter, {}};
}

// The user's clause alone, without the batch filter and voidFilter that shownRows adds.
std::optional<velk6::RowFilter> GridWindows::userFilter(int slot) const
{
    if (!window(slot))
        return std::nullopt;
    const auto user = userFilterClause(m_host->docTable().slot(slot).userFilter);
    if (!user)
        return std::nullopt;
    return velk6::RowFilter {*user, {}};
}

QString GridWindows::keyColumn(int slot) const
{
    Form12* w = window(slot);
    // value(0) gives an empty name when the model has no columns. This is the column whose texts
    // selectedKeys returns.
    return w ? w->DataGrid1->model()->columnNames().value(0) : QString();
}

QStringList GridWindows::selectedKeys(int slot) const
{
    QStringList keys;
    if (Form12* w = window(slot))
        for (qint64 bm : w->DataGrid1->selBookmarks())
            keys << w->DataGrid1->cellText(bm, 0);
    return keys;
}

GridWindows& installGridWindow(std::unique_ptr<TableWindowHost> host, documents::RecordDocuments& documents)
{
    auto grids = std::make_unique<GridWindows>(std::move(host));
    // The plain pointer is taken before ownership moves to the services. The factory below keeps
    // it too, so it is valid only while services.grid holds this object.
    GridWindows* g = grids.get();
    velk6::Services& services = g->host().services();
    services.grid = std::move(grids);
    // The dialogs present so far are moved into the new object, which takes their place.
    services.dialogs = std::make_unique<TableDialogServices>(std::move(services.dialogs), g->commands());
    documents.setWindowFactory([g](documents::RecordDocuments& docs, int) -> documents::DocumentWindow* {
        // Called for every new window but effective once. It comes before the window is built, and
        // attach follows because it needs the finished grid to hook its headers and caption.
        g->connectMenus();
        auto* w = new Form12(docs, g->host(), *g);
        g->commands().attach(*w);
        return w;
    });
    return *g;
}

} // namespace tablewindow
