// Reading .xlsx packages into the workbook model.
#include "platform/workbook/formula.h"
#include "platform/workbook/package.h"
#include "platform/workbook/xlsx.h"
#include "platform/workbook/xlsxcommon.h"
#include "platform/workbook/xmlwriter.h"

#include "platform/text/syserror.h"
#include "platform/text/vbdate.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <pugixml.hpp>

namespace workbook {

using namespace package;
using xlsx::nodeXml;

namespace {

QString str(const pugi::char_t* s) { return QString::fromUtf8(s); }
QString attr(const pugi::xml_node& n, const char* name) { return QString::fromUtf8(n.attribute(name).value()); }
bool attrBool(const pugi::xml_node& n, const char* name, bool def = false)
{
    auto a = n.attribute(name);
    if (!a)
        return def;
    std::string_view v = a.value();
    return v == "1" || v == "true" || v == "on";
}
int attrInt(const pugi::xml_node& n, const char* name, int def = 0)
{
    auto a = n.attribute(name);
    return a ? a.as_int(def) : def;
}
double attrDouble(const pugi::xml_node& n, const char* name, double def = 0)
{
    auto a = n.attribute(name);
    return a ? a.as_double(def) : def;
}

// Element name without namespace prefix.
std::string_view local(const pugi::xml_node& n)
{
    std::string_view s = n.name();
    auto c = s.find(':');
    return c == std::string_view::npos ? s : s.substr(c + 1);
}

pugi::xml_node child(const pugi::xml_node& n, std::string_view name)
{
    for (auto c : n.children())
        if (local(c) == name)
            return c;
    return {};
}

bool load(pugi::xml_document& doc, const QByteArray& bytes)
{
    return bool(doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default | pugi::parse_ws_pcdata_single));
}

// The namespace declarations of an element (xmlns:*, mc:Ignorable), for writing it again.
QMap<QByteArray, QByteArray> rootNamespaces(const pugi::xml_node& root)
{
    QMap<QByteArray, QByteArray> out;
    for (auto a : root.attributes()) {
        std::string_view n = a.name();
        if (n.starts_with("xmlns:") || n == "mc:Ignorable")
            out.insert(QByteArray(a.name()), QByteArray(a.value()));
    }
    return out;
}

// Text of a <t>, with xml:space kept and Excel's _xHHHH_ escapes decoded.
QString textOf(const pugi::xml_node& t) { return xml::unescapeControls(str(t.text().get())); }

Color readColor(const pugi::xml_node& n)
{
    Color c;
    if (!n)
        return c;
    if (auto a = n.attribute("rgb")) {
        c.kind = Color::Kind::Rgb;
        c.argb = uint(QString::fromLatin1(a.value()).toUInt(nullptr, 16)) | 0xff000000u;
    } else if (auto a = n.attribute("theme")) {
        c.kind = Color::Kind::Theme;
        c.index = a.as_int();
    } else if (auto a = n.attribute("indexed")) {
        c.kind = Color::Kind::Indexed;
        c.index = a.as_int();
    } else {
        return c;   // auto="1" or nothing
    }
    c.tint = attrDouble(n, "tint");
    return c;
}

Font readFont(const pugi::xml_node& n)
{
    Font f;
    f.name.clear();
    for (auto c : n.children()) {
        auto l = local(c);
        if (l == "name" || l == "rFont")
            f.name = attr(c, "val");
        else if (l == "sz")
            f.size = attrDouble(c, "val", 11);
        else if (l == "b")
            f.bold = attrBool(c, "val", true);
        else if (l == "i")
            f.italic = attrBool(c, "val", true);
        else if (l == "strike")
            f.strike = attrBool(c, "val", true);
        else if (l == "u")
            f.underline = c.attribute("val") ? attr(c, "val") : QStringLiteral("single");
        else if (l == "vertAlign")
            f.vertAlign = attr(c, "val");
        else if (l == "color")
            f.color = readColor(c);
        else if (l == "family")
            f.family = attrInt(c, "val");
        else if (l == "charset")
            f.charset = attrInt(c, "val", -1);
        else if (l == "scheme")
            f.scheme = attr(c, "val");
    }
    if (f.underline == QLatin1String("none"))
        f.underline.clear();
    if (f.vertAlign == QLatin1String("baseline"))
        f.vertAlign.clear();
    return f;
}

struct RichString {
    QString text;
    QList<RichRun> runs;
};

RichString readRich(const pugi::xml_node& si)
{
    RichString r;
    for (auto c : si.children()) {
        auto l = local(c);
        if (l == "t") {
            r.text += textOf(c);
        } else if (l == "r") {
            RichRun run;
            if (auto t = child(c, "t"))
                run.text = textOf(t);
            if (auto pr = child(c, "rPr"))
                run.font = readFont(pr);
            r.text += run.text;
            r.runs.append(run);
        }
    }
    if (r.runs.size() == 1 && !r.runs[0].font)
        r.runs.clear();
    return r;
}

struct Styles {
    QHash<int, QString> numFmts;
    QList<Font> fonts;
    QList<Fill> fills;
    QList<Border> borders;
    QList<CellStyle> xfs;
};

Border readBorder(const pugi::xml_node& n)
{
    Border b;
    auto side = [&](const char* name, BorderSide& s) {
        pugi::xml_node e = child(n, name);
        if (!e && std::string_view(name) == "left")
            e = child(n, "start");
        if (!e && std::string_view(name) == "right")
            e = child(n, "end");
        if (!e)
            return;
        s.style = attr(e, "style");
        if (s.style == QLatin1String("none"))
            s.style.clear();
        s.color = readColor(child(e, "color"));
    };
    side("left", b.left);
    side("right", b.right);
    side("top", b.top);
    side("bottom", b.bottom);
    side("diagonal", b.diagonal);
    b.diagonalUp = attrBool(n, "diagonalUp");
    b.diagonalDown = attrBool(n, "diagonalDown");
    return b;
}

bool readStyles(Workbook& book, const QByteArray& bytes, Styles& st)
{
    pugi::xml_document doc;
    if (!load(doc, bytes))
        return false;
    auto root = doc.document_element();
    book.keptStylesNamespaces = rootNamespaces(root);
    for (auto sec : root.children()) {
        auto l = local(sec);
        if (l == "numFmts") {
            for (auto f : sec.children())
                st.numFmts.insert(attrInt(f, "numFmtId"), attr(f, "formatCode"));
        } else if (l == "fonts") {
            for (auto f : sec.children())
                st.fonts.append(readFont(f));
        } else if (l == "fills") {
            for (auto f : sec.children()) {
                Fill fill;
                if (auto p = child(f, "patternFill")) {
                    fill.pattern = p.attribute("patternType") ? attr(p, "patternType") : QStringLiteral("none");
                    fill.fg = readColor(child(p, "fgColor"));
                    fill.bg = readColor(child(p, "bgColor"));
                } else if (auto g = child(f, "gradientFill")) {
                    // Painted as a solid fill of its first stop.
                    fill.pattern = QStringLiteral("solid");
                    if (auto stop = child(g, "stop"))
                        fill.fg = readColor(child(stop, "color"));
                }
                st.fills.append(fill);
            }
        } else if (l == "borders") {
            for (auto b : sec.children())
                st.borders.append(readBorder(b));
        } else if (l == "cellStyleXfs") {
            // handled below, after fonts/fills/borders
        } else if (l == "colors") {
            if (auto ic = child(sec, "indexedColors"))
                for (auto c : ic.children())
                    book.palette.append(QString::fromLatin1(c.attribute("rgb").value()).toUInt(nullptr, 16) | 0xff000000u);
            book.keptStylesXml.append({QByteArray("colors"), nodeXml(sec)});
        } else if (l == "cellXfs") {
            // handled below, after fonts/fills/borders
        } else {
            book.keptStylesXml.append({QByteArray(sec.name()), nodeXml(sec)});
        }
    }
    auto readXf = [&](const pugi::xml_node& x) {
        CellStyle s;
        int numId = attrInt(x, "numFmtId");
        s.numberFormat = st.numFmts.contains(numId) ? st.numFmts.value(numId) : builtinNumberFormat(numId);
        int fi = attrInt(x, "fontId"), fl = attrInt(x, "fillId"), bi = attrInt(x, "borderId");
        if (fi >= 0 && fi < st.fonts.size())
            s.font = st.fonts[fi];
        if (fl >= 0 && fl < st.fills.size())
            s.fill = st.fills[fl];
        if (bi >= 0 && bi < st.borders.size())
            s.border = st.borders[bi];
        s.xfId = attrInt(x, "xfId");
        s.quotePrefix = attrBool(x, "quotePrefix");
        if (auto a = child(x, "alignment")) {
            if (a.attribute("horizontal"))
                s.alignment.horizontal = attr(a, "horizontal");
            if (a.attribute("vertical"))
                s.alignment.vertical = attr(a, "vertical");
            s.alignment.wrap = attrBool(a, "wrapText");
            s.alignment.shrink = attrBool(a, "shrinkToFit");
            s.alignment.indent = attrInt(a, "indent");
            s.alignment.rotation = attrInt(a, "textRotation");
        }
        if (auto p = child(x, "protection")) {
            s.locked = attrBool(p, "locked", true);
            s.hidden = attrBool(p, "hidden");
        }
        return s;
    };
    for (auto x : child(root, "cellStyleXfs").children())
        book.keptCellStyleXfs.append({nodeXml(x), readXf(x)});
    for (auto x : child(root, "cellXfs").children())
        st.xfs.append(readXf(x));
    if (!st.xfs.isEmpty())
        book.styles().clear(st.xfs[0]);
    return true;
}

void readTheme(Workbook& book, const QByteArray& bytes)
{
    pugi::xml_document doc;
    if (!load(doc, bytes))
        return;
    pugi::xml_node scheme = doc.select_node("//*[local-name()='clrScheme']").node();
    if (!scheme)
        return;
    QList<QRgb> colors;
    for (auto c : scheme.children()) {
        auto v = c.first_child();
        QRgb rgb = 0;
        if (local(v) == "srgbClr")
            rgb = QString::fromLatin1(v.attribute("val").value()).toUInt(nullptr, 16);
        else if (local(v) == "sysClr")
            rgb = QString::fromLatin1(v.attribute("lastClr").value()).toUInt(nullptr, 16);
        colors.append(rgb);
    }
    if (colors.size() >= 12)
        book.theme.scheme = colors;
}

struct SheetContext {
    Workbook& book;
    const Styles& styles;
    const QList<RichString>& strings;
    QMap<QString, QByteArray>& parts;
    QString path;
    QHash<int, std::pair<QString, CellAddress>> shared;   // shared formulas by si
    QHash<int, int> styleMap;                              // xf index -> style table index
    qint64 sharedText = 0;                                 // characters of formulas made from shared ones
    qint64 sharedBudget = 0;                               // ... at most; beyond, reading stops
    int offSheet = 0;                                      // cells beyond the last row or column
    QString firstOffSheet;                                 // the first of them, as written
};

int mapStyle(SheetContext& ctx, int xf)
{
    if (xf <= 0)
        return 0;
    auto it = ctx.styleMap.constFind(xf);
    if (it != ctx.styleMap.constEnd())
        return it.value();
    int s = xf < ctx.styles.xfs.size() ? ctx.book.styles().intern(ctx.styles.xfs[xf]) : 0;
    ctx.styleMap.insert(xf, s);
    return s;
}

void readCell(SheetContext& ctx, Worksheet& ws, const pugi::xml_node& c, int row, int& nextCol)
{
    int col = nextCol;
    if (auto r = c.attribute("r")) {
        // A reference beyond the last column or row names no cell: the cell is
        // left out (and noted), never put in another column.
        auto a = parseCellName(QString::fromUtf8(r.value()));
        if (!a) {
            if (ctx.offSheet++ == 0)
                ctx.firstOffSheet = QString::fromUtf8(r.value());
            return;
        }
        col = a->col, row = a->row;
    }
    nextCol = col + 1;
    if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxCols) {
        if (ctx.offSheet++ == 0)
            ctx.firstOffSheet = cellName({std::clamp(row, 0, kMaxRows - 1), std::min(col, kMaxCols)});
        return;
    }
    Cell& cell = ws.cellAt(row, col);
    cell.style = mapStyle(ctx, attrInt(c, "s"));
    std::string_view t = c.attribute("t").value();
    pugi::xml_node v = child(c, "v");
    pugi::xml_node f = child(c, "f");
    QString vtext = v ? str(v.text().get()) : QString();
    if (t == "s") {
        int i = vtext.toInt();
        if (i >= 0 && i < ctx.strings.size()) {
            cell.value = ctx.strings[i].text;
            cell.runs = ctx.strings[i].runs;
        } else {
            cell.value = QString();
        }
    } else if (t == "inlineStr") {
        RichString r = readRich(child(c, "is"));
        cell.value = r.text;
        cell.runs = r.runs;
    } else if (t == "str") {
        cell.value = xml::unescapeControls(vtext);
    } else if (t == "b") {
        if (v)
            cell.value = vtext.trimmed() == QLatin1String("1") || vtext.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    } else if (t == "e") {
        if (auto e = parseErrorText(vtext.trimmed()))
            cell.value = *e;
        else
            cell.value = ErrorValue::Value;
    } else if (t == "d") {
        QDateTime dt = QDateTime::fromString(vtext.trimmed(), Qt::ISODateWithMs);
        if (dt.isValid())
            cell.value = text::toOleDate(dt);
    } else if (v && !vtext.isEmpty()) {
        bool ok = false;
        double d = vtext.trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            cell.value = d;
    }
    if (f) {
        std::string_view ft = f.attribute("t").value();
        QString text = str(f.text().get());
        if (ft == "shared") {
            int si = attrInt(f, "si", -1);
            if (!text.isEmpty()) {
                ctx.shared.insert(si, {text, {row, col}});
                cell.formula = text;
            } else if (ctx.shared.contains(si)) {
                const auto& [master, at] = ctx.shared.value(si);
                QString shifted = formula::shift(master, row - at.row, col - at.col);
                // A formula without relative references shares the master's text.
                cell.formula = shifted == master ? master : shifted;
                if (cell.formula.constData() != master.constData())
                    ctx.sharedText += cell.formula.size();
            }
        } else if (ft == "array") {
            cell.formula = text;
            cell.arrayRange = attr(f, "ref");
        } else if (ft == "dataTable") {
            // kept as its value only
        } else {
            cell.formula = text;
        }
        if (cell.formula.startsWith(u'='))
            cell.formula.remove(0, 1);
    }
}

