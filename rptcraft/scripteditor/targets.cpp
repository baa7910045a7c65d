#include "rptcraft/scripteditor/targets.h"

#include "rptcraft/scripteditor/reportscript.h"
#include "platform/workbook/cellref.h"
#include "platform/workbook/worksheet.h"

#include <QHash>

#include <vector>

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

// Fields 1 and 11 of a line (mark removed, split at "}" Chr(7) "{") as views
// into it, found in one pass; empty when the line has fewer fields.
struct DesignFields {
    QStringView cell;
    QStringView comment;
};
DesignFields designFields(QStringView line)
{
    DesignFields out;
    const char16_t* c = line.utf16();
    const qsizetype n = line.size();
    qsizetype from = 1;
    int field = 0;
    for (qsizetype k = 2; k + 1 < n && field < 11; ++k) {
        if (c[k] != 7 || c[k - 1] != u'}' || c[k + 1] != u'{')
            continue;
        if (field == 1)
            out.cell = line.mid(from, k - 1 - from);
        from = k + 2;
        ++field;
    }
    if (field < 11)
        return out;
    qsizetype to = from;
    while (to + 2 < n && !(c[to] == u'}' && c[to + 1] == 7 && c[to + 2] == u'{'))
        ++to;
    out.comment = line.mid(from, (to + 2 < n ? to : n) - from);
    return out;
}

// Appends the decimal digits of a positive number.
void appendNumber(QString& out, int n)
{
    char16_t digits[12];
    int k = 12;
    do
        digits[--k] = char16_t(u'0' + n % 10);
    while ((n /= 10) > 0);
    out.append(QStringView(digits + k, 12 - k));
}

// The A1 address of a 0-based cell, written into buffer; returns a view of it.
QStringView addressOf(workbook::CellAddress a, char16_t (&buffer)[16])
{
    int n = 0;
    const int c = a.col + 1;
    if (c > 26)
        buffer[n++] = char16_t(u'A' + (c - 1) / 26 - 1);
    buffer[n++] = char16_t(u'A' + (c - 1) % 26);
    char16_t digits[12];
    int k = 12;
    for (int row = a.row + 1; row > 0; row /= 10)
        digits[--k] = char16_t(u'0' + row % 10);
    while (k < 12)
        buffer[n++] = digits[k++];
    return QStringView(buffer, n);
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

    // The lines to relocate and the comments they look for; then one pass
    // over the comments in the range, in the order of the search (rows, then
    // columns within a row), keeps the first two cells of each text wanted.
    struct Cells {
        int found = 0;
        quint64 first = 0, second = 0;
    };
    struct Pending {
        int line;
        QStringView cell;
        QStringView comment;
        quint64 designKey;
        const Cells* cells;   // into `wanted`: reserved for every line, it never grows and moves nothing
        std::optional<quint64> hit;
    };
    std::vector<Pending> pending;
    pending.reserve(size_t(selected.size()));
    QHash<QStringView, Cells> wanted;
    wanted.reserve(selected.size());
    const QStringView label = u"批注：";
    for (int i : selected) {
        if (i < 0 || i >= lines.size())
            continue;
        const DesignFields fields = designFields(lines.at(i));
        QStringView comment = fields.comment;
        if (comment.startsWith(label))
            comment = comment.mid(label.size());
        if (comment.isEmpty())
            continue;
        const auto at = workbook::parseCellName(fields.cell);
        const workbook::Comment* there = at ? sheet.comment(at->row, at->col) : nullptr;
        if (there && there->text == comment)
            continue;
        const Cells* cells = &wanted[comment];
        pending.push_back({i, fields.cell, comment, at ? workbook::cellKey(at->row, at->col) : ~quint64(0), cells, {}});
    }
    if (pending.empty())
        return {};
    if (r2 >= r1 && c2 >= c1) {
        const auto& comments = sheet.comments();
        for (auto it = comments.lower_bound(workbook::cellKey(r1 - 1, 0));
             it != comments.end() && workbook::keyAddress(it->first).row <= r2 - 1; ++it) {
            const int col = workbook::keyAddress(it->first).col;
            if (col < c1 - 1 || col > c2 - 1)
                continue;
            auto found = wanted.find(QStringView(it->second.text));
            if (found == wanted.end() || found->found == 2)
                continue;
            (found->found++ == 0 ? found->first : found->second) = it->first;
        }
    }
    for (Pending& p : pending) {
        const Cells& cells = *p.cells;
        if (cells.found >= 1 && cells.first != p.designKey)
            p.hit = cells.first;
        else if (cells.found == 2)
            p.hit = cells.second;
    }

    // the lines rewritten and the report, each line once its views are no longer needed
    Relocation out;
    out.relocated.reserve(qsizetype(pending.size()) * 32);
    char16_t buffer[16];
    for (const Pending& p : pending) {
        if (!p.hit) {
            out.failed += QLatin1Char(' ');
            out.failed += p.cell;
            out.failed += QLatin1Char(' ');
            continue;
        }
        const QStringView moved = addressOf(workbook::keyAddress(*p.hit), buffer);
        out.changedLines.append(p.line);
        out.relocated += u"\n  第";
        appendNumber(out.relocated, p.line + 1);
        out.relocated += u'行';
        out.relocated += p.comment;
        out.relocated += u"原目标";
        out.relocated += p.cell;
        out.relocated += u"新目标";
        out.relocated += moved;
        // every field that reads the design cell whole: "{" old "}" becomes "{" new "}"
        QString& line = lines[p.line];
        const QStringView view(line);
        const QStringView design = p.cell;
        const qsizetype d = design.size();
        QString replaced;
        replaced.reserve(line.size() + 8);
        qsizetype from = 0;
        for (qsizetype k = 1; k + d < view.size(); ++k) {
            if (view[k - 1] != u'{' || view[k + d] != u'}' || view.mid(k, d) != design)
                continue;
            replaced += view.mid(from, k - from);
            replaced += moved;
            from = k + d;
            k += d;
        }
        replaced += view.mid(from);
        line = std::move(replaced);
    }
    return out;
}

} // namespace rptcraft
