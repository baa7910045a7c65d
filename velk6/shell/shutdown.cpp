// MDIForm1: the shutdown (the close request and gameOver) and the pruning of
// the history caches.
#include "velk6/shell/shutdown.h"

#include "common/msgbox.h"
#include "platform/ipc/processtracker.h"
#include "platform/text/clock.h"
#include "platform/text/vbdate.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"
#include "platform/winui/twips.h"
#include "platform/text/vberror.h"
#include "common/filehold.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace velk6 {

std::optional<CacheLimits> cacheLimits(const QString& text)
{
    bool okDays = false, okCount = false;
    const int days = text.mid(0, 4).trimmed().toInt(&okDays);
    const int count = text.mid(4, 4).trimmed().toInt(&okCount);
    if (!okDays || !okCount || days < 0 || count < 0)
        return std::nullopt;
    return CacheLimits {days, count};
}

void pruneHistoryCaches(DocumentServices& docs, const QString& programFolder, const CacheLimits& limits,
                        const QDateTime& now)
{
    const std::optional<QList<HistoryOpening>> rows = docs.closedOpenings();
    if (!rows)
        return;
    const QDateTime cutoff = now.addDays(-limits.days);
    QStringList order;
    QHash<QString, QList<HistoryOpening>> byDocument;
    for (const HistoryOpening& r : *rows) {
        if (!byDocument.contains(r.fullName))
            order << r.fullName;
        byDocument[r.fullName].append(r);
    }
    for (const QString& name : order) {
        QList<HistoryOpening> openings = byDocument.value(name);
        std::stable_sort(openings.begin(), openings.end(),
                         [](const HistoryOpening& x, const HistoryOpening& y) { return x.closedAt > y.closedAt; });
        if (openings.size() <= limits.count)
            continue;
        QList<HistoryOpening> deleted;
        for (qsizetype i = limits.count; i < openings.size(); ++i) {
            const HistoryOpening& r = openings[i];
            if (!(cutoff > r.closedAt))
                continue;
            // The files of a number that a later opening took are that
            // opening's: this row goes alone.
            if (r.ownsCache) {
                const QString number = r.cacheNumber.trimmed();
                const QString tmp = programFolder + QLatin1Char('/') + number + QStringLiteral(".tmp");
                // A cache in use (held by an opening, here or in another
                // process, locked, or simply open in some program) is not
                // deleted, as the system refuses it there.
                const QString top = programFolder + QLatin1Char('/') + number + QStringLiteral(".top");
                int error = common::fileInUse(tmp) || common::fileInUse(top) ? EBUSY : 0;
                if (!error && ::unlink(QFile::encodeName(tmp).constData()) != 0
                    && (errno == EACCES || errno == EPERM || errno == EBUSY))
                    error = errno;
                if (error) {
                    common::myMsgBox(nullptr,
                                     QStringLiteral("缓存清理被迫中断，无法删除正在使用的历史缓存 ") + number + QChar(10)
                                         + text::errorDescription(70),
                                     QStringLiteral("清理历史缓存"), 16);
                    break;
                }
                QFile::remove(top);
            }
            deleted << r;
        }
        docs.deleteHistoryRows(deleted);
    }
}

bool MDIForm1::MDIForm_QueryUnload()
{
    ShellState& s = m_app.state;
    if (s.reopenMarker == QLatin1String("REOPEN"))
        return true;
    if (m_closing)
        return false;
    setWindowStateCode(lastWindowState);
    if (m_app.services.documents->slotCount() != 0) {
        const QString answer = common::myMsgBox(this, QStringLiteral("确实要退出软件吗？"), QStringLiteral(" 退出软件"), 49,
                                                QStringLiteral("退出软件"), QStringLiteral("继续运行"));
        if (answer == QLatin1String("2"))
            return false;
    }
    m_closing = true;
    const int cancel = gameOver();
    m_closing = false;
    if (cancel != 0)
        return false;
    if (windowStateCode() == 1)
        return true;
    const QString failure = storeWindowPlacement();
    if (!failure.isEmpty())
        common::myMsgBox(this, failure, QStringLiteral(" 退出软件"), common::Exclamation);
    return true;
}

