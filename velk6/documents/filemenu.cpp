// The File menu's document commands.
#include "common/msgbox.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/documentshost.h"
#include "velk6/documents/documentwindow.h"
#include "velk6/documents/fopenuse.h"
#include "velk6/documents/lockfiles.h"
#include "velk6/documents/passworddialog.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/documents/workcopy.h"
#include "platform/winui/programfolder.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

namespace documents {

void RecordDocuments::File_新建new_Click()
{
    m_host.setProgressVisible(true);
    // A name that a new document cut off by a crash still holds in fopen.use
    // stays its own until 断档恢复 gives it back.
    QSet<QString> held;
    for (const QStringList& fields : readOpenDocLines())
        held.insert(fields.value(0));
    QString candidate;
    for (int n = 1;; ++n) {
        candidate = winui::programFolder() + QStringLiteral("/new") + QString::number(n) + QStringLiteral(".rcdf");
        if (QFileInfo::exists(candidate) || held.contains(lockFilePath(candidate)))
            continue;
        bool open = false;
        for (int k = 1; k <= m_docs.slotCount() && !open; ++k)
            open = m_docs.slot(k).fullPath == candidate;
        if (!open)
            break;
    }
    QFile::remove(candidate + QStringLiteral(".ing"));
    if (loadDocument(candidate, QString(), false, true) == Opened) {
        // Its copy is the template's until something is entered: after a
        // crash, a copy later than the opening's second holds an entry.
        const DocSlot& s = m_docs.slot(m_docs.currentSlot());
        if (s.fullPath == candidate)
            (void)markOpeningTime(s.workPath, s.openTime);   // unmarked, a crash offers it back even untouched
    }
    m_host.setProgressVisible(false);
}

void RecordDocuments::File_打开_Click()
{
    common::writeToolTmp(QStringLiteral("打开文件对话框"));
    openRecordFile(QString(), 0);
    common::deleteToolTmp();
}

void RecordDocuments::File_保存_Click() { saveRequest(); }

void RecordDocuments::File_另存为_Click()
{
    common::writeToolTmp(QStringLiteral("另存为对话框"));
    saveDocumentAs(QString(), 0);
    common::deleteToolTmp();
}

void RecordDocuments::File_加密码_Click()
{
    if (m_docs.currentSlot() != 0)
        editDocumentPassword(owner(m_docs.currentSlot()), passwordEnv());
}

void RecordDocuments::File_断档恢复_Click() { recoverBrokenDocs(-1); }

void RecordDocuments::File_全部关闭_Click()
{
    DocumentsHost& h = m_host;
    if (common::myMsgBox(h.mainWindow(), QStringLiteral("即将关闭所有对话窗口和打开的文档、断档提示。"), QStringLiteral("全部关闭"),
                         common::OkCancel | common::Information, QStringLiteral("全部关闭"))
        == QStringLiteral("2"))
        return;
    if (recoverBrokenDocs(0) == -1)
        return;
    m_docs.setStateFlag(ClosingAll, true);
    h.setPanelText(4, QStringLiteral("关闭所有文档及对话框..."));
    h.setPanelText(1, QString());
    // The windows are taken first: each close may free its slot and shrink the table.
    QList<QPointer<DocumentWindow>> open;
    for (int k = 1; k <= m_docs.slotCount(); ++k)
        if (m_docs.inUse(k))
            open << window(k);
    for (const QPointer<DocumentWindow>& w : open)
        if (w && w->slotNumber() != 0)
            closeWindow(w->slotNumber());
    h.stopRecordsetWatcher();
    m_docs.setStateFlag(ClosingAll, false);
    h.closeCompanions();
    deleteOpenDocFile();
    h.setPanelText(4, QStringLiteral("就绪"));
}

QStringList RecordDocuments::builtFileCommands()
{
    return {QStringLiteral("File_新建new"), QStringLiteral("File_打开"),     QStringLiteral("File_保存"),
            QStringLiteral("File_另存为"),  QStringLiteral("File_加密码"),   QStringLiteral("File_断档恢复"),
            QStringLiteral("File_全部关闭")};
}

QStringList RecordDocuments::pendingFileCommands()
{
    return {};
}

std::function<void()> RecordDocuments::fileCommand(const QString& name)
{
    if (name == QStringLiteral("File_新建new"))
        return [this] { File_新建new_Click(); };
    if (name == QStringLiteral("File_打开"))
        return [this] { File_打开_Click(); };
    if (name == QStringLiteral("File_保存"))
        return [this] { File_保存_Click(); };
    if (name == QStringLiteral("File_另存为"))
        return [this] { File_另存为_Click(); };
    if (name == QStringLiteral("File_加密码"))
        return [this] { File_加密码_Click(); };
    if (name == QStringLiteral("File_断档恢复"))
        return [this] { File_断档恢复_Click(); };
    if (name == QStringLiteral("File_全部关闭"))
        return [this] { File_全部关闭_Click(); };
    return {};
}

} // namespace documents
