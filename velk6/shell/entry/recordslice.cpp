/*
 * Gives the entry cells the active document's slot values, its current record and its grid.
 * Look-ups by slot ask m_ctx afresh on each call, so they follow a switch of documents, and with
 * no usable slot they answer with empty or blank text, 0, -1, false or no value. An edit runs from
 * setField, which puts the value into the record set, to updateRecord or cancelRecordEdit, which
 * end it; after a change that succeeds, each of the three has the grid read its rows again. The
 * column in the application's focus state steers pointGrid, which moves the grid without writing
 * the pending edit.
 */
#include "velk6/shell/entry/windowslices.h"

#include "velk6/entrycells/controls.h"
#include "velk6/entrycells/productjudge.h"

#include "velk6/computation/computationhost.h"
#include "velk6/computation/customfunctions.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/entrybar/committext.h"
#include "velk6/entrybar/editbar.h"
#include "velk6/entrybar/entrybar.h"
#include "velk6/entrybar/entrybaritems.h"
#include "velk6/entrybar/entrybarstate.h"
#include "velk6/entrybar/helptexts.h"
#include "velk6/entrybar/listingrefresh.h"
#include "velk6/entrybar/listingstrings.h"
#include "velk6/shell/commandstate.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/program/optionstore.h"
#include "velk6/shell/velk6app.h"
#include "velk6/shell/windowservices.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/gridwindows.h"
#include "velk6/tablewindow/busygate.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/tableviews.h"

#include "common/msgbox.h"
#include "gaugetab/velktankrdqn.h"
#include "platform/db/recordset.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/widgets/balloontip.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextCursor>

