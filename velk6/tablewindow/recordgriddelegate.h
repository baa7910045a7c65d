#pragma once
// How a cell of the grid is painted and edited: the cell cursor (the grid's
// MarqueeStyle) in place of the view's focus rectangle, the editor's Change
// on every change of its text, the editor's text the user's until it is
// written, and the editor's keys to the grid's KeyDown
// before the editor acts on them.
#include <QStyledItemDelegate>

namespace tablewindow {

class RecordGrid;

class RecordGridDelegate : public QStyledItemDelegate {
public:
    RecordGridDelegate(RecordGrid& grid, QObject* parent);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The editor takes the cell's value once, as it opens: the rows read
    // again while it is open (another program wrote the file) leave the
    // text typed in it alone, which Enter or the leave writes.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // How many characters of text a cell of that size can show at most.
    static qsizetype shownChars(const QString& text, const QRect& cell);
    // Whether the option's text is a number wider than its cell's room.
    static bool numberCutOff(const QStyleOptionViewItem& option);
    // Whether the option's text is a number whose cell the right edge of
    // the view cuts before the number's end.
    static bool numberCutByEdge(const QStyleOptionViewItem& option);
    static bool isNumberText(const QString& text);
    static int textWidth(const QStyleOptionViewItem& option);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    RecordGrid& m_grid;
};

} // namespace tablewindow
