/*
 * Fills sheet 0 of the caller's workbook with a report that has something of each kind to lay out,
 * print or save. Formats are built as CellStyle values and interned in the book, which gives the
 * index that the cells then store. Rows are counted from 0 in the calls but from 1 inside the
 * formula texts. Formula cells get no cached value, so code that needs the totals has to calculate
 * the workbook first. Nothing is cleared beforehand, so the sheet should be new.
 */
#pragma once
// A filled report as the report output leaves it: a merged title, a header
// row with borders, measured values with number formats and colours, a total
// formula, print titles, fit to one page wide, header and footer.
#include "platform/workbook/cellops.h"

inline void fillSampleReport(workbook::Workbook& book, int rows = 30)
{
    using namespace workbook;
    Worksheet& ws = book.sheet(0);
    ws.setNameUnchecked(QStringLiteral("罐存日报"));
    CellStyle title;
    title.font.size = 18;
    title.font.bold = true;
    title.font.name = QStringLiteral("黑体");
    title.alignment.horizontal = QStringLiteral("center");
    title.alignment.vertical = QStringLiteral("center");
    ws.cellAt(0, 0).value = QStringLiteral("油库罐存日报表");
    ws.cellAt(0, 0).style = book.styles().intern(title);
    ws.addMerge({{0, 0}, {0, 6}});
    ws.rowAt(0).height = 36;
    ws.rowAt(0).customHeight = true;

    CellStyle head;
    head.font.bold = true;
    head.fill.pattern = QStringLiteral("solid");
    head.fill.fg = Color::rgb(0xD9D9D9);
    head.alignment.horizontal = QStringLiteral("center");
    head.alignment.wrap = true;
    for (BorderSide* b : {&head.border.left, &head.border.right, &head.border.top, &head.border.bottom})
        b->style = QStringLiteral("thin");
    // Comes after the loop that sets all four sides to thin, or the loop would undo it.
    head.border.bottom.style = QStringLiteral("medium");
    const QStringList heads = {QStringLiteral("罐号"), QStringLiteral("品名"), QStringLiteral("液位_m"),
                               QStringLiteral("油温_℃"), QStringLiteral("标准体积_m3"), QStringLiteral("毛油量_t"),
                               QStringLiteral("备注")};
    int headStyle = book.styles().intern(head);
    for (int c = 0; c < heads.size(); ++c) {
        ws.cellAt(1, c).value = heads[c];
        ws.cellAt(1, c).style = headStyle;
    }
    // Wider than an A4 page: fit to one page wide scales it down.
    const double widths[] = {8, 10, 10, 9, 14, 12, 30};
    for (int c = 0; c < 7; ++c)
        ws.columnAt(c).width = widths[c];
    CellStyle body;
    for (BorderSide* b : {&body.border.left, &body.border.right, &body.border.top, &body.border.bottom})
        b->style = QStringLiteral("thin");
    // One CellStyle is altered step by step and interned at each stage, so each index stands for
    // the state at that moment. Wrapping is switched off again after the note style, or the number
    // styles would wrap too.
    const int textStyle = book.styles().intern(body);
    body.alignment.wrap = true;
    const int noteStyle = book.styles().intern(body);
    body.alignment.wrap = false;
    body.numberFormat = QStringLiteral("0.000");
    const int level = book.styles().intern(body);
    body.numberFormat = QStringLiteral("0.0");
    const int temp = book.styles().intern(body);
    body.numberFormat = QStringLiteral("#,##0.000;[Red]-#,##0.000");
    const int volume = book.styles().intern(body);
    for (int r = 0; r < rows; ++r) {
        int row = 2 + r;
        ws.cellAt(row, 0).value = QStringLiteral("T%1").arg(101 + r);
        ws.cellAt(row, 1).value = r % 3 == 0 ? QStringLiteral("0#柴油") : QStringLiteral("92#汽油");
        ws.cellAt(row, 2).value = 3.5 + r * 0.37;
        ws.cellAt(row, 3).value = 18.5 + (r % 7);
        // The fifth row is negative, -(1234.5 + 405) = -1639.5, to bring out the red second
        // section of the volume format.
        ws.cellAt(row, 4).value = (r == 4 ? -1 : 1) * (1234.5 + r * 101.25);
        ws.cellAt(row, 5).formula = QStringLiteral("E%1*0.84").arg(row + 1);
        ws.cellAt(row, 0).style = textStyle;
        ws.cellAt(row, 1).style = textStyle;
        ws.cellAt(row, 2).style = level;
        ws.cellAt(row, 3).style = temp;
        ws.cellAt(row, 4).style = volume;
        ws.cellAt(row, 5).style = volume;
        ws.cellAt(row, 6).style = noteStyle;
    }
    // Row index 3 is the second data row, so rows must be at least 2 for the note to land beside a
    // tank and not in the total row.
    ws.cellAt(3, 6).value = QStringLiteral("罐底有明水，已按各层水杂扣除，复核后再报。");
    ws.rowAt(3).height = 30;
    ws.rowAt(3).customHeight = true;
    int total = 2 + rows;
    ws.cellAt(total, 0).value = QStringLiteral("合计");
    ws.cellAt(total, 0).style = textStyle;
    // The 0-based index of the total row equals the 1-based number of the last data row: with 30
    // rows total is 32, the sum reads E3:E32 and itself stands in row 33.
    ws.cellAt(total, 4).formula = QStringLiteral("SUM(E3:E%1)").arg(total);
    ws.cellAt(total, 4).style = volume;
    ws.cellAt(total, 5).formula = QStringLiteral("SUM(F3:F%1)").arg(total);
    ws.cellAt(total, 5).style = volume;
    // Has to follow the style assignment above, which would otherwise replace the coloured style.
    setFontColorIndex(book, ws, {total, 5}, 5);
    ws.printTitleRows = std::make_pair(1, 1);
    ws.page.fitToPage = true;
    ws.page.fitWidth = 1;
    ws.page.fitHeight = 0;
    ws.page.centerHorizontally = true;
    ws.page.header = QStringLiteral("&L&A&R第&P页 共&N页");
    ws.page.footer = QStringLiteral("&C制表：计量室");
}
