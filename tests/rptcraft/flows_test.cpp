// The main flows through the windows, by object names: paste and macro
// protection from the menus, find and replace in the find window, target
// capture both ways between the line list and the workbook window, and
// relocation by cell comments.
#include "designerfixture.h"

#include "rptcraft/scripteditor/findwindow.h"
#include "rptcraft/scripteditor/workbookwindow.h"
#include "platform/text/clock.h"
#include "platform/text/gbk.h"
#include "platform/workbook_ui/sheetview.h"
#include "tests/platform/workbook/libreoffice.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <optional>

using namespace rptcraft;
using designertest::DesignerTest;
namespace rs = reportscript;

namespace {

class RptcraftFlows : public DesignerTest {
protected:
    void TearDown() override
    {
        text::clock::clearFixed();
        DesignerTest::TearDown();
    }
    QString status(const DesignerWindow& w, int i)
    {
        return w.findChild<QLabel*>(QStringLiteral("Label2_%1").arg(i))->text();
    }
    QListView* list(DesignerWindow& w) { return w.findChild<QListView*>(QStringLiteral("List1")); }
    QRect rowRect(DesignerWindow& w, int row) { return list(w)->visualRect(list(w)->model()->index(row, 0)); }
    // The lines selected with the mouse: the first clicked, the others
    // clicked with Ctrl held, the current one last.
    void selectRows(DesignerWindow& w, const QList<int>& rows, int current)
    {
        QList<int> order;
        for (int r : rows)
            if (r != current)
                order << r;
        order << current;
        for (int i = 0; i < order.size(); ++i) {
            std::optional<uitest::HeldKeys> ctrl;
            if (i > 0)
                ctrl.emplace(Qt::ControlModifier, &w);
            ASSERT_EQ(uitest::clickedEntry(list(w), order[i]), QString()) << order[i];
        }
        ASSERT_EQ(w.lines().selectedRows(), rows);
        ASSERT_EQ(w.lines().current(), current);
    }
    static void press(QAbstractButton* b) { EXPECT_EQ(uitest::clicked(b), QString()) << b->objectName().toStdString(); }
    // Typed over the text of a box of the find window.
    static void typeOver(QWidget* box, const QString& text)
    {
        ASSERT_EQ(uitest::clicked(box), QString());
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        uitest::type(box, text);
    }
    QList<int> selected(DesignerWindow& w) { return w.lines().selectedRows(); }
};

} // namespace

