#pragma once
// One 报表指令 as the instruction editor holds it: the values of its
// controls, read from the thirteen fields of a line and assembled back into
// a line, and the source lists of its second tab. No widgets: the editor
// window shows a form and asks the questions that assembling raises.
#include "platform/db/connection.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace rptcraft {

// The default condition of a new instruction.
QString defaultInstructionFilter();
// The 运算 proposals, in order.
QStringList operationList();
// The source tables of the table box (positions 0..5).
QStringList sourceTables();
QString insertTextSource();   // "(插入字)"
QStringList pseudoFields();   // (序号) ... (用户输入)

// The captions of the no-source options: task words 重试沿用 ... 询问用户 in
// the order of the option array (3..8), target words 保留 待命 清空 (9..11).
QStringList taskWords();
QStringList targetWords();
// Choices of the 输出形式 boxes.
QStringList decimalsChoices();       // 默认 0..5
QStringList yesNoChoices();          // "默认 " 是 否
QStringList negativeChoices();
QStringList textPatternChoices();

struct InstructionForm {
    enum class Rows { Numbers, All, First };
    enum class Output { Number, Text, Default, FormatSource };

    QString sheet, cell, note;                // note without "批注："
    QString colOffset = QStringLiteral("0"), rowOffset = QStringLiteral("0");
    QString table, field, format;
    Rows rows = Rows::All;
    QString rowNumbers;
    int task = 1;                             // index into taskWords(): 忽略继续
    int target = 2;                           // index into targetWords(): 清空
    QString filter;
    QString operation = QStringLiteral("无运算");
    Output output = Output::Default;
    QString decimals = QStringLiteral("默认");
    int leadingZero = 0, thousands = 0;       // rows of yesNoChoices()
    QString negative = QStringLiteral("-");
    QString textPattern, formatCell;
    QString comment;                          // without "注释：" and the closing brace
};

// The editor's load from the hand-over fields (a missing or malformed field
// leaves its control as designed).
InstructionForm formFromFields(const QStringList& fields);
// The 确定 assembly, without its questions: mark, then thirteen fields.
QString assembleInstruction(QChar mark, const InstructionForm& form);
// The checks of 确定 that ask before storing.
bool fieldNeedsConfirmation(const InstructionForm& form, const QStringList& fieldItems);
bool filterNeedsConfirmation(const InstructionForm& form);
// 1-based numbers of the other lines (before the end directive, not void)
// that carry the same 批注.
QList<int> duplicateNoteLines(const QStringList& lines, int editIndex, const QString& note);
// The macro named after the first "@" of the filter when no line from
// editIndex upwards carries it as mark; nullopt otherwise.
std::optional<QChar> undefinedMacro(const QStringList& lines, int editIndex, const QString& filter);
// A field text that would split the line at a field separator.
bool holdsFieldSeparator(const InstructionForm& form);

// The field list of a table (or the pseudo fields), read from the template.
QStringList fieldList(const QString& table, const QString& currentFilter, const db::Connection& templ);
// The format proposals of a field.
QStringList formatProposals(const QString& field);
QString formatTooltip(const QString& format);

// The cell box: "row,column" becomes A1 form; other text stays.
QString normaliseCellBox(const QString& text);
// The row-number box: ASCII blanks removed, "，" to ",".
QString normaliseRowNumbers(const QString& text);

} // namespace rptcraft
