#include "platform/workbook/recordsheet.h"

#include "platform/workbook/cellops.h"

#include "platform/text/vbdate.h"

namespace workbook {

RecordCells::RecordCells(Workbook& book)
{
    auto formatted = [&](const QString& code) {
        CellStyle s = book.styles().at(0);
        s.numberFormat = code;
        return book.styles().intern(s);
    };
    m_date = formatted(QStringLiteral("yyyy-m-d"));
    m_dateTime = formatted(QStringLiteral("yyyy-m-d h:mm:ss"));
    m_time = formatted(QStringLiteral("h:mm:ss"));
}

bool RecordCells::make(const QVariant& v, Cell& cell) const
{
    if (v.isNull() || !v.isValid())
        return false;
    cell = Cell{};
    switch (v.typeId()) {
    case QMetaType::Bool:
        cell.value = v.toBool();
        break;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Char: case QMetaType::UChar:
        cell.value = v.toDouble();
        break;
    case QMetaType::QDate:
        cell.value = text::toOleDate(QDateTime(v.toDate(), QTime(0, 0)));
        cell.style = m_date;
        break;
    case QMetaType::QTime:
        cell.value = text::toOleDate(QDateTime(QDate(1899, 12, 30), v.toTime()));
        cell.style = m_time;
        break;
    case QMetaType::QDateTime: {
        QDateTime dt = v.toDateTime();
        cell.value = text::toOleDate(dt);
        cell.style = dt.time() == QTime(0, 0) ? m_date : m_dateTime;
        break;
    }
    case QMetaType::QByteArray:
        cell.value = QString::fromLatin1(v.toByteArray().toHex());
        break;
    default:
        cell.value = v.toString();
        break;
    }
    return true;
}

void writeRecords(Workbook& book, Worksheet& sheet, const RecordTable& table, CellAddress origin)
{
    const RecordCells cells(book);
    for (int c = 0; c < table.columns.size(); ++c) {
        Cell& cell = sheet.cellAt(origin.row, origin.col + c);
        cell = Cell{};
        cell.value = table.columns[c];
    }
    for (int r = 0; r < table.rows.size(); ++r) {
        const QVariantList& row = table.rows[r];
        for (int c = 0; c < row.size(); ++c) {
            Cell made;
            if (cells.make(row[c], made))
                sheet.cellAt(origin.row + 1 + r, origin.col + c) = std::move(made);
            else
                sheet.removeCell(origin.row + 1 + r, origin.col + c);
        }
    }
}

} // namespace workbook
