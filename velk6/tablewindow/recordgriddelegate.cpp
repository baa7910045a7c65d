#include "velk6/tablewindow/recordgriddelegate.h"
#include "velk6/tablewindow/recordgrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>

namespace tablewindow {

RecordGridDelegate::RecordGridDelegate(RecordGrid& grid, QObject* parent) : QStyledItemDelegate(parent), m_grid(grid) {}

// The cell editor reports every change of its text (the grid's Change).
QWidget* RecordGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        QObject::connect(line, &QLineEdit::textEdited, &m_grid, [g = &m_grid] { emit g->Change(); });
    return editor;
}

void RecordGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    static const char* const kLoaded = "velkEditorLoaded";
    if (editor->property(kLoaded).toBool())
        return;
    QStyledItemDelegate::setEditorData(editor, index);
    editor->setProperty(kLoaded, true);
}

// Keys typed into the cell editor reach the grid's KeyDown first; a key
// whose KeyDown closed the editor is done.
bool RecordGridDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // A key the editor leaves goes on to the view, which must not
        // report it twice; releases always reach the view.
        m_grid.m_reportedKey = event;
        emit m_grid.KeyDown(k->key(), RecordGrid::shiftSum(k->modifiers()));
        if (!m_grid.editActive())
            return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// A cell shows the start of a long text (a remark of 100 KB): laying out
// the whole text for the width of a cell cost more than the rest of the
// grid's paint. A text of one line shows at most as many characters as the
// cell is pixels wide (no character is narrower than a pixel, but for
// zero-width marks): it is cut a little beyond that, still overflows the
// cell and is elided as the whole text was. A text of several lines is
// laid out whole up to its first 4096 characters (the lines it has decide
// where in the cell it stands).
qsizetype RecordGridDelegate::shownChars(const QString& text, const QRect& cell)
{
    constexpr qsizetype kLines = 4096;
    if (text.size() <= kLines && text.size() <= cell.width())
        return text.size();
    if (text.contains(u'\n') || text.contains(QChar::LineSeparator) || text.contains(QChar::ParagraphSeparator))
        return std::min(text.size(), kLines);
    if (cell.width() <= 0)
        return std::min(text.size(), kLines);
    return std::min(text.size(), std::min(kLines, qsizetype(cell.width()) + 16));
}

// A number too wide for its cell is never cut: a volume cut to "11364.4…"
// reads as another value. The cell is filled with "#" in its place, as
// wide as the cell holds, until the column is made wider; the edit box
// shows the whole value of the current cell.
bool RecordGridDelegate::isNumberText(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([Ee][+-]?\\d+)?$"));
    return !text.isEmpty() && text.size() <= 64 && number.match(text).hasMatch();
}

bool RecordGridDelegate::numberCutOff(const QStyleOptionViewItem& option)
{
    if (!isNumberText(option.text))
        return false;
    return QFontMetricsF(option.font).horizontalAdvance(option.text) > textWidth(option);
}

// A number in a column that the right edge of the rows' room cuts (the
// column shown in part beside the last whole one) is shown only where the
// part in view holds it whole: its first digits alone ("9" of 9813.953)
// read as another value. The column scrolled into view shows it.
bool RecordGridDelegate::numberCutByEdge(const QStyleOptionViewItem& option)
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    if (!view || option.rect.right() < view->viewport()->width() || !isNumberText(option.text))
        return false;
    QStyleOptionViewItem inView(option);
    inView.rect.setRight(view->viewport()->width() - 1);
    return QFontMetricsF(option.font).horizontalAdvance(option.text) > textWidth(inView);
}

// The room for text in a cell: the style keeps a margin on either side.
int RecordGridDelegate::textWidth(const QStyleOptionViewItem& option)
{
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    return option.rect.width() - 2 * margin;
}

void RecordGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(kGoneRole).toBool())
        option->text = kGoneText;
    else if (index.data(kUnreadRole).toBool())
        option->text = kUnreadText;
    if (numberCutOff(*option)) {
        const QFontMetricsF metrics(option->font);
        option->text = QString(qsizetype(std::max(0.0, textWidth(*option) / metrics.horizontalAdvance(u'#'))), u'#');
        option->textElideMode = Qt::ElideNone;
        return;
    }
    if (numberCutByEdge(*option)) {
        option->text.clear();
        return;
    }
    const qsizetype n = shownChars(option->text, option->rect);
    if (option->text.size() > n)
        option->text.truncate(option->text.at(n - 1).isHighSurrogate() ? n - 1 : n);
}

// The cell cursor (the grid's MarqueeStyle) marks the current cell in
// place of the view's focus rectangle: 1 a solid border round the cell,
// 2 the cell highlighted, 3 its row highlighted, 4 the row highlighted
// and the cell raised, 5 no mark at all.
void RecordGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem o(option);
    o.state &= ~QStyle::State_HasFocus;
    const QModelIndex current = m_grid.selectionModel()->currentIndex();
    const int style = m_grid.marqueeStyle();
    const bool onRow = current.isValid() && index.row() == current.row();
    const bool onCell = onRow && index.column() == current.column();
    // An empty cell that is neither selected nor marked by the cursor shows
    // the view's own background, which is drawn already: most cells of a
    // table's many unused columns.
    if (!onCell && !(o.state & QStyle::State_Selected) && !((style == 3 || style == 4) && onRow)
        && index.data(Qt::DisplayRole).toString().isEmpty() && !index.data(kGoneRole).toBool()
        && !index.data(kUnreadRole).toBool())
        return;
    // A click selects its cell: what marks the current cell is the
    // cursor, unless its whole row or column is selected. The view has
    // filled a selected cell already; the cell's own fill goes over it.
    QBrush fill;
    if (onCell && (o.state & QStyle::State_Selected) && !m_grid.selectionModel()->isRowSelected(index.row())
        && !m_grid.selectionModel()->isColumnSelected(index.column())) {
        o.state &= ~QStyle::State_Selected;
        fill = o.palette.base();
    }
    if ((style == 2 && onCell) || ((style == 3 || style == 4) && onRow))
        o.state |= QStyle::State_Selected;
    if (style == 4 && onCell) {
        o.state &= ~QStyle::State_Selected;
        fill = o.palette.button();
        o.palette.setColor(QPalette::Text, o.palette.color(QPalette::ButtonText));
    }
    if (fill.style() != Qt::NoBrush)
        painter->fillRect(option.rect, fill);
    QStyledItemDelegate::paint(painter, o, index);
    if (!onCell)
        return;
    const QRect r = option.rect;
    painter->save();
    if (style == 1) {
        painter->setPen(QPen(option.palette.color(QPalette::WindowText), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r.adjusted(1, 1, -1, -1));
    } else if (style == 4) {
        const QRect b = r.adjusted(0, 0, -1, -1);
        painter->setPen(option.palette.color(QPalette::Light));
        painter->drawLine(b.topLeft(), b.topRight());
        painter->drawLine(b.topLeft(), b.bottomLeft());
        painter->setPen(option.palette.color(QPalette::Dark));
        painter->drawLine(b.bottomLeft(), b.bottomRight());
        painter->drawLine(b.topRight(), b.bottomRight());
    }
    painter->restore();
}

} // namespace tablewindow
