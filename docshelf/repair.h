#pragma once
// 文档修复与压缩: a record document's database image is taken into rcdf.tmp
// in the program folder, cleared of detail rows that belong to no batch or
// carry no equipment number (as the user answers), checked and, when
// damaged (also truncated, or without its first page), rebuilt from every
// whole leaf page of its tables into the template's tables (pagesalvage.h),
// compacted, and written back behind the document's own N + 28 header
// bytes. Nothing but the last step touches the document, and that step
// replaces it whole; a damaged original is first kept beside it as
// "(备份)" + its name, or, when a file of that name exists already (the
// backup saving makes, an earlier repair's), as "(备份)" + its name less
// ".rcdf" + "(n).rcdf" for the first free n: no earlier file is replaced.
//
// A repair registers itself in the document's lock file as an exclusive
// opening (so velk6 cannot open the document meanwhile), its line ending
// with "文档修复:" + process id + "@" + host, and holds rcdf.tmp exclusively
// (so a second repair in the same folder is told to wait). The line of a
// repair whose process is gone is taken out by the next repair, which also
// removes the temporaries killed repairs left.
#include <QString>

class QWidget;

namespace docshelf {

class Form4;

// The record-document database password, passed to the compaction; a
// setting (docshelf, 修复, 数据库口令) whose default is the system's.
QString databasePassword();

// 修复文件's refusal while the document's lock file exists: the box naming
// every user and open time of the lock file. True when it refused.
bool refuseWhileOpen(QWidget* owner, const QString& documentPath);

// repairRecordFile: every outcome reaches the user as a box owned by list
// (title "文件修复"); a success rebuilds the list window.
void repairRecordFile(Form4& list, const QString& documentPath, const QString& databasePassword);

} // namespace docshelf
