// The toolbar's buttons on velk6 as it is assembled, with a saved document
// whose batch holds two tank records: each key with a plain click, Shift or
// Ctrl held, and the right button, seen by what the clerk meets (the dialog
// that comes up, the box, the companion started, the table shown, the rows
// and sums written); the print button's list of print tasks and a task
// printed at once from it.
#include "tests/common/menuinput.h"
#include "tests/common/modalwatch.h"
#include "tests/velk6/printing/jobprinter.h"
#include "tests/velk6/shell/standinfiles.h"
#include "tests/velk6/tablewindow/gridfixture.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "velk6/documents/doclist.h"
#include "velk6/printing/formprint.h"
#include "velk6/program/docslot.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

class ToolbarButtons : public gridtest::GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* tool : {"docshelf", "sqlbench"})
            useStandIn(tool);
        // The companions give velk6 back at once.
        standin::script(m_program, s("docshelf"), s("reply"), s("\x05"));
        standin::script(m_program, s("sqlbench"), s("reply"), s("\x06"));
    }

    // velk6 shown with its bars, on the saved document whose batch holds the
    // tank records T1 and T2 (末次, with their receipts), the batch the main
    // one and its tank details of the selected batches shown, T1 current.
    void startOnSavedDocument()
    {
        start();
        showWindow();
        velk6::MDIForm1& form = app->mainWindow();
        for (const char* bar : {"View_工具栏", "View_状态栏"})
            for (int i = 0; i < 2 && !form.action(s(bar))->isChecked(); ++i)
                trigger(bar);
        ASSERT_TRUE(newDocumentWithBatch(kBatch, s("2024-1-1 8:00:00"), s("长江1")));
        int n = 0;
        for (const char* tank : {"T1", "T2"})
            insert(1, s("罐明细"),
                   {s("明细号"), s("时间"), s("罐号"), s("首／末"), s("收付毛量_t"), s("收付净量_t"), s("收付毛桶"),
                    s("收付净桶"), s("opt")},
                   {kBatch + QStringLiteral("-%1").arg(++n, 4, 10, QLatin1Char('0')), s("2024-1-1 9:00:00"), s(tank),
                    s("末次"), s("5"), s("4"), s("3"), s("2"), QString(QStringLiteral(""))});
        path = saveAsAndClose(s("工具栏.rcdf"));
        ASSERT_TRUE(open(path));
        k = app->docTable.currentSlot();
        showTable(0);
        clickCell(current(), shownKeys(current()).indexOf(kBatch) + 1, s("船名"));
        showTable(1);
        ASSERT_EQ(shownKeys(current()).size(), 2);
        clickTank(s("T1"));
    }

    QWidget* buttonWidget(int index)
    {
        velk6::MDIForm1& form = app->mainWindow();
        return form.Toolbar1->widgetForAction(form.toolbarButton(index));
    }
    // A click of the kind on the button: L plain, S with Shift held, C with
    // Ctrl held, R the right button.
    void click(int index, char kind)
    {
        QWidget* button = buttonWidget(index);
        ASSERT_TRUE(button && button->isVisible() && button->isEnabled()) << index;
        if (kind == 'R') {
            QTest::mouseMove(button, button->rect().center());
            QTest::mouseClick(button, Qt::RightButton, {}, button->rect().center());
        } else {
            const Qt::KeyboardModifiers held = kind == 'S'   ? Qt::ShiftModifier
                                               : kind == 'C' ? Qt::ControlModifier
                                                             : Qt::NoModifier;
            EXPECT_EQ(uitest::clicked(button, held), QString()) << "button " << index << " " << kind;
        }
        QApplication::processEvents();
        EXPECT_EQ(app->mainWindow().toolbarMouseButton, 0) << "button " << index << " " << kind;
    }
    // What the click brought up: the title of each modal dialog, closed with
    // Esc as a clerk closes it, then the title of each box.
    QStringList met(int index, char kind)
    {
        const qsizetype boxesBefore = common::shownBoxes().size();
        QStringList titles;
        testsupport::whileModal([&] { click(index, kind); },
                                [&](QDialog& d) {
                                    titles << d.windowTitle();
                                    QTest::keyClick(&d, Qt::Key_Escape);
                                });
        for (const QString& box : boxTitles().mid(boxesBefore))
            titles << QStringLiteral("box ") + box;
        return titles;
    }
    // A window velk6 shows beside its own (the filter and sort dialogs),
    // closed with Esc once seen; its title, or "" when none showed.
    QString shownAside(const char* name)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == s(name) && w->isVisible()) {
                const QString title = w->windowTitle();
                QTest::keyClick(w, Qt::Key_Escape);
                if (w->isVisible())
                    w->close();
                QApplication::processEvents();
                return title;
            }
        return {};
    }
    // A field of the batch's summary row as the working copy holds it.
    QString summaryField(const QString& field) const
    {
        db::Connection conn;
        if (!conn.open(slot(k).workPath))
            return s("<no working copy>");
        const auto v = conn.scalar(QStringLiteral("select ") + field + QStringLiteral(" from 汇总 where 汇总号 = ?"), {kBatch});
        return v ? v->toString() : s("<none>");
    }
    int table() const { return slot(k).currentTable; }
    // A click on the tank's record in the grid.
    void clickTank(const QString& tank)
    {
        tablewindow::Form12* w = current();
        const int col = w->DataGrid1->columnIndex(s("罐号"));
        for (qint64 r = 1; r <= w->DataGrid1->recordCount(); ++r)
            if (w->DataGrid1->cellText(r, col) == tank)
                return clickCell(w, r, s("罐号"));
        FAIL() << tank.toStdString();
    }

    const QString kBatch = s("240101080000001");
    QString path;
    int k = 0;
};