TEST_F(RptcraftFlows, PasteAndMacroProtectionFromTheMenus)
{
    const QString base = program.path() + QStringLiteral("/日报");
    const QStringList script = {instruction(QLatin1Char('A'), QStringLiteral("日报"), QStringLiteral("A1")),
                                instruction(QLatin1Char(' '), QStringLiteral("日报"), QStringLiteral("A2"), {}, QStringLiteral("@A@")),
                                QString(), QString(), QString()};
    writePair(base, script);
    DesignerWindow w;
    ASSERT_TRUE(w.start(*parseDesignerArgs(arg1(base))));
    QString clipboard;
    w.lines().readClipboard = [&] { return clipboard; };
    w.lines().writeClipboard = [&](const QString& t) { clipboard = t; };

    // cut of the macro that line 2 expands and an empty line: the macro is
    // copied but stays
    selectRows(w, {0, 2}, 2);
    common::scriptAnswers({{1, std::nullopt}});
    use(w, "剪切");
    EXPECT_EQ(lastText(), QStringLiteral("第1行做为宏已被其它行展开，必须保留。\n若一定要删除该行，请先取消宏定义。"));
    EXPECT_EQ(clipboard, script.at(0).mid(1) + QStringLiteral("\r\r"));
    EXPECT_EQ(w.lines().lines(), (QStringList{script.at(0), script.at(1), QString(), QString()}));
    EXPECT_EQ(status(w, 2), QStringLiteral("剪贴板2行"));

    // pasted into two empty lines: blank marks, no question
    selectRows(w, {2, 3}, 2);
    common::scriptAnswers({});
    use(w, "粘贴");
    EXPECT_TRUE(common::shownBoxes().isEmpty());
    EXPECT_EQ(w.lines().line(2), QLatin1Char(' ') + script.at(0).mid(1));
    EXPECT_EQ(w.lines().line(3), QStringLiteral(" "));
    EXPECT_FALSE(w.lines().scriptSaved);

    // more pieces than lines: refused; over a marked line: asked
    selectRows(w, {0}, 0);
    common::scriptAnswers({{1, std::nullopt}});
    use(w, "粘贴");
    EXPECT_EQ(lastText(), QStringLiteral("现有内容将被替换\n粘贴后可能影响宏内容\n选择区域不足，粘贴被取消\n"));
    clipboard = QStringLiteral("{新}");
    common::scriptAnswers({{2, std::nullopt}});
    use(w, "粘贴");
    EXPECT_EQ(lastText(), QStringLiteral("现有内容将被替换\n粘贴后可能影响宏内容\n继续粘贴？"));
    EXPECT_EQ(w.lines().line(0), script.at(0));
    common::scriptAnswers({{1, std::nullopt}});
    use(w, "粘贴");
    EXPECT_EQ(w.lines().line(0), QStringLiteral("A{新}"));

    // 取消标记 on the expanded macro asks, No keeps it
    selectRows(w, {0}, 0);
    common::scriptAnswers({{7, std::nullopt}});
    use(w, "取消标记");
    EXPECT_EQ(lastText(), QStringLiteral("警告：\nA已被展开，若取消该标记会因找不到定义而出错。\n是否真的取消？"));
    EXPECT_EQ(w.lines().line(0).at(0), QLatin1Char('A'));
    common::scriptAnswers({{7, std::nullopt}});
    w.close();
}

