// A new metering clerk's first day on a fresh installation: the program
// folder as the build makes it, welcome run once, velk6 started, a new
// document through 文件 > 新建, a batch and a first and last gauge of 1#罐
// typed through the entry bar's cells, each computed through the 计算 menu,
// the batch totalled, and the shipped ticket printed through the print seam.
// The printed numbers are checked against a calculation of this test's own
// from the demo tank's capacity table and GB/T 1885-1998.
#include "tests/common/menuinput.h"
#include "tests/velk6/clerkday/freshfolder.h"
#include "tests/velk6/printing/jobprinter.h"
#include "tests/velk6/tablewindow/gridfixture.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "gaugetab/velktankrdqn.h"
#include "platform/text/vbconv.h"
#include "platform/workbook/cellops.h"
#include "platform/workbook/cellref.h"
#include "platform/workbook/workbook.h"
#include "velk6/app/assemble.h"
#include "velk6/computation/computationhost.h"
#include "velk6/computation/gbtables.h"
#include "tests/velk6/clerkday/handcalc.h"
#include "velk6/program/docslot.h"
#include "velk6/entrybar/entrybar.h"
#include "velk6/entrybar/entrybaritems.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "welcome/form1.h"

#include <QAction>
#include <QApplication>
#include <QRegularExpression>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>


using velk6::entrybar::EntryBar;
using namespace handcalc;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

class ClerkDay : public gridtest::GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        // The program folder as the build fills it: programs and libraries
        // linked, data files copied (the programs write some of them).
        const QString failed = freshfolder::fill(programFile(QString()).chopped(1), QStringLiteral(VELK_PROGRAM_DIR_BUILD));
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        ASSERT_FALSE(QFile::exists(programFile(s("Options.dat"))));
    }

    EntryBar& bar() { return *dynamic_cast<EntryBar*>(app->services.entryBar.get()); }
    // The entry cell whose caption names the field.
    QLineEdit* cellOf(const QString& field)
    {
        for (int i = 1; bar().items().label(i); ++i)
            if (bar().items().label(i)->text().trimmed() == field && bar().items().text(i)->isVisible())
                return bar().items().text(i);
        return nullptr;
    }
    // Types a value into a field's cell and confirms it with Enter.
    void type(const QString& field, const QString& value)
    {
        QLineEdit* cell = cellOf(field);
        ASSERT_TRUE(cell) << field.toStdString();
        cell->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        cell->selectAll();
        for (const QChar c : value) {
            if (c.unicode() < 128) {
                QTest::keyClick(cell, char(c.unicode()));
                continue;
            }
            QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(cell, &down);
            QApplication::sendEvent(cell, &up);
        }
        QTest::keyClick(cell, Qt::Key_Return);
        QApplication::processEvents();
    }
    QString stored(const QString& table, const QString& column, const QString& key)
    {
        db::Connection conn;
        EXPECT_TRUE(conn.open(slot(1).workPath, db::Connection::Mode::ReadOnly).ok());
        const QString keyColumn = table == s("汇总") ? s("汇总号") : s("明细号");
        const auto v = conn.scalar(QStringLiteral("select [%1] from %2 where %3 = ?").arg(column, table, keyColumn), {key});
        return v ? v->toString() : s("<none>");
    }
    QStringList keys(const QString& table)
    {
        db::Connection conn;
        EXPECT_TRUE(conn.open(slot(1).workPath, db::Connection::Mode::ReadOnly).ok());
        QStringList out;
        const QString keyColumn = table == s("汇总") ? s("汇总号") : s("明细号");
        db::Recordset rs(conn);
        EXPECT_TRUE(rs.open(QStringLiteral("select %1 from %2 order by %1").arg(keyColumn, table), {},
                            db::CursorType::Static, db::LockType::ReadOnly));
        for (; !rs.eof(); (void)rs.moveNext())
            out << rs.text(0);
        return out;
    }
    bool menuItemEnabled(const char* name)
    {
        QAction* a = app->mainWindow().action(s(name));
        return a && a->isEnabled();
    }
};

} // namespace

