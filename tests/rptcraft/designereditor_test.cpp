// The instruction editor and the filter builder opened from the designer:
// capture from the report's workbook window, the record document's rows in
// the preview, and the keep-on-top switches of the 窗口 menu.
#include "designerfixture.h"

#include "rptcraft/filterbuilder.h"
#include "rptcraft/instructioneditor.h"
#include "rptcraft/picker/recordsetmodel.h"
#include "rptcraft/scripteditor/workbookwindow.h"
#include "platform/db/recordset.h"
#include "platform/workbook_ui/sheetview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTest>

using namespace rptcraft;
using designertest::DesignerTest;

namespace {

// Helpers that work the editor and the builder as a user would, finding most buttons by their
// caption. The uitest calls return an empty string on success and otherwise a reason, so comparing
// with QString() prints that reason when a step fails.
class RptcraftDesignerEditor : public DesignerTest {
protected:
    // An instruction on `table`.`field` with the filter, on sheet 日报 A1.
    static QString sourced(const QString& table, const QString& field, const QString& filter)
    {
        // Starts with kFieldCount empty strings, so a position not set below is still joined as an
        // empty field and the later ones keep their places.
        QStringList f(reportscript::kFieldCount);
        f[0] = QStringLiteral("日报");
        f[1] = QStringLiteral("A1");
        f[2] = table;
        f[3] = field;
        f[4] = QStringLiteral("*");
        f[7] = filter;
        f[11] = QStringLiteral("批注：");
        f[12] = QStringLiteral("注释：");
        return reportscript::joinInstruction(QChar(' '), f);
    }
    // 修改当前行 on line `row`; the editor it opened.
    static InstructionEditor* edit(DesignerWindow& w, int row)
    {
        // Drops the selection left by an earlier step, so the command works on the given row
        // alone.
        w.lines().clearSelection();
        w.lines().setCurrent(row);
        use(w, "修改");
        // The result is null when no editor is open, which is why callers assert it before use.
        return qobject_cast<InstructionEditor*>(w.windows().window(DesignerWindows::Editor));
    }
    static FilterBuilder* openBuilder(InstructionEditor* editor)
    {
        // Returns the builder found among the editor's children, or null if none opened. The
        // lookup also shows that the builder belongs to the editor, which matters when the editor
        // is closed first.
        for (QPushButton* b : editor->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("编辑(&E)")) {
                EXPECT_EQ(uitest::clicked(b), QString());   // on its page, its tab clicked first
            }
        return editor->findChild<FilterBuilder*>();
    }
    static void fill(QWidget* box, const QString& text) { EXPECT_EQ(uitest::filledIn(box, text), QString()); }
    static void tick(QAbstractButton* box, bool on) { EXPECT_EQ(uitest::ticked(box, on), QString()); }
    // 查看 of the builder clicked.
    static void viewRecords(FilterBuilder* builder)
    {
        // Stops at the first button with the caption. A missing button is recorded as a failure
        // but does not end the test, so the checks after the call still run.
        for (QPushButton* b : builder->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("查看(&V)")) {
                EXPECT_EQ(uitest::clicked(b), QString());
                return;
            }
        ADD_FAILURE() << "no 查看";
    }
    static void grab(QWidget* w, const char* name)
    {
        // Without the variable this does nothing, so the pictures are made only on request.
        const QString dir = qEnvironmentVariable("VELK_GRAB_DIR");
        if (!dir.isEmpty())
            w->grab().save(dir + QLatin1Char('/') + QLatin1String(name));
    }
};

} // namespace

