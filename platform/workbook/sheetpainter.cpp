#include "platform/workbook/sheetpainter.h"

#include "platform/workbook/cellops.h"
#include "platform/workbook/formula.h"
#include "platform/workbook/metrics.h"

#include "platform/text/clock.h"
#include "platform/text/seqfile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrinter>
#include <QRawFont>
#include <QTextLayout>
#include <QFontMetricsF>
#include <QSet>
#include <cmath>

namespace workbook {

namespace {

constexpr double kPointsPerPixel = 0.75;

double colPoints(const Workbook& b, const Worksheet& s, int c) { return columnPixels(b, s, c) * kPointsPerPixel; }
double rowPoints(const Workbook& b, const Worksheet& s, int r) { return rowPixels(b, s, r) * kPointsPerPixel; }

QPageSize pageSizeFor(int paper)
{
    switch (paper) {
    case 1: return QPageSize(QPageSize::Letter);
    case 5: return QPageSize(QPageSize::Legal);
    case 8: return QPageSize(QPageSize::A3);
    case 11: return QPageSize(QPageSize::A5);
    case 12: return QPageSize(QPageSize::B4);
    case 13: return QPageSize(QPageSize::B5);
    default: return QPageSize(QPageSize::A4);
    }
}

// The range a sheet prints: its print areas, or everything that has content.
QList<CellRange> printRanges(const Worksheet& ws)
{
    if (!ws.printArea.isEmpty())
        return ws.printArea;
    auto used = ws.usedRange();
    if (!used)
        return {};
    // From the first used cell to the last, pictures included.
    CellRange r = *used;
    for (const Picture& p : ws.pictures) {
        CellAddress end = p.to ? *p.to : p.from;
        r.first.row = std::min(r.first.row, p.from.row);
        r.first.col = std::min(r.first.col, p.from.col);
        r.last.row = std::max(r.last.row, end.row);
        r.last.col = std::max(r.last.col, end.col);
    }
    return {r};
}

// Splits [first, last] into bands that fit `avail` points, breaking after manual breaks.
QList<std::pair<int, int>> bands(int first, int last, double avail, const std::function<double(int)>& size,
                                 const QList<int>& breakList, bool useBreaks)
{
    QList<std::pair<int, int>> out;
    const QSet<int> breaks(breakList.begin(), breakList.end());
    int start = first;
    double used = 0;
    for (int i = first; i <= last; ++i) {
        double s = size(i);
        if (used + s > avail + 0.01 && i > start) {
            out.append({start, i - 1});
            start = i;
            used = 0;
        }
        used += s;
        if (useBreaks && breaks.contains(i) && i < last) {
            out.append({start, i});
            start = i + 1;
            used = 0;
        }
    }
    if (start <= last)
        out.append({start, last});
    return out;
}

double sumRange(int a, int b, const std::function<double(int)>& size)
{
    double t = 0;
    for (int i = a; i <= b; ++i)
        t += size(i);
    return t;
}

QPen borderPen(const BorderSide& side, const QColor& color, double k)
{
    const QString& s = side.style;
    double w = 0.75;
    Qt::PenStyle style = Qt::SolidLine;
    if (s == QLatin1String("medium") || s == QLatin1String("mediumDashed") || s == QLatin1String("mediumDashDot")
        || s == QLatin1String("mediumDashDotDot") || s == QLatin1String("slantDashDot"))
        w = 1.5;
    else if (s == QLatin1String("thick"))
        w = 2.25;
    else if (s == QLatin1String("hair"))
        w = 0.4;
    if (s.contains(QLatin1String("DashDotDot"), Qt::CaseInsensitive))
        style = Qt::DashDotDotLine;
    else if (s.contains(QLatin1String("DashDot"), Qt::CaseInsensitive))
        style = Qt::DashDotLine;
    else if (s.contains(QLatin1String("ashed"), Qt::CaseInsensitive))
        style = Qt::DashLine;
    else if (s == QLatin1String("dotted") || s == QLatin1String("hair"))
        style = Qt::DotLine;
    QPen pen(color, std::max(0.5, w * k), style, Qt::FlatCap);
    return pen;
}

Qt::BrushStyle patternBrush(const QString& p)
{
    if (p == QLatin1String("darkGray")) return Qt::Dense3Pattern;
    if (p == QLatin1String("mediumGray")) return Qt::Dense4Pattern;
    if (p == QLatin1String("lightGray")) return Qt::Dense5Pattern;
    if (p == QLatin1String("gray125")) return Qt::Dense6Pattern;
    if (p == QLatin1String("gray0625")) return Qt::Dense7Pattern;
    if (p.contains(QLatin1String("Horizontal"))) return Qt::HorPattern;
    if (p.contains(QLatin1String("Vertical"))) return Qt::VerPattern;
    if (p.contains(QLatin1String("Down"))) return Qt::FDiagPattern;
    if (p.contains(QLatin1String("Up"))) return Qt::BDiagPattern;
    if (p.contains(QLatin1String("Grid"))) return Qt::CrossPattern;
    if (p.contains(QLatin1String("Trellis"))) return Qt::DiagCrossPattern;
    return Qt::SolidPattern;
}

// The band of `bands` (sorted, contiguous) that holds i, or -1.
int bandOf(const QList<std::pair<int, int>>& bands, int i)
{
    auto it = std::upper_bound(bands.begin(), bands.end(), i, [](int v, const std::pair<int, int>& b) { return v < b.first; });
    if (it == bands.begin())
        return -1;
    --it;
    return i <= it->second ? int(it - bands.begin()) : -1;
}

// Whether a cell puts anything on paper: a value, a fill or a border.
bool printsSomething(const Workbook& book, const Cell& c)
{
    if (!isEmpty(c.value) || c.hasFormula())
        return true;
    if (c.style == 0)
        return false;
    const CellStyle& st = book.cellStyle(c);
    return (!st.fill.pattern.isEmpty() && st.fill.pattern != QLatin1String("none")) || st.border != Border{};
}

// A text of letters, digits and signs only (a figure, a code, a date), which the
// Chinese Windows faces draw half an em a character.
bool isHalfWidth(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

// A cell font as drawn on a device: its face and, for a face whose figures are
// drawn narrower (figureStretch), the narrower font for texts of letters and
// digits only. Made once per font and kept, so that the glyphs are looked up
// once, not per cell.
struct Faces {
    QFont font;
    std::optional<QFont> half;
    const QFont& forText(const QString& text) const { return half && isHalfWidth(text) ? *half : font; }
};

Faces facesFor(const QFont& font, QPaintDevice* device)
{
    Faces f{QFont(font, device), std::nullopt};
    if (int stretch = figureStretch(font.family()); stretch != 100) {
        QFont h = font;
        h.setStretch(stretch);   // the same face: one font embedded in a PDF
        f.half = QFont(h, device);
    }
    return f;
}

// Widths of one line of text in the face it is drawn in; the metrics are made
// when first asked for (most cells never are).
class TextMeasure {
public:
    TextMeasure(const Faces& faces, QPaintDevice* device) : m_faces(faces), m_device(device) {}
    double width(const QString& text) { return metrics(m_faces.half && isHalfWidth(text)).horizontalAdvance(text); }
    // The glyphs' own extent on the line (the ink), from the pen's start.
    QRectF ink(const QString& text) { return metrics(m_faces.half && isHalfWidth(text)).tightBoundingRect(text); }
    double height() { return metrics(false).height(); }

private:
    Faces m_faces;
    QPaintDevice* m_device;
    std::optional<QFontMetricsF> m_fm, m_half;

    const QFontMetricsF& metrics(bool half)
    {
        std::optional<QFontMetricsF>& m = half ? m_half : m_fm;
        if (!m)
            m.emplace(half ? *m_faces.half : m_faces.font, m_device);
        return *m;
    }
};

// Paints a contiguous block of cells with its top-left corner at `origin`; k = device pixels per point.
class BlockPainter {
public:
    BlockPainter(QPainter& p, const Workbook& b, const Worksheet& s, const CellRange& block, QPointF origin, double k)
        : m_p(p), m_book(b), m_ws(s), m_block(block), m_origin(origin), m_k(k)
    {
        m_colX.reserve(size_t(block.colCount() + 1));
        double x = 0;
        for (int c = block.first.col; c <= block.last.col; ++c) {
            m_colX.push_back(x);
            x += colPoints(b, s, c);
        }
        m_colX.push_back(x);
        double y = 0;
        for (int r = block.first.row; r <= block.last.row; ++r) {
            m_rowY.push_back(y);
            y += rowPoints(b, s, r);
        }
        m_rowY.push_back(y);
        m_clip = QRectF(origin, QSizeF(x * k, y * k));
    }

    void paint(bool gridLines, QColor gridColor)
    {
        collectMerges();
        m_p.save();
        m_p.setClipRect(m_clip, Qt::IntersectClip);
        if (gridLines)
            paintGrid(gridColor);
        paintFills();
        paintTexts();
        m_p.restore();
        // The borders on the block's outer edges are drawn whole: their clip
        // leaves room for half the thickest pen outside the block.
        const double half = 1.125 * m_k;
        m_p.save();
        m_p.setClipRect(m_clip.adjusted(-half, -half, half, half), Qt::IntersectClip);
        paintBorders();
        m_p.restore();
        m_p.save();
        m_p.setClipRect(m_clip, Qt::IntersectClip);
        paintPictures();
        m_p.restore();
    }

    QRectF cellRect(int r, int c) const { return QRectF(QPointF(x(c), y(r)), QPointF(x(c + 1), y(r + 1))); }

    // The rectangle of a merge (or of the cell) in device pixels.
    QRectF areaRect(const CellRange& m) const { return QRectF(QPointF(x(m.first.col), y(m.first.row)), QPointF(x(m.last.col + 1), y(m.last.row + 1))); }

    // One cell of the sheet view (the view paints each cell in its own
    // rectangle). An edge between two cells belongs to the cell above it or to
    // its left, which draws it once: its own bottom (right) border, else the
    // top (left) border of the cell beyond. Top and left edges are drawn only
    // on the first row and column.
    void paintOneCell(CellAddress a, const QRectF& rect)
    {
        const CellRange* m = m_ws.mergeAt(a);
        CellRange area = m ? *m : CellRange{a, a};
        const Border& b = borderAt(area.first);
        if (const Cell* c = m_ws.cell(area.first)) {
            const CellStyle& st = m_book.cellStyle(*c);
            fillRect(rect, st.fill);
            drawText(*c, st, rect, rect, false);
        }
        double inset = 0.5;
        QRectF r = rect.adjusted(inset, inset, -inset, -inset);
        const BorderSide& bottom = !b.bottom.isNone() || area.last.row + 1 >= kMaxRows
                                       ? b.bottom : borderAt({area.last.row + 1, area.first.col}).top;
        const BorderSide& right = !b.right.isNone() || area.last.col + 1 >= kMaxCols
                                      ? b.right : borderAt({area.first.row, area.last.col + 1}).left;
        if (area.first.row == 0)
            drawBorderLine(b.top, r.topLeft(), r.topRight());
        if (area.first.col == 0)
            drawBorderLine(b.left, r.topLeft(), r.bottomLeft());
        drawBorderLine(bottom, r.bottomLeft(), r.bottomRight());
        drawBorderLine(right, r.topRight(), r.bottomRight());
        if (b.diagonalDown)
            drawBorderLine(b.diagonal, r.topLeft(), r.bottomRight());
        if (b.diagonalUp)
            drawBorderLine(b.diagonal, r.bottomLeft(), r.topRight());
    }

private:
    QPainter& m_p;
    const Workbook& m_book;
    const Worksheet& m_ws;
    CellRange m_block;
    QPointF m_origin;
    double m_k;
    std::vector<double> m_colX, m_rowY;
    QRectF m_clip;
    QList<CellRange> m_merges;
    std::vector<std::pair<Font, Faces>> m_faces;   // the cell fonts drawn so far

    const Faces& facesOf(const Font& f)
    {
        for (const auto& [font, faces] : m_faces)
            if (font == f)
                return faces;
        m_faces.emplace_back(f, facesFor(qtFont(f, m_k * 72.0 / m_p.device()->logicalDpiY()), m_p.device()));
        return m_faces.back().second;
    }

    // The border of the cell (of the merge that holds it).
    const Border& borderAt(CellAddress at) const
    {
        static const Border none;
        const CellRange* m = m_ws.mergeAt(at);
        const Cell* c = m_ws.cell(m ? m->first : at);
        return c ? m_book.cellStyle(*c).border : none;
    }

    // Position of the edge before column c (row r) in device pixels, also outside the block.
    double edge(int i, int first, int last, const std::vector<double>& pos, double origin,
                double (*size)(const Workbook&, const Worksheet&, int)) const
    {
        auto sizeOf = [&](int k) { return size(m_book, m_ws, k); };
        if (i >= first && i <= last + 1)
            return origin + pos[size_t(i - first)] * m_k;
        if (i < first)
            return origin - sumRange(i, first - 1, sizeOf) * m_k;
        return origin + (pos.back() + sumRange(last + 1, i - 1, sizeOf)) * m_k;
    }
    double x(int c) const { return edge(c, m_block.first.col, m_block.last.col, m_colX, m_origin.x(), colPoints); }
    double y(int r) const { return edge(r, m_block.first.row, m_block.last.row, m_rowY, m_origin.y(), rowPoints); }

    void collectMerges()
    {
        for (const CellRange& m : m_ws.merges())
            if (m.intersects(m_block))
                m_merges.append(m);
    }
    const CellRange* mergeOf(CellAddress a) const
    {
        for (const CellRange& m : m_merges)
            if (m.contains(a))
                return &m;
        return nullptr;
    }

    template <typename F>
    void forEachStored(F f) const
    {
        for (int r = m_block.first.row; r <= m_block.last.row; ++r) {
            auto it = m_ws.cells().lower_bound(cellKey(r, m_block.first.col));
            auto end = m_ws.cells().upper_bound(cellKey(r, m_block.last.col));
            for (; it != end; ++it)
                f(keyAddress(it->first), it->second);
        }
    }

    void fillRect(const QRectF& rect, const Fill& fill)
    {
        if (fill.pattern == QLatin1String("none") || fill.pattern.isEmpty())
            return;
        QColor fg = m_book.color(fill.fg, Qt::black);
        if (fill.pattern == QLatin1String("solid")) {
            m_p.fillRect(rect, fg);
            return;
        }
        QColor bg = m_book.color(fill.bg, Qt::white);
        m_p.fillRect(rect, bg);
        m_p.fillRect(rect, QBrush(fg, patternBrush(fill.pattern)));
    }

    void paintGrid(QColor color)
    {
        QPen pen(color, std::max(0.5, 0.5 * m_k));
        m_p.setPen(pen);
        for (int c = m_block.first.col; c <= m_block.last.col + 1; ++c)
            m_p.drawLine(QPointF(x(c), m_clip.top()), QPointF(x(c), m_clip.bottom()));
        for (int r = m_block.first.row; r <= m_block.last.row + 1; ++r)
            m_p.drawLine(QPointF(m_clip.left(), y(r)), QPointF(m_clip.right(), y(r)));
        // No grid inside merged areas.
        for (const CellRange& m : m_merges)
            m_p.fillRect(areaRect(m).adjusted(pen.widthF(), pen.widthF(), -pen.widthF(), -pen.widthF()), Qt::white);
    }

    void paintFills()
    {
        forEachStored([&](CellAddress a, const Cell& c) {
            if (const CellRange* m = mergeOf(a)) {
                if (m->first == a)
                    fillRect(areaRect(*m), m_book.cellStyle(c).fill);
                return;
            }
            fillRect(cellRect(a.row, a.col), m_book.cellStyle(c).fill);
        });
        // A merge whose top-left cell lies outside the block still fills its part.
        for (const CellRange& m : m_merges)
            if (!m_block.contains(m.first))
                if (const Cell* c = m_ws.cell(m.first))
                    fillRect(areaRect(m), m_book.cellStyle(*c).fill);
    }

    bool isBlank(int r, int c) const
    {
        const Cell* cell = m_ws.cell(r, c);
        return (!cell || isEmpty(cell->value)) && !mergeOf({r, c}) && !m_ws.mergeAt({r, c});
    }

    void paintTexts()
    {
        forEachStored([&](CellAddress a, const Cell& c) {
            if (isEmpty(c.value))
                return;
            const CellRange* m = mergeOf(a);
            if (m && m->first != a)
                return;
            QRectF rect = m ? areaRect(*m) : cellRect(a.row, a.col);
            drawCellText(a, c, rect, m != nullptr);
        });
        for (const CellRange& m : m_merges)
            if (!m_block.contains(m.first))
                if (const Cell* c = m_ws.cell(m.first); c && !isEmpty(c->value))
                    drawCellText(m.first, *c, areaRect(m), true);
    }

    void drawCellText(CellAddress a, const Cell& c, const QRectF& rect, bool merged)
    {
        const CellStyle& st = m_book.cellStyle(c);
        // Text that does not fit runs on over empty neighbours (left-aligned to the right, right-aligned to the left).
        QRectF room = rect;
        if (!merged && isString(c.value) && !st.alignment.wrap && !st.alignment.shrink) {
            QString h = st.alignment.horizontal;
            bool left = h == QLatin1String("general") || h == QLatin1String("left");
            bool right = h == QLatin1String("right");
            if (left)
                for (int k = a.col + 1; k <= m_block.last.col && isBlank(a.row, k); ++k)
                    room.setRight(x(k + 1));
            if (right)
                for (int k = a.col - 1; k >= m_block.first.col && isBlank(a.row, k); --k)
                    room.setLeft(x(k));
        }
        drawText(c, st, rect, room, true);
    }

public:
    void drawText(const Cell& c, const CellStyle& st, const QRectF& rect, const QRectF& room, bool allowOverflow)
    {
        NumberFormat::Shown shown = shownText(m_book, c);
        QString text = shown.text;
        if (text.isEmpty())
            return;
        const Alignment& al = st.alignment;
        Faces faces = facesOf(st.font);
        QColor color = shown.color.value_or(m_book.color(st.font.color, Qt::black));
        double pad = 2 * kPointsPerPixel * m_k;
        QRectF inner = room.adjusted(pad, pad * 0.5, -pad, -pad * 0.5);
        QRectF own = rect.adjusted(pad, pad * 0.5, -pad, -pad * 0.5);
        if (al.indent > 0) {
            double ind = al.indent * 3 * maxDigitWidth(m_book.defaultFont()) * kPointsPerPixel * m_k;
            if (al.horizontal == QLatin1String("right"))
                inner.setRight(inner.right() - ind), own.setRight(own.right() - ind);
            else
                inner.setLeft(inner.left() + ind), own.setLeft(own.left() + ind);
        }
        QString h = al.horizontal;
        if (h == QLatin1String("general"))
            h = isNumber(c.value) ? QStringLiteral("right") : isString(c.value) ? QStringLiteral("left") : QStringLiteral("center");
        Qt::Alignment flags;
        flags |= h == QLatin1String("right") ? Qt::AlignRight
                 : (h == QLatin1String("center") || h == QLatin1String("centerContinuous") || h == QLatin1String("distributed"))
                     ? Qt::AlignHCenter
                     : Qt::AlignLeft;
        flags |= al.vertical == QLatin1String("top") || al.vertical == QLatin1String("justify") ? Qt::AlignTop
                 : al.vertical == QLatin1String("center") || al.vertical == QLatin1String("distributed") ? Qt::AlignVCenter
                                                                                                     : Qt::AlignBottom;
        bool wrap = al.wrap || h == QLatin1String("justify");
        TextMeasure fm(faces, m_p.device());
        // A number fits when it fits inside the padding, or when its glyphs
        // fit inside half of it: a face of wide figures (Courier New) gives
        // up some of the padding before a digit, as the column allows, but
        // never all of it, so that the figures of neighbouring cells stay apart.
        const double leastMargin = pad / 2;
        auto fits = [&](const QString& t) {
            return fm.width(t) <= own.width() + 0.5 || fm.ink(t).width() <= rect.width() - 2 * leastMargin;
        };
        if (isNumber(c.value) && !wrap && !al.shrink && !fits(text) && numberFormatFor(st.numberFormat).isGeneral()) {
            // A General number gives up decimals, then goes to the exponent form, to fit.
            for (int width = int(text.size()) - 1; width >= 1 && !fits(text); --width)
                text = generalNumberText(std::get<double>(c.value), width);
        }
        std::optional<QRectF> intoPadding;
        if (isNumber(c.value) && !wrap && !al.shrink) {
            if (!fits(text)) {
                // A number that does not fit shows as #### across the cell.
                double hash = fm.width(QStringLiteral("#"));
                text = QString(std::max(1, int(own.width() / std::max(1.0, hash))), u'#');
                inner = own;
            } else if (fm.width(text) > own.width() + 0.5) {
                // Into the padding: the glyphs placed inside the cell, as far
                // from its edges as they leave room for.
                const QRectF ink = fm.ink(text);
                const double margin = std::max(leastMargin, std::min(pad, (rect.width() - ink.width()) / 2));
                QRectF r = own;
                if (h == QLatin1String("right"))
                    r.setRight(rect.right() - margin + (fm.width(text) - ink.right()));
                else if (h != QLatin1String("center"))
                    r.setLeft(rect.left() + margin - ink.left());
                intoPadding = r;
            }
        }
        if (al.shrink && !wrap) {
            double w = fm.width(text);
            if (w > own.width() && w > 0) {
                QFont shrunk = faces.font;
                shrunk.setPointSizeF(std::max(1.0, shrunk.pointSizeF() * own.width() / w));
                faces = facesFor(shrunk, m_p.device());
                fm = TextMeasure(faces, m_p.device());
            }
            inner = own;
        }
        if (!allowOverflow || wrap)
            inner = own;
        if (intoPadding)
            inner = *intoPadding;
        m_p.save();
        m_p.setClipRect(wrap ? rect : room, Qt::IntersectClip);
        m_p.setPen(color);
        m_p.setFont(faces.forText(text));
        if (al.rotation == 255) {
            // Stacked: one character under the other.
            QString stacked;
            for (QChar ch : text)
                stacked += QString(ch) + u'\n';
            stacked.chop(1);
            m_p.drawText(own, int(flags & ~Qt::AlignLeft & ~Qt::AlignRight) | Qt::AlignHCenter, stacked);
        } else if (al.rotation != 0) {
            double deg = al.rotation <= 90 ? -al.rotation : al.rotation - 90;
            m_p.translate(own.center());
            m_p.rotate(deg);
            QRectF r(-own.height() / 2, -own.width() / 2, own.height(), own.width());
            if (std::abs(deg) != 90)
                r = QRectF(-own.width(), -fm.height() / 2, own.width() * 2, fm.height());
            m_p.drawText(r, Qt::AlignCenter, text);
        } else {
            QList<QTextLayout::FormatRange> formats;
            if (!c.runs.isEmpty() && shown.text == valueText(c.value))
                formats = runFormats(c, st, faces.font);
            drawLines(text, formats, inner, flags, wrap, formats.isEmpty() ? faces.forText(text) : faces.font, color);
        }
        m_p.restore();
    }

private:
    QList<QTextLayout::FormatRange> runFormats(const Cell& c, const CellStyle& st, const QFont& base)
    {
        QList<QTextLayout::FormatRange> formats;
        int at = 0;
        for (const RichRun& r : c.runs) {
            QTextLayout::FormatRange fr;
            fr.start = at;
            fr.length = int(r.text.size());
            Font f = r.font.value_or(st.font);
            fr.format.setFont(qtFont(f, base.pointSizeF() / std::max(0.1, st.font.size)));
            fr.format.setForeground(m_book.color(f.color, Qt::black));
            formats.append(fr);
            at += fr.length;
        }
        return formats;
    }

    // Lines placed as the spreadsheet places them: the glyph box of a line is
    // one em (the installed faces have taller line boxes than the Windows ones),
    // wrapped lines follow each other at the default row pitch.
    void drawLines(const QString& text, const QList<QTextLayout::FormatRange>& formats, const QRectF& inner,
                   Qt::Alignment flags, bool wrap, const QFont& font, const QColor& color)
    {
        const double em = font.pointSizeF() * m_p.device()->logicalDpiY() / 72.0;
        QTextLayout layout(text, font, m_p.device());
        QTextOption opt(Qt::AlignLeft);   // each line is placed below
        opt.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        layout.setTextOption(opt);
        layout.setFormats(formats);
        layout.beginLayout();
        QList<QTextLine> lines;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(wrap ? std::max(1.0, inner.width()) : 1e7);
            lines.append(line);
        }
        layout.endLayout();
        const double pitch = em * 1.1875;
        const double total = em + pitch * double(lines.size() - 1);
        double top = flags & Qt::AlignTop ? inner.top()
                     : flags & Qt::AlignVCenter ? inner.center().y() - total / 2
                                                 : inner.bottom() - total;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QTextLine& line = lines[i];
            double w = line.naturalTextWidth();
            double left = flags & Qt::AlignRight ? inner.right() - w : flags & Qt::AlignHCenter ? inner.center().x() - w / 2 : inner.left();
            double baseline = top + pitch * double(i) + em * 0.88;
            line.setPosition(QPointF(left - inner.left(), baseline - line.ascent() - inner.top()));
        }
        m_p.setPen(color);
        layout.draw(&m_p, inner.topLeft());
    }

public:
    void drawBorderLine(const BorderSide& side, QPointF a, QPointF b)
    {
        if (side.isNone())
            return;
        QColor color = m_book.color(side.color, Qt::black);
        QPen pen = borderPen(side, color, m_k);
        m_p.setPen(pen);
        if (side.style == QLatin1String("double")) {
            double off = 0.75 * m_k;
            QPointF n = (a.x() == b.x()) ? QPointF(off, 0) : QPointF(0, off);
            QPen thin = pen;
            thin.setWidthF(std::max(0.5, 0.5 * m_k));
            m_p.setPen(thin);
            m_p.drawLine(a - n, b - n);
            m_p.drawLine(a + n, b + n);
            return;
        }
        m_p.drawLine(a, b);
    }

