/*
 * Reads and writes GBK text files as a whole and replaces files by renaming a finished one over
 * them. Input goes from readFileBytes through decodeGbk into SeqReader, which walks the decoded
 * text; SeqWriter gathers encoded bytes in memory until save or append. FileBeside is used in the
 * order write or copyFrom, finish, then replace or placeNew, and its first errno blocks the later
 * steps. The temporary names from openTempBeside carry host and pid, which removeLeftTemps parses
 * to find what ended processes left.
 */
#include "platform/text/seqfile.h"

#include "platform/text/gbk.h"
#include "platform/text/syserror.h"
#include "platform/text/vberror.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <thread>
#include <vector>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace text {

namespace {

// ENOENT on reading means the file is missing (53); a write creates its file, so there it points
// to the folder (76).
int errorNumberOf(int err, bool reading)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return reading ? 53 : 76;
    case EACCES:
    case EPERM:
    case EROFS:
        return 70;
    case ENOSPC:
    case EDQUOT:
        return 61;
    default:
        return 75;
    }
}

QString errorText(int number, const QString& path, int err)
{
    // arg() with three texts fills the places in one pass, so a path that contains "%3" is left as
    // it is.
    return QStringLiteral("%1：%2（%3）")
        .arg(errorDescription(number), path, text::systemErrorText(err));
}

} // namespace

QString fileErrorText(int err, const QString& path, bool reading)
{
    return errorText(errorNumberOf(err, reading), path, err);
}

namespace {

bool fail(QString* error, const QString& path, int err, bool reading = false)
{
    if (error)
        *error = errorText(errorNumberOf(err, reading), path, err);
    return false;
}

bool writeAll(int fd, const char* data, qsizetype size)
{
    // write may take less than it is given: after 60 of 100 bytes the next turn starts 60 further
    // on with 40 left. On false, errno still tells the caller why.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

inline bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }
inline bool isLineEnd(QChar c) { return c == u'\r' || c == u'\n'; }

} // namespace

// ---------------------------------------------------------------------------

FileBytes readFileBytes(const QString& path)
{
    FileBytes r;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    int err = 0;
    // Opening a folder for reading succeeds, so the folder is recognised by fstat; EISDIR then
    // gives number 75. errno is saved at once because the close below may change it.
    if (fd < 0)
        err = errno;
    else if (::fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    QByteArray bytes;
    if (err == 0) {
        if (st.st_size > 0)
            bytes.reserve(qsizetype(st.st_size));
        // Reads until read answers 0, not up to st_size: the file may grow meanwhile, and files
        // such as those in /proc report a size of 0.
        char buf[65536];
        while (true) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                err = errno;
                break;
            }
            if (n == 0)
                break;
            bytes.append(buf, n);
        }
    }
    if (fd >= 0)
        ::close(fd);
    if (err != 0) {
        r.errorNumber = errorNumberOf(err, true);
        r.error = errorText(r.errorNumber, path, err);
        return r;
    }
    r.ok = true;
    r.bytes = std::move(bytes);
    return r;
}

GbkFile readGbkFile(const QString& path)
{
    GbkFile r;
    FileBytes f = readFileBytes(path);
    if (!f.ok) {
        r.errorNumber = f.errorNumber;
        r.error = std::move(f.error);
        return r;
    }
    // Bytes that cannot be decoded do not fail the read: ok is true and the caller judges by
    // badSequences.
    GbkDecoded d = decodeGbk(f.bytes);
    r.ok = true;
    r.text = std::move(d.text);
    r.badSequences = d.badSequences;
    r.firstBadOffset = d.firstBadOffset;
    return r;
}

// ---------------------------------------------------------------------------

SeqReader::SeqReader(QByteArray bytes)
{
    GbkDecoded d = decodeGbk(bytes);
    m_text = std::move(d.text);
    m_bad = d.badSequences;
}