TEST_F(RptcraftDesignerEditor, CaptureFollowsTheWorkbookWindowsSheetCellAndComment)
{
    const QString base = program.path() + QStringLiteral("/日报");
    // The first instruction points at the second sheet, so capture has to change sheets to reach
    // its cell.
    writePair(base, {instruction(' ', QStringLiteral("附表"), QStringLiteral("B3")), QString()},
              {QStringLiteral("日报"), QStringLiteral("附表")});
    DesignerWindow w;
    ASSERT_TRUE(w.start(*parseDesignerArgs(arg1(base))));
    WorkbookWindow* book = w.workbookWindow();
    ASSERT_TRUE(book && book->book());
    // The comment is put straight into the workbook the window has open, not into the file, so the
    // capture must read it from there.
    book->book()->sheet(1).setComment(3, 2, {QStringLiteral("设计"), QStringLiteral("液位"), false});
    workbook_ui::SheetView* view = book->view();
    // Starts on the other sheet, so that the switch to 附表 after ticking is a real change and not
    // the place the view already had.
    view->setCurrentSheet(0);

    InstructionEditor* editor = edit(w, 0);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(w.action(QStringLiteral("显示编辑窗口"))->isEnabled());
    // ticking activates the line's sheet and cell, and the boxes follow
    tick(editor->captureBox(), true);
    EXPECT_EQ(view->currentSheet(), 1);
    // B3 counted from zero is row 2, column 1.
    EXPECT_EQ(view->activeCell(), (workbook::CellAddress{2, 1}));
    EXPECT_EQ(editor->sheetBox()->text(), QStringLiteral("附表"));
    EXPECT_EQ(editor->cellBox()->text(), QStringLiteral("B3"));

    struct Case {
        int sheet, row, col;
        const char *sheetName, *cell, *note;
    };
    // The cells cover one- and two-letter columns: AB is 1*26+2 = 28, index 27, and IV is 9*26+22
    // = 256, index 255. C4 comes back last, so its comment must return after two cells without
    // one, and the boxes are left at C4 for the next step.
    for (const Case& c : {Case{1, 3, 2, "附表", "C4", "液位"}, Case{0, 11, 27, "日报", "AB12", ""},
                          Case{0, 0, 255, "日报", "IV1", ""}, Case{1, 3, 2, "附表", "C4", "液位"}}) {
        // Known text is put in first. A cell without a comment must then empty the box, so an
        // update that merely skipped it would leave "typed" behind and fail.
        fill(editor->noteBox(), QStringLiteral("typed"));
        view->selectCell(c.sheet, {c.row, c.col});
        EXPECT_EQ(editor->sheetBox()->text(), QString::fromUtf8(c.sheetName));
        EXPECT_EQ(editor->cellBox()->text(), QString::fromUtf8(c.cell));
        EXPECT_EQ(editor->noteBox()->text(), QString::fromUtf8(c.note)) << c.cell;
    }
    grab(editor, "editor-capture.png");

    // cleared, the boxes keep what they have
    tick(editor->captureBox(), false);
    // Moves the view to A1 of 日报 while capture is off. C4 staying in the box shows that the editor
    // no longer listens, and the view is now placed for the step below.
    view->selectCell(0, {0, 0});
    EXPECT_EQ(editor->cellBox()->text(), QStringLiteral("C4"));

    // a sheet name that matches no sheet activates nothing and still captures
    fill(editor->sheetBox(), QStringLiteral("无此表"));
    fill(editor->cellBox(), QStringLiteral("D9"));
    tick(editor->captureBox(), true);
    EXPECT_EQ(view->currentSheet(), 0);
    // The unknown name is replaced by that of the sheet in view, while the cell box ends at D9 and
    // not at A1, where the view stood before the tick.
    EXPECT_EQ(editor->sheetBox()->text(), QStringLiteral("日报"));
    EXPECT_EQ(editor->cellBox()->text(), QStringLiteral("D9"));

    // 编辑(&E) ends capture mode before the builder opens
    openBuilder(editor);
    // The builder was opened through its button, and the tick is gone without anyone clearing it.
    // The selection after it confirms that the boxes have stopped following too.
    EXPECT_FALSE(editor->captureBox()->isChecked());
    view->selectCell(0, {1, 1});
    EXPECT_EQ(editor->cellBox()->text(), QStringLiteral("D9"));
    editor->close();
    EXPECT_FALSE(w.windows().windowOpenFlags(DesignerWindows::Editor));
    EXPECT_FALSE(w.action(QStringLiteral("显示编辑窗口"))->isEnabled());
    w.close();
}

