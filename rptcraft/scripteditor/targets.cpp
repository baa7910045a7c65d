#include "rptcraft/scripteditor/targets.h"

#include "rptcraft/scripteditor/reportscript.h"
#include "platform/workbook/cellref.h"
#include "platform/workbook/worksheet.h"

#include <QHash>

namespace rptcraft {

namespace rs = reportscript;

namespace {

QString withoutBraces(QString s)
{
    s.remove(QLatin1Char('{'));
    s.remove(QLatin1Char('}'));
    return s;
}

// Row and column (1-based) of a cell as typed; 0, 0 when unreadable.
std::pair<int, int> readCell(const QString& text)
{
    const auto a = workbook::parseCellName(QStringView(text).trimmed());
    if (!a || a->row + 1 > 32767)
        return {0, 0};
    return {a->row + 1, a->col + 1};
}

// Field n of a line (mark removed, split at the separator), without splitting
// the whole line.
QString fieldOf(const QString& line, int n)
{
    static const QString sep = rs::fieldSeparator();
    qsizetype from = 1;
    for (int i = 0; i < n; ++i) {
        from = line.indexOf(sep, from);
        if (from < 0)
            return QString();
        from += sep.size();
    }
    const qsizetype to = line.indexOf(sep, from);
    return to < 0 ? line.mid(from) : line.mid(from, to - from);
}

} // namespace

std::optional<LineTarget> lineTarget(const QString& line)
{
    const QString sep = rs::fieldSeparator();
    const qsizetype older = line.indexOf(QStringLiteral("}={"));
    if (older >= 0) {
        const QString head = line.mid(2, older - 2);
        const qsizetype at = head.indexOf(sep);
        if (at < 0)
            return std::nullopt;
        return LineTarget{head.left(at), head.mid(at + sep.size())};
    }
    const QStringList fields = rs::splitFields(line);
    if (fields.size() < 2)
        return std::nullopt;
    return LineTarget{withoutBraces(fields.at(0)), withoutBraces(fields.at(1))};
}

QString targetPattern(const QString& sheet, const QString& cell)
{
    return QLatin1Char('{') + sheet + QLatin1Char('}') + QChar(7) + QLatin1Char('{') + cell + QLatin1Char('}');
}

Relocation relocateTargets(QStringList& lines, const QList<int>& selected, const workbook::Worksheet& sheet,
                           const QString& range)
{
    const QStringList parts = range.split(QLatin1Char('-'));
    auto [r1, c1] = readCell(parts.value(0));
    auto [r2, c2] = parts.size() > 1 ? readCell(parts.at(1)) : std::pair<int, int>{0, 0};
    r1 = std::max(r1, 1);
    c1 = std::max(c1, 1);

    // One pass over the comments in the range, in the order of the search
    // (rows, then columns within a row): the first two cells of each text.
    struct Cells {
        quint64 first = 0, second = 0;
        bool hasSecond = false;
    };
    QHash<QString, Cells> byText;
    if (r2 >= r1 && c2 >= c1) {
        const auto& comments = sheet.comments();
        for (auto it = comments.lower_bound(workbook::cellKey(r1 - 1, 0));
             it != comments.end() && workbook::keyAddress(it->first).row <= r2 - 1; ++it) {
            const int col = workbook::keyAddress(it->first).col;
            if (col < c1 - 1 || col > c2 - 1)
                continue;
            auto found = byText.find(it->second.text);
            if (found == byText.end())
                byText.insert(it->second.text, Cells{it->first, 0, false});
            else if (!found->hasSecond)
                *found = Cells{found->first, it->first, true};
        }
    }

    Relocation out;
    const QString label = QStringLiteral("批注：");
    for (int i : selected) {
        if (i < 0 || i >= lines.size())
            continue;
        QString& line = lines[i];
        QString comment = fieldOf(line, 11);
        if (comment.startsWith(label))
            comment = comment.mid(label.size());
        if (comment.isEmpty())
            continue;
        const QString design = fieldOf(line, 1);
        const auto at = workbook::parseCellName(design);
        const workbook::Comment* there = at ? sheet.comment(at->row, at->col) : nullptr;
        if (there && there->text == comment)
            continue;
        std::optional<quint64> hit;
        if (auto found = byText.constFind(comment); found != byText.cend()) {
            const quint64 designKey = at ? workbook::cellKey(at->row, at->col) : ~quint64(0);
            if (found->first != designKey)
                hit = found->first;
            else if (found->hasSecond)
                hit = found->second;
        }
        if (!hit) {
            out.failed += QLatin1Char(' ') + design + QLatin1Char(' ');
            continue;
        }
        const workbook::CellAddress a = workbook::keyAddress(*hit);
        const QString moved = rs::cellAddress(a.col + 1, a.row + 1);
        line.replace(QLatin1Char('{') + design + QLatin1Char('}'), QLatin1Char('{') + moved + QLatin1Char('}'));
        out.changedLines.append(i);
        out.relocated += QStringLiteral("\n  第%1行").arg(i + 1) + comment + QStringLiteral("原目标") + design
                         + QStringLiteral("新目标") + moved;
    }
    return out;
}

} // namespace rptcraft
