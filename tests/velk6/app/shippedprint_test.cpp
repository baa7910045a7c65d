// The shipped print tasks printed through velk6 as its main puts it together
// (assembleVelk6): Ctrl+P, the task picked in the print dialog by keys, every
// page ticked and 打印 on a printer handed to velk6 that prints each job into
// a PDF file through the printing layer's print to file, read back with
// pdftotext. A batch received into two tanks gives one
// ticket per tank with that tank's own first and last gauge, and the batch
// summary prints on one page; every number is the database's, to the digits
// the workbook shows.
#include "tests/velk6/tablewindow/gridfixture.h"
#include "tests/velk6/printing/jobprinter.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/text/vbformat.h"
#include "velk6/app/assemble.h"
#include "velk6/program/docslot.h"
#include "velk6/printing/formprint.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <vector>

#include <gtest/gtest.h>

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

const QString kBatch = s("241202080000001");

// The text of a PDF as pdftotext lays it out (empty when it cannot).
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The gauges of the batch: tank, first or last, time, and the gauge's values.
struct Gauge {
    const char* tank;
    const char* which;
    const char* time;
    const char* level;
    const char* temperature;
    const char* density;
    const char* v20;
    const char* gross;
    const char* net;
    const char* receiptGross;
    const char* receiptNet;
};
const Gauge kGauges[] = {
    {"T101", "首次", "2024-12-2 8:00:00", "2.104", "18.5", "0.8392", "1058.316", "887.136", "886.470", "", ""},
    {"T101", "末次", "2024-12-2 14:00:00", "5.318", "19.24", "0.8391", "3840.1234", "3222.171", "3220.755", "2335.035",
     "2334.285"},
    {"T102", "首次", "2024-12-2 9:00:00", "1.020", "17.9", "0.8394", "1058.5", "888.440", "887.781", "", ""},
    {"T102", "末次", "2024-12-2 12:00:00", "7.777", "19.0", "0.8393", "3841.100", "3671.100", "3660.251", "2782.660",
     "2772.470"},
};

