#pragma once
// How the grid looks: the fonts of the cells and of the column headers, the
// colours, the caption band, the row height (twips; one height for every
// row of every split) and the cell cursor's style.
#include <QColor>
#include <QFont>
#include <QString>

class QLabel;

namespace tablewindow {

class GridView;
class RecordGrid;

class RecordGridLook {
public:
    int rowHeight() const;   // twips
    void setRowHeight(int twips);
    QFont gridFont() const { return m_font; }
    // rowsFollow: the row height follows the font.
    void setGridFont(const QFont& font, bool rowsFollow = true);
    QFont headFont() const { return m_headFont; }
    // The fonts as the cells and headers draw them: the grid's texts need no
    // shaping (ligatures, kerning) beyond what their script requires, which
    // leaves them as they look and draws them faster.
    QFont shownGridFont() const { return shown(m_font); }
    QFont shownHeadFont() const { return shown(m_headFont); }
    // Lines of text the column headers have room for (HeadLines).
    int headLines() const { return m_headLines; }
    void setHeadLines(int lines);
    void setHeadFont(const QFont& font);
    QColor foreColor() const { return m_fore; }
    QColor backColor() const { return m_back; }
    void setForeColor(const QColor& c);
    void setBackColor(const QColor& c);
    QString caption() const;
    void setCaption(const QString& caption);
    QLabel* captionLabel() const { return m_caption; }
    // The cell cursor's style (MarqueeStyle): 1 a solid border round the
    // current cell, 2 the cell highlighted, 3 its row highlighted, 4 the row
    // highlighted and the cell raised, 5 no cursor.
    int marqueeStyle() const { return m_marqueeStyle; }
    void setMarqueeStyle(int style);

protected:
    // The fonts and colours start as the grid's own.
    explicit RecordGridLook(RecordGrid& grid);
    // A split takes the grid's look.
    void applyLook(GridView* v);
    // A row height drawn by the user applies to every row of every split,
    // once the drag ends (the button let go over the record selectors):
    // rows resized under the header's drag would move the border it drags.
    void onRowResized(int oldSize, int newSize);
    void rowDragEnded();

    QLabel* m_caption = nullptr;

private:
    friend class RecordGridSplits;
    int m_draggedRowHeight = 0;   // px; 0 while no row's border is dragged
    void applyLookToAll();
    void setRowsHeight(int px);
    static void setRowsHeight(GridView* v, int px);
    static QFont shown(QFont f)
    {
        f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::PreferNoShaping));
        return f;
    }

    RecordGrid& m_grid;
    int m_rowHeightPx = 20;
    int m_headLines = 1;
    QFont m_font, m_headFont;
    QColor m_fore, m_back;
    int m_marqueeStyle = 2;
};

} // namespace tablewindow
