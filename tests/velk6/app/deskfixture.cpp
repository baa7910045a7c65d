/*
 * Starts the application on a prepared program folder and works its main window with simulated
 * mouse and key events. SetUp fills the folder and startAt builds and shows the application on it;
 * the menu methods reach the window through form(), so app must be set before they run. Menu paths
 * go through openMenus, which signals failure by returning fewer menus than it was given.
 * tankDocument joins these steps, writing rows through its own database connection and then
 * requerying the grid.
 */
#include "tests/velk6/app/deskfixture.h"

#include "tests/velk6/computation/tankrecord.h"
#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "velk6/app/assemble.h"
#include "velk6/program/docslot.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/recordgrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace desktest {

QString u8(const char* s) { return QString::fromUtf8(s); }

void Desk::SetUp()
{
    GridTest::SetUp();
    // A fatal failure in the base only returns from the base's SetUp, so it has to be checked
    // here.
    if (HasFatalFailure())
        return;
    ASSERT_EQ(tanktest::copyShippedTankFiles(m_program), QString());
    for (const char* name : {"Options0.dat", "gxdat.dat"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/") + u8(name), programFile(u8(name)))) << name;
    ASSERT_TRUE(QFile::copy(programFile(u8("Options0.dat")), programFile(u8("Options.dat"))));
}

void Desk::startAt(QSize screen)
{
    app = std::make_unique<velk6::Velk6App>();
    velk6::assembleVelk6(*app);
    ASSERT_EQ(app->Main({QStringLiteral("velk6")}), velk6::Velk6App::Start::Running);
    app->setCapacityTableLibrary(std::make_unique<tanktest::DemoTables>(programFile(QStringLiteral("tkdt6.tkb"))));
    QGuiApplication::clipboard()->clear();
    // Leaves a maximized state first, so that the geometry set next takes effect.
    form().showNormal();
    form().setGeometry(QRect(QPoint(0, 0), screen));
    form().show();
    QApplication::setActiveWindow(&form());
    QApplication::processEvents();
}

velk6::MDIForm1& Desk::form() const { return app->mainWindow(); }

namespace {

// Opens the menus of the path with the mouse; the last menu stays open.
QList<QMenu*> openMenus(velk6::MDIForm1& form, const QList<const char*>& menus)
{
    // Holds the menus opened so far, outermost first; a caller detects a failure by comparing its
    // size with the path's.
    QList<QMenu*> open;
    QMenuBar* bar = form.menuBar();
    for (const char* name : menus) {
        QMenu* m = form.menu(u8(name));
        if (!m)
            return open;
        if (open.isEmpty())
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(m->menuAction()).center());
        else
            QTest::mouseClick(open.last(), Qt::LeftButton, {}, open.last()->actionGeometry(m->menuAction()).center());
        // A submenu opens after the menu's short delay, on its timer.
        if (!QTest::qWaitFor([m] { return m->isVisible(); }, 20000))
            return open;
        open << m;
    }
    return open;
}

void closeMenus(QList<QMenu*> open)
{
    while (!open.isEmpty()) {
        // Innermost first, since Escape closes one menu level at a time.
        QMenu* m = open.takeLast();
        if (m->isVisible())
            QTest::keyClick(m, Qt::Key_Escape);
        QApplication::processEvents();
    }
}

} // namespace

void Desk::pick(std::initializer_list<const char*> path)
{
    QList<const char*> menus(path);
    // The path needs at least two names: the item is taken off here, and the click below lands in
    // the last open menu.
    const char* item = menus.takeLast();
    const QList<QMenu*> open = openMenus(form(), menus);
    // The number of opened menus is also the index of the one that failed: with one of two open,
    // value(1) names the second.
    ASSERT_EQ(open.size(), menus.size()) << "menu " << menus.value(open.size()) << " did not open";
    QAction* a = form().action(u8(item));
    ASSERT_TRUE(a) << item;
    if (!a->isEnabled()) {
        closeMenus(open);
        FAIL() << item << " is disabled";
    }
    QTest::mouseClick(open.last(), Qt::LeftButton, {}, open.last()->actionGeometry(a).center());
    QApplication::processEvents();
}

bool Desk::enabledInMenu(std::initializer_list<const char*> path)
{
    QList<const char*> menus(path);
    const char* item = menus.takeLast();
    const QList<QMenu*> open = openMenus(form(), menus);
    QAction* a = form().action(u8(item));
    // Read while the menus are still open; a menu that did not open or an unknown item also gives
    // false.
    const bool enabled = open.size() == menus.size() && a && a->isEnabled();
    closeMenus(open);
    return enabled;
}

tablewindow::Form12* Desk::tankDocument(const QList<QStringList>& rows)
{
    pick({"File_文件", "File_新建new"});
    tablewindow::Form12* w = current();
    if (!w)
        return nullptr;
    // Writes to slot 1, so the new document must be the one in that slot.
    db::Connection conn;
    EXPECT_TRUE(conn.open(slot(1).workPath));
    EXPECT_TRUE(conn.execute(QStringLiteral("delete from 汇总")));
    addBatch(1, batch, QStringLiteral("2024-6-1 8:00:00"), QStringLiteral("长江1"));
    for (const QStringList& r : rows) {
        // Each row needs at least four entries.
        const tanktest::TankRecord t = tanktest::tankRecord(r[0], r[1], r[2], r[3]);
        insert(1, u8("罐明细"), t.names, t.values);
    }
    EXPECT_EQ(w->requeryTable(), 0);
    common::scriptAnswers({});
    pick({"qUery_查看", "qUery_汇总表"});
    // Selects the batch before its details are opened.
    clickCell(w, rowOf(w, batch), u8("船名"));
    pick({"qUery_查看", "qUery_明细表", "qUery_汇总明细(1)"});
    return w;
}

void Desk::clickInto(QWidget* w)
{
    QApplication::setActiveWindow(&form());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    QApplication::processEvents();
}

void Desk::press(Qt::Key key, Qt::KeyboardModifiers mods)
{
    QWidget* at = QApplication::focusWidget();
    ASSERT_TRUE(at) << "no focus for the key";
    QTest::keyClick(at, key, mods);
    QApplication::processEvents();
}

// Rows count from 1: a key at index 2 gives row 3, and a missing key gives 0.
qint64 Desk::rowOf(tablewindow::Form12* w, const QString& key) const { return shownKeys(w).indexOf(key) + 1; }

void Desk::clickCell(tablewindow::Form12* w, qint64 row, const QString& column)
{
    tablewindow::GridView* v = w->DataGrid1->split(0);
    const int col = w->DataGrid1->columnIndex(column);
    // Scrolling comes first because visualRect depends on the scroll position, and the click needs
    // a point inside the viewport.
    v->scrollTo(w->DataGrid1->model()->index(int(row - 1), col));
    const QPoint p = v->visualRect(w->DataGrid1->model()->index(int(row - 1), col)).center();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, p);
    QApplication::processEvents();
}

QString Desk::stored(const QString& table, const QString& key, const QString& column) const
{
    db::Connection conn;
    EXPECT_TRUE(conn.open(slot(app->docTable.currentSlot()).workPath, db::Connection::Mode::ReadOnly));
    const QString keyColumn = table == u8("汇总") ? u8("汇总号") : u8("明细号");
    const auto v = conn.scalar(QStringLiteral("select [%1] from %2 where %3 = ?").arg(column, table, keyColumn), {key});
    return v ? (v->isNull() ? QString() : v->toString()) : u8("<none>");
}

void Desk::withRealBoxes(const std::function<void()>& act, const std::function<void(QWidget* box)>& onBox)
{
    common::clearScript();
    QTimer watch;
    watch.setInterval(10);
    // The timer fires in the event loop a box runs inside act, which is how a blocking box gets
    // answered.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            // Stopped while onBox runs, because its key events may let the timer fire again for
            // the same box. A box left open is reported again after the restart.
            watch.stop();
            onBox(box);
            watch.start();
        }
    });
    watch.start();
    act();
    watch.stop();
    // Puts an empty script back in place; answers scripted before the call are not restored.
    common::scriptAnswers({});
}

} // namespace desktest