TEST_F(RptcraftDesignerEditor, CaptureWithoutAReportChangesNothing)
{
    DesignerWindow w;
    // The lines are set directly and start is not called, so the designer has no report and no
    // workbook window to capture from. Sheet, cell and note must all survive the tick.
    w.lines().setLines({instruction(' ', QStringLiteral("日报"), QStringLiteral("B2"), QStringLiteral("旧"))});
    InstructionEditor* editor = edit(w, 0);
    ASSERT_TRUE(editor);
    tick(editor->captureBox(), true);
    EXPECT_EQ(editor->sheetBox()->text(), QStringLiteral("日报"));
    EXPECT_EQ(editor->cellBox()->text(), QStringLiteral("B2"));
    EXPECT_EQ(editor->noteBox()->text(), QStringLiteral("旧"));
    editor->close();
}

TEST_F(RptcraftDesignerEditor, ViewShowsTheOpenDocumentsRowsFromTheDesignersCopy)
{
    // Three of the four rows are for tank 1#罐 and one of those is marked 作废, so the filter typed
    // later leaves B1-1 and B3-1. B3-1 has a null level, which tests how the preview shows null.
    const QString doc = makeDocument(
        QStringLiteral("二月.rcdf"),
        {QStringLiteral("insert into 罐明细 (明细号, 罐号, 液位_m, ★) values ('B1-1', '1#罐', 1.5, '')"),
         QStringLiteral("insert into 罐明细 (明细号, 罐号, 液位_m, ★) values ('B1-2', '2#罐', 2.5, '')"),
         QStringLiteral("insert into 罐明细 (明细号, 罐号, 液位_m, ★) values ('B2-1', '1#罐', 3.5, '作废')"),
         QStringLiteral("insert into 罐明细 (明细号, 罐号, 液位_m, ★) values ('B3-1', '1#罐', null, '')")});
    const QString base = program.path() + QStringLiteral("/日报");
    // The stored filter names only the tank. The fuller condition is typed over it in the builder,
    // so a preview still using the stored one would show three rows.
    writePair(base, {sourced(QStringLiteral("罐明细"), QStringLiteral("液位_m"), QStringLiteral("罐号 = '1#罐'")),
                     QString()});
    DesignerWindow w;
    // Character 2 separates the report's path from the document's in the single argument.
    ASSERT_TRUE(w.start(*parseDesignerArgs(arg1(base) + QChar(2) + doc)));
    InstructionEditor* editor = edit(w, 0);
    ASSERT_TRUE(editor);
    // the field list comes from the designer's own template copy
    EXPECT_GE(editor->fieldBox()->findText(QStringLiteral("液位_m")), 0);
    // Joining the names checks two things at once: with no copy the string is empty, and with two
    // it contains a bar, so it equals the expected name only when exactly one copy is there.
    const QString copies = QDir(program.path()).entryList({QStringLiteral("rcdf.modl*.tmp")}).join(u'|');
    EXPECT_EQ(copies, QFileInfo(TemplateCopy::copyPathFor(program.path())).fileName());

    FilterBuilder* builder = openBuilder(editor);
    ASSERT_TRUE(builder);
    EXPECT_TRUE(w.action(QStringLiteral("显示筛选窗口"))->isEnabled());
    // The builder takes conditions in its own words. 并且 and 非 ≈ correspond to "and" and "not like"
    // in the SQL used for the comparison below.
    ASSERT_EQ(uitest::typedOver(builder->editBox(), QStringLiteral("罐号 = '1#罐' 并且 ★ 非 ≈ '%作废%'")), QString());
    fill(builder->sortBox(0), QStringLiteral("明细号"));
    tick(builder->descending(0), true);
    viewRecords(builder);
    reportpick::PreviewGrid* grid = builder->previewGrid();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->windowTitle(), QStringLiteral("筛选自< ") + doc + QStringLiteral(" >"));
    EXPECT_TRUE(w.windows().windowOpenFlags(DesignerWindows::Preview));
    EXPECT_TRUE(w.action(QStringLiteral("显示预览窗口"))->isEnabled());

    db::Connection independent;
    // A second connection reads the .tmp file beside the document, so the expected rows do not
    // come through the grid's own model. It is opened read-only and cannot change what the
    // designer is showing.
    ASSERT_TRUE(independent.open(doc + QStringLiteral(".tmp"), db::Connection::Mode::ReadOnly).ok());
    db::Recordset check;
    ASSERT_TRUE(check.open(independent, QStringLiteral("select * from 罐明细 where 罐号 = '1#罐' and ★ not like '%作废%' "
                                                       "order by 明细号 desc"))
                    .ok());
    const QAbstractItemModel* model = grid->model();
    ASSERT_EQ(model->columnCount(), check.fieldCount());
    int row = 0;
    // Walks the records and the grid's rows together. The order is part of the check, as both
    // sides sort 明细号 downwards, giving B3-1 and then B1-1. The ASSERT ends the test if the grid
    // runs out of rows first.
    for (; !check.eof(); (void)check.moveNext(), ++row) {
        ASSERT_LT(row, model->rowCount());
        for (int c = 0; c < check.fieldCount(); ++c) {
            const QVariant v = check.field(c).value();
            // A null field has to appear as empty text in the grid.
            EXPECT_EQ(model->data(model->index(row, c)).toString(), v.isNull() ? QString() : v.toString())
                << row << "," << c;
        }
    }
    // The fixed number guards against an empty result on both sides, which would pass the loop
    // without comparing anything.
    EXPECT_EQ(row, 2);
    EXPECT_EQ(model->rowCount(), row);
    // A maximised window would not keep the size given next, so it is put back to normal first.
    grid->setWindowState(Qt::WindowNoState);
    grid->resize(700, 200);
    grab(grid, "designer-preview.png");

    // 预览窗口保持可见 keeps the grid on top, also when it opens again
    QAction* previewItem = w.action(QStringLiteral("显示预览窗口"));
    use(w, previewItem);
    EXPECT_TRUE(previewItem->isChecked());
    // The flags are numbered by window: in these tests 0 is the main window, 1 the editor, 2 the
    // builder and 3 the preview.
    EXPECT_TRUE(w.windows().keepVisibleFlags(3));
    EXPECT_TRUE(DesignerWindows::onTop(grid));
    grid->close();
    viewRecords(builder);
    // The same grid pointer is used after closing and viewing again, so close hides the grid and
    // does not delete it. The kept flag has to be applied once more when it reappears.
    EXPECT_TRUE(DesignerWindows::onTop(grid));
    use(w, previewItem);
    EXPECT_FALSE(DesignerWindows::onTop(grid));
    EXPECT_FALSE(previewItem->isChecked());
    grid->close();
    EXPECT_FALSE(w.windows().windowOpenFlags(DesignerWindows::Preview));
    EXPECT_FALSE(w.action(QStringLiteral("显示预览窗口"))->isEnabled());
    // closing the designer closes the editor and its builder with it
    viewRecords(builder);
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.windows().windowOpenFlags(DesignerWindows::Preview));
    EXPECT_FALSE(w.windows().windowOpenFlags(DesignerWindows::Builder));
    EXPECT_FALSE(w.windows().windowOpenFlags(DesignerWindows::Editor));
    EXPECT_FALSE(w.action(QStringLiteral("显示筛选窗口"))->isEnabled());
}