TEST_F(ToolbarButtons, OpenSaveAndPrintWithEachKindOfClick)
{
    startOnSavedDocument();
    // 打开: the open dialog, exclusive on a plain click, shared with Shift
    // or Ctrl; the right button starts the document manager instead.
    const QStringList exclusive {s("打开记录文件(独占方式)")};
    const QStringList shared {s("打开记录文件(共享方式)")};
    EXPECT_EQ(met(2, 'L'), exclusive);
    EXPECT_EQ(met(2, 'S'), shared);
    EXPECT_EQ(met(2, 'C'), shared);
    EXPECT_EQ(met(2, 'R'), QStringList {});
    EXPECT_EQ(standin::got(m_program, s("docshelf")).value(s("line")).toString(), s(":"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->mainWindow().isEnabled(); }, shelltest::kWaitMs));

    // 保存: a plain click saves in place, every other click is 另存为.
    const QString saver = path + s(".svd");
    ASSERT_TRUE(QFile::remove(saver) || !QFile::exists(saver));
    EXPECT_EQ(met(3, 'L'), QStringList {s("box 保存")});
    EXPECT_TRUE(QFile::exists(saver)) << "saved in place";
    for (char kind : {'S', 'C', 'R'}) {
        const QStringList shown = met(3, kind);
        EXPECT_EQ(shown.size(), 1) << kind;
        EXPECT_TRUE(shown.value(0).contains(s("另存为"))) << kind << shown.join(u',').toStdString();
    }

    // 打印: the print dialog, whatever the click.
    for (char kind : {'L', 'S', 'C', 'R'})
        EXPECT_EQ(met(4, kind), QStringList {s("打印报表")}) << kind;
}

TEST_F(ToolbarButtons, SharedOpeningSwitchTurnsThePlainAndTheShiftedClick)
{
    startOnSavedDocument();
    const QStringList exclusive {s("打开记录文件(独占方式)")};
    const QStringList shared {s("打开记录文件(共享方式)")};
    for (bool on : {false, true}) {
        app->options.flag(velk6::flagOpenShared) = on;
        EXPECT_EQ(met(2, 'L'), on ? shared : exclusive) << on;
        EXPECT_EQ(met(2, 'S'), on ? exclusive : shared) << on;
        EXPECT_EQ(met(2, 'C'), on ? exclusive : shared) << on;
    }
}

