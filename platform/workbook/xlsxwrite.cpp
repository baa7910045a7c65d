// Writing the workbook model as an .xlsx package.
#include "platform/workbook/formula.h"
#include "platform/workbook/metrics.h"
#include "platform/workbook/package.h"
#include "platform/workbook/streamedbook.h"
#include "platform/workbook/xlsx.h"
#include "platform/workbook/xlsxcommon.h"
#include "platform/workbook/xmlwriter.h"

#include "platform/text/seqfile.h"
#include "platform/text/syserror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <pugixml.hpp>

namespace workbook {

using namespace package;
using xlsx::nodeXml;

namespace {

// Turns a Workbook model into the parts of an .xlsx package and writes them as bytes, as a file,
// or with rows streamed through scratch files. buildEntries drives the work: it writes each sheet,
// gathering texts in one SharedStrings, then styles, shared strings, the workbook part,
// relationships and finally the content types. XML kept from a loaded package is merged with
// freshly written elements by sorting both on their rank in the format's order. StreamedBook
// writes rows as they arrive, so its calls go beginSheet, appendRow, finish, and its first failure
// answers the later calls.
const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const QString kCtSheet = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");

// Invariant built-in number formats (the same in every Excel language).
int builtinId(const QString& code)
{
    static const QHash<QString, int> ids = {
        {QStringLiteral("General"), 0}, {QStringLiteral("0"), 1}, {QStringLiteral("0.00"), 2},
        {QStringLiteral("#,##0"), 3}, {QStringLiteral("#,##0.00"), 4}, {QStringLiteral("0%"), 9},
        {QStringLiteral("0.00%"), 10}, {QStringLiteral("0.00E+00"), 11}, {QStringLiteral("# ?/?"), 12},
        {QStringLiteral("# ?\?/?\?"), 13}, {QStringLiteral("h:mm AM/PM"), 18}, {QStringLiteral("h:mm:ss AM/PM"), 19},
        {QStringLiteral("h:mm"), 20}, {QStringLiteral("h:mm:ss"), 21}, {QStringLiteral("mm:ss"), 45},
        {QStringLiteral("[h]:mm:ss"), 46}, {QStringLiteral("mm:ss.0"), 47}, {QStringLiteral("##0.0E+0"), 48},
        {QStringLiteral("@"), 49},
    };
    return ids.value(code, -1);
}

// An automatic color is left out unless writeAuto is set, so the element's absence stands for it.
// Border sides set writeAuto, since a drawn line there states its color even when it is automatic.
void writeColor(xml::Writer& w, const char* name, const Color& c, bool writeAuto = false)
{
    if (c.isAuto() && !writeAuto)
        return;
    w.start(name);
    switch (c.kind) {
    case Color::Kind::Auto: w.attr("auto", 1); break;
    // Eight hex digits with leading zeros keep the alpha byte in its place: 0x00FF0000 becomes
    // "00FF0000", not "FF0000".
    case Color::Kind::Rgb: w.attr("rgb", QString::asprintf("%08X", c.argb)); break;
    case Color::Kind::Indexed: w.attr("indexed", c.index); break;
    case Color::Kind::Theme: w.attr("theme", c.index); break;
    }
    if (c.tint != 0)
        w.attr("tint", c.tint);
    w.end(name);
}

// Serves both the fonts of the style sheet and the rPr of a rich text run. The bodies differ only
// in the tag of the font's name, rFont in a run and name elsewhere, so the caller opens and closes
// the enclosing element.
void writeFontBody(xml::Writer& w, const Font& f, bool run)
{
    if (f.bold) { w.start("b"); w.end("b"); }
    if (f.italic) { w.start("i"); w.end("i"); }
    if (f.strike) { w.start("strike"); w.end("strike"); }
    if (!f.underline.isEmpty()) {
        w.start("u");
        // A u element without val already means a single underline, so only the other kinds are
        // spelled out.
        if (f.underline != QLatin1String("single"))
            w.attr("val", f.underline);
        w.end("u");
    }
    if (!f.vertAlign.isEmpty()) { w.start("vertAlign"); w.attr("val", f.vertAlign); w.end("vertAlign"); }
    w.start("sz"); w.attr("val", f.size); w.end("sz");
    writeColor(w, "color", f.color);
    const char* nameTag = run ? "rFont" : "name";
    w.start(nameTag); w.attr("val", f.name); w.end(nameTag);
    if (f.family) { w.start("family"); w.attr("val", f.family); w.end("family"); }
    // Charset 0 is a real value, so a negative number marks "not set" here, while a family of 0 is
    // simply left out.
    if (f.charset >= 0) { w.start("charset"); w.attr("val", f.charset); w.end("charset"); }
    if (!f.scheme.isEmpty()) { w.start("scheme"); w.attr("val", f.scheme); w.end("scheme"); }
}

// The element is written even for a side without a line, as an empty tag. Style and color follow
// only when there is a line to draw.
void writeBorderSide(xml::Writer& w, const char* name, const BorderSide& s)
{
    w.start(name);
    if (!s.isNone()) {
        w.attr("style", s.style);
        writeColor(w, "color", s.color, true);
    }
    w.end(name);
}

// Finds v in the list or appends it, and returns its position, so equal values share one index.
// With a list of A and B, asking for B gives 1 and asking for C appends it and gives 2. The search
// is linear and depends on the type's operator==.
template <typename T>
int indexOf(QList<T>& list, const T& v)
{
    qsizetype i = list.indexOf(v);
    if (i >= 0)
        return int(i);
    list.append(v);
    return int(list.size() - 1);
}

// Works in two passes: the first resolves each style to indexes into the fonts, fills, borders and
// number formats, filling those lists on the way; the second writes the lists. The lists must be
// complete before writing starts, because they and their counts stand ahead of the formats that
// use them.
QByteArray writeStyles(const Workbook& book)
{
    QList<Font> fonts;
    QList<Fill> fills;
    QList<Border> borders;
    // Excel reserves the first two fills, so the default fill and gray125 take indexes 0 and 1
    // before a style is looked at. A style with the default fill resolves to 0, and the first
    // other fill gets 2.
    fills.append(Fill{});
    Fill gray;
    gray.pattern = QStringLiteral("gray125");
    fills.append(gray);
    QMap<QString, int> customFormats;
    struct Xf { int numFmt, font, fill, border; };
    QList<Xf> xfs;
    // Ids below 164 belong to the built-in formats. The first custom code therefore gets 164, the
    // next different one 165, and a repeated code reuses the id it has in customFormats.
    int nextFmt = 164;
    const StyleTable& st = book.styles();
    auto xfOf = [&](const CellStyle& s) {
        int num = builtinId(s.numberFormat);
        if (num < 0) {
            auto it = customFormats.constFind(s.numberFormat);
            if (it == customFormats.constEnd())
                it = customFormats.insert(s.numberFormat, nextFmt++);
            num = it.value();
        }
        return Xf{num, indexOf(fonts, s.font), indexOf(fills, s.fill), indexOf(borders, s.border)};
    };
    // The order matters: xfs[i] belongs to style i of the table, and cells refer to styles by that
    // same number in their s attribute. Going before the named styles also makes the first cell
    // style supply font 0 and border 0.
    for (int i = 0; i < st.size(); ++i)
        xfs.append(xfOf(st.at(i)));
    // Runs parallel to keptCellStyleXfs, so named[i] holds the new indexes for the kept XML at
    // position i.
    QList<Xf> named;
    for (const auto& [raw, style] : book.keptCellStyleXfs)
        named.append(xfOf(style));
    // Kept fragments are looked up by element name further down; should a name occur twice, the
    // later fragment replaces the earlier one.
    QHash<QByteArray, QByteArray> kept;
    for (const auto& [name, x] : book.keptStylesXml)
        kept.insert(name, x);

    xml::Writer w;
    w.declaration();
    w.start("styleSheet");
    w.attr("xmlns", kMainNs);
    // The kept fragments are pasted in as raw text and may use these prefixes, so the root has to
    // declare them or the part would not be well formed.
    for (auto it = book.keptStylesNamespaces.constBegin(); it != book.keptStylesNamespaces.constEnd(); ++it)
        w.attr(it.key().constData(), it.value());
    if (!customFormats.isEmpty()) {
        w.start("numFmts");
        w.attr("count", int(customFormats.size()));
        // The map is ordered by format code, so the pairs are turned round and sorted to list the
        // formats by rising id.
        QList<std::pair<int, QString>> byId;
        for (auto it = customFormats.constBegin(); it != customFormats.constEnd(); ++it)
            byId.append({it.value(), it.key()});
        std::sort(byId.begin(), byId.end());
        for (const auto& [id, code] : byId) {
            w.start("numFmt");
            w.attr("numFmtId", id);
            w.attr("formatCode", code);
            w.end("numFmt");
        }
        w.end("numFmts");
    }
    w.start("fonts");
    w.attr("count", int(fonts.size()));
    for (const Font& f : fonts) {
        w.start("font");
        writeFontBody(w, f, false);
        w.end("font");
    }
    w.end("fonts");
    w.start("fills");
    w.attr("count", int(fills.size()));
    for (const Fill& f : fills) {
        w.start("fill");
        w.start("patternFill");
        w.attr("patternType", f.pattern);
        writeColor(w, "fgColor", f.fg);
        writeColor(w, "bgColor", f.bg);
        w.end("patternFill");
        w.end("fill");
    }
    w.end("fills");
    w.start("borders");
    w.attr("count", int(borders.size()));
    for (const Border& b : borders) {
        w.start("border");
        if (b.diagonalUp)
            w.attr("diagonalUp", 1);
        if (b.diagonalDown)
            w.attr("diagonalDown", 1);
        writeBorderSide(w, "left", b.left);
        writeBorderSide(w, "right", b.right);
        writeBorderSide(w, "top", b.top);
        writeBorderSide(w, "bottom", b.bottom);
        writeBorderSide(w, "diagonal", b.diagonal);
        w.end("border");
    }
    w.end("borders");
    int styleXfs = int(book.keptCellStyleXfs.size());
    w.start("cellStyleXfs");
    // Without kept named styles one plain entry is written, because cellXfs and the Normal cell
    // style both point to entry 0. Setting styleXfs to 1 makes the range check on xfId below
    // accept just that entry.
    if (styleXfs == 0) {
        w.attr("count", 1);
        w.raw("<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>");
        styleXfs = 1;
    } else {
        w.attr("count", styleXfs);
        for (qsizetype i = 0; i < book.keptCellStyleXfs.size(); ++i) {
            // The named style's numbers point into the lists written here.
            const QByteArray& x = book.keptCellStyleXfs[i].first;
            pugi::xml_document d;
            if (!d.load_buffer(x.constData(), size_t(x.size())))
                continue;
            auto e = d.document_element();
            // Overwrites an attribute that is there and appends one that is not. The indexes in
            // the kept XML refer to the lists of the package it was read from, while its other
            // attributes and children stay as they were.
            auto set = [&](const char* name, int v) {
                auto a = e.attribute(name);
                if (!a)
                    a = e.append_attribute(name);
                a.set_value(v);
            };
            set("numFmtId", named[i].numFmt);
            set("fontId", named[i].font);
            set("fillId", named[i].fill);
            set("borderId", named[i].border);
            w.raw(nodeXml(e));
        }
    }
    w.end("cellStyleXfs");
    w.start("cellXfs");
    w.attr("count", int(xfs.size()));
    for (int i = 0; i < st.size(); ++i) {
        const CellStyle& s = st.at(i);
        const Xf& x = xfs[i];
        w.start("xf");
        w.attr("numFmtId", x.numFmt);
        w.attr("fontId", x.font);
        w.attr("fillId", x.fill);
        w.attr("borderId", x.border);
        // A reference past the end of the list falls back to entry 0. With three entries, an xfId
        // of 2 is kept and an xfId of 5 becomes 0.
        w.attr("xfId", s.xfId < styleXfs ? s.xfId : 0);
        if (s.quotePrefix)
            w.attr("quotePrefix", 1);
        // Every part of a cell's format is its own, never its named style's.
        w.attr("applyNumberFormat", 1);
        w.attr("applyFont", 1);
        w.attr("applyFill", 1);
        w.attr("applyBorder", 1);
        w.attr("applyAlignment", 1);
        w.attr("applyProtection", 1);
        const Alignment& a = s.alignment;
        // The element is written only when something differs from the default alignment, and
        // inside it "general" and "bottom" are left out because the format assumes them.
        bool align = a != Alignment{};
        if (align) {
            w.start("alignment");
            if (a.horizontal != QLatin1String("general"))
                w.attr("horizontal", a.horizontal);
            if (a.vertical != QLatin1String("bottom"))
                w.attr("vertical", a.vertical);
            if (a.rotation)
                w.attr("textRotation", a.rotation);
            if (a.wrap)
                w.attr("wrapText", 1);
            if (a.indent)
                w.attr("indent", a.indent);
            if (a.shrink)
                w.attr("shrinkToFit", 1);
            w.end("alignment");
        }
        // The format takes a cell as locked and not hidden when protection is absent, so only a
        // departure from that is written.
        if (!s.locked || s.hidden) {
            w.start("protection");
            if (!s.locked)
                w.attr("locked", 0);
            if (s.hidden)
                w.attr("hidden", 1);
            w.end("protection");
        }
        w.end("xf");
    }
    w.end("cellXfs");
    if (kept.contains("cellStyles"))
        w.raw(kept.value("cellStyles"));
    else
        w.raw("<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>");
    // The names stand in the order the style sheet's schema demands after cellStyles, so the list
    // must not be rearranged.
    for (const char* name : {"dxfs", "tableStyles", "colors", "extLst"})
        if (kept.contains(name))
            w.raw(kept.value(name));
    w.end("styleSheet");
    return w.bytes();
}

// The workbook's text table, shared by the sheets and written after them. index maps plain texts
// to their place in list, while count totals the references, repeated ones included.
struct SharedStrings {
    QHash<QString, int> index;
    QList<std::pair<QString, QList<RichRun>>> list;
    int count = 0;
    // Returns the position a cell stores as its value. Plain texts are shared; a text with runs
    // gets a new entry each time and stays out of index, so a plain text never picks up its
    // formatting. Adding plain "a" twice and then a rich "a" returns 0, 0, 1, with count 3 and two
    // list entries.
    int add(const QString& s, const QList<RichRun>& runs)
    {
        ++count;
        if (runs.isEmpty()) {
            auto it = index.constFind(s);
            if (it != index.constEnd())
                return it.value();
            index.insert(s, int(list.size()));
        }
        list.append({s, runs});
        return int(list.size() - 1);
    }
};

void writeText(xml::Writer& w, const QString& s)
{
    w.start("t");
    // Without xml:space a reader may drop blanks at the ends of the text. The emptiness test must
    // come first, since front() and back() need at least one character.
    if (!s.isEmpty() && (s.front().isSpace() || s.back().isSpace() || s.contains(u'\n')))
        w.attr("xml:space", "preserve");
    w.text(s);
    w.end("t");
}

// With runs present the text argument is not used: the output is made of the runs alone, so
// together they must hold the whole text. A run without a font gets no rPr.
void writeRichBody(xml::Writer& w, const QString& text, const QList<RichRun>& runs)
{
    if (runs.isEmpty()) {
        writeText(w, text);
        return;
    }
    for (const RichRun& r : runs) {
        w.start("r");
        if (r.font) {
            w.start("rPr");
            writeFontBody(w, *r.font, true);
            w.end("rPr");
        }
        writeText(w, r.text);
        w.end("r");
    }
}

QByteArray writeSharedStrings(const SharedStrings& ss)
{
    xml::Writer w;
    w.declaration();
    w.start("sst");
    w.attr("xmlns", kMainNs);
    // count is the number of cell references and uniqueCount the number of entries. A text used by
    // five cells adds 5 to the first and 1 to the second.
    w.attr("count", ss.count);
    w.attr("uniqueCount", int(ss.list.size()));
    for (const auto& [text, runs] : ss.list) {
        w.start("si");
        writeRichBody(w, text, runs);
        w.end("si");
    }
    w.end("sst");
    return w.bytes();
}

// Parses a fragment, lets the callback change its root element and returns that element without an
// XML declaration, ready to be pasted into a part. pugixml does not resolve namespaces, so
// prefixes declared only on the part's root are no obstacle. Text that fails to parse gives an
// empty array, and the callback is not called.
QByteArray patched(const QByteArray& xmlText, const std::function<void(pugi::xml_node)>& patch)
{
    pugi::xml_document d;
    if (!d.load_buffer(xmlText.constData(), size_t(xmlText.size())))
        return {};
    patch(d.document_element());
    return nodeXml(d.document_element());
}

pugi::xml_node ensureChild(pugi::xml_node n, const char* name, bool first = false)
{
    auto c = n.child(name);
    if (!c)
        c = first ? n.prepend_child(name) : n.append_child(name);
    return c;
}

// Changes an existing attribute in place instead of adding a second one, as a repeated attribute
// name is not well-formed XML.
void setAttr(pugi::xml_node n, const char* name, const QString& v)
{
    auto a = n.attribute(name);
    if (!a)
        a = n.append_attribute(name);
    a.set_value(v.toUtf8().constData());
}

// Texts go into the shared strings, or into the cell itself without them.
void writeCellValue(xml::Writer& w, const Cell& src, SharedStrings* ss, CellAddress a)
{
    // No reader takes "nan" or "inf" for a number: such a value is the error #NUM!.
    const double* number = std::get_if<double>(&src.value);
    // Holds a changed copy only for a number that is not finite, so ordinary cells are written by
    // reference without being copied. The copy keeps the style and the formula and replaces just
    // the value.
    std::optional<Cell> numError;
    if (number && !std::isfinite(*number)) {
        numError = src;
        numError->value = ErrorValue::Num;
    }
    const Cell& c = numError ? *numError : src;
    w.start("c");
    char ref[kCellReferenceSize];
    // The reference is built in a buffer on the stack, which spares an allocation for each cell
    // written.
    w.attrPlain("r", ref, cellReference(ref, a));
    // Style 0 is what the format assumes when s is absent, so it is not written.
    if (c.style)
        w.attr("s", c.style);
    // For a formula, t describes the cached result, and it has to be written before the f child is
    // opened. A text result is "str" and stands in the v element itself, not in the shared
    // strings; a number needs no type.
    if (c.hasFormula()) {
        if (isString(c.value))
            w.attr("t", "str");
        else if (isBool(c.value))
            w.attr("t", "b");
        else if (isError(c.value))
            w.attr("t", "e");
        w.start("f");
        if (!c.arrayRange.isEmpty()) {
            // An array formula is stored once, in the cell that carries arrayRange, and ref names
            // the cells it fills.
            w.attr("t", "array");
            w.attr("ref", c.arrayRange);
        }
        w.text(formula::withStoredPrefixes(c.formula));
        w.end("f");
        // A formula without a result gets no v at all, so that no value is claimed for it.
        if (!isEmpty(c.value)) {
            w.start("v");
            if (const double* d = std::get_if<double>(&c.value))
                w.number(*d);
            else if (const bool* b = std::get_if<bool>(&c.value))
                w.integer(*b ? 1 : 0);
            else if (const ErrorValue* e = std::get_if<ErrorValue>(&c.value))
                w.text(errorText(*e));
            else
                w.text(std::get<QString>(c.value));
            w.end("v");
        }
    } else if (const double* d = std::get_if<double>(&c.value)) {
        w.start("v");
        w.number(*d);
        w.end("v");
    } else if (const QString* s = std::get_if<QString>(&c.value); s && ss) {
        w.attr("t", "s");
        w.start("v");
        // The cell stores only the position in the text table; add() also counts this use, so it
        // must be called exactly once per cell written.
        w.integer(ss->add(*s, c.runs));
        w.end("v");
    } else if (s) {
        // s is still in scope from the branch above, which was passed over because there is no
        // shared table. Streamed rows take this way, as their writer hands in a null table.
        w.attr("t", "inlineStr");
        w.start("is");
        writeRichBody(w, *s, c.runs);
        w.end("is");
    } else if (const bool* b = std::get_if<bool>(&c.value)) {
        w.attr("t", "b");
        w.start("v");
        w.integer(*b ? 1 : 0);
        w.end("v");
    } else if (const ErrorValue* e = std::get_if<ErrorValue>(&c.value)) {
        w.attr("t", "e");
        w.start("v");
        w.text(errorText(*e));
        w.end("v");
    }
    w.end("c");
}

// Opens the row and leaves it open for the cells; the caller closes it. Rows count from 0 in the
// model and from 1 in the format, so row 0 is written as r="1". A null info gives the number
// alone.
void writeRowStart(xml::Writer& w, int row, const RowInfo* info)
{
    w.start("row");
    w.attr("r", row + 1);
    if (!info)
        return;
    // Negative means not set for style and height, since 0 is a usable value for both.
    // customFormat goes with the style so that readers apply it to the row.
    if (info->style >= 0) {
        w.attr("s", info->style);
        w.attr("customFormat", 1);
    }
    if (info->height >= 0)
        w.attr("ht", info->height);
    if (info->hidden)
        w.attr("hidden", 1);
    if (info->customHeight)
        w.attr("customHeight", 1);
    if (info->outlineLevel)
        w.attr("outlineLevel", info->outlineLevel);
    if (info->collapsed)
        w.attr("collapsed", 1);
}

// The rows of the sheet's cells (texts inline without shared strings).
void sheetRows(xml::Writer& w, const Worksheet& ws, SharedStrings* ss)
{
    // Merges two sequences, cells and row settings, both of which must be in rising row order.
    // Cells in rows 2 and 5 with settings for rows 2 and 3 give the rows 2, 3 and 5, where row 3
    // has no cells.
    auto cit = ws.cells().begin(), cend = ws.cells().end();
    auto rit = ws.rows().begin(), rend = ws.rows().end();
    while (cit != cend || rit != rend) {
        // INT_MAX stands for a sequence that has run out, so the other one decides the next row.
        // The loop condition rules out both having run out.
        int crow = cit != cend ? keyAddress(cit->first).row : INT_MAX;
        int rrow = rit != rend ? rit->first : INT_MAX;
        int row = std::min(crow, rrow);
        const RowInfo* info = rrow == row ? &rit->second : nullptr;
        writeRowStart(w, row, info);
        // Consumes the cells of this row in stored order, so within a row the cells must already
        // be sorted by column.
        while (cit != cend && keyAddress(cit->first).row == row) {
            writeCellValue(w, cit->second, ss, keyAddress(cit->first));
            ++cit;
        }
        w.end("row");
        // Moves on only when the settings belonged to this row; otherwise they wait for a later
        // one.
        if (info)
            ++rit;
    }
}


// Joins neighboring column ranges with equal settings into one col element. Ranges 0 to 1 and 2 to
// 4 with the same settings become min="1" max="5"; a gap between them or any difference in
// settings starts a new element.
QByteArray colsXml(const Worksheet& ws)
{
    if (ws.columns().empty())
        return {};
    xml::Writer w;
    w.start("cols");
    auto it = ws.columns().begin();
    while (it != ws.columns().end()) {
        int first = it->first;
        const ColumnInfo info = it->second;
        int last = it->second.last;
        auto next = std::next(it);
        while (next != ws.columns().end() && next->first == last + 1 && ColumnInfo(next->second) == info) {
            last = next->second.last;
            ++next;
        }
        // Must come before the continue below, or a range with default settings would hold the
        // loop in place forever.
        it = next;
        if (info == ColumnInfo{})
            continue;
        w.start("col");
        w.attr("min", first + 1);
        w.attr("max", last + 1);
        // Takes the column's own width first, then the sheet's default width, then 9.0, with a
        // negative width meaning not set. A column that is only hidden or styled thus still gets a
        // width.
        double width = info.width >= 0 ? info.width : (ws.defaultColumnWidth >= 0 ? ws.defaultColumnWidth : 9.0);
        w.attr("width", width);
        if (info.style)
            w.attr("style", info.style);
        if (info.hidden)
            w.attr("hidden", 1);
        if (info.customWidth || info.width >= 0)
            w.attr("customWidth", 1);
        if (info.outlineLevel)
            w.attr("outlineLevel", info.outlineLevel);
        if (info.collapsed)
            w.attr("collapsed", 1);
        w.end("col");
    }
    w.end("cols");
    return w.bytes();
}

// max is the last zero-based index across the break: a column for row breaks, a row for column
// breaks. Each break is marked as manual, which is why both counts are the same. The ids are one
// higher than the stored index, so 9 is written as 10.
QByteArray breaksXml(const char* name, const QList<int>& breaks, int max)
{
    if (breaks.isEmpty())
        return {};
    xml::Writer w;
    w.start(name);
    w.attr("count", int(breaks.size()));
    w.attr("manualBreakCount", int(breaks.size()));
    for (int b : breaks) {
        w.start("brk");
        w.attr("id", b + 1);
        w.attr("max", max);
        w.attr("man", 1);
        w.end("brk");
    }
    w.end(name);
    return w.bytes();
}

// Delivers through out, not through the return value, which is empty. Each element is appended
// with its rank and sheetXml sorts them into place, so the order of the blocks here does not
// decide the order in the part.
QByteArray pageXml(const Worksheet& ws, std::vector<std::pair<int, QByteArray>>& out)
{
    const PageSetup& p = ws.page;
    auto rank = [](const char* n) { return xlsx::sheetOrderRank(n); };
    QByteArray keptOptions;
    for (const auto& [name, x] : ws.kept)
        if (name == "printOptions")
            keptOptions = x;
    if (!keptOptions.isEmpty()) {
        // Patching the kept element preserves attributes the model does not know. An option is
        // written when it is on or when the attribute was already there, so switching one off
        // turns a kept "1" into "0" instead of leaving it.
        out.push_back({rank("printOptions"), patched(keptOptions, [&](pugi::xml_node e) {
                           for (auto [name, on] : {std::pair{"horizontalCentered", p.centerHorizontally},
                                                   std::pair{"verticalCentered", p.centerVertically},
                                                   std::pair{"headings", p.printHeadings}, std::pair{"gridLines", p.printGridLines}}) {
                               if (on || e.attribute(name))
                                   setAttr(e, name, on ? QStringLiteral("1") : QStringLiteral("0"));
                           }
                       })});
    } else if (p.centerHorizontally || p.centerVertically || p.printGridLines || p.printHeadings) {
        xml::Writer w;
        w.start("printOptions");
        if (p.centerHorizontally) w.attr("horizontalCentered", 1);
        if (p.centerVertically) w.attr("verticalCentered", 1);
        if (p.printHeadings) w.attr("headings", 1);
        if (p.printGridLines) w.attr("gridLines", 1);
        w.end("printOptions");
        out.push_back({rank("printOptions"), w.bytes()});
    }
    {
        xml::Writer w;
        w.start("pageMargins");
        w.attr("left", p.marginLeft);
        w.attr("right", p.marginRight);
        w.attr("top", p.marginTop);
        w.attr("bottom", p.marginBottom);
        w.attr("header", p.marginHeader);
        w.attr("footer", p.marginFooter);
        w.end("pageMargins");
        out.push_back({rank("pageMargins"), w.bytes()});
    }
    {
        xml::Writer w;
        w.start("pageSetup");
        w.attr("paperSize", p.paperSize);
        if (p.scale != 100) w.attr("scale", p.scale);
        // The number takes effect only together with useFirstPageNumber, so both attributes hang
        // on the same test. Zero or less means automatic numbering and writes neither.
        if (p.firstPageNumber > 0) w.attr("firstPageNumber", p.firstPageNumber);
        w.attr("fitToWidth", p.fitWidth);
        w.attr("fitToHeight", p.fitHeight);
        if (!p.downThenOver) w.attr("pageOrder", "overThenDown");
        w.attr("orientation", p.landscape ? "landscape" : "portrait");
        if (p.blackAndWhite) w.attr("blackAndWhite", 1);
        if (p.draft) w.attr("draft", 1);
        if (p.firstPageNumber > 0) w.attr("useFirstPageNumber", 1);
        if (p.copies > 1) w.attr("copies", p.copies);
        // These names must differ from the ones written above, since a repeated attribute would
        // make the element ill-formed.
        for (auto it = p.otherSetupAttributes.constBegin(); it != p.otherSetupAttributes.constEnd(); ++it)
            w.attr(it.key().toUtf8().constData(), it.value());
        w.end("pageSetup");
        out.push_back({rank("pageSetup"), w.bytes()});
    }
    QByteArray keptHf;
    for (const auto& [name, x] : ws.kept)
        if (name == "headerFooter")
            keptHf = x;
    if (!keptHf.isEmpty()) {
        out.push_back({rank("headerFooter"), patched(keptHf, [&](pugi::xml_node e) {
                           // Only these two children follow the model; others in the kept element
                           // stay as they are. An empty text removes its child.
                           for (auto [tag, text] : {std::pair{"oddHeader", p.header}, std::pair{"oddFooter", p.footer}}) {
                               auto c = e.child(tag);
                               if (text.isEmpty()) {
                                   if (c)
                                       e.remove_child(c);
                                   continue;
                               }
                               if (!c)
                                   c = std::string_view(tag) == "oddHeader" ? e.prepend_child(tag) : e.insert_child_after(tag, e.child("oddHeader"));
                               c.text().set(text.toUtf8().constData());
                           }
                       })});
    } else if (!p.header.isEmpty() || !p.footer.isEmpty()) {
        xml::Writer w;
        w.start("headerFooter");
        if (!p.header.isEmpty())
            w.element("oddHeader", p.header);
        if (!p.footer.isEmpty())
            w.element("oddFooter", p.footer);
        w.end("headerFooter");
        out.push_back({rank("headerFooter"), w.bytes()});
    }
    // A row break runs across the columns and a column break down the rows, hence the crossed
    // limits. Without breaks the bytes are empty and add nothing to the part.
    out.push_back({rank("rowBreaks"), breaksXml("rowBreaks", ws.rowBreaks, kMaxCols - 1)});
    out.push_back({rank("colBreaks"), breaksXml("colBreaks", ws.columnBreaks, kMaxRows - 1)});
    return {};
}

// Authors are gathered first, without repeats and in the order met, because their list precedes
// the comments and each comment names its author by position. Comments by X, Y and X give the
// authors X, Y and the ids 0, 1, 0.
QByteArray commentsXml(const Worksheet& ws)
{
    QStringList authors;
    for (const auto& [k, c] : ws.comments())
        if (!authors.contains(c.author))
            authors.append(c.author);
    xml::Writer w;
    w.declaration();
    w.start("comments");
    w.attr("xmlns", kMainNs);
    w.start("authors");
    for (const QString& a : authors)
        w.element("author", a);
    w.end("authors");
    w.start("commentList");
    for (const auto& [k, c] : ws.comments()) {
        w.start("comment");
        w.attr("ref", cellName(keyAddress(k)));
        w.attr("authorId", int(authors.indexOf(c.author)));
        w.start("text");
        w.start("r");
        w.raw("<rPr><sz val=\"9\"/><color indexed=\"81\"/><rFont val=\"宋体\"/><charset val=\"134\"/></rPr>");
        writeText(w, c.text);
        w.end("r");
        w.end("text");
        w.end("comment");
    }
    w.end("commentList");
    w.end("comments");
    return w.bytes();
}

// Draws the box of each comment in the legacy VML form, tied to its cell by Row and Column. The
// text is not repeated here; it stands in the part made by commentsXml, and both are written for
// the same sheet.
QByteArray commentsVml(const Worksheet& ws)
{
    QByteArray v =
        "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
        "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
        "<o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"1\"/></o:shapelayout>"
        "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\">"
        "<v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>";
    // Shape ids start at 1025 and rise by one per comment, while the z-index is the same number
    // less 1024 and so starts at 1.
    int id = 1025;
    for (const auto& [k, c] : ws.comments()) {
        CellAddress a = keyAddress(k);
        // Each arg() call fills the lowest marker left, so the calls must follow the numbering.
        // The anchor is worked out from the cell: for row 0 and column 0 it is "1, 15, 0, 2, 3,
        // 15, 3, 16", where max() keeps the top row from becoming -1. Row and Column stay
        // zero-based.
        v += QStringLiteral(
                 "<v:shape id=\"_x0000_s%1\" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:59.25pt;"
                 "margin-top:1.5pt;width:108pt;height:59.25pt;z-index:%2;visibility:%3\" fillcolor=\"#ffffe1\" "
                 "o:insetmode=\"auto\"><v:fill color2=\"#ffffe1\"/><v:shadow on=\"t\" color=\"black\" obscured=\"t\"/>"
                 "<v:path o:connecttype=\"none\"/><v:textbox style=\"mso-direction-alt:auto\"><div style=\"text-align:left\"></div></v:textbox>"
                 "<x:ClientData ObjectType=\"Note\"><x:MoveWithCells/><x:SizeWithCells/>"
                 "<x:Anchor>%4, 15, %5, 2, %6, 15, %7, 16</x:Anchor><x:AutoFill>False</x:AutoFill>"
                 "<x:Row>%8</x:Row><x:Column>%9</x:Column>%10</x:ClientData></v:shape>")
                 .arg(id)
                 .arg(id - 1024)
                 .arg(c.visible ? QStringLiteral("visible") : QStringLiteral("hidden"))
                 .arg(a.col + 1)
                 .arg(std::max(0, a.row - 1))
                 .arg(a.col + 3)
                 .arg(a.row + 3)
                 .arg(a.row)
                 .arg(a.col)
                 .arg(c.visible ? QStringLiteral("<x:Visible/>") : QString())
                 .toUtf8();
        ++id;
    }
    v += "</xml>";
    return v;
}

// Counts up until an id is free. With rId1 and rId2 taken and the counter at 0, the answer is rId3
// and the counter stays at 3, so the next call goes on from there. The id is not added to taken; a
// caller that needs more ids does that or keeps the counter.
QString freshId(const QSet<QString>& taken, int& counter)
{
    QString id;
    do {
        id = QStringLiteral("rId%1").arg(++counter);
    } while (taken.contains(id));
    return id;
}

// Collects the package in writing order. Paths carry no leading slash; contentTypes adds it to the
// part names.
struct Output {
    QList<std::pair<QString, QByteArray>> entries;
    QMap<QString, QString> overrides;
    void add(const QString& path, QByteArray data, const QString& contentType = {})
    {
        entries.append({path, std::move(data)});
        // A part without a type of its own gets no override here and depends on a kept override or
        // on the default for its file extension.
        if (!contentType.isEmpty())
            overrides.insert(path, contentType);
    }
};

// Kept namespace declarations as attributes of a root element the writer opened itself.
QByteArray namespaceAttributes(const QMap<QByteArray, QByteArray>& ns)
{
    QByteArray out;
    for (auto it = ns.constBegin(); it != ns.constEnd(); ++it) {
        // The callers write xmlns:r on the root themselves, and declaring it twice would make the
        // part ill-formed.
        if (it.key() == "xmlns:r")
            continue;
        QByteArray v = it.value();
        // The ampersand has to be replaced first; otherwise the one in a freshly made "&lt;" would
        // be escaped again.
        v.replace('&', "&amp;").replace('<', "&lt;").replace('"', "&quot;");
        out += ' ' + it.key() + "=\"" + v + '"';
    }
    return out;
}

// The smallest range that encloses both, including cells that lie in neither: A1:B2 and D4 give
// A1:D4.
CellRange unite(const CellRange& a, const CellRange& b)
{
    return {{std::min(a.first.row, b.first.row), std::min(a.first.col, b.first.col)},
            {std::max(a.last.row, b.last.row), std::max(a.last.col, b.last.col)}};
}

// The rows of a sheet written to a file before the package is made.
struct StreamedRows {
    QString file;                     // <sheetData>...</sheetData>
    std::optional<CellRange> used;    // of the cells written there
};

// With streamed rows the part is split where its sheetData stands: the
// answer is what comes before, *tail what comes after.
QByteArray sheetXml(const Workbook& book, const Worksheet& ws, int index, SharedStrings& ss,
                    const QString& legacyId, const StreamedRows* streamed = nullptr, QByteArray* tail = nullptr)
{
    // Elements with their rank in the format's order. They are collected in any convenient order
    // and sorted once all are there.
    std::vector<std::pair<int, QByteArray>> parts;
    auto rank = [](const char* n) { return xlsx::sheetOrderRank(n); };
    // sheetPr
    QByteArray sheetPr = ws.tabColorXml.isEmpty() ? QByteArray("<sheetPr/>") : ws.tabColorXml.toUtf8();
    // The kept element may carry more than the tab color, so only fitToPage is touched. When it is
    // switched off, pageSetUpPr goes too if no attribute is left in it.
    sheetPr = patched(sheetPr, [&](pugi::xml_node e) {
        auto p = e.child("pageSetUpPr");
        if (ws.page.fitToPage) {
            if (!p)
                p = e.append_child("pageSetUpPr");
            setAttr(p, "fitToPage", QStringLiteral("1"));
        } else if (p) {
            p.remove_attribute("fitToPage");
            if (!p.first_attribute())
                e.remove_child(p);
        }
    });
    // An element with nothing in it is not worth writing; both spellings are tested, with and
    // without the space before the slash.
    if (sheetPr != "<sheetPr />" && sheetPr != "<sheetPr/>")
        parts.push_back({rank("sheetPr"), sheetPr});
    auto used = ws.usedRange();
    // The model's cells are gone once a sheet is streamed, so the range recorded while writing is
    // joined with whatever the model still holds. If neither has a cell, the dimension is A1.
    if (streamed && streamed->used)
        used = used ? unite(*used, *streamed->used) : streamed->used;
    parts.push_back({rank("dimension"), "<dimension ref=\"" + (used ? rangeName(*used) : QStringLiteral("A1")).toLatin1() + "\"/>"});
    // sheetViews
    QByteArray views = ws.keptSheetViewXml.isEmpty()
                           ? QByteArray("<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>")
                           : ws.keptSheetViewXml;
    // The model decides on the attributes it knows, while the rest of the kept view survives. Each
    // such attribute is removed first and set again only when it differs from the default, so an
    // old value cannot linger.
    views = patched(views, [&](pugi::xml_node e) {
        auto v = ensureChild(e, "sheetView");
        v.remove_attribute("tabSelected");
        if (index == book.activeSheet())
            v.prepend_attribute("tabSelected").set_value("1");
        v.remove_attribute("showGridLines");
        if (!ws.showGridLines)
            v.prepend_attribute("showGridLines").set_value("0");
        v.remove_attribute("zoomScale");
        if (ws.zoom != 100)
            v.append_attribute("zoomScale").set_value(ws.zoom);
        if (!v.attribute("workbookViewId"))
            v.append_attribute("workbookViewId").set_value("0");
        auto sel = v.child("selection");
        QString active = cellName(ws.activeCell);
        // A1 is where the selection stands when none is given, so no element is created for it. A
        // selection that is already there is updated even for A1.
        if (!sel && active != QLatin1String("A1"))
            sel = v.append_child("selection");
        if (sel) {
            setAttr(sel, "activeCell", active);
            setAttr(sel, "sqref", ws.selectionRef.isEmpty() ? active : ws.selectionRef);
        }
    });
    parts.push_back({rank("sheetViews"), views});
    {
        xml::Writer w;
        w.start("sheetFormatPr");
        if (ws.baseColumnWidth != 8)
            w.attr("baseColWidth", ws.baseColumnWidth);
        if (ws.defaultColumnWidth >= 0)
            w.attr("defaultColWidth", ws.defaultColumnWidth);
        // The format requires this attribute, so a sheet without a height of its own gets one
        // worked out from the workbook's default font. customHeight is set only in the first case.
        w.attr("defaultRowHeight", ws.defaultRowHeight >= 0 ? ws.defaultRowHeight : defaultRowHeightPoints(book.defaultFont()));
        if (ws.defaultRowHeight >= 0)
            w.attr("customHeight", 1);
        if (ws.zeroHeight)
            w.attr("zeroHeight", 1);
        w.end("sheetFormatPr");
        parts.push_back({rank("sheetFormatPr"), w.bytes()});
    }
    parts.push_back({rank("cols"), colsXml(ws)});
    // An index is kept instead of a reference, because later push_back calls may move the
    // elements. It is valid only until the sort.
    const size_t dataAt = parts.size();
    parts.push_back({rank("sheetData"), QByteArray()});   // written in its place below
    if (!ws.merges().isEmpty()) {
        xml::Writer w;
        w.start("mergeCells");
        w.attr("count", int(ws.merges().size()));
        for (const auto& m : ws.merges()) {
            w.start("mergeCell");
            w.attr("ref", rangeName(m));
            w.end("mergeCell");
        }
        w.end("mergeCells");
        parts.push_back({rank("mergeCells"), w.bytes()});
    }
    pageXml(ws, parts);
    if (!legacyId.isEmpty())
        parts.push_back({rank("legacyDrawing"), "<legacyDrawing r:id=\"" + legacyId.toLatin1() + "\"/>"});
    // Kept elements: at their place in the format's order; unknown ones after what preceded them.
    int lastRank = 0;
    for (const auto& [name, x] : ws.kept) {
        if (name == "headerFooter" || name == "printOptions")
            continue;   // written from the page setup above
        std::string_view n(name.constData(), size_t(name.size()));
        int r = xlsx::sheetOrderRank(n);
        // An element with no known rank borrows that of the known one before it. Since the sort is
        // stable, it then stays behind that element.
        if (r < 0)
            r = lastRank;
        else
            lastRank = r;
        parts.push_back({r, x});
    }
    // The sheetData part is marked by a rank of its own while sorting.
    parts[dataAt].first = -1 - parts[dataAt].first;
    std::stable_sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) {
        return (a.first < 0 ? -1 - a.first : a.first) < (b.first < 0 ? -1 - b.first : b.first);
    });