    void paintBorders()
    {
        forEachStored([&](CellAddress a, const Cell& c) {
            const Border& b = m_book.cellStyle(c).border;
            if (b == Border{})
                return;
            const CellRange* m = mergeOf(a);
            QRectF r = cellRect(a.row, a.col);
            bool edgeL = !m || a.col == m->first.col, edgeR = !m || a.col == m->last.col;
            bool edgeT = !m || a.row == m->first.row, edgeB = !m || a.row == m->last.row;
            if (edgeT) drawBorderLine(b.top, r.topLeft(), r.topRight());
            if (edgeB) drawBorderLine(b.bottom, r.bottomLeft(), r.bottomRight());
            if (edgeL) drawBorderLine(b.left, r.topLeft(), r.bottomLeft());
            if (edgeR) drawBorderLine(b.right, r.topRight(), r.bottomRight());
            if (!m || m->first == a) {
                QRectF d = m ? areaRect(*m) : r;
                if (b.diagonalDown) drawBorderLine(b.diagonal, d.topLeft(), d.bottomRight());
                if (b.diagonalUp) drawBorderLine(b.diagonal, d.bottomLeft(), d.topRight());
            }
        });
        // A merged area takes the outer borders of its top-left cell along every edge.
        for (const CellRange& m : m_merges) {
            const Cell* c = m_ws.cell(m.first);
            if (!c)
                continue;
            const Border& b = m_book.cellStyle(*c).border;
            QRectF r = areaRect(m);
            drawBorderLine(b.top, r.topLeft(), r.topRight());
            drawBorderLine(b.left, r.topLeft(), r.bottomLeft());
            if (!m_ws.cell(m.last.row, m.first.col) || m_book.cellStyle(*m_ws.cell(m.last.row, m.first.col)).border.bottom.isNone())
                drawBorderLine(b.bottom, r.bottomLeft(), r.bottomRight());
            if (!m_ws.cell(m.first.row, m.last.col) || m_book.cellStyle(*m_ws.cell(m.first.row, m.last.col)).border.right.isNone())
                drawBorderLine(b.right, r.topRight(), r.bottomRight());
        }
    }

