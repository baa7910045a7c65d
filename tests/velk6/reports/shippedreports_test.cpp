// The shipped print tasks and report pairs: each task names its pair, every
// script is read without a design error, and run on a batch the ticket and
// the summary sheet show the batch's numbers in their cells.
#include "tests/velk6/reports/reportworld.h"

#include "platform/workbook/cellops.h"
#include "platform/workbook/cellref.h"
#include "platform/workbook/sheetpainter.h"
#include "velk6/reports/printrange.h"

#include <QDir>

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Differs from the batch ReportWorld starts with, so SetUp has to put it into doc.mainBatch. The
// tank records carry it as a prefix, for instance 241202080000001-0001.
const QString kBatchKey = QStringLiteral("241202080000001");

QString built(const QString& name)
{
    // The folder macro comes from the build and must be a string literal, as it is joined to the
    // slash at compile time.
    return QStringLiteral(VELK_PROGRAM_DIR_BUILD "/") + name;
}

class ShippedReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests work on copies in the world's own folder, so a run cannot alter the built
        // files. A failed copy ends SetUp, and GoogleTest then skips the test body.
        for (const QString& name : {QStringLiteral("收发油单.xlsx"), QStringLiteral("收发油单.rdsl"),
                                    QStringLiteral("批次汇总表.xlsx"), QStringLiteral("批次汇总表.rdsl"),
                                    QStringLiteral("罐收发油单.plan"), QStringLiteral("批次汇总.plan")})
            ASSERT_TRUE(QFile::copy(built(name), w.folder + QLatin1Char('/') + name)) << name.toStdString();
        w.makeDocument();
        w.doc.mainBatch = kBatchKey;
        // The summary row says one tank and 412.506 t, although two tanks are recorded below. That
        // difference shows whether a cell is filled from this table or from 罐明细.
        w.insert(QStringLiteral("汇总"),
                 {QStringLiteral("汇总号"), QStringLiteral("船名"), QStringLiteral("品名"), QStringLiteral("动向"),
                  QStringLiteral("罐毛量_t"), QStringLiteral("罐净量_t"), QStringLiteral("罐个数"), QStringLiteral("合计毛量_t"),
                  QStringLiteral("合计净量_t"), QStringLiteral("合计毛桶"), QStringLiteral("合计净桶")},
                 {kBatchKey, QStringLiteral("长江油588"), QStringLiteral("柴油"), QStringLiteral("收"), QStringLiteral("412.506"),
                  QStringLiteral("412.300"), QStringLiteral("1"), QStringLiteral("412.506"), QStringLiteral("412.300"),
                  QStringLiteral("3051.22"), QStringLiteral("3049.70")});
        const QStringList columns{QStringLiteral("明细号"), QStringLiteral("时间"), QStringLiteral("罐号"),
                                  QStringLiteral("首／末"), QStringLiteral("液位_m"), QStringLiteral("油温_℃"),
                                  QStringLiteral("标准密度_g／cm3"), QStringLiteral("VCF"), QStringLiteral("标准体积_m3"),
                                  QStringLiteral("毛油量_t"), QStringLiteral("净油量_t"), QStringLiteral("收付毛量_t"),
                                  QStringLiteral("收付净量_t")};
        // The opening gauge of 1#罐 has no moved quantity yet, so its last two values are null.
        w.insert(QStringLiteral("罐明细"), columns,
                 {kBatchKey + QStringLiteral("-0001"), QStringLiteral("2024-12-2 8:00:00"), QStringLiteral("1#罐"),
                  QStringLiteral("首次"), QStringLiteral("3.215"), QStringLiteral("18.5"), QStringLiteral("0.8400"),
                  QStringLiteral("1.0013"), QStringLiteral("1143.216"), QStringLiteral("959.047"), QStringLiteral("958.568"),
                  QString(), QString()});
        // The closing gauge carries the movement since the opening one: 1371.553 - 959.047 =
        // 412.506 t gross.
        w.insert(QStringLiteral("罐明细"), columns,
                 {kBatchKey + QStringLiteral("-0002"), QStringLiteral("2024-12-2 16:00:00"), QStringLiteral("1#罐"),
                  QStringLiteral("末次"), QStringLiteral("4.402"), QStringLiteral("19.2"), QStringLiteral("0.8400"),
                  QStringLiteral("1.0007"), QStringLiteral("1634.962"), QStringLiteral("1371.553"), QStringLiteral("1370.867"),
                  QStringLiteral("412.506"), QStringLiteral("412.300")});
        // A second tank gauged only at the end, listed before the first.
        w.insert(QStringLiteral("罐明细"), columns,
                 {kBatchKey + QStringLiteral("-0003"), QStringLiteral("2024-12-2 12:00:00"), QStringLiteral("2#罐"),
                  QStringLiteral("末次"), QStringLiteral("7.777"), QStringLiteral("20.1"), QStringLiteral("0.8393"),
                  QStringLiteral("1.0002"), QStringLiteral("3841.100"), QStringLiteral("3221.100"),
                  QStringLiteral("3220.251"), QStringLiteral("2782.660"), QStringLiteral("2772.470")});
        // The shared connection is opened last, once all the records common to these tests are in
        // the document.
        w.connect();
    }
    QString cellText(const QString& sheet, const QString& ref)
    {
        workbook::Workbook* book = w.state.reportWorkbook.get();
        if (!book || !book->sheetByName(sheet))
            return QStringLiteral("<none>");
        return workbook::shownText(*book, *book->sheetByName(sheet), *workbook::parseCellName(ref));
    }

    // The filled page as it prints, for looking at.
    void shot(const QString& name)
    {
        workbook::Workbook* book = w.state.reportWorkbook.get();
        ASSERT_TRUE(book);
        const QString dir = QDir::temp().filePath(QStringLiteral("velk6-shipped-reports"));
        QDir().mkpath(dir);
        // The image goes to a fixed folder under the system's temporary directory, outside the
        // world's own, so it remains after the test. A later run writes to the same name, and the
        // result of saving does not affect the test.
        workbook::renderPageImage(*book, 0, 0, 96).save(dir + u'/' + name + QStringLiteral(".png"));
    }

    ReportWorld w;
};

} // namespace

