// The instruction editor window over the line list: load and 确定 on an
// empty line and on a written instruction, the refusals and questions of
// 确定, the option groups that follow loaded values, and the boxes.
#include "rptcraft/instructioneditor.h"
#include "rptcraft/reporttype.h"
#include "rptcraft/scripteditor/reportscript.h"
#include "rptcraft/scripteditor/scriptlines.h"

#include "common/msgbox.h"
#include "platform/db/recordtables.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"
#include "platform/winui/widgets/balloontip.h"
#include "tests/common/menuinput.h"
#include "tests/common/tipgrab.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QCursor>
#include <QTabBar>

#include <gtest/gtest.h>

#include "qtprint.h"
#include "qtstream.h"
#include "testapp.h"

using namespace rptcraft;

namespace {

const QChar BEL(7);


QString line(const QString& mark, const QStringList& f)
{
    return mark + "{" + f.join("}" + QString(BEL) + "{") + "}";
}

// Saves a picture of the window when VELK_GRAB_DIR names a folder.
void grab(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("VELK_GRAB_DIR");
    if (dir.isEmpty())
        return;
    w.show();
    QApplication::processEvents();
    w.grab().save(dir + "/" + name + ".png");
}

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        ASSERT_TRUE(folder.isValid());
        winui::setProgramFolder(folder.path());
        winui::settings::setStoreFolder(folder.filePath("store"));
        ASSERT_TRUE(templ.open(folder.filePath("t.db"), db::Connection::Mode::Create));
        ASSERT_TRUE(db::createRecordTables(templ));
        common::scriptAnswers({});
    }
    void TearDown() override
    {
        common::clearScript();
        winui::setProgramFolder(QString());
    }
    // Opens the editor as 修改当前行 does on line i.
    std::unique_ptr<InstructionEditor> open(int i)
    {
        lines.clearSelection();
        lines.setCurrent(i);
        EXPECT_EQ(lines.modifyCurrent(), ScriptLines::Modify::InstructionEditor);
        InstructionEditor::Context ctx;
        ctx.templateConnection = [this] { return templ; };
        ctx.closed = [this] { ++closed; };
        auto e = std::make_unique<InstructionEditor>(lines, ctx);
        e->load();
        return e;
    }
    // 确定 clicked; true when it took the instruction and closed the editor.
    bool ok(InstructionEditor& e)
    {
        const int before = closed;
        EXPECT_EQ(uitest::clicked(e.okButton()), QString());
        return closed > before;
    }
    // A page of the editor brought up by a click on its tab.
    static void page(InstructionEditor& e, int i)
    {
        QTabBar* bar = e.tabs()->tabBar();
        e.show();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
        QApplication::processEvents();
    }
    static void fill(QWidget* box, const QString& text) { EXPECT_EQ(uitest::filledIn(box, text), QString()); }
    static void choose(QComboBox* box, const QString& entry) { EXPECT_EQ(uitest::chosen(box, box->findText(entry)), QString()) << entry.toStdString(); }
    QTemporaryDir folder;
    db::Connection templ;
    ScriptLines lines;
    int closed = 0;
};

} // namespace

TEST_F(EditorFixture, EmptyLineConfirmedAtOnce)
{
    lines.setLines({"a{x}", ""});
    auto e = open(1);
    EXPECT_EQ(e->currentFilter(), defaultInstructionFilter());
    EXPECT_TRUE(e->taskOption(1)->isChecked());
    EXPECT_TRUE(e->targetOption(2)->isChecked());
    EXPECT_TRUE(e->outputOption(2)->isChecked());
    grab(*e, "instruction-editor-target");
    page(*e, 1);
    grab(*e, "instruction-editor-source");
    page(*e, 2);
    grab(*e, "instruction-editor-transfer");
    EXPECT_FALSE(e->targetPage()->isEnabled());
    EXPECT_TRUE(ok(*e));
    EXPECT_TRUE(common::shownBoxes().isEmpty()) << common::shownBoxes().value(0).text;
    EXPECT_EQ(lines.line(1), line(" ", {"", "", "", "", "*", "无源处理：清空_忽略继续", "", "", "无运算", "0,0", "",
                                        "批注：", "注释："}));
    EXPECT_EQ(lines.count(), 3);   // the last line was edited: an empty one follows
    EXPECT_EQ(lines.editLineIndex, -1);
    EXPECT_FALSE(lines.scriptSaved);
    EXPECT_EQ(closed, 1);
}

