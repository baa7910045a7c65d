#pragma once
// The record-document container: one file carrying a document's own settings,
// its password field and its database image. Byte layout (N = headerLength):
//
//   offset   size  field
//   0        10    formatTag     "velk" + version digits, blank-filled ("velk5     ")
//   10       10    headerLength  N in decimal ASCII, blank-filled
//   20       N     header text   code page 936; its meaning belongs to the option store
//   20+N     8     password      eight one-byte characters (8th blank: no password)
//   28+N     rest  database      an SQLite database file, byte for byte, to the end
//
// No separator, length or checksum covers the image. The header copy <n>.top
// is exactly the first N + 28 bytes; <n>.top followed by the working copy
// <n>.tmp is again a complete container. Record documents (.rcdf), the
// template rcdf.modl, backups and restored copies all share this layout.
//
// This reader/writer is neutral: it knows the fields, not what the header text
// means. Reading refuses a file shorter than its header, a length that is not
// a number and a tag that does not begin with "velk" before anything is
// written; extracting refuses an image that is not an SQLite database before
// the working copy is written. An image is always taken from a consistent
// database: under a read lock, with no transaction open and the file in
// rollback-journal mode.
#include "platform/db/dberror.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <stop_token>

namespace db {

class Connection;
struct LeftOut;

inline constexpr int kTagSize = 10;
inline constexpr int kLengthSize = 10;
inline constexpr int kPasswordSize = 8;
inline constexpr int kFixedHeaderSize = kTagSize + kLengthSize;   // bytes before the header text

struct ContainerHeader {
    QByteArray formatTag;        // the 10 tag bytes as stored
    int version = 0;             // from the tag: 0 (no number) is taken as 2
    QByteArray headerBytes;      // N bytes of header text, GBK
    QByteArray passwordField;    // 8 bytes (fewer only in a header copy cut short)
    qint64 imageOffset = 0;      // 28 + N
    qint64 imageSize = 0;        // bytes after the password field (0 for a header copy)

    QString headerText() const;                 // headerBytes decoded from GBK
    void setHeaderText(const QString& text);    // encodes to GBK
    QString password() const;                   // passwordField, one character per byte
    // The first N + 28 bytes: tag, length, header text, password field.
    QByteArray headerCopyBytes() const;
};

// The version number of a tag: the number in tag characters 5 to 10 (leading
// blanks skipped, read as Val reads a number, rounded); no number gives 2.
int versionFromTag(const QByteArray& tag);
// "velk" + version, blank-filled to 10 bytes.
QByteArray tagForVersion(int version);
// A header for a new container of this version, header text and password
// (password: padded with blanks or cut to 8 bytes).
ContainerHeader makeHeader(int version, const QString& headerText, const QByteArray& passwordField);

// Reads the header of a container or of a header copy. The message of a
// refused file is "这不是VELK记录文件,无法打开：" + LF + path (number
// err::ContainerNotRecord); an unreadable file gives err::ContainerIo.
Result<ContainerHeader> readContainerHeader(const QString& path);
// The same from an open descriptor (its offset moves); path names it in messages.
Result<ContainerHeader> readContainerHeader(int fd, const QString& path);
Result<ContainerHeader> parseContainerHeader(const QByteArray& bytes, const QString& pathForMessage = {});

// Opening: writes the image of the container at path into workPath and, when
// headerCopyPath is not empty, the header copy. The image is checked to be an
// SQLite database first (3343 otherwise); nothing is written on a failure.
// Both files are written beside their targets and renamed over them. An
// image made by the Windows system (Jet) is read by the reader program; a
// stop asked for through stop ends that reading (err::JetReadCancelled),
// nothing written. What its record tables could not take goes to *leftOut
// (emptied first), for the caller to name (never dropped unsaid).
Result<ContainerHeader> extractContainer(const QString& path, const QString& workPath,
                                         const QString& headerCopyPath = {}, std::stop_token stop = {},
                                         QList<LeftOut>* leftOut = nullptr);
// The same for a working copy that is the caller's alone, with nothing at
// workPath to keep when the image is refused: the image takes workPath's
// name first and its check is the read-only opening of conn on it, which
// stays open for the caller. On a failure conn is closed and nothing is
// left at workPath; the messages are extractContainer's.
Result<ContainerHeader> extractContainerOpen(const QString& path, const QString& workPath, Connection& conn,
                                             std::stop_token stop = {}, QList<LeftOut>* leftOut = nullptr);

// Saving: writes header + the image of the database at workPath into target
// (through a temporary file renamed over it, so the file ends with the last
// image byte and a failed save leaves the old file whole). The image is read
// under a read lock from a database with no open transaction.
Status writeContainer(const QString& target, const ContainerHeader& header, const QString& workPath);
// Writes only the first N + 28 bytes (the header copy <n>.top).
Status writeHeaderCopy(const QString& topPath, const ContainerHeader& header);

// A consistent image of the database at path (read under a read lock).
Result<QByteArray> databaseImage(const QString& path);
// True when the bytes begin like an SQLite database file.
bool looksLikeSqlite(const QByteArray& firstBytes);

} // namespace db
