// Opening a record document: loadDocument, and the open command openRecordFile.
#include "common/aside.h"
#include "common/containerwaiting.h"
#include "common/msgbox.h"
#include "platform/db/container.h"
#include "platform/db/errordetail.h"
#include "platform/db/recordtables.h"
#include "velk6/documents/doclist.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/documentshost.h"
#include "velk6/documents/documentwindow.h"
#include "velk6/documents/firstpaint.h"
#include "velk6/documents/fopenuse.h"
#include "velk6/documents/lockfiles.h"
#include "velk6/documents/passworddialog.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/documents/containerwrite.h"
#include "velk6/documents/jetdocuments.h"
#include "platform/db/jetdocument.h"
#include "velk6/documents/workcopy.h"
#include "platform/winui/programfolder.h"
#include "platform/text/seqfile.h"
#include "platform/text/syserror.h"
#include "platform/text/vbdate.h"

#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QScopeGuard>
#include <algorithm>
#include <future>
#include <memory>
#include <utility>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <vector>
#include <thread>
#include <condition_variable>
#include <mutex>
#include <sqlite3.h>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace documents {

namespace {

const QString kNoButtonCaption = QStringLiteral("知道了");

void stopBox(QWidget* owner, const QString& text, const QString& title)
{
    common::myMsgBox(owner, text, title, common::Critical, kNoButtonCaption);
}

// The first bytes of a database image at offset of path.
bool sqliteImageAt(const QString& path, qint64 offset)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return false;
    return db::looksLikeSqlite(f.read(16));
}

// A file that can be read as a document: a regular file (or a link to one),
// not a pipe or a device, whose reading would wait for a writer.
bool regularFile(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString notRegularText(const QString& path)
{
    return QStringLiteral("无法读取下面的记录文档：\n") + path
           + QStringLiteral("\n\n它不是普通文件（是文件夹、管道或设备），不能作为记录文档打开。");
}

QString megabytes(qint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); }

QString programFolderFullText(const QString& path, qint64 needed)
{
    const qint64 free = RecordDocuments::freeSpace(winui::programFolder());
    return QStringLiteral("程序文件夹的磁盘空间已满，无法为下面的文档建立工作文件：\n") + path
           + QStringLiteral("\n\n程序文件夹：") + winui::programFolder() + QStringLiteral("\n工作文件约需 ") + megabytes(needed)
           + QStringLiteral(" MB，剩余 ") + megabytes(std::max<qint64>(free, 0))
           + QStringLiteral(" MB。\n文档本身完好，没有任何改动；请腾出程序文件夹所在磁盘的空间后再打开。");
}

// "" when the database at path passes SQLite's quick check; otherwise what
// the check found. A file that cannot be read at all (gone meanwhile) is not
// reported as damaged. Its own connection: it runs on a thread of its own.
QString quickCheck(const QString& path, const std::function<bool(sqlite3*)>& started, const std::function<void(sqlite3*)>& ended)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    auto closeDb = qScopeGuard([&] {
        ended(db);
        sqlite3_close_v2(db);
    });
    if (!started(db))
        return {};
    sqlite3_stmt* st = nullptr;
    if (rc != SQLITE_OK || sqlite3_prepare_v2(db, "PRAGMA quick_check(5)", -1, &st, nullptr) != SQLITE_OK) {
        const int e = sqlite3_errcode(db);
        return e == SQLITE_CORRUPT || e == SQLITE_NOTADB ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    }
    QStringList found;
    int step;
    while ((step = sqlite3_step(st)) == SQLITE_ROW) {
        const QString row = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        if (row != QLatin1String("ok"))
            found << row;
    }
    if (step == SQLITE_CORRUPT || step == SQLITE_NOTADB)
        found << QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    return found.join(u'\n');
}

// The quick check reads the whole database, which takes as long as copying
// it; it runs on a thread of its own once the document's window has first
// been painted (so that it does not compete with that paint for the disk
// and the cores), and a warning naming the document follows when it finds
// damage. A check waiting for that paint counts as running.
struct DamageCheck {
    QPointer<QWidget> owner;
    QString path, workPath;
};

struct DamageChecks {
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;
    // The connections of the checks under way, and whether the program is
    // ending: a check then stops where it is and tells nothing.
    std::vector<sqlite3*> connections;
    bool stopping = false;
    // Checks waiting for their window's first paint, by number.
    std::map<int, DamageCheck> waiting;
    int lastNumber = 0;
};