    // One buffer for the whole part, of about the size it takes: the cells
    // are most of it.
    size_t size = 1024 + (streamed ? 0 : ws.cells().size() * 40);
    for (const auto& [r, x] : parts)
        size += size_t(x.size());
    xml::Writer w;
    w.reserve(size);
    w.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"");
    w.raw(kMainNs);
    w.raw("\" xmlns:r=\"");
    w.raw(kRelNs);
    w.raw("\"");
    w.raw(namespaceAttributes(ws.keptRootNamespaces));
    w.raw(">");
    QByteArray head;             // with streamed rows, what comes before them
    bool split = false;
    for (const auto& [r, x] : parts) {
        if (r >= 0) {
            w.raw(x);
        } else if (!streamed) {
            // The rows are written straight into the final buffer, sparing a second copy of the
            // largest element. This also fills the shared strings, so it must happen before
            // writeSharedStrings.
            w.start("sheetData");
            sheetRows(w, ws, &ss);
            w.end("sheetData");
        } else if (tail) {
            // What has been written so far becomes the head, and the buffer then collects the
            // tail. No sheetData tags are written here because the streamed file brings its own.
            head = w.bytes();
            split = true;
        }
    }
    w.raw("</worksheet>");
    if (!split)
        return w.bytes();
    *tail = w.bytes();
    return head;
}

