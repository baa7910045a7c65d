#pragma once
// Stored and shown texts of a document window that need no window: the
// grid's look and layout strings, the batch line of status panel 5, the
// record-count warnings, the row lists of the command channel and the cell
// text for the edit box. Pure functions.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace tablewindow {

// ---- gridAppearance (optionTexts 10 + k) ------------------------------------------
// Eight fields joined by "//": fore colour, back colour (VB colour numbers),
// font size, font name, bold, italic, underline, strikethrough. A field that
// is missing or does not read is nullopt and leaves the grid as it is.
struct GridAppearance {
    std::optional<int> foreColour, backColour;
    std::optional<double> fontSize;
    std::optional<QString> fontName;
    std::optional<bool> bold, italic, underline, strikeOut;
};
GridAppearance parseAppearance(const QString& text);
QString appearanceText(int foreColour, int backColour, double fontSize, const QString& fontName, bool bold,
                       bool italic, bool underline, bool strikeOut);

// ---- gridColumnLayout (optionTexts 22 + k) ----------------------------------------
// One entry per split joined by "|": size "/" left column "/" (empty) then
// "/" width for every column (twips, fractions allowed).
struct SplitLayout {
    std::optional<double> size;
    std::optional<int> leftCol;
    QList<std::optional<double>> widths;   // column j; nullopt: a field that does not read
};
// Empty list for an empty text (the grid stays as it is).
QList<SplitLayout> parseLayout(const QString& text);
struct SplitState {
    double size = 1;
    int leftCol = 0;
    QList<double> widths;
};
QString layoutText(const QList<SplitState>& splits);
// A number as the layout writes it: no trailing zeros ("1200", "1387.5").
QString numberText(double v);

// ---- batch line (batchSummaryText) ---------------------------------------------------
// label: " 主线 " or " 非主线 ". fields: the summary record's texts by name;
// nullopt: the batch has no summary record.
QString batchSummaryLine(const QString& label, const std::optional<QMap<QString, QString>>& summary, bool detail);
// The ship name between " 船名:" and " 品名:", line breaks removed, trimmed.
QString shipNameOf(const QString& batchSummaryText);

// ---- record-count warning --------------------------------------------------------------
// The warning for a view of `records` records (judged on records + 2); empty
// when none. Tables past the single-table maximum get the 3万 text.
QString recordCountWarning(qint64 records, const QString& tableText);

// ---- command channel ------------------------------------------------------------------
// The row list after "addSel": "，" read as ",", blanks removed, ranges
// expanded ("1,3-5" -> 1,3,4,5; "5-3" -> 5). A range is expanded only up to
// maxRow (the record count), so a typed 1-999999999 stays small. nullopt
// when an element is no whole number.
std::optional<QList<qint64>> expandRowList(const QString& list, qint64 maxRow);

// ---- cell text --------------------------------------------------------------------------
// Chr(3) and Chr(29) become tabs, Chr(4) and Chr(28) CR LF.
QString cellTextForEditBox(const QString& stored);

// The long batch list question of a table change.
QString longBatchListQuestion(int rows, int length, const QString& tableText);

} // namespace tablewindow
