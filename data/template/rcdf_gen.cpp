// Writes the record-document template: rcdf_gen <path of rcdf.modl>.
//
// Besides the five record tables the template's header carries an entry-bar
// layout for every table kind, so that a new document opens with cells to
// type into: two rows of seven one-cell items (style 1, two-line cells),
// which fit a 1024 x 768 screen with every caption whole. Each layout holds
// the fields a clerk types for that kind, in the order of a gauging sheet:
// when and what first, then the measured values; the computed quantities are
// left to the grid.
#include "platform/db/recordtables.h"
#include "velk6/entrybar/listingstrings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QVector>
#include <cstdio>

namespace {

namespace entrybar = velk6::entrybar;

constexpr int kRows = 2;
constexpr int kColumns = 7;

// The fields of each table kind's bar, row by row.
QList<QStringList> barFields()
{
    auto fields = [](std::initializer_list<const char*> names) {
        QStringList out;
        for (const char* n : names)
            out << QString::fromUtf8(n);
        return out;
    };
    return {
        fields({"开始时间", "结束时间", "船名", "品名", "动向", "货主", "地点", "申请人", "申请地点", "保温", "计量",
                "复核", "★", "备注"}),
        fields({"时间", "罐号", "品名", "首／末", "液位_m", "明水高_m", "保温", "油温_℃", "视温度_℃",
                "视密度_g／cm3", "含水率％", "环境温度_℃", "★", "备注"}),
        fields({"时间", "管线号", "品名", "首／末", "管线长度_m", "管线内径_m", "保温", "油温_℃", "视温度_℃",
                "视密度_g／cm3", "含水率％", "环境温度_℃", "★", "备注"}),
        fields({"时间", "流量计号", "品名", "首／末", "首次读数_m3", "末次读数_m3", "修正系数", "油温_℃",
                "视温度_℃", "视密度_g／cm3", "含水率％", "压力_kPa", "★", "备注"}),
        fields({"时间", "车船号", "表号／舱号", "品名", "首／末", "液位_m", "明水高_m", "吃水差_m", "油温_℃",
                "视温度_℃", "视密度_g／cm3", "含水率％", "环境温度_℃", "备注"}),
    };
}

// listingLayout, listingItems and listingFieldSlots of one table kind, in
// the entry bar's own encoding (the template's format carries the spans).
bool kindStrings(const db::TableDef& table, const QStringList& fields, QStringList& out)
{
    QStringList columns;
    for (const db::ColumnDef& c : table.columns)
        columns << c.name;
    QStringList items {QString()};   // items count from 1
    QVector<int> slotValues(entrybar::kFieldCategories, 0);
    for (int i = 0; i < kRows * kColumns; ++i) {
        const QString field = fields.value(i);
        items << field;
        if (field.isEmpty())
            continue;
        if (!columns.contains(field)) {
            std::fprintf(stderr, "rcdf_gen: %s has no column %s\n", qPrintable(table.name), qPrintable(field));
            return false;
        }
        if (const int category = entrybar::fieldCategory(field); category >= 0)
            slotValues[category] = i + 1;
    }
    QVector<int> spans;
    out << QStringLiteral("%1x%2y1z0").arg(kRows).arg(kColumns)
        << entrybar::encodeListingItems(items, spans, kRows * kColumns, db::kTemplateVersion, columns, {})
        << entrybar::encodeFieldSlots(slotValues);
    return true;
}

// 23 switches "0", then the 42 header fields: texts 6 to 14, two empty
// fields, texts 22 to 31 and texts 45 to 65, each closed by a NUL.
bool shippedHeaderText(QString& header)
{
    QStringList texts45to65(21);
    const QList<QStringList> bars = barFields();
    for (int k = 0; k < 5; ++k) {
        QStringList strings;
        if (!kindStrings(db::recordTableDefs()[k], bars[k], strings))
            return false;
        for (int j = 0; j < 3; ++j)
            texts45to65[1 + 3 * k + j] = strings[j];
    }
    header = QString(23, u'0');
    for (int i = 0; i < 9 + 2 + 10; ++i)
        header += QChar(0);
    for (const QString& t : texts45to65)
        header += t + QChar(0);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: rcdf_gen <rcdf.modl>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString header;
    if (!shippedHeaderText(header))
        return 1;
    const db::Status st = db::writeTemplate(path, header);
    if (!st) {
        std::fprintf(stderr, "rcdf_gen: %s\n", st.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
