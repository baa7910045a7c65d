// Crash recovery (断档恢复): openings that fopen.use still lists after velk6
// ended without closing them.
#include "common/msgbox.h"
#include "platform/text/vbdate.h"
#include "velk6/documents/doclist.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/documentshost.h"
#include "velk6/documents/fopenuse.h"
#include "velk6/documents/lockfiles.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/documents/workcopy.h"
#include "platform/winui/programfolder.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace documents {

// An fopen.use entry (lock path, working copy, open time) whose working copy
// is not in use here, whose files both exist and whose working copy changed
// after the document was last saved. An opening still on its way (here or
// in another copy of velk6 in this program folder) counts as in use; an
// empty working copy is one its opening never wrote.
bool RecordDocuments::brokenOpening(const QStringList& fields, QString* docPath, QString* workPath,
                                    QDateTime* workTime, bool* inUse) const
{
    *inUse = false;
    if (fields.size() < 3)
        return false;
    *workPath = winui::programFolder() + u'/' + fields[1];
    for (int k = 1; k <= m_docs.slotCount(); ++k) {
        if (m_docs.taken(k) && m_docs.slot(k).workPath == *workPath) {
            *inUse = true;
            return false;
        }
    }
    const WorkCopyState state = workCopyState(*workPath);
    if (state == WorkCopyState::Claimed) {
        *inUse = true;
        return false;
    }
    *docPath = fields[0].chopped(std::min<qsizetype>(4, fields[0].size()));
    const QFileInfo doc(*docPath), work(*workPath);
    if (state != WorkCopyState::Written)
        return false;
    *workTime = work.lastModified();
    if (!doc.exists()) {
        // A new document never saved has no file: its working copy is all
        // there is of it, once something was entered after its opening. The
        // opening put the copy's time back to its own second, so any entry
        // leaves it later, also one made within that second.
        const QDateTime opened = dateTimeFromText(fields[2]);
        return neverSavedNewDocument(*docPath) && opened.isValid() && *workTime > opened;
    }
    return *workTime > doc.lastModified();
}

// The name File 新建 gives a new document until its first save:
// new<k>.rcdf in the program folder.
bool RecordDocuments::neverSavedNewDocument(const QString& docPath)
{
    static const QRegularExpression name(QStringLiteral("^new[1-9][0-9]*\\.rcdf$"));
    const QFileInfo doc(docPath);
    return doc.absolutePath() == QFileInfo(winui::programFolder()).absoluteFilePath() && name.match(doc.fileName()).hasMatch()
           && !doc.exists();
}

// Every line of this user goes from a lock file (the slots' own handles are
// not involved: the file may belong to no open document).
void RecordDocuments::removeUserLockLines(const QString& lockPath)
{
    const LockRewrite r = rewriteLockFile(lockPath, true, false, QString(), m_host.userName(), m_host.previousUserName());
    if (!r.ok)
        common::myMsgBox(m_host.mainWindow(), lockPath + QStringLiteral("\n") + r.error, QStringLiteral("文档运行信息处理"),
                         common::Critical, QStringLiteral("知道了"));
}

// An opening that ended before it wrote its working copy (velk6 ended at
// its password prompt, say) has nothing to recover; its lock line would
// only keep its own user out of the document. The line of that opening
// (this user, its open time) and its fopen.use entry go. true when they went.
bool RecordDocuments::clearUnwrittenOpening(const QStringList& fields)
{
    const QString work = winui::programFolder() + u'/' + fields[1];
    const WorkCopyState state = workCopyState(work);
    if (state != WorkCopyState::NeverWritten && state != WorkCopyState::Missing)
        return false;
    const LockRewrite r = rewriteLockFile(fields[0], false, false, fields[2], m_host.userName(), m_host.previousUserName());
    if (!r.ok) {
        common::myMsgBox(m_host.mainWindow(), fields[0] + QStringLiteral("\n") + r.error, QStringLiteral("文档运行信息处理"),
                         common::Critical, QStringLiteral("知道了"));
        return false;
    }
    removeUnwrittenCopy(work);
    // The copy is gone already; a line left behind names a copy that no longer exists, which the next recovery passes over.
    (void)removeOpenDocLines(work);
    return true;
}