bool SeqReader::open(const QString& path)
{
    GbkFile f = readGbkFile(path);
    // A reader can be opened again, as position, comma state and the former error are overwritten.
    // After a failure the text is empty, so atEnd() holds at once.
    m_pos = 0;
    m_afterComma = false;
    m_text = std::move(f.text);
    m_bad = f.badSequences;
    m_error = f.error;
    m_errorNumber = f.errorNumber;
    return f.ok;
}

bool SeqReader::atEnd() const
{
    return m_pos >= m_text.size();
}

QString SeqReader::lineInput()
{
    if (atEnd())
        throw VbError(62);
    const qsizetype start = m_pos;
    // From "a\nb\r\nc" the first call gives "a\nb" and the second "c": the search stops at CR
    // alone, and an LF right after it belongs to the same line end.
    const qsizetype cr = m_text.indexOf(u'\r', m_pos);
    if (cr < 0) {
        m_pos = m_text.size();
        return m_text.sliced(start);
    }
    m_pos = cr + 1;
    if (m_pos < m_text.size() && m_text[m_pos] == u'\n')
        ++m_pos;
    m_afterComma = false;
    return m_text.sliced(start, cr - start);
}

// A comma promises one more item, even an empty one, and m_afterComma carries that promise to the
// next call. From "1," the calls give "1", then an empty text, then VbError(62). In "1,\r\n2" the
// line end closes an empty item instead of being skipped, so the items are "1", "" and "2".
QString SeqReader::input()
{
    const qsizetype n = m_text.size();
    // Blanks before the item; line ends too, unless a comma came just before.
    while (m_pos < n && (isBlank(m_text[m_pos]) || (!m_afterComma && isLineEnd(m_text[m_pos]))))
        ++m_pos;
    if (m_pos >= n && !m_afterComma)
        throw VbError(62);
    m_afterComma = false;

    QString item;
    if (m_pos < n && m_text[m_pos] == u'"') {
        // The next quote ends the item, and without one the item runs to the end of the text. From
        // "a,b" x,3 with the quotes as shown, the items are a,b and 3.
        const qsizetype close = m_text.indexOf(u'"', m_pos + 1);
        const qsizetype end = close < 0 ? n : close;
        item = m_text.sliced(m_pos + 1, end - m_pos - 1);
        m_pos = close < 0 ? n : close + 1;
        // Whatever stands between the closing quote and the delimiter is dropped.
        while (m_pos < n && m_text[m_pos] != u',' && !isLineEnd(m_text[m_pos]))
            ++m_pos;
    } else {
        const qsizetype start = m_pos;
        while (m_pos < n && m_text[m_pos] != u',' && !isLineEnd(m_text[m_pos]))
            ++m_pos;
        qsizetype end = m_pos;
        while (end > start && isBlank(m_text[end - 1]))
            --end;
        item = m_text.sliced(start, end - start);
    }
    // Takes one delimiter, with CR LF counting as one, so that the next call starts right behind
    // it.
    if (m_pos < n) {
        if (m_text[m_pos] == u',') {
            m_afterComma = true;
            ++m_pos;
        } else if (m_text[m_pos] == u'\r') {
            ++m_pos;
            if (m_pos < n && m_text[m_pos] == u'\n')
                ++m_pos;
        } else {
            ++m_pos;   // LF
        }
    }
    return item;
}

// ---------------------------------------------------------------------------

void SeqWriter::print(const QString& s)
{
    int missing = 0;
    m_bytes += toGbk(s, &missing);
    m_unmappable += missing;
}

void SeqWriter::printLine(const QString& s)
{
    print(s);
    m_bytes += "\r\n";
}

void SeqWriter::writeItems(const QStringList& items, const QList<bool>& quoted)
{
    QString line;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            line += u',';
        // Where `quoted` is shorter than `items`, the rest stays bare: items a and 1 with {true}
        // give "a",1.
        const bool q = quoted.isEmpty() || (i < quoted.size() && quoted[i]);
        if (q)
            line += u'"' + items[i] + u'"';
        else
            line += items[i];
    }
    printLine(line);
}

bool SeqWriter::save(const QString& path, QString* error) const
{
    return replaceFileAtomically(path, m_bytes, error);
}