    void paintPictures()
    {
        constexpr double emuPerPoint = 12700.0;
        for (const Picture& pic : m_ws.pictures) {
            QImage img = QImage::fromData(pic.data);
            if (img.isNull())
                continue;
            QPointF tl(x(pic.from.col) + pic.fromColOff / emuPerPoint * m_k, y(pic.from.row) + pic.fromRowOff / emuPerPoint * m_k);
            QPointF br;
            if (pic.to)
                br = QPointF(x(pic.to->col) + pic.toColOff / emuPerPoint * m_k, y(pic.to->row) + pic.toRowOff / emuPerPoint * m_k);
            else
                br = tl + QPointF(pic.extCx / emuPerPoint * m_k, pic.extCy / emuPerPoint * m_k);
            QRectF target(tl, br);
            if (target.intersects(m_clip))
                m_p.drawImage(target, img);
        }
    }
};

// A header or footer section as runs of text, each in its font: &"name,style"
// (Chinese or English style words: 加粗 Bold, 倾斜 Italic, 常规 Regular),
// &size, &B &I &U &E &S toggles, &K colour, and the field codes.
struct HeaderRun {
    QString text;
    Font font;
};

QList<HeaderRun> headerRuns(const QString& s, const Worksheet& ws, const PageContext& ctx, Font font)
{
    QList<HeaderRun> runs;
    QString cur;
    auto flush = [&] {
        if (!cur.isEmpty())
            runs.append({cur, font});
        cur.clear();
    };
    QDateTime now = text::clock::now();
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != u'&' || i + 1 >= s.size()) {
            cur += s[i];
            continue;
        }
        QChar c = s[++i];
        switch (c.toUpper().unicode()) {
        case u'P': {
            // &P+n, &P-n
            int offset = 0;
            if (i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
                qsizetype j = i + 2;
                while (j < s.size() && s[j].isDigit())
                    ++j;
                offset = s.mid(i + 1, j - i - 1).toInt();
                i = j - 1;
            }
            cur += QString::number(ctx.pageNumber + offset);
            break;
        }
        case u'N': cur += QString::number(ctx.pageCount); break;
        case u'D': cur += QStringLiteral("%1-%2-%3").arg(now.date().year()).arg(now.date().month()).arg(now.date().day()); break;
        case u'T': cur += QStringLiteral("%1:%2").arg(now.time().hour()).arg(now.time().minute(), 2, 10, QLatin1Char('0')); break;
        case u'A': cur += ws.name(); break;
        case u'F': cur += ctx.fileName; break;
        case u'Z': cur += ctx.filePath; break;
        case u'&': cur += u'&'; break;
        case u'B': flush(); font.bold = !font.bold; break;
        case u'I': flush(); font.italic = !font.italic; break;
        case u'S': flush(); font.strike = !font.strike; break;
        case u'U':
        case u'E':
            flush();
            font.underline = font.underline.isEmpty() ? QStringLiteral("single") : QString();
            break;
        case u'"': {
            qsizetype e = s.indexOf(u'"', i + 1);
            if (e < 0) {
                i = s.size();
                break;
            }
            flush();
            QString fontText = s.mid(i + 1, e - i - 1);
            QString name = fontText.section(u',', 0, 0).trimmed();
            QString style = fontText.section(u',', 1).trimmed();
            if (!name.isEmpty() && name != QLatin1String("-"))
                font.name = name;
            if (!style.isEmpty()) {
                font.bold = style.contains(QLatin1String("Bold"), Qt::CaseInsensitive) || style.contains(QStringLiteral("加粗"))
                            || style.contains(QStringLiteral("粗体"));
                font.italic = style.contains(QLatin1String("Italic"), Qt::CaseInsensitive) || style.contains(QStringLiteral("倾斜"))
                              || style.contains(QStringLiteral("斜体"));
            }
            i = e;
            break;
        }
        case u'K': {
            // &Krrggbb (a theme colour &KTTSNN is taken as black)
            QString hex = s.mid(i + 1, 6);
            bool ok = false;
            uint rgb = hex.toUInt(&ok, 16);
            flush();
            font.color = Color{};
            if (ok && hex.size() == 6) {
                font.color.kind = Color::Kind::Rgb;
                font.color.argb = 0xff000000u | rgb;
            }
            i = std::min(i + 6, s.size() - 1);
            break;
        }
        default:
            if (c.isDigit()) {
                qsizetype j = i;
                while (j + 1 < s.size() && s[j + 1].isDigit())
                    ++j;
                int size = s.mid(i, j - i + 1).toInt();
                flush();
                if (size >= 1 && size <= 409)
                    font.size = size;
                i = j;
            }
            break;   // &X &Y &G and the section codes &L &C &R (split before)
        }
    }
    flush();
    return runs;
}