void readSheetData(SheetContext& ctx, Worksheet& ws, const pugi::xml_node& data)
{
    int nextRow = 0;
    for (auto r : data.children()) {
        if (local(r) != "row")
            continue;
        int row = r.attribute("r") ? r.attribute("r").as_int() - 1 : nextRow;
        if (row < 0 || row >= kMaxRows) {
            for (auto c : r.children())
                if (local(c) == "c" && ctx.offSheet++ == 0)
                    ctx.firstOffSheet = QString::fromUtf8(c.attribute("r").value());
            continue;
        }
        nextRow = row + 1;
        bool custom = attrBool(r, "customHeight");
        bool hidden = attrBool(r, "hidden");
        bool customFormat = attrBool(r, "customFormat");
        int outline = attrInt(r, "outlineLevel");
        if (custom || hidden || customFormat || outline || r.attribute("ht")) {
            RowInfo& info = ws.rowAt(row);
            if (r.attribute("ht"))
                info.height = attrDouble(r, "ht", -1);
            info.customHeight = custom;
            info.hidden = hidden;
            info.outlineLevel = outline;
            info.collapsed = attrBool(r, "collapsed");
            if (customFormat)
                info.style = mapStyle(ctx, attrInt(r, "s"));
        }
        int nextCol = 0;
        for (auto c : r.children())
            if (local(c) == "c")
                readCell(ctx, ws, c, row, nextCol);
        if (ctx.sharedText > ctx.sharedBudget)
            return;
    }
}

