/*
 * Splits a record document into header fields and database image, and joins them again. Opening
 * runs through readHeader, which leaves the file positioned at the image's first byte;
 * extractImage tells the kind of image from its first bytes, builds it in a temporary file and
 * renames that to the working copy. Saving goes the other way: headerCopyBytes first, then the
 * pages withConsistentImage hands over chunk by chunk. ContainerHeader is what passes between the
 * two directions, and failures travel back as Status or Result values carrying a message and a
 * detail.
 */
#include "platform/db/container.h"
#include "platform/db/errordetail.h"
#include "platform/db/jetdocument.h"
#include "platform/db/jetreader.h"

#include "platform/db/connection.h"
#include "platform/db/connectionimpl.h"
#include "platform/text/gbk.h"
#include "platform/text/seqfile.h"
#include "platform/text/vbconv.h"
#include "platform/text/syserror.h"
#include "platform/text/vberror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <cerrno>

namespace db {

namespace {

constexpr qint64 kChunk = 4 << 20;
// The length 16 is given outright because the closing NUL belongs to the magic; a length taken
// from the C string would stop before it.
const QByteArray kSqliteMagic("SQLite format 3\0", 16);

Error notRecord(const QString& path, const QString& why)
{
    return Error::make(err::ContainerNotRecord, QStringLiteral("这不是VELK记录文件,无法打开：\n") + path, why);
}

// A file with the tag whose header length is no number or runs past the end.
Error damagedHeader(const QString& path, const QString& why)
{
    return Error::make(err::ContainerDamagedHeader, QStringLiteral("VELK记录文件的文档头已损坏,无法打开：\n") + path, why);
}

Error ioError(const QString& path, const QString& why)
{
    return Error::make(err::ContainerIo, QStringLiteral("文件读写错误：") + path, why);
}

Error ioError(const QString& path, const text::FileBeside& file)
{
    return ioError(path, text::systemErrorText(file.error()));
}

// Parses the length field: decimal digits with blanks around them.
std::optional<qint64> lengthField(const QByteArray& field)
{
    const QByteArray t = field.trimmed();
    // Twelve digits at most keep n far inside qint64, so the multiplication below cannot overflow.
    // A field of blanks alone counts as no number, not as 0.
    if (t.isEmpty() || t.size() > 12)
        return std::nullopt;
    qint64 n = 0;
    for (char c : t) {
        // Signs are refused too, so a length is never negative: "120       " gives 120, "-5" and
        // "1 2" give nothing.
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Fills with blanks on the right or cuts, so the result is exactly size bytes either way.
QByteArray padded(const QByteArray& s, int size)
{
    QByteArray b = s.left(size);
    b.append(QByteArray(size - b.size(), ' '));
    return b;
}

// Reads the fixed part and the header of an open file.
Result<ContainerHeader> readHeader(QFile& f, const QString& path)
{
    const QByteArray fixed = f.read(kFixedHeaderSize);
    // The tag is judged before the length: a file of 3 bytes is no record at all, while one of 15
    // bytes that begins with the tag is a record with a damaged header.
    if (fixed.size() < 4 || !fixed.startsWith("velk"))
        return notRecord(path, QStringLiteral("标记不是 velk"));
    if (fixed.size() < kFixedHeaderSize)
        return damagedHeader(path, QStringLiteral("文件短于文件头"));
    const auto n = lengthField(fixed.mid(kTagSize, kLengthSize));
    if (!n)
        return damagedHeader(path, QStringLiteral("文件头长度不是数字"));
    const qint64 size = f.size();
    // Checked before the read below, so a wrong length never asks for a buffer larger than the
    // file. With N = 100 the file needs at least 128 bytes; exactly 128 passes with an image size
    // of 0, which is how a header copy reads.
    if (kFixedHeaderSize + *n + kPasswordSize > size)
        return damagedHeader(path, QStringLiteral("文档头长度超出了文件的长度"));
    ContainerHeader h;
    h.formatTag = fixed.left(kTagSize);
    h.version = versionFromTag(h.formatTag);
    h.headerBytes = f.read(*n);
    h.passwordField = f.read(kPasswordSize);
    // The size was sufficient just above, so a short read here is a failed read or a file that
    // shrank meanwhile. EIO stands in when errno tells nothing.
    if (h.headerBytes.size() != *n || h.passwordField.size() != kPasswordSize)
        return ioError(path, text::systemErrorText(errno != 0 ? errno : EIO));
    h.imageOffset = kFixedHeaderSize + *n + kPasswordSize;
    h.imageSize = size - h.imageOffset;
    return h;
}

// Copies exactly bytes bytes from the present position of from, which the caller must have set. An
// end of file before that count is an error, so a shortened image is never taken for a whole one.
Status copyRange(QFile& from, QIODevice& to, qint64 bytes, const QString& path)
{
    QByteArray buf;
    while (bytes > 0) {
        buf = from.read(std::min(bytes, kChunk));
        if (buf.isEmpty())
            return ioError(path, text::systemErrorText(errno != 0 ? errno : EIO));
        if (to.write(buf) != buf.size())
            return ioError(path, text::systemErrorText(errno != 0 ? errno : EIO));
        bytes -= buf.size();
    }
    return {};
}

// Streams the pages of the database at path to sink under a read lock,
// through SQLite's own file handle (another descriptor on the file would drop
// this process's locks on close).
template <class Sink>
Status withConsistentImage(const QString& path, Sink sink)
{
    Connection conn;
    if (auto st = conn.open(path, Connection::Mode::ReadWrite); !st)
        return st;
    ConnectionImpl& ci = *conn.impl();
    if (auto st = ci.execInternal(QStringLiteral("BEGIN")); !st)
        return st;
    // A plain BEGIN takes no lock yet; this first read does, and the transaction holds it until
    // COMMIT. Without it the pages below could be read while another connection changes them.
    Status result = ci.execInternal(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (result) {
        sqlite3_file* file = nullptr;
        // SQLite lends its handle here and keeps owning it, so it must not be closed. A handle
        // without methods has no open file behind it.
        if (sqlite3_file_control(ci.db(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
            || !file->pMethods) {
            result = ioError(path, QStringLiteral("无法读取数据库文件"));
        } else {
            sqlite3_int64 size = 0;
            if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) {
                result = ioError(path, QStringLiteral("无法读取数据库文件"));
            } else {
                QByteArray buf;
                // Stops at the first failed read or the first failure the sink reports. A file of
                // 10 MiB arrives as chunks of 4, 4 and 2 MiB, in order and without gaps.
                for (sqlite3_int64 off = 0; off < size && result;) {
                    const int n = int(std::min<sqlite3_int64>(kChunk, size - off));
                    buf.resize(n);
                    if (file->pMethods->xRead(file, buf.data(), n, off) != SQLITE_OK)
                        result = ioError(path, QStringLiteral("无法读取数据库文件"));
                    else
                        result = sink(buf);
                    off += n;
                }
            }
        }
    }
    (void)ci.execInternal(QStringLiteral("COMMIT"));
    // Failures inside the transaction also come through the COMMIT above, so the lock is given up
    // before the caller sees the result.
    return result;
}

} // namespace

QString ContainerHeader::headerText() const { return text::fromGbk(headerBytes); }
// Changes the header bytes alone: headerCopyBytes counts the length afresh from them, while
// imageOffset keeps its earlier value.
void ContainerHeader::setHeaderText(const QString& t) { headerBytes = text::toGbk(t); }
// Latin-1 maps each byte to one character, so no byte pair is merged as a GBK decoding would do.
QString ContainerHeader::password() const { return QString::fromLatin1(passwordField); }

QByteArray ContainerHeader::headerCopyBytes() const
{
    QByteArray out = padded(formatTag, kTagSize);
    out += padded(QByteArray::number(headerBytes.size()), kLengthSize);
    out += headerBytes;
    out += passwordField;
    return out;
}

int versionFromTag(const QByteArray& tag)
{
    if (tag.size() <= 4)
        return 2;
    double v = 0;
    try {
        v = text::val(QString::fromLatin1(tag.mid(4, kTagSize - 4)));
    } catch (const text::VbError&) {
        return 2;  // a number too large for any version: the tag is damaged
    }
    const double r = text::roundEven(v);
    // The bounds come before the cast because converting a double outside int's range is
    // undefined. "velk5     " gives 5; a tag with no number, or with one that rounds to 0 such as
    // 0.4, gives 2.
    if (r == 0 || r > 1e9 || r < -1e9)
        return 2;
    return int(r);
}

// Six places remain for the digits, so a version of seven digits would lose its last one.
QByteArray tagForVersion(int version) { return padded("velk" + QByteArray::number(version), kTagSize); }

ContainerHeader makeHeader(int version, const QString& headerText, const QByteArray& passwordField)
{
    ContainerHeader h;
    h.formatTag = tagForVersion(version);
    h.version = version;
    h.setHeaderText(headerText);
    h.passwordField = padded(passwordField, kPasswordSize);
    // N counts encoded bytes, not characters: a header text of two Chinese characters takes 4
    // bytes in GBK and puts the image at 32. The image size stays 0, as there is no image yet.
    h.imageOffset = kFixedHeaderSize + h.headerBytes.size() + kPasswordSize;
    return h;
}

bool looksLikeSqlite(const QByteArray& firstBytes) { return firstBytes.startsWith(kSqliteMagic); }

// Works on bytes already in memory and refuses every malformed header as not a record, where
// readHeader tells a damaged header apart.
Result<ContainerHeader> parseContainerHeader(const QByteArray& bytes, const QString& pathForMessage)
{
    if (bytes.size() < 4 || !bytes.startsWith("velk"))
        return notRecord(pathForMessage, QStringLiteral("标记不是 velk"));
    if (bytes.size() < kFixedHeaderSize)
        return notRecord(pathForMessage, QStringLiteral("文件短于文件头"));
    const auto n = lengthField(bytes.mid(kTagSize, kLengthSize));
    if (!n)
        return notRecord(pathForMessage, QStringLiteral("文件头长度不是数字"));
    if (kFixedHeaderSize + *n + kPasswordSize > bytes.size())
        return notRecord(pathForMessage, QStringLiteral("文件短于文件头"));
    ContainerHeader h;
    h.formatTag = bytes.left(kTagSize);
    h.version = versionFromTag(h.formatTag);
    h.headerBytes = bytes.mid(kFixedHeaderSize, *n);
    h.passwordField = bytes.mid(kFixedHeaderSize + *n, kPasswordSize);
    h.imageOffset = kFixedHeaderSize + *n + kPasswordSize;
    // Counts only the bytes passed in; given just the beginning of a file, this is less than the
    // real image size.
    h.imageSize = bytes.size() - h.imageOffset;
    return h;
}

Result<ContainerHeader> readContainerHeader(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return ioError(path, text::systemErrorText(errno != 0 ? errno : EIO));
    return readHeader(f, path);
}

Result<ContainerHeader> readContainerHeader(int fd, const QString& path)
{
    QFile f;
    // The descriptor stays the caller's and open after f is gone. It may have been read before,
    // hence the seek to the start.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || !f.seek(0))
        return ioError(path, text::systemErrorText(errno != 0 ? errno : EIO));
    return readHeader(f, path);
}

namespace {

// The image unwrapped as extractContainer and extractContainerOpen do: with
// opened null, checked on its temporary file before it takes workPath's
// name; else checked by opening it as opened at workPath once it is there.
Result<ContainerHeader> extractImage(const QString& path, const QString& workPath, const QString& headerCopyPath,
                                     Connection* opened, std::stop_token stop, QList<LeftOut>* leftOut)
{
    // Emptied before anything can fail, so entries of an earlier call never show up as belonging
    // to this one.
    if (leftOut)
        leftOut->clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return ioError(path, text::systemErrorText(errno != 0 ? errno : EIO));
    auto h = readHeader(f, path);
    if (!h)
        return h;
    // A document made by the Windows system carries a Jet image: the reader
    // makes the working copy of it; the document itself stays as it is.
    const bool jet = h->imageSize >= 100 && looksLikeJet(f.peek(32));
    // An SQLite file header alone takes 100 bytes, so a shorter image is refused whatever it
    // begins with. Peeking leaves the position at the image's start, where copyRange has to begin.
    if (!jet && (h->imageSize < 100 || !looksLikeSqlite(f.peek(kSqliteMagic.size()))))
        return Error::make(err::UnrecognizedFormat, QStringLiteral("不可识别的数据库格式 '%1'。").arg(path), {});

    // The image goes to a temporary file beside the working copy, is checked
    // to open as a database, and only then takes the working copy's name.
    // Its name carries host and process, so that one a kill left is swept.
    int made = 0;
    // Lying beside workPath keeps both names in one directory, which lets the later rename replace
    // the working copy in one step.
    const QString temp = text::makeTempBeside(workPath, QStringLiteral("tmp"), &made);
    if (temp.isEmpty())
        return ioError(workPath, text::systemErrorText(made != 0 ? made : EIO));
    if (jet) {
        f.close();
        // The conversion gets the path and the image's offset rather than the open file. It is
        // also the only step that is given stop; a plain SQLite image is copied to its end.
        if (auto st = jetImageToWorkingCopy(path, h->imageOffset, temp, leftOut, std::move(stop)); !st) {
            QFile::remove(temp);
            return st.error();
        }
    } else {
        QFile out(temp);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return ioError(workPath, text::systemErrorText(errno != 0 ? errno : EIO));
        if (auto st = copyRange(f, out, h->imageSize, path); !st) {
            out.close();
            QFile::remove(temp);
            return st.error();
        }
        // QFile buffers its writes, so an error such as a full disk may show only here, and the
        // check below must find all bytes in the file.
        if (!out.flush()) {
            out.close();
            QFile::remove(temp);
            return ioError(workPath, text::systemErrorText(errno != 0 ? errno : EIO));
        }
    }
    if (!opened) {
        Connection check;
        Status st = check.open(temp, Connection::Mode::ReadOnly);
        // Closed before the file is removed or renamed, so that no connection is left open under a
        // name that has gone.
        check.close();
        if (!st) {
            QFile::remove(temp);
            return Error::make(err::UnrecognizedFormat, QStringLiteral("不可识别的数据库格式 '%1'。").arg(path), st.message());
        }
    }
    // Comes after the image is accepted and before the rename: a refused image leaves the old
    // header copy alone, and a failed header copy leaves the old working copy alone.
    if (!headerCopyPath.isEmpty()) {
        if (auto st = writeHeaderCopy(headerCopyPath, h.value()); !st) {
            QFile::remove(temp);
            return st.error();
        }
    }
    // A journal left from the previous working copy would be taken by SQLite as belonging to the
    // new file, and its old pages would be rolled back into it.
    QFile::remove(workPath + QStringLiteral("-journal"));
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(workPath).constData()) != 0) {
        QFile::remove(temp);
        return ioError(workPath, text::systemErrorText(errno));
    }
    if (opened) {
        if (Status st = opened->open(workPath, Connection::Mode::ReadOnly); !st) {
            // The connection is closed first, then the refused file goes, so nothing is left at
            // workPath.
            opened->close();
            QFile::remove(workPath);
            return Error::make(err::UnrecognizedFormat, QStringLiteral("不可识别的数据库格式 '%1'。").arg(path), st.message());
        }
    }
    return h;
}

} // namespace

Result<ContainerHeader> extractContainer(const QString& path, const QString& workPath, const QString& headerCopyPath,
                                         std::stop_token stop, QList<LeftOut>* leftOut)
{
    return extractImage(path, workPath, headerCopyPath, nullptr, std::move(stop), leftOut);
}

Result<ContainerHeader> extractContainerOpen(const QString& path, const QString& workPath, Connection& conn,
                                             std::stop_token stop, QList<LeftOut>* leftOut)
{
    // Closed before any step that can fail, so conn is closed on every failure, even one that
    // comes before it would be opened.
    conn.close();
    return extractImage(path, workPath, {}, &conn, std::move(stop), leftOut);
}

Status writeHeaderCopy(const QString& topPath, const ContainerHeader& header)
{
    text::FileBeside out(topPath);
    const QByteArray b = header.headerCopyBytes();
    // Each step runs only when the one before succeeded, so replace is never reached with an
    // incomplete copy.
    if (!out.write(b.constData(), b.size()) || !out.finish() || !out.replace())
        return ioError(topPath, out);
    return {};
}

Status writeContainer(const QString& target, const ContainerHeader& header, const QString& workPath)
{
    // Looked at before target is involved, so a missing working copy is reported under its own
    // path.
    if (!QFileInfo::exists(workPath))
        return ioError(workPath, QStringLiteral("文件不存在"));
    text::FileBeside out(target);
    const QByteArray head = header.headerCopyBytes();
    if (!out.write(head.constData(), head.size()))
        return ioError(target, out);
    // The head is already written, so the first chunk lands at offset 28 + N. Errors in reading
    // name workPath, errors in writing name target, and either ends the copying.
    Status st = withConsistentImage(workPath, [&](const QByteArray& chunk) -> Status {
        if (!out.write(chunk.constData(), chunk.size()))
            return ioError(target, out);
        return {};
    });
    if (!st)
        return st;
    // Reached only once the whole image has been written and the read lock released; until
    // replace, target keeps its old content.
    if (!out.finish() || !out.replace())
        return ioError(target, out);
    return {};
}

// Holds the whole database in memory at once, unlike writeContainer, which passes chunks on. After
// a failure the part gathered so far is dropped and only the error returned.
Result<QByteArray> databaseImage(const QString& path)
{
    QByteArray image;
    Status st = withConsistentImage(path, [&](const QByteArray& chunk) -> Status {
        image += chunk;
        return {};
    });
    if (!st)
        return st.error();
    return image;
}

} // namespace db
