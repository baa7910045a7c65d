/*
 * Drives a whole velk6 in a private program folder, so that grid tests act through menus, toolbar
 * buttons and mouse clicks and then look at windows, slots and message boxes. SetUp lays out the
 * folder and leaves no application behind; start() must run before a helper that reaches through
 * app. Rows go straight into a slot's working copy over a separate database connection, and the
 * grid shows them only after it has been queried again. Most void helpers use ASSERT macros, which
 * end the helper alone, so the calling test runs on after a failure.
 */
#include "tests/velk6/tablewindow/gridfixture.h"

#include "tests/common/filedialogs.h"
#include "tests/common/menuinput.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "velk6/app/assemble.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/shell/mdiform1.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QToolBar>

namespace gridtest {

namespace {
QString built(const char* name)
{
    return QStringLiteral(VELK_PROGRAM_DIR_BUILD) + QLatin1Char('/') + QString::fromLatin1(name);
}
} // namespace

void GridTest::SetUp()
{
    // The base fixture goes first because the paths used below come from it. app is then emptied,
    // so that the program files are in place before start() builds the application.
    ShellTest::SetUp();
    app.reset();
    docs = m_dir.filePath(QStringLiteral("docs"));
    QDir().mkpath(docs);
    writeProgramFiles();
    // QFile::copy does not overwrite, so a file of the same name already in the folder makes this
    // fail.
    ASSERT_TRUE(QFile::copy(built("rcdf.modl"), programFile(QStringLiteral("rcdf.modl"))));
    ASSERT_TRUE(QFile::copy(built("gaugetab.so"), programFile(QStringLiteral("gaugetab.so"))));
    useStandIn("docwarden");
}

void GridTest::TearDown()
{
    ShellTest::TearDown();
}

void GridTest::start()
{
    app = std::make_unique<velk6::Velk6App>();
    velk6::assembleVelk6(*app);
    ASSERT_EQ(app->Main({QStringLiteral("velk6")}), velk6::Velk6App::Start::Running);
}

void GridTest::useStandIn(const char* tool)
{
    // QFile::link fails when the link name is taken, so the old entry goes first. The result of
    // remove is ignored because there may be nothing to remove.
    const QString program = programFile(QString::fromLatin1(tool));
    QFile::remove(program);
    ASSERT_TRUE(QFile::link(QStringLiteral(VELK_STANDIN), program)) << tool;
}

void GridTest::trigger(const char* name)
{
    useItem(name);
}

// Each bar's menu item is triggered only while its action is unchecked, and twice at most: a bar
// already shown is not toggled away, and one that stays unchecked cannot loop forever.
void GridTest::showWindow()
{
    velk6::MDIForm1& form = app->mainWindow();
    form.show();
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();
    // An empty placement text reads as hidden first: the bars are shown
    // through the 视图 menu, as a user shows them.
    for (const char* bar : {"View_记录清单", "View_编辑栏"})
        for (int i = 0; i < 2 && !form.action(QString::fromUtf8(bar))->isChecked(); ++i)
            trigger(bar);
}

void GridTest::clickCell(tablewindow::Form12* w, qint64 row, const QString& column, bool movePointer)
{
    tablewindow::GridView* v = w->DataGrid1->split(0);
    const int col = w->DataGrid1->columnIndex(column);
    ASSERT_GE(col, 0) << column.toStdString();
    // The model counts rows from 0, so row 3 is model row 2. Nothing here scrolls: the cell has to
    // be in view in split 0 for the click to land on it.
    const QPoint p = v->visualRect(w->DataGrid1->model()->index(int(row - 1), col)).center();
    if (movePointer)
        QTest::mouseMove(v->viewport(), p);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, p);
    QApplication::processEvents();
}

void GridTest::clickCell(tablewindow::Form12* w, qint64 row, int col, Qt::KeyboardModifiers held)
{
    tablewindow::GridView* v = w->DataGrid1->split(0);
    const QPoint p = v->visualRect(w->DataGrid1->model()->index(int(row - 1), col)).center();
    // A named local lasts to the end of the function and so spans both the click and the event
    // processing; an unnamed temporary would be gone before the click.
    uitest::HeldKeys keys(held, v);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, held, p);
    QApplication::processEvents();
}

void GridTest::clickRowHeader(tablewindow::Form12* w, qint64 row, Qt::KeyboardModifiers held)
{
    QHeaderView* h = w->DataGrid1->split(0)->verticalHeader();
    // Middle of the section in viewport coordinates: a section at 40 with a height of 20 gives 50.
    const int y = h->sectionViewportPosition(int(row - 1)) + h->sectionSize(int(row - 1)) / 2;
    uitest::HeldKeys keys(held, h);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, held, QPoint(h->width() / 2, y));
    QApplication::processEvents();
}

