/*
 * Turns a data type into the file names it stands for, then copies chosen names one way between
 * the program folder and another folder. A row of kDataTypes gives typeEntries its pattern,
 * matchingFiles reads the folder with it, and the names the caller picks go to copyEntries, which
 * works out each twin again and has copyFile replace one target at a time. Entries are bare file
 * names; the folder is joined on at the point of use. An import first asks whether the target is
 * held, an export does not. The outcome travels in CopyResult, whose flags feed reloadQuestion and
 * transferClosed.
 */
#include "safekeep/transfer.h"

#include "common/filehold.h"
#include "common/fopenuse.h"
#include "common/lockfile.h"
#include "common/repairlock.h"
#include "platform/db/container.h"
#include "platform/text/seqfile.h"
#include "platform/text/vberror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace safekeep {

namespace {

// A wildcard as the folder listing reads it: * and ?, and a pattern ending
// in "." matches names without an extension.
struct Wildcard {
    QRegularExpression re;
    bool noExtension = false;
    bool all = false;

    Wildcard(QString p, Qt::CaseSensitivity cs)
    {
        all = p == QLatin1String("*.*") || p == QLatin1String("*");
        // "ship*." becomes "ship*" with noExtension set, so it fits "ship1" but not "ship1.dat".
        if (p.endsWith(QLatin1Char('.'))) {
            noExtension = true;
            p.chop(1);
        }
        // The converted expression is anchored at both ends: "*.dat" must fit the whole name, so
        // "a.dat.bak" stays out.
        re = QRegularExpression(QRegularExpression::wildcardToRegularExpression(p),
                                cs == Qt::CaseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                          : QRegularExpression::NoPatternOption);
    }
    bool matches(const QString& name) const
    {
        // Read as an expression, "*.*" would demand a dot; taken as all, it also fits a name
        // without one.
        if (all)
            return true;
        if (noExtension && name.contains(QLatin1Char('.')))
            return false;
        return re.match(name).hasMatch();
    }
};

// The kinds of file that are SQLite databases the programs keep open.
bool databaseKind(const QString& name)
{
    // The name only nominates a file: copyFile also checks its first bytes, so a .tmp that is no
    // database is copied byte for byte.
    return name == QLatin1String("flist.dat") || name == QLatin1String("tkdt6.tkb") || name.endsWith(QLatin1String(".tmp"));
}

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// Who has the record document at path open: the users and open times of
// its lock file's lines, or velk6's line for it in fopen.use; nullopt when
// nobody has. A restore over an open document would be written over again
// by the holder's next save, without a word to anyone. The line of a repair
// that was killed holds nothing: it goes first, with what that repair left.
std::optional<QString> documentHolder(const QString& path, const QString& programFolder)
{
    const QString lockPath = common::lockFilePath(path);
    if (QFileInfo::exists(lockPath) && !common::clearKilledRepairs(path, programFolder).fileGone) {
        const common::LockFileRead lock = common::readLockFile(lockPath, 1000);
        QStringList holders;
        for (QString line : lock.lines) {
            line.remove(QChar(1));
            if (!line.trimmed().isEmpty())
                holders << line.trimmed();
        }
        // The lock file's presence alone counts as held: with no usable line, the answer is the
        // read error or else the lock file's path.
        if (holders.isEmpty())
            holders << (lock.error.isEmpty() ? lockPath : lock.error);
        return holders.join(QStringLiteral("，"));
    }
    // The first field of a fopen.use line is compared with the lock file's path, not the
    // document's. Both are made absolute and cleaned, so "/d/x/../a" and "/d/a" agree.
    const QString wanted = QDir::cleanPath(QFileInfo(lockPath).absoluteFilePath());
    for (const QStringList& line : common::readOpenDocLines())
        if (!line.isEmpty() && QDir::cleanPath(QFileInfo(line[0]).absoluteFilePath()) == wanted)
            return line.size() > 2 ? QStringLiteral("velk6 ") + line[2] : QStringLiteral("velk6");
    return std::nullopt;
}

} // namespace

std::optional<Mode> parseTransferArgs(const QString& line)
{
    const QString word = line.left(4);
    if (word == QStringLiteral("数据导出"))
        return Mode::Export;
    if (word == QStringLiteral("数据导入"))
        return Mode::Import;
    return std::nullopt;
}