DamageChecks& damageChecks()
{
    static auto* checks = new DamageChecks;   // outlives a check still running at exit
    return *checks;
}

void runDamageCheck(const DamageCheck& check)
{
    std::thread([guardedOwner = check.owner, path = check.path, workPath = check.workPath] {
        DamageChecks& checks = damageChecks();
        const QString damage = quickCheck(
            workPath,
            [&](sqlite3* db) {
                const std::lock_guard<std::mutex> lock(checks.mutex);
                if (checks.stopping || !db)
                    return false;
                checks.connections.push_back(db);
                return true;
            },
            [&](sqlite3* db) {
                const std::lock_guard<std::mutex> lock(checks.mutex);
                std::erase(checks.connections, db);
            });
        // The box is asked for while the check still counts as running:
        // the program's end waits for it, and its application is there.
        const std::lock_guard<std::mutex> lock(checks.mutex);
        const auto ended = qScopeGuard([&] {
            --checks.running;
            checks.done.notify_all();
        });
        QCoreApplication* app = QCoreApplication::instance();
        if (damage.isEmpty() || !app || checks.stopping)
            return;
        QMetaObject::invokeMethod(
            app,
            [guardedOwner, path, damage] {
                // The engine's findings are English: the box counts them, the
                // dialog log keeps them beside it.
                const QString found = QStringLiteral("数据库快速检查发现 %1 处损坏").arg(damage.count(u'\n') + 1);
                db::noteErrorDetail(db::ErrorDetail {found, damage});
                common::myMsgBox(guardedOwner.data(),
                                 QStringLiteral("下面的记录文档没有通过数据库快速检查，可能已经损坏：\n") + path
                                     + QStringLiteral("\n\n") + found + QStringLiteral("（详情见对话记录）。")
                                     + QStringLiteral("\n\n文档照常打开。请先用 <文件> - <文档管理> 修复文档，再编辑或保存。"),
                                 QStringLiteral("打开文档"), common::Exclamation, kNoButtonCaption);
            },
            Qt::QueuedConnection);
    }).detach();
}

// Starts the waiting check of that number, unless it has started already.
void startWaitingCheck(int number)
{
    DamageCheck check;
    {
        const std::lock_guard<std::mutex> lock(damageChecks().mutex);
        const auto it = damageChecks().waiting.find(number);
        if (it == damageChecks().waiting.end())
            return;
        check = it->second;
        damageChecks().waiting.erase(it);
    }
    runDamageCheck(check);
}

// window: the document's window; the check waits for its first paint when
// it is on the screen, and starts at once when it is not.
void warnIfDamaged(QWidget* owner, QWidget* window, const QString& path, const QString& workPath)
{
    const DamageCheck check {owner, path, workPath};
    const bool shown = window && window->isVisible() && QCoreApplication::instance();
    int number = 0;
    {
        const std::lock_guard<std::mutex> lock(damageChecks().mutex);
        ++damageChecks().running;
        if (shown) {
            number = ++damageChecks().lastNumber;
            damageChecks().waiting.emplace(number, check);
        }
    }
    if (shown)
        afterFirstPaint(window, [number] { startWaitingCheck(number); });
    else
        runDamageCheck(check);
}

} // namespace

void waitForDamageChecks()
{
    // A check still waiting for its window's paint starts now.
    std::vector<int> numbers;
    {
        const std::lock_guard<std::mutex> lock(damageChecks().mutex);
        for (const auto& [number, check] : damageChecks().waiting)
            numbers.push_back(number);
    }
    for (int number : numbers)
        startWaitingCheck(number);
    std::unique_lock<std::mutex> lock(damageChecks().mutex);
    damageChecks().done.wait(lock, [] { return damageChecks().running == 0; });
}

void stopDamageChecks()
{
    DamageChecks& checks = damageChecks();
    std::unique_lock<std::mutex> lock(checks.mutex);
    // Checks waiting for a paint never start; those under way stop.
    checks.running -= int(checks.waiting.size());
    checks.waiting.clear();
    checks.stopping = true;
    for (sqlite3* db : checks.connections)
        sqlite3_interrupt(db);
    checks.done.wait(lock, [&] { return checks.running == 0; });
    checks.stopping = false;
}

