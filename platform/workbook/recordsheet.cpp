#include "platform/workbook/recordsheet.h"

#include "platform/workbook/cellops.h"

#include "platform/text/vbdate.h"

namespace workbook {

RecordCells::RecordCells(Workbook& book) : m_date1904(book.date1904)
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

void RecordCells::date(const QDateTime& dt, Cell& cell) const
{
    // A date before the first day of the workbook's date system has no
    // serial there: it stays the system's text of it.
    if (dt.date() < (m_date1904 ? QDate(1904, 1, 1) : QDate(1900, 1, 1))) {
        cell.value = text::generalDateText(dt);
        return;
    }
    cell.value = sheetSerial(text::toOleDate(dt), m_date1904);
    cell.style = dt.time() == QTime(0, 0) ? m_date : m_dateTime;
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
        date(QDateTime(v.toDate(), QTime(0, 0)), cell);
        break;
    case QMetaType::QTime:
        cell.value = text::toOleDate(QDateTime(QDate(1899, 12, 30), v.toTime()));
        cell.style = m_time;
        break;
    case QMetaType::QDateTime:
        date(v.toDateTime(), cell);
        break;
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