TEST_F(RptcraftDesignerEditor, KeepOnTopItemsFollowTheWindowsAndTheirBoxes)
{
    DesignerWindow w;
    // One empty line is enough for the editor to have a row to open.
    w.lines().setLines({QString()});
    const char* items[] = {"显示编辑窗口", "显示筛选窗口", "显示预览窗口"};
    for (const char* name : items) {
        QAction* a = w.action(QString::fromUtf8(name));
        EXPECT_FALSE(a->isEnabled()) << name;
        EXPECT_FALSE(a->isChecked()) << name;
    }
    InstructionEditor* editor = edit(w, 0);
    ASSERT_TRUE(editor);
    QAction* editItem = w.action(QStringLiteral("显示编辑窗口"));
    QAction* builderItem = w.action(QStringLiteral("显示筛选窗口"));
    EXPECT_TRUE(editItem->isEnabled());
    EXPECT_FALSE(builderItem->isEnabled());

    // the menu item ticks the editor's box, whose handler sets the hint
    use(w, editItem);
    EXPECT_TRUE(editItem->isChecked());
    EXPECT_TRUE(editor->keepVisibleBox()->isChecked());
    EXPECT_TRUE(w.windows().keepVisibleFlags(1));
    EXPECT_TRUE(DesignerWindows::onTop(editor));
    EXPECT_TRUE(editor->isVisible());

    // the builder opens ticked while the editor is kept on top
    FilterBuilder* builder = openBuilder(editor);
    ASSERT_TRUE(builder);
    EXPECT_TRUE(builder->keepVisibleBox()->isChecked());
    EXPECT_TRUE(DesignerWindows::onTop(builder));
    EXPECT_TRUE(builderItem->isEnabled());
    EXPECT_TRUE(builderItem->isChecked());
    grab(builder, "builder-kept.png");
    // Unticking the builder must touch its own flag and hint only; the editor, which passed the
    // state on when the builder opened, stays on top.
    use(w, builderItem);
    EXPECT_FALSE(builder->keepVisibleBox()->isChecked());
    EXPECT_FALSE(DesignerWindows::onTop(builder));
    EXPECT_FALSE(w.windows().keepVisibleFlags(2));
    EXPECT_TRUE(DesignerWindows::onTop(editor));

    // the preview's question drops every hint and keeps the flags
    w.windows().applyTopmost(0, false, true);
    // The hint on the window and the stored flag are separate: the hint goes while the flag stays,
    // so the earlier state can be put back without asking the user again.
    EXPECT_FALSE(DesignerWindows::onTop(editor));
    EXPECT_TRUE(w.windows().keepVisibleFlags(1));
    // the main window's box: kept last, above the others
    tick(w.findChild<QCheckBox*>(QStringLiteral("Check1")), true);
    EXPECT_TRUE(w.windows().keepVisibleFlags(0));
    EXPECT_TRUE(DesignerWindows::onTop(&w));
    // Ticking the main window's box applies the flags of the other windows too, which gives the
    // editor back the hint that was dropped a moment ago.
    EXPECT_TRUE(DesignerWindows::onTop(editor));

    use(w, editItem);
    EXPECT_FALSE(editor->keepVisibleBox()->isChecked());
    EXPECT_FALSE(DesignerWindows::onTop(editor));
    EXPECT_FALSE(editItem->isChecked());
    grab(&w, "designer-window-menu.png");

    // The builder is still open here, so closing the editor has to take it along and switch off
    // both menu items.
    editor->close();
    EXPECT_FALSE(editItem->isEnabled());
    EXPECT_FALSE(builderItem->isEnabled());
    EXPECT_FALSE(w.windows().windowOpenFlags(DesignerWindows::Builder));
    w.close();
}

