#include "platform/workbook/recordsheet.h"

#include "platform/workbook/cellops.h"

#include "platform/text/vbdate.h"

namespace workbook {

void writeRecords(Workbook& book, Worksheet& sheet, const RecordTable& table, CellAddress origin)
{
    auto formatted = [&](const QString& code) {
        CellStyle s = book.styles().at(0);
        s.numberFormat = code;
        return book.styles().intern(s);
    };
    const int dateStyle = formatted(QStringLiteral("yyyy-m-d"));
    const int dateTimeStyle = formatted(QStringLiteral("yyyy-m-d h:mm:ss"));
    const int timeStyle = formatted(QStringLiteral("h:mm:ss"));
    for (int c = 0; c < table.columns.size(); ++c) {
        Cell& cell = sheet.cellAt(origin.row, origin.col + c);
        cell = Cell{};
        cell.value = table.columns[c];
    }
    for (int r = 0; r < table.rows.size(); ++r) {
        const QVariantList& row = table.rows[r];
        for (int c = 0; c < row.size(); ++c) {
            const QVariant& v = row[c];
            if (v.isNull() || !v.isValid()) {
                sheet.removeCell(origin.row + 1 + r, origin.col + c);
                continue;
            }
            Cell& cell = sheet.cellAt(origin.row + 1 + r, origin.col + c);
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
                cell.style = dateStyle;
                break;
            case QMetaType::QTime:
                cell.value = text::toOleDate(QDateTime(QDate(1899, 12, 30), v.toTime()));
                cell.style = timeStyle;
                break;
            case QMetaType::QDateTime: {
                QDateTime dt = v.toDateTime();
                cell.value = text::toOleDate(dt);
                cell.style = dt.time() == QTime(0, 0) ? dateStyle : dateTimeStyle;
                break;
            }
            case QMetaType::QByteArray:
                cell.value = QString::fromLatin1(v.toByteArray().toHex());
                break;
            default:
                cell.value = v.toString();
                break;
            }
        }
    }
}

} // namespace workbook