QByteArray definedNamesXml(const Workbook& book)
{
    // Brings names from the model and those derived from the page setup into one form. A negative
    // local means the name holds for the whole workbook; otherwise it is the sheet's position.
    struct Name { QString name; QString value; int local; bool hidden; QMap<QString, QString> other; };
    QList<Name> all;
    for (const auto& d : book.names())
        all.append({d.name, d.value, d.localSheet, d.hidden, d.otherAttributes});
    for (int i = 0; i < book.sheetCount(); ++i) {
        const Worksheet& ws = book.sheet(i);
        QString prefix = quoteSheetName(ws.name()) + u'!';
        if (!ws.printArea.isEmpty()) {
            QStringList areas;
            for (const auto& r : ws.printArea) {
                // The area is built as a formula token with the sheet and absolute rows and
                // columns, so that joinTokens spells it as it does references in formulas. A
                // single cell is given the shape of a cell, not of an area.
                formula::Token t;
                t.kind = formula::Token::Ref;
                t.shape = r.first == r.last ? formula::Token::CellRef : formula::Token::Area;
                t.range = r;
                t.absCol1 = t.absRow1 = t.absCol2 = t.absRow2 = true;
                t.hasSheet = true;
                t.sheet = ws.name();
                areas.append(formula::joinTokens({t}));
            }
            all.append({QStringLiteral("_xlnm.Print_Area"), areas.join(u','), i, false, {}});
        }
        // Columns come first, then rows, joined by a comma. Rows are zero-based in the model, so
        // the pair 0 and 2 on Sheet1 gives "Sheet1!$1:$3".
        QStringList titles;
        if (ws.printTitleColumns)
            titles.append(prefix + u'$' + columnLetters(ws.printTitleColumns->first) + QStringLiteral(":$")
                          + columnLetters(ws.printTitleColumns->second));
        if (ws.printTitleRows)
            titles.append(prefix + QStringLiteral("$%1:$%2").arg(ws.printTitleRows->first + 1).arg(ws.printTitleRows->second + 1));
        if (!titles.isEmpty())
            all.append({QStringLiteral("_xlnm.Print_Titles"), titles.join(u','), i, false, {}});
    }
    if (all.isEmpty())
        return {};
    xml::Writer w;
    w.start("definedNames");
    for (const auto& n : all) {
        w.start("definedName");
        w.attr("name", n.name);
        if (n.local >= 0)
            w.attr("localSheetId", n.local);
        if (n.hidden)
            w.attr("hidden", 1);
        for (auto it = n.other.constBegin(); it != n.other.constEnd(); ++it)
            w.attr(it.key().toUtf8().constData(), it.value());
        w.text(n.value);
        w.end("definedName");
    }
    w.end("definedNames");
    return w.bytes();
}