void readPageSetup(Worksheet& ws, const pugi::xml_node& n)
{
    PageSetup& p = ws.page;
    for (auto a : n.attributes()) {
        std::string_view name = a.name();
        if (name == "paperSize")
            p.paperSize = a.as_int(9);
        else if (name == "orientation")
            p.landscape = std::string_view(a.value()) == "landscape";
        else if (name == "scale")
            p.scale = std::clamp(a.as_int(100), 10, 400);
        else if (name == "fitToWidth")
            p.fitWidth = a.as_int(1);
        else if (name == "fitToHeight")
            p.fitHeight = a.as_int(1);
        else if (name == "firstPageNumber")
            p.firstPageNumber = a.as_int(1);
        else if (name == "useFirstPageNumber")
            ;  // first page number counts only when set: applied below
        else if (name == "blackAndWhite")
            p.blackAndWhite = a.as_bool();
        else if (name == "draft")
            p.draft = a.as_bool();
        else if (name == "pageOrder")
            p.downThenOver = std::string_view(a.value()) != "overThenDown";
        else if (name == "copies")
            p.copies = std::max(1, a.as_int(1));
        else
            p.otherSetupAttributes.insert(QString::fromUtf8(name.data(), qsizetype(name.size())), QString::fromUtf8(a.value()));
    }
    if (!attrBool(n, "useFirstPageNumber"))
        p.firstPageNumber = 0;
}