// Searches toolbar positions 2 to 17 for the action whose object name is the key, skipping
// positions without an action. A disabled button fails the test at once, as does a key that is not
// found.
void GridTest::clickButton(const char* key)
{
    velk6::MDIForm1& form = app->mainWindow();
    for (int i = 2; i <= 17; ++i)
        if (QAction* b = form.toolbarButton(i); b && b->objectName() == QString::fromUtf8(key)) {
            QWidget* tool = form.Toolbar1->widgetForAction(b);
            ASSERT_TRUE(tool && b->isEnabled()) << key;
            QTest::mouseClick(tool, Qt::LeftButton);
            QApplication::processEvents();
            return;
        }
    FAIL() << key;
}

void GridTest::showTable(int table)
{
    static const char* const keys[] = {"汇总", "罐明细", "管线明细", "流量计明细", "车船明细"};
    // Keeps the index within the five keys for either sign; -2, for example, right-clicks keys[2],
    // 管线明细.
    ASSERT_LE(std::abs(table), 4) << table;
    if (table >= 0) {
        clickButton(keys[table]);
        return;
    }
    velk6::MDIForm1& form = app->mainWindow();
    // A toolbar counts as visible only when its window is shown too, so the window comes first and
    // the toolbar's own menu item is tried after that.
    if (!form.Toolbar1->isVisible())
        showWindow();
    for (int i = 0; i < 2 && !form.Toolbar1->isVisible(); ++i)
        trigger("View_工具栏");
    for (int i = 2; i <= 17; ++i)
        if (QAction* b = form.toolbarButton(i); b && b->objectName() == QString::fromUtf8(keys[-table])) {
            QWidget* tool = form.Toolbar1->widgetForAction(b);
            ASSERT_TRUE(tool && tool->isVisible() && b->isEnabled()) << keys[-table];
            QTest::mouseMove(tool, tool->rect().center());
            QTest::mouseClick(tool, Qt::RightButton, {}, tool->rect().center());
            QApplication::processEvents();
            return;
        }
    FAIL() << keys[-table];
}

void GridTest::loginAs(QChar letter)
{
    // Kept from before the command, so that the wait below watches the slot the login was meant
    // for.
    const int cur = app->docTable.currentSlot();
    ASSERT_GT(cur, 0);
    // "2": a verification's reply, which leaves the switch as it was; the
    // administrator table comes back as it went.
    QJsonObject reply;
    reply[QStringLiteral("mode")] = QStringLiteral("reply");
    // The literal is split because a hex escape takes every hex digit that follows: "\x082" would
    // be read as one character, not as \x08 and then "2".
    reply[QStringLiteral("reply")] = QStringLiteral("\x08" "2") + letter + app->options.text(velk6::textAdministrators);
    writeFile(QStringLiteral("docwarden.reply"), QJsonDocument(reply).toJson());
    trigger("File_管理员");
    // Processes events for up to 20 seconds until no docwarden task is left, the main window is
    // enabled again and the slot carries the letter. Going on earlier could send clicks to a
    // disabled window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->state.toolTasks[velk6::toolDocwarden] == 0 && app->mainWindow().isEnabled()
                                             && slot(cur).adminLetter == letter; }, 20000))
        << "docwarden's reply was not taken";
    QApplication::processEvents();
}

QLineEdit* GridTest::startFunctionEdit()
{
    // Answers are queued before the command that asks for them. 3 rows of 7 columns make 21 items,
    // hence Text1(21); the empty list afterwards drops any answer left over.
    common::scriptAnswers({common::ScriptedAnswer {1, QStringLiteral("3")}});
    trigger("View_行数设定");
    common::scriptAnswers({common::ScriptedAnswer {1, QStringLiteral("7")}});
    trigger("View_列数设定");
    common::scriptAnswers({});
    auto* cell = app->mainWindow().findChild<QLineEdit*>(QStringLiteral("Text1(21)"));
    if (!cell)
        return nullptr;
    QTest::mouseClick(cell, Qt::LeftButton);
    cell->setFocus();
    app->mainWindow().setPanelText(5, QString());
    QTest::keyClick(cell, Qt::Key_Equal);
    QApplication::processEvents();
    return cell;
}

