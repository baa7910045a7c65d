#pragma once
// Targets of instruction lines in the report's workbook: the worksheet and
// cell a line writes, the pattern by which lines are found for a cell, and
// relocation by cell comments, which finds a target again by the comment its
// cell carried when the line was written.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace workbook {
class Worksheet;
}

namespace rptcraft {

struct LineTarget {
    QString sheet;
    QString cell;
};
// Fields 0 and 1 without braces; a line of the older layout ("}={") has its
// target before that text. nullopt for a line without two fields.
std::optional<LineTarget> lineTarget(const QString& line);
// "{" sheet "}" Chr(7) "{" cell "}": what a line targeting that cell contains.
QString targetPattern(const QString& sheet, const QString& cell);

struct Relocation {
    QString relocated;    // LF "  第" n "行" comment "原目标" old "新目标" new, per line moved
    QString failed;       // " " old " " per line whose comment was not found
    QList<int> changedLines;
};
// Relocates the selected lines over the range given as "start-end" (as
// typed; a part that is no cell, or a row above 32767, counts as unreadable:
// an unreadable start searches from A1, an unreadable end finds nothing).
// Lines without design comment, or whose design cell still carries it, are
// passed over; the others move to the first cell of the range, row by row,
// whose comment is the design comment (never the design cell itself).
Relocation relocateTargets(QStringList& lines, const QList<int>& selected, const workbook::Worksheet& sheet,
                           const QString& range);

} // namespace rptcraft