// One ticket per tank of the batch, each with that tank's own gauges: a tank
// gauged only at the end gets its ticket with an empty first column.
TEST_F(ShippedReports, EveryTankOfTheBatchGetsItsTicket)
{
    reports::readPrintTask(w.folder, QStringLiteral("罐收发油单"), w.task);
    ASSERT_EQ(w.task.reports, QStringList{QStringLiteral("收发油单")});
    // Mode 0 lists the pages without filling one for output; the calls with mode 1 below then each
    // fill the page whose number they are given.
    ASSERT_EQ(w.run(0, 0), 0);
    // One line per tank rather than per gauge: 1#罐 has two records and appears once.
    EXPECT_EQ(w.lines(), (QStringList{QStringLiteral("1#罐【收发油单.收发油单.罐号】"),
                                      QStringLiteral("2#罐【收发油单.收发油单.罐号】")}));
    const QString s = QStringLiteral("收发油单");
    // On the ticket column B takes the opening gauge and column C the closing one, so for 2#罐 the
    // B cells from row 7 to row 19 are empty. B23 and B24 come from the summary record and are
    // equal on both tickets, while D20 and D21 hold the tank's own movement.
    const struct {
        const char* ref;
        const char* first;   // shown on the ticket of 1#罐
        const char* second;  // and of 2#罐
    } cells[] = {{"B2", "241202080000001", "241202080000001"},
                 {"D2", "1#罐", "2#罐"},
                 {"B3", "长江油588", "长江油588"},
                 {"B7", "1#罐", ""},
                 {"C7", "1#罐", "2#罐"},
                 {"B8", "2024-12-2 8:00", ""},
                 {"C8", "2024-12-2 16:00", "2024-12-2 12:00"},
                 {"B9", "3.215", ""},
                 {"C9", "4.402", "7.777"},
                 {"C11", "19.2", "20.1"},
                 {"B14", "0.8400", ""},
                 {"B15", "1.0013", ""},
                 {"C15", "1.0007", "1.0002"},
                 {"B19", "1143.216", ""},
                 {"C19", "1634.962", "3841.100"},
                 {"C20", "1371.553", "3221.100"},
                 {"C21", "1370.867", "3220.251"},
                 {"D20", "412.506", "2782.660"},
                 {"D21", "412.300", "2772.470"},
                 {"B23", "412.506", "412.506"},
                 {"B24", "412.300", "412.300"}};
    // Both pages are filled from the same run state. The blanks expected on page 2 thus also prove
    // that nothing of page 1 remains, such as its 3.215 in B9.
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        ASSERT_EQ(w.run(1, int16_t(page)), 0);
        for (const auto& c : cells)
            EXPECT_EQ(cellText(s, QString::fromUtf8(c.ref)), QString::fromUtf8(page == 1 ? c.first : c.second)) << c.ref;
        shot(s + QString::number(page));
    }
}