// "&L..&C..&R.." into its three sections.
std::array<QString, 3> headerSections(const QString& s)
{
    std::array<QString, 3> parts;
    int cur = 1;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'&' && i + 1 < s.size()) {
            QChar c = s[i + 1].toUpper();
            if (c == u'L' || c == u'C' || c == u'R') {
                cur = c == u'L' ? 0 : c == u'C' ? 1 : 2;
                ++i;
                continue;
            }
            if (c == u'&') {
                parts[size_t(cur)] += QStringLiteral("&&");
                ++i;
                continue;
            }
        }
        parts[size_t(cur)] += s[i];
    }
    return parts;
}

void paintHeaderFooter(QPainter& p, const Workbook& book, const Worksheet& ws, const PageContext& ctx, const QString& code,
                       double yPx, bool top, double dpi, const QRectF& paper)
{
    if (code.isEmpty())
        return;
    auto parts = headerSections(code);
    const PageSetup& ps = ws.page;
    double left = ps.marginLeft * dpi, right = paper.width() - ps.marginRight * dpi;
    const double scale = dpi / p.device()->logicalDpiY();
    for (int k = 0; k < 3; ++k) {
        Font base = book.defaultFont();
        base.size = 10;
        base.bold = base.italic = base.strike = false;
        base.underline.clear();
        base.color = Color{};
        QList<HeaderRun> runs = headerRuns(parts[size_t(k)], ws, ctx, base);
        QString text;
        QList<QTextLayout::FormatRange> formats;
        for (const HeaderRun& r : runs) {
            QTextLayout::FormatRange fr;
            fr.start = int(text.size());
            fr.length = int(r.text.size());
            fr.format.setFont(qtFont(r.font, scale));
            fr.format.setForeground(book.color(r.font.color, Qt::black));
            formats.append(fr);
            text += r.text;
        }
        if (text.isEmpty())
            continue;
        text.replace(u'\n', QChar::LineSeparator);
        QTextLayout layout(text, QFont(qtFont(base, scale), p.device()), p.device());
        layout.setFormats(formats);
        layout.beginLayout();
        double height = 0;
        QList<QTextLine> lines;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(right - left);
            line.setPosition(QPointF(0, height));
            height += line.height();
            lines.append(line);
        }
        layout.endLayout();
        for (QTextLine& line : lines) {
            double w = line.naturalTextWidth();
            double x = k == 0 ? 0 : k == 1 ? (right - left - w) / 2 : right - left - w;
            line.setPosition(QPointF(x, line.position().y()));
        }
        p.setPen(Qt::black);
        layout.draw(&p, QPointF(left, top ? yPx : yPx - height));
    }
}

} // namespace