QString askYesNoCancel(QWidget* owner, const QString& text, const QString& title, int style, const QString& yes,
                       const QString& no, const QString& cancel)
{
    return common::myMsgBox(owner, text, title, style, QString(), cancel, QString(), QString(), QString(), yes, no);
}

struct RecordDocuments::Opening {
    int previousSlot = 0;
    int slot = 0;
    QString lockPath;
    QString openTime;
    bool registered = false;   // this opening wrote a lock line
    WorkClaim claim;           // its working-copy number until the copy is written
    QString listedWorkPath;    // the working copy of the fopen.use line it wrote
    QString headerCopy;        // the header copy its extraction writes
    int historyNo = 0;         // the number of the 历史 row it wrote (0: none)
    QString historyPath;       // and the document that row names
    // The leftovers beside the document being swept meanwhile.
    std::future<void> sweeps;
    // The document (or template) as opened once: the header, the image and
    // the stamp all come from it.
    std::shared_ptr<SourceFile> source;
    // The extraction under way: its outcome and errno.
    std::future<std::pair<Extraction, int>> extraction;
};

int RecordDocuments::stopOpening(Opening& o)
{
    DocSlot& s = m_docs.slot(o.slot);
    if (o.sweeps.valid())
        o.sweeps.wait();
    if (o.extraction.valid()) {
        o.extraction.wait();
        QFile::remove(o.headerCopy);
    }
    if (o.registered) {
        s.lockFile.close();
        rewriteLockFile(o.lockPath, false, false, o.openTime, m_host.userName(), m_host.userName());
    }
    if (!o.listedWorkPath.isEmpty())
        // Taking back a failed opening: its own failure is the one told.
        (void)removeOpenDocLines(o.listedWorkPath);
    if (o.historyNo != 0)
        // A row left behind names a cache that never came: the start's
        // sweep of the number takes it then.
        (void)removeHistory(o.historyPath, dateTimeFromText(o.openTime), o.historyNo);
    o.claim.giveUp();
    s.lockPath.clear();
    s.passwordField.clear();
    m_docs.releaseSlot(o.slot);
    // Another document opened meanwhile stays the current one.
    if (m_docs.currentSlot() == o.slot)
        m_docs.setCurrentSlot(m_docs.taken(o.previousSlot) ? o.previousSlot : 0);
    return NotOpened;
}

