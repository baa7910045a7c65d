#pragma once
// Reading fopen.use in the program folder, the list of documents velk6 opened
// without other users: one line each, CR LF after each,
//     lock-file path + Chr(1) + working copy "<n>.tmp" (no folder) + Chr(1) + open time
// velk6 keeps the file (velk6/documents/fopenuse.h); the companions only read
// it, under the shared lock of text::lockedfile so that they never see half
// of a change.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace common {

QString fopenUsePath();   // programFolder + "/fopen.use"
// Every line split at Chr(1); empty when the file is missing.
QList<QStringList> readOpenDocLines();

// Lines of GBK text ended by CR LF (a lone CR also ends a line). garbled is
// set when the bytes hold a NUL or a sequence GBK cannot decode.
QStringList decodeSharedLines(const QByteArray& bytes, bool* garbled = nullptr);
QByteArray encodeSharedLines(const QStringList& lines);

// The working copy (file name in the program folder) of the document whose
// lock file is documentPath + ".ing"; when no line names it, the first line
// whose working copy exists, reading stops at an empty line; nullopt when
// there is none.
std::optional<QString> workingCopyFor(const QList<QStringList>& lines, const QString& documentPath,
                                      const QString& programFolder);

} // namespace common