PageLayoutPlan layoutPages(const Workbook& book, const Worksheet& ws)
{
    PageLayoutPlan plan;
    const PageSetup& ps = ws.page;
    plan.pageLayout = QPageLayout(pageSizeFor(ps.paperSize), ps.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                  QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    QSizeF paper = plan.pageLayout.fullRect(QPageLayout::Point).size();
    double availW = paper.width() - (ps.marginLeft + ps.marginRight) * 72.0;
    double availH = paper.height() - (ps.marginTop + ps.marginBottom) * 72.0;
    auto colSize = [&](int c) { return colPoints(book, ws, c); };
    auto rowSize = [&](int r) { return rowPoints(book, ws, r); };
    double titleW = ws.printTitleColumns ? sumRange(ws.printTitleColumns->first, ws.printTitleColumns->second, colSize) : 0;
    double titleH = ws.printTitleRows ? sumRange(ws.printTitleRows->first, ws.printTitleRows->second, rowSize) : 0;
    QList<CellRange> ranges = printRanges(ws);
    double scale = std::clamp(ps.scale, 10, 400) / 100.0;
    if (ps.fitToPage && !ranges.isEmpty()) {
        double totalW = 0, totalH = 0;
        for (const CellRange& r : ranges) {
            totalW = std::max(totalW, sumRange(r.first.col, r.last.col, colSize));
            totalH += sumRange(r.first.row, r.last.row, rowSize);
        }
        scale = 1.0;
        if (ps.fitWidth > 0 && totalW > 0)
            scale = std::min(scale, (availW * ps.fitWidth) / (totalW + titleW * ps.fitWidth));
        if (ps.fitHeight > 0 && totalH > 0)
            scale = std::min(scale, (availH * ps.fitHeight) / (totalH + titleH * ps.fitHeight));
        scale = std::max(scale, 0.1);
        // Step back a little so rounding never spills a sliver onto another page.
        scale *= 0.9999;
    }
    plan.scale = scale;
    for (const CellRange& r : ranges) {
        bool titleRowsApply = ws.printTitleRows && ws.printTitleRows->second < r.first.row + 1000000;
        double bodyW = availW / scale - titleW;
        double bodyH = availH / scale - titleH;
        auto colBands = bands(r.first.col, r.last.col, std::max(bodyW, 1.0), colSize, ws.columnBreaks, !ps.fitToPage);
        auto rowBands = bands(r.first.row, r.last.row, std::max(bodyH, 1.0), rowSize, ws.rowBreaks, !ps.fitToPage);
        // Only pages that put something on paper print, as in the spreadsheet:
        // they are found from the cells, merges and pictures, never by trying
        // every page of the range.
        QSet<std::pair<int, int>> inked;
        auto mark = [&](const CellRange& area) {
            CellRange a{{std::max(area.first.row, r.first.row), std::max(area.first.col, r.first.col)},
                        {std::min(area.last.row, r.last.row), std::min(area.last.col, r.last.col)}};
            if (a.first.row > a.last.row || a.first.col > a.last.col)
                return;
            int rb0 = bandOf(rowBands, a.first.row), rb1 = bandOf(rowBands, a.last.row);
            int cb0 = bandOf(colBands, a.first.col), cb1 = bandOf(colBands, a.last.col);
            for (int i = rb0; i <= rb1 && i >= 0; ++i)
                for (int j = cb0; j <= cb1 && j >= 0; ++j)
                    inked.insert({i, j});
        };
        for (int row = r.first.row; row <= r.last.row;) {
            auto it = ws.cells().lower_bound(cellKey(row, r.first.col));
            if (it == ws.cells().end())
                break;
            CellAddress at = keyAddress(it->first);
            if (at.row > r.last.row)
                break;
            if (at.col > r.last.col) {
                row = at.row + 1;
                continue;
            }
            auto end = ws.cells().upper_bound(cellKey(at.row, r.last.col));
            for (; it != end; ++it)
                if (printsSomething(book, it->second))
                    mark(CellRange{keyAddress(it->first), keyAddress(it->first)});
            row = at.row + 1;
        }
        for (const CellRange& m : ws.merges())
            if (const Cell* c = ws.cell(m.first); c && printsSomething(book, *c))
                mark(m);
        for (const Picture& p : ws.pictures)
            mark(CellRange{p.from, p.to ? *p.to : p.from});
        auto add = [&](int ri, int ci) {
            if (!inked.contains({ri, ci}))
                return;
            const auto& rb = rowBands[ri];
            const auto& cb = colBands[ci];
            SheetPage page;
            page.body = {{rb.first, cb.first}, {rb.second, cb.second}};
            // Titles repeat on the pages that do not already show them.
            if (titleRowsApply && ws.printTitleRows->second < rb.first)
                page.titleRows = ws.printTitleRows;
            if (ws.printTitleColumns && ws.printTitleColumns->second < cb.first)
                page.titleColumns = ws.printTitleColumns;
            plan.pages.append(page);
        };
        QList<std::pair<int, int>> order(inked.begin(), inked.end());
        std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
            return ps.downThenOver ? std::pair(a.second, a.first) < std::pair(b.second, b.first) : a < b;
        });
        for (const auto& [ri, ci] : order)
            add(ri, ci);
    }
    return plan;
}

