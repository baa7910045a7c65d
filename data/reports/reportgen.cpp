// Writes the shipped print tasks and their report pairs into a program
// folder: reportgen <program folder>.
//
//   罐收发油单.plan  -> 收发油单.xlsx / 收发油单.rdsl: one receipt or issue
//       ticket per tank of the main batch (one page each): the tank's first
//       and last gauge side by side (level, temperatures, densities, VCF,
//       volumes, masses), its receipt against the first gauge and the
//       batch's tank totals.
//   批次汇总.plan    -> 批次汇总表.xlsx / 批次汇总表.rdsl: the batch's summary
//       row on one A4 page: its particulars, the quantities per vessel kind
//       and the total.
//
// The scripts are written line for line as the report designer writes them
// (thirteen fields per instruction), so that rptcraft opens them for editing.
#include "platform/text/gbk.h"
#include "platform/workbook/cellops.h"
#include "platform/workbook/cellref.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsx.h"
#include "rptcraft/scripteditor/reportscript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

using workbook::CellAddress;

// The batch in print: 汇总号 and every 明细号 that begins with it.
const QString batchFilter = QStringLiteral("汇总号 like $主线批次$");
const QString detailFilter = QStringLiteral("明细号 like $主线批次$");

QString instruction(QChar mark, const QString& sheet, const QString& cell, const QString& source, const QString& field,
                    const QString& range, const QString& filter,
                    const QString& noSource = QStringLiteral("无源处理：清空_忽略继续"))
{
    return reportscript::joinInstruction(
        mark, {sheet, cell, source, field, range, noSource, QString(), filter, QStringLiteral("无运算"),
               QStringLiteral("0,0"), QString(), QStringLiteral("批注："), QStringLiteral("注释：")});
}

CellAddress at(const QString& ref)
{
    return *workbook::parseCellName(ref);
}

class Sheet {
public:
    Sheet(workbook::Workbook& book, const QString& name)
        : m_book(book)
    {
        (void)m_book.renameSheet(0, name);
    }
    workbook::Worksheet& sheet() { return m_book.sheet(0); }

    void text(const QString& ref, const QString& value, bool bold = false, double size = 12)
    {
        workbook::enterText(m_book, sheet(), at(ref), value);
        workbook::updateStyle(m_book, sheet(), at(ref), [&](workbook::CellStyle& s) {
            s.font.bold = bold;
            s.font.size = size;
        });
    }
    // A cell the script fills: a number format and a thin frame.
    void value(const QString& ref, const QString& format)
    {
        if (!format.isEmpty())
            (void)workbook::setNumberFormat(m_book, sheet(), at(ref), format);
        workbook::updateStyle(m_book, sheet(), at(ref), [](workbook::CellStyle& s) {
            for (workbook::BorderSide* side : {&s.border.left, &s.border.right, &s.border.top, &s.border.bottom})
                side->style = QStringLiteral("thin");
            s.alignment.horizontal = QStringLiteral("right");
        });
    }
    void widths(const QList<double>& w)
    {
        for (int c = 0; c < w.size(); ++c) {
            workbook::ColumnInfo info;
            info.width = w[c];
            info.customWidth = true;
            sheet().setColumns(c, c, info);
        }
    }
    void merge(const QString& from, const QString& to) { (void)sheet().addMerge({at(from), at(to)}); }

private:
    workbook::Workbook& m_book;
};

struct Report {
    QString name;
    QStringList script;
};

