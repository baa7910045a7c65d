#pragma once
// Reading the Jet 3 and Jet 4.0 databases made by the Windows system (record
// documents' images, templates, flist.dat, tkdt6.tkb) into an SQLite database
// of this system, through libmdb. Nothing here writes Jet.
//
// Every table becomes a table of the same name; every column keeps its name
// (f值 stored as 温度系数f值) and gets the column kind of its Jet type:
//
//   Jet type                         column          value
//   Text (size n)                    TEXT(n)         text, Unicode compression undone
//   Memo                             LONGTEXT        text
//   Date/Time                        DATETIME        ISO "YYYY-MM-DD HH:MM:SS" (any year 100-9999)
//   Double, Single, Currency,        DOUBLE          the number (Single by its 7 digits,
//   Decimal                                          Currency and Decimal the double
//                                                    nearest their exact decimals)
//   Long, Integer, Byte              INTEGER         the number (Long and Integer signed,
//                                                    Byte 0-255)
//   AutoNumber (Long)                INTEGER PRIMARY KEY AUTOINCREMENT
//   Yes/No                           YESNO           1 or 0
//   Binary, OLE object, a type       BLOB            byte for byte
//   not known here
//   Replication ID                   TEXT(38)        "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
//
// Null stays Null. A database libmdb cannot read is refused as a whole: the
// reader writes only into the target it is given, and the caller throws that
// away on a refusal. So is a damaged file, one never read short: a file that
// is not a whole number of pages, a page libmdb could not read or found not
// to be the page it looked for (cut off, zeroed, pointed at by a bent
// number), a catalogue or a table whose stated number of rows is not the
// number read, a long value (memo, OLE) whose parts do not add up to its
// stated length - libmdb itself would read on without them, and tables,
// rows and values would go missing unsaid.
#include "platform/db/dberror.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QByteArrayView>
#include <stop_token>

namespace db {

// True when the bytes begin like a Jet database file ("Standard Jet DB").
bool looksLikeJet(const QByteArray& firstBytes);
// The same for the file at path, from offset on (a container's image).
bool jetImageAt(const QString& path, qint64 offset = 0);

namespace err {
inline constexpr int JetReadCancelled = 1006;   // the user stopped the reading (取消)
inline constexpr int JetReadTimedOut = 1007;    // the reading went past its time bound (the file may be sound)
inline constexpr int JetDamaged = 1008;         // a Jet file that is damaged: refused as a whole
}

// How a caller tells what became of a reading: by the error's number.
//   err::JetDamaged          the file is a Jet database but damaged (cut short,
//                            pages zeroed or bent, a long value not whole, a
//                            crash or a bound met on it): description
//                            "旧版系统的数据库已损坏，无法完整读取。", where as detail
//   err::UnrecognizedFormat  not a Jet database the reader can read (the
//                            wrong kind of file), or the reader could not run
//   err::JetReadTimedOut     past the time bound; the file may be sound
//   err::JetReadCancelled    stopped by the user
// Anything else is this system's own failure (writing the target).

// Writes every user table of the Jet image (the bytes of the file from
// offset to its end) into a new SQLite database at target (an existing file
// there is replaced). The result lists the names of the tables written.
//
// The reading runs in a process of its own, the reader program jetread of the
// program folder, and only there: a Jet file that makes libmdb crash or
// grow is refused as damaged (err::JetDamaged, the reason as detail). The
// reader is bounded (jetReadBounds), what it prints goes nowhere, and the image is streamed into a memory file for it:
// the asking program holds no copy of it (a pipe is read as it comes, to
// its end). A stop asked for through stop ends the reading in any of its
// steps, the copy of the image included, within a twentieth of a second:
// err::JetReadCancelled, target removed. A reading past its time bound is
// err::JetReadTimedOut, whose text says that the file may be sound. Blocks
// until the reader has ended; a window runs it off its thread.
Result<QStringList> readJetDatabase(const QString& file, qint64 offset, const QString& target, std::stop_token stop = {});
// The same from an open descriptor (read from offset, not moved).
Result<QStringList> readJetDatabase(int fd, qint64 offset, const QString& target, std::stop_token stop = {});

// The bounds of one reading, from the image's size: the reader's address
// space (256 MB and four times the image), the database it may write (64 MB
// and eight times the image) and the time it is given (two seconds and one
// a megabyte).
struct JetReadBounds {
    qint64 addressSpace = 0;
    qint64 written = 0;
    qint64 millis = 0;
};
JetReadBounds jetReadBounds(qint64 imageBytes);

// The same reading in this process, on an image in memory: what the reader
// program runs (defined in platform/db/jetread/jetimage.cpp, the library
// velk_jetimage, so that only the reader program links libmdb).
// With reportFd, the reading ends the process at libmdb's first complaint,
// writing the damage there as the report (writeJetReport).
Result<QStringList> readJetDatabaseHere(QByteArrayView image, const QString& target, int reportFd = -1);

// The reader program's report of a reading, written whole to fd: "1" and the
// tables written, one a line, or "0" (a file it cannot read) or "2" (a
// damaged file), the description, a line feed and the detail.
bool writeJetReport(int fd, const Result<QStringList>& read);

// The refusal of an image that cannot be read (err::UnrecognizedFormat,
// the reason as detail).
Error jetRefusal(const QString& detail);
// The refusal of a damaged image (err::JetDamaged, the damage as detail).
Error jetDamage(const QString& detail);

// The text of a Jet date (days since 1899-12-30, the time of day as the
// fraction's absolute value): ISO "YYYY-MM-DD HH:MM:SS"; empty outside the
// years 100 to 9999.
QString jetDateText(double serial);

} // namespace db
