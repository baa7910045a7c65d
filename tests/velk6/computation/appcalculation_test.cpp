// The 计算 menu, the scheme alarm and the scheme information in velk6 as its
// main puts it together: a document made with 新建, a batch of the demo tank
// 1#罐 written into its working copy, the batch and its records chosen with
// the mouse, and the items used through the menus and keys.
#include "tests/common/menuinput.h"
#include "tests/velk6/computation/tankrecord.h"
#include "tests/velk6/otheruser.h"
#include "tests/velk6/tablewindow/gridfixture.h"

#include "common/msgbox.h"
#include "common/schemefile.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "velk6/computation/presetschemes.h"
#include "velk6/program/docslot.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/busygate.h"
#include "velk6/tablewindow/tableviews.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using velk6::OptionStore;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

const QString batch = s("B20240601080001");
const QString first = batch + s("-0001");
const QString last = batch + s("-0002");
// Methods rows 1 to 18 of the demo scheme as a record's scheme copy holds them.
const QString presetMethods = s("000110000000010001");

class CalculationMenu : public gridtest::GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(tanktest::copyShippedTankFiles(m_program), QString());
    }

    OptionStore& o() { return app->options; }
    bool& method(int row, int scheme) { return o().schemeMethods[std::size_t(OptionStore::element(row, scheme))]; }

    // velk6 started; 1#罐 takes 备用1 (scheme 2), which holds the demo
    // scheme, while the current scheme (0) has its methods cleared.
    void startWithPresets()
    {
        start();
        app->setCapacityTableLibrary(std::make_unique<tanktest::DemoTables>(programFile(s("tkdt6.tkb"))));
        tanktest::useDemoScheme(o());
        for (int row = 1; row <= 22; ++row) {
            method(row, 2) = method(row, 0);
            method(row, 0) = false;
        }
        for (int row = 0; row <= 13; ++row)
            o().schemeInputs[std::size_t(OptionStore::element(row, 2))] = o().schemeInputs[std::size_t(OptionStore::element(row, 0))];
        o().optionTexts[43] = o().optionTexts[41];
        o().optionTexts[41] = QString(53, u'2');
        const QChar group(3), list(4), frame(5);
        o().optionTexts[5] = QString(list) + list + list + group + frame + s("1#罐") + frame + list + list + list;
        showWindow();
    }

    // A new document whose one batch holds the first and the last
    // measurement of 1#罐; the batch chosen on the summary table.
    tablewindow::Form12* batchOfTwoMeasurements()
    {
        tablewindow::Form12* w = newDocumentWithBatch(batch, s("2024-6-1 8:00:00"), s("长江1"));
        if (!w)
            return nullptr;
        for (const auto& [key, mark, time] : {std::tuple {first, s("首次"), s("2024-6-1 6:00:00")},
                                              std::tuple {last, s("末次"), s("2024-6-1 8:00:00")}}) {
            const tanktest::TankRecord r = tanktest::tankRecord(key, mark, time, s("25.3"));
            insert(1, s("罐明细"), r.names, r.values);
        }
        EXPECT_EQ(w->requeryTable(), 0);
        useItem("qUery_汇总表");
        clickCell(w, shownKeys(w).indexOf(batch) + 1, s("船名"));
        return w;
    }

    // The batch's tank details shown, the record with key clicked on a data column.
    void clickDetail(tablewindow::Form12* w, const QString& key)
    {
        if (slot(1).currentTable != 1)
            useItem("qUery_汇总明细(1)");
        clickCell(w, shownKeys(w).indexOf(key) + 1, s("液位_m"));
        ASSERT_EQ(w->currentKey().value_or(QString()), key);
    }

    // A column of a 罐明细 record as another connection reads it.
    QString column(const QString& key, const char* name)
    {
        db::Connection other;
        EXPECT_TRUE(other.open(slot(1).workPath, db::Connection::Mode::ReadOnly).ok());
        return other.scalar(QStringLiteral("select %1 from 罐明细 where 明细号 = ?").arg(s(name)), {key}).value().toString();
    }

    // The first start makes the document list; from the next one on the 计算
    // menu lists the scheme files. Started again, the batch's last
    // measurement clicked.
    void startAgainOnTheLastMeasurement()
    {
        start();
        app.reset();
        startWithPresets();
        tablewindow::Form12* w = batchOfTwoMeasurements();
        ASSERT_TRUE(w);
        clickDetail(w, last);
    }

    // The 计算 menu opened and the item of the scheme file named clicked.
    void useSchemeFileItem(const QString& name)
    {
        QMenu* run = app->mainWindow().menu(s("Run_计算运行"));
        ASSERT_NE(run, nullptr);
        QString why;
        ASSERT_TRUE(uitest::useListedItem(app->mainWindow(), run, [&](const QAction* a) { return a->text().endsWith(name); }, &why))
            << why.toStdString();
    }

    // Every column of a 罐明细 record as another connection reads it.
    QStringList record(const QString& key)
    {
        db::Connection other;
        EXPECT_TRUE(other.open(slot(1).workPath, db::Connection::Mode::ReadOnly).ok());
        db::Recordset rs;
        EXPECT_TRUE(rs.open(other, s("select * from 罐明细 where 明细号 = '") + key + s("'")).ok());
        QStringList out;
        for (int i = 0; i < rs.fieldCount(); ++i)
            out << rs.field(i).name() + u'=' + rs.text(rs.field(i).name());
        return out;
    }
};