void paintPage(QPainter& p, const Workbook& book, const Worksheet& ws, const PageLayoutPlan& plan, int pageIndex,
               const PageContext& context)
{
    if (pageIndex < 0 || pageIndex >= plan.pages.size())
        return;
    const SheetPage& page = plan.pages[pageIndex];
    const PageSetup& ps = ws.page;
    double dpi = p.device()->logicalDpiX();
    double ptPx = dpi / 72.0;                 // device pixels per point on paper
    double k = ptPx * plan.scale;              // device pixels per sheet point
    QRectF paper(0, 0, p.device()->width(), p.device()->height());
    auto colSize = [&](int c) { return colPoints(book, ws, c); };
    auto rowSize = [&](int r) { return rowPoints(book, ws, r); };
    double titleW = page.titleColumns ? sumRange(page.titleColumns->first, page.titleColumns->second, colSize) : 0;
    double titleH = page.titleRows ? sumRange(page.titleRows->first, page.titleRows->second, rowSize) : 0;
    double bodyW = sumRange(page.body.first.col, page.body.last.col, colSize);
    double bodyH = sumRange(page.body.first.row, page.body.last.row, rowSize);
    double left = ps.marginLeft * dpi, top = ps.marginTop * dpi;
    double availW = paper.width() - (ps.marginLeft + ps.marginRight) * dpi;
    double availH = paper.height() - (ps.marginTop + ps.marginBottom) * dpi;
    if (ps.centerHorizontally)
        left += std::max(0.0, (availW - (titleW + bodyW) * k) / 2);
    if (ps.centerVertically)
        top += std::max(0.0, (availH - (titleH + bodyH) * k) / 2);
    CellPaintOptions opt;
    opt.gridLines = ps.printGridLines;
    opt.pixelsPerPoint = k;
    QPointF bodyOrigin(left + titleW * k, top + titleH * k);
    auto block = [&](const CellRange& r, QPointF origin) {
        BlockPainter bp(p, book, ws, r, origin, k);
        bp.paint(opt.gridLines, QColor(160, 160, 160));
    };
    if (page.titleRows && page.titleColumns)
        block({{page.titleRows->first, page.titleColumns->first}, {page.titleRows->second, page.titleColumns->second}},
              QPointF(left, top));
    if (page.titleRows)
        block({{page.titleRows->first, page.body.first.col}, {page.titleRows->second, page.body.last.col}},
              QPointF(left + titleW * k, top));
    if (page.titleColumns)
        block({{page.body.first.row, page.titleColumns->first}, {page.body.last.row, page.titleColumns->second}},
              QPointF(left, top + titleH * k));
    block(page.body, bodyOrigin);
    p.save();
    paintHeaderFooter(p, book, ws, context, ps.header, ps.marginHeader * dpi, true, dpi, paper);
    paintHeaderFooter(p, book, ws, context, ps.footer, paper.height() - ps.marginFooter * dpi, false, dpi, paper);
    p.restore();
}

