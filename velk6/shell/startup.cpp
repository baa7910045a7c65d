// Main: the single instance, the file checks, d0.dll and the start-up password.
#include "common/windowsdatabases.h"
#include "platform/db/jetreader.h"
#include "velk6/shell/startup.h"
#include "velk6/shell/workbookexport.h"

#include "common/aside.h"
#include "common/ddeclient.h"
#include "common/msgbox.h"
#include "common/passwordkeys.h"
#include "gaugetab/tankdb.h"
#include "platform/db/connection.h"
#include "platform/db/errordetail.h"
#include "platform/ipc/commandserver.h"
#include "velk6/documents/openingwarmup.h"
#include "velk6/documents/workcopy.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "platform/text/seqfile.h"
#include "platform/winui/keystate.h"
#include "platform/winui/programfolder.h"
#include "platform/text/syserror.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImageReader>
#include <QScopeGuard>

#include <future>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace velk6 {

QString PermissionRecord::userPasswordText() const
{
    const int n = std::min<int>(passwordLength, static_cast<int>(passwordBytes.size()));
    QString text;
    for (int i = 0; i < n; ++i)
        text += QChar(static_cast<uchar>(passwordBytes[i]));
    return text;
}

std::optional<PermissionRecord> readPermissionRecord(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(permissionRecordMinimum);
    if (bytes.size() < permissionRecordMinimum)
        return std::nullopt;
    PermissionRecord r;
    r.passwordBytes = bytes.left(10);
    r.passwordLength = static_cast<uchar>(bytes[11]);
    r.askAtStart = static_cast<uchar>(bytes[26]);
    return r;
}

StartupFiles checkStartupFiles(const QString& programFolder)
{
    StartupFiles f;
    auto path = [&](const char* name) { return programFolder + QLatin1Char('/') + QString::fromLatin1(name); };
    f.designerMissing = !QFileInfo::exists(path("rptcraft"));
    f.transferMissing = !QFileInfo::exists(path("safekeep"));
    for (const char* name : {"docshelf", "planbay", "d6.dll", "d5.dll", "d4.dll", "d3.dll", "d2.dll", "d1.dll", "d0.dll"})
        if (!QFileInfo::exists(path(name)))
            f.fatalMissing << path(name);
    return f;
}

QString messageDesignerMissing(const QString& path)
{
    return QStringLiteral("　　　警　　告") + QChar(10) + QChar(10) + QStringLiteral("无法设计报表，缺以下文件：") + QChar(10) + path;
}

QString messageTransferMissing(const QString& path)
{
    return QStringLiteral("　　　　警　　　　告") + QChar(10) + QChar(10) + QStringLiteral("不能进行数据导入导出，缺以下文件：")
        + QChar(10) + path;
}

QString messageFatalMissing(const QStringList& paths)
{
    QString list;
    for (const QString& p : paths)
        list += QChar(10) + p;
    return QStringLiteral("错误！无法运行，原因是缺以下文件：") + QChar(10) + list;
}

QString messageShortRecord(const QString& path)
{
    return QStringLiteral("以下文件错误：") + QChar(10) + path;
}

QString messageTanksMissing(const QString& path)
{
    return QStringLiteral("运行受限制，原因是缺以下文件：") + QChar(10) + path;
}

QString messageTanksUnreadable(const QString& path, const QString& reason)
{
    return QStringLiteral("运行受限制，原因是以下文件不能读取，无法计算油罐容积：") + QChar(10) + path + QChar(10) + reason;
}

namespace {
std::optional<QStringList> startUnlistable;

// The start's reading of the tank database, made on a thread: its answer,
// the names the tank list cannot show, and the database's own detail of a
// failure, which the warning box records in the dialog log as when the
// reading was made on the main thread.
struct TankReading {
    std::optional<QString> unreadable;
    QStringList unlistable;
    std::optional<text::ErrorDetail> detail;
};

TankReading readTankDatabase(const QString& path)
{
    TankReading r;
    r.unreadable = tankDatabaseUnreadable(path, &r.unlistable);
    r.detail = text::takeLastErrorDetail();
    return r;
}

} // namespace

