/*
 * Renders a workbook as text without changing it: dumpWorkbook writes one heading line, appends
 * dumpSheet for each sheet index in ascending order, and closes with the defined names. dumpSheet
 * collects lines in a list and joins them at the end, taking fragments without a line end from the
 * helpers in the unnamed namespace. Options only leave parts out; the heading, merges, values,
 * formulas and shown texts do not depend on them. No state is kept between calls, so a single
 * sheet can be dumped on its own.
 */
#include "dump.h"

#include "platform/workbook/cellops.h"
#include "platform/workbook/numformat.h"

#include "platform/text/vbconv.h"

namespace workbook_dump {

using namespace workbook;

namespace {

QString quoted(const QString& s)
{
    QString q = s;
    // The backslash goes first: done later, it would double the backslashes that the other
    // replacements put in. A cell holding a, line feed, b comes out as "a\nb" and stays on one
    // line of the dump.
    q.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")).replace(u'\n', QStringLiteral("\\n"))
        .replace(u'\r', QStringLiteral("\\r")).replace(u'\t', QStringLiteral("\\t"));
    return u'"' + q + u'"';
}

QString number(double v) { return text::numberText(v); }

QString colorText(const Workbook& book, const Color& c)
{
    // Auto is answered before the workbook resolves the colour, so an automatic colour and an
    // explicit black stay apart: "auto" against "#000000".
    if (c.isAuto())
        return QStringLiteral("auto");
    return book.color(c, Qt::black).name().toUpper();
}

// Joins the parts in the fixed order font, fill, border, align and leaves out each part at its
// default. An empty result therefore means nothing worth showing, and dumpSheet relies on that to
// drop blank cells.
QString styleText(const Workbook& book, const CellStyle& s)
{
    // Fonts are shown where they differ from 宋体 12 in what prints, whatever the workbook's own default.
    const Font base;
    // Compares what the dump can express: underline counts only as present or absent, and colours
    // by their resolved text, so two references to the same RGB value do not make a font differ.
    auto shownFont = [&](const Font& f) {
        return std::make_tuple(f.name, f.size, f.bold, f.italic, f.strike, f.underline.isEmpty(), colorText(book, f.color));
    };
    QStringList parts;
    if (shownFont(s.font) != shownFont(base)) {
        QString f = s.font.name + u'/' + number(s.font.size);
        if (s.font.bold) f += QStringLiteral("/b");
        if (s.font.italic) f += QStringLiteral("/i");
        if (s.font.strike) f += QStringLiteral("/s");
        if (!s.font.underline.isEmpty()) f += QStringLiteral("/u");
        if (!s.font.color.isAuto()) f += u'/' + colorText(book, s.font.color);
        parts << QStringLiteral("font=") + f;
    }
    // A colour is printed for a solid fill alone, as in fill=solid:#FFFF00; another pattern shows
    // its name, and a change of its colours leaves the dump as it was.
    if (s.fill.pattern != QLatin1String("none"))
        parts << QStringLiteral("fill=%1%2").arg(s.fill.pattern, s.fill.pattern == QLatin1String("solid") ? u':' + colorText(book, s.fill.fg) : QString());
    QStringList sides;
    auto side = [&](const char* n, const BorderSide& b) {
        if (!b.isNone())
            sides << QStringLiteral("%1:%2").arg(QLatin1String(n), b.style) + (b.color.isAuto() ? QString() : u':' + colorText(book, b.color));
    };
    side("l", s.border.left);
    side("r", s.border.right);
    side("t", s.border.top);
    side("b", s.border.bottom);
    // Both diagonal directions share the one "d" entry, and side() still drops it when the
    // diagonal has no line style.
    if (s.border.diagonalUp || s.border.diagonalDown)
        side("d", s.border.diagonal);
    if (!sides.isEmpty())
        parts << QStringLiteral("border=") + sides.join(u',');
    const Alignment& a = s.alignment;
    // One differing field is enough to print horizontal and vertical together, so the flags after
    // them keep a fixed place.
    if (a != Alignment{}) {
        QString t = a.horizontal + u'/' + a.vertical;
        if (a.wrap) t += QStringLiteral("/wrap");
        if (a.shrink) t += QStringLiteral("/shrink");
        if (a.indent) t += QStringLiteral("/indent%1").arg(a.indent);
        if (a.rotation) t += QStringLiteral("/rot%1").arg(a.rotation);
        parts << QStringLiteral("align=") + t;
    }
    return parts.join(u' ');
}

// The leading letter keeps types apart that would otherwise look alike: the number 1 gives n 1,
// the text 1 gives s "1". A value of none of the four tested types gives "-".
QString valueKind(const Value& v)
{
    if (const double* d = std::get_if<double>(&v))
        return QStringLiteral("n ") + number(*d);
    if (const QString* s = std::get_if<QString>(&v))
        return QStringLiteral("s ") + quoted(*s);
    if (const bool* b = std::get_if<bool>(&v))
        return *b ? QStringLiteral("b TRUE") : QStringLiteral("b FALSE");
    if (const ErrorValue* e = std::get_if<ErrorValue>(&v))
        return QStringLiteral("e ") + errorText(*e);
    return QStringLiteral("-");
}

QString pair(const std::optional<std::pair<int, int>>& p, bool rows)
{
    if (!p)
        return QStringLiteral("-");
    // Row indexes count from zero and are printed from one: {0, 2} as rows gives 1:3. Column
    // indexes go to columnLetters unshifted.
    return rows ? QStringLiteral("%1:%2").arg(p->first + 1).arg(p->second + 1)
                : columnLetters(p->first) + u':' + columnLetters(p->second);
}

} // namespace

// The result ends in a line feed, which lets dumpWorkbook append sheets without a separator. The
// index must name an existing sheet, as it is not checked here.
QString dumpSheet(const Workbook& book, int index, const Options& options)
{
    const Worksheet& ws = book.sheet(index);
    QStringList out;
    auto used = ws.usedRange();
    QString state = ws.state == Worksheet::State::Hidden ? QStringLiteral(" hidden")
                    : ws.state == Worksheet::State::VeryHidden ? QStringLiteral(" veryhidden") : QString();
    out << QStringLiteral("sheet %1%2 used=%3").arg(quoted(ws.name()), state, used ? rangeName(*used) : QStringLiteral("-"));
    if (!ws.merges().isEmpty()) {
        QStringList m;
        for (const auto& r : ws.merges())
            m << rangeName(r);
        // Sorted as text, so the line does not depend on the order in which the merges are stored.
        // A10:B10 comes before A2:B2.
        std::sort(m.begin(), m.end());
        out << QStringLiteral("  merges: ") + m.join(u' ');
    }
    if (options.layout) {
        QStringList cols, rows;
        for (const auto& [first, info] : ws.columns()) {
            // A negative width counts as not set. Such a run is skipped unless it is hidden, which
            // is worth a mention by itself; rows follow the same rule with their height.
            if (info.width < 0 && !info.hidden)
                continue;
            QString shown = info.hidden ? QStringLiteral("hidden") : QString::number(info.width, 'f', 2);
            cols << columnLetters(first) + (info.last > first ? u':' + columnLetters(info.last) : QString()) + u'=' + shown;
        }
        for (const auto& [r, info] : ws.rows()) {
            if (info.height < 0 && !info.hidden)
                continue;
            rows << QString::number(r + 1) + u'=' + (info.hidden ? QStringLiteral("hidden") : QString::number(info.height, 'f', 2));
        }
        if (!cols.isEmpty())
            out << QStringLiteral("  cols: ") + cols.join(u' ');
        if (!rows.isEmpty())
            out << QStringLiteral("  rows: ") + rows.join(u' ');
        const PageSetup& p = ws.page;
        QStringList area;
        for (const auto& r : ws.printArea)
            area << rangeName(r);
        QStringList rb, cb;
        for (int b : ws.rowBreaks)
            rb << QString::number(b + 1);
        for (int b : ws.columnBreaks)
            cb << columnLetters(b);
        // Each arg call fills the lowest-numbered markers still left, so the calls must stay in
        // marker order. The margins come out as left, right, top, bottom.
        out << QStringLiteral("  page: paper=%1 %2 %3 margins=%4,%5,%6,%7 center=%8%9 area=%10 titles=%11/%12 breaks=%13/%14")
                   .arg(p.paperSize)
                   .arg(p.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"))
                   .arg(p.fitToPage ? QStringLiteral("fit=%1x%2").arg(p.fitWidth).arg(p.fitHeight) : QStringLiteral("scale=%1").arg(p.scale))
                   .arg(number(p.marginLeft), number(p.marginRight), number(p.marginTop), number(p.marginBottom))
                   .arg(p.centerHorizontally ? QStringLiteral("h") : QString(), p.centerVertically ? QStringLiteral("v") : QString())
                   .arg(area.isEmpty() ? QStringLiteral("-") : area.join(u','))
                   .arg(pair(ws.printTitleRows, true), pair(ws.printTitleColumns, false))
                   .arg(rb.isEmpty() ? QStringLiteral("-") : rb.join(u','), cb.isEmpty() ? QStringLiteral("-") : cb.join(u','));
        if (!p.header.isEmpty() || !p.footer.isEmpty())
            out << QStringLiteral("  header=%1 footer=%2").arg(quoted(p.header), quoted(p.footer));
    }
    for (const auto& [k, c] : ws.cells()) {
        CellAddress a = keyAddress(k);
        const CellStyle& st = book.cellStyle(c);
        // A cell without value and formula is kept only if an enabled option has something to add:
        // a visible style, or a number format other than General. With styles and formats both
        // off, only cells with a value or formula remain.
        if (isEmpty(c.value) && !c.hasFormula() && (!options.styles || styleText(book, st).isEmpty())
            && (!options.formats || st.numberFormat == QLatin1String("General")))
            continue;
        QString line = QStringLiteral("  %1 %2").arg(cellName(a), valueKind(c.value));
        if (c.hasFormula())
            line += QStringLiteral(" =") + c.formula + (c.formulaUnsupported ? QStringLiteral(" [unsupported]") : QString());
        NumberFormat::Shown shown = shownText(book, c);
        line += QStringLiteral(" | shown ") + quoted(shown.text);
        if (shown.color)
            line += u' ' + shown.color->name().toUpper();
        if (options.formats && st.numberFormat != QLatin1String("General"))
            line += QStringLiteral(" | fmt ") + st.numberFormat;
        if (options.styles) {
            QString s = styleText(book, st);
            if (!s.isEmpty())
                line += QStringLiteral(" | ") + s;
            if (!c.runs.isEmpty())
                line += QStringLiteral(" | runs %1").arg(c.runs.size());
        }
        out << line;
    }
    for (const auto& [k, c] : ws.comments())
        out << QStringLiteral("  comment %1 %2").arg(cellName(keyAddress(k)), quoted(c.text))
                   + (options.styles ? QStringLiteral(" by ") + quoted(c.author) : QString());
    for (const Picture& p : ws.pictures)
        out << QStringLiteral("  picture %1 at %2 (%3 bytes)").arg(quoted(p.name), cellName(p.from)).arg(p.data.size());
    return out.join(u'\n') + u'\n';
}

QString dumpWorkbook(const Workbook& book, const Options& options)
{
    QString out = QStringLiteral("workbook sheets=%1 active=%2\n").arg(book.sheetCount()).arg(book.activeSheet());
    for (int i = 0; i < book.sheetCount(); ++i)
        out += dumpSheet(book, i, options);
    // A localSheet of zero or more ties the name to that sheet and is printed after it, as in name
    // Total@Sheet1 = ...; a negative one prints no sheet. One arg call fills all three markers, so
    // a "%1" inside a name or value is not expanded.
    for (const DefinedName& d : book.names())
        out += QStringLiteral("name %1%2 = %3\n")
                   .arg(d.name, d.localSheet >= 0 ? QStringLiteral("@%1").arg(book.sheet(d.localSheet).name()) : QString(), d.value);
    return out;
}

} // namespace workbook_dump
