#include "velk6/tablewindow/busygate.h"

#include "common/boxcount.h"
#include "common/msgbox.h"
#include "common/noticebox.h"
#include "platform/db/connection.h"
#include "platform/db/connectionimpl.h"
#include "platform/db/errordetail.h"
#include "platform/db/rowstate.h"

#include <QApplication>
#include <QCursor>
#include <QThread>
#include <QWidget>
#include <algorithm>

namespace tablewindow {

namespace {
// The steps of a wait: short enough that a lock let go is seen at once.
constexpr int kStepMs = 10;
} // namespace

BusyGate::BusyGate(QWidget* owner, std::function<QString()> title) : m_owner(owner), m_title(std::move(title))
{
    m_probe.setInterval(kProbeMs);
    connect(&m_probe, &QTimer::timeout, this, [this] { probe(); });
}

BusyGate::~BusyGate()
{
    if (m_conn)
        m_conn->impl()->setBusyWait({});
    if (m_cursorSet)
        QApplication::restoreOverrideCursor();
}

void BusyGate::attach(db::Connection& conn)
{
    m_conn = &conn;
    m_readerBusyMs = conn.busyTimeout();
    conn.impl()->setBusyWait([this](int tries) { return wait(tries); });
}

QString BusyGate::busyText()
{
    return QStringLiteral("文档正被其他程序占用，暂时不能读写。") + QChar(10)
           + QStringLiteral("未能读出的记录显示为“#未读”，文档空闲后自动重读；未能写入的修改没有保存，请稍后再试。");
}

bool BusyGate::wait(int tries)
{
    // A reader of the keys on its own thread waits as the connection's
    // busy timeout says; the window does not wait for it meanwhile.
    if (QThread::currentThread() != thread()) {
        if (tries * kStepMs >= m_readerBusyMs.load())
            return false;
        QThread::msleep(kStepMs);
        return true;
    }
    if (m_probing)
        return false;
    startAction();
    if (m_busy) {
        m_metInAction = true;
        return false;
    }
    m_readerBusyMs = m_conn ? m_conn->busyTimeout() : m_readerBusyMs.load();
    const int budget = std::min(kShortWaitMs, m_conn ? m_conn->busyTimeout() : kShortWaitMs);
    if (!m_actionClock.isValid())
        m_actionClock.start();
    const qint64 left = budget - m_actionClock.elapsed();
    if (left <= 0) {
        becomeBusy();
        return false;
    }
    if (!m_cursorSet) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_cursorSet = true;
    }
    QThread::msleep(ulong(std::min<qint64>(kStepMs, left)));
    return true;
}

void BusyGate::startAction()
{
    if (m_actionOpen)
        return;
    m_actionOpen = true;
    m_boxesAtStart = common::boxCount();
    // The action is through when the event loop runs again.
    QTimer::singleShot(0, this, [this] { actionEnded(); });
}

// Busy from now on: nothing waits until the file is seen free.
void BusyGate::becomeBusy()
{
    m_metInAction = true;
    if (m_busy)
        return;
    m_busy = true;
    m_toldInEpisode = false;
    m_probe.start();
}

bool BusyGate::tell(const QString& title, int number, const QString& description)
{
    if (db::isBusy(db::Error {number, description, {}})) {
        startAction();
        becomeBusy();
    }
    return tell(title);
}

bool BusyGate::tell(const QString& title)
{
    if (!m_metInAction)
        return false;
    if (!m_toldInAction && !m_toldInEpisode)
        showBox(title.isEmpty() ? m_title() : title);
    m_toldInAction = true;
    return true;
}

void BusyGate::showBox(const QString& title)
{
    m_toldInEpisode = true;
    // The engine's words for the lock go to the dialog log beside the notice.
    if (std::optional<db::ErrorDetail> detail = db::takeLastErrorDetail(); detail && !detail->detail.isEmpty())
        db::noteErrorDetail(db::ErrorDetail {busyText(), detail->detail});
    common::noticeBox(m_owner, busyText(), title, common::Exclamation);
}

void BusyGate::actionEnded()
{
    m_actionOpen = false;
    m_actionClock.invalidate();
    if (m_cursorSet) {
        m_cursorSet = false;
        QApplication::restoreOverrideCursor();
    }
    const bool met = m_metInAction, told = m_toldInAction;
    m_metInAction = m_toldInAction = false;
    if (!met || told)
        return;
    // A box the action showed (a command's) says what failed; the busy file
    // is told once while it stays busy, whatever the keys, paints and
    // commands that meet it.
    if (common::boxCount() != m_boxesAtStart || QApplication::activeModalWidget() || m_toldInEpisode)
        return;
    showBox(m_title());
}

void BusyGate::probe()
{
    if (!m_busy || !m_conn || !m_conn->isOpen()) {
        m_probe.stop();
        m_busy = false;
        return;
    }
    m_probing = true;
    const bool free = bool(m_conn->scalar(QStringLiteral("select count(*) from 汇总 where 1 = 0")));
    m_probing = false;
    if (!free)
        return;
    m_probe.stop();
    m_busy = false;
    emit freed();
}

} // namespace tablewindow
