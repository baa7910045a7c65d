#pragma once
// sqlbench.dat in the program folder: the saved queries, two lines each, in
// the order of the query list. Code page 936, every line ended by CR LF, no
// header, no count; the end of the file ends the list.
//
//   line 1  the query's name (any text, may be empty, need not be unique)
//   line 2  the query's SQL text as typed (not upper-cased), never empty
//
// A query typed over several lines keeps each line break as Chr(23) inside its
// one line of the file, and gets it back on reading; a raw break would shift
// every later query. A file that ends after a name line (edited by hand)
// gives that last query an empty text. Only sqlbench writes the file, beside
// the old one and renamed over it.
#include <QByteArray>
#include <QList>
#include <QString>

namespace sqlbench {

struct SavedQuery {
    QString name;
    QString text;
};

QString queryFilePath(const QString& programFolder);   // programFolder + "/sqlbench.dat"

// The line of the file that stands for a text, and back.
QString storedText(const QString& text);
QString restoredText(const QString& line);

// The queries in the bytes of a file, and the bytes of a file for them
// (queries with an empty text left out).
QList<SavedQuery> parseQueryFile(const QByteArray& bytes);
QByteArray queryFileBytes(const QList<SavedQuery>& queries);

// Creates the file empty when it is missing, then reads it. An unreadable
// file gives an empty list.
QList<SavedQuery> readQueryFile(const QString& path);
// Writes every query whose text is not empty. False with *error set when the
// file could not be written (the old file is then untouched).
bool writeQueryFile(const QString& path, const QList<SavedQuery>& queries, QString* error);

} // namespace sqlbench