TEST_F(RptcraftFlows, FindAndReplaceInTheFindWindow)
{
    QStringList script;
    for (int i = 1; i <= 12; ++i)
        script << QStringLiteral(" {行%1}").arg(i) + (i == 6 || i == 10 ? QStringLiteral("ABC") : QString());
    const QString base = program.path() + QStringLiteral("/查找");
    writePair(base, script);
    DesignerWindow w;
    ASSERT_TRUE(w.start(*parseDesignerArgs(arg1(base))));
    use(w, "findText");
    FindWindow* f = w.findWindow();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->objectName(), QStringLiteral("Form_find"));
    auto button = [&](int i) { return f->findChild<QPushButton*>(QStringLiteral("Command1(%1)").arg(i)); };
    auto text = [&](int i) { return f->findChild<QLineEdit*>(QStringLiteral("Text%1").arg(i)); };
    auto shown = f->findChild<QPlainTextEdit*>(QStringLiteral("Text2"));

    // 向下 from the 4th line: the 6th, the 10th, then the report
    selectRows(w, {3}, 3);
    typeOver(text(0), QStringLiteral("abc"));
    common::scriptAnswers({});
    press(button(1));
    EXPECT_EQ(status(w, 0), QStringLiteral("第6行"));
    EXPECT_EQ(status(w, 1), QStringLiteral("选定1/12"));
    EXPECT_EQ(shown->toPlainText(), script.at(5));
    press(button(1));
    EXPECT_EQ(status(w, 0), QStringLiteral("第10行"));
    EXPECT_TRUE(common::shownBoxes().isEmpty());
    // the report of the run: while it is up no other command can start
    bool blocked = false;
    common::setBoxHook([&](const common::ShownBox&) {
        blocked = f->running() && !button(1)->isEnabled() && !button(4)->isEnabled();
        QTest::mouseClick(button(4), Qt::LeftButton);   // a click on the disabled button
        return common::ScriptedAnswer{1, std::nullopt};
    });
    common::scriptAnswers({});
    press(button(1));
    common::setBoxHook({});
    EXPECT_TRUE(blocked);
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(lastText(), QStringLiteral("向下(不区分大小写)查找完毕，共2行..."));
    EXPECT_EQ(common::shownBoxes().back().style, 64);
    EXPECT_EQ(selected(w), (QList<int>{5, 9}));
    EXPECT_EQ(f->direction(), 2);
    EXPECT_EQ(f->foundLines(), (QList<int>{5, 9}));
    EXPECT_EQ(status(w, 1), QStringLiteral("选定2/12"));

    // case on: nothing matches, the warning icon
    press(f->findChild<QCheckBox*>(QStringLiteral("Check1")));
    press(f->findChild<QRadioButton*>(QStringLiteral("Option1(0)")));
    common::scriptAnswers({{1, std::nullopt}});
    press(button(5));
    EXPECT_EQ(lastText(), QStringLiteral("向下(区分大小写)查找完毕，共0行..."));
    EXPECT_EQ(common::shownBoxes().back().style, 48);
    press(f->findChild<QCheckBox*>(QStringLiteral("Check1")));

    // replacing with an empty find text: one error, also for 全部替换
    typeOver(text(0), QString());
    for (int i : {2, 3, 4}) {
        common::scriptAnswers({{1, std::nullopt}, {1, std::nullopt}});
        press(button(i));
        ASSERT_EQ(common::shownBoxes().size(), 1) << i;
        EXPECT_EQ(lastText(), QStringLiteral("必须填写“查找内容”"));
    }
    EXPECT_EQ(w.lines().lines(), script);

    // 逐行替换 "B" by "BB" doubles once and goes on to the next line
    selectRows(w, {5}, 5);
    press(f->findChild<QRadioButton*>(QStringLiteral("Option1(0)")));
    typeOver(text(0), QStringLiteral("b"));
    typeOver(text(1), QStringLiteral("BB"));
    common::scriptAnswers({});
    press(button(2));
    EXPECT_EQ(w.lines().line(5), QStringLiteral(" {行6}ABBC"));
    EXPECT_EQ(w.lines().current(), 9);
    EXPECT_FALSE(w.lines().scriptSaved);
    EXPECT_TRUE(button(2)->isDefault());

    // 全部替换 from the top, upwards off: every line with "行1" changes
    selectRows(w, {0}, 0);
    press(f->findChild<QRadioButton*>(QStringLiteral("Option1(0)")));
    typeOver(text(0), QStringLiteral("行1"));
    typeOver(text(1), QStringLiteral("第1"));
    common::scriptAnswers({{1, std::nullopt}});
    press(button(4));
    EXPECT_EQ(lastText(), QStringLiteral("向下(不区分大小写)替换完毕，共4行..."));
    EXPECT_EQ(w.lines().line(0), QStringLiteral(" {第1}"));
    EXPECT_EQ(w.lines().line(11), QStringLiteral(" {第12}"));
    EXPECT_FALSE(f->running());
    EXPECT_TRUE(button(1)->isEnabled());

    // 逐字替换: one occurrence a click, then the search moves on unrecorded
    w.lines().setLine(2, QStringLiteral(" qzqzqz"));
    w.refreshList();
    selectRows(w, {2}, 2);
    press(f->findChild<QRadioButton*>(QStringLiteral("Option1(0)")));
    typeOver(text(0), QStringLiteral("z"));
    typeOver(text(1), QStringLiteral("y"));
    common::scriptAnswers({{1, std::nullopt}});
    press(button(3));
    EXPECT_EQ(w.lines().line(2), QStringLiteral(" qyqzqz"));
    EXPECT_EQ(shown->textCursor().selectedText(), QStringLiteral("z"));
    EXPECT_EQ(shown->textCursor().selectionStart(), 4);
    EXPECT_EQ(shown->toolTip(), QStringLiteral("加亮部分即将被替换"));
    press(button(3));
    press(button(3));
    EXPECT_EQ(w.lines().line(2), QStringLiteral(" qyqyqy"));
    // no other line holds "z": the run ends here
    EXPECT_EQ(lastText(), QStringLiteral("向下(不区分大小写)替换完毕，共3处..."));

    if (const QByteArray to = qgetenv("RPTCRAFT_GRAB_FOLDER"); !to.isEmpty())
        f->grab().save(QString::fromLocal8Bit(to) + QStringLiteral("/rptcraft_find.png"));
    press(button(0));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w.findWindow());
    common::scriptAnswers({{7, std::nullopt}});
    w.close();
}