TEST_F(EditorFixture, WrittenInstructionComesBackAndOptionsFollowTheLoad)
{
    const QString written = line("a", {"报表", "C5", "罐明细", "液位_m", "1,0,3-6,/2", "无源处理：待命_取消任务",
                                       "0.000", "明细号 ≈ $主线批次$", "目标+源", "2,-1", "#-1_-1_红()_0",
                                       "批注：液位", "注释：x"});
    lines.setLines({written, "b"});
    auto e = open(0);
    EXPECT_FALSE(e->targetOption(0)->isEnabledTo(e->tabs()->widget(2)));   // 取消任务: target handling off
    EXPECT_TRUE(e->outputBox(2)->isEnabledTo(e->tabs()->widget(2)));        // 数值
    EXPECT_FALSE(e->outputBox(4)->isEnabledTo(e->tabs()->widget(2)));
    EXPECT_TRUE(e->fieldBox()->findText("液位_m") >= 0);
    EXPECT_EQ(e->formatBox()->itemText(4), "实高");
    EXPECT_TRUE(ok(*e));
    EXPECT_EQ(lines.line(0), written);
    EXPECT_EQ(lines.count(), 2);
}

TEST_F(EditorFixture, ConfirmRefusesAFieldSeparatorAndAsksAboutColumnsAndFilters)
{
    lines.setLines({line(" ", {"S", "A1", "罐明细", "罐号", "*", "无源处理：清空_忽略继续", "", "罐号 = '1'",
                               "无运算", "0,0", "", "批注：", "注释："}), "x"});
    const QString before = lines.line(0);
    auto e = open(0);
    // The separator cannot be typed: it comes pasted.
    ASSERT_EQ(uitest::pastedOver(e->formatBox(), "a}" + QString(BEL) + "{b"), QString());
    ASSERT_EQ(e->formatBox()->currentText(), "a}" + QString(BEL) + "{b");
    EXPECT_FALSE(ok(*e));
    EXPECT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(lines.line(0), before);
    fill(e->formatBox(), "");

    common::scriptAnswers({{2, std::nullopt}});
    fill(e->fieldBox(), "没有的列");
    EXPECT_FALSE(ok(*e));
    EXPECT_TRUE(common::shownBoxes().last().text.contains("数据来源的列“没有的列”不存在"));
    fill(e->fieldBox(), "罐号");

    common::scriptAnswers({{2, std::nullopt}});
    e->setCurrentFilter(" 1 = 1");   // as the filter builder hands its condition over
    EXPECT_FALSE(ok(*e));
    EXPECT_TRUE(common::shownBoxes().last().text.startsWith("筛选条件默认为打印一个浏览表中的所有记录！"));
    EXPECT_EQ(lines.line(0), before);
}

TEST_F(EditorFixture, UnnamedTargetLineIsAskedFor)
{
    lines.setLines({"a", "b", "c"});
    auto e = open(0);
    lines.editLineIndex = -1;
    // a line beyond the script, also one beyond the range of a number, is asked again
    common::scriptAnswers({{1, QString("9")}, {1, QString("1E999")}, {1, QString(320, '9')}, {1, QString("0")}});
    EXPECT_FALSE(ok(*e));
    EXPECT_EQ(common::shownBoxes().size(), 4);
    EXPECT_EQ(lines.lines(), (QStringList{"a", "b", "c"}));
    common::scriptAnswers({{1, QString("3")}});
    EXPECT_TRUE(ok(*e));
    EXPECT_TRUE(lines.line(2).contains(BEL));
    EXPECT_EQ(lines.line(0), "a");
}