TEST_F(CalculationMenu, CurrentSchemeNeedsOneAndF5ComputesWithThePresetOfTheVessel)
{
    startWithPresets();
    tablewindow::Form12* w = batchOfTwoMeasurements();
    ASSERT_TRUE(w);
    clickDetail(w, last);

    // 当前方案 on a record that has no scheme of its own is refused.
    common::clearScript();
    common::scriptAnswers({});
    useItem("Run_明细计算(0)");
    EXPECT_EQ(boxTitles(), QStringList {s("当前方案")});
    EXPECT_EQ(column(last, "毛油量_t"), QString());

    // F5: the preset of 1#罐 becomes the current scheme, and the record is
    // computed with it: its scheme copy holds the preset's methods.
    useItem("Run_自动计算");
    EXPECT_TRUE(method(4, 0));
    EXPECT_EQ(column(last, "opt").left(18), presetMethods) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(column(last, "毛油量_t"), s("2451.945"));
    EXPECT_EQ(column(first, "opt"), QString());
}

// A record that has its own scheme is computed with 当前方案: status panel 4
// names it; with two rows selected the item refuses; on a closing
// measurement with immediate summary on, the clerk is asked and 汇总 writes
// the batch row.
TEST_F(CalculationMenu, CurrentSchemeNamesTheRecordRefusesTwoRowsAndSummarisesAtOnceWhenAsked)
{
    startWithPresets();
    tablewindow::Form12* w = batchOfTwoMeasurements();
    ASSERT_TRUE(w);
    clickDetail(w, last);
    useItem("Run_自动计算");
    ASSERT_EQ(column(last, "毛油量_t"), s("2451.945"));

    common::clearScript();
    common::scriptAnswers({});
    useItem("Run_明细计算(0)");
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(app->mainWindow().panelText(4), s("执行了当前方案，罐明细") + last + s("记录计算完毕，汇总未更新。"));
    EXPECT_EQ(slot(1).mainBatch, batch);

    clickRowHeader(w, shownKeys(w).indexOf(first) + 1);
    clickRowHeader(w, shownKeys(w).indexOf(last) + 1, Qt::ShiftModifier);
    common::clearScript();
    common::scriptAnswers({});
    useItem("Run_明细计算(0)");
    EXPECT_EQ(boxes(), QStringList {s("罐明细计算——当前方案|每次只能计算一条记录！")});

    // Immediate summary on (the fifth digit), the batch's totals taken
    // from the tanks (the first digit).
    clickDetail(w, last);
    o().optionTexts[32] = s("10001000000000000000");
    common::clearScript();
    common::scriptAnswers({{1, std::nullopt}});
    useItem("Run_明细计算(0)");
    ASSERT_EQ(common::shownBoxes().size(), 1) << boxes().join(u'\n').toStdString();
    const common::ShownBox& box = common::shownBoxes()[0];
    EXPECT_EQ(box.style, 65);
    EXPECT_EQ(box.text, s("执行了当前方案，\n罐明细") + last + s("记录计算完毕。\n\n汇总吗？"));
    EXPECT_EQ(box.captions.value(0), s("汇总"));
    EXPECT_EQ(box.captions.value(1), s("不汇总"));
    EXPECT_EQ(app->mainWindow().panelText(4), s("执行了当前方案，罐明细") + last + s("记录计算完毕，汇总更新完毕。"));
    db::Connection conn;
    ASSERT_TRUE(conn.open(slot(1).workPath, db::Connection::Mode::ReadOnly).ok());
    EXPECT_EQ(conn.scalar(s("select 罐毛量_t & '/' & 合计毛量_t from 汇总 where 汇总号 = ?"), {batch})->toString(), s("2451.945/2451.945"));
}