TEST_F(RptcraftFlows, CaptureFollowsTheCurrentLineBothWays)
{
    const QString base = program.path() + QStringLiteral("/捕捉");
    const QStringList script = {rs::directiveLine(QStringLiteral("说明"), QStringLiteral("x")),
                                instruction(QLatin1Char(' '), QStringLiteral("日报"), QStringLiteral("B2")),
                                instruction(QLatin1Char(' '), QStringLiteral("月报"), QStringLiteral("C3")),
                                instruction(QLatin1Char('1'), QStringLiteral("月报"), QStringLiteral("C3")),
                                instruction(QLatin1Char(' '), QStringLiteral("月报"), QStringLiteral("AA7"))};
    writePair(base, script, {QStringLiteral("日报"), QStringLiteral("月报")});
    DesignerWindow w;
    ASSERT_TRUE(w.start(*parseDesignerArgs(arg1(base))));
    workbook_ui::SheetView* view = w.workbookWindow()->view();
    auto* capture = w.findChild<QCheckBox*>(QStringLiteral("Check2"));

    // line to cell: the line's sheet and cell become the active ones
    selectRows(w, {2}, 2);
    press(capture);
    EXPECT_TRUE(w.capturing());
    EXPECT_EQ(view->currentSheet(), 1);
    EXPECT_EQ(view->activeCell(), (workbook::CellAddress{2, 2}));
    QCoreApplication::processEvents();
    EXPECT_EQ(selected(w), (QList<int>{2, 3}));   // both lines with that target

    if (const QByteArray to = qgetenv("RPTCRAFT_GRAB_FOLDER"); !to.isEmpty()) {
        w.grab().save(QString::fromLocal8Bit(to) + QStringLiteral("/rptcraft_capture_list.png"));
        w.workbookWindow()->grab().save(QString::fromLocal8Bit(to) + QStringLiteral("/rptcraft_capture_book.png"));
    }

    // another current line takes the cell along
    selectRows(w, {4}, 4);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->activeCell(), (workbook::CellAddress{6, 26}));
    EXPECT_EQ(selected(w), (QList<int>{4}));

    // cell to lines: a cell made active in the view selects its lines; the
    // current line's target is then shown again
    view->selectCell(1, workbook::CellAddress{2, 2});
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.lines().current(), 4);
    EXPECT_EQ(view->activeCell(), (workbook::CellAddress{6, 26}));
    EXPECT_EQ(selected(w), (QList<int>{4}));

    // a mouse press in the list stops following the view
    QTest::mousePress(list(w)->viewport(), Qt::LeftButton, {}, rowRect(w, 1).center());
    QTest::mouseRelease(list(w)->viewport(), Qt::LeftButton, {}, rowRect(w, 1).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(view->currentSheet(), 0);
    EXPECT_EQ(view->activeCell(), (workbook::CellAddress{1, 1}));   // the new current line's target, captured again

    // the reports switch capture off
    common::scriptAnswers({{1, std::nullopt}});
    use(w, "相同目标");
    EXPECT_FALSE(capture->isChecked());
    EXPECT_FALSE(w.capturing());
    w.close();
}