// 收发油单: one page per tank of the batch. The page title row walks the
// batch's tanks, one per page, and the macro row beside it names the tank in
// "a", quoted; every gauge row of the page reads that tank's records only. One column per gauge
// (首次, 末次), one row per quantity, the receipt beside the last gauge's
// masses and the batch's tank totals under them.
Report ticket(workbook::Workbook& book)
{
    const QString name = QStringLiteral("收发油单");
    Sheet s(book, name);
    s.widths({18, 18, 18, 18});
    s.text(QStringLiteral("A1"), QStringLiteral("油罐收发油单"), true, 16);
    s.merge(QStringLiteral("A1"), QStringLiteral("D1"));
    s.text(QStringLiteral("A2"), QStringLiteral("批次号："));
    s.value(QStringLiteral("B2"), QStringLiteral("@"));   // the key stays text, not a number
    s.text(QStringLiteral("C2"), QStringLiteral("罐号："));
    s.value(QStringLiteral("D2"), QStringLiteral("@"));
    s.text(QStringLiteral("A3"), QStringLiteral("船名："));
    s.text(QStringLiteral("C3"), QStringLiteral("品名："));
    s.text(QStringLiteral("A4"), QStringLiteral("动向："));
    s.text(QStringLiteral("C4"), QStringLiteral("货主："));
    // The batch's tanks, each once: 复页 n is the n-th tank's ticket. Beside
    // each name the query gives it written for a quoted text, its apostrophes
    // doubled, which the macro "a" carries into the gauge rows' filters: a
    // name as it stands would end the quoted text at its apostrophe (T'103).
    // A record without 罐号, Null or empty, counts as the empty name.
    const QString tanks = QStringLiteral(
        "select distinct nz(罐号, '') as 罐号, replace(nz(罐号, ''), '''', '''''') as 引号罐号 from 罐明细 "
        "where 明细号 like $主线批次$ 排序：罐号");
    QStringList script{reportscript::reportTypeLine(false, 0),
                       reportscript::directiveLine(QStringLiteral("说明"),
                                                   QStringLiteral("主线批次的油罐收发油单，每罐一页：首次、末次检尺，收付量，批次合计。")),
                       instruction(u'1', name, QStringLiteral("D2"), QStringLiteral("罐明细"), QStringLiteral("罐号"),
                                   QStringLiteral("*"), tanks),
                       instruction(u'a', name, QString(), QStringLiteral("罐明细"), QStringLiteral("引号罐号"),
                                   QStringLiteral("*"), tanks),
                       // The records without 罐号 make a page of their own
                       // that no gauge of a tank fills: its 罐号 found as a
                       // name, or the page is cancelled, listed so, and
                       // cannot be ticked.
                       instruction(u' ', name, QStringLiteral("D2"), QStringLiteral("罐明细"), QStringLiteral("罐号"),
                                   QStringLiteral("#"), detailFilter + QStringLiteral(" 并且 罐号='@a@' 并且 罐号≠''"),
                                   QStringLiteral("无源处理：保留_取消工作表")),
                       instruction(u' ', name, QStringLiteral("B2"), QStringLiteral("汇总"), QStringLiteral("汇总号"),
                                   QStringLiteral("#"), batchFilter)};
    const struct {
        const char* ref;
        const char* field;
    } particulars[] = {{"B3", "船名"}, {"D3", "品名"}, {"B4", "动向"}, {"D4", "货主"}};
    for (const auto& p : particulars)
        script << instruction(u' ', name, QString::fromUtf8(p.ref), QStringLiteral("汇总"), QString::fromUtf8(p.field),
                              QStringLiteral("#"), batchFilter);

    s.text(QStringLiteral("A6"), QStringLiteral("项目"), true);
    s.text(QStringLiteral("B6"), QStringLiteral("首次"), true);
    s.text(QStringLiteral("C6"), QStringLiteral("末次"), true);
    s.text(QStringLiteral("D6"), QStringLiteral("收付量"), true);
    const struct {
        const char* label;
        const char* field;
        const char* format;
        const char* receipt;   // the receipt column's field of the last gauge
    } rows[] = {{"罐号", "罐号", "@", nullptr},
                {"检尺时间", "时间", "yyyy-m-d h:mm", nullptr},
                {"液位 m", "液位_m", "0.000", nullptr},
                {"明水高 m", "明水高_m", "0.000", nullptr},
                {"油温 ℃", "油温_℃", "0.0", nullptr},
                {"视温度 ℃", "视温度_℃", "0.0", nullptr},
                {"视密度 g/cm3", "视密度_g／cm3", "0.0000", nullptr},
                {"标准密度 g/cm3", "标准密度_g／cm3", "0.0000", nullptr},
                {"VCF", "VCF", "0.0000", nullptr},
                {"表载体积 m3", "表载体积_m3", "0.000", nullptr},
                {"明水体积 m3", "明水体积_m3", "0.000", nullptr},
                {"静压修正 m3", "静压力修正值_m3", "0.000", nullptr},
                {"标准体积 m3", "标准体积_m3", "0.000", nullptr},
                {"毛油量 t", "毛油量_t", "0.000", "收付毛量_t"},
                {"净油量 t", "净油量_t", "0.000", "收付净量_t"}};
    // The page's tank: its earliest first gauge and its latest last gauge.
    const QString tank = detailFilter + QStringLiteral(" 并且 罐号='@a@' 并且 首／末=");
    const QString first = tank + QStringLiteral("'首次' 排序：时间");
    const QString last = tank + QStringLiteral("'末次' 排序：时间 降序");
    // The rows of one gauge follow each other, so that each gauge is read once a page.
    QStringList lastGauge;
    int row = 7;
    for (const auto& r : rows) {
        s.text(QStringLiteral("A%1").arg(row), QString::fromUtf8(r.label));
        for (const auto& [column, filter] : {std::pair{u'B', first}, std::pair{u'C', last}}) {
            const QString ref = QString(QChar(column)) + QString::number(row);
            s.value(ref, QString::fromUtf8(r.format));
            (column == u'B' ? script : lastGauge)
                << instruction(u' ', name, ref, QStringLiteral("罐明细"), QString::fromUtf8(r.field), QStringLiteral("#"),
                               filter);
        }
        if (r.receipt) {
            const QString ref = QStringLiteral("D%1").arg(row);
            s.value(ref, QStringLiteral("0.000"));
            lastGauge << instruction(u' ', name, ref, QStringLiteral("罐明细"), QString::fromUtf8(r.receipt),
                                     QStringLiteral("#"), last);
        }
        ++row;
    }
    script << lastGauge;
    ++row;
    const struct {
        const char* label;
        const char* field;
    } totals[] = {{"批次罐毛量 t", "罐毛量_t"}, {"批次罐净量 t", "罐净量_t"}};
    for (const auto& t : totals) {
        s.text(QStringLiteral("A%1").arg(row), QString::fromUtf8(t.label), true);
        s.value(QStringLiteral("B%1").arg(row), QStringLiteral("0.000"));
        script << instruction(u' ', name, QStringLiteral("B%1").arg(row), QStringLiteral("汇总"), QString::fromUtf8(t.field),
                              QStringLiteral("#"), batchFilter);
        ++row;
    }
    ++row;
    s.text(QStringLiteral("A%1").arg(row), QStringLiteral("计量："));
    s.text(QStringLiteral("C%1").arg(row), QStringLiteral("复核："));
    script << instruction(u' ', name, QStringLiteral("B%1").arg(row), QStringLiteral("汇总"), QStringLiteral("计量"),
                          QStringLiteral("#"), batchFilter)
           << instruction(u' ', name, QStringLiteral("D%1").arg(row), QStringLiteral("汇总"), QStringLiteral("复核"),
                          QStringLiteral("#"), batchFilter);
    ++row;
    s.text(QStringLiteral("A%1").arg(row), QStringLiteral("打印时间："));
    script << reportscript::joinInstruction(u' ', {name, QStringLiteral("B%1").arg(row), QStringLiteral("(插入字)"),
                                                   QStringLiteral("(打印时间)"), QString(), QStringLiteral("_"),
                                                   QStringLiteral("yyyy-m-d h:nn"), QString(), QStringLiteral("无运算"),
                                                   QStringLiteral("0,0"), QString(), QStringLiteral("批注："),
                                                   QStringLiteral("注释：")})
           << QString();
    return {name, script};
}

