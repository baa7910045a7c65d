// The two short ways of changing a view without the dialogs: Ctrl+click on a
// column header sorts by that column, and a click on the caption band edits
// the quick filter while a user filter is in force.
#include "velk6/tablewindow/tablecommands.h"

#include "common/msgbox.h"
#include "platform/winui/keystate.h"
#include "velk6/program/docslot.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/tableviews.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/tablewindowhost.h"
#include "velk6/tablewindow/sorttexts.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>

namespace tablewindow {

namespace {

// The caption band of one window (the hint while hovering, the edit on a
// left-button release) and its column headers: the record current when a
// header is pressed, before the grid moves onto the column it selects.
class WindowHooks : public QObject {
public:
    WindowHooks(TableCommands& commands, Form12& w, TableWindowHost& host)
        : QObject(&w), m_commands(commands), m_window(w), m_host(host)
    {
        w.DataGrid1->captionLabel()->setMouseTracking(true);
        w.DataGrid1->captionLabel()->installEventFilter(this);
        watchHeaders();
        connect(w.DataGrid1, &RecordGrid::SplitChange, this, [this] { watchHeaders(); });
    }
    // The grid's row when a header was pressed: nothing is read for it, so
    // a press on a busy working copy costs no wait of its own.
    qint64 rowAtPress = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Only the pointer's events matter here; the rest (those a closing
        // window still sends its children among them) pass untouched.
        const QEvent::Type t = e->type();
        if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseMove
            && t != QEvent::Enter)
            return false;
        if (watched != m_window.DataGrid1->captionLabel()) {
            if (e->type() == QEvent::MouseButtonPress)
                rowAtPress = m_window.DataGrid1->bookmark();
            return false;
        }
        auto* label = static_cast<QLabel*>(watched);
        const bool filtered = !m_host.docTable().slot(m_window.slotNumber()).userFilter.isEmpty();
        if (e->type() == QEvent::MouseMove || e->type() == QEvent::Enter) {
            label->setToolTip(filtered ? QStringLiteral("点击标题可编辑快速筛选条件") : QString());
        } else if (e->type() == QEvent::MouseButtonRelease
                   && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            m_commands.captionEdit(m_window);
            return true;
        }
        return false;
    }

private:
    void watchHeaders()
    {
        for (int i = 0; i < m_window.DataGrid1->splitCount(); ++i)
            if (GridView* v = m_window.DataGrid1->split(i)) {
                v->horizontalHeader()->viewport()->removeEventFilter(this);
                v->horizontalHeader()->viewport()->installEventFilter(this);
            }
    }

    TableCommands& m_commands;
    Form12& m_window;
    TableWindowHost& m_host;
};

} // namespace

void TableCommands::attach(Form12& w)
{
    auto* hooks = new WindowHooks(*this, w, m_host);
    connect(w.DataGrid1, &RecordGrid::HeadClick, &w, [this, win = &w, hooks](int col) {
        headClick(*win, col, winui::keys::modifiers().testFlag(Qt::ControlModifier), hooks->rowAtPress);
    });
}

void TableCommands::headClick(Form12& w, int col, bool ctrlHeld, qint64 rowAtPress)
{
    if (!ctrlHeld || w.slotNumber() == 0)
        return;
    documents::DocSlot& s = m_host.docTable().slot(w.slotNumber());
    const QString caption = w.DataGrid1->model()->columnNames().value(col);
    if (caption.isEmpty())
        return;
    w.cancelNextSelChange = true;
    const QString previous = s.sortClause;
    s.sortClause = caption;
    const qint64 row = rowAtPress > 0 ? rowAtPress : w.DataGrid1->bookmark();
    const QString key = row > 0 ? w.DataGrid1->cellText(row, 0) : QString();
    if (w.requeryTableOrTell(QStringLiteral("排序")) != 0) {
        // The rows keep the order they were read in, and so do the stored
        // sort, its panel and the caption; the record stays current.
        s.sortClause = previous;
        w.tableView().sortCaption();
        if (row > 0 && w.DataGrid1->bookmark() != row) {
            w.DataGrid1->setBookmark(row);
            w.tableView().syncRecordToGrid();
        }
        return;
    }
    QString& state = m_host.options().text(velk6::textTableFilterState);
    state = storeSortSetting(state, qAbs(s.currentTable), s.sortClause);
    w.view_g2m();
    s.modified = true;
    // Back on the record that was current; the first with its key.
    if (db::Recordset* rs = w.recordset(); rs && !key.isEmpty()) {
        const QStringList keys = shownColumn(*rs, 0);
        if (const qsizetype i = keys.indexOf(key); i >= 0)
            w.DataGrid1->setBookmark(i + 1);
    }
}

void TableCommands::captionEdit(Form12& w)
{
    if (w.slotNumber() == 0)
        return;
    documents::DocSlot& s = m_host.docTable().slot(w.slotNumber());
    if (s.userFilter.isEmpty())
        return;
    const QString caption = w.DataGrid1->caption();
    const qsizetype dash = caption.indexOf(QStringLiteral("——"));
    const QString shown = dash >= 0 ? caption.mid(dash + 2) : caption.mid(1);
    const QString answer = common::myMsgBox(&w, QStringLiteral("请输入快速筛选条件"), QStringLiteral("快速筛选"), -1,
                                            {}, {}, {}, {}, {}, {}, {}, shown);
    if (answer == QString(QChar(0)))
        return;
    // The window may have given its document back while the box was up.
    if (w.slotNumber() == 0)
        return;
    const QString condition = answer.trimmed();
    if (condition.isEmpty()) {
        cancelFilter();
        return;
    }
    applyQuickFilter(w, QStringLiteral(" And ") + condition, QStringLiteral("快速筛选"));
}

} // namespace tablewindow