QString modeWord(Mode mode)
{
    return mode == Mode::Export ? QStringLiteral("数据导出") : QStringLiteral("数据导入");
}

// The position in this table is the type number: kReportType, kOptionsType and kHistoryType index
// into it, so a row moved or inserted means changing them too. The pattern finds the main file
// only; the *.rdsl, *.top and *.cp in the tips come from twinOf and typeEntries.
const std::array<DataType, kTypeCount> kDataTypes = {{
    {"常用文档列表", "flist.dat", "flist.dat"},
    {"记录文档", "*.rcdf", "*.rcdf"},
    {"报表", "*.xlsx", "*.xlsx , *.rdsl"},
    {"打印任务", "*.plan", "*.plan"},
    {"选项.方案", "Options.dat", "选项Options.dat , 非自动计算方案*.cp"},
    {"货主列表", "sqr.dat", "sqr.dat"},
    {"地点列表", "sqd.dat", "sqd.dat"},
    {"备用列表", "by.dat", "by.dat"},
    {"船名列表", "ship*.dat", "ship*.dat"},
    {"品名列表", "oil*.dat", "oil*.dat"},
    {"姓名列表", "name.dat", "name.dat"},
    {"流量计名列表", "flowmeter*.dat", "flowmeter*.dat"},
    {"管线名列表", "pipeline*.dat", "pipeline*.dat"},
    {"文档历史缓存", "*.tmp", "*.tmp , *.top"},
    {"工作手册", "工作手册.txt", "工作手册.txt"},
    {"自定义查询", "sqlbench.dat", "sqlbench.dat"},
    {"对话记录", "对话记录.txt", "对话记录.txt"},
    {"管线容积表", "gxdat.dat", "gxdat.dat"},
    {"车船容积表", "*.cc.dat", "*.cc.dat"},
    {"罐容积表", "tkdt6.tkb", "tkdt6.tkb"},
}};

QStringList matchingFiles(const QString& folder, const QString& pattern, Qt::CaseSensitivity cs)
{
    QStringList out;
    QList<Wildcard> patterns;
    for (const QString& p : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        patterns.append(Wildcard(p, cs));
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& f : files) {
        if (f.isHidden() || !f.isFile())
            continue;
        const QString name = f.fileName();
        // Stops at the first pattern that fits, so a name fitting two of them is listed once.
        for (const Wildcard& p : patterns)
            if (p.matches(name)) {
                out << name;
                break;
            }
    }
    return out;
}

QString twinOf(const QString& entry)
{
    // The dot stays: "a.xlsx" less 4 characters is "a.", giving "a.rdsl"; below, "3.tmp" less 3
    // gives "3.top".
    if (entry.endsWith(QLatin1String(".xlsx")))
        return entry.chopped(4) + QStringLiteral("rdsl");
    if (entry.endsWith(QLatin1String(".tmp")))
        return entry.chopped(3) + QStringLiteral("top");
    return {};
}

QStringList typeEntries(int type, const QString& folder)
{
    QStringList out;
    // The type is used as an index unchecked; it must lie in 0 to kTypeCount - 1.
    for (const QString& name : matchingFiles(folder, QString::fromUtf8(kDataTypes[size_t(type)].pattern))) {
        if (type == kReportType || type == kHistoryType) {
            const QFileInfo twin(folder + QLatin1Char('/') + twinOf(name));
            if (!twin.isFile())
                continue;
        }
        out << name;
    }
    if (type == kOptionsType)
        out << matchingFiles(folder, QStringLiteral("*.cp"));
    return out;
}

bool clearedWithType(int type, const QString& entry, const QStringList& matches)
{
    // The options pattern finds Options.dat alone, so matches lacks the *.cp that typeEntries
    // added; they are known by their ending instead.
    return matches.contains(entry) || (type == kOptionsType && entry.endsWith(QLatin1String(".cp")));
}

