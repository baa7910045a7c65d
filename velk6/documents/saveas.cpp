// Save as: a new record-document name (the opening goes over to it), or the
// template; the .xlsx route is the workbook export's.
#include "common/msgbox.h"
#include "platform/db/recordtables.h"
#include "platform/text/vberror.h"
#include "velk6/documents/containerwrite.h"
#include "velk6/documents/doclist.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/documentshost.h"
#include "velk6/documents/documentwindow.h"
#include "velk6/documents/fopenuse.h"
#include "velk6/documents/lockfiles.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/documents/workcopy.h"
#include "platform/winui/programfolder.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace documents {

namespace {

const QString kTitle = QStringLiteral("另存为...");

QString filterList(const QStringList& parts)
{
    QString f;
    for (const QString& p : parts)
        f += p + QChar(0);
    return f + QChar(0);
}

} // namespace

void RecordDocuments::generalSaveAsError(int k, const QString& description)
{
    common::myMsgBox(owner(k), QStringLiteral("错误!\n") + description, kTitle, common::Critical,
                     QStringLiteral("知道了"));
}

void RecordDocuments::saveDocumentAs(const QString& pathIn, int mode) { saveSlotAs(m_docs.currentSlot(), pathIn, mode); }

void RecordDocuments::saveSlotAs(int k, const QString& pathIn, int mode)
{
    if (k == 0 || !m_docs.taken(k))
        return;
    QString path = pathIn;
    if (path.isEmpty()) {
        common::writeToolTmp(QStringLiteral("另存为对话框"));
        const QStringList rcdf {QStringLiteral("记录文档 (*.rcdf)"), QStringLiteral("*.rcdf")};
        const QStringList xls {QStringLiteral("Excel文档 (*.xlsx)"), QStringLiteral("*.xlsx")};
        const QStringList modl {QStringLiteral("模板 (rcdf.modl)"), QStringLiteral("*.modl")};
        const QString filter = mode == 10 ? filterList(xls + rcdf + modl) : filterList(rcdf + xls + modl);
        if (mode == 10)
            mode = 0;
        const QString chosen = m_host.saveFileDialog(owner(k), filter, kTitle);
        common::deleteToolTmp();
        path = chosen.trimmed().remove(QChar(0));
    }
    if (path.isEmpty())
        return;

    DocSlot& s = m_docs.slot(k);
    if (path == s.fullPath) {
        common::myMsgBox(m_host.mainWindow(), QStringLiteral("这个文档正在使用，请另存为其它名字！"), kTitle, common::Critical,
                         QStringLiteral("知道了"));
        return;
    }
    const int dot = path.lastIndexOf(u'.');
    if (dot < 0)
        return generalSaveAsError(k, text::errorDescription(5));
    const QString extension = path.mid(dot);
    if (extension == QStringLiteral(".rcdf"))
        routeRecordDocument(k, path);
    else if (extension == QStringLiteral(".xlsx"))
        m_host.exportWorkbook(path, mode);
    else if (extension == QStringLiteral(".modl"))
        routeTemplate(k, path);
    else
        common::myMsgBox(owner(k), QStringLiteral("文件类型无效。"), kTitle, common::Critical, QStringLiteral("知道了"));
}