// The scheme alarm follows the record made current: it blinks while the
// current scheme differs from the vessel's preset; a click on its toolbar
// button stops it, takes the button away and shows the differences.
TEST_F(CalculationMenu, AlarmFollowsTheCurrentRecordAndItsButtonShowsTheDifferences)
{
    startWithPresets();
    tablewindow::Form12* w = batchOfTwoMeasurements();
    ASSERT_TRUE(w);
    clickDetail(w, last);
    useItem("Run_自动计算");
    velk6::MDIForm1& form = app->mainWindow();
    QAction* message = form.toolbarButton(17);
    EXPECT_FALSE(form.Timer2->isActive());

    // 备用1 is changed afterwards (in 选项): the record's own scheme now
    // differs from it in row 9.
    method(9, 2) = !method(9, 2);
    clickDetail(w, first);   // no scheme of its own: no alarm
    EXPECT_FALSE(form.Timer2->isActive());
    clickDetail(w, last);
    EXPECT_TRUE(form.Timer2->isActive());
    ASSERT_TRUE(message->isEnabled() && message->isVisible());

    for (int i = 0; i < 2 && !form.Toolbar1->isVisible(); ++i)
        useItem("View_工具栏");
    common::clearScript();
    common::scriptAnswers({});
    EXPECT_EQ(uitest::clicked(form.Toolbar1->widgetForAction(message)), QString());
    EXPECT_FALSE(form.Timer2->isActive());
    EXPECT_FALSE(message->isVisible());
    EXPECT_FALSE(message->isEnabled());
    ASSERT_EQ(boxTitles(), QStringList {s("算法提示")});
    const QString info = common::shownBoxes()[0].text;
    EXPECT_TRUE(info.startsWith(s("1#罐预设方案为：备用 1()\n实际使用方案为："))) << info.toStdString();
    EXPECT_TRUE(info.contains(s("其中下列算法同预设方案不符："))) << info.toStdString();

    // Back on the alarm's record, then the summary table: the alarm stops.
    clickDetail(w, first);
    clickDetail(w, last);
    EXPECT_TRUE(form.Timer2->isActive());
    useItem("qUery_汇总表");
    EXPECT_FALSE(form.Timer2->isActive());
}