// The buffer is kept, so a second append adds the same bytes again.
bool SeqWriter::append(const QString& path, QString* error) const
{
    return appendToFile(path, m_bytes, error);
}

// ---------------------------------------------------------------------------

namespace {

// The file a name stands for: symbolic links followed one by one (a relative
// link counts from the folder of the link), up to a missing name or a file
// that is no link. ELOOP in *err for a chain that does not end.
QByteArray followLinks(QByteArray path, int* err)
{
    // A failing readlink is the normal way out: the path is no link, or nothing is there. For a
    // link /d/l that holds "e/f" the next path is "/d/e/f".
    for (int hops = 0; hops < 40; ++hops) {
        char buf[4096];
        const ssize_t n = ::readlink(path.constData(), buf, sizeof buf);
        if (n < 0)
            return path;
        QByteArray to(buf, n);
        if (!to.startsWith('/'))
            to.prepend(path.left(path.lastIndexOf('/') + 1));
        path = to;
    }
    *err = ELOOP;
    return path;
}

// Flushes what path names (a file or a folder) as far as it can be opened.
void syncPath(const QByteArray& path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Creates ".<name>.<host>.<pid>-<k>.<suffix>" in dir, a name no one else
// uses; answers the descriptor (open for writing) or -1 and errno.
int openTempBeside(const QByteArray& dir, const QByteArray& name, const QByteArray& suffix, QByteArray* path)
{
    // The counter is shared by the threads, so two writers of one target get different names.
    // O_EXCL catches a file left by an earlier process with the same pid, and the next number is
    // tried.
    static std::atomic<unsigned> counter{0};
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        *path = dir + "/." + name + '.' + hostToken() + '.' + QByteArray::number(::getpid()) + '-'
                + QByteArray::number(counter.fetch_add(1)) + '.' + suffix;
        fd = ::open(path->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    return fd;
}

} // namespace

// A dot becomes "_", so "my.pc" gives "my_pc" and the token stays one field between the dots of a
// temporary name. The limit of 64 matches what the sweep patterns accept. It is computed once, so
// a changed host name does not alter it during a run.
QByteArray hostToken()
{
    static const QByteArray token = [] {
        char buf[256] = {};
        QByteArray t;
        if (::gethostname(buf, sizeof buf - 1) == 0)
            t = QByteArray(buf);
        for (char& c : t)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
                c = '_';
        t.truncate(64);
        return t.isEmpty() ? QByteArray("localhost") : t;
    }();
    return token;
}

bool processGone(qint64 pid)
{
    // Signal 0 only probes. EPERM means the process exists but belongs to someone else, so ESRCH
    // alone counts as gone. The range check comes first because kill takes 0 and negative numbers
    // as process groups.
    return pid <= 0 || pid > INT32_MAX || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
}

int removeLeftTemps(const QString& folder, int staleSeconds)
{
    // ".<name>.<host>.<pid>-<k>.<suffix>"; in the older form without a host the
    // last extension of the name stands where the host does. A scratch file
    // used as a database may have its journal beside it.
    static const QRegularExpression pattern(
        QStringLiteral("^\\.(.+)\\.([A-Za-z0-9_-]{1,64})\\.(\\d{1,10})-\\d+\\.(?:saving|tmp|tmp-journal)$"));
    const QDir dir(folder);
    const QString host = QString::fromLatin1(hostToken());
    const QDateTime before = QDateTime::currentDateTime().addSecs(-staleSeconds);
    int removed = 0;
    // The pattern alone picks the files: a listing by name filters would
    // compile a pattern of each filter at every call, most of a sweep's time.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& f : entries) {
        const QRegularExpressionMatch m = pattern.match(f.fileName());
        if (!m.hasMatch() || f.isSymLink())
            continue;
        // ".a.txt.pc.42-0.tmp" gives the name "a.txt", the host "pc" and the pid 42. The older
        // ".a.txt.42-0.tmp" gives "a" and "txt", which the second dir.exists below joins to
        // "a.txt" again.
        const qint64 pid = m.captured(3).toLongLong();
        bool left;
        if (m.captured(2) == host) {
            // Files of a running process stay however old they are, those of this process
            // included.
            left = processGone(pid);
        } else {
            // Another host's, or the older form: only beside the file it was
            // to replace (a hidden file of the user's that merely looks like
            // one stays), and only when nobody wrote it for a while.
            const QString name = m.captured(1);
            left = f.lastModified() <= before
                   && (dir.exists(name) || dir.exists(name + u'.' + m.captured(2)));
        }
        if (left && QFile::remove(f.filePath()))
            ++removed;
    }
    return removed;
}

FileBeside::FileBeside(const QString& target, const QString& suffix)
{
    // The links are resolved before the temporary is made, so it lies in the real file's folder
    // and the rename does not leave that folder. The absolute path ensures there is a slash to
    // split at.
    m_real = followLinks(QFile::encodeName(QFileInfo(target).absoluteFilePath()), &m_error);
    const qsizetype slash = m_real.lastIndexOf('/');
    m_dir = slash > 0 ? m_real.left(slash) : QByteArray("/");
    if (m_error != 0)
        return;

    struct stat old;
    m_existed = ::stat(m_real.constData(), &old) == 0;
    if (m_existed && S_ISDIR(old.st_mode)) {
        m_error = EISDIR;
        return;
    }
    // Keeps the permission, setuid, setgid and sticky bits and drops the file type.
    m_mode = m_existed ? (old.st_mode & 07777) : 0;

    m_fd = openTempBeside(m_dir, m_real.mid(slash + 1), QFile::encodeName(suffix), &m_temp);
    if (m_fd < 0)
        m_error = errno;
    m_created = m_fd >= 0;
}

// Unlike FileBeside, this does not follow links, and no destructor removes the file: that is left
// to the caller.
QString makeTempBeside(const QString& target, const QString& suffix, int* error)
{
    const QFileInfo info(target);
    QByteArray path;
    const int fd = openTempBeside(QFile::encodeName(info.absolutePath()), QFile::encodeName(info.fileName()),
                                  QFile::encodeName(suffix), &path);
    if (fd < 0) {
        if (error)
            *error = errno;
        return {};
    }
    ::close(fd);
    return QFile::decodeName(path);
}

FileBeside::~FileBeside()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Once put in place, the file no longer has its temporary name; until then an abandoned object
    // takes its file with it.
    if (m_created && !m_done)
        ::unlink(m_temp.constData());
}