void RecordDocuments::routeRecordDocument(int k, const QString& path)
{
    DocSlot& s = m_docs.slot(k);
    DocumentWindow* w = window(k);

    // 1-2: the document under the new name.
    const QString oldPath = s.fullPath;
    s.fullPath = path;
    if (!saveSlot(k, true, false)) {
        m_host.setProgressVisible(false);
        s.fullPath = oldPath;
        return;
    }
    if (w)
        w->setCaption(path);

    // 4-8: the document list.
    const DocumentName name = splitDocumentPath(path);
    const QDateTime fileTime = dateTimeFromText(s.fileTimeAtOpen);
    const auto added = listSavedDocument(name.folder, name.name, s.printTask, fileTime, double(QFileInfo(path).size()));
    if (!added)
        return generalSaveAsError(k, added.error().message());
    if (added.value())
        m_host.appendCommonDocument(path);

    // 9-15: a working copy of its own for the new name, and the history: the
    // old name's row closes, the new name's opens; m's files stay as the
    // history cache of the old name. The copy takes its number only once the
    // new name's row is written, so that no kill leaves a cache that no row
    // names; the claim carries the row's open time, so that the start's
    // sweep of a claim that never got its copy takes the row with it.
    const int m = workNumber(s.workPath);
    int claimError = 0;
    WorkClaim claim = WorkClaim::claim(&claimError);
    if (claim.number() == 0)
        return generalSaveAsError(k, failureFromErrno(claimError).description);
    const int n = claim.number();
    auto dropHeaderCopy = qScopeGuard([&] { QFile::remove(headerCopyPath(n)); });
    if (FileWrite c = copyWorkingCopy(s.workPath, claim.stagingPath()); !c.ok())
        return generalSaveAsError(k, c.description);
    if (FileWrite c = copyFileReplacing(headerCopyPath(m), headerCopyPath(n)); !c.ok())
        return generalSaveAsError(k, c.description);
    if (!markOpeningTime(claim.path(), s.fileTimeAtOpen))
        return generalSaveAsError(k, failureFromErrno(errno).description);
    waitForHistoryWrites();
    {
        auto conn = openListDatabase();
        if (!conn)
            return generalSaveAsError(k, conn.error().message());
        if (auto r = conn.value().execute(QStringLiteral("insert into 历史 values (?, ?, ?, ?, ?, ?, 0)"),
                                          {path, fileTime, fileTime, noTime(), n, dateTimeFromText(s.openTime)});
            !r)
            return generalSaveAsError(k, r.error().message());
    }
    if (!claim.putInPlace()) {
        const int error = errno;
        (void)removeHistory(path, fileTime, n);
        return generalSaveAsError(k, failureFromErrno(error).description);
    }
    claim.keep();
    dropHeaderCopy.dismiss();
    s.workPath = workCopyPath(n);
    s.workHold = common::FileHold(s.workPath);
    if (w)
        w->rebind();
    if (const db::Result<qint64> closed = setHistoryCloseTime(m, oldPath, dateTimeFromText(s.openTime), fileTime);
        !closed)
        return generalSaveAsError(k, closed.error().message());

    // 16-18: the registration moves from the old lock file to the new one.
    const QString user = m_host.userName();
    if (!s.lockPath.isEmpty())
        updateLockFile(owner(k), s.lockPath, false, false, s, user, m_host.previousUserName());
    s.lockFile.close();
    s.lockPath = lockFilePath(path);
    Registration reg = appendToLockFile(s.lockPath, inUseLine(user, s.openTime, false));
    if (reg.outcome != Registration::Outcome::Registered)
        return generalSaveAsError(k, reg.error);
    s.lockFile = std::move(reg.held);
    if (w)
        w->setCaption(path);

    // 19: the fopen.use line goes over to the new name, with the opening's
    // own time, which its lock line carries too.
    QString error;
    if (!moveOpenDocLine(m, n, lockFilePath(path), s.openTime, &error))
        return generalSaveAsError(k, error);
}

void RecordDocuments::routeTemplate(int k, const QString& path)
{
    DocSlot& s = m_docs.slot(k);
    QWidget* own = owner(k);
    const bool mainTemplate = path == db::templatePath(winui::programFolder());
    const QString answer = mainTemplate
        ? common::myMsgBox(own,
                           QStringLiteral("　　　　警　　告　！\n\n即将更改文档模板。\n以后新建文档的样式和内容将与模板完全相同。\n"),
                           kTitle, common::OkCancel | common::Exclamation, QStringLiteral("存为模板"))
        : common::myMsgBox(own, QStringLiteral("即将另存为备用文档模板。"), kTitle, common::OkCancel | common::Exclamation);
    if (answer != QStringLiteral("1"))
        return;
    const QString oldPath = s.fullPath;
    s.fullPath = path;
    const bool saved = saveSlot(k, true, false);
    s.fullPath = oldPath;
    // Only a template that was written is reported as saved.
    if (saved)
        common::myMsgBox(own, QStringLiteral("保存完毕。若要查看或修改模板，请重新打开模板。"), kTitle, common::Information);
}

} // namespace documents
