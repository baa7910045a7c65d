#pragma once
// One worksheet: cells, their formats, column widths and row heights, merged
// ranges, comments, page setup and pictures. Whatever the layer does not
// understand of the sheet's file part is kept in `kept` and written back.
#include "platform/workbook/cellref.h"
#include "platform/workbook/style.h"
#include "platform/workbook/value.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <map>
#include <memory>
#include <optional>

namespace workbook {

struct RichRun {
    QString text;
    std::optional<Font> font;    // none = the cell's font
    friend bool operator==(const RichRun&, const RichRun&) = default;
};

struct Cell {
    Value value;                 // the constant, or a formula's cached result
    QString formula;             // without the leading "="; empty for a constant
    QList<RichRun> runs;         // rich text of a text value (empty when plain)
    int style = 0;               // index into the workbook's StyleTable
    QString arrayRange;          // array formula: the range it spans ("" otherwise)
    bool formulaUnsupported = false;  // last recalculation could not evaluate it (value kept)
    bool hasFormula() const { return !formula.isEmpty(); }
};

struct ColumnInfo {              // one column's settings
    double width = -1;           // file width in characters (-1 = default width)
    bool hidden = false;
    int style = 0;
    bool customWidth = false;
    int outlineLevel = 0;
    bool collapsed = false;
    friend bool operator==(const ColumnInfo&, const ColumnInfo&) = default;
};

// Columns first..last with the same settings (the map key is the first).
struct ColumnRun : ColumnInfo {
    int last = 0;
};

struct RowInfo {
    double height = -1;          // points (-1 = default height)
    bool hidden = false;
    bool customHeight = false;
    int style = -1;              // row format (-1 = none)
    int outlineLevel = 0;
    bool collapsed = false;
};

struct Comment {
    QString author;
    QString text;
    bool visible = false;
};

struct PageSetup {
    int paperSize = 9;           // 9 = A4, 1 = Letter, 8 = A3, 11 = A5 ...
    bool landscape = false;
    double marginLeft = 0.75, marginRight = 0.75, marginTop = 1.0, marginBottom = 1.0;  // inches
    double marginHeader = 0.5, marginFooter = 0.5;
    bool centerHorizontally = false;
    bool centerVertically = false;
    int scale = 100;             // percent, 10..400
    bool fitToPage = false;      // fit to fitWidth x fitHeight pages instead of scale
    int fitWidth = 1;            // 0 = as many as needed
    int fitHeight = 1;
    int firstPageNumber = 0;     // 0 = automatic (1)
    bool printGridLines = false;
    bool printHeadings = false;
    bool blackAndWhite = false;
    bool draft = false;
    bool downThenOver = true;    // page order
    QString header;              // "&L...&C...&R..." codes
    QString footer;
    int copies = 1;
    QMap<QString, QString> otherSetupAttributes;  // pageSetup attributes kept as read
};

struct Picture {
    QByteArray data;             // the image file's bytes
    QString name;
    CellAddress from;            // anchor: the cell and offsets (EMU) of the top-left corner
    qint64 fromColOff = 0, fromRowOff = 0;
    std::optional<CellAddress> to; // two-cell anchor; else extent in EMU
    qint64 toColOff = 0, toRowOff = 0;
    qint64 extCx = 0, extCy = 0;
};

// A relationship of the sheet's part to a part the layer carries unchanged
// (drawing, printer settings, table ...). Targets are package paths.
struct KeptRelation {
    QString id;
    QString type;
    QString target;              // package path ("xl/drawings/drawing1.xml") or external URL
    bool external = false;
};

// A chart sheet (or dialog sheet) of a file: the layer keeps its part as it
// stands, in its place among the sheets; it has no cells and prints nothing.
struct CarriedSheet {
    QString type;                // relationship type
    QString part;                // package path of its part
    QString contentType;
    explicit operator bool() const { return !part.isEmpty(); }
};

class Worksheet {
public:
    explicit Worksheet(QString name = QStringLiteral("Sheet1")) : m_name(std::move(name)) {}