QString FileBeside::targetFile() const
{
    return QFile::decodeName(m_real);
}

bool FileBeside::write(const char* data, qint64 size)
{
    // Writing belongs before finish(): afterwards m_fd is -1, so a write of one byte or more
    // records EBADF and replace() refuses.
    if (m_error != 0)
        return false;
    if (!writeAll(m_fd, data, size))
        m_error = errno;
    return m_error == 0;
}

bool FileBeside::copyFrom(int fd)
{
    if (m_error != 0)
        return false;
    for (;;) {
        // With null offsets the call moves the offsets of both descriptors, so after a partial
        // copy the buffered loop below goes on where the kernel stopped.
        const ssize_t n = ::copy_file_range(fd, nullptr, m_fd, nullptr, size_t(1) << 30, 0);
        if (n > 0)
            continue;
        if (n == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            break;
        // No copy in the kernel between these files: through a buffer.
        static thread_local std::vector<char> buffer(size_t(1) << 18);
        for (;;) {
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got == 0)
                return true;
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (!writeAll(m_fd, buffer.data(), got)) {
                m_error = errno;
                return false;
            }
        }
        break;
    }
    // A failure must not leave m_error at 0, which the other methods take for success.
    m_error = errno != 0 ? errno : EIO;
    return false;
}

bool FileBeside::finish()
{
    if (m_fd < 0)
        return false;
    // The mode is set before fsync so that the flush covers it too.
    if (m_error == 0 && m_existed && ::fchmod(m_fd, mode_t(m_mode)) != 0)
        m_error = errno;
    if (m_error == 0 && !m_deferSync && ::fsync(m_fd) != 0)
        m_error = errno;
    const int fd = m_fd;
    // Cleared first, so the destructor does not close a number that another thread may have been
    // given since. close can still report a failed write, so its result counts.
    m_fd = -1;
    if (::close(fd) != 0 && m_error == 0)
        m_error = errno;
    return m_error == 0;
}