QString MDIForm1::storeWindowPlacement()
{
    const QString app = QStringLiteral("velkX"), section = QStringLiteral("main");
    const QPoint at = pos();
    const double extra = winui::pixelsToTwips(Picture3[1]->height()) - 850 * m_app.state.screenScaleY;
    const std::pair<QString, QString> values[] = {
        {QStringLiteral("Left"), QString::number(winui::pixelsToTwips(at.x()))},
        {QStringLiteral("Top"), QString::number(winui::pixelsToTwips(at.y()))},
        {QStringLiteral("width"), QString::number(winui::pixelsToTwips(width()))},
        {QStringLiteral("Height"), QString::number(winui::pixelsToTwips(height()))},
        {QStringLiteral("WindowState"), QString::number(windowStateCode())},
        {QStringLiteral("EditBoxHeight"), QString::number(std::lround(extra))},
    };
    for (const auto& [key, value] : values) {
        const winui::settings::Written w = winui::settings::saveSetting(app, section, key, value);
        if (!w.ok)
            return QStringLiteral("窗口位置未能保存。\n") + w.error;
    }
    return {};
}

void MDIForm1::endWithoutQuestions()
{
    m_closing = true;
    gameOver(true);
    m_closing = false;
    if (windowStateCode() == 1)
        return;
    const QString failure = storeWindowPlacement();
    if (!failure.isEmpty())
        qWarning("velk6: %s", qPrintable(failure));
}

int MDIForm1::gameOver(bool unattended)
{
    ShellState& s = m_app.state;
    OptionStore& o = m_app.options;
    DocumentServices& docs = *m_app.services.documents;

    // 1. Ask every companion still recorded to close (a window close for it);
    // sqlbench and docshelf once more.
    ipc::ProcessTracker& tracker = m_app.tracker();
    for (int n = 0; n < toolCount; ++n)
        if (s.toolTasks[n] != 0)
            tracker.terminate(s.toolTasks[n]);
    for (int n : {toolSqlbench, toolDocshelf})
        if (s.toolTasks[n] != 0)
            tracker.terminate(s.toolTasks[n]);

    // 2. Open dialogs (not the filter dialog).
    for (documents::StateFlag flag : {flagSortDialog, flagPasswordDialog, flagPrintDialog, flagPasswordChangeDialog})
        if (docs.stateFlag(flag))
            m_app.services.dialogs->closeDialog(flag);

    // 3. Documents; one that stays open cancels the exit. Unattended, a
    // document that would ask stays open: its working copy, lock line and
    // fopen.use line remain for 断档恢复, as after a crash.
    const int slotTotal = docs.slotCount();
    for (int k = 1; k <= slotTotal; ++k) {
        if (!docs.stateFlag(documentFlag(k)))
            continue;
        if (unattended && docs.closeAsks(k))
            continue;
        if (QWidget* w = docs.window(k)) {
            w->show();
            w->setFocus();
        }
        docs.closeWindow(k);
        if (docs.stateFlag(documentFlag(k)) && !unattended)
            return 1;
    }

    // 4. Group names from the tips of the group buttons.
    QStringList tips;
    for (const QRadioButton* option : Option1)
        tips << option->toolTip();
    o.text(textMemoryGroupNames) = tips.join(QChar(1));

    // 5. Options.dat.
    if (o.optionsChanged) {
        refreshBarPlacements();
        o.writeFile(winui::programFile(QStringLiteral("Options.dat")));
    }

    // 6. History caches.
    if (QFile::exists(winui::programFile(QStringLiteral("flist.dat"))))
        if (const std::optional<CacheLimits> limits = cacheLimits(o.text(textHistoryCacheLimits)))
            pruneHistoryCaches(docs, s.programFolder, *limits, text::clock::now());

    // 7. The first-run program.
    QFile::remove(winui::programFile(QStringLiteral("welcome")));

    // 8. Closing block of the dialog log.
    common::appendDialogLog({text::generalDateText(text::clock::now()),
                             QStringLiteral("这个记事本的内容是历史操作信息及错误提示。"),
                             QStringLiteral("若内容过多，可清除部分内容或删除本文件。"),
                             QStringLiteral("该文件路径：") + common::dialogLogPath()});
    return 0;
}

} // namespace velk6
