#pragma once
// Where layoutListing puts the bar and its items, in twips designed for a
// 1024 x 768 screen and scaled by the screen factors.
#include <QRectF>

namespace velk6::entrybar {

struct ListingGeometry {
    double X = 1, Y = 1;        // screenScaleX, screenScaleY
    int style = 1;
    int columns = 1;
    double rowHeight = 0;       // H
    double boxHeight = 0;       // h
    double columnWidth = 0;     // W
    double boxDown = 0;         // t
    double boxRight = 0;        // l
    double barHeight = 0;
    double gripHeight = 0;

    // Caption and value box of item i (from 1) with the given span.
    QRectF captionRect(int item, int span) const;
    QRectF boxRect(int item, int span) const;
};

// fontSize in points, outerWidth the main window's outer width in twips.
ListingGeometry listingGeometry(float fontSize, int style, double X, double Y, double outerWidth, int rows,
                                int columns);

// The maximum length of an item's value box: 19 (characters) for the time
// fields, else the field's defined size in bytes (definedSize, 0 when the
// record set gives none), else 65535.
bool isTimeField(const QString& field);
int itemMaxLength(const QString& field, int definedSize);

} // namespace velk6::entrybar
