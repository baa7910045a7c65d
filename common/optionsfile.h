#pragma once
// Options.dat and Options0.dat: one item a line, GBK, every line ended by
// CR LF; read back item by item. Shared by velk6, planbay, welcome and
// safekeep, so that what one writes the others read back unchanged.
//
// Reading (as the option store does it):
//   - an item ends at the end of its line or at an ASCII comma; an empty line
//     is an empty item;
//   - blanks and tabs before an item are skipped, and so are those after an
//     unquoted item;
//   - an item that begins with a double quote runs to the next double quote,
//     line ends and commas included, and the quotes are not part of it; two
//     double quotes in a row inside it stand for one; whatever follows the
//     closing quote up to the next comma or line end is passed over.
// Writing: an item is written unchanged, without quotes, unless it could not
// be read back so: a text holding a comma, a line break, a blank or tab at
// either end, or beginning with a double quote is written in double quotes,
// with each double quote in it doubled. Every other text, switches and
// numbers included, stands as it is, so files of the system stay as they were.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace common {

// One item as it goes into the file (without its line end).
QString optionsFileItem(const QString& text);

// The file's bytes: each item on a line of its own, CR LF, GBK.
QByteArray optionsFileBytes(const QStringList& items);

// Reads items in order from the bytes of a file.
class OptionsItemReader {
public:
    explicit OptionsItemReader(const QByteArray& gbkBytes);
    bool atEnd() const;
    QString next();

private:
    QString m_text;
    qsizetype m_pos = 0;
};

// All items of a file, at most maxItems (-1: all). nullopt when the file
// cannot be read.
std::optional<QStringList> readOptionsFile(const QString& path, int maxItems = -1);
// Replaces the file (a temporary file beside it, renamed over). False when it
// cannot be written (*error, when given, then says why); the old file is
// then unchanged.
bool writeOptionsFile(const QString& path, const QStringList& items, QString* error = nullptr);

// The items of Options.dat as a first run makes them from the bytes of the
// shipped Options0.dat: each item as the option store reads it, an item that
// is exactly "user" (the default user name) with the time of the run appended
// as yymmddhhnnss, so that every installation has a user name of its own.
QStringList firstRunOptionItems(const QByteArray& shippedBytes, const QDateTime& now);

// How many items Options.dat holds at least: planbay writes the shorter
// file, lines 1 to 234.
inline constexpr int optionsFileLeastItems = 234;

// A switch item: "True"/"False" in any letter case, or a number (true unless
// it is 0); nullopt for anything else, an empty item included.
std::optional<bool> optionSwitchValue(const QString& item);
inline QString switchText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

} // namespace common