TEST_F(CalculationMenu, SummaryItemWritesTheBatchRow)
{
    startWithPresets();
    tablewindow::Form12* w = newDocumentWithBatch(batch, s("2024-6-1 8:00:00"), s("长江1"));
    ASSERT_TRUE(w);
    insert(1, s("罐明细"), {s("明细号"), s("罐号"), s("首／末"), s("收付毛量_t"), s("收付净量_t"), s("收付毛桶"), s("收付净桶"), s("opt")},
           {last, s("1#罐"), s("末次"), s("1.5"), s("1.25"), s("10"), s("9"), QString()});
    ASSERT_EQ(w->requeryTable(), 0);
    useItem("qUery_汇总表");
    clickCell(w, shownKeys(w).indexOf(batch) + 1, s("船名"));
    slot(1).modified = false;
    common::clearScript();
    common::scriptAnswers({});
    useItem("Run_分类汇总_选择(1)");
    db::Connection conn;
    ASSERT_TRUE(conn.open(slot(1).workPath, db::Connection::Mode::ReadOnly).ok());
    EXPECT_EQ(conn.scalar(s("select 罐毛量_t & '/' & 罐个数 from 汇总 where 汇总号 = ?"), {batch})->toString(), s("1.50/1"));
    EXPECT_TRUE(slot(1).modified);
    ASSERT_FALSE(common::shownBoxes().isEmpty());
    EXPECT_EQ(common::shownBoxes().last().text, batch + s(" 汇总完毕。\n"));
}

// F5 while another process holds the working copy, on a detail record and
// on the summary table: the write is refused; the one box is the window's
// busy notice, nothing says the work is done, status panel 4 says what was
// not written, and the file keeps its values. Once the file is free F5
// computes and totals.
TEST_F(CalculationMenu, F5UnderALockTellsTheBusyFileAndWhatWasNotWritten)
{
    startWithPresets();
    tablewindow::Form12* w = batchOfTwoMeasurements();
    ASSERT_TRUE(w);
    clickDetail(w, last);
    o().optionTexts[16] = s("11");
    const tablewindow::BusyGate& gate = w->tableView().busyGate();
    // F5 under the lock: the one box, nothing done; its text.
    auto f5UnderALock = [&]() -> QString {
        velk6test::OtherUserLock other(slot(1).workPath);
        EXPECT_TRUE(other.held());
        common::clearScript();
        common::scriptAnswers({});
        useItem("Run_自动计算");
        for (const QString& box : boxes())
            EXPECT_FALSE(box.contains(s("完毕"))) << box.toStdString();
        EXPECT_FALSE(app->mainWindow().panelText(4).contains(s("完毕"))) << app->mainWindow().panelText(4).toStdString();
        EXPECT_EQ(boxes().size(), 1) << boxes().join(u'\n').toStdString();
        return boxes().value(0);
    };
    // The receipts' look-up meets the lock first, in its own name.
    const QString detailBox = f5UnderALock();
    EXPECT_TRUE(detailBox.contains(s("|文档正被其他程序占用"))) << detailBox.toStdString();
    EXPECT_EQ(app->mainWindow().panelText(4), s("罐明细") + last + s("记录的计算结果没有写入文档（文档正被其他程序占用），请稍后再算。"));
    EXPECT_EQ(column(last, "毛油量_t"), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!gate.busy(), shelltest::kWaitMs);
    useItem("Run_自动计算");
    ASSERT_EQ(column(last, "毛油量_t"), s("2451.945"));

    useItem("qUery_汇总表");
    clickCell(w, shownKeys(w).indexOf(batch) + 1, s("船名"));
    auto tankTotal = [&] {
        db::Connection conn;
        EXPECT_TRUE(conn.open(slot(1).workPath, db::Connection::Mode::ReadOnly).ok());
        return conn.scalar(s("select 罐毛量_t from 汇总 where 汇总号 = ?"), {batch}).value().toString();
    };
    const QString totalBefore = tankTotal();
    const QString summaryBox = f5UnderALock();
    EXPECT_TRUE(summaryBox.startsWith(s("汇总求和|文档正被其他程序占用"))) << summaryBox.toStdString();
    EXPECT_EQ(app->mainWindow().panelText(4), batch + s(" 没有汇总：文档正被其他程序占用，汇总记录没有写入，请稍后再汇总。"));
    EXPECT_NE(totalBefore, s("2451.945"));
    EXPECT_EQ(tankTotal(), totalBefore);
    QTRY_VERIFY_WITH_TIMEOUT(!gate.busy(), shelltest::kWaitMs);
    common::clearScript();
    common::scriptAnswers({});
    useItem("Run_自动计算");
    EXPECT_EQ(tankTotal(), s("2451.945"));
    ASSERT_FALSE(common::shownBoxes().isEmpty());
    EXPECT_EQ(common::shownBoxes().last().text, batch + s(" 汇总完毕。\n"));
}

