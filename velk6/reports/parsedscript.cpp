/*
 * Turns a report script file into the numbered rows that a run works through. readReportScript
 * resets the per-report state, then sorts each line by its kind: instructions, conditions and
 * pauses append a row, group ends record bounds, and the report type sets flags. For instruction
 * rows it also builds the SQL and notes whether it differs from the previous query. Public macros
 * build up over several calls until clearPublicMacros, whereas private ones start afresh with each
 * report.
 */
#include "velk6/reports/parsedscript.h"

#include "platform/text/seqfile.h"
#include "platform/text/vbconv.h"
#include "rptcraft/scripteditor/filtertosql.h"
#include "rptcraft/scripteditor/reportscript.h"

#include <cmath>
#include <optional>

namespace reports {

namespace {

// Control characters stored in colMark, where an instruction row holds its macro mark.
const QChar kConditionMark(1);
const QChar kPauseMark(2);
const QString kPseudoFieldsWithoutFilter = QStringLiteral("(文本)(序号)(页码)(打印时间)(总页数)");

// 行距 from the text after "行距=": empty gives 0, a whole number within
// the range of the designer's box gives itself, anything else is an error.
std::optional<int> rowSpacingOf(const QString& s)
{
    if (s.isEmpty())
        return 0;
    const auto n = text::parseNumber(s);
    if (!n || !std::isfinite(*n))
        return std::nullopt;
    // Rounding comes before the range check: 2.5 gives 2, while 32767.5 becomes 32768 and is
    // refused.
    const double r = text::roundEven(*n);
    if (r < -32768 || r > 32767)
        return std::nullopt;
    return int(r);
}

} // namespace

void ParsedScript::clearPublicMacros()
{
    // readReportScript never empties these lists, so names and values carry over to the next
    // report until this is called.
    publicMacroNames.clear();
    publicMacroValues = QStringList {QString()};
}

bool isPublicMacro(const QString& mark, const QString& publicMacros)
{
    if (mark.isEmpty())
        return false;
    // A non-empty list replaces the letter rule entirely. Without one the first character decides:
    // A1 is public, a1 is private.
    if (!publicMacros.isEmpty())
        return publicMacros.contains(mark);
    const QChar c = mark.at(0);
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

ScriptReadResult readReportScript(const ScriptReadInput& input, ParsedScript& s)
{
    s.macroWarnings.clear();
    // Entry 0 is a blank placeholder, so row n sits at index n in both rows and newQuery.
    s.rows.assign(1, TargetRow {});
    s.rowCount = 0;
    s.newQuery.assign(1, false);
    s.groupBounds.assign(1, 1);
    s.isLedger = false;
    s.rowSpacing = 0;
    s.privateMacroNames.clear();
    s.privateMacroValues = QStringList {QString()};

    const QString path = input.programFolder + QLatin1Char('/') + input.reportName + QStringLiteral(".rdsl");
    ScriptReadResult r;
    // The message takes its target number from rowCount, which is 0 if the file can't be read.
    // Rows read before the error stay in s, but the result reports 0.
    auto fail = [&](const QString& why) {
        r.rows = 0;
        r.failed = true;
        r.message = QStringLiteral("无法打开以下报表：") + QLatin1Char('\n') + path + QLatin1Char('\n')
                    + QLatin1Char('\n') + QStringLiteral("第") + QString::number(s.rowCount)
                    + QStringLiteral("个目标的设计发现错误：") + why;
        return r;
    };

    const text::GbkFile file = text::readGbkFile(path);
    if (!file.ok)
        return fail(file.error);

    QString lastSql;   // the SQL text of the last row with a database source
    const QStringList lines = reportscript::splitScriptText(file.text);
    for (const QString& line : lines) {
        using reportscript::OutputKind;
        const OutputKind kind = reportscript::outputKind(line);
        if (kind == OutputKind::Skipped || kind == OutputKind::Ignored)
            continue;
        if (kind == OutputKind::End)
            break;
        if (kind == OutputKind::ReportType) {
            const QStringList parts = line.split(QLatin1Char(';'));
            s.isLedger = parts.at(0).right(3) == QStringLiteral("流水账");
            // mid(3) cuts off "行距=". A missing second part counts as empty and gives 0, so the
            // error branch can rely on parts.at(1).
            const auto spacing = rowSpacingOf(parts.size() > 1 ? parts.at(1).mid(3) : QString());
            if (!spacing)
                return fail(QStringLiteral("报表类型的行距“%1”不是数字。").arg(parts.at(1).mid(3)));
            s.rowSpacing = *spacing;
            continue;
        }
        if (kind == OutputKind::GroupEnd) {
            // Bounds are pairs of first and last row. With five rows and a group end after row 3,
            // the list grows from 1 to 1, 3, 4 and gets its closing 5 after the loop.
            s.groupBounds.push_back(s.rowCount);
            s.groupBounds.push_back(s.rowCount + 1);
            continue;
        }
        TargetRow row;
        if (kind == OutputKind::Pause) {
            row[colMark] = QString(kPauseMark);
            // A pause copies the row before it, each column wrapped in braces plus character 7. As
            // the first row it wraps the blank entry 0. The reference must be used before
            // push_back, which may move the rows.
            const TargetRow& before = s.rows.back();
            for (int c = 1; c <= 12; ++c)
                row[c] = QLatin1Char('{') + before[c] + QLatin1Char('}') + QChar(7);
            ++s.rowCount;
            s.rows.push_back(std::move(row));
            s.newQuery.push_back(false);
            continue;
        }
        if (kind == OutputKind::Condition) {
            QString condition = line;
            condition.remove(QStringLiteral(" 【条件：")).remove(QStringLiteral("】"));
            row[colMark] = QString(kConditionMark);
            row[colSource] = kInsertSource;
            row[colField] = QStringLiteral("(条件)");
            // The bare condition text is stored as it is, without filterToSql or a select in
            // front.
            row[colSql] = condition;
            ++s.rowCount;
            s.rows.push_back(std::move(row));
            s.newQuery.push_back(false);
            continue;
        }

        // An instruction.
        ++s.rowCount;
        const reportscript::OutputInstruction ins = reportscript::outputInstruction(line);
        const QString& mark = ins.mark;
        if (!mark.isEmpty()) {
            if (isPublicMacro(mark, input.publicMacros)) {
                // A repeated public name, even one from an earlier report, only adds a warning and
                // reading goes on.
                if (s.publicMacroNames.contains(mark))
                    s.macroWarnings += QLatin1Char('\n') + QStringLiteral("提示：宏") + mark + QStringLiteral("被多次定义。");
                else
                    s.publicMacroNames += mark;
            } else if (!s.privateMacroNames.contains(mark)) {
                s.privateMacroNames += mark;
            }
        }
        // Index 10 is read below, hence the minimum of 11. rowCount has already been raised, so
        // the message names this target.
        if (ins.fields.size() < 11)
            return fail(QStringLiteral("只有%1个字段，至少应有11个。").arg(ins.fields.size()));
        const qsizetype comma = ins.fields.at(9).indexOf(QLatin1Char(','));
        if (comma < 0)
            return fail(QStringLiteral("位移“%1”中缺少逗号。").arg(ins.fields.at(9)));
        row[colMark] = mark;
        for (int f = 0; f <= 7; ++f)
            row[f + 1] = ins.fields.at(f);
        // "2,5" gives column offset 2 and row offset 5. The comma check above guarantees the
        // second part.
        const QStringList offsets = ins.fields.at(9).split(QLatin1Char(','));
        row[colColumnOffset] = offsets.at(0);
        row[colRowOffset] = offsets.at(1);
        row[colOperation] = ins.fields.at(8);
        row[colOutputForm] = ins.fields.at(10);

        // A reference into the row, so the finished SQL is in place before the row is moved into
        // the list.
        QString& sql = row[colSql];
        if (!sql.isEmpty())
            sql = reportscript::filterToSql(sql, input.mainBatch, input.selectedKeyList);
        else if (!kPseudoFieldsWithoutFilter.contains(row[colField]))
            sql = QStringLiteral("1 = 1");
        bool fresh = false;
        if (row[colSource] != kInsertSource) {
            if (sql.left(7).toUpper() != QLatin1String("SELECT "))
                sql = QStringLiteral("select * from ") + row[colSource] + QStringLiteral(" where ") + sql;
            // Only the latest database query counts: A, A gives true, false, but A, B, A gives
            // true three times. Insert rows in between leave lastSql alone.
            fresh = sql != lastSql;
            lastSql = sql;
        }
        s.rows.push_back(std::move(row));
        s.newQuery.push_back(fresh);
    }

    // Leaves before the last group is closed, so groupBounds has no end entry when there are no
    // rows.
    if (s.rowCount == 0)
        return r;
    s.groupBounds.push_back(s.rowCount);
    s.privateMacroValues = QStringList(s.privateMacroNames.size() + 1, QString());
    // Only appends, so values set by earlier reports survive.
    while (s.publicMacroValues.size() < s.publicMacroNames.size() + 1)
        s.publicMacroValues.append(QString());
    r.rows = s.rowCount;
    return r;
}

} // namespace reports
