// The computation inside velk6 as its main puts it together (assembleVelk6):
// a document made from the template with a 罐明细 record of the demo tank
// database shown in the grid.
#include "tests/common/menuinput.h"
#include "tests/velk6/tablewindow/gridfixture.h"
#include "tests/velk6/computation/tankrecord.h"
#include "velk6/app/assemble.h"
#include "velk6/computation/computationhost.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/program/docslot.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/recordgrid.h"
#include "platform/db/connection.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

const QString batch = s("B20240601000001");
const QString key = batch + s("-0002");

class ComputationInTheGridWindow : public gridtest::GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(tanktest::copyShippedTankFiles(m_program), QString());
        // As velk6's main() builds the application.
        app = std::make_unique<velk6::Velk6App>();
        velk6::assembleVelk6(*app);
        ASSERT_EQ(app->Main({QStringLiteral("velk6")}), velk6::Velk6App::Start::Running);
        app->setCapacityTableLibrary(std::make_unique<tanktest::DemoTables>(programFile(QStringLiteral("tkdt6.tkb"))));

        tanktest::useDemoScheme(app->options);
    }

    // A measurement of 1#罐 written into the working copy.
    void insertRecord(const QString& k, const QString& mark, const QString& time)
    {
        const tanktest::TankRecord r = tanktest::tankRecord(k, mark, time, s("25.3"));
        insert(1, s("罐明细"), r.names, r.values);
    }

    // A new document with the first and the last measurement of one batch,
    // all batches shown, the last one current; nullptr when that failed.
    tablewindow::Form12* showLastMeasurement()
    {
        tablewindow::Form12* w = newDocument();
        if (!w)
            return nullptr;
        insertRecord(batch + s("-0001"), s("首次"), s("2024-6-1 6:00:00"));
        insertRecord(key, s("末次"), s("2024-6-1 8:00:00"));
        showTable(-1);
        const QStringList keys = shownKeys(w);
        if (slot(1).currentTable != -1 || !w->DataGrid1->setBookmark(keys.indexOf(key) + 1) || w->currentKey() != key)
            return nullptr;
        // The entry bar puts the scheme of the record's tank into the
        // current scheme as the record becomes current: the demo scheme
        // goes in after that, as a clerk picks a scheme for the shown record.
        tanktest::useDemoScheme(app->options);
        return w;
    }

    // The record as another connection reads it.
    QString column(const char* name)
    {
        db::Connection other;
        EXPECT_TRUE(other.open(slot(1).workPath, db::Connection::Mode::ReadOnly).ok());
        return other.scalar(QStringLiteral("select %1 from 罐明细 where 明细号 = ?").arg(s(name)), {key}).value().toString();
    }
};

} // namespace

TEST_F(ComputationInTheGridWindow, F5OnTheShownRecordReachesAnotherConnectionAtOnce)
{
    ASSERT_NE(showLastMeasurement(), nullptr);
    EXPECT_EQ(column("标准体积_m3"), s(""));

    app->services.computation->computeRecord(s("当前方案"), 0);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
    // The values the engine gives this record on a bare record set.
    EXPECT_EQ(column("毛油量_t"), s("2451.945"));
    EXPECT_EQ(column("收付毛量_t"), s("2451.945"));
    EXPECT_FALSE(column("表载体积_m3").isEmpty());
    EXPECT_FALSE(column("标准体积_m3").isEmpty());
    EXPECT_EQ(app->docTable.current().mainBatch, batch);
}

// The grid has shown the record before: after F5 its row shows what the
// computation wrote, with nothing else done.
TEST_F(ComputationInTheGridWindow, TheGridShowsTheComputedRecordAtOnce)
{
    tablewindow::Form12* w = showLastMeasurement();
    ASSERT_NE(w, nullptr);
    velk6::MDIForm1& form = app->mainWindow();
    form.resize(1024, 768);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const qint64 row = w->DataGrid1->bookmark();
    const QStringList columns {s("标准体积_m3"), s("毛油量_t"), s("净油量_t")};
    for (const QString& c : columns)
        ASSERT_EQ(w->DataGrid1->cellText(row, w->DataGrid1->columnIndex(c)), QString()) << c.toStdString();

    // F5 takes the 常用 scheme for a tank without a preset one: the demo scheme.
    velk6::OptionStore& o = app->options;
    for (int r = 0; r < velk6::methodRows; ++r)
        o.schemeMethods[std::size_t(o.element(r, 1))] = o.schemeMethods[std::size_t(o.element(r, 0))];
    for (int r = 0; r < velk6::inputRows; ++r)
        o.schemeInputs[std::size_t(o.element(r, 1))] = o.schemeInputs[std::size_t(o.element(r, 0))];
    o.optionTexts[42] = o.optionTexts[41];
    o.optionTexts[32] = s("00000100000000000000");
    ASSERT_TRUE(form.action(s("Run_自动计算"))->isEnabled());
    QWidget* grid = w->DataGrid1->split(0);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F5);
    QApplication::processEvents();
    EXPECT_EQ(column("毛油量_t"), s("2451.945")) << boxes().join(u'\n').toStdString();
    for (const QString& c : columns) {
        const QString shown = w->DataGrid1->cellText(row, w->DataGrid1->columnIndex(c));
        EXPECT_FALSE(shown.isEmpty()) << c.toStdString();
        EXPECT_EQ(shown, column(c.toUtf8().constData())) << c.toStdString();
    }
    form.grab().save(QDir::temp().filePath(s("velk6-computed-row.png")));
}