TEST_F(ShippedReports, TheSummarySheetShowsTheBatch)
{
    reports::readPrintTask(w.folder, QStringLiteral("批次汇总"), w.task);
    ASSERT_EQ(w.task.reports, QStringList{QStringLiteral("批次汇总表")});
    ASSERT_EQ(w.run(0, 0), 0);
    // The summary belongs to the batch as a whole, so it makes a single page however many tanks
    // were gauged.
    EXPECT_EQ(w.lines().size(), 1);
    ASSERT_EQ(w.run(1, 1), 0);
    const QString s = QStringLiteral("批次汇总表");
    EXPECT_EQ(cellText(s, "B2"), kBatchKey);
    EXPECT_EQ(cellText(s, "D4"), QStringLiteral("柴油"));
    EXPECT_EQ(cellText(s, "B9"), QStringLiteral("412.506"));
    // Shows the 1 stored in the summary record; a count of the tanks in 罐明细 would give 2.
    EXPECT_EQ(cellText(s, "F9"), QStringLiteral("1"));
    EXPECT_EQ(cellText(s, "B13"), QStringLiteral("412.506"));
    EXPECT_EQ(cellText(s, "E13"), QStringLiteral("3049.70"));
    shot(s);
}

// Tank names as a depot writes them, an apostrophe, a double quote, a blank
// and Chinese among them: each gets its ticket with its own gauges.
TEST_F(ShippedReports, EveryTankNameGetsItsTicket)
{
    const QStringList names{QStringLiteral("T'103"), QStringLiteral("T\"104"), QStringLiteral("T 105"),
                            QStringLiteral("三号罐")};
    const QStringList columns{QStringLiteral("明细号"), QStringLiteral("时间"), QStringLiteral("罐号"),
                              QStringLiteral("首／末"), QStringLiteral("液位_m")};
    // Each tank gets an opening and a closing record with a number and level of its own. For i = 2
    // and g = 1 that is suffix -15, time 11:00:00 and level 3.222, so a gauge on the wrong ticket
    // is recognised by its value.
    for (int i = 0; i < names.size(); ++i)
        for (int g = 0; g < 2; ++g)
            w.insert(QStringLiteral("罐明细"), columns,
                     {kBatchKey + QStringLiteral("-%1").arg(10 + 2 * i + g), QStringLiteral("2024-12-2 1%1:00:00").arg(g),
                      names[i], g ? QStringLiteral("末次") : QStringLiteral("首次"),
                      QStringLiteral("%1.%2").arg(i + 1).arg(g ? 222 : 111)});
    reports::readPrintTask(w.folder, QStringLiteral("罐收发油单"), w.task);
    ASSERT_EQ(w.run(0, 0), 0);
    // Six pages: the four names here and the two tanks SetUp recorded.
    ASSERT_EQ(w.lines().size(), 6) << w.lines().join(u'\n').toStdString() << w.state.printRange.label2Notes.join(u'\n').toStdString();
    for (const QString& line : w.lines())
        EXPECT_FALSE(reports::PrintRange::isCancelled(line)) << line.toStdString();
    QStringList seen;
    const QString s = QStringLiteral("收发油单");
    for (int page = 1; page <= 6; ++page) {
        ASSERT_EQ(w.run(1, int16_t(page)), 0);
        // The tank is read off the ticket instead of being assumed from the page number, so the
        // test does not depend on how the names sort. SetUp's tanks are not in the list and are
        // passed over.
        const qsizetype i = names.indexOf(cellText(s, QStringLiteral("D2")));
        if (i < 0)
            continue;
        seen << names[i];
        EXPECT_EQ(cellText(s, QStringLiteral("B7")), names[i]);
        EXPECT_EQ(cellText(s, QStringLiteral("B9")), QStringLiteral("%1.111").arg(i + 1)) << names[i].toStdString();
        EXPECT_EQ(cellText(s, QStringLiteral("C9")), QStringLiteral("%1.222").arg(i + 1)) << names[i].toStdString();
    }
    // Sorting both lists makes the comparison independent of page order, and it still fails if a
    // tank is missing or has two tickets.
    seen.sort();
    QStringList all = names;
    all.sort();
    EXPECT_EQ(seen, all);
}