TEST_F(ToolbarButtons, AddAndComputeWithEachKindOfClick)
{
    startOnSavedDocument();
    // 添加: a record on the table shown; the right button a new document.
    for (char kind : {'L', 'S', 'C'}) {
        const qsizetype rows = shownKeys(current()).size();
        EXPECT_EQ(met(5, kind), QStringList {}) << kind;
        EXPECT_EQ(shownKeys(current()).size(), rows + 1) << kind;
    }

    // 计算 on the tank details: 自动计算, which computes T1 with its preset
    // scheme, 常用 (the tank's table is missing: its box, whose offer of the
    // record's information is declined); the right button the current
    // scheme, which the new record has none of.
    clickTank(s("T1"));
    for (char kind : {'L', 'S', 'C'}) {
        common::scriptAnswers({common::ScriptedAnswer {2}});
        EXPECT_EQ(met(6, kind), QStringList {s("box 罐明细计算——常用方案")}) << kind;
    }
    common::scriptAnswers({});
    EXPECT_EQ(met(6, 'R'), QStringList {s("box 当前方案")});

    // 计算 on the summary: the choice of 汇总表自动计算; "00" sums nothing and
    // totals nothing, "23" sums the tanks alone and totals the flow meters.
    showTable(0);
    clickCell(current(), shownKeys(current()).indexOf(kBatch) + 1, s("船名"));
    {
        db::Connection conn;
        ASSERT_TRUE(conn.open(slot(k).workPath));
        ASSERT_TRUE(conn.execute(s("update 汇总 set 流量计毛量_t = '7', 流量计净量_t = '6', 流量计毛桶 = '5', 流量计净桶 = '4' "
                                   "where 汇总号 = ?"),
                                 {kBatch}));
    }
    app->options.text(velk6::textSummaryAutoCalc) = s("00");
    EXPECT_EQ(met(6, 'L'), QStringList {s("box 汇总求和")});
    EXPECT_EQ(summaryField(s("罐个数")), QString());
    EXPECT_EQ(summaryField(s("合计毛量_t")), QString());
    app->options.text(velk6::textSummaryAutoCalc) = s("23");
    EXPECT_EQ(met(6, 'R'), QStringList {}) << "the right button computes nothing on the summary";
    EXPECT_EQ(summaryField(s("罐个数")), QString());
    for (char kind : {'L', 'S', 'C'}) {
        // Shift held over the grid frames the current cell: the clerk clicks
        // the batch's row again.
        clickCell(current(), shownKeys(current()).indexOf(kBatch) + 1, s("船名"));
        EXPECT_EQ(met(6, kind), QStringList {s("box 汇总求和")}) << kind;
        EXPECT_EQ(summaryField(s("罐个数")), s("2")) << kind;
        EXPECT_EQ(summaryField(s("管线个数")), QString()) << kind;
        EXPECT_EQ(summaryField(s("合计毛量_t")).toDouble(), 7.0) << kind;
    }

    // The right button on 添加: a new document, current.
    const int before = k;
    EXPECT_EQ(met(5, 'R'), QStringList {});
    EXPECT_NE(app->docTable.currentSlot(), before);
    EXPECT_TRUE(app->docTable.inUse(app->docTable.currentSlot()));
    EXPECT_TRUE(app->docTable.inUse(before));
}