std::optional<QString> copyFile(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    // The source is opened before anything is made beside the target, so a missing source ends
    // here.
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return text::fileErrorText(errno, from, true);
    char head[16] = {};
    // pread leaves the file position at 0, so copyFrom below still starts at the first byte. A
    // failed read gives -1, which is taken as an empty head and so as no database.
    const ssize_t headSize = ::pread(in, head, sizeof head, 0);
    text::FileBeside out(to);
    out.deferSync();   // thousands of files: the file system writes them back in its time
    bool written = out.error() == 0;
    if (written && databaseKind(fileName(from)) && db::looksLikeSqlite(QByteArray(head, int(std::max<ssize_t>(headSize, 0))))) {
        // A consistent image: read under SQLite's shared lock, so no writer
        // commits halfway through the copy.
        ::close(in);
        // The descriptor had to be closed first: under POSIX, closing any descriptor of a file
        // drops the process's record locks on it, SQLite's shared lock included.
        const db::Result<QByteArray> image = db::databaseImage(from);
        if (!image)
            return image.error().message();
        written = out.write(*image);
    } else {
        if (written)
            written = out.copyFrom(in);
        // close may overwrite errno, so the copy's own value is kept across it.
        const int err = errno;
        ::close(in);
        errno = err;
    }
    if (!written)
        return text::fileErrorText(out.error(), to);
    // The rename runs only after finish succeeded; otherwise the old target stays in place.
    if (!out.finish() || !out.replace())
        return text::fileErrorText(out.error(), to);
    return std::nullopt;
}

CopyResult copyEntries(Mode mode, const QString& programFolder, const QString& otherFolder, const QStringList& entries)
{
    CopyResult r;
    // Starts from the full count and loses one per failed entry, not per file: 5 entries with 2
    // failed give 3, even if a twin failed as well.
    r.copied = int(entries.size());
    const QString& source = mode == Mode::Export ? programFolder : otherFolder;
    const QString& target = mode == Mode::Export ? otherFolder : programFolder;
    const QString verb = mode == Mode::Export ? QStringLiteral("导出失败，") : QStringLiteral("导入失败，");
    for (const QString& entry : entries) {
        QStringList files {entry};
        if (const QString twin = twinOf(entry); !twin.isEmpty())
            files << twin;
        std::optional<QString> failed;
        QString failedName;
        // A file another program holds (an open document's working copy, the
        // tank database in use) is never replaced, nor is its twin.
        const QString targetEntry = target + QLatin1Char('/') + entry;
        std::optional<QString> holder;
        // Only an import checks for holders. documentHolder is asked only when fileHeld says no,
        // and either refusal skips the whole loop below, twin included.
        if (mode == Mode::Import && common::fileHeld(targetEntry)) {
            failed = text::fileErrorText(EBUSY, targetEntry);
            failedName = entry;
        } else if (mode == Mode::Import && (holder = documentHolder(targetEntry, programFolder))) {
            failed = text::errorDescription(75) + QStringLiteral("：") + targetEntry
                + QStringLiteral("（该文档已被下列用户打开：") + *holder + QStringLiteral("）");
            failedName = entry;
        } else {
            for (const QString& f : files) {
                const std::optional<QString> e = copyFile(source + QLatin1Char('/') + f, target + QLatin1Char('/') + f);
                // Keeps the first error but goes on: if a.xlsx fails, a.rdsl is still copied and
                // the line names a.xlsx.
                if (e && !failed) {
                    failed = e;
                    failedName = f;
                }
            }
        }
        // The two values add up to 3 when both files are in the list, which makes the three cases
        // of reloadQuestion. This counts on each name being listed once.
        if (mode == Mode::Import) {
            if (entry == QLatin1String("flist.dat"))
                r.reloadFlags += 1;
            else if (entry == QLatin1String("Options.dat"))
                r.reloadFlags += 2;
        }
        if (failed) {
            r.failures += QStringLiteral("“") + failedName + QStringLiteral("”") + verb + *failed + QChar(10);
            --r.copied;
        }
    }
    return r;
}

QString reloadQuestion(int flags)
{
    switch (flags) {
    case 1: return QStringLiteral("导入了常用文档列表，是否立即更新？");
    case 2: return QStringLiteral("导入了选项设置，是否立即更新？");
    case 3: return QStringLiteral("导入了常用文档列表、选项设置，是否立即更新？");
    default: return {};
    }
}

QString transferClosed(int answer, int flags)
{
    // The product still tells answer and flags apart: 6 gives 6, 12 or 18, and 7 gives 7, 14 or 21
    // for flags 1 to 3.
    const QString code = answer > 0 && flags > 0 ? QString::number(answer * flags) : QString();
    return QString(QChar(4)) + code;
}

} // namespace safekeep