TEST_F(EditorFixture, FieldChoicesRelabelAndEnable)
{
    lines.setLines({""});
    auto e = open(0);
    page(*e, 1);
    choose(e->tableBox(), "(插入字)");
    EXPECT_EQ(e->fieldBox()->count(), 7);
    choose(e->fieldBox(), "(序号)");
    EXPECT_FALSE(e->filterBox()->isEnabledTo(e->sourcePage()));
    choose(e->fieldBox(), "(函数)");
    EXPECT_TRUE(e->filterBox()->isEnabledTo(e->sourcePage()));
    EXPECT_EQ(e->filterFrame()->title(), "函数表达式");
    EXPECT_FALSE(e->taskOption(0)->isEnabledTo(e->tabs()->widget(2)));
    choose(e->tableBox(), "罐明细");
    choose(e->fieldBox(), "罐号");
    EXPECT_EQ(e->filterFrame()->title(), "记录筛选条件");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(e->targetOption(i)->isEnabledTo(e->tabs()->widget(2)));

    // The cell box and the row numbers.
    fill(e->cellBox(), "12,28");
    EXPECT_EQ(e->cellBox()->text(), "AB12");
    fill(e->rowNumbersBox(), "1, 2，3 - 6");
    EXPECT_EQ(e->rowNumbersBox()->text(), "1,2,3-6");
}

TEST_F(EditorFixture, ReportTypeDialogPicture)
{
    ReportTypeDialog d;
    d.show();
    QApplication::processEvents();
    const QImage report = d.grab().toImage();
    grab(d, "report-type");
    QTest::mouseClick(d.ledgerButton(), Qt::LeftButton, {}, QPoint(6, d.ledgerButton()->height() / 2));
    d.rowsBox()->setFocus();
    d.rowsBox()->selectAll();
    QTest::keyClicks(d.rowsBox(), "3");
    QApplication::processEvents();
    const QImage ledger = d.grab().toImage();
    grab(d, "report-type-ledger");

    // The picture is the whole dialog, and the choice of 台账 shows in it.
    ASSERT_FALSE(report.isNull());
    EXPECT_EQ(report.size(), d.size() * d.devicePixelRatio());
    EXPECT_NE(report, ledger);
    EXPECT_TRUE(d.ledger());
    EXPECT_EQ(d.rowsText(), "3");
    // Every control stands inside the dialog and has room for its text.
    for (QWidget* c : d.findChildren<QWidget*>()) {
        if (!c->isVisible())
            continue;
        const QRect inDialog(c->mapTo(&d, QPoint(0, 0)), c->size());
        EXPECT_TRUE(d.rect().contains(inDialog)) << c->metaObject()->className() << " " << c->objectName().toStdString();
        if (qobject_cast<QAbstractButton*>(c) || qobject_cast<QLabel*>(c)) {
            EXPECT_GE(c->width(), c->sizeHint().width()) << c->metaObject()->className() << " " << c->objectName().toStdString();
        }
    }
}