// sheetIds must hold one relationship id per sheet, in sheet order, as each sheet element finds
// its part through it.
QByteArray workbookXml(const Workbook& book, const QStringList& sheetIds)
{
    std::vector<std::pair<int, QByteArray>> parts;
    bool haveViews = false;
    int last = 0;
    for (const auto& [name, x] : book.keptWorkbookXml) {
        std::string_view n(name.constData(), size_t(name.size()));
        int r = xlsx::rankIn(xlsx::kWorkbookOrder, n);
        // An element without a known rank takes the rank of the one before it, and the stable sort
        // then keeps it behind that element.
        if (r < 0)
            r = last;
        last = r;
        if (n == "bookViews") {
            haveViews = true;
            // activeTab is dropped and set again from the model; tab 0 needs no attribute.
            // firstSheet is dropped as well, since the sheets may no longer be the ones it was
            // counted for.
            parts.push_back({r, patched(x, [&](pugi::xml_node e) {
                                 auto v = ensureChild(e, "workbookView");
                                 v.remove_attribute("activeTab");
                                 v.remove_attribute("firstSheet");
                                 if (book.activeSheet() > 0)
                                     v.append_attribute("activeTab").set_value(book.activeSheet());
                             })});
        } else {
            parts.push_back({r, x});
        }
    }
    if (!haveViews) {
        QByteArray v = "<bookViews><workbookView";
        if (book.activeSheet() > 0)
            v += " activeTab=\"" + QByteArray::number(book.activeSheet()) + '"';
        v += "/></bookViews>";
        parts.push_back({xlsx::rankIn(xlsx::kWorkbookOrder, "bookViews"), v});
    }
    {
        xml::Writer w;
        w.start("sheets");
        for (int i = 0; i < book.sheetCount(); ++i) {
            const Worksheet& ws = book.sheet(i);
            w.start("sheet");
            w.attr("name", ws.name());
            // The id is just the position plus one, which keeps it unique within the workbook; the
            // link to the part is made by r:id.
            w.attr("sheetId", i + 1);
            if (ws.state == Worksheet::State::Hidden)
                w.attr("state", "hidden");
            else if (ws.state == Worksheet::State::VeryHidden)
                w.attr("state", "veryHidden");
            w.attr("r:id", sheetIds[i]);
            w.end("sheet");
        }
        w.end("sheets");
        parts.push_back({xlsx::rankIn(xlsx::kWorkbookOrder, "sheets"), w.bytes()});
    }
    QByteArray names = definedNamesXml(book);
    if (!names.isEmpty())
        parts.push_back({xlsx::rankIn(xlsx::kWorkbookOrder, "definedNames"), names});
    std::stable_sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook xmlns=\"";
    out += kMainNs;
    out += "\" xmlns:r=\"";
    out += kRelNs;
    out += '"';
    out += namespaceAttributes(book.keptWorkbookNamespaces);
    out += '>';
    for (const auto& [r, x] : parts)
        out += x;
    out += "</workbook>";
    return out;
}

