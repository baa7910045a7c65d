#include "docshelf/repair.h"

#include "docshelf/form4.h"
#include "docshelf/pagesalvage.h"

#include "common/containerwaiting.h"
#include "common/filehold.h"
#include "common/lockfile.h"
#include "common/msgbox.h"
#include "common/repairlock.h"
#include "common/optionsfile.h"
#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/jetdocument.h"
#include "platform/db/jetreader.h"
#include "platform/db/errordetail.h"
#include "platform/text/clock.h"
#include "platform/text/seqfile.h"
#include "platform/text/vbdate.h"
#include "platform/text/vbformat.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"
#include "platform/text/syserror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <limits>
#include <optional>

namespace docshelf {

namespace {

const QChar LF(10);
const QString kTitle = QStringLiteral("文件修复");

// The user name of Options.dat (option text 0, item 190).
QString userName()
{
    const auto items = common::readOptionsFile(winui::programFile(QStringLiteral("Options.dat")), 190);
    return items && items->size() >= 190 ? items->at(189) : QString();
}

struct Failure {
    int number = 0;
    QString description;
};

// Copies bytes [from, end of file) of source into target, truncating target
// in place (the file keeps its inode, and so any hold on it). The kernel
// copies; nothing of the image passes through this process.
std::optional<Failure> copyTail(const QString& source, qint64 from, const QString& target)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return Failure {53, text::systemErrorText(errno)};
    const int out = ::open(QFile::encodeName(target).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return Failure {75, text::systemErrorText(e)};
    }
    std::optional<Failure> failure;
    struct stat st;
    if (::fstat(in, &st) != 0 || ::ftruncate(out, 0) != 0) {
        failure = Failure {75, text::systemErrorText(errno)};
    } else {
        loff_t inOffset = from, outOffset = 0;
        while (inOffset < st.st_size) {
            const ssize_t n = ::copy_file_range(in, &inOffset, out, &outOffset, size_t(st.st_size - inOffset), 0);
            if (n <= 0) {
                failure = Failure {61, text::systemErrorText(n == 0 ? EIO : errno)};
                break;
            }
        }
    }
    ::close(in);
    ::close(out);
    return failure;
}

QString firstFree(const QString& folder, const QString& stem)
{
    for (int i = 1;; ++i) {
        const QString path = folder + u'/' + stem + QString::number(i) + QStringLiteral(".tmp");
        if (!QFileInfo::exists(path))
            return path;
    }
}

QString lockUserLines(const common::LockFileRead& lock)
{
    // Fields parted by line ends or commas, leading blanks dropped.
    QString out;
    for (const QString& line : lock.lines)
        for (QString field : line.split(u',')) {
            while (field.startsWith(u' '))
                field.remove(0, 1);
            out += LF + field;
        }
    return out;
}

// The sound check of an image: SQLite's integrity_check on its own
// connection; true when it answers "ok".
bool integrityOk(const QString& path)
{
    sqlite3* db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            ok = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return ok;
}

// The name of the n-th backup of a document: "(备份)" + its name first; an
// earlier backup of that name (the one saving makes, or an earlier
// repair's) is kept, and the next takes "(备份)" + its name less ".rcdf" +
// "(" + n + ").rcdf", as restored copies count their "(还原" + n + ")".
QString backupName(const QString& fileName, int n)
{
    if (n == 0)
        return QStringLiteral("(备份)") + fileName;
    const bool rcdf = fileName.endsWith(QStringLiteral(".rcdf"), Qt::CaseInsensitive);
    const QString stem = rcdf ? fileName.chopped(5) : fileName;
    return QStringLiteral("(备份)") + stem + QStringLiteral("(%1)").arg(n) + (rcdf ? fileName.right(5) : QString());
}

// Keeps the damaged document beside itself under the first free backup name
// before the repaired one takes its place, never over an earlier file; the
// description of a failure, or nullopt.
std::optional<QString> keepOriginal(const QString& documentPath, QString* backupPath)
{
    const QFileInfo info(documentPath);
    const int in = ::open(QFile::encodeName(documentPath).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return text::fileErrorText(errno, documentPath, true);
    std::optional<QString> failure;
    for (int n = 0;; ++n) {
        *backupPath = info.dir().filePath(backupName(info.fileName(), n));
        if (QFileInfo::exists(*backupPath))
            continue;
        text::FileBeside out(*backupPath);
        const bool copied = out.error() == 0 && ::lseek(in, 0, SEEK_SET) == 0 && out.copyFrom(in) && out.finish();
        if (copied && out.placeNew())
            break;
        const int e = out.error() != 0 ? out.error() : errno;
        if (e == EEXIST)
            continue;   // made meanwhile: the next name
        failure = text::fileErrorText(e, *backupPath);
        break;
    }
    ::close(in);
    return failure;
}

} // namespace

QString databasePassword()
{
    return winui::settings::getSetting(QStringLiteral("docshelf"), QStringLiteral("修复"), QStringLiteral("数据库口令"),
                             QStringLiteral("qarmof"));
}

bool refuseWhileOpen(QWidget* owner, const QString& documentPath)
{
    const QString lockPath = common::lockFilePath(documentPath);
    if (!QFileInfo::exists(lockPath) || common::clearKilledRepairs(documentPath, winui::programFolder()).fileGone)
        return false;
    const common::LockFileRead lock = common::readLockFile(lockPath);
    const QString head = QStringLiteral("( ") + documentPath + QStringLiteral(" )") + LF;
    common::myMsgBox(owner, head + QStringLiteral("该文档已被下列用户打开，此时不能修复！") + lockUserLines(lock),
                     QStringLiteral("修复"), 16);
    if (lock.state == common::LockFileRead::State::Unknown)
        common::myMsgBox(owner, head + QStringLiteral("该文档修复压缩时发生错误：") + lock.error, QStringLiteral("修复"), 16);
    return true;
}

void repairRecordFile(Form4& list, const QString& documentPath, const QString& password)
{
    QWidget* owner = &list;
    const QString folder = winui::programFolder();
    const QString work = folder + QStringLiteral("/rcdf.tmp");
    auto info = [&](const QString& text) { common::myMsgBox(owner, text, kTitle, 64); };
    auto fail = [&](int number, const QString& description) {
        if (number == db::err::UnrecognizedFormat) {
            common::myMsgBox(owner, QStringLiteral("文件格式错误，无法修复。"), kTitle, 16, QStringLiteral("知道了"));
            return;
        }
        common::myMsgBox(owner, QString::number(number) + QStringLiteral(": ") + description, kTitle, 16,
                         QStringLiteral("知道了"));
        list.Text1->setText(description);
    };

    // 1. The tag.
    qint64 before = 0;
    {
        QFile doc(documentPath);
        if (!doc.open(QIODevice::ReadOnly) || doc.read(4) != "velk") {
            info(QStringLiteral("这不是记录文件,无法修复。"));
            return;
        }
        before = doc.size();
    }
    // 2. The header; its length must be a number that fits the file. The
    // reader's description speaks of opening; here the box says what it
    // means for the repair, with the reason.
    auto damagedHeader = [&](const QString& why) {
        fail(db::err::ContainerDamagedHeader,
             QStringLiteral("记录文件的文档头已损坏（") + why + QStringLiteral("），无法修复。"));
    };
    const db::Result<db::ContainerHeader> header = db::readContainerHeader(documentPath);
    if (!header) {
        if (header.error().number == db::err::ContainerDamagedHeader)
            damagedHeader(header.error().detail);
        else
            fail(header.error().number, header.error().description);
        return;
    }
    if (header->imageOffset > before) {
        damagedHeader(QStringLiteral("文档头长度超出了文件的长度"));
        return;
    }
    // A document of the old system is repaired by nothing here; velk6 opens
    // it and saves it in this system's format, keeping the original.
    if (db::jetImageAt(documentPath, header->imageOffset)) {
        common::myMsgBox(owner,
                         QStringLiteral("这个文档由旧版系统建立，文档管理器不能修复它。") + LF + LF
                             + QStringLiteral("请先在主程序中打开并保存它（原文档会保留为备份），保存后即可修复。文档没有任何改动。"),
                         kTitle, 48, QStringLiteral("知道了"));
        return;
    }

    // The guards: an exclusive line in the lock file, then rcdf.tmp.
    const QString lockPath = common::lockFilePath(documentPath);
    const QString openTime = text::isoDateTimeText(text::clock::now());
    const QString user = userName();
    common::Registration reg = common::registerOpening(lockPath, common::repairLine(user, openTime));
    if (reg.outcome == common::Registration::Outcome::InUse && common::clearKilledRepairs(documentPath, folder).fileGone)
        reg = common::registerOpening(lockPath, common::repairLine(user, openTime));
    if (reg.outcome == common::Registration::Outcome::InUse) {
        refuseWhileOpen(owner, documentPath);
        return;
    }
    if (reg.outcome == common::Registration::Outcome::Failed) {
        fail(75, reg.error);
        return;
    }
    struct Unregister {
        common::Registration& reg;
        QString lockPath, openTime, user;
        ~Unregister()
        {
            reg.held.close();
            (void)common::rewriteLockFile(lockPath, false, false, openTime, user, QString());
        }
    } unregister {reg, lockPath, openTime, user};
    common::FileHold workHold = common::FileHold::exclusive(work);
    if (!workHold.held()) {
        common::myMsgBox(owner, QStringLiteral("( ") + documentPath + QStringLiteral(" )") + LF
                                    + QStringLiteral("程序文件夹中正在修复另一个文档，请稍后再修复。"),
                         kTitle, 16, QStringLiteral("知道了"));
        return;
    }

    common::removeRepairLeftovers(folder, true);

    // 3. The image into rcdf.tmp.
    if (auto f = copyTail(documentPath, header->imageOffset, work)) {
        fail(f->number, f->description);
        return;
    }

    // 4. The image must be a database; a damaged one is rebuilt first from
    // the rows that still read, so that the checks see a sound database.
    // A truncated image, or one whose first page is gone, does not even
    // open: it is rebuilt from its pages all the same.
    const QString repairCopy = firstFree(folder, QStringLiteral("被修复文件"));
    bool sound = false;
    {
        db::Connection probe;
        sound = probe.open(work, db::Connection::Mode::ReadOnly).ok();
    }
    const bool damaged = !sound || !integrityOk(work);
    if (damaged) {
        // A template of the Windows system is read off the window's thread;
        // 取消 leaves the document as it is, as the 取消 of the checks does.
        const QString templatePath = folder + QStringLiteral("/rcdf.modl");
        const bool jetTemplate = db::jetContainer(templatePath);
        const auto made = common::extractContainerWaiting(owner, kTitle, templatePath, repairCopy);
        if (!made) {
            if (made.error().number == db::err::JetReadCancelled)
                return;
            if (jetTemplate)   // its box names the template, not a fault of the document
                common::myMsgBox(owner, made.error().description, kTitle, 16, QStringLiteral("知道了"));
            else
                fail(made.error().number, made.error().description);
            return;
        }
        const SalvageCount salvaged = salvagePages(work, repairCopy);
        if (salvaged.rows < 0) {
            QFile::remove(repairCopy);
            fail(75, text::fileErrorText(EIO, repairCopy));
            return;
        }
        if (salvaged.leafPages == 0) {
            // Not one page of a table: this is no database.
            QFile::remove(repairCopy);
            fail(db::err::UnrecognizedFormat, QString());
            return;
        }
        if (auto f = copyTail(repairCopy, 0, work)) {
            fail(f->number, f->description);
            return;
        }
        QFile::remove(repairCopy);
    }

    // 5. The row checks.
    QString repairNote;
    {
        db::Connection conn;
        if (auto st = conn.open(work, db::Connection::Mode::ReadWrite); !st) {
            fail(st.number(), st.error().description);
            return;
        }
        struct Check {
            QString where, found, deleted, marked, markQuestion;
        };
        for (const char* table : {"罐明细", "管线明细", "流量计明细", "车船明细"}) {
            const QString t = QString::fromUtf8(table);
            const QString e = t.left(t.size() - 2);
            const Check checks[] = {
                {QStringLiteral(" where not exists(select ★ from 汇总 where 汇总.汇总号 =left(") + t + QStringLiteral(".明细号,15))"),
                 QStringLiteral("中发现无汇总记录"), QStringLiteral("无汇总记录已经被删除。"),
                 QStringLiteral("已将无汇总记录标记为“作废”。"), QStringLiteral("中的无汇总记录标记为“作废”？")},
                {QStringLiteral(" where ") + e + QStringLiteral("号 = ''"), QStringLiteral("中发现无设备号记录"),
                 QStringLiteral("无设备号记录已经被删除。"), QStringLiteral("已将无设备号记录标记为“作废”。"),
                 QStringLiteral("中的无设备号记录标记为“作废”？")},
            };
            for (const Check& c : checks) {
                auto count = conn.scalar(QStringLiteral("select count(*) from ") + t + c.where);
                if (!count) {
                    fail(count.error().number, count.error().description);
                    return;
                }
                if (count->toLongLong() == 0)
                    continue;
                const QString answer = common::myMsgBox(
                    owner, t + c.found + LF + QStringLiteral("是彻底删除，还是标记作废？"), kTitle, 67, QString(),
                    QStringLiteral("取消"), QString(), QString(), QString(), QStringLiteral("彻底删除"),
                    QStringLiteral("标记作废"));
                if (answer == QStringLiteral("6")) {
                    auto r = conn.execute(QStringLiteral("delete  from ") + t + c.where);
                    if (!r) {
                        fail(r.error().number, r.error().description);
                        return;
                    }
                    repairNote = c.deleted;
                } else if (answer == QStringLiteral("7")) {
                    if (common::myMsgBox(owner, QStringLiteral("是否将") + t + c.markQuestion, kTitle, 68)
                        == QStringLiteral("6")) {
                        auto r = conn.execute(QStringLiteral("Update ") + t + QStringLiteral(" SET ★ = '作废 '+ ★ ")
                                              + c.where + QStringLiteral(" and not ★ like '%作废%'"));
                        if (!r) {
                            fail(r.error().number, r.error().description);
                            return;
                        }
                        repairNote = c.marked;
                    }
                } else {
                    return;   // cancelled: the document stays as it is
                }
            }
        }
    }

    // 6-8. Compaction into the first free 被压缩文件j.tmp.
    const QString compacted = firstFree(folder, QStringLiteral("被压缩文件"));
    (void)password;   // SQLite databases carry no password
    if (auto st = db::compactDatabase(work, compacted, false); !st) {
        fail(st.number(), st.error().description);
        return;
    }
    // The compacted database becomes rcdf.tmp, held before it takes the name.
    {
        common::FileHold next = common::FileHold::exclusive(compacted);
        if (!next.held()
            || ::rename(QFile::encodeName(compacted).constData(), QFile::encodeName(work).constData()) != 0) {
            fail(75, text::systemErrorText(errno));
            return;
        }
        workHold = std::move(next);
    }
    QFile::remove(repairCopy);

    // The damaged original is never the only copy to go.
    QString backupPath;
    if (damaged) {
        if (auto why = keepOriginal(documentPath, &backupPath)) {
            fail(75, *why);
            return;
        }
        repairNote += LF + QStringLiteral("文档已损坏，修复前的原文档保存为：") + LF + backupPath;
    }

    // 9-12. Report, rewrite, report.
    info(QStringLiteral("文件修复完毕。") + LF + LF + repairNote);
    const qint64 c = QFileInfo(work).size();
    info(QStringLiteral("文件压缩前大小为") + QString::number(before));
    if (auto st = db::writeContainer(documentPath, *header, work); !st) {
        fail(st.number(), st.error().description);
        return;
    }
    const qint64 after = header->imageOffset + c;
    const double rate = before > 0 ? double(before - after) / double(before) * 100.0 : 0.0;
    info(QStringLiteral("文件压缩后大小为") + QString::number(after) + LF + QStringLiteral("压缩率 = ")
         + text::formatNumber(rate, u"0.00") + QStringLiteral("%"));

    // 13. The list again, with the document's new facts.
    workHold.release();
    reg.held.close();
    (void)common::rewriteLockFile(lockPath, false, false, openTime, user, QString());
    list.rebuildListWindow();
}

} // namespace docshelf
