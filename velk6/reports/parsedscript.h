#pragma once
// A report script (.rdsl) as the report output holds it: the target table,
// the groups, the report type and the macro names and values. Read by
// parseReportScript whenever the report to run differs from the one held.
//
// Target table: rows 0..rowCount, row 0 always empty. A row has 13 texts:
//   0 标记 ("" none, "1".."9" page title, another character a macro name;
//     Chr(1) a condition row, Chr(2) a pause row)
//   1 目标工作表  2 单元格  3 源表 or "(插入字)"  4 字段  5 选行范围  6 无源处理
//   7 输出格式  8 the row's SQL (an "(插入字)" row: its translated text; a
//   condition row: the condition)  9 列位移  10 行位移  11 运算  12 输出形式
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace reports {

using TargetRow = std::array<QString, 13>;

enum Column : int {
    colMark = 0, colSheet, colCell, colSource, colField, colRange, colNoSource, colFormat,
    colSql, colColumnOffset, colRowOffset, colOperation, colOutputForm
};

inline const QString kInsertSource = QStringLiteral("(插入字)");

struct ParsedScript {
    std::vector<TargetRow> rows = std::vector<TargetRow>(1);   // rows[0] empty
    int rowCount = 0;
    std::vector<bool> newQuery = std::vector<bool>(1, false);
    // (first row, last row) per group, in script order; first > last: empty group.
    std::vector<int> groupBounds {1};
    bool isLedger = false;     // 流水账: 复页 stacked rowSpacing rows apart on one sheet
    int rowSpacing = 0;        // 行距
    QString privateMacroNames; // 自用宏 of this script, each once
    QString publicMacroNames;  // 公用宏 met in the task so far; kept across readings
    // Index k belongs to character k (from 1) of the names; [0] of the
    // private values is the target value.
    QStringList privateMacroValues {QString()};
    QStringList publicMacroValues {QString()};
    QString macroWarnings;     // "提示：宏x被多次定义。" lines, each after a line feed

    int groupCount() const { return int(groupBounds.size() / 2); }
    // The print dialog's fresh start of a task's print range.
    void clearPublicMacros();
};

// Whether a mark names a 公用宏: listed in 公共变量, or an upper-case letter
// A to Z when 公共变量 is empty.
bool isPublicMacro(const QString& mark, const QString& publicMacros);

struct ScriptReadResult {
    int rows = 0;              // rowCount, 0 when the script has no row or failed
    bool failed = false;       // a design error or an unreadable script
    QString message;           // the box text of a failure
};

struct ScriptReadInput {
    QString programFolder;
    QString reportName;
    QString publicMacros;      // the task's 公共变量
    QString mainBatch;         // of the current document, for the batch macros
    QString selectedKeyList;   // the keys selected when the print dialog opened
};

// Reads programFolder/<report>.rdsl into the script. Stops at the 结束符;
// on any error stops with the box text "无法打开以下报表：..." in the result
// (rows read before the error stay in the table).
ScriptReadResult readReportScript(const ScriptReadInput& input, ParsedScript& script);

} // namespace reports