void FileBeside::syncFolder() const
{
    // Makes the new name durable; a failure here leaves a complete file.
    syncPath(m_dir, O_RDONLY | O_DIRECTORY);
}

void flushFolderOf(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    const qsizetype slash = file.lastIndexOf('/');
    // "/d/a" gives "/d", "/a" gives "/" and a bare "a" gives ".".
    syncPath(slash > 0 ? file.left(slash) : slash == 0 ? QByteArray("/") : QByteArray("."), O_RDONLY | O_DIRECTORY);
}

bool FileBeside::replace()
{
    return put(false);
}

bool FileBeside::placeNew()
{
    return put(true);
}

namespace {
// The file as the path now names it (a later version is as good), then the
// folder that holds its name.
void syncInBackground(const QByteArray& file, const QByteArray& folder)
{
    // Captures copies, because the thread may outlive the FileBeside that started it.
    std::thread([file, folder] {
        // Another file may bear the name by now: O_NOFOLLOW refuses a link, and O_NONBLOCK keeps
        // the open from waiting on a FIFO.
        syncPath(file, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
        syncPath(folder, O_RDONLY | O_DIRECTORY);
    }).detach();
}

// EEXIST is not among these, so a taken name ends placeNew() instead of starting its fallback.
bool noHardLinks(int err)
{
    return err == EPERM || err == ENOTSUP || err == ENOSYS || err == EOPNOTSUPP || err == EXDEV;
}
} // namespace

bool FileBeside::put(bool onlyNew)
{
    // A descriptor still open means finish() has not run, and an incomplete file must not take the
    // target's place.
    if (m_error != 0 || m_fd >= 0 || !m_created)
        return false;
    if (onlyNew ? !putNew() : ::rename(m_temp.constData(), m_real.constData()) != 0) {
        // putNew() may have stored its errno already; otherwise errno still belongs to the call
        // that failed.
        if (m_error == 0)
            m_error = errno;
        return false;
    }
    m_done = true;
    // By default the folder is flushed before returning. syncLater() hands file and folder to a
    // thread; deferSync() or leaveFolderFlush() alone flushes nothing here.
    if (!m_deferSync && !m_leaveFolder)
        syncFolder();
    else if (m_syncLater)
        syncInBackground(m_real, m_dir);
    return true;
}

bool FileBeside::putNew()
{
    // link fails when the name exists, where rename would replace the file.
    if (::link(m_temp.constData(), m_real.constData()) == 0) {
        ::unlink(m_temp.constData());
        return true;
    }
    if (!noHardLinks(errno))
        return false;
    // No hard links here: the name is taken by an exclusive create, then the
    // finished file is renamed over that empty one.
    const int made = ::open(m_real.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (made < 0)
        return false;
    ::close(made);
    if (::rename(m_temp.constData(), m_real.constData()) != 0) {
        // Saved before the unlink, which may change errno.
        m_error = errno;
        ::unlink(m_real.constData());   // the empty file made just now
        return false;
    }
    return true;
}

bool replaceFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    FileBeside file(path);
    // The first step that fails ends the chain, and the temporary goes when `file` leaves scope.
    if (!file.write(bytes.constData(), bytes.size()) || !file.finish() || !file.replace())
        return fail(error, path, file.error());
    return true;
}

bool appendToFile(const QString& path, const QByteArray& bytes, QString* error)
{
    // Works on the file itself, so bytes written before a failure stay in it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(error, path, errno);
    int err = 0;
    if (!writeAll(fd, bytes.constData(), bytes.size()))
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    return err == 0 || fail(error, path, err);
}

bool writeGbkFile(const QString& path, const QString& text, QString* error, int* unmappable)
{
    // The text is encoded before the file is touched, so the count is filled in even when the
    // write fails.
    return replaceFileAtomically(path, toGbk(text, unmappable), error);
}

} // namespace text
