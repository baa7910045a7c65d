// addRecord: a new batch or detail record in the table the active window
// shows, with a key no record of the table has, its first values, committed.
#include "velk6/editing/recordediting.h"

#include "common/msgbox.h"
#include "platform/db/recordset.h"
#include "platform/text/clock.h"
#include "platform/text/vbdate.h"
#include "velk6/computation/computationhost.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/editing/carryforward.h"
#include "velk6/program/recordkeys.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/tableviews.h"
#include "velk6/tablewindow/recordgrid.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace editing {

namespace {

constexpr int schemeCurrent = 0;
constexpr int schemeCommon = 1;
constexpr int methodRecordLocked = 21;
constexpr int decimalsOfCommonScheme = 42;
const QString title = QStringLiteral("新建记录");

// While a record is added the grid is hidden, the record set collects the
// new row as a pending batch row and the window ignores its row and column
// changes; every way out puts the three back.
class AddingState {
public:
    AddingState(tablewindow::Form12& w, db::Recordset& rs) : m_w(w), m_rs(rs), m_command(w.Label25->text())
    {
        m_w.DataGrid1->hide();
        // Entering batch mode writes nothing, so it cannot fail.
        (void)m_rs.setLockType(db::LockType::BatchOptimistic);
    }
    ~AddingState()
    {
        // A row that was not written is not kept. Dropping pending rows
        // fails only on a closed record set, which holds none.
        if (m_rs.pendingCount() > 0)
            (void)m_rs.cancelBatch();
        // Nothing is pending any more, so leaving batch mode writes nothing.
        (void)m_rs.setLockType(db::LockType::Optimistic);
        // The channel is cleared; a window still loading keeps ignoring its
        // row changes until its load ends.
        m_w.command(m_command == QLatin1String("exitRowColChange") ? m_command : QString());
        m_w.DataGrid1->show();
    }
    AddingState(const AddingState&) = delete;
    AddingState& operator=(const AddingState&) = delete;

private:
    tablewindow::Form12& m_w;
    db::Recordset& m_rs;
    QString m_command;
};

} // namespace

int RecordEditing::addRecord(int waitForUpdate, bool numberSummary)
{
    tablewindow::Form12* w = activeWindow();
    db::Recordset* rs = w ? w->recordset() : nullptr;
    if (!w || !rs)
        return 0;
    documents::DocSlot& s = activeSlot();
    const bool summary = s.currentTable == 0;
    bool added = false;
    {
        AddingState adding(*w, *rs);
        QString key;
        if (summary) {
            const auto made = velk6::newSummaryKey(w->connection(), text::clock::now());
            if (!made) {
                if (!w->tableView().tellBusy(made.error(), title))
                    common::myMsgBox(w, QStringLiteral("错误：") + made.description(), title, common::Critical);
                return 0;
            }
            key = *made;
        } else {
            if (!rs->eof() && !rs->bof())
                s.mainBatch = rs->text(0).left(15).leftJustified(15, u' ');
            w->command(QStringLiteral("exitRowColChange"));
            const QChar letter = s.adminLetter.isNull() ? QChar(u' ') : s.adminLetter;
            const auto made = velk6::newDetailKey(w->connection(), s.tableName, s.mainBatch, letter);
            if (!made) {
                if (!w->tableView().tellBusy(made.error(), title))
                    common::myMsgBox(w, QStringLiteral("错误：") + made.description(), title, common::Critical);
                return 0;
            }
            if (!*made) {
                common::myMsgBox(w,
                                 QStringLiteral("记录过多，无法新增。") + u'\n'
                                     + QStringLiteral("可以先删除不需要的记录后再试。"),
                                 title, common::Critical);
                return 0;
            }
            key = **made;
        }

        // Only where the pointer stands: a new row goes to the end either way.
        if (rs->recordCount() > 0)
            (void)rs->moveLast();
        if (db::Status st = rs->addNew(); !st) {
            if (!w->tableView().tellBusy(st.error(), title))
                common::myMsgBox(w, QStringLiteral("错误：") + st.error().description, title, common::Critical);
            return 0;
        }
        // The first value that cannot be set ends the fill: the row is not
        // written half filled, and the user is told why.
        db::Status filled;
        const auto set = [&](const auto& field, const QString& value) {
            if (filled)
                filled = rs->setValue(field, value);
        };
        const int columns = rs->fieldCount();
        if (summary) {
            set(0, key);
            set(1, QStringLiteral("新"));
            set(QStringLiteral("开始时间"), text::plainDateTimeText(text::clock::now()));
            set(QStringLiteral("结束时间"), text::plainDateTimeText(text::clock::now()));
            for (int c = 4; c < columns; ++c)
                set(c, QStringLiteral(""));
        } else {
            set(0, key);
            set(QStringLiteral("时间"), text::plainDateTimeText(text::clock::now()));
            for (int c = 3; c < columns; ++c)
                set(c, QStringLiteral(""));
            if (s.batchSummaryText.contains(QStringLiteral("动向:存")))
                set(QStringLiteral("首／末"), QStringLiteral("盘点"));
            const QString ship = batchShipName(s.batchSummaryText);
            set(1, ship);
            if (qAbs(s.currentTable) == 4)
                set(QStringLiteral("车船号"), ship);
            velk6::OptionStore& o = m_host.options();
            QString io;
            for (int r = 0; r < velk6::inputRows; ++r) {
                const bool on = o.schemeInputs[size_t(velk6::OptionStore::element(r, schemeCommon))];
                o.schemeInputs[size_t(velk6::OptionStore::element(r, schemeCurrent))] = on;
                io += on ? u'1' : u'0';
            }
            set(QStringLiteral("IO"), io + o.optionTexts[decimalsOfCommonScheme]);
            o.schemeMethods[size_t(velk6::OptionStore::element(methodRecordLocked, schemeCurrent))] = false;
        }
        if (!filled) {
            if (!w->tableView().tellBusy(filled.error(), title))
                common::myMsgBox(w, QStringLiteral("错误：") + filled.error().description, title, common::Critical);
            return 0;
        }

        db::Status written;
        auto* computation = m_host.computation();
        if (waitForUpdate && computation)
            written = computation->waitingForRsUpdate(*rs, QStringLiteral("添加新记录，等待记录集更新..."));
        else
            written = rs->updateBatch();
        if (!written) {
            if (!w->tableView().tellBusy(written.error(), title))
                common::myMsgBox(w, QStringLiteral("错误：") + written.error().description, title, common::Critical);
            return 0;
        }
        added = true;
        // The grid reads the rows again and stands on the new record.
        const qint64 at = qint64(rs->bookmark());
        w->DataGrid1->setRecordset(rs);
        w->DataGrid1->setBookmark(at);
    }

    // Typing goes on where it went before.
    const int origin = m_host.focus().editOrigin;
    if (origin == 1)
        w->setFocus();
    else if (origin == 2)
        m_host.services().entryBar->focusCell(m_host.focus().currentItem);
    else if (origin < 0 && m_host.editBox())
        m_host.editBox()->setFocus();
    // The window follows the new record first: its refresh renews the
    // status texts, which then say what happened.
    w->reRowCol(true, true, true, true, -1, -1, false, false);
    m_host.setPanelText(1, QString());
    m_host.setPanelText(4, QStringLiteral("新添记录"));
    s.statusText = QStringLiteral("新添记录");
    // The toolbar's new batch is numbered by its grid window.
    if (summary && numberSummary)
        w->IDReMark(0);
    return added ? 1 : 0;
}

} // namespace editing