// Must run after the other parts have been added, because it goes by the list of entries to decide
// which kept overrides still apply.
QByteArray contentTypes(const PartStore& store, const Output& o)
{
    xml::Writer w;
    w.declaration();
    w.start("Types");
    w.attr("xmlns", "http://schemas.openxmlformats.org/package/2006/content-types");
    QMap<QString, QString> defaults = store.defaults;
    // These three extensions are set after the kept defaults are copied, so they replace whatever
    // a loaded package said about them.
    defaults.insert(QStringLiteral("rels"), QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
    defaults.insert(QStringLiteral("xml"), QStringLiteral("application/xml"));
    defaults.insert(QStringLiteral("vml"), QStringLiteral("application/vnd.openxmlformats-officedocument.vmlDrawing"));
    QSet<QString> written;
    for (const auto& [p, d] : o.entries)
        written.insert(p);
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
        w.start("Default");
        w.attr("Extension", it.key());
        w.attr("ContentType", it.value());
        w.end("Default");
    }
    QMap<QString, QString> overrides = o.overrides;
    // A kept override is used only if its part is written again, so that no type is declared for
    // an absent part. Where the writer gave a type itself, that one wins.
    for (auto it = store.overrides.constBegin(); it != store.overrides.constEnd(); ++it)
        if (written.contains(it.key()) && !overrides.contains(it.key()))
            overrides.insert(it.key(), it.value());
    for (auto it = overrides.constBegin(); it != overrides.constEnd(); ++it) {
        w.start("Override");
        w.attr("PartName", u'/' + it.key());
        w.attr("ContentType", it.value());
        w.end("Override");
    }
    w.end("Types");
    return w.bytes();
}

