// Serial numbers in the mark column ★: a number of a fixed number of digits
// and one blank in front of the old mark. A run numbers, clears or
// renumbers the selected records; its changes are kept in the record set
// (batch mode) and written in one transaction after the loop, also when Esc
// stopped it, so another connection sees all of them or none. While a run is
// under way its window and document may not be closed or left.
#include "velk6/tablewindow/serialnumbers.h"

#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/tablewindowhost.h"

#include "common/msgbox.h"
#include "platform/text/vbconv.h"
#include "platform/text/vberror.h"
#include "platform/text/vbformat.h"
#include "platform/winui/keystate.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/tablewindow/busyrun.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/tableviews.h"

#include <QCoreApplication>

namespace tablewindow {

namespace {
// A typed answer taken as an Integer: cancelled, empty, non-numeric or out
// of range gives 0.
int integerAnswer(const QString& answer)
{
    const QString t = answer.trimmed();
    if (t.isEmpty() || !text::isNumeric(t))
        return 0;
    const double v = text::val(t);
    if (!(v > -32768.5 && v < 32767.5))
        return 0;
    try {
        return text::cint(v);
    } catch (const text::VbError&) {
        return 0;
    }
}

// The serial number at the start of a mark goes: a mark that is a number as
// a whole is emptied; else the text up to and including the first blank,
// when it is a number, is removed wherever it occurs. True when it changed.
bool removeSerial(QString& mark)
{
    if (text::isNumeric(mark)) {
        mark.clear();
        return true;
    }
    const qsizetype blank = mark.indexOf(u' ');
    if (blank < 0)
        return false;
    const QString p = mark.left(blank + 1);
    if (!text::isNumeric(p))
        return false;
    mark.remove(p);
    return true;
}
} // namespace

SerialNumbers::SerialNumbers(Form12& window, TableWindowHost& host) : m_window(window), m_host(host) {}

void SerialNumbers::IDReMark(int index)
{
    Settings& st = settings;
    documents::DocSlot& s = m_window.docSlot();
    TableView& view = m_window.tableView();
    const std::unique_ptr<db::Recordset>& rs = view.current();
    if (!view.rs() || m_window.busyRunning())
        return;
    // 1-2
    if (st.serialFormat.isEmpty())
        st.serialFormat = QStringLiteral("00000");
    if (st.serialStep == 0)
        st.serialStep = 10;
    if (st.serialTable != s.currentTable || st.serialCounter == 0) {
        st.serialTable = s.currentTable;
        st.serialCounter = qint64(st.serialStep) * (rs->recordCount() - 1);
    }
    auto ask = [this](const QString& prompt, const QString& title, const QString& proposed) {
        return integerAnswer(common::msgDialogLog(&m_window, prompt, title, proposed, true));
    };
    // 3
    switch (index) {
    case 0:
        break;
    case 1:
        if (common::myMsgBox(&m_window, QStringLiteral("要清除选定记录的序号？"), QStringLiteral("清除序号"),
                             common::OkCancel | common::Exclamation, QStringLiteral("清除序号"))
            == QLatin1String("2"))
            return;
        break;
    case 2: {
        const int n = ask(QStringLiteral("按顺序重编标记序号") + QChar(10) + QStringLiteral("请输入起始序号："),
                          QStringLiteral("自动重排"), QString::number(st.serialCounter + st.serialStep));
        if (n < 1)
            return;
        st.serialCounter = n - st.serialStep;
        break;
    }
    case 3: {
        const int n = ask(QStringLiteral("请输入序号长度位数："), QStringLiteral("序号位数"), QStringLiteral("5"));
        if (n >= 1)
            st.serialFormat = QString(n, u'0');
        return;
    }
    case 4: {
        const int n = ask(QStringLiteral("请输入序号自动递增量："), QStringLiteral("序号步长"), QStringLiteral("10"));
        if (n >= 1)
            st.serialStep = n;
        return;
    }
    default:
        return;
    }
    // 4
    const BusyRun busy = m_window.busyRun();
    m_window.setPanel(4, QStringLiteral("编辑序号(按 ESC 中止)......"));
    view.syncRecordToGrid();
    // Entering batch mode writes nothing, so it cannot fail.
    (void)rs->setLockType(db::LockType::BatchOptimistic);
    m_window.command(QStringLiteral("exitRowColChange"));
    winui::keys::armEscape();
    // 5
    const QList<double> entries = m_host.focus().selectedBookmarks.isEmpty() ? QList<double> {0}
                                                                            : m_host.focus().selectedBookmarks;
    for (double entry : entries) {
        QCoreApplication::processEvents();
        // A press seen during the run, or the key held down now.
        if (winui::keys::escapePressed() || winui::keys::isKeyDown(Qt::Key_Escape)) {
            common::myMsgBox(&m_window, QStringLiteral("您中断了对序号的编辑"), QStringLiteral("取消操作序号"),
                             common::Information);
            break;
        }
        if (entry != 0 && !rs->setBookmark(entry))
            continue;
        if (rs->eof() || rs->bof())
            continue;
        QString mark = rs->text(1);
        bool changed = removeSerial(mark);
        if (index == 0 || index == 2) {
            st.serialCounter += st.serialStep;
            mark = text::formatNumber(double(st.serialCounter), st.serialFormat) + u' ' + mark;
            changed = true;
        }
        if (changed && rs->setValue(1, mark) && rs->update())
            s.modified = true;
    }
    // 6: every change in one transaction, also after Esc
    if (const db::Status st = rs->updateBatch(); !st) {
        // Fails only on a closed set, which holds nothing pending.
        (void)rs->cancelBatch();
        if (!m_window.tableView().tellBusy(st.error(), QStringLiteral("编辑序号")))
            common::myMsgBox(&m_window, st.error().description, QStringLiteral("编辑序号"), common::Critical);
    }
    m_window.setPanel(4, QStringLiteral("序号编辑中断"));
    // Nothing is pending after the write or the cancel, so leaving batch mode writes nothing.
    (void)rs->setLockType(db::LockType::Optimistic);
    m_window.DataGrid1->model()->forgetRows();
    if (!rs->eof() && !rs->bof())
        m_window.DataGrid1->setBookmark(qint64(rs->bookmark()));
    m_window.command(QString());
    // 7-8
    if (!m_host.listing().lock.isLocked()) {
        const bool before = m_host.listing().listingRebuilding;
        m_host.listing().listingRebuilding = true;
        m_host.services().entryBar->layoutListing(4, false, false);
        m_host.listing().listingRebuilding = before;
    }
    if (!rs->eof() && !rs->bof())
        s.lastEditKey = rs->text(0);
}

} // namespace tablewindow