TEST_F(ToolbarButtons, QueryButtonsWithEachKindOfClick)
{
    startOnSavedDocument();
    // 填空: the filter dialog; the right button the custom query.
    for (char kind : {'L', 'S', 'C'}) {
        EXPECT_EQ(met(7, kind), QStringList {}) << kind;
        EXPECT_EQ(shownAside("FormSel"), s("罐明细表 自动筛选条件")) << kind;
    }
    EXPECT_EQ(met(7, 'R'), QStringList {});
    EXPECT_EQ(shownAside("FormSel"), QString());
    EXPECT_EQ(standin::got(m_program, s("sqlbench")).value(s("line")).toString(), s("usercdf.tmp"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->state.toolTasks[velk6::toolSqlbench] == 0; }, shelltest::kWaitMs));

    // 清盘: the filter of the table goes, whatever the click.
    for (char kind : {'L', 'S', 'C', 'R'}) {
        clickTank(s("T1"));
        trigger("qUery_快速筛选(0)");
        ASSERT_EQ(shownKeys(current()).size(), 1) << kind;
        EXPECT_EQ(met(8, kind), QStringList {}) << kind;
        EXPECT_EQ(shownKeys(current()).size(), 2) << kind;
        EXPECT_EQ(slot(k).userFilter, QString()) << kind;
    }

    // 排序: the sort dialog, whatever the click.
    for (char kind : {'L', 'S', 'C', 'R'}) {
        EXPECT_EQ(met(9, kind), QStringList {}) << kind;
        EXPECT_EQ(shownAside("FormSor"), s("罐明细表 排序")) << kind;
    }
}

TEST_F(ToolbarButtons, TableButtonsWithEachKindOfClick)
{
    startOnSavedDocument();
    // 汇总 and the detail tables: the selected batches on a plain click, all
    // batches with Shift, Ctrl or the right button.
    for (int button = 11; button <= 15; ++button)
        for (char kind : {'L', 'S', 'C', 'R'}) {
            showTable(button == 11 ? 1 : 0);
            EXPECT_EQ(met(button, kind), QStringList {}) << button << kind;
            const int detail = button - 11;
            EXPECT_EQ(table(), kind == 'L' ? detail : -detail) << button << kind;
        }
}

// The arrow beside the print button lists the document's own task first,
// then the tasks of the program folder (a name left after ".plan" only);
// an entry chosen prints that task at once, with no dialog.
TEST_F(ToolbarButtons, PrintTasksOfTheDropDown)
{
    for (const char* f : {"批次汇总表.xlsx", "批次汇总表.rdsl"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/") + s(f), programFile(s(f)))) << f;
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/批次汇总.plan"), programFile(s("b.plan"))));
    for (const char* f : {"Ab.plan", "a.plan", ".plan", "c.txt"})
        writeFile(s(f), "x");
    startOnSavedDocument();
    auto* printButton = qobject_cast<QToolButton*>(buttonWidget(4));
    ASSERT_TRUE(printButton);
    auto entries = [&] {
        QStringList texts;
        (void)uitest::useDropDownItem(printButton, [](const QAction*) { return false; }, nullptr, &texts);
        return texts;
    };
    // Opened from its file, the document has no task of its own.
    EXPECT_EQ(entries(), (QStringList {QString(), s("a"), s("Ab"), s("b")}));

    // Its task b, named in the document list, comes first and once: the
    // document opened again from the 文件 menu's list.
    trigger("File_全部关闭");
    ASSERT_FALSE(app->docTable.inUse(k));
    ASSERT_TRUE(documents::setListedPrintTask(QFileInfo(path).absolutePath(), s("工具栏.rcdf"), s("b")));
    QAction* listed = listedDocumentRow(path);
    ASSERT_TRUE(listed) << "the document is not listed in the 文件 menu";
    useItem(listed);
    k = app->docTable.currentSlot();
    ASSERT_EQ(slot(k).fullPath, path);
    EXPECT_EQ(entries(), (QStringList {s("b"), s("a"), s("Ab")}));

    // Choosing b prints it at once on velk6's printer, no dialog shown.
    int jobs = 0;
    app->services.printer = std::make_unique<printtest::JobPrinter>([&](workbook::Workbook&, int, int) {
        ++jobs;
        return QString();
    });
    QStringList dialogs;
    QString why;
    testsupport::whileModal(
        [&] {
            EXPECT_TRUE(uitest::useDropDownItem(printButton, [](const QAction* a) { return a->text() == QStringLiteral("b"); }, &why))
                << why.toStdString();
        },
        [&](QDialog& d) {
            dialogs << d.windowTitle();
            QTest::keyClick(&d, Qt::Key_Escape);
        });
    EXPECT_EQ(dialogs, QStringList {});
    EXPECT_GE(jobs, 1) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(app->state.printTaskChoice, s("b"));
}

} // namespace
