#pragma once
// Report scripts (.rdsl): the file, its kinds of line, the thirteen fields of
// an instruction and the checks over whole scripts. No widgets: the designer
// and velk6's report output both link this.
//
// The file is GBK; each line (语句) is written with CR LF, and on reading only
// CR or CR LF ends a line, so a line feed inside a 语句 survives a round trip.
// The first character of a non-empty line is its mark: " " none, "1".."9"
// page title, "'" void, anything else a macro name.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace reportscript {

// "}" Chr(7) "{": between two fields of an instruction.
QString fieldSeparator();
inline constexpr int kFieldCount = 13;

// The directive lines written exactly as they stand (blank mark included).
QString groupEndLine();   // " 【 ☆☆☆ 分组 ☆☆☆ 】"
QString pauseLine();      // " 【 ☆☆☆ 暂停 ☆☆☆ 】"
QString endLine();        // " 【 ★★★ 结束 ★★★ 】"
// " 【设置：类型=报告单;】" or " 【设置：类型=流水账;行距=N;】".
QString reportTypeLine(bool ledger, int rowsPerPage);
// " 【" kind "：" text "】" for kind 说明, 注释 or 条件.
QString directiveLine(const QString& kind, const QString& text);

// The script beside a workbook: everything after the last "." becomes "rdsl".
QString scriptPathFor(const QString& workbookPath);

// ---- the file -------------------------------------------------------------
// Splits decoded file text into lines: CR LF or a lone CR ends a line, a lone
// LF stays inside it; text after the last line end is a last line.
QStringList splitScriptText(const QString& text);
// The designer's reading of one line: a leading and then a trailing double
// quote go, the line is cut before the first Chr(1), and a "【注释：" that
// starts at the third character or later is cut away with what follows.
QString normaliseReadLine(const QString& line);

struct ReadResult {
    bool ok = false;          // the file could be read (or was made empty)
    QStringList lines;        // normalised lines
    int badSequences = 0;     // GBK byte sequences that could not be mapped
    QString error;            // when !ok
};
// Reads the script file; a missing file is created empty when createMissing.
ReadResult readScript(const QString& scriptPath, bool createMissing);
// Every line followed by CR LF, in GBK; *unmappable counts characters written "?".
QByteArray encodeScript(const QStringList& lines, int* unmappable = nullptr);
// Replaces the file through a file beside it: on any failure the old file
// stays as it was and *error holds the system's description.
bool writeScript(const QString& scriptPath, const QStringList& lines, QString* error = nullptr);

// ---- kinds of line --------------------------------------------------------
enum class LineKind {
    Empty,
    Instruction,   // anything that is not a directive, well-formed or not
    ReportType,    // 【设置：
    Description,   // 【说明：
    Note,          // 【注释：
    Condition,     // 【条件：
    GroupEnd,
    Pause,
    End,
    OtherDirective // "【" after the mark, but none of the above
};
// The designer's rule: a directive has "【" as its second character.
LineKind designerKind(const QString& line);
bool isDesignerDirective(const QString& line);

// The report output's rule, which differs: lines empty after trimming are
// skipped, a directive begins with " 【" or with the void mark, and the
// fixed texts are compared whole.
enum class OutputKind { Skipped, ReportType, GroupEnd, Pause, Condition, End, Ignored, Instruction };
OutputKind outputKind(const QString& line);
// An instruction as the report output splits it: the mark trimmed, and the
// line without mark, "{" and last character split at the separator.
struct OutputInstruction {
    QString mark;
    QStringList fields;
};
OutputInstruction outputInstruction(const QString& line);

// ---- fields ---------------------------------------------------------------
// The line without its mark, split at the separator: field 0 keeps the "{"
// of the line and the last field its "}". A directive gives one field.
QStringList splitFields(const QString& line);
// The instruction editor's hand-over: the mark and the first "{" removed,
// split at the separator (the last field keeps its "}"); nothing left gives
// 13 empty fields.
QStringList editFields(const QString& line);
// mark + "{" f0 "}" Chr(7) "{" f1 ... "}": thirteen fields, an empty one "{}".
QString joinInstruction(QChar mark, const QStringList& fields);
// Key of (a, b) for the same-part search: field a then field b; nullopt
// when the line has fewer than a + 1 fields.
std::optional<QString> sameKey(const QString& line, int a, int b);

// Column letters 1..702 (27 AA, 52 AZ, 53 BA, 702 ZZ) and A1 addresses.
QString columnLetters(int column);
QString cellAddress(int column, int row);

// ---- marks and checks over the script -------------------------------------
bool isPageTitleMark(QChar c);
// The worksheet of a line for the page-title rule: from the second
// character up to and including the "}" that ends field 0; empty when the
// line has no separator.
QString worksheetOfLine(const QString& line);
// The page-title warnings, one per line ended by LF, or "".
QString checkPageTitles(const QStringList& lines);
// True when line i's mark may go: blank mark, or no non-void line from i to
// the end contains "@" mark "@".
bool capChange(const QStringList& lines, int i);
// The macro names a line expands, left to right ("@x@" each; an "@" that
// does not open one is passed over).
QStringList expandedNames(const QString& line);

} // namespace reportscript