QList<int> readBreaks(const pugi::xml_node& n)
{
    QList<int> out;
    for (auto b : n.children())
        if (attrBool(b, "man", false) || !b.attribute("man"))
            out.append(attrInt(b, "id") - 1);
    return out;
}

bool readComments(Worksheet& ws, const QByteArray& bytes)
{
    pugi::xml_document doc;
    if (!load(doc, bytes))
        return false;
    auto root = doc.document_element();
    QStringList authors;
    for (auto a : child(root, "authors").children())
        authors.append(str(a.text().get()));
    for (auto c : child(root, "commentList").children()) {
        auto a = parseCellName(attr(c, "ref").section(u':', 0, 0));
        if (!a)
            continue;
        Comment cm;
        int id = attrInt(c, "authorId");
        if (id >= 0 && id < authors.size())
            cm.author = authors[id];
        cm.text = readRich(child(c, "text")).text;
        ws.setComment(a->row, a->col, cm);
    }
    return true;
}

void readVmlVisibility(Worksheet& ws, const QByteArray& bytes)
{
    // A comment shape without "visibility:hidden" is a comment shown all the time.
    QString s = QString::fromUtf8(bytes);
    qsizetype pos = 0;
    while ((pos = s.indexOf(QLatin1String("<x:Row>"), pos)) >= 0) {
        qsizetype shapeStart = s.lastIndexOf(QLatin1String("<v:shape "), pos);
        qsizetype rowEnd = s.indexOf(QLatin1String("</x:Row>"), pos);
        qsizetype colAt = s.indexOf(QLatin1String("<x:Column>"), pos);
        qsizetype colEnd = s.indexOf(QLatin1String("</x:Column>"), pos);
        if (shapeStart < 0 || rowEnd < 0 || colAt < 0 || colEnd < 0)
            break;
        int row = s.mid(pos + 7, rowEnd - pos - 7).trimmed().toInt();
        int col = s.mid(colAt + 10, colEnd - colAt - 10).trimmed().toInt();
        QString shape = s.mid(shapeStart, pos - shapeStart);
        bool visible = !shape.contains(QLatin1String("visibility:hidden"));
        if (const Comment* c = ws.comment(row, col); c && visible) {
            Comment copy = *c;
            copy.visible = true;
            ws.setComment(row, col, copy);
        }
        pos = rowEnd;
    }
}

void readPictures(Worksheet& ws, const QMap<QString, QByteArray>& parts, const QString& drawingPath)
{
    pugi::xml_document doc;
    if (!load(doc, parts.value(drawingPath)))
        return;
    QList<Relation> rels = parseRels(parts.value(relsPathFor(drawingPath)), drawingPath);
    auto marker = [](const pugi::xml_node& m, CellAddress& a, qint64& colOff, qint64& rowOff) {
        a.col = std::clamp(child(m, "col").text().as_int(), 0, kMaxCols - 1);
        a.row = std::clamp(child(m, "row").text().as_int(), 0, kMaxRows - 1);
        colOff = child(m, "colOff").text().as_llong();
        rowOff = child(m, "rowOff").text().as_llong();
    };
    for (auto anchor : doc.document_element().children()) {
        auto l = local(anchor);
        if (l != "twoCellAnchor" && l != "oneCellAnchor")
            continue;
        pugi::xml_node pic = child(anchor, "pic");
        if (!pic)
            continue;
        Picture p;
        marker(child(anchor, "from"), p.from, p.fromColOff, p.fromRowOff);
        if (l == "twoCellAnchor") {
            CellAddress to;
            marker(child(anchor, "to"), to, p.toColOff, p.toRowOff);
            p.to = to;
        } else {
            auto ext = child(anchor, "ext");
            p.extCx = ext.attribute("cx").as_llong();
            p.extCy = ext.attribute("cy").as_llong();
        }
        auto nv = child(child(pic, "nvPicPr"), "cNvPr");
        p.name = attr(nv, "name");
        auto blip = child(child(pic, "blipFill"), "blip");
        QString rid = QString::fromUtf8(blip.attribute("r:embed").value());
        for (const auto& r : rels)
            if (r.id == rid && !r.external)
                p.data = parts.value(r.target);
        if (!p.data.isEmpty())
            ws.pictures.append(p);
    }
}

