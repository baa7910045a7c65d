#pragma once
// safekeep's data types, file lists and copy engine, apart from its window.
//
// Copying is flat and one-way: export copies from the program folder to the
// other folder, import from the other folder into the program folder; files
// of the same name are replaced, nothing is ever deleted. Every copy is
// written beside its target and renamed over it, so a copy that fails keeps
// the old target whole. The SQLite files (flist.dat, tkdt6.tkb and the
// working copies n.tmp) are copied as consistent images, read under SQLite's
// shared lock. An import refuses a target another program holds (a working
// copy velk6 has open, the tank database gaugetab reads).
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace safekeep {

enum class Mode { Export, Import };

// TransferArgs: the mode word as its first four characters ("数据导出" or
// "数据导入"); anything else gives nullopt (the program ends, no reply).
std::optional<Mode> parseTransferArgs(const QString& line);
QString modeWord(Mode mode);

struct DataType {
    const char* caption;
    const char* pattern;   // looked up in the listing folder
    const char* tip;
};
inline constexpr int kTypeCount = 20;
extern const std::array<DataType, kTypeCount> kDataTypes;
inline constexpr int kReportType = 2;
inline constexpr int kOptionsType = 4;
inline constexpr int kHistoryType = 13;

// The ordinary files of folder (no hidden ones, no folders) whose names
// match the wildcard pattern (* and ?, several patterns joined by ";"),
// sorted by name.
QStringList matchingFiles(const QString& folder, const QString& pattern,
                          Qt::CaseSensitivity cs = Qt::CaseSensitive);

// The entries type i adds to the list from folder, in order: a report
// workbook only with its script beside it, n.tmp only with n.top, and for
// 选项.方案 Options.dat followed by every *.cp.
QStringList typeEntries(int type, const QString& folder);
// Whether clearing type i removes the entry (matches: the type's pattern
// matches in the folder).
bool clearedWithType(int type, const QString& entry, const QStringList& matches);

// The twin copied with an entry (a report's script, a working copy's header
// copy), or an empty text.
QString twinOf(const QString& entry);

// The tab-1 filter 专用数据 (names matched without regard to case).
inline constexpr char kOwnDataPatterns[] =
    "RcdFileList.qzdt;*.rcdf;*.xlsx;*.plan;Options.;*.sqr;*.sqd;*.by;ship*.;?y.;name.;tkdt6.tkb";

// One copy: from -> to, written beside `to` and renamed over it (not
// flushed file by file: the file system writes the copies back as cp's
// would be). Returns the description of the failure, or nullopt when it
// worked.
std::optional<QString> copyFile(const QString& from, const QString& to);

struct CopyResult {
    int copied = 0;        // n: ticked entries minus failed ones
    QString failures;      // one line per failed entry
    int reloadFlags = 0;   // import: +1 flist.dat, +2 Options.dat
};

// Copies the entries in order between the program folder and the other
// folder, each with its twin. Both copies of an entry run; its failure line
// names the first file that failed.
CopyResult copyEntries(Mode mode, const QString& programFolder, const QString& otherFolder,
                       const QStringList& entries);

// The reload question after an import, by the flags (empty for 0).
QString reloadQuestion(int flags);
// TransferClosed: Chr(4) + the answer (6 立即更新, 7 以后再说) times the
// flags, or Chr(4) alone when nothing was asked (answer 0).
QString transferClosed(int answer, int flags);

} // namespace safekeep
