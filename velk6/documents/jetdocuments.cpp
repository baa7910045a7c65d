/*
 * Reads the Jet image inside a record document into a scratch database for an opening, and secures
 * the original before a save replaces it. For an opening, the waiting variant wraps the plain
 * reader, whose result carries a state, an error text or a shared scratch file that lives as long
 * as someone holds it. For a save, the document is compared by SHA-256 with backups already in the
 * program folder and copied there only when none matches. That step has to come before the
 * document is written, because the original is gone afterwards.
 */
#include "velk6/documents/jetdocuments.h"

#include "common/cancellable.h"
#include "common/containerwaiting.h"
#include "common/msgbox.h"
#include "platform/db/jetdocument.h"
#include "platform/db/jetreader.h"
#include "platform/text/seqfile.h"
#include "platform/text/syserror.h"
#include "platform/winui/programfolder.h"
#include "velk6/documents/containerwrite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace documents {

namespace {

// Feeds the file to the hash as a stream instead of loading it whole. An empty array means that
// the file could not be opened or read.
QByteArray digestOf(const QString& path)
{
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !h.addData(&f))
        return {};
    return h.result();
}

} // namespace

ScratchDatabase::~ScratchDatabase()
{
    QFile::remove(path);
    // SQLite names a rollback journal after its database plus "-journal". Removing a file that is
    // not there merely returns false, so neither call needs a test.
    QFile::remove(path + QStringLiteral("-journal"));
}

// Empty in every state but Ready, since the reader sets copy only there.
QString JetDocumentImage::copyPath() const { return copy ? copy->path : QString(); }

JetDocumentImage readJetDocumentImage(const QString& source, const db::ContainerHeader& header, std::stop_token stop)
{
    JetDocumentImage out;
    if (header.imageSize <= 0 || !db::jetImageAt(source, header.imageOffset))
        return out;
    int error = 0;
    const QString path = text::makeTempBeside(winui::programFile(QStringLiteral("jetdoc.db")), QStringLiteral("tmp"), &error);
    if (path.isEmpty()) {
        out.state = JetDocumentImage::Unreadable;
        out.message = QStringLiteral("无法为下面的记录文档建立临时文件：\n") + source + QStringLiteral("\n\n")
                      + text::systemErrorText(error != 0 ? error : EIO);
        return out;
    }
    // The temporary gets its owner before the read begins, so each return below that does not hand
    // copy over deletes the partly written file.
    auto copy = std::make_shared<ScratchDatabase>(path);
    const db::Status read = db::jetImageToWorkingCopy(source, header.imageOffset, copy->path, &out.leftOut, std::move(stop));
    // These two numbers are picked out before the general failure test, which would otherwise turn
    // a cancel or an image without record tables into Unreadable.
    if (read.number() == db::err::JetReadCancelled) {
        out.state = JetDocumentImage::Cancelled;
        return out;
    }
    if (read.number() == db::err::JetNoRecordTables) {
        out.state = JetDocumentImage::NoRecordTables;
        return out;
    }
    if (!read) {
        out.state = JetDocumentImage::Unreadable;
        out.message = common::jetUnreadableText(source, read.error());
        return out;
    }
    out.state = JetDocumentImage::Ready;
    out.copy = std::move(copy);
    return out;
}

JetDocumentImage readJetDocumentImageWaiting(QWidget* owner, const QString& source, const db::ContainerHeader& header)
{
    // Repeats the reader's own first test, so that a document without a Jet image returns NotJet
    // without the waiting step.
    if (header.imageSize <= 0 || !db::jetImageAt(source, header.imageOffset))
        return {};
    return common::waitCancellable<JetDocumentImage>(
        owner, QStringLiteral("打开文档"), common::jetReadingText(source),
        [&](std::stop_token stop) { return readJetDocumentImage(source, header, std::move(stop)); });
}

QString leftOutText(const QString& documentPath, const QList<db::LeftOut>& leftOut)
{
    if (leftOut.isEmpty())
        return {};
    return QStringLiteral("下面的记录文档由旧版系统建立，其中有些内容本系统的记录表无法容纳：\n") + documentPath
           + QStringLiteral("\n\n") + common::leftOutLines(leftOut)
           + QStringLiteral("\n\n原文档没有任何改动；第一次保存时，原文档将以“(备份)”加文件名保留在程序文件夹中：\n")
           + winui::programFolder();
}

QString backupPathOf(const QString& documentPath)
{
    return winui::programFile(QStringLiteral("(备份)") + QFileInfo(documentPath).fileName());
}

bool backupKeepsJetOriginal(const QString& documentPath)
{
    // Looks at the unnumbered name only; the numbered backups that keepJetOriginalBeforeSave can
    // make do not count here.
    return db::jetContainer(backupPathOf(documentPath));
}

bool keepJetOriginalBeforeSave(QWidget* owner, const QString& documentPath, const QString& title)
{
    // Nothing to keep. Once a save has replaced the Jet image, later saves of the document leave
    // here without a notice.
    if (!QFileInfo::exists(documentPath) || !db::jetContainer(documentPath))
        return true;
    // The backup name, unless it keeps another Windows original already:
    // then the next free numbered one.
    const QString fileName = QFileInfo(documentPath).fileName();
    const QByteArray original = digestOf(documentPath);
    QString kept;
    bool there = false;
    // For a.rcdf the names tried are (备份)a.rcdf, (备份2)a.rcdf, (备份3)a.rcdf and so on. A name that
    // is free or holds no Jet container is taken and written by the copy below. A Jet file with
    // the document's own digest ends the search without a copy, and a different one moves it to
    // the next number.
    for (int k = 1; k < 1000 && kept.isEmpty(); ++k) {
        const QString candidate = winui::programFile(
            (k == 1 ? QStringLiteral("(备份)") : QStringLiteral("(备份%1)").arg(k)) + fileName);
        if (!QFileInfo::exists(candidate) || !db::jetContainer(candidate)) {
            kept = candidate;
        } else if (digestOf(candidate) == original) {
            kept = candidate;
            there = true;
        }
    }
    if (!there) {
        const FileWrite copied = copyFileReplacing(documentPath, kept);
        if (!copied.ok()) {
            common::myMsgBox(owner,
                             QStringLiteral("下面的记录文档由旧版系统建立，保存前须先保留原文档，但无法写入：\n") + kept
                                 + QStringLiteral("\n\n") + copied.description + QStringLiteral("\n\n文档未被保存。"),
                             title, common::Critical, QStringLiteral("知道了"));
            return false;
        }
    }
    common::myMsgBox(owner,
                     QStringLiteral("这个文档由旧版系统建立，现在将以新格式保存：\n") + documentPath
                         + QStringLiteral("\n\n原文档已保留为：\n") + kept
                         + QStringLiteral("\n\n新格式的文档不能再由旧版系统打开。"),
                     title, common::Information);
    return true;
}

} // namespace documents
