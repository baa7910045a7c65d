#pragma once
// VB sequential files in code page 936: Input #, Line Input #, Print #, Write #.
// Lines end with CR LF on write; on read a CR LF or a lone CR ends a line and
// a lone LF does not (it stays in the text).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace text {

// A whole file's bytes, read as readGbkFile reads them.
struct FileBytes {
    bool ok = false;
    QByteArray bytes;
    int errorNumber = 0;           // when !ok: 53 not found, 70 no permission, 75 other
    QString error;                 // when !ok: description and path
};
FileBytes readFileBytes(const QString& path);

// A whole GBK text file read into memory.
struct GbkFile {
    bool ok = false;
    QString text;
    int badSequences = 0;          // byte sequences GBK cannot map (each became U+FFFD)
    qsizetype firstBadOffset = -1; // byte offset of the first of them
    int errorNumber = 0;           // when !ok: 53 not found, 70 no permission, 75 other
    QString error;                 // when !ok: description and path
};
GbkFile readGbkFile(const QString& path);

class SeqReader {
public:
    SeqReader() = default;
    explicit SeqReader(QByteArray bytes);
    // Reads the whole file; false with error() set when it cannot be read.
    bool open(const QString& path);
    const QString& error() const { return m_error; }
    int errorNumber() const { return m_errorNumber; }
    int badSequences() const { return m_bad; }     // GBK sequences replaced on decoding
    const QString& text() const { return m_text; }

    bool atEnd() const;
    // Line Input #: the next line without its line end. VbError(62) at the end.
    QString lineInput();
    // Input #: the next item; items end at a comma or a line end (CR LF, CR
    // or LF), a quoted item keeps its commas and line ends, blanks around
    // unquoted items are dropped, blank lines between items are skipped.
    // VbError(62) when no item is left.
    QString input();

private:
    QString m_text;
    qsizetype m_pos = 0;
    bool m_afterComma = false;
    QString m_error;
    int m_errorNumber = 0;
    int m_bad = 0;
};

class SeqWriter {
public:
    // Print #: the text followed by CR LF.
    void printLine(const QString& s);
    // Print # with a trailing ";": the text without a line end.
    void print(const QString& s);
    // Write #: items quoted (texts) or bare (numbers, as numberText), comma-separated, CR LF.
    // An empty `quoted` quotes every item.
    void writeItems(const QStringList& items, const QList<bool>& quoted = {});
    const QByteArray& bytes() const { return m_bytes; }
    int unmappable() const { return m_unmappable; }  // characters written as "?"

    // Replaces the file at path with the bytes: written beside it and renamed
    // over, so a failed write never truncates the old file.
    bool save(const QString& path, QString* error = nullptr) const;
    // Appends the bytes to the file with one write on an append-only descriptor.
    bool append(const QString& path, QString* error = nullptr) const;

private:
    QByteArray m_bytes;
    int m_unmappable = 0;
};

// The description of a failed file operation as the system words it:
// "<runtime text>：<path>（<system reason>）", for an errno of reading or
// writing.
QString fileErrorText(int err, const QString& path, bool reading = false);

// Writes bytes to path through FileBeside. The old file is untouched on failure.
bool replaceFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The temporary file of FileBeside is ".<name>.<host>.<pid>-<k>.<suffix>"
// beside the target: the host and the process that write it. This host's name
// as it stands there (letters, digits, "-" and "_").
QByteArray hostToken();
// Whether the process `pid` of this host no longer runs (a number no process
// can have counts as gone).
bool processGone(qint64 pid);
// Makes a new empty file named as FileBeside names its temporary file beside
// `target` (its folder, its name), for a scratch file that the sweeps below
// must know should this process be killed. Answers the file's path, or an
// empty text and *error the errno.
QString makeTempBeside(const QString& target, const QString& suffix = QStringLiteral("tmp"), int* error = nullptr);
// Removes from `folder` the temporary files of FileBeside whose writer ended
// before it put them in place: at once those of this host whose process is
// gone, and those of other hosts (and of the older name without a host) only
// when nothing wrote them for `staleSeconds` and the file they were to
// replace stands beside them. A database's journal left beside such a file
// ("-journal" after its name) goes with it. Answers how many went.
int removeLeftTemps(const QString& folder, int staleSeconds = 600);

// The one writer of "a new file beside the target, then renamed over it":
// written in pieces, flushed to the disk (file and folder), given the old
// file's mode. A symbolic link (or a chain of them) is followed: the file it
// names is replaced, never the link itself; a link to a missing file makes
// that file. The target is untouched until replace() or placeNew(); the new
// file is removed unless it took the target's place.
// error() is the errno of the first failure (0 while all went well).
class FileBeside {
public:
    explicit FileBeside(const QString& target, const QString& suffix = QStringLiteral("tmp"));
    ~FileBeside();
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;

    int error() const { return m_error; }
    void setError(int err) { if (m_error == 0) m_error = err; }
    // For a batch of many files (a backup copy): finish() and replace()
    // leave the writing back to the file system, as a plain copy does. The
    // rename stays atomic: the target is the old file or the whole new one.
    void deferSync() { m_deferSync = true; }
    // For a small file that others read while this program works (a lock
    // file, a list of openings): put in place without waiting for the disk;
    // a thread of its own then flushes the file and its folder.
    void syncLater() { m_deferSync = m_syncLater = true; }
    // For a writer that orders the flush of the folder with what it writes
    // next (the save of a document, whose history follows it): the file is
    // flushed before it takes the target's place as always, and replace()
    // leaves the folder to the writer's flushFolderOf(targetFile()).
    void leaveFolderFlush() { m_leaveFolder = true; }
    bool write(const char* data, qint64 size);
    // The open new file, for a writer that seeks in it (-1 once finished).
    int handle() const { return m_fd; }
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Writes what is left of an open file descriptor, from its offset to its
    // end (in the kernel where the file systems allow it).
    bool copyFrom(int fd);
    // Gives the file the old file's mode, flushes and closes it.
    bool finish();
    // Renames the finished file over the target and flushes the folder.
    bool replace();
    // Puts the finished file in place only when no file of the target's name
    // exists (a hard link, so "missing, then made" is one step); error() is
    // EEXIST when one does. Where the file system has no hard links (link(2)
    // answers EPERM, EXDEV, ENOTSUP or ENOSYS) the name is taken by an exclusive create and the finished file renamed over it
    // (a reader in between sees an empty file, never a cut-off one). Flushes
    // the folder.
    bool placeNew();

    // The file that replace() or placeNew() writes: the target, its links followed.
    QString targetFile() const;

private:
    bool put(bool onlyNew);
    bool putNew();
    void syncFolder() const;

    QByteArray m_real, m_dir, m_temp;
    bool m_existed = false;
    unsigned m_mode = 0;
    int m_fd = -1;
    int m_error = 0;
    bool m_created = false;
    bool m_done = false;
    bool m_deferSync = false;
    bool m_syncLater = false;
    bool m_leaveFolder = false;
};
// Flushes the folder that holds path's name, so that a name put there
// survives a power failure.
void flushFolderOf(const QString& path);

// Appends bytes with one write(2) on an O_APPEND descriptor (creates the file).
bool appendToFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// The text in GBK through replaceFileAtomically; *unmappable counts the "?".
bool writeGbkFile(const QString& path, const QString& text, QString* error = nullptr,
                  int* unmappable = nullptr);

} // namespace text
