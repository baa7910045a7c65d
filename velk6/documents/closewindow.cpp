// Closing a document window: the other user's save, the save question, the
// history, the lock line, fopen.use and the slot.
#include "common/msgbox.h"
#include "platform/text/clock.h"
#include "platform/text/vbdate.h"
#include "velk6/documents/doclist.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/documentshost.h"
#include "velk6/documents/documentwindow.h"
#include "velk6/documents/fopenuse.h"
#include "velk6/documents/lockfiles.h"
#include "velk6/documents/recorddocuments.h"

#include <QFileInfo>

namespace documents {

namespace {

const QString kTitle = QStringLiteral("关闭文档");

QString askClose(QWidget* owner, const QString& text, int icon)
{
    return askYesNoCancel(owner, text, kTitle, common::YesNoCancel | icon, QStringLiteral("保存 &Y"),
                          QStringLiteral("不保存 &N"), QStringLiteral("暂不关闭"));
}

} // namespace

bool RecordDocuments::closeDocument(int k)
{
    DocumentsHost& h = m_host;
    DocumentWindow* w = window(k);
    QWidget* own = owner(k);

    // 1: a custom function is being edited.
    if (h.customFunctionEditing()) {
        common::myMsgBox(own, QStringLiteral("正在编辑函数，无法关闭！\n请先退出函数编辑(Esc键)"), kTitle, common::Critical,
                         QStringLiteral("知道了"));
        return false;
    }

    // 2: this window's document is the current one from here on.
    if (m_docs.currentSlot() != k && w)
        w->activate();
    m_docs.setCurrentSlot(k);
    DocSlot& s = m_docs.slot(k);
    const QString caption = w ? w->caption() : QString();
    const QString fileTime = fileTimeText(s.fullPath);
    const QDateTime fileDate = dateTimeFromText(fileTime);
    const QDateTime openDate = dateTimeFromText(s.fileTimeAtOpen);
    const bool savedElsewhere = fileDate.isValid() && fileDate != openDate;

    // 3-4: another user's save; unsaved changes.
    QString answer;
    if (!caption.contains(QStringLiteral("(新建)")) && !caption.contains(QStringLiteral("(独占)")) && savedElsewhere) {
        // A peer who saved and closed took the saver file with it: nobody
        // named is the one who has left.
        QString saver = readSaverName(s.fullPath);
        if (saver.isEmpty())
            saver = QStringLiteral("(已经离开)");
        answer = askClose(own,
                          QStringLiteral("发现有用户 ") + saver + QStringLiteral(" 修改了这个文档，修改时间为")
                              + text::generalDateText(fileDate) + QStringLiteral("。\n若您关闭之前保存，会覆盖该用户的输入内容。"),
                          common::Exclamation);
    } else if (s.modified) {
        const bool elsewhere = caption.contains(QStringLiteral("(共享)")) || caption.contains(QStringLiteral("(新建)"));
        answer = askClose(own,
                          QStringLiteral("文档《") + s.fullPath + QStringLiteral("》关闭之前是否需")
                              + (elsewhere ? QStringLiteral("另存为其它名") : QStringLiteral("保存")) + QStringLiteral("？"),
                          common::Information);
    }

    // 5-7
    if (answer == QStringLiteral("2"))
        return false;
    if (answer == QStringLiteral("6")) {
        saveRequestFor(k, QString());
        if (m_docs.slot(k).modified)
            return false;
    }

    // 8-9: the history row of this opening gets its close time; its working
    // copy and header copy stay as the row's history cache.
    // The window closes either way: a close time that cannot be written
    // leaves the history row open, as after a crash.
    (void)setHistoryCloseTime(workNumber(s.workPath), s.fullPath, dateTimeFromText(s.openTime), text::clock::now());

    // 11: nobody saved since this opening or its last save: the saver file goes.
    if (fileTime == s.fileTimeAtOpen)
        deleteSaverFile(s.fullPath);

    // 12: this opening's lock line (every line of this user during 全部关闭).
    if (!s.lockPath.isEmpty()) {
        updateLockFile(own, s.lockPath, m_docs.stateFlag(ClosingAll), false, s, h.userName(), h.previousUserName());
        s.lockFile.close();
    }

    // 13: its fopen.use lines.
    (void)removeOpenDocLines(s.workPath);
    h.closeDocumentViews(s.workPath);

    // 10, 15-17: the slot is free; the main window follows.
    m_docs.freeSlot(k);
    const bool left = m_docs.stateFlag(WindowOpen);
    h.documentClosed(left);
    h.setPanelText(1, QString());
    h.setPanelText(4, QString());
    h.setPanelText(5, QString());
    h.refreshCommands();
    return true;
}

} // namespace documents