// 设备信息 of the window's record information panel: the current record's
// vessel number, then the filing data of the vessel looked up last, its line
// feeds removed.
TEST_F(ComputationInTheGridWindow, DeviceInformationShowsTheFilingDataOfTheVesselLookedUpLast)
{
    tablewindow::Form12* w = showLastMeasurement();
    ASSERT_NE(w, nullptr);
    auto* host = dynamic_cast<computation::ComputationHost*>(app->services.computation.get());
    ASSERT_NE(host, nullptr);
    // The panel shown through its menu item, as a clerk shows it.
    showWindow();
    if (!app->mainWindow().action(s("qUery_计算信息"))->isChecked())
        trigger("qUery_计算信息");
    ASSERT_TRUE(w->Frame2->isVisible());
    auto deviceLine = [&] {
        EXPECT_EQ(uitest::clicked(*w, s("Command1(4)")), QString());
        const int n = w->List1->count();
        return n >= 2 ? w->List1->item(n - 2)->text() : QString();   // the separator follows it
    };

    // the entry bar looked the record's tank up as the record became current
    EXPECT_TRUE(deviceLine().startsWith(s("1#罐：") + QString(host->tankFilingText()).remove(QChar(10))))
        << deviceLine().toStdString();

    // the record's computation looks its tank up
    app->services.computation->computeRecord(s("当前方案"), 0);
    const QString filing = host->tankFilingText();
    ASSERT_TRUE(filing.contains(s("\n\n总容量　　：　"))) << filing.toStdString();
    EXPECT_FALSE(filing.contains(s("☆错误☆"))) << filing.toStdString();
    QString flat = filing;
    flat.remove(QChar(10));
    EXPECT_TRUE(deviceLine().startsWith(s("1#罐：") + flat)) << deviceLine().toStdString();

    struct Case {
        int index;
        QString name, date;
        QString startsWith;   // of the filing text; empty: as it was
    } cases[] = {
        {1, s(" 1#罐 "), s("2024-6-1"), filing.left(20)},
        {1, s("9#罐"), s(""), QString()},   // a tank the database does not hold: its Abstract says so
        {2, s("3"), s(""), s("表号　：　3　　　　　　　　☆错误☆\n\n这个表号没有容积表")},
        {3, s("1#罐"), s("2024-6-1"), QString()},
        {0, s("1#罐"), s("2024-6-1"), QString()},
    };
    for (const Case& c : cases) {
        const QString before = host->tankFilingText();
        host->tankVolume(c.index, c.name, c.date);
        const QString now = host->tankFilingText();
        if (c.index == 1 || c.index == 2)
            EXPECT_TRUE(c.startsWith.isEmpty() ? now != before : now.startsWith(c.startsWith))
                << c.index << " " << now.toStdString();
        else
            EXPECT_EQ(now, before) << c.index;
    }
    // the last look-up is what the panel shows
    host->tankVolume(2, s("3"), QString());
    EXPECT_TRUE(deviceLine().startsWith(s("1#罐：表号　：　3　　　　　　　　☆错误☆这个表号没有容积表"))) << deviceLine().toStdString();
}

