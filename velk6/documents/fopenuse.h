#pragma once
// fopen.use in the program folder: one OpenDocLine per opening that
// registered itself, CR LF after each:
//     lock-file path + Chr(1) + working copy "<n>.tmp" (no folder) + Chr(1) + open time
// Copies of velk6 that share a program folder change it at the same time;
// every change is made under the file's lock and replaces it atomically
// (sharedtextfile.h), so no change loses another's line.
#include "common/fopenuse.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace documents {

// The reading of the file is shared with the companions (common/fopenuse.h).
using common::fopenUsePath;
using common::readOpenDocLines;
QString openDocLine(const QString& lockPath, const QString& workFileName, const QString& openTime);

// Appends one line (making the file when missing).
bool appendOpenDocLine(const QString& line, QString* error = nullptr);
// The window's close: drops the lines whose working copy, with the program
// folder in front, is workPath.
bool removeOpenDocLines(const QString& workPath, QString* error = nullptr);
// Save as: the line of working copy m goes over to newLockPath and working
// copy n (its open time stays; fields after the third are dropped); when no
// line names m, a line with openTime is appended. The file is made when
// missing.
bool moveOpenDocLine(int m, int n, const QString& newLockPath, const QString& openTime,
                     QString* error = nullptr);
// 全部关闭: the whole file goes.
void deleteOpenDocFile();

} // namespace documents