class ShippedPrint : public gridtest::GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* f : {"收发油单.xlsx", "收发油单.rdsl", "批次汇总表.xlsx", "批次汇总表.rdsl", "罐收发油单.plan", "批次汇总.plan"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/") + s(f), programFile(s(f)))) << f;
    }
    // velk6 as its main assembles it, on a saved document whose only batch
    // is the two-tank batch (besides an older batch of another tank), or the
    // batch of the gauges given.
    void startOnBatch(const std::vector<Gauge>& gauges = {std::begin(kGauges), std::end(kGauges)})
    {
        app = std::make_unique<velk6::Velk6App>();
        velk6::assembleVelk6(*app);
        ASSERT_EQ(app->Main({QStringLiteral("velk6")}), velk6::Velk6App::Start::Running);
        newDocument();
        const int k = app->docTable.currentSlot();
        {
            db::Connection conn;
            ASSERT_TRUE(conn.open(slot(k).workPath));
            ASSERT_TRUE(conn.execute(QStringLiteral("delete from 汇总")));
        }
        insert(k, s("汇总"),
               {s("汇总号"), s("开始时间"), s("结束时间"), s("船名"), s("品名"), s("动向"), s("货主"), s("罐毛量_t"),
                s("罐净量_t"), s("罐个数"), s("合计毛量_t"), s("合计净量_t"), s("合计毛桶"), s("合计净桶")},
               {kBatch, s("2024-12-2 8:00:00"), s("2024-12-22 16:02:00"), s("长江油588"), s("柴油"), s("收"),
                s("华东石化"), s("5117.695"), s("5106.755"), s("2"), s("5117.695"), s("5106.755"), s("38171.61"),
                s("38090.02")});
        insert(k, s("汇总"), {s("汇总号"), s("结束时间")}, {s("241201080000001"), s("2024-12-1 9:00:00")});
        insert(k, s("罐明细"), {s("明细号"), s("时间"), s("罐号"), s("首／末"), s("液位_m")},
               {s("241201080000001-0001"), s("2024-12-1 8:00:00"), s("T103"), s("首次"), s("9.999")});
        int n = 0;
        for (const Gauge& g : gauges)
            insert(k, s("罐明细"),
                   {s("明细号"), s("时间"), s("罐号"), s("首／末"), s("液位_m"), s("油温_℃"), s("标准密度_g／cm3"),
                    s("标准体积_m3"), s("毛油量_t"), s("净油量_t"), s("收付毛量_t"), s("收付净量_t")},
                   {kBatch + QStringLiteral("-%1").arg(++n, 4, 10, QLatin1Char('0')), s(g.time),
                    g.tank ? QVariant(s(g.tank)) : QVariant(), s(g.which),
                    s(g.level), s(g.temperature), s(g.density), s(g.v20), s(g.gross), s(g.net), s(g.receiptGross),
                    s(g.receiptNet)});
        open(saveAsAndClose(s("两罐.rcdf")));
        ASSERT_EQ(slot(app->docTable.currentSlot()).mainBatch, kBatch);
    }

    // Ctrl+P, the task chosen by keys in the task box, 全部范围 ticked, 打印;
    // the PDF files the pages went to, in order.
    QStringList printTask(const QString& task)
    {
        const QString out = m_dir.filePath(QStringLiteral("pdf-") + task);
        QDir().mkpath(out);
        app->services.printer = printtest::numberedPdfPrinter(out);
        const bool met = onPrintDialog([&](printing::FormPrint* dialog) {
            dialog->Combo1->setFocus();
            while (dialog->Combo1->currentText() != task && dialog->Combo1->currentIndex() + 1 < dialog->Combo1->count())
                QTest::keyClick(dialog->Combo1, Qt::Key_Down);
            while (dialog->Combo1->currentText() != task && dialog->Combo1->currentIndex() > 0)
                QTest::keyClick(dialog->Combo1, Qt::Key_Up);
            EXPECT_EQ(dialog->Combo1->currentText(), task);
            if (dialog->Check1->checkState() != Qt::Checked)
                QTest::mouseClick(dialog->Check1, Qt::LeftButton, {}, QPoint(5, dialog->Check1->height() / 2));
            EXPECT_EQ(dialog->Check1->checkState(), Qt::Checked);
            for (int i = 0; i < dialog->List1->count(); ++i)
                m_lines << dialog->List1->item(i)->text();
            QTest::mouseClick(dialog->Command1[1], Qt::LeftButton);
            if (printing::FormPrint::loaded())
                QTest::mouseClick(dialog->Command1[2], Qt::LeftButton);
        });
        EXPECT_TRUE(met) << "the print dialog did not show";
        QStringList files;
        for (int i = 1; QFile::exists(QDir(out).filePath(QString::number(i) + QStringLiteral(".pdf"))); ++i)
            files << QDir(out).filePath(QString::number(i) + QStringLiteral(".pdf"));
        return files;
    }

    // A stored value as the workbook shows it in a cell of that format.
    QString shown(const QString& table, const QString& key, const QString& field, const QString& format)
    {
        db::Connection conn;
        EXPECT_TRUE(conn.open(slot(app->docTable.currentSlot()).workPath));
        db::Recordset rs(conn);
        EXPECT_TRUE(rs.open(QStringLiteral("select ") + field + QStringLiteral(" from ") + table
                            + QStringLiteral(" where ") + (table == s("汇总") ? s("汇总号") : s("明细号"))
                            + QStringLiteral(" = '") + key + QLatin1Char('\'')));
        const QString value = rs.text(0);
        return text::formatText(value, format);
    }

    QStringList m_lines;
};

} // namespace