// A record without a product takes the one of its batch's summary, as the
// status line shows it: the name alone, not the line feed before 货主.
TEST_F(ComputationInTheGridWindow, AnEmptyProductTakesTheBatchsProductAlone)
{
    tablewindow::Form12* w = newDocument();
    ASSERT_NE(w, nullptr);
    insert(1, s("汇总"), {s("汇总号"), s("品名"), s("货主"), s("动向")}, {batch, s("柴油"), s("甲"), s("收")});
    insertRecord(batch + s("-0001"), s("首次"), s("2024-6-1 6:00:00"));
    tanktest::TankRecord r = tanktest::tankRecord(key, s("末次"), s("2024-6-1 8:00:00"), s("25.3"));
    r.values[r.names.indexOf(s("品名"))] = s("");
    insert(1, s("罐明细"), r.names, r.values);
    showTable(-1);
    const QStringList keys = shownKeys(w);
    ASSERT_TRUE(w->DataGrid1->setBookmark(keys.indexOf(key) + 1));
    ASSERT_EQ(w->currentKey(), key);
    ASSERT_TRUE(slot(1).batchSummaryText.contains(s(" 品名:柴油\n 货主:甲"))) << slot(1).batchSummaryText.toStdString();
    tanktest::useDemoScheme(app->options);

    app->services.computation->computeRecord(s("当前方案"), 0);
    EXPECT_EQ(column("品名"), s("柴油"));
}

// 汇总合计 on the summary table adds and subtracts the kind columns as
// stored: a stored text beyond the range of a number (1E999), or a sum
// beyond it, ends the summary with the overflow's report, and the summary
// row is written neither in part nor whole; velk6 goes on.
TEST_F(ComputationInTheGridWindow, ATotalBeyondTheRangeOfANumberIsReportedAndWritesNothing)
{
    const struct {
        const char* item;
        const char* tank;
        const char* pipeline;
        const char* vehicle;
    } cases[] = {
        {"Run_汇总合计_选择(4)", "1E999", "1", "0"},       // 管线 + 罐
        {"Run_汇总合计_选择(5)", "0", "1", "-1E999"},      // 管线 − 车船
        {"Run_汇总合计_选择(4)", "1E308", "1E308", "0"},   // the sum beyond
        {"Run_汇总合计_选择(5)", "0", "-1E308", "1E308"},  // the difference beyond
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.tank + " " + c.pipeline + " " + c.vehicle);
        tablewindow::Form12* w = newDocumentWithBatch(batch, s("2024-6-1 8:00:00"), s("长江1"));
        ASSERT_NE(w, nullptr);
        db::Connection conn;
        ASSERT_TRUE(conn.open(slot(1).workPath));
        ASSERT_TRUE(conn.execute(s("update 汇总 set ★ = '新', 罐毛量_t = ?, 管线毛量_t = ?, 车船毛量_t = ?, "
                                   "合计毛量_t = '7', 合计净量_t = '7'"),
                                 {s(c.tank), s(c.pipeline), s(c.vehicle)}));
        conn.close();
        showTable(0);
        common::scriptAnswers({});
        useItem(c.item);
        EXPECT_EQ(boxes(), QStringList {s("汇总求和|溢出")});
        db::Connection other;
        ASSERT_TRUE(other.open(slot(1).workPath, db::Connection::Mode::ReadOnly).ok());
        QStringList row;
        for (const char* column : {"★", "合计毛量_t", "合计净量_t", "罐毛量_t", "管线毛量_t", "车船毛量_t"})
            row << other.scalar(s("select %1 from 汇总").arg(s(column))).value().toString();
        EXPECT_EQ(row, (QStringList {s("新"), s("7"), s("7"), s(c.tank), s(c.pipeline), s(c.vehicle)}));
        other.close();
        ASSERT_TRUE(app->records().closeWindow(app->docTable.currentSlot()));
        QApplication::processEvents();
    }
}

// A tank whose total volume is filed as a text beyond the range of a number:
// the look-up as the record becomes current, and every later one, leaves
// the filing text as it was (its reads fail without a word).
TEST_F(ComputationInTheGridWindow, ATotalVolumeFiledBeyondANumberLeavesTheFilingTextAsItWas)
{
    {
        db::Connection tanks;
        ASSERT_TRUE(tanks.open(programFile(s("tkdt6.tkb"))));
        ASSERT_TRUE(tanks.execute(s("update tk set Vmax = '1E999' where tkname = '1#罐'")));
    }
    ASSERT_NE(showLastMeasurement(), nullptr);
    auto* host = dynamic_cast<computation::ComputationHost*>(app->services.computation.get());
    ASSERT_NE(host, nullptr);
    EXPECT_FALSE(host->tankFilingText().contains(s("总容量"))) << host->tankFilingText().toStdString();
    // Looked up again, as 设备信息 and the computation do.
    const QString before = host->tankFilingText();
    host->tankVolume(1, s("1#罐"), s("2024-6-1"));
    EXPECT_EQ(host->tankFilingText(), before);
}
