/*
 * Turns font size, cell style and screen factors into one set of twip measures and derives an
 * item's caption and value box from them. listingGeometry has to fill the struct first; boxRect
 * builds on captionRect, so a box follows its caption.
 */
#include "velk6/entrybar/listinggeometry.h"

#include "platform/text/vbconv.h"

#include <QString>

namespace velk6::entrybar {

namespace {
double rounded(double v) { return text::roundEven(v); }
}

ListingGeometry listingGeometry(float fontSize, int style, double X, double Y, double outerWidth, int rows,
                                int columns)
{
    ListingGeometry g;
    const int S = style == 2 ? 2 : 1;
    const int C = std::max(columns, 1);
    g.X = X;
    g.Y = Y;
    g.style = S;
    g.columns = C;
    // With font size 10.5 and factors of 1, style 1 gives a row of 630 whose 285 box lies 285
    // down, under the caption; style 2 gives a row of 315 whose 255 box lies 30 down, beside it.
    g.rowHeight = rounded(60.0 * fontSize / S * Y);
    g.boxHeight = rounded(S == 1 ? g.rowHeight / 2 - 30 * X * S : g.rowHeight - 30 * X * S);
    g.columnWidth = rounded((outerWidth - 320 * X) / C);
    g.boxDown = rounded(g.rowHeight - g.boxHeight - 30 * X * (3 - S));
    g.boxRight = rounded(S == 1 ? 30 * X : g.columnWidth / 2);
    g.barHeight = 15 * Y + g.rowHeight * std::max(rows, 0);
    g.gripHeight = g.rowHeight * std::max(rows, 0) - 15 * Y;
    return g;
}

QRectF ListingGeometry::captionRect(int item, int span) const
{
    const int r = (item - 1) / columns;
    const int c = (item - 1) % columns;
    return {rounded(195 * X + c * columnWidth), rounded(15 * Y + rowHeight * r - 10), (span + 1) * columnWidth,
            rowHeight};
}

QRectF ListingGeometry::boxRect(int item, int span) const
{
    const QRectF cap = captionRect(item, span);
    // A span adds whole columns. In style 2 the caption keeps half a column, so span 1 makes the
    // box 1.5 columns less 30 X.
    const double width = columnWidth / style * (span * style + 1) - (style == 1 ? 60 : 30) * X;
    return {cap.left() + boxRight, cap.top() + boxDown, width, boxHeight};
}

bool isTimeField(const QString& field)
{
    return field == QStringLiteral("时间") || field == QStringLiteral("开始时间") || field == QStringLiteral("结束时间");
}

int itemMaxLength(const QString& field, int definedSize)
{
    if (isTimeField(field))
        return 19;
    return !field.isEmpty() && definedSize > 0 && definedSize < 65535 ? definedSize : 65535;
}

} // namespace velk6::entrybar