TEST_F(ShippedPrint, EveryTankGetsItsOwnTicketAndTheSummaryFitsOnePage)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    ASSERT_NO_FATAL_FAILURE(startOnBatch());

    const QStringList tickets = printTask(s("罐收发油单"));
    EXPECT_EQ(m_lines, (QStringList{s("1:T101【收发油单.收发油单.罐号】"), s("2:T102【收发油单.收发油单.罐号】")}));
    ASSERT_EQ(tickets.size(), 2) << boxes().join(u'\n').toStdString();
    // Row label, field, the format of its cells.
    const struct {
        const char* label;
        const char* field;
        const char* format;
    } rows[] = {{"液位 m", "液位_m", "0.000"},           {"油温 ℃", "油温_℃", "0.0"},
                {"标准密度 g/cm3", "标准密度_g／cm3", "0.0000"}, {"标准体积 m3", "标准体积_m3", "0.000"},
                {"毛油量 t", "毛油量_t", "0.000"},        {"净油量 t", "净油量_t", "0.000"}};
    for (int t = 0; t < 2; ++t) {
        const QString tank = s(kGauges[2 * t].tank);
        SCOPED_TRACE(tank.toStdString());
        const QString page = pdfText(tickets[t]);
        const QString first = kBatch + QStringLiteral("-%1").arg(2 * t + 1, 4, 10, QLatin1Char('0'));
        const QString last = kBatch + QStringLiteral("-%1").arg(2 * t + 2, 4, 10, QLatin1Char('0'));
        EXPECT_EQ(page.count(QLatin1Char('\f')), 1) << page.toStdString();
        EXPECT_TRUE(page.contains(kBatch)) << page.toStdString();
        EXPECT_TRUE(page.contains(s("长江油588")));
        // The page's tank in its header and over both gauges, and no other tank.
        EXPECT_EQ(page.count(tank), 3) << page.toStdString();
        for (const char* other : {"T101", "T102", "T103"})
            if (s(other) != tank) {
                EXPECT_FALSE(page.contains(s(other))) << other;
            }
        for (const auto& r : rows) {
            // The row's line: its label, the first gauge's value, then the last gauge's.
            const QString a = shown(s("罐明细"), first, s(r.field), s(r.format));
            const QString b = shown(s("罐明细"), last, s(r.field), s(r.format));
            const QString label = QRegularExpression::escape(s(r.label)).replace(QStringLiteral("\\ "), QStringLiteral("\\s*"));
            const QRegularExpression line(label + QStringLiteral("\\s+")
                                          + QRegularExpression::escape(a) + QStringLiteral("\\s+")
                                          + QRegularExpression::escape(b) + QStringLiteral("(\\s|$)"));
            EXPECT_TRUE(line.match(page).hasMatch()) << r.label << ": " << a.toStdString() << " " << b.toStdString()
                                                     << "\n" << page.toStdString();
        }
        for (const char* field : {"收付毛量_t", "收付净量_t"}) {
            const QString receipt = shown(s("罐明细"), last, s(field), s("0.000"));
            EXPECT_TRUE(page.contains(receipt)) << field << " " << receipt.toStdString();
        }
        for (const char* field : {"罐毛量_t", "罐净量_t"})
            EXPECT_TRUE(page.contains(shown(s("汇总"), kBatch, s(field), s("0.000")))) << field;
    }

    m_lines.clear();
    const QStringList summary = printTask(s("批次汇总"));
    ASSERT_EQ(summary.size(), 1) << boxes().join(u'\n').toStdString();
    const QString page = pdfText(summary[0]);
    // One sheet of paper, nothing shown as ####, the times whole and apart from their labels.
    EXPECT_EQ(page.count(QLatin1Char('\f')), 1) << page.toStdString();
    EXPECT_FALSE(page.contains(QLatin1Char('#'))) << page.toStdString();
    EXPECT_TRUE(QRegularExpression(s("开始时间：\\s*2024-12-2\\s+8:00\\s+结束时间：\\s*2024-12-22\\s+16:02(\\s|$)")).match(page).hasMatch())
        << page.toStdString();
    const QRegularExpression tanks(s("罐\\s+") + QRegularExpression::escape(shown(s("汇总"), kBatch, s("罐毛量_t"), s("0.000")))
                                   + QStringLiteral("\\s+")
                                   + QRegularExpression::escape(shown(s("汇总"), kBatch, s("罐净量_t"), s("0.000")))
                                   + QStringLiteral("\\s+.*\\s2(\\s|$)"));
    EXPECT_TRUE(tanks.match(page).hasMatch()) << page.toStdString();
    for (const char* field : {"合计毛桶", "合计净桶"})
        EXPECT_TRUE(page.contains(shown(s("汇总"), kBatch, s(field), s("0.00")))) << field;
}