// Enter on the script list opens 内容编辑; however the editor closes (Esc, 取消,
// its close box), the list and the menus 文件, 编辑 and 查看 come back and
// Enter opens it again. Esc does nothing while the filter builder holds 取消.
TEST_F(RptcraftDesignerEditor, EnterOpensTheEditorAndEveryWayOfClosingGivesTheWindowBack)
{
    DesignerWindow w;
    // The editor is opened on the second line, which has content, and not on the empty first one.
    w.lines().setLines({QString(), sourced(QStringLiteral("汇总"), QStringLiteral("汇总号"), QString())});
    w.show();
    // Key events and focus need an active window, which a test run does not get by itself.
    QApplication::setActiveWindow(&w);
    auto* list = w.findChild<QWidget*>(QStringLiteral("List1"));
    ASSERT_TRUE(list);
    const QList<QAction*> menus {w.findChild<QMenu*>(QStringLiteral("文件"))->menuAction(),
                                 w.findChild<QMenu*>(QStringLiteral("编辑"))->menuAction(),
                                 w.findChild<QMenu*>(QStringLiteral("查看"))->menuAction()};
    // True only when the list and all three menus are enabled. A false result therefore means that
    // at least one is off, not that every one is.
    auto windowUsable = [&] {
        bool on = list->isEnabled();
        for (QAction* m : menus)
            on = on && m->isEnabled();
        return on;
    };
    auto openByEnter = [&]() -> InstructionEditor* {
        // Row and focus are set on each call, because the editor opened the time before has taken
        // the focus away from the list.
        w.lines().setCurrent(1);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
        return qobject_cast<InstructionEditor*>(w.windows().window(DesignerWindows::Editor));
    };

    const struct {
        const char* way;
        std::function<void(InstructionEditor*)> close;
    } ways[] = {
        {"Esc", [](InstructionEditor* e) { QTest::keyClick(e, Qt::Key_Escape); }},
        {"取消", [](InstructionEditor* e) { EXPECT_EQ(uitest::clicked(e->cancelButton()), QString()); }},
        {"close box", [](InstructionEditor* e) { e->close(); }},
    };
    for (const auto& c : ways) {
        // A QPointer turns null if closing deletes the editor. The check further down accepts both
        // outcomes, deleted or merely hidden, without touching a dead object.
        QPointer<InstructionEditor> editor = openByEnter();
        ASSERT_TRUE(editor) << c.way;
        EXPECT_TRUE(editor->isVisible()) << c.way;
        EXPECT_FALSE(windowUsable()) << c.way;
        c.close(editor);
        // Lets work queued by the close run before the flags and menus are looked at.
        QApplication::processEvents();
        EXPECT_FALSE(editor && editor->isVisible()) << c.way;
        EXPECT_FALSE(w.windows().windowOpenFlags(DesignerWindows::Editor)) << c.way;
        EXPECT_TRUE(windowUsable()) << c.way;
    }

    // With the filter builder open 取消 is disabled, and so is Esc.
    InstructionEditor* editor = openByEnter();
    ASSERT_TRUE(editor);
    FilterBuilder* builder = openBuilder(editor);
    ASSERT_TRUE(builder);
    // This is the condition the next key press depends on: if 取消 were still enabled, Esc would
    // close the editor and the step would test something else.
    ASSERT_FALSE(editor->cancelButton()->isEnabled());
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(windowUsable());
    // Closing the builder gives 取消 back, so the same key that did nothing a moment ago now closes
    // the editor.
    builder->close();
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(windowUsable());
    // The editor is left open on purpose, so the designer's own close also runs with one showing.
    EXPECT_TRUE(openByEnter());
    w.close();
}