// Reads one worksheet part; answers what could not be read (empty when all went well).
QString readSheet(SheetContext& ctx, Worksheet& ws, const QByteArray& bytes)
{
    pugi::xml_document doc;
    if (!load(doc, bytes) || local(doc.document_element()) != "worksheet")
        return QStringLiteral("工作表“%1”的部件 %2 不是有效的 XML").arg(ws.name(), ctx.path);
    auto root = doc.document_element();
    ws.keptRootNamespaces = rootNamespaces(root);
    QList<Relation> rels = parseRels(ctx.parts.value(relsPathFor(ctx.path)), ctx.path);
    QString commentsPart;
    for (const auto& r : rels) {
        if (rel::is(r.type, "comments"))
            commentsPart = r.target;
        else if (rel::is(r.type, "vmlDrawing"))
            ;   // the comments' shapes: written anew with the comments
        else
            ws.keptRelations.append({r.id, r.type, r.target, r.external});
        if (rel::is(r.type, "drawing") && !r.external)
            readPictures(ws, ctx.parts, r.target);
    }
    for (auto e : root.children()) {
        if (e.type() != pugi::node_element)
            continue;
        auto l = local(e);
        if (l == "sheetPr") {
            if (attrBool(child(e, "pageSetUpPr"), "fitToPage"))
                ws.page.fitToPage = true;
            ws.tabColorXml = QString::fromUtf8(nodeXml(e));
        } else if (l == "dimension") {
        } else if (l == "sheetViews") {
            auto v = child(e, "sheetView");
            ws.showGridLines = attrBool(v, "showGridLines", true);
            ws.selected = attrBool(v, "tabSelected");
            ws.zoom = attrInt(v, "zoomScale", 100);
            if (auto sel = child(v, "selection")) {
                if (auto a = parseCellName(attr(sel, "activeCell")))
                    ws.activeCell = *a;
                ws.selectionRef = attr(sel, "sqref");
            }
            ws.keptSheetViewXml = nodeXml(e);
        } else if (l == "sheetFormatPr") {
            ws.defaultRowHeight = attrDouble(e, "defaultRowHeight", -1);
            ws.defaultColumnWidth = attrDouble(e, "defaultColWidth", -1);
            ws.baseColumnWidth = attrInt(e, "baseColWidth", 8);
            ws.zeroHeight = attrBool(e, "zeroHeight");
        } else if (l == "cols") {
            // Column ranges come in order and do not overlap; a column is set
            // once, so overlapping ranges cost no more than the sheet's columns.
            int done = 0;
            for (auto c : e.children()) {
                int min = std::max(1, attrInt(c, "min", 1)), max = std::min(kMaxCols, attrInt(c, "max", min));
                min = std::max(min, done + 1);
                if (min > max)
                    continue;
                done = max;
                ColumnInfo info;
                info.width = c.attribute("width") ? attrDouble(c, "width", -1) : -1;
                info.hidden = attrBool(c, "hidden");
                info.customWidth = attrBool(c, "customWidth");
                info.style = mapStyle(ctx, attrInt(c, "style"));
                info.outlineLevel = attrInt(c, "outlineLevel");
                info.collapsed = attrBool(c, "collapsed");
                ws.setColumns(min - 1, max - 1, info);
            }
        } else if (l == "sheetData") {
            readSheetData(ctx, ws, e);
            // Shared formulas are written once for many cells: what they unfold
            // to is bounded by what the file could hold written out.
            if (ctx.sharedText > ctx.sharedBudget)
                return QStringLiteral("工作表“%1”的共享公式展开后过大").arg(ws.name());
        } else if (l == "mergeCells") {
            QList<CellRange> merges;
            for (auto m : e.children())
                if (auto r = parseRangeName(attr(m, "ref")); r && r->first != r->last)
                    merges.append(*r);
            ws.setMerges(merges);
        } else if (l == "printOptions") {
            ws.page.centerHorizontally = attrBool(e, "horizontalCentered");
            ws.page.centerVertically = attrBool(e, "verticalCentered");
            ws.page.printGridLines = attrBool(e, "gridLines");
            ws.page.printHeadings = attrBool(e, "headings");
            ws.kept.append({QByteArray("printOptions"), nodeXml(e)});
        } else if (l == "pageMargins") {
            PageSetup& p = ws.page;
            p.marginLeft = attrDouble(e, "left", p.marginLeft);
            p.marginRight = attrDouble(e, "right", p.marginRight);
            p.marginTop = attrDouble(e, "top", p.marginTop);
            p.marginBottom = attrDouble(e, "bottom", p.marginBottom);
            p.marginHeader = attrDouble(e, "header", p.marginHeader);
            p.marginFooter = attrDouble(e, "footer", p.marginFooter);
        } else if (l == "pageSetup") {
            readPageSetup(ws, e);
        } else if (l == "headerFooter") {
            ws.page.header = xml::unescapeControls(str(child(e, "oddHeader").text().get()));
            ws.page.footer = xml::unescapeControls(str(child(e, "oddFooter").text().get()));
            if (e.first_attribute() || child(e, "evenHeader") || child(e, "firstHeader"))
                ws.kept.append({QByteArray("headerFooter"), nodeXml(e)});
        } else if (l == "rowBreaks") {
            ws.rowBreaks = readBreaks(e);
        } else if (l == "colBreaks") {
            ws.columnBreaks = readBreaks(e);
        } else if (l == "legacyDrawing") {
            // comment shapes, written anew
        } else {
            ws.kept.append({QByteArray(e.name()), nodeXml(e)});
        }
    }
    if (!commentsPart.isEmpty()) {
        // Comments are written anew at saving: unreadable ones would be lost.
        if (!readComments(ws, ctx.parts.value(commentsPart)))
            return QStringLiteral("工作表“%1”的批注部件 %2 不是有效的 XML").arg(ws.name(), commentsPart);
        for (const auto& r : rels)
            if (rel::is(r.type, "vmlDrawing") && !r.external)
                readVmlVisibility(ws, ctx.parts.value(r.target));
    }
    return {};
}