namespace {

// The fixture of a relocation: a sheet whose commented cells moved one row
// down and one column right since the lines were written.
void writeMovedComments(const QString& path)
{
    workbook::Workbook book;
    ASSERT_TRUE(book.renameSheet(0, QStringLiteral("日报")).ok());
    workbook::Worksheet& ws = book.sheet(0);
    ws.setComment(2, 2, {QString(), QStringLiteral("罐号"), false});       // was B2, now C3
    ws.setComment(3, 3, {QString(), QStringLiteral("液位"), false});       // was C3, now D4
    ws.setComment(0, 0, {QString(), QStringLiteral("标题"), false});       // A1 unchanged
    ws.setComment(9, 5, {QString(), QStringLiteral("多行\n批注"), false});  // was F9, now F10
    ASSERT_TRUE(workbook::saveWorkbook(book, path).ok());
}

QStringList relocationScript()
{
    auto line = [](QChar mark, const QString& cell, const QString& comment) {
        QStringList f(rs::kFieldCount);
        f[0] = QStringLiteral("日报");
        f[1] = cell;
        f[10] = QStringLiteral("@") + cell;
        f[11] = QStringLiteral("批注：") + comment;
        f[12] = QStringLiteral("注释：");
        return rs::joinInstruction(mark, f);
    };
    return {line(QLatin1Char(' '), QStringLiteral("B2"), QStringLiteral("罐号")),
            line(QLatin1Char('\''), QStringLiteral("C3"), QStringLiteral("液位")),
            line(QLatin1Char(' '), QStringLiteral("A1"), QStringLiteral("标题")),
            line(QLatin1Char(' '), QStringLiteral("E5"), QStringLiteral("不见了")),
            line(QLatin1Char(' '), QStringLiteral("G7"), QString()),
            line(QLatin1Char(' '), QStringLiteral("F9"), QStringLiteral("多行\n批注"))};
}

} // namespace

class RptcraftRelocation : public RptcraftFlows {
protected:
    // Runs the relocation over every line of the pair whose workbook is `book`.
    void relocate(const QString& book)
    {
        const QString base = program.path() + QStringLiteral("/定位");
        writePair(base, relocationScript());
        QFile::remove(base + QStringLiteral(".xlsx"));
        ASSERT_TRUE(QFile::copy(book, base + QStringLiteral(".xlsx")));
        text::clock::setFixed(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)));
        DesignerWindow w;
        ASSERT_TRUE(w.start(*parseDesignerArgs(arg1(base))));
        const int n = w.lines().count();
        w.lines().selectAll();
        w.refreshList();
        common::scriptAnswers({{1, std::nullopt}, {1, QStringLiteral("A1-Z50")}, {1, std::nullopt}});
        use(w, "目标定位");
        ASSERT_EQ(common::shownBoxes().size(), 3);
        EXPECT_TRUE(common::shownBoxes().at(0).text.endsWith(QStringLiteral("您共选择了%1行，重新确定它们的目标单元格？").arg(n)));
        EXPECT_EQ(common::shownBoxes().at(1).defaultInput, QStringLiteral("A1-Z50"));

        const QString relocated = QStringLiteral("被重新定位的目标：\n\n  第1行罐号原目标B2新目标C3\n  第2行液位原目标C3新目标D4"
                                                 "\n  第6行多行\n批注原目标F9新目标F10");
        const QString failed = QStringLiteral("重定位失败的目标：\n E5 ");
        const QString report = relocated + QLatin1Char('\n') + failed;
        const QString file = program.path() + QStringLiteral("/目标定位.txt");
        EXPECT_EQ(lastText(), QStringLiteral("以下内容请查阅“") + file + QStringLiteral("”\n\n") + report);
        EXPECT_EQ(common::shownBoxes().back().style, 48);
        EXPECT_EQ(bytes(file), text::toGbk(report + QStringLiteral("\r\n")));

        const QStringList before = relocationScript();
        QStringList expected = before;
        expected[0].replace(QStringLiteral("{B2}"), QStringLiteral("{C3}"));
        expected[1].replace(QStringLiteral("{C3}"), QStringLiteral("{D4}"));
        expected[5].replace(QStringLiteral("{F9}"), QStringLiteral("{F10}"));
        expected << rs::directiveLine(QStringLiteral("注释"), relocated + QStringLiteral(" 03-05-2026 14:07:09"))
                 << rs::directiveLine(QStringLiteral("注释"), failed);
        EXPECT_EQ(w.lines().lines(), expected);
        EXPECT_TRUE(w.lines().line(0).contains(QStringLiteral("{@B2}")));   // the format source stays
        EXPECT_EQ(w.lines().line(1).at(0), QLatin1Char('\''));
        EXPECT_FALSE(w.lines().scriptSaved);

        // once more: nothing left to move
        w.lines().selectAll();
        common::scriptAnswers({{1, std::nullopt}, {1, QStringLiteral("A1-Z50")}, {1, std::nullopt}});
        w.lines().setLine(3, before.at(4));
        use(w, "目标定位");
        EXPECT_EQ(lastText(), QStringLiteral("经过检查，选定行的目标定位没有任何改变。"));
        common::scriptAnswers({{7, std::nullopt}});
        w.close();
    }
};