std::optional<QStringList> unlistableTanksOfStart() { return startUnlistable; }

std::optional<QString> tankDatabaseUnreadable(const QString& path, QStringList* unlistable)
{
    // Opening read-only rolls back what a killed equiplist left unfinished.
    db::Connection conn;
    db::Status st = conn.open(path, db::Connection::Mode::ReadOnly);
    if (st) {
        // Cheap enough for every start: the table reads, and the file is as
        // long as its header says (a cut file reads until the cut).
        const auto rows = conn.scalar(QStringLiteral("select count(*) from tk"));
        if (!rows)
            st = rows.error();
    }
    if (st && unlistable) {
        if (const auto names = gaugetab::unlistableTankNames(conn))
            *unlistable = *names;
        else
            (void)db::takeLastErrorDetail();   // no box shows it
    }
    if (st) {
        QFile file(path);
        const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(100) : QByteArray();
        auto be = [&](int at, int n) {
            quint64 v = 0;
            for (int i = 0; i < n; ++i)
                v = v << 8 | quint8(head.at(at + i));
            return v;
        };
        if (head.size() == 100) {
            const quint64 pageSize = be(16, 2) == 1 ? 65536 : be(16, 2);
            const bool sizeValid = be(24, 4) == be(92, 4);   // the header's page count is kept up to date
            if (sizeValid && be(28, 4) * pageSize > quint64(file.size()))
                return QStringLiteral("文件不完整（长度%1字节，应为%2字节）。").arg(file.size()).arg(be(28, 4) * pageSize);
        }
    }
    if (st)
        return std::nullopt;
    if (st.number() == db::err::HotJournal)
        return QStringLiteral("上次保存罐容积表时程序被中断，数据库尚未恢复；请运行 equiplist（设备与名称表）打开一次。");
    return st.error().message();
}

std::optional<QString> programFolderUnwritable(const QString& programFolder)
{
    const QByteArray probe = QFile::encodeName(programFolder) + "/.velk6-" + QByteArray::number(::getpid()) + ".probe";
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST)
        return text::systemErrorText(errno);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.constData());
    }
    return std::nullopt;
}

QString messageFolderReadOnly(const QString& folder, const QString& reason)
{
    return QStringLiteral("错误！无法运行，程序文件夹不能写入：") + QChar(10) + folder + QChar(10) + QChar(10) + reason;
}

QString messageBusy(const QString& title)
{
    return QStringLiteral("正在运行对话框《") + title + QStringLiteral("》") + QStringLiteral("此时不能打开文档！");
}

QString documentArgument(const QString& commandLine)
{
    if (commandLine.trimmed().isEmpty())
        return commandLine;
    return QFileInfo(commandLine).absoluteFilePath();
}