QString oleMessage(const QByteArray& bytes, const QString& name)
{
    QByteArray encrypted = QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    if (bytes.contains(encrypted))
        return QStringLiteral("工作簿“%1”设有打开密码(已加密)，无法打开。请在 Excel 或 LibreOffice 中去掉密码后另存为 .xlsx 文件再用。").arg(name);
    return QStringLiteral("“%1”是旧的 Excel 97-2003 工作簿(.xls)，不能直接打开。请先把它转换为 .xlsx 文件，"
                          "例如在命令行执行 soffice --headless --convert-to xlsx \"%1\"，或在 Excel 中另存为 .xlsx。").arg(name);
}

void applyDefinedName(Workbook& book, DefinedName d)
{
    bool printArea = d.name.compare(QLatin1String("_xlnm.Print_Area"), Qt::CaseInsensitive) == 0;
    bool printTitles = d.name.compare(QLatin1String("_xlnm.Print_Titles"), Qt::CaseInsensitive) == 0;
    if ((printArea || printTitles) && d.localSheet >= 0 && d.localSheet < book.sheetCount()) {
        Worksheet& ws = book.sheet(d.localSheet);
        bool understood = true;
        QList<formula::Token> tokens = formula::tokenize(d.value);
        for (const auto& t : tokens) {
            if (t.kind == formula::Token::Comma || t.kind == formula::Token::Space)
                continue;
            if (t.kind != formula::Token::Ref) {
                understood = false;
                continue;
            }
            if (printArea) {
                ws.printArea.append(t.range);
            } else if (t.shape == formula::Token::Rows) {
                ws.printTitleRows = std::make_pair(t.range.first.row, t.range.last.row);
            } else if (t.shape == formula::Token::Columns) {
                ws.printTitleColumns = std::make_pair(t.range.first.col, t.range.last.col);
            } else {
                understood = false;
            }
        }
        if (understood)
            return;
        ws.printArea.clear();
    }
    book.names().append(d);
}

} // namespace