// Copies a kept part unchanged, then its relationships part and, recursively, the parts those
// relationships lead to. A drawing that refers to an image thus brings the image along. External
// targets are not followed, and a path the store does not have is passed over.
void addCarried(const PartStore& store, const QString& path, Output& o, QSet<QString>& done)
{
    if (done.contains(path) || !store.parts.contains(path))
        return;
    // Marked before the recursion, so parts that refer to each other end it, and a part reached by
    // two ways is written once.
    done.insert(path);
    o.add(path, store.parts.value(path));
    QString rels = relsPathFor(path);
    if (!store.parts.contains(rels))
        return;
    o.add(rels, store.parts.value(rels));
    for (const auto& r : parseRels(store.parts.value(rels), path))
        if (!r.external)
            addCarried(store, r.target, o, done);
}

// Sheets whose rows were streamed, and the parts made from their files.
struct Streamed {
    // Looked up by the address of the worksheet, so the book must keep its sheets in place from
    // beginSheet until the package is written.
    QHash<const Worksheet*, StreamedRows> sheets;
    // Keyed by the path within the package, which is how an empty entry finds the file that holds
    // its rows.
    QHash<QString, FilePart> parts;
};

// Fills o with the parts in an order that matters: the sheets fill the shared strings, the
// relationship ids are handed out before the workbook part uses them, and the content types need
// the finished list.
Result buildEntries(Workbook& book, Output& o, Streamed* streamed = nullptr)
{
    const PartStore& store = book.store();
    QSet<QString> carried;
    SharedStrings ss;
    QStringList sheetIds;
    QList<Relation> bookRels;
    // The ids of kept relations are collected before new ones are handed out, because kept XML
    // refers to them and they must not change. New ids step round them.
    QSet<QString> takenBookIds;
    for (const auto& r : book.keptWorkbookRelations)
        takenBookIds.insert(r.id);
    int counter = 0;
    QSet<QString> reserved;   // paths of parts written by this writer
    for (int i = 0; i < book.sheetCount(); ++i) {
        const Worksheet& ws = book.sheet(i);
        QString path = QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1);
        QString id = freshId(takenBookIds, counter);
        takenBookIds.insert(id);
        sheetIds.append(id);
        // A carried sheet is copied with its relations instead of being written from cells. It
        // still gets a fresh id and a place in sheetIds, which has to match the sheet order.
        if (ws.carriedSheet) {
            bookRels.append({id, ws.carriedSheet.type, ws.carriedSheet.part, false});
            addCarried(store, ws.carriedSheet.part, o, carried);
            // The type stored with the sheet is registered directly, which puts it ahead of an
            // override kept in the store.
            if (!o.overrides.contains(ws.carriedSheet.part) && !ws.carriedSheet.contentType.isEmpty())
                o.overrides.insert(ws.carriedSheet.part, ws.carriedSheet.contentType);
            continue;
        }
        bookRels.append({id, rel::type("worksheet"), path, false});
        QList<Relation> rels;
        QSet<QString> taken;
        // Kept elements of the sheet refer to these relations by id, so the ids are taken over as
        // they are and reserved against the new ones below.
        for (const auto& k : ws.keptRelations) {
            rels.append({k.id, k.type, k.target, k.external});
            taken.insert(k.id);
            if (!k.external)
                addCarried(store, k.target, o, carried);
        }
        QString legacyId;
        if (!ws.comments().empty()) {
            int n = i + 1;
            QString cpath = QStringLiteral("xl/comments%1.xml").arg(n);
            QString vpath = QStringLiteral("xl/drawings/vmlDrawing%1.vml").arg(n);
            // Steps by 1000 until both names are free, so the two parts keep the same number. If
            // comments1.xml is in the store, the first sheet tries comments1001.xml next.
            while (store.parts.contains(cpath) || store.parts.contains(vpath) || reserved.contains(cpath)) {
                n += 1000;
                cpath = QStringLiteral("xl/comments%1.xml").arg(n);
                vpath = QStringLiteral("xl/drawings/vmlDrawing%1.vml").arg(n);
            }
            reserved.insert(cpath);
            // Ids need to be unique only within one sheet's relationships, so the count starts
            // anew for each sheet. The second call goes on from the counter: with no kept
            // relations, the comments get rId1 and the drawing rId2.
            int c2 = 0;
            QString cid = freshId(taken, c2);
            taken.insert(cid);
            legacyId = freshId(taken, c2);
            rels.append({cid, rel::type("comments"), cpath, false});
            rels.append({legacyId, rel::type("vmlDrawing"), vpath, false});
            o.add(cpath, commentsXml(ws), QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml"));
            o.add(vpath, commentsVml(ws));
        }
        if (const StreamedRows* rows = streamed && streamed->sheets.contains(&ws) ? &streamed->sheets[&ws] : nullptr) {
            FilePart part;
            part.file = rows->file;
            part.head = sheetXml(book, ws, i, ss, legacyId, rows, &part.tail);
            // The FilePart carries head, row file and tail. The entry added below is empty on
            // purpose: it holds the sheet's place in the package and its content type.
            streamed->parts.insert(path, part);
            o.add(path, QByteArray(), kCtSheet);
        } else {
            o.add(path, sheetXml(book, ws, i, ss, legacyId), kCtSheet);
        }
        if (!rels.isEmpty())
            o.add(relsPathFor(path), writeRels(rels, path));
    }
    QString id = freshId(takenBookIds, counter);
    takenBookIds.insert(id);
    bookRels.append({id, rel::type("styles"), QStringLiteral("xl/styles.xml"), false});
    o.add(QStringLiteral("xl/styles.xml"), writeStyles(book),
          QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"));
    // Decided only after the sheet loop, since the sheets fill ss. With no shared text, neither
    // the part nor its relationship is written.
    if (!ss.list.isEmpty()) {
        id = freshId(takenBookIds, counter);
        bookRels.append({id, rel::type("sharedStrings"), QStringLiteral("xl/sharedStrings.xml"), false});
        o.add(QStringLiteral("xl/sharedStrings.xml"), writeSharedStrings(ss),
              QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"));
    }
    for (const auto& k : book.keptWorkbookRelations) {
        bookRels.append({k.id, k.type, k.target, k.external});
        if (!k.external)
            addCarried(store, k.target, o, carried);
    }
    const QString wbPath = QStringLiteral("xl/workbook.xml");
    o.add(wbPath, workbookXml(book, sheetIds),
          QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"));
    o.add(relsPathFor(wbPath), writeRels(bookRels, wbPath));
    // Package relationships: the workbook and the carried ones (document properties ...).
    QList<Relation> root = {{QStringLiteral("rIdBook"), rel::type("officeDocument"), wbPath, false}};
    for (const auto& r : parseRels(store.parts.value(QStringLiteral("_rels/.rels")), QString())) {
        // rIdBook is already used by the relation to the workbook written here, and an id must not
        // occur twice in one relationships part.
        if (r.id == root[0].id)
            continue;
        root.append(r);
        if (!r.external)
            addCarried(store, r.target, o, carried);
    }
    o.add(QStringLiteral("_rels/.rels"), writeRels(root, QString()));
    // Computed last, when the entries are complete, but placed first in the package.
    o.entries.prepend({QStringLiteral("[Content_Types].xml"), contentTypes(store, o)});
    return {};
}

} // namespace

// Recalculates first, because the formula results are written into the cells as cached values. The
// whole package is held in memory; StreamedBook is the way for sheets too large for that.
Result workbookBytes(Workbook& book, QByteArray& out)
{
    formula::recalculate(book);
    Output o;
    if (Result r = buildEntries(book, o); !r)
        return r;
    return writeZipBytes(out, o.entries);
}

Result saveWorkbook(Workbook& book, const QString& path)
{
    QByteArray bytes;
    if (Result r = workbookBytes(book, bytes); !r)
        return Result::failure(QStringLiteral("无法保存工作簿“%1”：%2").arg(path, r.error));
    QString error;
    // The package is complete in memory before the target is touched, so a failure while building
    // it leaves the existing file alone. The book takes the new path only after the replacement
    // has succeeded.
    if (!text::replaceFileAtomically(path, bytes, &error))
        return Result::failure(QStringLiteral("无法保存工作簿。%1").arg(error));
    book.path = path;
    return {};
}

// ---------------------------------------------------------------------------

struct StreamedBook::Impl {
    QString path;
    Workbook book;
    struct Sheet {
        std::unique_ptr<QFile> file;
        std::optional<CellRange> used;
        int rows = 0;            // the next row is this one
    };
    // current points into this map. A std::map keeps its elements in place when others are added,
    // so the pointer outlasts the beginning of further sheets.
    std::map<const Worksheet*, Sheet> sheets;
    Sheet* current = nullptr;
    xml::Writer w;
    Result failed;               // the first failure; every later call answers it

    // Holds only names that scratch() itself created, so the destructor does not remove a file
    // belonging to another writer.
    std::vector<QString> scratchFiles;

    ~Impl()
    {
        for (const QString& f : scratchFiles)
            QFile::remove(f);
    }
    // A new scratch file beside the target, named as the files written
    // beside a target are, so that one left by a killed program is cleared
    // away as they are.
    std::unique_ptr<QFile> scratch()
    {
        // One counter for the whole process, and atomic, so books written at the same time on
        // several threads try different names.
        static std::atomic<int> counter {1000000};
        const QFileInfo target(path);
        const QString stem = target.absolutePath() + QStringLiteral("/.") + target.fileName() + u'.'
                           + QString::fromLatin1(text::hostToken()) + u'.' + QString::number(QCoreApplication::applicationPid());
        std::unique_ptr<QFile> file;
        for (int tries = 0; tries < 100; ++tries) {
            file = std::make_unique<QFile>(stem + QStringLiteral("-%1.tmp").arg(++counter));
            // NewOnly makes the open fail if the file exists, so checking the name and claiming it
            // are one step with no gap for another writer.
            if (file->open(QIODevice::ReadWrite | QIODevice::NewOnly)) {
                scratchFiles.push_back(file->fileName());
                return file;
            }
            // Saved at once, because the exists() call that follows may change errno.
            const int why = errno;
            if (file->exists())
                continue;   // taken by another writer
            (void)fail(text::systemErrorText(why != 0 ? why : EIO));
            return nullptr;
        }
        (void)fail(text::systemErrorText(EEXIST));
        return nullptr;
    }
    // Keeps the first reason, as later failures are often mere consequences of it. The stored
    // result is returned, not the new one.
    Result fail(const QString& why)
    {
        if (failed.ok())
            failed = Result::failure(QStringLiteral("无法保存工作簿“%1”：%2").arg(path, why));
        return failed;
    }
    // Writes out what the writer holds; at least every megabyte.
    Result flush(bool always = false)
    {
        // Below 1048576 bytes nothing is written unless always is set, so small rows collect into
        // large writes and the memory held stays near that size. With no current sheet there is no
        // file to write to.
        const std::string_view bytes = w.pending();
        if (!current || (!always && bytes.size() < (1 << 20)))
            return failed;
        // A short write counts as a failure as well. The bytes are taken from the writer only
        // after this test, so they are not dropped before the file has accepted them.
        if (current->file->write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            return fail(text::systemErrorText(errno != 0 ? errno : EIO));
        w.take();
        return failed;
    }
    // Ends the current sheet's file; with no sheet open it just answers the present state, so
    // beginSheet and finish can call it freely.
    Result endSheet()
    {
        if (!current)
            return failed;
        w.raw("</sheetData>");
        Result r = flush(true);
        // Empties QFile's own buffer too, because the package is later put together from the file
        // by its name, not through this object.
        if (r && !current->file->flush())
            r = fail(text::systemErrorText(errno != 0 ? errno : EIO));
        current = nullptr;
        return r;
    }
    // Widens the range of written cells by one cell. The first cell starts the range; sheetXml
    // later writes it as the dimension.
    void take(int row, int col)
    {
        const CellRange one{{row, col}, {row, col}};
        current->used = current->used ? unite(*current->used, one) : one;
    }
};

StreamedBook::StreamedBook(const QString& path) : d(std::make_unique<Impl>())
{
    d->path = path;
}

StreamedBook::~StreamedBook() = default;

// Sheets, styles and column settings are set up in this model. Cells and row settings of a
// streamed sheet must be in place before its beginSheet, which writes them out; the sheet's rows
// are not taken from the model after that.
Workbook& StreamedBook::book()
{
    return d->book;
}

Result StreamedBook::beginSheet(int index)
{
    if (!d->failed.ok())
        return d->failed;
    // Closes the sheet begun before, so the caller needs no call of its own to end one.
    if (Result r = d->endSheet(); !r)
        return r;
    if (index < 0 || index >= d->book.sheetCount())
        return d->fail(QStringLiteral("没有第 %1 个工作表").arg(index + 1));
    Worksheet& ws = d->book.sheet(index);
    // A sheet's rows go into one file from start to end, so a sheet cannot be taken up again after
    // another has been begun.
    if (d->sheets.count(&ws))
        return d->fail(QStringLiteral("工作表“%1”的行已经写过").arg(ws.name()));
    Impl::Sheet& sheet = d->sheets[&ws];
    sheet.file = d->scratch();
    if (!sheet.file)
        return d->failed;
    d->current = &sheet;
    // The model's own cells of the sheet come first.
    d->w.raw("<sheetData>");
    // The null table puts texts inline, so a streamed sheet does not make the shared strings grow
    // with its rows.
    sheetRows(d->w, ws, nullptr);
    // Has to be read before clearCells() below, as the dimension could not be found from the
    // emptied model.
    sheet.used = ws.usedRange();
    for (const auto& [k, c] : ws.cells())
        sheet.rows = std::max(sheet.rows, keyAddress(k).row + 1);
    // Appended rows start after the last row already written, whether it has cells or only
    // settings. With cells down to row 2 and settings for row 4, counted from 0, the first
    // appended row is 5.
    for (const auto& [r, info] : ws.rows())
        sheet.rows = std::max(sheet.rows, r + 1);
    ws.clearCells();
    return d->flush();
}

// The index in the array is the column, so cells[0] goes to column A. The row number advances with
// each accepted call, and even a count of 0 writes an empty row.
Result StreamedBook::appendRow(const Cell* cells, int count)
{
    if (!d->failed.ok())
        return d->failed;
    if (!d->current)
        return d->fail(QStringLiteral("没有开始写的工作表"));
    const int row = d->current->rows++;
    writeRowStart(d->w, row, nullptr);
    for (int c = 0; c < count; ++c) {
        const Cell& cell = cells[c];
        // A cell with no value, style or formula is left out and does not widen the used range.
        // Cells after it keep their columns, since each one carries its own reference.
        if (isEmpty(cell.value) && cell.style == 0 && !cell.hasFormula())
            continue;
        writeCellValue(d->w, cell, nullptr, {row, c});
        d->take(row, c);
    }
    d->w.end("row");
    return d->flush();
}

// Closes the last sheet, recalculates, builds the other parts and then writes the archive. The
// scratch files must last until the archive is written, since the streamed rows are read from
// them; they go away with the object.
Result StreamedBook::finish(const std::function<void()>& working)
{
    if (!d->failed.ok())
        return d->failed;
    if (Result r = d->endSheet(); !r)
        return r;
    formula::recalculate(d->book);
    Output o;
    Streamed streamed;
    // file is set for each sheet here: if scratch() found none, it recorded a failure, and finish
    // has returned above.
    for (const auto& [ws, sheet] : d->sheets)
        streamed.sheets.insert(ws, {sheet.file->fileName(), sheet.used});
    if (Result r = buildEntries(d->book, o, &streamed); !r)
        return d->fail(r.error);
    // The archive is written straight into the new file beside the target,
    // which then takes the target's place.
    text::FileBeside target(d->path);
    if (target.error() == 0) {
        if (Result r = writeZipFile(target.handle(), o.entries, streamed.parts, working); !r)
            return d->fail(r.error);
    }
    if (!target.finish() || !target.replace()) {
        // Set directly instead of through fail(), as the message is worded differently. Earlier
        // failures have already returned, so this is still the first one.
        d->failed = Result::failure(QStringLiteral("无法保存工作簿。%1").arg(text::fileErrorText(target.error(), d->path)));
        return d->failed;
    }
    d->book.path = d->path;
    return {};
}

} // namespace workbook