TEST_F(EditorFixture, BalloonHelpOnItsControlsAndThePointerNudge)
{
    lines.setLines({""});
    auto e = open(0);
    struct Case {
        int tip;
        QWidget* control;
        QString title;
    } cases[] = {
        {0, e->rowNumbersOption(), "键入行号的说明："}, {1, e->rowNumbersBox(), "键入行号的说明："},
        {2, e->taskOption(0), "重试沿用的说明："},      {3, e->taskOption(1), "忽略继续的说明："},
        {4, e->taskOption(2), "取消工作表的说明："},    {5, e->taskOption(3), "取消工作簿的说明："},
        {6, e->taskOption(4), "取消任务的说明："},      {7, e->taskOption(5), "询问用户的说明："},
        {8, e->columnOffsetBox(), "列位移的说明："},    {9, e->rowOffsetBox(), "行位移的说明："},
        {10, e->targetOption(2), "清空的说明："},       {11, e->targetOption(0), "保留的说明："},
        {12, e->targetOption(1), "待命的说明："},       {13, e->operationBox(), "运算的说明："},
    };
    for (const Case& c : cases) {
        const winui::BalloonTip* tip = e->balloonTip(c.tip);
        ASSERT_TRUE(tip) << c.tip;
        EXPECT_EQ(tip->control(), c.control) << c.tip;
        EXPECT_EQ(tip->Title, c.title) << c.tip;
        EXPECT_EQ(tip->DelayTime, c.tip == 13 ? 0 : 250) << c.tip;
        EXPECT_EQ(tip->VisibleTime, 30000);
    }
    EXPECT_EQ(e->balloonTip(0)->TipText, InstructionEditor::rowRangeHelpText());
    // Paragraphs stand apart by an empty line, lines of one paragraph by a line feed.
    EXPECT_TRUE(e->balloonTip(2)->TipText.contains("则忽略继续。\n\n通常用于一对多的输出\n\n假如："));
    EXPECT_TRUE(e->balloonTip(8)->TipText.contains("\n\n目标列 = 单元格初始列 + 列位移 \n\n常用于多页合一"));
    EXPECT_TRUE(e->balloonTip(13)->TipText.contains("来使用。\n\n注意：") &&
                e->balloonTip(13)->TipText.contains("\n1.可将文本类型的源转换为数值类型的源,如cint(\"源\")等\n2."));

    // The balloon shows when the pointer rests on its control.
    page(*e, 2);
    QTest::mouseMove(e->taskOption(3), e->taskOption(3)->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([] { return testsupport::shownTooltip() != nullptr; }, 3000));
    if (const QString dir = qEnvironmentVariable("VELK_GRAB_DIR"); !dir.isEmpty())
        testsupport::grabWithTooltip(e.get()).save(dir + "/instruction-editor-tip.png");

    // The nudge runs from the opening; the background stops it, an option or a target box starts it.
    QTimer* nudge = e->pointerNudge();
    EXPECT_TRUE(nudge->isActive());
    auto move = [](QWidget* w, QPoint at) { QTest::mouseMove(w, at); };
    move(e.get(), {2, 2});
    EXPECT_FALSE(nudge->isActive());
    move(e->tabs()->widget(2), {1, 1});
    EXPECT_FALSE(nudge->isActive());
    move(e->taskOption(4), {3, 3});
    EXPECT_TRUE(nudge->isActive());
    move(e->tabs()->widget(2), {1, 1});
    EXPECT_FALSE(nudge->isActive());
    page(*e, 0);
    move(e->columnOffsetBox(), {3, 3});
    EXPECT_TRUE(nudge->isActive());
    move(e->okButton(), {3, 3});   // other controls leave it as it is
    EXPECT_TRUE(nudge->isActive());

    // A tick moves the pointer one unit to the right.
    QCursor::setPos(100, 80);
    e->Timer2_Timer();
    EXPECT_EQ(QCursor::pos(), QPoint(101, 80));
    e->close();
    EXPECT_FALSE(nudge->isActive());
}

// Captions show their access keys as Windows does ("表(T)" underlined, no
// "&"), and the key takes the focus to the caption's control.
TEST_F(EditorFixture, CaptionsShowAccessKeysAndTheKeyFocusesTheirControl)
{
    lines.setLines({"a{x}", ""});
    auto e = open(1);
    page(*e, 1);
    for (QLabel* l : e->findChildren<QLabel*>()) {
        const QString t = l->text();
        if (t.contains(QRegularExpression(QStringLiteral("\\(&.\\)")))) {
            EXPECT_TRUE(l->buddy()) << t.toStdString();
        }
    }
    const struct {
        Qt::Key key;
        QWidget* control;
    } keys[] = {{Qt::Key_T, e->tableBox()}, {Qt::Key_F, e->formatBox()}, {Qt::Key_H, e->filterBox()}};
    for (const auto& k : keys) {
        e->activateWindow();
        QTest::keyClick(e.get(), k.key, Qt::AltModifier);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), k.control) << char(k.key);
    }
}