QString builtinNumberFormat(int id)
{
    switch (id) {
    case 0: return QStringLiteral("General");
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 5: return QStringLiteral("\"¥\"#,##0;\"¥\"\\-#,##0");
    case 6: return QStringLiteral("\"¥\"#,##0;[Red]\"¥\"\\-#,##0");
    case 7: return QStringLiteral("\"¥\"#,##0.00;\"¥\"\\-#,##0.00");
    case 8: return QStringLiteral("\"¥\"#,##0.00;[Red]\"¥\"\\-#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 12: return QStringLiteral("# ?/?");
    case 13: return QStringLiteral("# ?\?/?\?");
    case 14: return QStringLiteral("yyyy-m-d");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("yyyy-m-d h:mm");
    case 27: case 36: case 50: case 52: case 57: return QStringLiteral("yyyy\"年\"m\"月\"");
    case 28: case 29: case 51: case 53: case 54: case 58: return QStringLiteral("m\"月\"d\"日\"");
    case 30: return QStringLiteral("m-d-yy");
    case 31: return QStringLiteral("yyyy\"年\"m\"月\"d\"日\"");
    case 32: return QStringLiteral("h\"时\"mm\"分\"");
    case 33: return QStringLiteral("h\"时\"mm\"分\"ss\"秒\"");
    case 34: case 55: return QStringLiteral("上午/下午h\"时\"mm\"分\"");
    case 35: case 56: return QStringLiteral("上午/下午h\"时\"mm\"分\"ss\"秒\"");
    case 37: return QStringLiteral("#,##0 ;(#,##0)");
    case 38: return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 41: return QStringLiteral("_ * #,##0_ ;_ * \\-#,##0_ ;_ * \"-\"_ ;_ @_ ");
    case 42: return QStringLiteral("_ \"¥\"* #,##0_ ;_ \"¥\"* \\-#,##0_ ;_ \"¥\"* \"-\"_ ;_ @_ ");
    case 43: return QStringLiteral("_ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * \"-\"??_ ;_ @_ ");
    case 44: return QStringLiteral("_ \"¥\"* #,##0.00_ ;_ \"¥\"* \\-#,##0.00_ ;_ \"¥\"* \"-\"??_ ;_ @_ ");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss.0");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    default: return QStringLiteral("General");
    }
}

Opened readWorkbook(const QByteArray& bytes, const QString& name)
{
    Opened out;
    QString shown = name.isEmpty() ? QStringLiteral("工作簿") : name;
    if (bytes.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))) {
        out.error = oleMessage(bytes, shown);
        return out;
    }
    if (!bytes.startsWith("PK")) {
        out.error = QStringLiteral("“%1”不是 Excel 工作簿(.xlsx)文件。").arg(shown);
        return out;
    }
    QMap<QString, QByteArray> parts;
    if (Result r = readZip(bytes, parts); !r) {
        out.error = QStringLiteral("工作簿“%1”已损坏，无法打开：%2").arg(shown, r.error);
        return out;
    }
    auto damaged = [&](const QString& why) {
        out.error = QStringLiteral("工作簿“%1”已损坏，无法打开：%2").arg(shown, why);
        return std::move(out);
    };
    auto book = std::make_unique<Workbook>();
    PartStore& store = book->store();
    {
        pugi::xml_document ct;
        if (!parts.contains(QStringLiteral("[Content_Types].xml")) || !load(ct, parts.value(QStringLiteral("[Content_Types].xml"))))
            return damaged(QStringLiteral("缺少内容类型表"));
        for (auto e : ct.document_element().children()) {
            if (local(e) == "Default")
                store.defaults.insert(attr(e, "Extension").toLower(), attr(e, "ContentType"));
            else if (local(e) == "Override")
                store.overrides.insert(attr(e, "PartName").mid(1), attr(e, "ContentType"));
        }
    }
    QString workbookPath;
    QList<Relation> rootRels = parseRels(parts.value(QStringLiteral("_rels/.rels")), QString());
    for (const auto& r : rootRels)
        if (rel::is(r.type, "officeDocument") && !r.external)
            workbookPath = r.target;
    if (workbookPath.isEmpty() || !parts.contains(workbookPath))
        return damaged(QStringLiteral("找不到工作簿部件"));
    if (store.contentType(workbookPath).contains(QLatin1String("macroEnabled"), Qt::CaseInsensitive))
        store.overrides.remove(workbookPath);

    QList<Relation> bookRels = parseRels(parts.value(relsPathFor(workbookPath)), workbookPath);
    QString stylesPath, stringsPath;
    for (const auto& r : bookRels) {
        if (r.external)
            continue;
        if (rel::is(r.type, "styles"))
            stylesPath = r.target;
        else if (rel::is(r.type, "sharedStrings"))
            stringsPath = r.target;
        else if (rel::is(r.type, "theme"))
            readTheme(*book, parts.value(r.target));
    }
    // A part the workbook names but that cannot be read refuses the whole
    // workbook: opened without it, a save would write empty texts or formats
    // over the real ones.
    Styles styles;
    if (!stylesPath.isEmpty() && (!parts.contains(stylesPath) || !readStyles(*book, parts.value(stylesPath), styles)))
        return damaged(QStringLiteral("样式部件 %1 %2").arg(stylesPath, parts.contains(stylesPath) ? QStringLiteral("不是有效的 XML") : QStringLiteral("缺失")));
    QList<RichString> strings;
    if (!stringsPath.isEmpty()) {
        pugi::xml_document doc;
        if (!parts.contains(stringsPath) || !load(doc, parts.value(stringsPath)))
            return damaged(QStringLiteral("共享文本部件 %1 %2").arg(stringsPath, parts.contains(stringsPath) ? QStringLiteral("不是有效的 XML") : QStringLiteral("缺失")));
        for (auto si : doc.document_element().children())
            if (local(si) == "si")
                strings.append(readRich(si));
    }

    pugi::xml_document wbdoc;
    if (!load(wbdoc, parts.value(workbookPath)))
        return damaged(QStringLiteral("工作簿部件不是有效的 XML"));
    auto wbroot = wbdoc.document_element();
    if (local(wbroot) != "workbook")
        return damaged(QStringLiteral("工作簿部件不是有效的 XML"));
    book->keptWorkbookNamespaces = rootNamespaces(wbroot);
    auto& sheets = WorkbookAccess::sheets(*book);
    sheets.clear();
    QList<DefinedName> names;
    QSet<QString> managed = {QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"), workbookPath,
                             relsPathFor(workbookPath), stylesPath, stringsPath};
    int activeTab = 0;
    qint64 sharedText = 0;
    for (auto e : wbroot.children()) {
        if (e.type() != pugi::node_element)
            continue;
        auto l = local(e);
        if (l == "sheets") {
            for (auto s : e.children()) {
                QString rid = QString::fromUtf8(s.attribute("r:id").value());
                if (rid.isEmpty())
                    for (auto a : s.attributes())
                        if (std::string_view(a.name()).ends_with(":id"))
                            rid = QString::fromUtf8(a.value());
                QString target, type;
                for (const auto& r : bookRels)
                    if (r.id == rid && !r.external) {
                        target = r.target;
                        type = r.type;
                    }
                auto ws = std::make_unique<Worksheet>(attr(s, "name"));
                std::string_view state = s.attribute("state").value();
                ws->state = state == "hidden" ? Worksheet::State::Hidden
                            : state == "veryHidden" ? Worksheet::State::VeryHidden
                                                    : Worksheet::State::Visible;
                if (!parts.contains(target))
                    return damaged(QStringLiteral("缺少工作表“%1”").arg(ws->name()));
                if (rel::is(type, "chartsheet") || rel::is(type, "dialogsheet")) {
                    // Kept as it stands, in its place among the sheets; it has no cells.
                    ws->carriedSheet = {type, target, store.contentType(target)};
                    sheets.push_back(std::move(ws));
                    continue;
                }
                if (!rel::is(type, "worksheet"))
                    return damaged(QStringLiteral("含有本程序不支持的宏表“%1”").arg(ws->name()));
                SheetContext ctx{*book, styles, strings, parts, target, {}, {}, sharedText, 10 * qint64(bytes.size()) + (4 << 20), 0, {}};
                if (QString why = readSheet(ctx, *ws, parts.value(target)); !why.isEmpty())
                    return damaged(why);
                sharedText = ctx.sharedText;
                if (ctx.offSheet > 0)
                    out.notes.append(QStringLiteral("工作表“%1”中有 %2 个单元格(首个为 %3)超出了最后一列 XFD 或最后一行 1048576，已略去。")
                                         .arg(ws->name()).arg(ctx.offSheet).arg(ctx.firstOffSheet));
                managed.insert(target);
                managed.insert(relsPathFor(target));
                for (const auto& r : parseRels(parts.value(relsPathFor(target)), target))
                    if (!r.external && (rel::is(r.type, "comments") || rel::is(r.type, "vmlDrawing")))
                        managed.insert(r.target);
                sheets.push_back(std::move(ws));
            }
        } else if (l == "definedNames") {
            for (auto d : e.children()) {
                DefinedName n;
                n.name = attr(d, "name");
                n.value = str(d.text().get());
                n.localSheet = d.attribute("localSheetId") ? attrInt(d, "localSheetId", -1) : -1;
                n.hidden = attrBool(d, "hidden");
                for (auto a : d.attributes()) {
                    std::string_view an = a.name();
                    if (an != "name" && an != "localSheetId" && an != "hidden")
                        n.otherAttributes.insert(QString::fromUtf8(a.name()), QString::fromUtf8(a.value()));
                }
                names.append(n);
            }
        } else if (l == "workbookPr") {
            book->date1904 = attrBool(e, "date1904");
            book->keptWorkbookXml.append({QByteArray(e.name()), nodeXml(e)});
        } else if (l == "bookViews") {
            activeTab = attrInt(child(e, "workbookView"), "activeTab");
            book->keptWorkbookXml.append({QByteArray(e.name()), nodeXml(e)});
        } else if (l == "calcChain" || l == "fileVersion" || l == "calcPr") {
            if (l != "calcChain")
                book->keptWorkbookXml.append({QByteArray(e.name()), nodeXml(e)});
        } else {
            book->keptWorkbookXml.append({QByteArray(e.name()), nodeXml(e)});
        }
    }
    if (sheets.empty())
        return damaged(QStringLiteral("没有工作表"));
    for (auto& d : names)
        applyDefinedName(*book, d);
    for (const auto& r : bookRels) {
        if (!r.external && managed.contains(r.target))
            continue;
        // Saved as .xlsx: no calculation chain (recalculated anyway) and no macro project.
        if (rel::is(r.type, "worksheet") || rel::is(r.type, "chartsheet") || rel::is(r.type, "dialogsheet")
            || rel::is(r.type, "calcChain") || rel::is(r.type, "vbaProject"))
            continue;
        book->keptWorkbookRelations.append({r.id, r.type, r.target, r.external});
    }
    for (auto it = parts.constBegin(); it != parts.constEnd(); ++it)
        if (!managed.contains(it.key()))
            store.parts.insert(it.key(), it.value());
    // Root relationships other than the workbook (document properties ...) are carried.
    QList<Relation> keptRoot;
    for (const auto& r : rootRels)
        if (!rel::is(r.type, "officeDocument"))
            keptRoot.append(r);
    store.parts.insert(QStringLiteral("_rels/.rels"), writeRels(keptRoot, QString()));
    WorkbookAccess::setActive(*book, std::clamp(activeTab, 0, book->sheetCount() - 1));
    out.book = std::move(book);
    return out;
}

Opened openWorkbook(const QString& path, const QString& password)
{
    Q_UNUSED(password);   // a plain .xlsx has no password; an encrypted one is refused by name
    QFile f(path);
    QString name = QFileInfo(path).fileName();
    if (!f.open(QIODevice::ReadOnly)) {
        const int why = errno;
        Opened o;
        o.error = f.exists() ? QStringLiteral("无法读取工作簿“%1”：%2").arg(path, text::fileErrorReason(f, why))
                             : QStringLiteral("工作簿“%1”不存在").arg(path);
        return o;
    }
    Opened o = readWorkbook(f.readAll(), name);
    if (o.book)
        o.book->path = path;
    return o;
}

} // namespace workbook