// Returns the window of whichever slot is current after the command, so a test with another
// document already open should compare the two.
tablewindow::Form12* GridTest::newDocument()
{
    trigger("File_新建new");
    return current();
}

tablewindow::Form12* GridTest::newDocumentWithBatch(const QString& key, const QString& end, const QString& ship)
{
    tablewindow::Form12* w = newDocument();
    if (!w)
        return nullptr;
    // Works on slot 1, so the new document has to be the one in that slot. The checks are EXPECT
    // because ASSERT cannot be used in a function that returns a value. The template's own rows
    // are deleted before the batch is added.
    db::Connection conn;
    EXPECT_TRUE(conn.open(slot(1).workPath));
    EXPECT_TRUE(conn.execute(QStringLiteral("delete from 汇总")));
    addBatch(1, key, end, ship);
    return w;
}

QString GridTest::saveAsAndClose(const QString& name)
{
    const QString doc = docs + QLatin1Char('/') + name;
    // Exactly one file dialog must have been answered. The file is checked before the window
    // closes, and the boxes shown so far are printed if it is missing.
    EXPECT_EQ(testsupport::answeringFileDialogs({doc}, [&] { trigger("File_另存为"); }).size(), 1);
    EXPECT_TRUE(QFile::exists(doc)) << boxes().join(u'\n').toStdString();
    EXPECT_TRUE(app->records().closeWindow(app->docTable.currentSlot()));
    QApplication::processEvents();
    common::scriptAnswers({});   // the save's own boxes are not the test's
    return doc;
}

tablewindow::Form12* GridTest::open(const QString& path)
{
    app->records().openRecordFile(path, 1);
    QApplication::processEvents();
    return current();
}

tablewindow::Form12* GridTest::window(int k) const
{
    // qobject_cast yields nullptr when the slot's window is missing or is not a Form12.
    return qobject_cast<tablewindow::Form12*>(app->records().window(k));
}

tablewindow::GridWindows& GridTest::grids() const
{
    // The static_cast is not checked at run time: it relies on services.grid holding a
    // GridWindows.
    return *static_cast<tablewindow::GridWindows*>(app->services.grid.get());
}

documents::DocSlot& GridTest::slot(int k) const { return app->docTable.slot(k); }

void GridTest::insert(int k, const QString& table, const QStringList& columns, const QVariantList& values)
{
    db::Connection conn;
    ASSERT_TRUE(conn.open(slot(k).workPath));
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    // Two columns a and b give "insert into t (a,b) values (?,?)". Table and column names go into
    // the text as they are, while the values are bound in order, so both lists need the same
    // length.
    const auto n = conn.execute(QStringLiteral("insert into ") + table + QStringLiteral(" (") + columns.join(u',')
                                    + QStringLiteral(") values (") + marks.join(u',') + u')',
                                values);
    ASSERT_TRUE(n) << n.error().description.toStdString();
}

// end fills both 开始时间 and 结束时间, so the batch has no duration; product and net amount are fixed.
void GridTest::addBatch(int k, const QString& key, const QString& end, const QString& ship, const QString& movement)
{
    insert(k, QStringLiteral("汇总"),
           {QStringLiteral("汇总号"), QStringLiteral("★"), QStringLiteral("开始时间"), QStringLiteral("结束时间"),
            QStringLiteral("船名"), QStringLiteral("动向"), QStringLiteral("品名"), QStringLiteral("合计净量_t")},
           {key, QStringLiteral(""), end, end, ship, movement, QStringLiteral("柴油"), QStringLiteral("12.5")});
}

// A null mark becomes an empty string before it is bound, and vessel is written to 品名. All rows
// get the same time, so 时间 cannot tell them apart.
void GridTest::addDetail(int k, const QString& table, const QString& key, const QString& mark, const QString& vessel)
{
    insert(k, table, {QStringLiteral("明细号"), QStringLiteral("★"), QStringLiteral("时间"), QStringLiteral("品名")},
           {key, mark.isNull() ? QStringLiteral("") : mark, QStringLiteral("2008-5-1 8:00:00"), vessel});
}

QStringList GridTest::shownKeys(tablewindow::Form12* w) const
{
    QStringList keys;
    // Records count from 1 but columns from 0; an empty grid gives an empty list.
    for (qint64 r = 1; r <= w->DataGrid1->recordCount(); ++r)
        keys << w->DataGrid1->cellText(r, 0);
    return keys;
}

QStringList GridTest::boxTitles() const
{
    QStringList out;
    for (const common::ShownBox& b : common::shownBoxes())
        out << b.title;
    return out;
}

} // namespace gridtest