    const QString& name() const { return m_name; }
    void setNameUnchecked(const QString& n) { m_name = n; }

    // --- cells ---
    const Cell* cell(int row, int col) const;
    const Cell* cell(CellAddress a) const { return cell(a.row, a.col); }
    Cell& cellAt(int row, int col);              // created when absent
    void removeCell(int row, int col);
    void clearCells() { m_cells.clear(); }
    const std::map<quint64, Cell>& cells() const { return m_cells; }
    std::map<quint64, Cell>& cells() { return m_cells; }
    // The smallest range holding every cell with content, a format, a comment or a merge; nullopt when none.
    std::optional<CellRange> usedRange() const;

    // --- columns and rows ---
    // Columns are kept as runs: a setting over the whole width is one entry.
    const ColumnInfo& column(int col) const;
    ColumnInfo& columnAt(int col);               // that column alone, split from its run
    void setColumns(int first, int last, const ColumnInfo& info);
    const std::map<int, ColumnRun>& columns() const { return m_columns; }
    std::map<int, ColumnRun>& columns() { return m_columns; }
    const RowInfo& row(int r) const;
    RowInfo& rowAt(int r);
    const std::map<int, RowInfo>& rows() const { return m_rows; }
    double defaultColumnWidth = -1;     // characters (baseColWidth-derived when -1)
    int baseColumnWidth = 8;
    double defaultRowHeight = -1;       // points (-1 = from the default font)
    bool zeroHeight = false;            // rows hidden unless set otherwise

    // --- merged cells ---
    const QList<CellRange>& merges() const { return m_merges; }
    bool addMerge(const CellRange& r);        // false when it overlaps another merge
    bool removeMerge(const CellRange& r);
    const CellRange* mergeAt(CellAddress a) const;   // the merge holding a, or null
    void setMerges(QList<CellRange> m) { m_merges = std::move(m); }

    // --- comments ---
    const std::map<quint64, Comment>& comments() const { return m_comments; }
    const Comment* comment(int row, int col) const;
    void setComment(int row, int col, Comment c);
    void removeComment(int row, int col);

    // --- printing ---
    PageSetup page;
    QList<CellRange> printArea;         // empty = the used range
    std::optional<std::pair<int, int>> printTitleRows;   // first, last row
    std::optional<std::pair<int, int>> printTitleColumns;
    QList<int> rowBreaks;               // a page ends after these rows
    QList<int> columnBreaks;            // a page ends after these columns

    // --- view ---
    bool showGridLines = true;
    bool selected = false;              // tab selected in the window
    CellAddress activeCell;
    QString selectionRef;               // sqref of the selection ("" = the active cell)
    int zoom = 100;
    enum class State { Visible, Hidden, VeryHidden };
    State state = State::Visible;
    QString tabColorXml;                // kept sheetPr content

    // --- pictures (for painting; their drawing part is kept as it is) ---
    QList<Picture> pictures;

    // --- what the layer keeps without understanding it ---
    // Top-level elements of the sheet part by element name, in file order.
    QList<std::pair<QByteArray, QByteArray>> kept;
    QList<KeptRelation> keptRelations;
    QByteArray keptSheetViewXml;        // extra children/attributes of sheetView (panes ...)
    QMap<QByteArray, QByteArray> keptRootNamespaces;  // xmlns:* of the root
    CarriedSheet carriedSheet;          // set for a chart sheet

private:
    QString m_name;
    std::map<quint64, Cell> m_cells;
    std::map<int, ColumnRun> m_columns;
    void splitColumnsAt(int col);             // makes a run begin at col
    std::map<int, RowInfo> m_rows;
    QList<CellRange> m_merges;
    std::map<quint64, Comment> m_comments;
};

} // namespace workbook
