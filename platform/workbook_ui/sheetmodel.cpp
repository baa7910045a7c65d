/*
 * Presents one sheet of a workbook as a Qt table and paints its cells with the workbook's own
 * painter. The model holds only a pointer to the workbook, a sheet index and a table size, and
 * reads each text from the sheet when asked. Edits go straight into the workbook and are announced
 * by edited(). The workbook belongs to someone else, so setSheet() must be called again when it is
 * replaced.
 */
#include "platform/workbook_ui/sheetmodel.h"

#include "platform/workbook/cellops.h"
#include "platform/workbook/sheetpainter.h"

#include <QPainter>

namespace workbook_ui {

using namespace workbook;

void SheetModel::setSheet(Workbook* book, int sheet)
{
    beginResetModel();
    m_book = book;
    // An index outside the workbook, or no workbook, becomes -1; sheet() then gives null and both
    // counts are 0.
    m_sheet = book && sheet >= 0 && sheet < book->sheetCount() ? sheet : -1;
    m_rows = 100;
    m_cols = 26;
    if (const Worksheet* ws = this->sheet()) {
        if (auto used = ws->usedRange()) {
            // Leaves 20 blank rows and 5 blank columns after the used range: a last row index of
            // 199 gives 220 rows. The size never falls below 100 by 26.
            m_rows = std::max(m_rows, used->last.row + 21);
            m_cols = std::max(m_cols, used->last.col + 6);
        }
        // The active cell must lie inside the table even when it is far from the data, or the view
        // could not make it current.
        m_rows = std::min(kMaxRows, std::max(m_rows, ws->activeCell.row + 1));
        m_cols = std::min(kMaxCols, std::max(m_cols, ws->activeCell.col + 1));
    }
    endResetModel();
}

const Worksheet* SheetModel::sheet() const { return m_sheet >= 0 ? &m_book->sheet(m_sheet) : nullptr; }

int SheetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() || m_sheet < 0 ? 0 : m_rows; }
int SheetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() || m_sheet < 0 ? 0 : m_cols; }

QVariant SheetModel::data(const QModelIndex& index, int role) const
{
    const Worksheet* ws = sheet();
    if (!ws || !index.isValid())
        return {};
    CellAddress a{index.row(), index.column()};
    switch (role) {
    case Qt::DisplayRole:
        return shownText(*m_book, *ws, a);
    case Qt::EditRole: {
        const Cell* c = ws->cell(a);
        if (!c)
            return QString();
        // The editor gets the formula with its equals sign, not the result that DisplayRole shows.
        if (c->hasFormula())
            return QString(u'=' + c->formula);
        return valueAsText(*m_book, *ws, a);
    }
    case Qt::ToolTipRole:
        if (const Comment* c = ws->comment(a.row, a.col))
            return c->author.isEmpty() ? c->text : c->author + QStringLiteral(":\n") + c->text;
        return {};
    default:
        return {};
    }
}

bool SheetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || m_sheet < 0 || !index.isValid())
        return false;
    Worksheet& ws = m_book->sheet(m_sheet);
    enterText(*m_book, ws, {index.row(), index.column()}, value.toString());
    emit dataChanged(index, index);
    emit edited();
    return true;
}

Qt::ItemFlags SheetModel::flags(const QModelIndex& index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QVariant SheetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    return o == Qt::Horizontal ? columnLetters(section) : QString::number(section + 1);
}

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* model = qobject_cast<const SheetModel*>(index.model());
    // Another kind of model, or one without a sheet, gets Qt's normal painting.
    if (!model || !model->sheet()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const Worksheet& ws = *model->sheet();
    CellAddress a{index.row(), index.column()};
    painter->save();
    painter->fillRect(option.rect, Qt::white);
    // Pixels per point, with 72 points to the inch: at 96 dpi, zoom 150 and scale 0.5 this is 96 /
    // 72 * 1.5 * 0.5 = 1.
    double ppp = painter->device()->logicalDpiY() / 72.0 * ws.zoom / 100.0 * m_scale;
    paintCell(*painter, *model->book(), ws, a, QRectF(option.rect), ppp);
    if (option.state & QStyle::State_Selected) {
        QColor sel = option.palette.highlight().color();
        // The highlight is laid over the painted cell, so it must be mostly transparent (60 of
        // 255) for the content to show through.
        sel.setAlpha(60);
        painter->fillRect(option.rect, sel);
    }
    if (ws.comment(a.row, a.col)) {
        // The red corner that marks a comment.
        QPolygonF corner;
        QPointF tr = QRectF(option.rect).topRight();
        corner << tr << tr + QPointF(-6, 0) << tr + QPointF(0, 6);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::red);
        painter->drawPolygon(corner);
    }
    painter->restore();
}

} // namespace workbook_ui