TEST_F(RptcraftRelocation, OverAWorkbookWrittenByTheLayer)
{
    const QString book = elsewhere.filePath(QStringLiteral("moved.xlsx"));
    writeMovedComments(book);
    // The layer's workbook holds the comments where the relocation is to find them.
    {
        workbook::Opened written = workbook::openWorkbook(book);
        ASSERT_TRUE(written) << written.error.toStdString();
        const workbook::Worksheet& ws = written.book->sheet(0);
        EXPECT_EQ(ws.name(), QStringLiteral("日报"));
        const struct { int row, col; const char* text; } comments[] = {
            {2, 2, "罐号"}, {3, 3, "液位"}, {0, 0, "标题"}, {9, 5, "多行\n批注"}};
        EXPECT_EQ(ws.comments().size(), std::size(comments));
        for (const auto& c : comments) {
            ASSERT_NE(ws.comment(c.row, c.col), nullptr) << c.text;
            EXPECT_EQ(ws.comment(c.row, c.col)->text, QString::fromUtf8(c.text));
        }
    }
    relocate(book);
    // The relocation reads the workbook and leaves it as it was.
    EXPECT_EQ(bytes(program.path() + QStringLiteral("/定位.xlsx")), bytes(book));
}

TEST_F(RptcraftRelocation, OverAWorkbookWrittenByLibreOffice)
{
    LibreOfficeRun office;
    if (!office.prepare({QStringLiteral("in"), QStringLiteral("out")}))
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const QString in = office.dir.filePath(QStringLiteral("in/moved.xlsx"));
    writeMovedComments(in);
    ASSERT_TRUE(office.convert({in}, office.dir.filePath(QStringLiteral("out")))) << office.failure.toStdString();
    const QByteArray layer = bytes(in), written = bytes(office.dir.filePath(QStringLiteral("out/moved.xlsx")));
    ASSERT_NE(layer, written);
    relocate(office.dir.filePath(QStringLiteral("out/moved.xlsx")));
}

// A target line holds the field separator Chr(7): the find window shows it as
// nothing (no glyph box), character for character in place.
TEST_F(RptcraftFlows, TheFindWindowShowsTheFieldSeparatorAsNothing)
{
    const QString target = QStringLiteral(" {表1}") + QChar(7) + QStringLiteral("{A1}abc");
    const QString base = program.path() + QStringLiteral("/分隔");
    writePair(base, {target, QStringLiteral(" {行2}")});
    DesignerWindow w;
    ASSERT_TRUE(w.start(*parseDesignerArgs(arg1(base))));
    use(w, "findText");
    FindWindow* f = w.findWindow();
    ASSERT_TRUE(f);
    selectRows(w, {1}, 1);
    typeOver(f->findChild<QLineEdit*>(QStringLiteral("Text0")), QStringLiteral("abc"));
    common::scriptAnswers({{1, std::nullopt}});
    press(f->findChild<QPushButton*>(QStringLiteral("Command1(1)")));
    const QString shown = f->findChild<QPlainTextEdit*>(QStringLiteral("Text2"))->toPlainText();
    EXPECT_FALSE(shown.contains(QChar(7)));
    EXPECT_EQ(shown.size(), target.size());
    EXPECT_EQ(QString(shown).remove(QChar(0x2060)), QString(target).remove(QChar(7)));
    common::scriptAnswers({{7, std::nullopt}});
    w.close();
}
