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

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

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
    e->tabs()->setCurrentIndex(1);
    grab(*e, "instruction-editor-source");
    e->tabs()->setCurrentIndex(2);
    grab(*e, "instruction-editor-transfer");
    EXPECT_FALSE(e->targetPage()->isEnabled());
    EXPECT_TRUE(e->confirm());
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
    EXPECT_TRUE(e->confirm());
    EXPECT_EQ(lines.line(0), written);
    EXPECT_EQ(lines.count(), 2);
}

TEST_F(EditorFixture, ConfirmRefusesAFieldSeparatorAndAsksAboutColumnsAndFilters)
{
    lines.setLines({line(" ", {"S", "A1", "罐明细", "罐号", "*", "无源处理：清空_忽略继续", "", "罐号 = '1'",
                               "无运算", "0,0", "", "批注：", "注释："}), "x"});
    const QString before = lines.line(0);
    auto e = open(0);
    e->formatBox()->setEditText("a}" + QString(BEL) + "{b");
    EXPECT_FALSE(e->confirm());
    EXPECT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(lines.line(0), before);
    e->formatBox()->setEditText("");

    common::scriptAnswers({{2}});
    e->fieldBox()->setEditText("没有的列");
    EXPECT_FALSE(e->confirm());
    EXPECT_TRUE(common::shownBoxes().last().text.contains("数据来源的列“没有的列”不存在"));
    e->fieldBox()->setEditText("罐号");

    common::scriptAnswers({{2}});
    e->setCurrentFilter(" 1 = 1");
    EXPECT_FALSE(e->confirm());
    EXPECT_TRUE(common::shownBoxes().last().text.startsWith("筛选条件默认为打印一个浏览表中的所有记录！"));
    EXPECT_EQ(lines.line(0), before);
}

TEST_F(EditorFixture, UnnamedTargetLineIsAskedFor)
{
    lines.setLines({"a", "b", "c"});
    auto e = open(0);
    lines.editLineIndex = -1;
    common::scriptAnswers({{1, QString("9")}, {1, QString("0")}});
    EXPECT_FALSE(e->confirm());
    EXPECT_EQ(lines.lines(), (QStringList{"a", "b", "c"}));
    common::scriptAnswers({{1, QString("3")}});
    EXPECT_TRUE(e->confirm());
    EXPECT_TRUE(lines.line(2).contains(BEL));
    EXPECT_EQ(lines.line(0), "a");
}

TEST_F(EditorFixture, FieldChoicesRelabelAndEnable)
{
    lines.setLines({""});
    auto e = open(0);
    e->tableBox()->setEditText("(插入字)");
    e->chooseTable();
    EXPECT_EQ(e->fieldBox()->count(), 7);
    e->fieldBox()->setEditText("(序号)");
    e->chooseField();
    EXPECT_FALSE(e->filterBox()->isEnabledTo(e->sourcePage()));
    e->fieldBox()->setEditText("(函数)");
    e->chooseField();
    EXPECT_TRUE(e->filterBox()->isEnabledTo(e->sourcePage()));
    EXPECT_EQ(e->filterFrame()->title(), "函数表达式");
    EXPECT_FALSE(e->taskOption(0)->isEnabledTo(e->tabs()->widget(2)));
    e->tableBox()->setEditText("罐明细");
    e->chooseTable();
    e->fieldBox()->setEditText("罐号");
    e->chooseField();
    EXPECT_EQ(e->filterFrame()->title(), "记录筛选条件");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(e->targetOption(i)->isEnabledTo(e->tabs()->widget(2)));

    // The cell box and the row numbers.
    e->cellBox()->setText("12,28");
    emit e->cellBox()->editingFinished();
    EXPECT_EQ(e->cellBox()->text(), "AB12");
    e->rowNumbersBox()->setFocus();
    e->rowNumbersBox()->setText("");
    e->rowNumbersBox()->insert("1, 2，3 - 6");
    EXPECT_EQ(e->rowNumbersBox()->text(), "1,2,3-6");
}

TEST_F(EditorFixture, ReportTypeDialogPicture)
{
    ReportTypeDialog d;
    grab(d, "report-type");
    d.ledgerButton()->setChecked(true);
    d.rowsBox()->setText("3");
    grab(d, "report-type-ledger");
    SUCCEED();
}
