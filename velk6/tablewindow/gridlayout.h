#pragma once
// The look and layout of a grid window's grid: the stored font, colours,
// split sizes and column widths of each table kind, the row height of each
// kind, and the layout events of the grid (column width, row height, split,
// scroll).
#include <QList>
#include <QString>

#include <array>

namespace tablewindow {

class Form12;
class TableWindowHost;

class GridLayout {
public:
    GridLayout(Form12& window, TableWindowHost& host);

    // The stored look (layoutOnly 0) and layout of the table kind.
    void applyGridLayout(int kind, int layoutOnly);
    // The columns io and opt are hidden in the detail tables.
    void formatGrid(int table);
    // The grid's look and layout into the options; the layout text.
    QString rememberLayout();
    // After the user changed the row height: the fonts follow it (and the
    // column widths with switch 21).
    void fitFontsToRowHeight();
    int tableRowHeight(int kind) const { return m_tableRowHeights[size_t(qAbs(kind) + 1)]; }
    // The shown kind's row height comes back (unless the grid fits its font).
    void restoreRowHeight(int kind);
    // A newly loaded window: every kind at the default height, the grid's as the base.
    void resetRowHeights();

    // The grid's layout events.
    void colResized(int col);
    void rowResized();
    void splitChanged();

private:
    QString appearanceOfGrid() const;
    QString layoutOfGrid() const;

    Form12& m_window;
    TableWindowHost& m_host;
    std::array<int, 6> m_tableRowHeights {0, 300, 300, 300, 300, 300};
    int m_baseRowHeight = 300;
    // The colour numbers the look was given, so that a system colour is
    // stored back as the system colour.
    int m_foreValue = -2147483640;   // window text
    int m_backValue = -2147483643;   // window background
    QString m_fontName;
    // The layout this window stored last for each table kind, and the
    // columns whose width in it was the grid's own fit to its values, no
    // width a user gave: while the stored layout is that one, those columns
    // go on following their values (a summary computed after the switch
    // away shows its totals whole).
    std::array<QString, 5> m_ownLayouts;
    std::array<QList<bool>, 5> m_ownFitted;
};

} // namespace tablewindow
