// Crash recovery (断档恢复): openings that fopen.use still lists after velk6
// ended without closing them.
#include "common/msgbox.h"
#include "text/vbdate.h"
#include "velk6/documents/doclist.h"
#include "velk6/documents/docslot.h"
#include "velk6/documents/documentshost.h"
#include "velk6/documents/fopenuse.h"
#include "velk6/documents/lockfiles.h"
#include "velk6/documents/recorddocuments.h"
#include "winui/programfolder.h"

#include <QFileInfo>

namespace documents {

// An fopen.use entry (lock path, working copy, open time) whose working copy
// is not in use here, whose files both exist and whose working copy changed
// after the document was last saved.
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
    *docPath = fields[0].chopped(std::min<qsizetype>(4, fields[0].size()));
    const QFileInfo doc(*docPath), work(*workPath);
    if (!doc.exists() || !work.exists())
        return false;
    *workTime = work.lastModified();
    return *workTime > doc.lastModified();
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
    for (const QStringList& fields : lines) {
        QString doc, work;
        QDateTime time;
        bool inUse = false;
        if (!brokenOpening(fields, &doc, &work, &time, &inUse))
            continue;
        ++offered;
        const QString text = QStringLiteral("发现文档《") + doc + QStringLiteral("》是您于") + text::plainDateTimeText(time)
                             + QStringLiteral("未经正常关闭的断档(由停电、死机等原因造成)\n\n是否恢复该断档？");
        const QString answer = common::myMsgBox(main, text, QStringLiteral("断档恢复"), common::YesNoCancel | common::Information,
                                                QStringLiteral("立即恢复 &Y"), QStringLiteral("以后再说 &N"));
        if (answer == QStringLiteral("2"))
            return -1;
        if (answer != QStringLiteral("6"))
            continue;
        openRecordFile(doc, 0, work);
        const int k = m_docs.currentSlot();
        if (k != 0 && m_docs.taken(k) && m_docs.slot(k).workPath == work) {
            const QDateTime crashed = dateTimeFromText(fields[2]);
            m_docs.slot(k).openTime = crashed.isValid() ? text::isoDateTimeText(crashed) : fields[2];
        }
    }
    if (offered == 0)
        common::myMsgBox(main, QStringLiteral("没发现需要恢复的断档"), QStringLiteral("断档恢复"), common::Exclamation);
    return 0;
}

} // namespace documents
