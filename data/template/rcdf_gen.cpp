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

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <cstdio>

namespace {

constexpr int kRows = 2;
constexpr int kColumns = 7;

// The field category of a column name (the entry bar's fieldSlots), -1 for
// a name without one.
int fieldCategory(const QString& name)
{
    static const QHash<QString, int> categories = [] {
        const QList<QPair<int, const char*>> table{
            {0, "液位_m"}, {0, "管线长度_m"}, {0, "末次读数_m3"}, {1, "明水高_m"}, {1, "首次读数_m3"},
            {2, "油温_℃"}, {3, "视温度_℃"}, {4, "视密度_g／cm3"}, {5, "含水率％"}, {6, "表载体积_m3"},
            {6, "管线容积_m3"}, {7, "明水体积_m3"}, {8, "标准密度_g／cm3"}, {9, "静压力修正值_m3"}, {10, "VCF"},
            {11, "标准体积_m3"}, {12, "毛油量_t"}, {13, "净油量_t"}, {14, "浮顶"}, {14, "管线内径_m"},
            {14, "压力_kPa"}, {14, "吃水差_m"}, {15, "罐号"}, {15, "管线号"}, {15, "流量计号"},
            {15, "表号／舱号"}, {16, "环境温度_℃"}, {16, "修正系数"}, {17, "毛桶"}, {18, "净桶"},
            {19, "15℃密度_g／cm3"}, {20, "★"}, {21, "体积压力系数cpi"}, {22, "钢膨系数"}, {23, "桶／吨系数"},
            {24, "车船号"}, {24, "船名"}, {25, "品名"}, {26, "保温"}, {27, "首／末"}, {28, "时间"}, {28, "地点"},
            {29, "备注"}};
        QHash<QString, int> h;
        for (const auto& [category, name] : table)
            h.insert(QString::fromUtf8(name), category);
        return h;
    }();
    return categories.value(name, -1);
}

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

// listingLayout, listingItems and listingFieldSlots of one table kind.
bool kindStrings(const db::TableDef& table, const QStringList& fields, QStringList& out)
{
    QString items;
    int slotOf[31] = {};
    for (int i = 0; i < kRows * kColumns; ++i) {
        const QString field = fields.value(i);
        if (field.isEmpty()) {
            items += QStringLiteral("**0");
            continue;
        }
        int column = -1;
        for (int c = 0; c < table.columns.size(); ++c)
            if (table.columns[c].name == field)
                column = c;
        if (column < 0) {
            std::fprintf(stderr, "rcdf_gen: %s has no column %s\n", qPrintable(table.name), qPrintable(field));
            return false;
        }
        items += QStringLiteral("%1").arg(column, 2, 10, QLatin1Char('0')) + u'0';
        if (const int category = fieldCategory(field); category >= 0)
            slotOf[category] = i + 1;
    }
    QString slotText;
    for (int s : slotOf)
        slotText += QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
    out << QStringLiteral("%1x%2y1z0").arg(kRows).arg(kColumns) << items << slotText;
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