// 批次汇总表: the batch's particulars and its quantities per vessel kind, on
// one A4 page: the label columns hold "结束时间：", the value columns a whole
// "yyyy-m-d h:mm", and the six columns fit the page's width at full size (the
// page is also set to one page wide and tall, for programs that measure wider).
Report batchSummary(workbook::Workbook& book)
{
    const QString name = QStringLiteral("批次汇总表");
    Sheet s(book, name);
    s.widths({11, 17, 11, 17, 10, 8});
    s.sheet().page.fitToPage = true;
    s.sheet().page.fitWidth = 1;
    s.sheet().page.fitHeight = 1;
    s.sheet().page.centerHorizontally = true;
    s.text(QStringLiteral("A1"), QStringLiteral("批次汇总表"), true, 16);
    s.merge(QStringLiteral("A1"), QStringLiteral("F1"));
    QStringList script{reportscript::reportTypeLine(false, 0),
                       reportscript::directiveLine(QStringLiteral("说明"),
                                                   QStringLiteral("主线批次的汇总：各类设备的毛量、净量、桶数和合计。")),
                       instruction(u'1', name, QStringLiteral("B2"), QStringLiteral("汇总"), QStringLiteral("汇总号"),
                                   QStringLiteral("#"), batchFilter)};
    const struct {
        const char* label;
        const char* ref;
        const char* field;
    } particulars[] = {{"批次号：", "B2", nullptr},  {"开始时间：", "B3", "开始时间"}, {"结束时间：", "D3", "结束时间"},
                       {"船名：", "B4", "船名"},     {"品名：", "D4", "品名"},         {"货主：", "B5", "货主"},
                       {"动向：", "D5", "动向"},     {"地点：", "B6", "地点"},         {"申请人：", "D6", "申请人"}};
    for (const auto& p : particulars) {
        const CellAddress a = at(QString::fromUtf8(p.ref));
        s.text(workbook::cellName({a.row, a.col - 1}), QString::fromUtf8(p.label));
        if (p.field)
            script << instruction(u' ', name, QString::fromUtf8(p.ref), QStringLiteral("汇总"), QString::fromUtf8(p.field),
                                  QStringLiteral("#"), batchFilter);
    }
    s.value(QStringLiteral("B2"), QStringLiteral("@"));   // the key stays text, not a number
    for (const QString& ref : {QStringLiteral("B3"), QStringLiteral("D3")}) {
        (void)workbook::setNumberFormat(book, s.sheet(), at(ref), QStringLiteral("yyyy-m-d h:mm"));
        workbook::updateStyle(book, s.sheet(), at(ref), [](workbook::CellStyle& st) {
            st.alignment.horizontal = QStringLiteral("left");
        });
    }
    const QStringList heads{QStringLiteral("设备"), QStringLiteral("毛量 t"), QStringLiteral("净量 t"),
                            QStringLiteral("毛桶"), QStringLiteral("净桶"), QStringLiteral("个数")};
    for (int c = 0; c < heads.size(); ++c)
        s.text(workbook::cellName({7, c}), heads[c], true);
    const QStringList kinds{QStringLiteral("罐"), QStringLiteral("管线"), QStringLiteral("流量计"), QStringLiteral("车船"),
                            QStringLiteral("合计")};
    for (int k = 0; k < kinds.size(); ++k) {
        const int row = 9 + k;
        s.text(QStringLiteral("A%1").arg(row), kinds[k], k == 4);
        const QString prefix = kinds[k];
        const QStringList fields{prefix + QStringLiteral("毛量_t"), prefix + QStringLiteral("净量_t"),
                                 prefix + QStringLiteral("毛桶"), prefix + QStringLiteral("净桶"),
                                 k == 3 ? QStringLiteral("舱个数") : prefix + QStringLiteral("个数")};
        const QStringList formats{QStringLiteral("0.000"), QStringLiteral("0.000"), QStringLiteral("0.00"),
                                  QStringLiteral("0.00"), QStringLiteral("0")};
        for (int c = 0; c < (k == 4 ? 4 : 5); ++c) {
            const QString ref = QString(QChar('B' + c)) + QString::number(row);
            s.value(ref, formats[c]);
            script << instruction(u' ', name, ref, QStringLiteral("汇总"), fields[c], QStringLiteral("#"), batchFilter);
        }
    }
    s.text(QStringLiteral("A15"), QStringLiteral("计量："));
    s.text(QStringLiteral("C15"), QStringLiteral("复核："));
    script << instruction(u' ', name, QStringLiteral("B15"), QStringLiteral("汇总"), QStringLiteral("计量"),
                          QStringLiteral("#"), batchFilter)
           << instruction(u' ', name, QStringLiteral("D15"), QStringLiteral("汇总"), QStringLiteral("复核"),
                          QStringLiteral("#"), batchFilter)
           << QString();
    return {name, script};
}