Velk6App::Start Velk6App::Main(const QStringList& arguments)
{
    ShellState& s = state;
    s.commandLine = documentArgument(arguments.mid(1).join(QLatin1Char(' ')));

    // 1. Single instance: the owner of the command service is the running copy.
    const ipc::CommandServer::Claim claim = m_server->claim(common::ddeService());
    if (claim == ipc::CommandServer::Claim::AnotherRunning && s.reopenMarker.isEmpty()) {
        if (const std::optional<QString> title = common::readToolTmpTitle()) {
            common::plainMsgBox(nullptr, messageBusy(*title), QStringLiteral("打开文档"), 16);
            s.reopenMarker = QStringLiteral("REOPEN");
            return Start::Refused;
        }
        s.reopenMarker = QStringLiteral("REOPEN");
        common::sendDdeCommand(s.commandLine);
        return Start::HandedOver;
    }
    if (claim == ipc::CommandServer::Claim::Failed)
        qWarning("velk6: no command channel (%s); a second start cannot hand over its document",
                 qPrintable(m_server->error()));
    // Commands wait until the main window has loaded.
    m_server->hold();
    // The installed fonts are listed (fontconfig's configuration and caches
    // read) while the checks below run and the window's controls are made;
    // the first control that measures a text takes the list when it is done.
    // Without a thread the first such control lists them, as before.
    m_fontDatabase = common::startAside([] { (void)QFontDatabase::families(); });
    // The first image read, the PNG icon of the menu bar's extension button
    // made with the main window, looks the image format plugins up and loads
    // each of them to ask whether it reads PNG. Qt keeps the plugins once for
    // the process and hands them to the main thread, so the same lookup is
    // done here, on a thread, while the checks below run; the first read
    // takes the plugins when it is done. Without a thread the first read
    // does it, as before.
    m_imageFormats = common::startAside([] {
        QBuffer nothing;
        (void)QImageReader(&nothing, "png").canRead();
    });
    watchEndSignals();
    // Esc stops the long runs (cut, paste, deletion, serial numbers, reports)
    // and Delete/Backspace hold back the entry bar's completion: they ask the
    // key state, which follows the keys from here on.
    winui::keys::installKeyTracker();

    // 2. Module data.
    s.programFolder = winui::programFolder();
    for (int i = 0; i <= static_cast<int>(documentFlag(1)); ++i)
        services.documents->setStateFlag(static_cast<documents::StateFlag>(i), false);
    // From here on the dialog log names the current document.
    common::setProfile(common::velk6Profile([]() -> std::optional<QString> {
        Velk6App* app = Velk6App::instance();
        if (!app || !app->services.documents)
            return std::nullopt;
        const int k = app->services.documents->currentSlot();
        return k > 0 ? app->services.documents->fullPath(k) : QString();
    }));

    // The document named on the command line is copied into the program
    // folder while the checks below run and the main window is built; its
    // opening takes the copy when the document is still the file copied.
    if (!s.commandLine.isEmpty())
        documents::prefetchWorkingCopy(s.commandLine);

    // 3, 4. Files.
    const StartupFiles files = checkStartupFiles(s.programFolder);
    if (files.designerMissing)
        common::plainMsgBox(nullptr, messageDesignerMissing(winui::programFile(QStringLiteral("rptcraft"))),
                            QStringLiteral("错误"), 48);
    if (files.transferMissing)
        common::plainMsgBox(nullptr, messageTransferMissing(winui::programFile(QStringLiteral("safekeep"))),
                            QStringLiteral("错误"), 48);
    if (!files.fatalMissing.isEmpty()) {
        common::plainMsgBox(nullptr, messageFatalMissing(files.fatalMissing), QStringLiteral("错误"), 16);
        s.reopenMarker = QStringLiteral("REOPEN");
        return Start::MissingFiles;
    }

    // Every opening, the document list and the dialog log write into the
    // program folder: without that nothing would work but the menus.
    if (const std::optional<QString> reason = programFolderUnwritable(s.programFolder)) {
        common::plainMsgBox(nullptr, messageFolderReadOnly(s.programFolder, *reason), QStringLiteral("错误"), 16);
        s.reopenMarker = QStringLiteral("REOPEN");
        return Start::MissingFiles;
    }

    // Writes into the program folder cut off by a crash left their temporary
    // files, and so did exports into the folders their notes name. They are
    // swept on a thread while the checks below run and the main window is
    // built (only files of processes gone are taken, never one of ours); the
    // main window's load, which may open a document, waits for the sweep.
    // So are the workbooks of earlier analyses that no program has open.
    std::future<void> sweep = common::startAside([folder = s.programFolder] {
        documents::sweepAtStart();
        (void)removeLeftBooks(folder);
    });
    // A start that stops early has swept all the same.
    const auto sweptOnEveryPath = qScopeGuard([&sweep] {
        if (sweep.valid())
            sweep.get();
    });

    // 5. d0.dll.
    const QString d0 = winui::programFile(QStringLiteral("d0.dll"));
    const std::optional<PermissionRecord> record = readPermissionRecord(d0);
    if (!record) {
        common::plainMsgBox(nullptr, messageShortRecord(d0), QStringLiteral("错误"), 16);
        s.reopenMarker = QStringLiteral("REOPEN");
        return Start::MissingFiles;
    }

    // The document list and the tank database of the Windows system become
    // this system's, once, before anything reads them.
    (void)common::convertWindowsDatabases(nullptr, QStringLiteral("程序文件"));

    // 6, 7.
    // The main window's load names the tanks the tank list cannot show,
    // from this one reading of the database. The reading is made on a
    // thread while the main window is built (nothing of it shows before the
    // load); its box, when the database cannot be read, comes before the
    // start-up password's prompt and the main window's load, as it always did.
    const QString tanks = winui::programFile(QStringLiteral("tkdt6.tkb"));
    QStringList unlistable;
    std::future<TankReading> tankReading;
    if (!QFileInfo::exists(tanks))
        common::plainMsgBox(nullptr, messageTanksMissing(tanks), QStringLiteral("警告"), 48);
    else
        tankReading = common::startAside([tanks] { return readTankDatabase(tanks); });
    bool tanksDone = false;
    auto tanksRead = [&] {
        tanksDone = true;
        if (tankReading.valid()) {
            TankReading r = tankReading.get();
            unlistable = r.unlistable;
            text::noteErrorDetail(std::move(r.detail));
            // A Windows tank database that could not be converted was named
            // with the conversion, once.
            if (r.unreadable && !db::jetImageAt(tanks))
                common::plainMsgBox(nullptr, messageTanksUnreadable(tanks, *r.unreadable), QStringLiteral("警告"), 48);
        }
        QFile::remove(winui::programFile(QStringLiteral("welcome")));
    };

    // 8. The stored user password, asked at start when the record says so.
    if (record->passwordLength > 0) {
        s.userPasswordKey = common::passwords::userPasswordKey();
        s.userPasswordText = record->userPasswordText();
        if (record->askAtStart == 1) {
            tanksRead();
            const std::optional<bool> given = services.dialogs->askPassword(QStringLiteral("用户口令") + s.userPasswordText);
            if (!given) {
                // Without the password prompt nobody may pass.
                common::plainMsgBox(nullptr, QStringLiteral("本软件设置了启动口令，但口令验证窗口无法打开，软件不能运行。"),
                                    QStringLiteral("用户口令"), 16);
                s.reopenMarker = QStringLiteral("REOPEN");
                return Start::PasswordRefused;
            }
            if (!*given) {
                s.reopenMarker = QStringLiteral("REOPEN");
                return Start::PasswordRefused;
            }
            s.passwordAccepted = false;
        }
    }

    // 9. The main window.
    MDIForm1& form = mainWindow();
    services.grid->connectMenu();
    services.computation->connectMenu();
    services.editing->connectMenu();
    services.bulkEdit->connectMenu();
    services.entryBar->connectMenu();
    // A hook nobody filled or an item without its command is a fault of the
    // build, named here so that it cannot go unseen.
    for (const QString& fault : assemblyFaults())
        qCritical("velk6: %s", qUtf8Printable(fault));
    if (!tanksDone)
        tanksRead();
    startUnlistable = unlistable;
    sweep.get();
    form.MDIForm_Load();
    startUnlistable.reset();
    form.show();
    // What the first opening of a process pays once is paid after the first
    // paint, before the clerk opens a document; an opening named on the
    // command line has paid it.
    if (services.documents->slotCount() == 0)
        documents::warmUpOpeningAfterFirstPaint(&form);
    m_server->release();
    return Start::Running;
}

} // namespace velk6
