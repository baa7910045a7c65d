// The toolbar and the blink of the scheme warning, on the stand-ins of the
// other subsystems.
#include "shellfixture.h"
#include "tests/common/menuinput.h"

#include "common/showntext.h"
#include "velk6/shell/barstack.h"
#include "velk6/shell/commandstate.h"
#include "platform/winui/widgets/balloontip.h"
#include "platform/winui/widgets/sound.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace shelltest {
namespace {

class Toolbar : public ShellTest {
protected:
    void TearDown() override
    {
        winui::sound::setRecording(false);
        winui::sound::clearPlayed();
        ShellTest::TearDown();
    }
    // A shown main window with a detail view of an open document; every
    // button that may run is enabled.
    velk6::MDIForm1& shownWindow(int currentTable = 1)
    {
        velk6::MDIForm1& form = loadedWindow();
        FakeSlot& s = world.open(1);
        s.currentTable = currentTable;
        s.key = QStringLiteral("240101080000001-0001");
        app->focus.editOrigin = 1;
        app->focus.currentColumn = 3;
        form.Toolbar1->show();
        form.StatusBar1->show();
        form.show();
        velk6::refreshCommands();
        QApplication::processEvents();
        return form;
    }
    QWidget* buttonWidget(int index) { return app->mainWindow().Toolbar1->widgetForAction(app->mainWindow().toolbarButton(index)); }
    // A click of the kind: L plain, S Shift, C Ctrl, R the right button.
    void click(int index, char kind)
    {
        if (kind == 'R') {
            QTest::mouseClick(buttonWidget(index), Qt::RightButton);
        } else {
            // Shift or Ctrl held down through the click.
            const Qt::KeyboardModifiers held = kind == 'S'   ? Qt::ShiftModifier
                                               : kind == 'C' ? Qt::ControlModifier
                                                             : Qt::NoModifier;
            EXPECT_EQ(uitest::clicked(buttonWidget(index), held), QString()) << "button " << index;
        }
        QApplication::processEvents();
    }
    void move(QWidget* w, QPoint at, Qt::MouseButtons buttons = Qt::NoButton)
    {
        QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};

TEST_F(Toolbar, EachKeyWithEachKindOfClick)
{
    struct Case {
        int button;
        int currentTable;
        const char* left;    // plain click
        const char* shift;   // Shift or Ctrl
        const char* right;
    };
    const Case cases[] = {
        {2, 1, "openRecordFile(,1)", "openRecordFile(,2)", ""},
        {3, 1, "saveRequest", "saveAs", "saveAs"},
        {4, 1, "printReport(1,)", "printReport(1,)", "printReport(1,)"},
        {5, 1, "addRecord(0,1)", "addRecord(0,1)", "newDocument"},
        {6, 1, "detailCalc(-1)", "detailCalc(-1)", "detailCalc(0)"},
        {6, 0, "summaryCalc(1,2)", "summaryCalc(1,2)", ""},
        {7, 1, "filterDialog", "filterDialog", "customQuery"},
        {8, 1, "cancelFilter", "cancelFilter", "cancelFilter"},
        {9, 1, "sortDialog", "sortDialog", "sortDialog"},
        {11, 1, "showTable(0)", "showTable(0)", "showTable(0)"},
        {12, 1, "showTable(1)", "showTable(-1)", "showTable(-1)"},
        {13, 1, "showTable(2)", "showTable(-2)", "showTable(-2)"},
        {14, 1, "showTable(3)", "showTable(-3)", "showTable(-3)"},
        {15, 1, "showTable(4)", "showTable(-4)", "showTable(-4)"},
    };
    shownWindow();
    app->options.text(velk6::textSummaryAutoCalc) = QStringLiteral("23");
    for (const Case& c : cases) {
        world.slotTable[1].currentTable = c.currentTable;
        for (char kind : {'L', 'S', 'C', 'R'}) {
            world.log.clear();
            click(c.button, kind);
            const char* expected = kind == 'L' ? c.left : kind == 'R' ? c.right : c.shift;
            const QStringList want = *expected ? QStringList {QString::fromUtf8(expected)} : QStringList {};
            EXPECT_EQ(world.log, want) << "button " << c.button << " table " << c.currentTable << " click " << kind;
            EXPECT_EQ(app->mainWindow().toolbarMouseButton, 0);
        }
    }
    // "00" in 汇总表自动计算 passes -1 and -1.
    app->options.text(velk6::textSummaryAutoCalc) = QStringLiteral("00");
    world.slotTable[1].currentTable = 0;
    world.log.clear();
    click(6, 'L');
    EXPECT_EQ(world.log, QStringList {QStringLiteral("summaryCalc(-1,-1)")});
    // 打开文件 right: the document manager, no open dialog.
    world.log.clear();
    click(2, 'R');
    EXPECT_TRUE(world.log.isEmpty());
    EXPECT_TRUE(boxes().last().contains(QStringLiteral("常用文档管理器"))) << boxes().join(u'\n').toStdString();
}

TEST_F(Toolbar, SharedOpeningSwitchTurnsThePlainAndTheShiftedClick)
{
    shownWindow();
    for (bool shared : {false, true}) {
        app->options.flag(velk6::flagOpenShared) = shared;
        world.log.clear();
        click(2, 'L');
        click(2, 'S');
        click(2, 'C');
        const QString plain = shared ? QStringLiteral("openRecordFile(,2)") : QStringLiteral("openRecordFile(,1)");
        const QString other = shared ? QStringLiteral("openRecordFile(,1)") : QStringLiteral("openRecordFile(,2)");
        EXPECT_EQ(world.log, (QStringList {plain, other, other})) << shared;
    }
}

TEST_F(Toolbar, PrintTasksOfTheDropDown)
{
    shownWindow();
    // The listing of the print dialog's task box: case is ignored in the order.
    for (const char* f : {"b.plan", "Ab.plan", "a.plan", ".plan", "c.txt"})
        writeFile(QString::fromLatin1(f), "x");
    // The arrow beside the print button drops the list down.
    auto* printButton = qobject_cast<QToolButton*>(buttonWidget(4));
    ASSERT_TRUE(printButton);
    auto entries = [&] {
        QStringList texts;
        (void)uitest::useDropDownItem(printButton, [](const QAction*) { return false; }, nullptr, &texts);
        return texts;
    };
    world.printTasks[1] = QStringLiteral("b");
    EXPECT_EQ(entries(), (QStringList {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("Ab")}));
    world.printTasks[1].clear();
    EXPECT_EQ(entries(), (QStringList {QString(), QStringLiteral("a"), QStringLiteral("Ab"), QStringLiteral("b")}));
    // Choosing an entry of the dropped-down list prints it at once.
    world.log.clear();
    QString why;
    EXPECT_TRUE(uitest::useDropDownItem(printButton, [](const QAction* a) { return a->text() == QStringLiteral("b"); }, &why))
        << why.toStdString();
    EXPECT_EQ(world.log, QStringList {QStringLiteral("printReport(0,b)")});
}

} // namespace
} // namespace shelltest