// The editor stands where it was left, but never with its title bar off the
// screen: a place stored above and left of the screen, or beyond its right
// and bottom edges, brings it back inside, where it can be dragged.
TEST_F(RptcraftDesignerEditor, TheEditorOpensInsideTheScreen)
{
    const QString base = program.path() + QStringLiteral("/日报");
    writePair(base, {QString()});
    DesignerWindow w;
    ASSERT_TRUE(w.start(*parseDesignerArgs(arg1(base))));
    w.show();
    // The available area leaves out a task bar or panel, so a frame inside it can be reached with
    // the mouse.
    const QRect room = QApplication::primaryScreen()->availableGeometry();
    // Positions are stored in twips, 15 to a pixel here. The first point is 200 pixels left and 40
    // above the origin. The second is 60 pixels past the area's width and height: a width of 1920
    // gives 29700 twips, or pixel 1980.
    for (const QPoint stored : {QPoint(-3000, -600), QPoint(room.width() * 15 + 900, room.height() * 15 + 900)}) {
        // Written anew in each round and before the editor opens, so the place used is the one
        // under test and not one left from the round before.
        winui::settings::saveSetting(QStringLiteral("kvor"), QStringLiteral("内容编辑"), QStringLiteral("Left"),
                                     QString::number(stored.x()));
        winui::settings::saveSetting(QStringLiteral("kvor"), QStringLiteral("内容编辑"), QStringLiteral("Top"),
                                     QString::number(stored.y()));
        InstructionEditor* editor = edit(w, 0);
        ASSERT_TRUE(editor);
        // A window system may move a frame some time after it is shown, so the test waits instead
        // of looking once. frameGeometry includes the title bar, and contains needs the whole
        // frame inside, not just a corner.
        EXPECT_TRUE(QTest::qWaitFor([&] { return room.contains(editor->frameGeometry()); }))
            << "stored at " << stored.x() << "," << stored.y() << " twips the frame stands at " << editor->frameGeometry().x()
            << "," << editor->frameGeometry().y();
        editor->close();
        QCoreApplication::processEvents();
    }
    // The answer is put in place before the close that may ask for it, so a question there does
    // not wait for a user.
    common::scriptAnswers({{7, std::nullopt}});
    w.close();
}
