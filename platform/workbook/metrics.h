#pragma once
// Column widths, row heights and fonts measured as the Windows spreadsheet
// measures them. Widths and heights come from the Windows fonts' own metrics
// (a fixed table), so that a workbook lays out the same on every machine; text
// is drawn in the installed faces made to the same metrics (Arial -> Liberation
// Sans), found through fontconfig, so that what fits in the spreadsheet fits here.
#include "platform/workbook/workbook.h"

#include <QFont>

namespace workbook {

// The installed family that stands in for a Windows font name: the face itself
// when installed, else a face with its metrics (Arial -> Liberation Sans,
// Times New Roman -> Liberation Serif, Courier New -> Liberation Mono,
// Calibri -> Carlito, Cambria -> Caladea,
// 宋体 -> Noto Serif CJK SC, 黑体 -> Noto Sans Mono CJK SC), else fontconfig's choice.
QString substituteFamily(const QString& windowsName);
// The horizontal stretch (percent) at which a stand-in family draws a figure
// (a text of letters, digits and signs only) so that its digits are no wider
// than the Windows face's (Noto Serif CJK SC for 宋体's half an em, Carlito
// for Calibri's hinted digits): a figure fits where it fits in the
// spreadsheet. 100 for other families.
int figureStretch(const QString& family);
// A QFont for a cell font at `scale` times its size (points).
QFont qtFont(const Font& f, double scale = 1.0);

// Width in pixels at 96 dpi of the widest digit of a font, from a fixed table.
int maxDigitWidth(const Font& f);
// The default row height in points for a workbook whose standard font is f.
double defaultRowHeightPoints(const Font& f);

// Column width in pixels at 96 dpi (0 when hidden), from the stored character width.
int columnPixels(const Workbook& book, const Worksheet& sheet, int col);
// Row height in pixels at 96 dpi (0 when hidden).
int rowPixels(const Workbook& book, const Worksheet& sheet, int row);
// The stored width (characters) that gives a column of `pixels`.
double columnWidthForPixels(const Workbook& book, int pixels);

} // namespace workbook