namespace velk6::entrycells {

bool WindowRecord::slotActive() const
{
    // Slot 0 means no document; testing it first keeps the table from being asked about a slot
    // that does not exist.
    const int s = m_ctx.slot();
    return s > 0 && m_ctx.app.docTable.inUse(s) && m_ctx.app.hasMainWindow();
}

int WindowRecord::currentTable() const
{
    const documents::DocSlot* d = m_ctx.docSlot();
    return d ? d->currentTable : 0;
}

QString WindowRecord::tableName() const
{
    const documents::DocSlot* d = m_ctx.docSlot();
    return d ? d->tableName : QString();
}

QString WindowRecord::statusText() const
{
    const documents::DocSlot* d = m_ctx.docSlot();
    return d ? d->statusText : QString();
}

void WindowRecord::setStatusText(const QString& text)
{
    if (documents::DocSlot* d = m_ctx.docSlot())
        d->statusText = text;
}

void WindowRecord::setModified()
{
    if (m_ctx.slot() > 0)
        m_ctx.app.services.documents->setModified(m_ctx.slot(), true);
}

QString WindowRecord::adminLetter() const
{
    // Without a document the answer is one space, not an empty text, so a caller that takes the
    // first character still finds one.
    const documents::DocSlot* d = m_ctx.docSlot();
    return d ? QString(d->adminLetter) : QStringLiteral(" ");
}

QString WindowRecord::mainProduct() const
{
    const documents::DocSlot* d = m_ctx.docSlot();
    return d ? d->mainProduct : QString();
}

void WindowRecord::setRecordProduct(const QString& product, bool insulated)
{
    if (documents::DocSlot* d = m_ctx.docSlot()) {
        d->recordProduct = product;
        d->insulated = insulated;
    }
}

void WindowRecord::markEdited() { m_ctx.app.records().markEdited(); }

// No value stands for three cases alike: no current record, no such column, and a Null in it. An
// empty text that is stored comes back as an empty QString, so the two can be told apart.
std::optional<QString> WindowRecord::field(const QString& column) const
{
    db::Recordset* rs = m_ctx.recordSet();
    if (!rs || !rs->field(column).isValid())
        return std::nullopt;
    if (rs->value(column).isNull())
        return std::nullopt;
    return rs->text(column);
}

bool WindowRecord::setField(const QString& column, const QVariant& value)
{
    // A time field takes a recognised date text or "" (Null) and refuses any other text.
    db::Recordset* rs = m_ctx.recordSet();
    if (!rs || !rs->field(column).isValid() || !rs->field(column).setValue(value).ok())
        return false;
    // Reached only after the value was accepted; a refused value leaves the grid's rows as they
    // were read.
    m_ctx.showRecordInGrid();
    return true;
}

// Column names that contain 时间, such as 开始时间, and the column 备注 answer 0 before the record set is
// looked at. 0 is also the answer for a missing column or a closed record set, so it must not be
// read as "no characters allowed".
int WindowRecord::definedSize(const QString& column) const
{
    if (column.contains(QStringLiteral("时间")) || column == QStringLiteral("备注"))
        return 0;
    const int s = m_ctx.slot();
    // Taken from the grid service instead of m_ctx.recordSet(), which gives null at the end or the
    // beginning of the set: a field's size can be read without a current record.
    db::Recordset* rs = s > 0 ? m_ctx.app.services.grid->recordSet(s) : nullptr;
    if (!rs || !rs->isOpen())
        return 0;
    const db::Field f = rs->field(column);
    return f.isValid() ? std::max(0, int(f.definedSize())) : 0;
}

// The reverse of columnOf: positions run from 0 to fieldCount - 1, and any other position gives an
// empty name.
QString WindowRecord::fieldName(int column) const
{
    const int s = m_ctx.slot();
    db::Recordset* rs = s > 0 ? m_ctx.app.services.grid->recordSet(s) : nullptr;
    return rs && rs->isOpen() && column >= 0 && column < rs->fieldCount() ? rs->field(column).name() : QString();
}

QString WindowRecord::currentKey() const
{
    const int s = m_ctx.slot();
    return s > 0 ? m_ctx.app.services.grid->currentKey(s).value_or(QString()) : QString();
}

// False means only that a pending edit could not be written. True covers both a written record and
// one with nothing to write, so it does not prove that a write took place.
bool WindowRecord::updateRecord()
{
    db::Recordset* rs = m_ctx.recordSet();
    if (!rs)
        return true;   // nothing pending
    if (rs->editMode() == db::EditMode::None)
        return true;
    const bool written = rs->update().ok();
    // After a failed update the rows are not read again and the caller gets false, to settle the
    // edit by another try or by cancelRecordEdit.
    if (written)
        m_ctx.showRecordInGrid();
    return written;
}

bool WindowRecord::cancelRecordEdit()
{
    db::Recordset* rs = m_ctx.recordSet();
    if (!rs || rs->editMode() == db::EditMode::None)
        return true;
    // Only an edit in progress is cancelled here. A record in another pending mode is left
    // untouched and answered with false, as is a cancel that fails.
    if (rs->editMode() != db::EditMode::InProgress || !rs->cancelUpdate().ok())
        return false;
    m_ctx.showRecordInGrid();
    return true;
}

// Tells whether the record under the current bookmark has gone from the data. An undecided answer
// from isGoneAt counts as not gone, and so does having no current record, so true is given only on
// a definite finding.
bool WindowRecord::recordGone() const
{
    db::Recordset* rs = m_ctx.recordSet();
    if (!rs || !rs->isOpen() || rs->eof() || rs->bof())
        return false;
    const auto gone = rs->isGoneAt(rs->bookmark());
    return gone && *gone;
}

bool WindowRecord::tellBusy(const QString& title)
{
    tablewindow::Form12* w = m_ctx.window();
    return w && w->tableView().busyGate().tell(title);
}

// Reads field 0 alone as the probe for the whole record; its result is the answer, and false also
// stands for no current record.
bool WindowRecord::readRecordAgain()
{
    db::Recordset* rs = m_ctx.recordSet();
    return rs && rs->field(0).read();
}

int WindowRecord::currentColumn() const { return m_ctx.app.focus.currentColumn; }

void WindowRecord::setCurrentColumn(int column)
{
    m_ctx.app.focus.currentColumn = column;
}

// Compares names exactly, upper and lower case apart, and gives the first match. The -1 for an
// unknown or empty name is a column that pointGrid will not move to.
int WindowRecord::columnOf(const QString& field) const
{
    if (field.isEmpty())
        return -1;
    const int s = m_ctx.slot();
    db::Recordset* rs = s > 0 ? m_ctx.app.services.grid->recordSet(s) : nullptr;
    if (!rs || !rs->isOpen())
        return -1;
    for (int c = 0; c < rs->fieldCount(); ++c)
        if (rs->field(c).name() == field)
            return c;
    return -1;
}

void WindowRecord::setGridEnabled(bool enabled)
{
    if (m_ctx.slot() > 0)
        m_ctx.app.services.grid->setGridEnabled(m_ctx.slot(), enabled);
}

int WindowRecord::gridBookmark() const
{
    tablewindow::Form12* w = m_ctx.window();
    return w ? int(w->DataGrid1->bookmark()) : 0;
}

void WindowRecord::windowCommand(const QString& command)
{
    if (m_ctx.slot() > 0)
        m_ctx.app.services.grid->windowCommand(m_ctx.slot(), command);
}

// Moves the grid to the focus column, and with scrollTrack also brings that column to the left
// edge and the current row into view. A column the grid does not have skips the column steps, but
// the row is still scrolled.
void WindowRecord::pointGrid(bool scrollTrack)
{
    tablewindow::Form12* w = m_ctx.window();
    if (!w)
        return;
    // The grid follows the focused item without its own row and column
    // handling: that would write the record's pending edit, which the
    // cell's leave has just kept pending (a text too long for its field).
    const bool paused = w->rowColPaused();
    // Only the call that set the pause lifts it below; a caller that had paused the handling
    // already finds it still paused afterwards.
    if (!paused)
        w->command(QStringLiteral("exitRowColChange"));
    tablewindow::RecordGrid* g = w->DataGrid1;
    const int column = m_ctx.app.focus.currentColumn;
    const bool shown = column >= 0 && column < g->columnCount();
    if (shown)
        g->setCol(column);
    if (scrollTrack) {
        if (shown)
            g->setLeftCol(g->currentSplit(), column);
        const qint64 bm = g->bookmark();
        // With firstRow 5 and 10 visible rows, rows 5 to 14 are in view: bookmark 20 scrolls by 15
        // and bookmark 3 by -2, while 14 does not scroll. Bookmark 0 or less is no row.
        if (bm > 0 && (bm < g->firstRow() || bm >= g->firstRow() + g->visibleRows()))
            g->scrollRows(int(bm - g->firstRow()));
    }
    if (!paused)
        w->command(QString());
    // What the grid's column change does besides: the memory list of the
    // field, while the edit bar is shown.
    MDIForm1* f = m_ctx.form();
    const QAction* editBar = f ? f->action(QStringLiteral("View_编辑栏")) : nullptr;
    // During function editing the list stays as it is, since the focus then belongs to a formula
    // and not to the record's field.
    if (shown && editBar && editBar->isChecked() && m_ctx.app.focus.funcEditItem == 0)
        m_ctx.host.combo1AddMemItem(fieldName(column), column);
}

void WindowRecord::toggleHeaderItalic()
{
    if (tablewindow::Form12* w = m_ctx.window()) {
        QFont f = w->DataGrid1->headFont();
        f.setItalic(!f.italic());
        w->DataGrid1->setHeadFont(f);
    }
}

bool WindowRecord::userFilterSet() const
{
    const documents::DocSlot* d = m_ctx.docSlot();
    return d && !d->userFilter.isEmpty();
}

bool WindowRecord::currentRecordVisible() const
{
    tablewindow::Form12* w = m_ctx.window();
    if (!w)
        return false;
    const tablewindow::RecordGrid* g = w->DataGrid1;
    const qint64 bm = g->bookmark();
    // At least one row is counted as visible, so with visibleRows 0 the current record still
    // counts as shown when it is itself the first row.
    return bm > 0 && bm >= g->firstRow() && bm < g->firstRow() + std::max(1, g->visibleRows());
}

QString WindowRecord::detailTime(const QString& timeText, bool checkUnique, const QString& key)
{
    // When the service gives no time, the text comes back as it was passed, so the caller cannot
    // tell a failed detailing from an unchanged one.
    return m_ctx.app.services.editing->detailTime(timeText, checkUnique, key).value_or(timeText);
}

void WindowRecord::carryForward(int item, bool currentBatchOnly)
{
    m_ctx.app.services.editing->carryForward(item, currentBatchOnly);
}

void WindowRecord::tableSwitch(int keyCode)
{
    if (tablewindow::GridWindows* grids = m_ctx.app.installed.grids)
        grids->表切换(keyCode);
}

// Rows count from 1 to recordCount. From row 3 of 10, by -2 goes to row 1, while by -3 gives 0 and
// is refused: a step past either end does not stop at the last row but leaves the position alone
// and returns false.
bool WindowRecord::moveRecord(int by)
{
    tablewindow::Form12* w = m_ctx.window();
    if (!w)
        return false;
    const qint64 to = w->DataGrid1->bookmark() + by;
    return to >= 1 && to <= w->DataGrid1->recordCount() && w->DataGrid1->setBookmark(to);
}

void WindowRecord::moveToEnd(bool last)
{
    // An empty grid is left alone, because neither row 1 nor row recordCount exists in it.
    if (tablewindow::Form12* w = m_ctx.window(); w && w->DataGrid1->recordCount() > 0)
        w->DataGrid1->setBookmark(last ? w->DataGrid1->recordCount() : 1);
}

int WindowRecord::recordBookmark() const { return gridBookmark(); }

int WindowRecord::recordCount() const
{
    tablewindow::Form12* w = m_ctx.window();
    return w ? int(w->DataGrid1->recordCount()) : 0;
}

double WindowRecord::firstSelectedBookmark() const
{
    const QList<double>& b = m_ctx.app.focus.selectedBookmarks;
    return b.isEmpty() ? 0 : b.first();
}

} // namespace velk6::entrycells