// A scheme file in the program folder is an item of the 计算 menu: it reads
// the file into the current scheme and computes the record with it.
TEST_F(CalculationMenu, SchemeFileItemComputesWithTheFile)
{
    common::SchemeContent content;
    content.remark = s("轻油");
    {
        velk6::OptionStore demo;
        tanktest::useDemoScheme(demo);
        for (int row = 1; row <= 21; ++row)
            content.methods[std::size_t(row)] = demo.schemeMethods[std::size_t(OptionStore::element(row, 0))];
        for (int row = 0; row <= 13; ++row)
            content.inputs[std::size_t(row)] = demo.schemeInputs[std::size_t(OptionStore::element(row, 0))];
        content.digits = s("00000");
        content.decimals = demo.optionTexts[41];
    }
    ASSERT_TRUE(common::writeSchemeFile(programFile(s("轻油.cp")), content));
    startAgainOnTheLastMeasurement();
    ASSERT_FALSE(HasFatalFailure());
    useSchemeFileItem(s("轻油"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(method(4, 0));
    EXPECT_EQ(column(last, "opt").left(18), presetMethods) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(column(last, "毛油量_t"), s("2451.945"));
}

// A scheme file cut short is refused with a box naming it: the current
// scheme, the options and the record stay as they were.
TEST_F(CalculationMenu, ShortSchemeFileIsRefusedAndTheSchemeAndTheRecordStay)
{
    QByteArray bytes;
    for (int i = 0; i < 20; ++i)
        bytes += "True\r\n";
    writeFile(s("短.cp"), bytes);
    startAgainOnTheLastMeasurement();
    ASSERT_FALSE(HasFatalFailure());
    const auto methods = o().schemeMethods;
    const auto inputs = o().schemeInputs;
    const auto texts = o().optionTexts;
    const QStringList before = record(last);

    common::clearScript();
    common::scriptAnswers({});
    useSchemeFileItem(s("短"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(boxes(), QStringList {s("计算|计算方案文件不完整：\n") + programFile(s("短.cp"))});
    EXPECT_EQ(o().schemeMethods, methods);
    EXPECT_EQ(o().schemeInputs, inputs);
    EXPECT_EQ(o().optionTexts, texts);
    EXPECT_EQ(record(last), before);
}

} // namespace

// F5 on a measurement whose oil temperature is empty: the quantities computed
// at 0 ℃ carry the ★ line in the record's ★ column, which the grid shows.
TEST_F(CalculationMenu, AnEmptyOilTemperatureIsMarkedInTheRecordsStarColumn)
{
    startWithPresets();
    tablewindow::Form12* w = batchOfTwoMeasurements();
    ASSERT_TRUE(w);
    {
        db::Connection conn;
        ASSERT_TRUE(conn.open(slot(1).workPath).ok());
        ASSERT_TRUE(conn.execute(s("update 罐明细 set 油温_℃ = '' where 明细号 = ?"), {first}).ok());
    }
    ASSERT_EQ(w->requeryTable(), 0);
    clickDetail(w, first);
    common::clearScript();
    common::scriptAnswers({});
    useItem("Run_自动计算");
    const QString note = s("★油温_℃未输入，已按0计算，请补足已知条件。");
    EXPECT_FALSE(column(first, "毛油量_t").isEmpty());
    EXPECT_EQ(column(first, "★"), note);
    const int star = w->DataGrid1->columnIndex(s("★"));
    EXPECT_EQ(w->DataGrid1->model()->index(int(shownKeys(w).indexOf(first)), star).data().toString(), note);
}