int RecordDocuments::loadDocument(const QString& path, const QString& printTask, bool shared, bool isNew,
                                  const QString& recoveryCopy)
{
    DocumentsHost& h = m_host;
    QWidget* main = h.mainWindow();
    const bool recovery = !recoveryCopy.isEmpty();

    // 1-2: the custom query tool works on one document only; is the document listed?
    if (h.queryToolRunning())
        common::myMsgBox(main, QStringLiteral("自定义查询不支持多文档操作！"), QStringLiteral("打开文件"),
                         common::Exclamation, kNoButtonCaption);
    h.setPanelText(1, QString());
    const DocumentName name = splitDocumentPath(path);
    // 2: the document list is read on a thread of its own while the
    // document is looked at; a path without a folder asks nothing. The
    // answer is taken as soon as it is there: waiting for the thread's end
    // as well cost up to 55 ms in a third of the starts with a document.
    std::future<db::Result<std::optional<QString>>> listing;
    if (!name.folder.isEmpty())
        listing = common::startDetached([folder = name.folder, file = name.name] {
            return listedPrintTask(folder, file);
        });
    // A stop before the answer is taken waits for it all the same: the
    // look-up reads the program folder's name and the engine, which the
    // process may free by then.
    const auto waitForListing = qScopeGuard([&] {
        if (listing.valid())
            listing.wait();
    });
    const bool prepared = !name.folder.isEmpty();
    h.setProgress(20);
    h.setPanelText(4, QStringLiteral("打开文档..."));

    // 3: source and wording.
    QString source, suffix, notRecord;
    if (isNew) {
        source = db::templatePath(winui::programFolder());
        suffix = QString::fromUtf16(kMarkNew);
        h.setPanelText(4, QStringLiteral("新建文件..."));
        notRecord = QStringLiteral("模板文件错误,无法新建记录文档");
    } else {
        h.setPanelText(4, QStringLiteral("读取文件..."));
        notRecord = QStringLiteral("这不是VELK记录文件,无法打开：\n") + path;
        source = path;
        if (recovery && QFileInfo::exists(recoveryCopy))
            source = headerCopyPath(workNumber(recoveryCopy));
    }

    // 4: a missing source; a pipe or a device would block the reading.
    auto notFound = [&] {
        h.setProgressVisible(false);
        if (isNew) {
            stopBox(main, QStringLiteral("模板丢失，不能新建记录文档！"), QStringLiteral("新建文档"));
        } else {
            QString text = QStringLiteral("下面的记录文档没找到：\n") + path;
            if (!path.endsWith(QStringLiteral(".rcdf")))
                text += QStringLiteral("\n（文件类型错误）");
            stopBox(main, text, QStringLiteral("打开文档"));
        }
    };
    if (!prepared || !QFileInfo::exists(source)) {
        notFound();
        return NotOpened;
    }
    if (!regularFile(source)) {
        h.setProgressVisible(false);
        stopBox(main, notRegularText(source), isNew ? QStringLiteral("新建文档") : QStringLiteral("打开文档"));
        return NotOpened;
    }

    h.setProgress(25);
    h.setPanelText(4, QStringLiteral("检测是否被独占..."));

    // 6: take a slot. A slot keeps its place while the table grows, so this
    // opening works on it even when another opening takes a slot meanwhile.
    Opening o;
    o.previousSlot = m_docs.currentSlot();
    o.slot = m_docs.takeSlot();
    m_docs.setCurrentSlot(o.slot);
    DocSlot& slot = m_docs.slot(o.slot);
    o.lockPath = lockFilePath(path);
    slot.lockPath = o.lockPath;
    slot.adminLetter = u' ';

    // The container is checked before anything is registered: a file that is
    // not a record document, or whose image is not a database of ours (one
    // made by the Windows system), is refused here.
    o.source = std::make_shared<SourceFile>(source);
    const auto header = o.source->fd >= 0 ? db::readContainerHeader(o.source->fd, source) : db::readContainerHeader(source);
    if (!header) {
        h.setProgressVisible(false);
        if (header.error().number == db::err::ContainerNotRecord)
            stopBox(main, notRecord, QStringLiteral("打开文档"));
        else if (header.error().number == db::err::ContainerDamagedHeader)
            stopBox(main,
                    isNew ? notRecord
                          : header.error().description + QStringLiteral("\n\n") + header.error().detail
                                + QStringLiteral("。"),
                    QStringLiteral("打开文档"));
        else
            stopBox(main, QStringLiteral("无法读取下面的记录文档：\n") + source + QStringLiteral("\n\n") + header.error().detail,
                    QStringLiteral("打开文档"));
        return stopOpening(o);
    }
    bool imageOk = recovery ? sqliteImageAt(recoveryCopy, 0)
                            : header->imageSize >= 100 && sqliteImageAt(source, header->imageOffset);
    // A document of the Windows system: its Jet image is read before anything
    // is registered; one without record tables is refused like a foreign file.
    // The reading runs off the window's thread, with 取消 when it takes long.
    const JetDocumentImage jet = recovery || imageOk ? JetDocumentImage() : readJetDocumentImageWaiting(main, source, *header);
    if (jet.state == JetDocumentImage::Cancelled) {
        h.setProgressVisible(false);
        return stopOpening(o);
    }
    if (jet.state == JetDocumentImage::Unreadable) {
        h.setProgressVisible(false);
        stopBox(main, jet.message, QStringLiteral("打开文档"));
        return stopOpening(o);
    }
    imageOk = imageOk || jet.ready();
    if (!imageOk) {
        h.setProgressVisible(false);
        stopBox(main, notRecord, QStringLiteral("打开文档"));
        return stopOpening(o);
    }
    // 13: a template of an early format cannot be opened at all.
    if (header->version < 5 && !path.endsWith(QStringLiteral(".rcdf"))) {
        h.setProgressVisible(false);
        stopBox(main, QStringLiteral("该模板为早期格式，无法打开。建议用VELK2打开。"), QStringLiteral("打开文档"));
        return stopOpening(o);
    }

    // 9: the working copy's number, claimed so that no other copy of velk6
    // in this program folder takes it meanwhile.
    const qint64 workBytes = recovery ? 0 : header->imageSize;
    int n = 0;
    QString workPath;
    if (recovery) {
        n = workNumber(recoveryCopy);
        workPath = recoveryCopy;
    } else {
        int error = 0;
        o.claim = WorkClaim::claim(&error);
        if (o.claim.number() == 0) {
            h.setProgressVisible(false);
            if (error == ENOSPC || error == EDQUOT)
                stopBox(main, programFolderFullText(path, workBytes), QStringLiteral("打开文档"));
            else
                stopBox(main, QStringLiteral("无法在程序文件夹中建立工作文件：\n") + winui::programFolder()
                                  + QStringLiteral("\n\n") + text::systemErrorText(error),
                        QStringLiteral("打开文档"));
            return stopOpening(o);
        }
        n = o.claim.number();
        workPath = workCopyPath(n);
    }

    // 19, begun here: the database image goes into the working copy on a
    // thread of its own while the lock file, fopen.use and the questions
    // below take their turn; it is put in place once all of them passed.
    // What killed openings and saves left in the program folder, and beside
    // the document, is swept on another thread meanwhile; when the space is
    // short, the program folder is swept first, as its leftovers may hold
    // the space this copy needs.
    const qint64 needed = workBytes + header->headerCopyBytes().size();
    bool sweepProgramFolder = !recovery;
    if (!recovery) {
        qint64 free = freeSpace(winui::programFolder());
        const qint64 prefetched = prefetchedBytes(source);
        if (free >= 0 && free < 2 * needed - prefetched) {
            sweepWorkingFiles();
            sweepProgramFolder = false;
            free = freeSpace(winui::programFolder());
        }
        if (free >= 0 && free < needed - prefetched) {
            h.setProgressVisible(false);
            stopBox(main, programFolderFullText(path, needed), QStringLiteral("打开文档"));
            return stopOpening(o);
        }
        o.headerCopy = headerCopyPath(n);
        db::ContainerHeader imageHeader = *header;
        const std::shared_ptr<SourceFile> image = jet.ready() ? std::make_shared<SourceFile>(jet.copyPath()) : o.source;
        if (jet.ready()) {
            // The database read from the Jet image, the whole file.
            imageHeader.imageOffset = 0;
            imageHeader.imageSize = QFileInfo(jet.copyPath()).size();
        }
        // A schema found on the image's first pages spares opening the copy
        // as a database before it takes its place; it is looked for on a
        // thread of its own while the copy is under way, and the extraction
        // waits for the answer, so that a stop waits for both.
        // The header copy follows the image on the same thread: an image
        // without it is no working copy.
        o.extraction = std::async(std::launch::async,
                                  [file = image, head = imageHeader, hold = jet.copy, staging = o.claim.stagingPath(),
                                   top = *header, topPath = o.headerCopy]() mutable {
                                      std::future<RecordCheck> known = std::async(std::launch::async, [file, head] {
                                          return recordSchemaAtTheStart(*file, head);
                                      });
                                      int error = 0;
                                      Extraction done = extractWorkingCopy(*file, head, staging, known, &error);
                                      if (done == Extraction::Written && !writeHeaderCopy(top, topPath, &error)) {
                                          ::unlink(QFile::encodeName(staging).constData());
                                          done = Extraction::Failed;
                                      }
                                      return std::make_pair(done, error);
                                  });
    }

    o.sweeps = std::async(std::launch::async, [path, sweepProgramFolder] {
        if (sweepProgramFolder)
            sweepWorkingFiles();
        (void)removeStaleSaveFiles(path);
    });

    // 2, finished: whether the document is listed.
    const auto task = listing.get();
    // A document list of the Windows system that could not be converted
    // (the start said so) is left as it is: the documents open without it,
    // neither listed nor recorded in its history.
    const bool withoutList = !task.ok() && windowsListDatabase();
    if (!task.ok() && !withoutList) {
        notFound();
        return stopOpening(o);
    }
    const bool listed = withoutList || task->has_value();

    // 7: the lock file's test: other users' openings, or none. The
    // registration waits until the questions below (the password among
    // them) are passed: an opening that ends at its password prompt, by a
    // cancel or a kill, leaves no lock line that keeps another user out.
    o.openTime = nowText();
    bool alongside = false;
    if (!recovery) {
        h.setProgress(30);
        h.setPanelText(4, QStringLiteral("检测是否已被打开..."));
        // This user's openings of the document that ended before writing their
        // working copy keep nobody out, least of all this user: their lock
        // lines go, as 断档恢复 clears them.
        // The sweep locks such an opening's claim while it takes it away,
        // which would make the claim look like that of an opening still on
        // its way: it has ended before the claims are looked at.
        o.sweeps.wait();
        for (const QStringList& fields : readOpenDocLines())
            if (fields.size() >= 3 && fields[0] == o.lockPath)
                // A line that cannot go keeps nobody out but this user, who is asked by the lock test below.
                (void)clearUnwrittenOpening(fields);
        const int tested = QFileInfo::exists(o.lockPath) ? inUseTest(main, path, shared, false, h.userName()) : 0;
        if (tested == 2) {
            h.setProgressVisible(false);
            return stopOpening(o);
        }
        alongside = tested == 1;
    }

    // 11-13: the format version; early formats.
    slot.formatVersion = 5;
    const int version = header->version;
    bool convert = false;
    if (version < 5) {
        {
            slot.formatVersion = version;
            const QString intro = QStringLiteral("该文档系早期格式，建议编辑前将其转换为新格式。\n");
            const QString direct = QStringLiteral("直接打开：使用原版文档，仅用于查看原文档内容。");
            QString answer;
            if (h.batchCopyPasteAvailable()) {
                answer = askYesNoCancel(main,
                                        intro + QStringLiteral("是否使用转换向导？\n\n自动转换：向导可带您将其另存为新文档；\n") + direct,
                                        QStringLiteral("打开文档"), common::YesNoCancel | common::Exclamation,
                                        QStringLiteral("自动转换"), QStringLiteral("直接打开"), QStringLiteral("不打开"));
            } else {
                // Converting needs batch paste; until it stands the document
                // opens as it is or not at all.
                answer = askYesNoCancel(main, intro + QStringLiteral("\n") + direct, QStringLiteral("打开文档"),
                                        common::YesNo | common::Exclamation, QStringLiteral("直接打开"),
                                        QStringLiteral("不打开"));
                answer = answer == QStringLiteral("6") ? QStringLiteral("7") : QStringLiteral("2");
            }
            if (answer != QStringLiteral("6") && answer != QStringLiteral("7")) {
                h.setProgressVisible(false);
                return stopOpening(o);
            }
            if (answer == QStringLiteral("7")) {
                common::myMsgBox(main,
                                 QStringLiteral("您稍后可手动转换格式，步骤为：\n"
                                                "   1.全选或部分选择该文档汇总表中的记录；\n"
                                                "   2.点击主菜单： [编辑] - [批复制] ；\n"
                                                "   3.新建一个文档或打开一个格式为velk5的文档(Ctrl+F1可查看格式)；\n"
                                                "   4.在新文档中点击主菜单： [编辑]-[批粘贴]。\n\n"),
                                 QStringLiteral("直接打开文档"), common::Information);
            } else {
                convert = true;
            }
        }
    } else {
        slot.formatVersion = version;
    }
    h.setProgress(35);

    // 14-15: the password field; this document's password when one is set.
    slot.passwordField = header->password();
    if (slot.passwordField.size() < 8 || slot.passwordField[7] != u' ') {
        // The answer is left in the password field, tested below.
        (void)askDocumentPassword(main, passwordEnv(o.slot));
        if (slot.passwordField == QStringLiteral("☆★取消文档★☆")) {
            slot.passwordField.clear();
            h.setProgressVisible(false);
            return stopOpening(o);
        }
    }

    // 21, the registration: the lock line (a lock file made meanwhile by
    // another user's opening is tested as at step 7), then fopen.use. A
    // registering opening writes its fopen.use line together with its lock
    // line, so that after a crash at any later step 断档恢复 finds the
    // opening and can clear the lock line.
    // The opening's time is taken once the password is given (step 20).
    if (!recovery)
        o.openTime = nowText();
    if (!recovery && !alongside) {
        OpeningLock lock = lockForOpening(main, path, shared, h.userName(), o.openTime);
        if (lock.result == 2) {
            h.setProgressVisible(false);
            return stopOpening(o);
        }
        alongside = lock.result == 1;
        o.registered = lock.held.isOpen();
        slot.lockFile = std::move(lock.held);
        if (!alongside) {
            o.listedWorkPath = workPath;
            // Only a crash recovery reads the line; the opening goes on without it.
            (void)appendOpenDocLine(openDocLine(o.lockPath, QString::number(n) + QStringLiteral(".tmp"), o.openTime));
        }
    }
    // 21, the history: the row is written on a thread of its own while the
    // image is on its way, and the working copy takes its name only once
    // the row is there, so that no kill leaves a history cache that no row
    // names (nor any window or box comes before it).
    if (!recovery && !withoutList) {
        queueHistoryAdd(path, dateTimeFromText(o.openTime), n);
        o.historyNo = n;
        o.historyPath = path;
    }

    // 16: the header's settings become the option store's. 23, begun: the
    // window is made (neither bound nor shown) while the image is on its
    // way. A copy that fails takes both back.
    const DocumentSettings before = h.documentSettings();
    DocumentSettings settings = before;
    readHeaderText(header->headerText(), slot.formatVersion, settings);
    h.setDocumentSettings(settings);
    m_docs.setCurrentSlot(o.slot);
    QPointer<DocumentWindow> w = makeWindow(o.slot);

    // 19: the working copy in place, the header in <n>.top. A journal left
    // under the working copy's name by an earlier opening would be rolled
    // into the new copy: it goes first.
    if (!recovery) {
        auto [extracted, error] = o.extraction.get();
        if (extracted == Extraction::Written) {
            QFile::remove(workPath + QStringLiteral("-journal"));
            waitForHistoryWrites();
            if (!o.claim.putInPlace())
                error = errno;
        }
        if (extracted != Extraction::Written || error != 0) {
            h.setProgressVisible(false);
            QFile::remove(o.headerCopy);
            if (w) {
                slot.window = nullptr;
                delete (w->subWindow() ? static_cast<QWidget*>(w->subWindow()) : w.data());
            }
            h.setDocumentSettings(before);
            const qint64 left = freeSpace(winui::programFolder());
            if (extracted == Extraction::NotRecord)
                stopBox(main, notRecord, QStringLiteral("打开文档"));
            else if (error == ENOSPC || error == EDQUOT || (left >= 0 && left < needed))
                stopBox(main, programFolderFullText(path, needed), QStringLiteral("打开文档"));
            else
                stopBox(main, QStringLiteral("无法建立工作文件：\n") + workPath + QStringLiteral("\n\n")
                                  + text::systemErrorText(error),
                        QStringLiteral("打开文档"));
            return stopOpening(o);
        }
        o.claim.keep();
    }


    // 8: a document not listed yet goes into 列表 and the File menu, once it
    // has turned out to be a record document.
    if (!listed) {
        h.setPanelText(4, QStringLiteral("更新常用文档列表..."));
        if (const auto again = listedPrintTask(name.folder, name.name); !again || !again->has_value()) {
            // The list of common documents is a convenience; the opening stands without it.
            (void)addListedDocument(name.folder, name.name);
            h.appendCommonDocument(path);
        }
    }

    h.setProgress(50);
    h.setPanelText(4, QStringLiteral("打开..."));

    // 18: an administrator signs in in place of the password.
    if (slot.passwordField.startsWith(QChar(2) + QStringLiteral("P")))
        h.startAdministratorVerification(settings.texts[8]);

    // 20: the slot.
    h.setProgress(60);
    slot.workPath = workPath;
    slot.workHold = common::FileHold(workPath);
    slot.printTask = printTask;
    slot.fullPath = path;
    // What saving compares with is the file the working copy was taken from,
    // not whatever the name stands for after the questions above.
    if (recovery || isNew) {
        slot.fileTimeAtOpen = fileTimeText(path);
        slot.fileStampAtOpen = stampOf(path);
    } else {
        slot.fileStampAtOpen = o.source->stamp;
        slot.fileTimeAtOpen = text::isoDateTimeText(QDateTime::fromMSecsSinceEpoch(o.source->stamp.mtimeNs / 1000000));
    }
    slot.jetOriginal = !isNew && (jet.ready() || (recovery && db::jetContainer(path)));
    slot.openTime = o.openTime;

    // 21: the caption and the history. A new document brought back after a
    // crash is new still: its first save asks for a name.
    if (recovery && neverSavedNewDocument(path))
        suffix = QString::fromUtf16(kMarkNew);
    if (!recovery) {
        if (alongside)
            suffix = QString::fromUtf16(kMarkShared);
        else if (!shared && suffix.isEmpty())
            suffix = QString::fromUtf16(kMarkExclusive);
    }

    // 23: the window takes the current slot and the option store as its own.
    m_docs.setCurrentSlot(o.slot);
    h.setDocumentSettings(settings);
    if (!w)
        w = makeWindow(o.slot);
    w->setCaption(path + suffix);

    // A database that fails SQLite's quick check opens, but never silently.
    warnIfDamaged(main, w, path, workPath);
    // Nor does a Windows document whose record tables could not take all it
    // held; a new document names the template it was made from.
    if (const QString leftOut = isNew ? common::jetLeftOutText(source, jet.leftOut) : leftOutText(path, jet.leftOut);
        !leftOut.isEmpty())
        common::myMsgBox(main, leftOut, QStringLiteral("打开文档"), common::Exclamation, kNoButtonCaption);

    o.sweeps.wait();

    // 24
    slot.modified = recovery;
    h.setProgress(89);
    return convert ? OpenedConvert : Opened;
}

