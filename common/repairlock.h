#pragma once
// The lock lines of docshelf's repairs, which velk6's lock check and the
// next repair both read.
//
// A repair of docshelf registers as an exclusive opening whose line goes on,
// after the exclusive mark, with repairMark() + process id + "@" + host, so
// that a velk6 or a later repair can tell the line of a repair that was
// killed from one that still runs.
#include <QString>

namespace common {

QString repairMark();   // "文档修复:"
QString repairLine(const QString& userName, const QString& openTime);
// Whether line is the lock line of a repair on this host whose process is gone.
bool deadRepairLine(const QString& line);

struct DeadRepairs {
    int cleared = 0;          // lines of killed repairs taken out
    bool fileGone = false;    // no lock file is left
};
// Takes the lines of killed repairs out of a lock file in one locked change;
// every other line stays.
DeadRepairs clearDeadRepairs(const QString& lockPath);

// What killed repairs left in the program folder: their repair copies and
// compaction targets (被修复文件*.tmp, 被压缩文件*.tmp) and a journal of
// rcdf.tmp that would otherwise be rolled back into the next image. Nothing
// goes while a repair of the folder runs (it holds rcdf.tmp); a caller that
// holds rcdf.tmp itself says so.
void removeRepairLeftovers(const QString& programFolder, bool holdingWork = false);

// What every reader of a document's lock lines does first: the lines of the
// document's repairs killed on this host go, and with them what those repairs
// left in the program folder and beside the document. A line of a repair
// that still runs stays. Answers the lines cleared and whether the lock file
// is gone.
DeadRepairs clearKilledRepairs(const QString& documentPath, const QString& programFolder);

} // namespace common