// Tank names as a depot writes them, an apostrophe, a double quote, a blank
// and Chinese: each tank's ticket prints with its own name and levels, as
// the database holds them.
TEST_F(ShippedPrint, EveryTankNameGetsItsTicketOnPaper)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const char* names[] = {"T'103", "T\"104", "T 105", "三号罐"};
    const char* levels[][2] = {{"1.111", "1.222"}, {"2.111", "2.222"}, {"3.111", "3.222"}, {"4.111", "4.222"}};
    std::vector<Gauge> gauges;
    for (int t = 0; t < 4; ++t)
        for (int g = 0; g < 2; ++g)
            gauges.push_back({names[t], g ? "末次" : "首次", g ? "2024-12-2 14:00:00" : "2024-12-2 8:00:00", levels[t][g],
                              "18.5", "0.8392", "1058.316", "887.136", "886.470", "", ""});
    ASSERT_NO_FATAL_FAILURE(startOnBatch(gauges));

    const QStringList tickets = printTask(s("罐收发油单"));
    ASSERT_EQ(tickets.size(), 4) << m_lines.join(u'\n').toStdString() << boxes().join(u'\n').toStdString();
    for (const QString& line : m_lines)
        EXPECT_FALSE(line.endsWith(s("被取消】"))) << line.toStdString();
    QStringList seen;
    for (const QString& ticket : tickets) {
        const QString page = pdfText(ticket);
        for (int t = 0; t < 4; ++t) {
            if (!page.contains(s(names[t])))
                continue;
            seen << s(names[t]);
            const QString first = kBatch + QStringLiteral("-%1").arg(2 * t + 1, 4, 10, QLatin1Char('0'));
            const QString last = kBatch + QStringLiteral("-%1").arg(2 * t + 2, 4, 10, QLatin1Char('0'));
            const QRegularExpression level(s("液位\\s*m\\s+")
                                           + QRegularExpression::escape(shown(s("罐明细"), first, s("液位_m"), s("0.000")))
                                           + QStringLiteral("\\s+")
                                           + QRegularExpression::escape(shown(s("罐明细"), last, s("液位_m"), s("0.000"))));
            EXPECT_TRUE(level.match(page).hasMatch()) << names[t] << "\n" << page.toStdString();
            EXPECT_EQ(page.count(s(names[t])), 3) << names[t] << "\n" << page.toStdString();
        }
    }
    seen.sort();
    QStringList all;
    for (const char* name : names)
        all << s(name);
    all.sort();
    EXPECT_EQ(seen, all);
}

// Records of the batch without 罐号 (one Null, one an empty text) make no
// ticket: their page is listed as cancelled and says why, cannot be
// ticked, and what prints is the ticket of the tank alone, numbered 1.
TEST_F(ShippedPrint, ARecordWithoutATankPrintsNoTicket)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    std::vector<Gauge> gauges{kGauges[0], kGauges[1]};
    gauges.push_back({nullptr, "首次", "2024-12-2 10:00:00", "3.333", "18.5", "0.8392", "1.000", "2.000", "3.000", "", ""});
    gauges.push_back({"", "末次", "2024-12-2 11:00:00", "4.444", "18.5", "0.8392", "1.000", "2.000", "3.000", "", ""});
    ASSERT_NO_FATAL_FAILURE(startOnBatch(gauges));

    const QStringList tickets = printTask(s("罐收发油单"));
    const QString cancelled = s("【收发油单.收发油单.罐号】？:【因无罐号该工作表从此被取消】");
    EXPECT_EQ(m_lines, (QStringList{cancelled, s("1:T101【收发油单.收发油单.罐号】")}));
    ASSERT_EQ(tickets.size(), 1) << boxes().join(u'\n').toStdString();
    const QString page = pdfText(tickets[0]);
    EXPECT_EQ(page.count(QLatin1Char('\f')), 1) << page.toStdString();
    EXPECT_EQ(page.count(s("T101")), 3) << page.toStdString();
    for (const char* level : {"3.333", "4.444"})
        EXPECT_FALSE(page.contains(s(level))) << level;
}