std::optional<bool> RecordDocuments::emptyDocumentFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.size() == 0;
}

void RecordDocuments::openRecordFile(const QString& pathIn, int mode, const QString& recoveryCopy)
{
    DocumentsHost& h = m_host;
    QWidget* main = h.mainWindow();
    const bool shared = mode == 2 ? true : mode == 1 ? false : h.optionFlag(30);
    QString path = pathIn;
    if (path.isEmpty()) {
        const QChar nul(0);
        const QString filter = QStringLiteral("记录文档(*.rcdf)") + nul + QStringLiteral("*.rcdf") + nul
                               + QStringLiteral("模板文件(*.modl)") + nul + QStringLiteral("*.modl") + nul
                               + QStringLiteral("所有文件(*.*)") + nul + QStringLiteral("*.*") + nul + nul;
        const QString title = QStringLiteral("打开记录文件")
                              + (shared ? QStringLiteral("(共享方式)") : QStringLiteral("(独占方式)"));
        path = h.openFileDialog(main, filter, title);
        common::deleteToolTmp();
        if (path.isEmpty())
            return;
    }

    h.setProgress(1);
    h.setProgressVisible(true);
    h.setPanelText(1, QString());
    h.setPanelText(4, QStringLiteral("搜索文档..."));
    path.remove(QChar(0));
    path.remove(u'"');

    auto end = [&] {
        h.setProgressVisible(false);
        h.setPanelText(4, QString());
    };
    const bool isRecord = path.endsWith(QStringLiteral(".rcdf"));
    if (!isRecord && !path.endsWith(QStringLiteral(".modl"))) {
        stopBox(main, QStringLiteral("非法的文件扩展名，无法打开！\n") + path, QStringLiteral("打开文档"));
        return end();
    }
    if (!QFileInfo::exists(path)) {
        stopBox(main, QStringLiteral("下面的文档没找到：\n") + path, QStringLiteral("打开文档"));
        return end();
    }
    if (!isRecord) {
        h.setProgress(20);
        loadDocument(path, QString(), shared, false, recoveryCopy);
        h.setProgress(100);
        return end();
    }

    h.setProgress(10);
    h.setPanelText(4, QStringLiteral("检查文档内容..."));
    if (!regularFile(path)) {
        stopBox(main, notRegularText(path), QStringLiteral("打开文档"));
        return end();
    }
    // Only a file that reads as empty is a new document; one that cannot be
    // read is refused (the template must never take its place).
    const auto empty = emptyDocumentFile(path);
    if (!empty) {
        stopBox(main, QStringLiteral("无法读取下面的记录文档：\n") + path, QStringLiteral("打开文档"));
        return end();
    }
    const int result = loadDocument(path, QString(), shared, *empty, recoveryCopy);
    if (result == OpenedConvert) {
        h.setProgress(90);
        convertEarlyFormat(m_docs.currentSlot());
    } else if (result == Opened) {
        h.setProgress(90);
    }
    h.setProgress(100);
    end();
}

void RecordDocuments::convertEarlyFormat(int oldSlot)
{
    DocumentWindow* old = window(oldSlot);
    if (!old)
        return;
    bringToFront(old);
    old->command(QStringLiteral("allSel"));
    const int version = m_docs.slot(oldSlot).formatVersion;
    if (m_host.batchCopyPaste(-1, version) == 0)
        return;
    bringToFront(old);
    File_新建new_Click();
    m_host.batchCopyPaste(0, version);
    tileHorizontally();
    m_docs.current().modified = true;
}

} // namespace documents