// The claimed, empty working copy of an opening that ended before writing it,
// and what it had taken out so far.
void RecordDocuments::removeUnwrittenCopy(const QString& work)
{
    if (workCopyState(work) == WorkCopyState::NeverWritten)
        // An empty copy that cannot go is taken as unwritten again by the next start.
        (void)removeUnwrittenOpening(workNumber(work));
}

int RecordDocuments::recoverBrokenDocs(int mode)
{
    QWidget* main = m_host.mainWindow();
    const bool listed = QFileInfo::exists(fopenUsePath());
    const QList<QStringList> lines = listed ? readOpenDocLines() : QList<QStringList>();

    if (mode == 0) {
        if (!listed)
            return 0;
        QString list;
        QStringList broken;
        for (const QStringList& fields : lines) {
            QString doc, work;
            QDateTime time;
            bool inUse = false;
            if (brokenOpening(fields, &doc, &work, &time, &inUse)) {
                list += doc + u'\n' + text::plainDateTimeText(time) + u'\n';
                broken << doc;
            } else if (!inUse && fields.size() >= 3) {
                removeUserLockLines(fields[0]);
                removeUnwrittenCopy(work);
            }
        }
        if (list.isEmpty())
            return 0;
        const QString text = QStringLiteral("即将关闭以下断档提示信息（文档名及发生时间）：\n") + list
                             + QStringLiteral("\n【打开因停电、死机异常中断的文档时，总是会弹出提示：可用“断档恢复”、文档管理器还原历史】\n\n"
                                              "点“确定”可删除提示信息，不再提示，但仍可在文档管理器中查到断档。");
        if (common::myMsgBox(main, text, QStringLiteral("全部关闭"), common::OkCancel | common::Exclamation)
            != QStringLiteral("1"))
            return -1;
        for (const QString& doc : broken)
            removeUserLockLines(lockFilePath(doc));
        return 0;
    }

    int offered = 0;
    QString cleared;
    for (const QStringList& fields : lines) {
        QString doc, work;
        QDateTime time;
        bool inUse = false;
        if (!brokenOpening(fields, &doc, &work, &time, &inUse)) {
            if (!inUse && fields.size() >= 3 && clearUnwrittenOpening(fields)) {
                const QDateTime opened = dateTimeFromText(fields[2]);
                cleared += fields[0].chopped(std::min<qsizetype>(4, fields[0].size())) + u'\n'
                           + (opened.isValid() ? text::plainDateTimeText(opened) : fields[2]) + u'\n';
            }
            continue;
        }
        ++offered;
        const QString text = QStringLiteral("发现文档《") + doc + QStringLiteral("》是您于") + text::plainDateTimeText(time)
                             + QStringLiteral("未经正常关闭的断档(由停电、死机等原因造成)\n\n是否恢复该断档？");
        const QString answer = askYesNoCancel(main, text, QStringLiteral("断档恢复"), common::YesNoCancel | common::Information,
                                              QStringLiteral("立即恢复 &Y"), QStringLiteral("以后再说 &N"));
        if (answer == QStringLiteral("2"))
            return -1;
        if (answer != QStringLiteral("6"))
            continue;
        if (neverSavedNewDocument(doc)) {
            // Back as the new document it was: its first save asks for a name.
            m_host.setProgressVisible(true);
            // The opening tells its own failures with its boxes.
            (void)loadDocument(doc, QString(), false, false, work);
            m_host.setProgressVisible(false);
            m_host.setPanelText(4, QString());
        } else {
            openRecordFile(doc, 0, work);
        }
        const int k = m_docs.currentSlot();
        if (k != 0 && m_docs.taken(k) && m_docs.slot(k).workPath == work) {
            const QDateTime crashed = dateTimeFromText(fields[2]);
            m_docs.slot(k).openTime = crashed.isValid() ? text::isoDateTimeText(crashed) : fields[2];
        }
    }
    // Openings cut off before they wrote anything hold nothing to recover, but
    // the user learns that their marks on the documents are gone.
    if (offered == 0)
        common::myMsgBox(main,
                         cleared.isEmpty() ? QStringLiteral("没发现需要恢复的断档")
                                           : QStringLiteral("没发现需要恢复的断档\n\n已清除以下文档未完成打开时留下的占用信息（文档名及打开时间）：\n")
                                                 + cleared,
                         QStringLiteral("断档恢复"), common::Exclamation);
    return 0;
}

} // namespace documents
