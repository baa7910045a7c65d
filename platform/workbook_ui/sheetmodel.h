#pragma once
// The item model of one sheet for the sheet view: shown texts, tool tips with
// comments, and typed text written back as the spreadsheet takes it.
#include "platform/workbook/workbook.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

namespace workbook_ui {

class SheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SheetModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setSheet(workbook::Workbook* book, int sheet);
    workbook::Workbook* book() const { return m_book; }
    int sheetIndex() const { return m_sheet; }
    const workbook::Worksheet* sheet() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

signals:
    void edited();

private:
    workbook::Workbook* m_book = nullptr;
    int m_sheet = -1;
    int m_rows = 0;
    int m_cols = 0;
};

// Paints cells through the workbook painter, so the view shows what prints.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The view's own scale on top of the sheet's zoom (1 unless the view fits
    // the page to its width).
    void setScale(double scale) { m_scale = scale; }

private:
    double m_scale = 1.0;
};

} // namespace workbook_ui