// Line 1: 默认任务, 清空“待命”的无源目标, 重新打开Excel, 保存Excel, 逐页,
// 打印份数, 任务说明, 输出字色, report count, 公共变量; then the reports.
QByteArray taskFile(const QString& description, const QString& report)
{
    const QChar sep(4);
    const QStringList fields{QStringLiteral("False"), QStringLiteral("False"), QStringLiteral("True"),
                             QStringLiteral("False"), QStringLiteral("True"),  QStringLiteral("1"),
                             description,            QStringLiteral("1"),      QStringLiteral("1"),
                             QString()};
    return text::toGbk(fields.join(sep) + QStringLiteral("\r\n") + report + QStringLiteral("\r\n"));
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: reportgen <program folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    for (Report (*make)(workbook::Workbook&) : {&ticket, &batchSummary}) {
        workbook::Workbook book;
        const Report r = make(book);
        const QString base = folder + QLatin1Char('/') + r.name;
        if (!workbook::saveWorkbook(book, base + QStringLiteral(".xlsx"))) {
            std::fprintf(stderr, "reportgen: cannot write %s.xlsx\n", qPrintable(r.name));
            return 1;
        }
        QString error;
        if (!reportscript::writeScript(base + QStringLiteral(".rdsl"), r.script, &error)) {
            std::fprintf(stderr, "reportgen: %s\n", qPrintable(error));
            return 1;
        }
    }
    const bool tasks =
        writeBytes(folder + QStringLiteral("/罐收发油单.plan"),
                   taskFile(QStringLiteral("主线批次的油罐收发油单：首次、末次检尺，标准体积，油量，收付量和批次合计。"),
                            QStringLiteral("收发油单")))
        && writeBytes(folder + QStringLiteral("/批次汇总.plan"),
                      taskFile(QStringLiteral("主线批次的汇总表：各类设备的毛量、净量、桶数和合计。"), QStringLiteral("批次汇总表")));
    if (!tasks) {
        std::fprintf(stderr, "reportgen: cannot write the print tasks\n");
        return 1;
    }
    return 0;
}