TEST_F(ClerkDay, FromAFreshFolderToThePrintedTicket)
{
    // welcome, once: Options.dat from the shipped defaults, then 确定.
    {
        welcome::Form1 form(QSize(1024, 768));
        form.Form_Load(programFile(QString()), QDateTime(QDate(2024, 12, 2), QTime(7, 30, 0)));
        EXPECT_EQ(form.installProblem(), QString());
        QTest::mouseClick(form.Command2, Qt::LeftButton);
    }
    ASSERT_TRUE(QFile::exists(programFile(s("Options.dat"))));

    // velk6 as its main() builds it.
    app = std::make_unique<velk6::Velk6App>();
    velk6::assembleVelk6(*app);
    ASSERT_EQ(app->Main({s("velk6")}), velk6::Velk6App::Start::Running);
    velk6::MDIForm1& form = app->mainWindow();
    form.showNormal();
    form.resize(1024, 768);
    form.show();
    QApplication::processEvents();
    ASSERT_TRUE(form.action(s("View_记录清单"))->isChecked());   // the shipped options show the entry bar

    // 文件 > 新建, and a batch typed in on the summary table.
    trigger("File_新建new");
    ASSERT_EQ(slot(1).currentTable, 0);
    ASSERT_TRUE(cellOf(s("船名"))) << "the new document's entry bar has no cells";
    if (keys(s("汇总")).isEmpty())
        trigger("Edit_新建记录");
    const QStringList batches = keys(s("汇总"));
    ASSERT_EQ(batches.size(), 1) << boxes().join(u'\n').toStdString();
    const QString batch = batches[0];
    // The new batch: yymmddhhmmss of its making and a counter of three
    // digits; ★ "新" alone (a batch added from the menu carries no serial
    // number).
    EXPECT_TRUE(QRegularExpression(s("^\\d{15}$")).match(batch).hasMatch()) << batch.toStdString();
    EXPECT_EQ(stored(s("汇总"), s("★"), batch), s("新"));
    type(s("船名"), s("长江油588"));
    type(s("品名"), s("柴油"));
    type(s("动向"), s("收"));
    EXPECT_EQ(stored(s("汇总"), s("船名"), batch), s("长江油588"));

    // The first and the last gauge of 1#罐.
    trigger("qUery_汇总明细(1)");
    ASSERT_EQ(slot(1).currentTable, 1);
    QStringList details;
    for (const Gauge& g : kGauges) {
        // Showing a batch without records gives it a first one to type into.
        const QStringList before = keys(s("罐明细"));
        if (!details.isEmpty() || before.isEmpty()) {
            // The 编辑 menu stays grey after typing in the entry cells
            // until the next click on the grid: the clerk clicks there.
            if (!app->mainWindow().action(s("Edit_编辑"))->isEnabled() && !before.isEmpty())
                clickCell(current(), 1, s("明细号"));
            trigger("Edit_新建记录");
        }
        const QStringList now = keys(s("罐明细"));
        ASSERT_EQ(now.size(), details.size() + 1) << now.join(u' ').toStdString() << boxes().join(u'\n').toStdString();
        for (const QString& k : now)
            if (!details.contains(k))
                details << k;
        // Without an administrator the record the view adds for a batch
        // without records and those added from the menu after it run
        // -0000, -0001 ..., those from the menu with the batch's ship name in ★.
        EXPECT_EQ(details.last(), batch + QStringLiteral("-%1").arg(details.size() - 1, 4, 10, QLatin1Char('0')));
        if (details.size() > 1) {
            EXPECT_EQ(stored(s("罐明细"), s("★"), details.last()), s("长江油588"));
        }
        type(s("时间"), details.size() == 1 ? s("2024-12-2 8:00:00") : s("2024-12-2 16:00:00"));
        type(s("罐号"), s("1#罐"));
        type(s("品名"), s("柴油"));
        type(s("首／末"), s(g.mark));
        type(s("液位_m"), QString::number(g.level, 'f', 3));
        type(s("明水高_m"), QString::number(g.water, 'f', 3));
        type(s("油温_℃"), QString::number(g.oilTemp, 'f', 1));
        type(s("视温度_℃"), QString::number(g.testTemp, 'f', 1));
        type(s("视密度_g／cm3"), QString::number(g.testDensity, 'f', 4));
        type(s("含水率％"), s("0"));
        EXPECT_EQ(stored(s("罐明细"), s("液位_m"), details.last()), QString::number(g.level, 'f', 3))
            << boxes().join(u'\n').toStdString();

        // 计算 > 自动计算: the shipped 常用方案 covers 1#罐; the last gauge
        // asks whether to summarise.
        ASSERT_TRUE(menuItemEnabled("Run_自动计算")) << "计算 > 自动计算 is grey";
        common::scriptAnswers({{1, std::nullopt}});
        trigger("Run_自动计算");
        EXPECT_FALSE(stored(s("罐明细"), s("毛油量_t"), details.last()).isEmpty()) << boxes().join(u'\n').toStdString();
    }
    // Every computed quantity against the hand calculation.
    auto* computationHost = dynamic_cast<computation::ComputationHost*>(app->services.computation.get());
    ASSERT_TRUE(computationHost && app->capacityTables().object());
    gaugetab::_velktankRdqn& tank = *app->capacityTables().object();
    tank.setWorkDate(QDateTime(QDate(2024, 12, 2), QTime(0, 0)));
    tank.setTankName(s("1#罐"));
    const auto gb = computation::programTables();
    ASSERT_TRUE(gb);
    HandCalc hand[2];
    for (int i = 0; i < 2; ++i) {
        hand[i] = handCalc(tank, *gb, kGauges[i]);
        const QString& k = details[i];
        EXPECT_EQ(stored(s("罐明细"), s("表载体积_m3"), k), hand[i].vt) << i;
        EXPECT_EQ(stored(s("罐明细"), s("明水体积_m3"), k), hand[i].vw) << i;
        EXPECT_EQ(stored(s("罐明细"), s("标准密度_g／cm3"), k), hand[i].density20) << i;
        EXPECT_EQ(stored(s("罐明细"), s("VCF"), k), hand[i].vcf) << i;
        EXPECT_EQ(stored(s("罐明细"), s("静压力修正值_m3"), k), hand[i].vp) << i;
        EXPECT_EQ(stored(s("罐明细"), s("标准体积_m3"), k), hand[i].v20) << i;
        EXPECT_EQ(stored(s("罐明细"), s("毛油量_t"), k), hand[i].gross) << i;
        EXPECT_EQ(stored(s("罐明细"), s("净油量_t"), k), hand[i].gross) << i;   // no water content
    }
    const QString receipt = fixed(text::val(hand[1].gross) - text::val(hand[0].gross), 3);
    EXPECT_EQ(stored(s("罐明细"), s("收付毛量_t"), details[1]), receipt);

    // A flow meter, a compartment of the tanker and the pipeline, each typed
    // in and computed the same way: the same product at the temperatures of
    // the last gauge, so the same ρ20 and VCF.
    const double rho20 = text::val(hand[1].density20);
    const double vcf = text::val(hand[1].vcf);
    auto massOf = [&](double v20) { return fixed(v20 * (rho20 - 0.0011), 3); };
    const struct {
        const char* view;
        const char* table;
        QList<std::pair<const char*, const char*>> fields;
        double vt;   // the volume by hand: meter readings by the factor,
                     // the compartment table, the pipeline's cylinder
    } others[] = {
        {"qUery_汇总明细(3)", "流量计明细",
         {{"时间", "2024-12-2 16:10:00"}, {"流量计号", "1#流量计"}, {"品名", "柴油"}, {"首次读数_m3", "1000"},
          {"末次读数_m3", "1500"}, {"修正系数", "1.0002"}},
         text::val(fixed(1500 * 1.0002, 3)) - text::val(fixed(1000 * 1.0002, 3))},
        {"qUery_汇总明细(4)", "车船明细",
         {{"时间", "2024-12-2 16:20:00"}, {"车船号", "长江油588"}, {"表号／舱号", "1舱"}, {"品名", "柴油"}, {"液位_m", "5.200"},
          {"吃水差_m", "0.500"}},
         text::val(fixed(182.0 * (5.2 - 0.5 / 160 * 14 / 2), 3))},
        {"qUery_汇总明细(2)", "管线明细",
         {{"时间", "2024-12-2 16:30:00"}, {"管线号", "1#管线"}, {"品名", "柴油"}},
         text::val(fixed(1250 * 1000 * 3.14159265 / 4 * 0.305 * 0.305 / 1000, 3))},
    };
    for (const auto& o : others) {
        trigger(o.view);
        const QStringList rows = keys(s(o.table));
        if (rows.isEmpty())
            trigger("Edit_新建记录");
        const QString key = keys(s(o.table)).value(0);
        ASSERT_FALSE(key.isEmpty()) << o.table;
        for (const auto& [field, value] : o.fields)
            type(s(field), s(value));
        type(s("油温_℃"), s("19.0"));
        type(s("视温度_℃"), s("21.0"));
        type(s("视密度_g／cm3"), s("0.8390"));
        type(s("含水率％"), s("0"));
        common::scriptAnswers({{1, std::nullopt}});
        trigger("Run_自动计算");
        const QString v20 = fixed(o.vt * vcf, 3);
        EXPECT_EQ(stored(s(o.table), s("标准密度_g／cm3"), key), hand[1].density20) << o.table;
        EXPECT_EQ(stored(s(o.table), s("VCF"), key), hand[1].vcf) << o.table;
        EXPECT_EQ(stored(s(o.table), s("标准体积_m3"), key), v20) << o.table << boxes().join(u'\n').toStdString();
        EXPECT_EQ(stored(s(o.table), s("毛油量_t"), key), massOf(text::val(v20))) << o.table;
    }

    // The batch totalled on the summary table: 计算 > 自动计算 there runs
    // the shipped summary choice (all kinds, the tanks as the total).
    trigger("qUery_汇总表");
    trigger("Run_自动计算");
    EXPECT_EQ(stored(s("汇总"), s("罐毛量_t"), batch), receipt);
    EXPECT_EQ(stored(s("汇总"), s("合计毛量_t"), batch), receipt);

    // The shipped ticket from the print button's drop-down, on a printer
    // handed to velk6 that keeps each page's shown texts.
    QList<QMap<QString, QString>> printed;
    app->services.printer = std::make_unique<printtest::JobPrinter>([&](workbook::Workbook& book, int sheetIndex, int) {
        QMap<QString, QString> cells;
        const workbook::Worksheet& sheet = book.sheet(sheetIndex);
        for (const auto& [key, cell] : sheet.cells()) {
            Q_UNUSED(cell);
            const workbook::CellAddress at{int(key >> 32), int(key & 0xffffffff)};
            cells[workbook::cellName(at)] = workbook::shownText(book, sheet, at);
        }
        printed << cells;
        return QString();
    });
    auto* printButton = qobject_cast<QToolButton*>(form.Toolbar1->widgetForAction(form.toolbarButton(4)));
    ASSERT_TRUE(printButton);
    QStringList tasks;
    QString why;
    ASSERT_TRUE(uitest::useDropDownItem(printButton, [](const QAction* a) { return a->objectName() == s("罐收发油单"); },
                                        &why, &tasks))
        << "the print drop-down does not list the shipped ticket: " << why.toStdString();
    ASSERT_TRUE(tasks.contains(s("批次汇总"))) << tasks.join(u' ').toStdString();
    ASSERT_EQ(printed.size(), 1) << boxes().join(u'\n').toStdString();
    const QMap<QString, QString>& page = printed[0];
    EXPECT_EQ(page.value(s("B2")), batch);
    for (int i = 0; i < 2; ++i) {
        const QString column = i == 0 ? s("B") : s("C");
        EXPECT_EQ(page.value(column + s("7")), s("1#罐"));
        EXPECT_EQ(page.value(column + s("9")), QString::number(kGauges[i].level, 'f', 3));
        EXPECT_EQ(page.value(column + s("14")), hand[i].density20) << i;
        EXPECT_EQ(page.value(column + s("15")), hand[i].vcf) << i;
        EXPECT_EQ(page.value(column + s("16")), hand[i].vt) << i;
        EXPECT_EQ(page.value(column + s("18")), hand[i].vp) << i;
        EXPECT_EQ(page.value(column + s("19")), hand[i].v20) << i;
        EXPECT_EQ(page.value(column + s("20")), hand[i].gross) << i;
        EXPECT_EQ(page.value(column + s("21")), hand[i].gross) << i;
    }
    EXPECT_EQ(page.value(s("D20")), receipt);
    EXPECT_EQ(page.value(s("B23")), receipt);
}