void paintCellBlock(QPainter& painter, const Workbook& book, const Worksheet& sheet, const CellRange& block,
                    QPointF origin, const CellPaintOptions& options)
{
    BlockPainter bp(painter, book, sheet, block, origin, options.pixelsPerPoint);
    bp.paint(options.gridLines, options.gridColor);
}

void paintCell(QPainter& painter, const Workbook& book, const Worksheet& sheet, CellAddress at, const QRectF& rect,
               double pixelsPerPoint)
{
    BlockPainter bp(painter, book, sheet, {at, at}, rect.topLeft(), pixelsPerPoint);
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    bp.paintOneCell(at, rect);
    painter.restore();
}

Result renderSheets(QPagedPaintDevice& device, Workbook& book, const QList<int>& sheets, const PageProgress& progress)
{
    formula::recalculate(book);
    struct Job { int sheet; PageLayoutPlan plan; };
    QList<Job> jobs;
    int total = 0;
    for (int s : sheets) {
        if (s < 0 || s >= book.sheetCount())
            continue;
        Job j{s, layoutPages(book, book.sheet(s))};
        total += int(j.plan.pages.size());
        jobs.append(j);
    }
    if (total == 0)
        return Result::failure(QStringLiteral("没有可打印的内容"));
    QPainter painter;
    bool first = true;
    int number = 0;
    for (const Job& j : jobs) {
        const Worksheet& ws = book.sheet(j.sheet);
        int sheetPages = int(j.plan.pages.size());
        int firstNumber = ws.page.firstPageNumber > 0 ? ws.page.firstPageNumber : 1;
        for (int i = 0; i < sheetPages; ++i) {
            if (first) {
                device.setPageLayout(j.plan.pageLayout);
                if (!painter.begin(&device))
                    return Result::failure(QStringLiteral("无法开始打印输出"));
                first = false;
            } else {
                device.setPageLayout(j.plan.pageLayout);
                if (!device.newPage())
                    return Result::failure(QStringLiteral("无法开始新的一页"));
            }
            PageContext ctx;
            ctx.pageNumber = firstNumber + i;
            ctx.pageCount = sheetPages;
            ctx.fileName = QFileInfo(book.path).fileName();
            ctx.filePath = QFileInfo(book.path).absolutePath();
            paintPage(painter, book, ws, j.plan, i, ctx);
            ++number;
            if (progress && !progress(number, total)) {
                if (auto* printer = dynamic_cast<QPrinter*>(&device))
                    printer->abort();
                painter.end();
                return Result::failure(kOutputStopped);
            }
        }
    }
    painter.end();
    return {};
}