// A page whose own targets all fail their filter would print blank: the dry
// run lists it as cancelled, and the pages of the other tanks stay offered.
TEST_F(ShippedReports, APageWhoseTargetsAllFailIsNotOffered)
{
    w.insert(QStringLiteral("罐明细"), {QStringLiteral("明细号"), QStringLiteral("罐号"), QStringLiteral("液位_m")},
             {kBatchKey + QStringLiteral("-0009"), QStringLiteral("T'103"), QStringLiteral("1.000")});
    // The mark 1 makes this target a macro that the other filters can use as @1@. Its query
    // returns each tank once, which gives one page per tank.
    const Ins title{.mark = QStringLiteral("1"), .sheet = QStringLiteral("S"), .cell = QStringLiteral("A1"),
                    .source = QStringLiteral("罐明细"), .field = QStringLiteral("罐号"), .range = QStringLiteral("*"),
                    .filter = QStringLiteral("select distinct 罐号 from 罐明细 order by 罐号")};
    // The page's own target, and one that reads the same records on every page.
    const Ins level{.sheet = QStringLiteral("S"), .cell = QStringLiteral("A2"), .source = QStringLiteral("罐明细"),
                    .field = QStringLiteral("液位_m"), .range = QStringLiteral("#"),
                    .filter = QStringLiteral("select * from 罐明细 where 罐号='@1@'")};
    // Succeeds on every page, as its filter does not use the macro. It must not keep the page of
    // T'103 offered once the page's own target has failed.
    const Ins batch{.sheet = QStringLiteral("S"), .cell = QStringLiteral("A3"), .source = QStringLiteral("罐明细"),
                    .field = QStringLiteral("液位_m"), .range = QStringLiteral("#"),
                    .filter = QStringLiteral("select * from 罐明细")};
    w.writeScript(QStringLiteral("单"), {title.line(), level.line(), batch.line()});
    w.writeWorkbook(QStringLiteral("单"), {QStringLiteral("S")});
    w.task.reports = {QStringLiteral("单")};
    ASSERT_EQ(w.run(0, 0), 0);
    const QStringList lines = w.lines();
    // The three tanks, two from SetUp and one from this test, need at least three lines; ASSERT
    // keeps the loop below within the list.
    ASSERT_GE(lines.size(), 3) << lines.join(u'\n').toStdString();
    for (int i = 0; i < 3; ++i) {
        // A page's line begins with its tank, as in the ticket test, so the prefix picks out the
        // one page that has to be cancelled; the other two must not be.
        const bool broken = lines[i].startsWith(QStringLiteral("T'103"));
        EXPECT_EQ(reports::PrintRange::isCancelled(lines[i]), broken) << lines[i].toStdString();
    }
}
