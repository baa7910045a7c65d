// Saving a document: saveRequest, saveDocument and the pending-edit guard.
#include "common/msgbox.h"
#include "platform/db/container.h"
#include "platform/text/scratchplaces.h"
#include "platform/text/vbdate.h"
#include "velk6/documents/containerwrite.h"
#include "velk6/documents/jetdocuments.h"
#include "velk6/documents/doclist.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/documentshost.h"
#include "velk6/documents/documentwindow.h"
#include "velk6/documents/lockfiles.h"
#include "velk6/documents/recorddocuments.h"
#include "platform/winui/programfolder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <future>
#include <optional>
#include <sys/stat.h>

namespace documents {

namespace {

constexpr qint64 kLargeFile = 2560000;
constexpr qint64 kHugeFile = 256000000;
// Bound of the wait for the saved file's time (a folder that vanished).
constexpr int kTimeAttempts = 50;
constexpr int kTimeAttemptMs = 100;

const QString kLF = QStringLiteral("\n");

bool sameTime(const QString& a, const QString& b)
{
    const QDateTime ta = dateTimeFromText(a), tb = dateTimeFromText(b);
    if (ta.isValid() && tb.isValid())
        return ta == tb;
    return a == b;
}

} // namespace

int RecordDocuments::guardPendingEdit(const QString& name) { return guardPendingEditOf(m_docs.currentSlot(), name); }

int RecordDocuments::guardPendingEditOf(int k, const QString& name)
{
    if (k == 0 || !m_docs.taken(k))
        return 0;
    DocSlot& s = m_docs.slot(k);
    if (s.statusText != QStringLiteral("..."))
        return 0;
    DocumentWindow* w = window(k);
    const std::optional<DocumentWindow::PendingCell> cell = w ? w->pendingCell() : std::nullopt;
    if (!cell) {
        // Without a current column the warning cannot name the value.
        common::myMsgBox(owner(k),
                         QStringLiteral("当前焦点不在单元格中，请点击任意一个单元格或录入栏......") + kLF
                             + (w ? QStringLiteral("表格中没有当前列。") : QStringLiteral("文档没有表格窗口。")),
                         name, common::OkOnly | common::Critical, QStringLiteral("知道了"));
        return -1;
    }
    const QString text = QStringLiteral("输入数据后请按回车键或者点击其他单元格，直到下边状态栏中的“...”消失为止，否则最后输入的数据有可能丢失。")
                         + kLF + kLF + QStringLiteral("若现在") + name + QStringLiteral("，最后输入的数据（") + cell->caption
                         + u'=' + cell->text + QStringLiteral("）有可能丢失！") + kLF + kLF + QStringLiteral("确定") + name
                         + QStringLiteral("吗？");
    if (common::myMsgBox(owner(k), text, name, common::OkCancel | common::Exclamation) == QStringLiteral("2")) {
        if (w)
            w->resumeCellEdit();
        return -1;
    }
    m_host.setPanelText(1, QString());
    m_host.setPanelText(4, QString());
    s.statusText.clear();
    return 0;
}

void RecordDocuments::markEdited()
{
    m_host.setPanelText(1, QString());
    m_host.setPanelText(4, QStringLiteral("..."));
    const int k = m_docs.currentSlot();
    if (k != 0 && m_docs.taken(k)) {
        DocSlot& s = m_docs.slot(k);
        s.statusText = QStringLiteral("...");
        s.modified = true;
        s.rangeFrameState = 0;
    }
    m_host.refreshCommands();
}

void RecordDocuments::saveRequest(const QString& targetPath) { saveRequestFor(m_docs.currentSlot(), targetPath); }

void RecordDocuments::saveRequestFor(int k, const QString& targetPath)
{
    if (k == 0 || !m_docs.taken(k))
        return;
    DocSlot& s = m_docs.slot(k);
    if (!s.unsummarisedBatches.isEmpty() && s.unsummarisedBatches.contains(s.mainBatch)) {
        const QString answer = common::myMsgBox(
            m_host.mainWindow(), QStringLiteral("计算后未汇总，若现在保存可能汇总与明细不符。") + kLF + QStringLiteral("保存吗？"),
            QStringLiteral("保存文档"), common::OkCancel | common::Information, QStringLiteral("保存"));
        if (answer == QStringLiteral("2"))
            return;
    }
    const QString caption = window(k) ? window(k)->caption() : QString();
    if (!caption.contains(QStringLiteral("(共享)")) && !caption.contains(QStringLiteral("(新建)")))
        saveSlot(k, false, false);
    else
        saveSlotAs(k, targetPath, targetPath.isEmpty() ? 0 : -1);
}

// The question when the document file changed since this opening or this
// user's last save: the saver the saver file names (nobody when it is gone)
// and the file's time. true = save anyway.
bool RecordDocuments::checkOtherSaver(const QString& name, QWidget* owner, const QString& path, const QString& fileTime)
{
    const QString saver = readSaverName(path);
    const QString advice = saver.isEmpty() ? QStringLiteral("建议另存为其它名。") : QStringLiteral("请与") + saver + QStringLiteral("联系。");
    const QDateTime t = dateTimeFromText(fileTime);
    const QString shown = t.isValid() ? text::generalDateText(t) : fileTime;
    QString text = QStringLiteral("这个文件被") + saver + QStringLiteral("保存过，保存时间为：") + shown + kLF
                   + QStringLiteral("若现在保存，则") + saver + QStringLiteral("保存过的数据将被覆盖！") + kLF + advice;
    text += kLF + kLF + QStringLiteral("确定保存吗？");
    return common::myMsgBox(owner, text, name, common::OkCancel | common::Exclamation, QStringLiteral("确定保存"))
           != QStringLiteral("2");
}

// The per-document options of slot k. The option store holds the options
// of the current document; when another document became the current one
// while a box of this command was up, the store holds its options, so k's
// window lends its own copy for the moment. With layout, the window's
// present grid layout goes into them first.
DocumentSettings RecordDocuments::ownSettings(int k, bool layout)
{
    const int current = m_docs.currentSlot();
    DocumentWindow* w = window(k);
    if (current != k && w)
        w->view_m2g();
    if (layout && w) {
        w->command(QStringLiteral("行高列宽记忆"));
        w->view_g2m();
    }
    const DocumentSettings settings = m_host.documentSettings();
    if (current != k && w) {
        if (DocumentWindow* active = window(current))
            active->view_m2g();
    }
    return settings;
}

bool RecordDocuments::saveDocument(bool saveAs, bool headerOnly)
{
    return saveSlot(m_docs.currentSlot(), saveAs, headerOnly);
}

bool RecordDocuments::saveSlot(int k, bool saveAs, bool headerOnly)
{
    if (k == 0 || !m_docs.taken(k))
        return false;
    DocSlot& s = m_docs.slot(k);
    DocumentsHost& h = m_host;
    QWidget* own = owner(k);
    QString name = saveAs ? QStringLiteral("另存为...") : QStringLiteral("保存");
    auto done = [&](bool result) {
        h.setPanelText(1, QString());
        freeReplacedFiles();
        return result;
    };

    // 1: template or document; the password field without a route mark.
    const bool isTemplate = s.fullPath.endsWith(QStringLiteral(".modl"));
    QByteArray password(8, ' ');
    if (!isTemplate) {
        QString p = s.passwordField;
        if (p.startsWith(QChar(2)))
            p = p.mid(2);
        password = p.toLatin1();
    }

    QString backupPath, backupFailure;
    bool backupMade = false;
    FileStamp seen;
    DocumentSettings settings;
    if (!headerOnly) {
        // 3-4: a pending edit; somebody else's file or save.
        if (guardPendingEditOf(k, name) != 0)
            return false;
        if (!isTemplate) {
            const bool exists = QFileInfo::exists(s.fullPath);
            if (saveAs && exists) {
                if (inUseTest(h.mainWindow(), s.fullPath, true, true, h.userName()) == 2)
                    return false;
                if (common::myMsgBox(own, QStringLiteral("下面这个文件已经存在，覆盖吗？") + kLF + kLF + s.fullPath, name,
                                     common::OkCancel | common::Exclamation, QStringLiteral("覆盖"))
                    == QStringLiteral("2"))
                    return false;
            } else if (!saveAs && exists) {
                const QString t = fileTimeText(s.fullPath);
                // The time in seconds, and the file itself: one replaced
                // within the second of the opening (a restore) counts too.
                const bool replaced = s.fileStampAtOpen.exists && stampOf(s.fullPath) != s.fileStampAtOpen;
                if ((!sameTime(t, s.fileTimeAtOpen) || replaced) && !checkOtherSaver(name, own, s.fullPath, t))
                    return false;
            }
            seen = stampOf(s.fullPath);
        }

        // 5: the window's present layout into the options.
        settings = ownSettings(k, true);

        // The Windows system's original is kept before the first save over it.
        const bool jetKept = s.jetOriginal && !saveAs;
        if (jetKept && !keepJetOriginalBeforeSave(own, s.fullPath, name))
            return done(false);

        // 6: the backup of the file as it is on disk; a backup that keeps the
        // Windows system's original is never replaced.
        if (h.optionFlag(24) && !saveAs && QFileInfo::exists(s.fullPath) && backupKeepsJetOriginal(s.fullPath)) {
            if (!jetKept)
                backupFailure = QStringLiteral("备份文件保留着旧版系统的原文档，不能覆盖：") + kLF + backupPathOf(s.fullPath);
        } else if (h.optionFlag(24) && !saveAs && QFileInfo::exists(s.fullPath)) {
            backupPath = backupPathOf(s.fullPath);
            const FileWrite b = copyFileReplacing(s.fullPath, backupPath);
            if (b.ok()) {
                backupMade = true;
                name += QStringLiteral("及备份");
            } else {
                backupFailure = b.description;
            }
        }

        // 7-8: status; size warnings.
        s.statusText = name + QStringLiteral("......");
        h.setPanelText(1, QString());
        h.setPanelText(4, s.statusText);
        const qint64 size = QFileInfo(s.workPath).size() - 1;
        if (size > kLargeFile)
            common::myMsgBox(own,
                             QStringLiteral("文件较大，建议用 <文件> - <文档管理> 修复文档 ，") + kLF
                                 + QStringLiteral("若影响存取速度，可另建新文件。 "),
                             name, common::Exclamation, QStringLiteral("知道了"));
        if (size > kHugeFile
            && common::myMsgBox(own,
                                QStringLiteral("文件过大，强烈建议用 <文件> - <文档管理> 修复文档或另建新文件！") + kLF + kLF
                                    + QStringLiteral("是否继续保存？"),
                                name, common::OkCancel | common::Exclamation, QStringLiteral("继续保存"))
                   == QStringLiteral("2")) {
            common::myMsgBox(own, QStringLiteral("文件未被保存。"), name, common::Information);
            return done(false);
        }
        h.setProgressVisible(true);
        h.setProgress(20);
    }

    // 10: the header from this document's options.
    if (headerOnly)
        settings = ownSettings(k, false);
    const db::ContainerHeader header = db::makeHeader(s.formatVersion, headerText(settings, s.formatVersion), password);

    // 11: header-only: the header copy beside the working copy.
    if (headerOnly) {
        // Only a recovery after a crash reads the copy; the document file is untouched and its next save writes the header.
        (void)db::writeHeaderCopy(headerCopyPath(workNumber(s.workPath)), header);
        return done(false);
    }

    // 12: the document file, replaced whole; just before the old file goes,
    // its state is compared once more with what the checks above saw.
    const QString path = s.fullPath;
    const bool historySave = !isTemplate && !saveAs;
    // A new name may lie in a folder no start sweeps: the note tells the
    // next start where a kill left the new file on its way.
    std::optional<text::ScratchPlace> place;
    if (saveAs)
        place.emplace(winui::programFolder(), QStringList {path});
    const FileWrite written = writeDocumentFile(path, header.headerCopyBytes(), s.workPath, [&] {
        if (isTemplate || stampOf(path) == seen)
            return true;
        h.setProgressVisible(false);
        bool go;
        if (saveAs)
            go = common::myMsgBox(own, QStringLiteral("下面这个文件已经存在，覆盖吗？") + kLF + kLF + path, name,
                                  common::OkCancel | common::Exclamation, QStringLiteral("覆盖"))
                 != QStringLiteral("2");
        else
            go = checkOtherSaver(name, own, path, fileTimeText(path));
        h.setProgressVisible(go);
        return go;
    }, historySave);
    if (written.outcome == FileWrite::Outcome::Abandoned) {
        h.setProgressVisible(false);
        s.statusText.clear();
        h.setPanelText(4, QString());
        return done(false);
    }
    if (!written.ok()) {
        // 13: the old file is as it was.
        h.setProgressVisible(false);
        s.statusText = name + QStringLiteral("失败");
        h.setPanelText(4, s.statusText);
        common::myMsgBox(own, name + QStringLiteral("失败,原因是：") + written.description, name, common::Critical,
                         QStringLiteral("知道了"));
        return done(false);
    }

    // 14: the new file's time.
    h.setProgress(40);
    QString fileTime = fileTimeText(path);
    for (int attempt = 1; fileTime.isEmpty() && attempt < kTimeAttempts; ++attempt) {
        QCoreApplication::processEvents();
        QThread::msleep(kTimeAttemptMs);
        if (h.progress() < 99)
            h.setProgress(h.progress() + 2);
        fileTime = fileTimeText(path);
    }
    if (fileTime.isEmpty())
        common::myMsgBox(own, QStringLiteral("文档已经保存，但读不到它的修改时间：") + kLF + path, name, common::Exclamation,
                         QStringLiteral("知道了"));

    // 15: time, saver and history.
    if (!isTemplate) {
        s.fileTimeAtOpen = fileTime;
        s.fileStampAtOpen = stampOf(path);
        s.statusText = QStringLiteral("保存时间：") + fileTime;
        h.setPanelText(4, s.statusText);
        // The history learns of the save only now that the new file stands
        // in the old one's place, on a thread of its own that first makes
        // the new name durable (the folder's flush, left to it).
        if (historySave)
            queueHistorySaveTime(workNumber(s.workPath), path, dateTimeFromText(s.openTime), dateTimeFromText(fileTime),
                                 written.placedFile);
        // The saver's name is a note for other users; the saved document does not depend on it.
        (void)writeSaverFile(path, h.userName());
        // The save is told done once its time is in 历史: a kill after the
        // box finds it there.
        if (historySave)
            waitForHistoryWrites();
    }

    // 16-17
    h.setProgressVisible(false);
    QString report = name + QStringLiteral("完毕") + kLF + kLF;
    if (backupMade)
        report += QStringLiteral("保存前已将文档备份到：") + kLF + backupPath;
    else if (!backupFailure.isEmpty())
        report += QStringLiteral("保存前未能备份文档，原因是：") + backupFailure;
    common::myMsgBox(own, report, name, common::Information);
    s.modified = false;
    s.jetOriginal = false;   // the file now in place is this system's
    return done(true);
}

} // namespace documents