Result exportPdf(Workbook& book, const QList<int>& sheets, const QString& path, const PageProgress& progress)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Result r;
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("velk"));
        writer.setTitle(QFileInfo(path).completeBaseName());
        r = renderSheets(writer, book, sheets, progress);
    }
    if (!r)
        return r;
    mendPdfCharacterMaps(buffer.buffer());
    QString error;
    if (!text::replaceFileAtomically(path, buffer.data(), &error))
        return Result::failure(QStringLiteral("无法写入 PDF 文件。%1").arg(error));
    return {};
}

namespace {

constexpr char16_t kFirstRadical = 0x2E80, kLastRadical = 0x2FDF;

// The character (a unified ideograph) whose glyph each radical shares in the
// Chinese faces the painter draws with, as their character maps have it.
// Made at the first radical met.
const QHash<char16_t, char16_t>& radicalCharacters()
{
    static const QHash<char16_t, char16_t> characters = [] {
        QHash<char16_t, char16_t> map;
        QString ideographs, radicals;
        for (char16_t c = 0x4E00; c <= 0x9FFF; ++c)
            ideographs += QChar(c);
        for (char16_t c = kFirstRadical; c <= kLastRadical; ++c)
            radicals += QChar(c);
        for (const char16_t* face : {u"宋体", u"黑体", u"微软雅黑"}) {
            const QRawFont raw = QRawFont::fromFont(QFont(substituteFamily(QString::fromUtf16(face))));
            if (!raw.isValid())
                continue;
            QHash<quint32, char16_t> byGlyph;
            const QList<quint32> glyphs = raw.glyphIndexesForString(ideographs);
            for (qsizetype i = 0; i < glyphs.size(); ++i)
                if (glyphs[i] && !byGlyph.contains(glyphs[i]))
                    byGlyph.insert(glyphs[i], char16_t(0x4E00 + i));
            const QList<quint32> shared = raw.glyphIndexesForString(radicals);
            for (qsizetype i = 0; i < shared.size(); ++i)
                if (auto it = byGlyph.constFind(shared[i]); shared[i] && it != byGlyph.constEnd())
                    map.insert(char16_t(kFirstRadical + i), *it);
            if (!map.isEmpty())
                break;   // the faces are of one family: one of them tells
        }
        return map;
    }();
    return characters;
}

} // namespace

void mendPdfCharacterMaps(QByteArray& pdf)
{
    // A character code of four hex digits at `at` (after its "<"): a radical
    // becomes the character it stands for, written in the same four digits.
    auto mend = [&pdf](qsizetype at) {
        if (at + 5 > pdf.size() || pdf.at(at + 4) != '>')
            return;
        bool ok = false;
        const uint code = QByteArray::fromRawData(pdf.constData() + at, 4).toUInt(&ok, 16);
        if (!ok || code < kFirstRadical || code > kLastRadical)
            return;
        char16_t character = radicalCharacters().value(char16_t(code));
        if (!character) {
            const QString compatible = QString(QChar(char16_t(code))).normalized(QString::NormalizationForm_KC);
            if (compatible.size() != 1 || compatible.at(0).unicode() == code)
                return;
            character = compatible.at(0).unicode();
        }
        const QByteArray hex = QByteArray::number(character, 16).toUpper().rightJustified(4, '0');
        std::copy(hex.begin(), hex.end(), pdf.begin() + at);
    };
    // The character map's entries: "<glyph> <glyph> [<code> ...]" ranges and
    // "<glyph> <code>" pairs; only the codes are looked at.
    for (const auto& [begin, end] : {std::pair{"beginbfrange", "endbfrange"}, std::pair{"beginbfchar", "endbfchar"}}) {
        const bool ranges = qstrcmp(begin, "beginbfrange") == 0;
        for (qsizetype at = pdf.indexOf(begin); at >= 0; at = pdf.indexOf(begin, at)) {
            const qsizetype stop = pdf.indexOf(end, at);
            if (stop < 0)
                break;
            for (qsizetype line = pdf.indexOf('\n', at) + 1; line > 0 && line < stop;) {
                qsizetype next = pdf.indexOf('\n', line);
                if (next < 0 || next > stop)
                    next = stop;
                if (ranges) {
                    const qsizetype open = pdf.indexOf('[', line);
                    if (open >= 0 && open < next)
                        for (qsizetype t = pdf.indexOf('<', open); t >= 0 && t < next; t = pdf.indexOf('<', t + 1))
                            mend(t + 1);
                } else {
                    const qsizetype second = pdf.indexOf('<', pdf.indexOf('>', line));
                    if (second >= 0 && second < next)
                        mend(second + 1);
                }
                line = next + 1;
            }
            at = stop;
        }
    }
}

QImage renderPageImage(Workbook& book, int sheet, int pageIndex, double dpi)
{
    formula::recalculate(book);
    const Worksheet& ws = book.sheet(sheet);
    PageLayoutPlan plan = layoutPages(book, ws);
    QSizeF paper = plan.pageLayout.fullRect(QPageLayout::Point).size();
    QImage img(QSize(int(std::lround(paper.width() * dpi / 72)), int(std::lround(paper.height() * dpi / 72))), QImage::Format_RGB32);
    img.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    img.fill(Qt::white);
    if (pageIndex < 0 || pageIndex >= plan.pages.size())
        return img;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    PageContext ctx;
    ctx.pageNumber = (ws.page.firstPageNumber > 0 ? ws.page.firstPageNumber : 1) + pageIndex;
    ctx.pageCount = int(plan.pages.size());
    ctx.fileName = QFileInfo(book.path).fileName();
    paintPage(p, book, ws, plan, pageIndex, ctx);
    return img;
}

} // namespace workbook
