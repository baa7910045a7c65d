// The filter builder beside the instruction editor: the stored sort suffix
// restored and stored again, a refused condition, the view of matching
// records (and of a broken filter) over a fixture document, and closing.
#include "tests/common/menuinput.h"
#include "rptcraft/filterbuilder.h"
#include "rptcraft/instructioneditor.h"
#include "rptcraft/picker/recordsetmodel.h"
#include "rptcraft/scripteditor/scriptlines.h"

#include "common/msgbox.h"
#include "platform/db/recordset.h"
#include "platform/db/recordtables.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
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

// Stands between the braced fields of an instruction line. open() writes thirteen fields and so
// needs twelve of these.
const QChar BEL(7);

// Keeps two databases with the same tables: templ has no rows, doc has the three that the view
// tests count. Nothing is on screen until open() has built the script line, then the editor on it,
// then the builder on the editor.
class BuilderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come first: open() makes widgets, and Qt allows those only once an application
        // object exists.
        testApp();
        ASSERT_TRUE(folder.isValid());
        winui::setProgramFolder(folder.path());
        winui::settings::setStoreFolder(folder.filePath("store"));
        ASSERT_TRUE(templ.open(folder.filePath("t.db"), db::Connection::Mode::Create));
        ASSERT_TRUE(db::createRecordTables(templ));
        ASSERT_TRUE(doc.open(folder.filePath("doc.rcdf.tmp"), db::Connection::Mode::Create));
        ASSERT_TRUE(db::createRecordTables(doc));
        // The rows are chosen so that each half of a condition drops a different one: the prefix
        // B1 leaves out B2-1, and the mark 作废 leaves out B1-2.
        for (const QVariantList& r : QList<QVariantList>{{"B1-1", "1#罐", "1.5", ""}, {"B1-2", "2#罐", "2.5", "作废"},
                                                          {"B2-1", "1#罐", "3.5", ""}})
            ASSERT_TRUE(doc.execute("insert into 罐明细 (明细号, 罐号, 液位_m, ★) values (?, ?, ?, ?)", r));
        common::scriptAnswers({});
    }
    void TearDown() override
    {
        common::clearScript();
        winui::setProgramFolder(QString());
    }
    // An editor on a 罐明细 instruction with the given condition, and its builder.
    void open(const QString& filter, bool withDocument = true)
    {
        // The condition is the eighth field. It goes in as given, sort suffix included, so a test
        // can start from any stored form.
        lines.setLines({" {S}" + QString(BEL) + "{A1}" + QString(BEL) + "{罐明细}" + QString(BEL) + "{罐号}" +
                            QString(BEL) + "{*}" + QString(BEL) + "{无源处理：清空_忽略继续}" + QString(BEL) + "{}" +
                            QString(BEL) + "{" + filter + "}" + QString(BEL) + "{无运算}" + QString(BEL) + "{0,0}" +
                            QString(BEL) + "{}" + QString(BEL) + "{批注：}" + QString(BEL) + "{注释：}",
                        ""});
        lines.clearSelection();
        // modifyCurrent() works on the current line, so this comes before it. Any other answer
        // than InstructionEditor ends open() before an editor is made.
        lines.setCurrent(0);
        ASSERT_EQ(lines.modifyCurrent(), ScriptLines::Modify::InstructionEditor);
        InstructionEditor::Context ctx;
        ctx.templateConnection = [this] { return templ; };
        editor = std::make_unique<InstructionEditor>(lines, ctx);
        editor->load();
        FilterBuilder::Context fc;
        fc.templateConnection = [this] { return templ; };
        // A default-made connection and an empty path together stand for "no record document
        // open". The path /d/x.rcdf need not exist, as the test only looks for it in the grid's
        // title.
        fc.recordConnection = [this, withDocument] { return withDocument ? doc : db::Connection(); };
        fc.recordDocumentPath = [withDocument] { return withDocument ? QString("/d/x.rcdf") : QString(); };
        fc.scriptLines = [this] { return lines.lines(); };
        builder = new FilterBuilder(editor.get(), fc, editor.get());
        builder->load();
        // Takes the frame title and the field from the editor's own widgets, so the editor must
        // have been loaded by now.
        builder->setKind(editor->filterFrame()->title(), editor->fieldBox()->currentText());
    }
    // A button of the builder clicked.
    void press(const QString& caption)
    {
        // The caption is compared whole, with its mnemonic: "查看(&V)" matches, "查看" would not.
        for (QPushButton* b : builder->findChildren<QPushButton*>())
            if (b->text() == caption) {
                // The input helpers return what went wrong as text, so an empty string means the
                // click was carried out.
                ASSERT_EQ(uitest::clicked(b), QString());
                return;
            }
        FAIL() << "no " << caption.toStdString();
    }
    void viewRecords() { press("查看(&V)"); }
    // The condition typed over the builder's text.
    void typeCondition(const QString& text) { ASSERT_EQ(uitest::typedOver(builder->editBox(), text), QString()); }
    static void fill(QWidget* box, const QString& text) { ASSERT_EQ(uitest::filledIn(box, text), QString()); }
    // Members are destroyed from the last to the first: the editor goes before the lines it was
    // built on, and the connections go before the folder that holds their files.
    QTemporaryDir folder;
    db::Connection templ, doc;
    ScriptLines lines;
    std::unique_ptr<InstructionEditor> editor;
    FilterBuilder* builder = nullptr;
};

} // namespace

TEST_F(BuilderFixture, StoredSortSuffixIsRestoredAndStoredAgain)
{
    // The sort suffix begins at 排序：, with "，" between the keys. 降序 marks a descending key, so 液位_m
    // is descending and 时间, without a marker, ascending.
    const QString stored = "罐号 = '1' 排序：液位_m 降序，时间";
    open(stored);
    EXPECT_EQ(builder->editBox()->toPlainText(), "罐号 = '1' ");
    EXPECT_EQ(builder->sortBox(0)->currentText(), "液位_m");
    EXPECT_TRUE(builder->descending(0)->isChecked());
    EXPECT_EQ(builder->sortBox(1)->currentText(), "时间");
    EXPECT_FALSE(builder->descending(1)->isChecked());
    // Restoring a filter is no change, so the editor has nothing to accept yet. Below, OK in the
    // builder enables the button although the text comes back the same.
    EXPECT_FALSE(editor->okButton()->isEnabled());
    EXPECT_GT(builder->itemList()->count(), 10);
    // The picture is written only when the variable names a folder; the checks do not depend on
    // it.
    const QString dir = qEnvironmentVariable("VELK_GRAB_DIR");
    if (!dir.isEmpty()) {
        builder->show();
        builder->grab().save(dir + "/filter-builder.png");
    }
    press("确定(&O)");
    EXPECT_FALSE(builder->isVisible()) << "taken: the builder closed";
    EXPECT_EQ(editor->currentFilter(), stored);
    EXPECT_TRUE(editor->okButton()->isEnabled());
}

TEST_F(BuilderFixture, RefusedConditionKeepsTheWindowAndTheEditorsFilter)
{
    open("罐号 = '1'");
    const qsizetype before = common::shownBoxes().size();   // the load names the missing tank library
    typeCondition("明细号 = $主线批次$");
    press("确定(&O)");
    EXPECT_TRUE(builder->isVisible()) << "refused: the builder stays";
    ASSERT_EQ(common::shownBoxes().size(), before + 1);
    EXPECT_TRUE(common::shownBoxes().last().text.contains("等号无效!"));
    // The refused operator is left selected, so that the user can type over it.
    EXPECT_EQ(builder->editBox()->textCursor().selectedText(), "=");
    // Closing without OK hands nothing over: the editor still has the condition it was opened
    // with.
    builder->close();
    EXPECT_EQ(editor->currentFilter(), "罐号 = '1'");
}

TEST_F(BuilderFixture, ViewShowsTheMatchingRowsOrTheError)
{
    open("明细号 ≈ $主线批次$ 并且 ★ 非 ≈ '%作废%'");
    // Answers the question for $主线批次$. With B1 the first half of the condition becomes 明细号 like
    // 'B1%'.
    builder->previewHooks.inputBox = [](const QString&, const QString&, const QString&) {
        return std::optional<QString>("B1");
    };
    viewRecords();
    reportpick::PreviewGrid* grid = builder->previewGrid();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->windowTitle(), "筛选自< /d/x.rcdf >");
    db::Recordset check;
    // The same choice written directly in SQL, so the grid is held against the database as well as
    // against the fixed count.
    ASSERT_TRUE(check.open(doc, "select * from 罐明细 where 明细号 like 'B1%' and (★ is null or ★ not like '%作废%')"));
    EXPECT_EQ(grid->model()->rowCount(), check.recordCount());
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(builder->lastBatch(), "B1");
    const QString dir = qEnvironmentVariable("VELK_GRAB_DIR");
    if (!dir.isEmpty()) {
        // Ends a maximised state, in which the size set next would not apply.
        grid->setWindowState(Qt::WindowNoState);
        grid->resize(700, 200);
        grid->grab().save(dir + "/preview-grid.png");
    }

    // The doubled sign passes the builder and fails only in the database. The grid pointer from
    // the first view is used again, so the builder must empty that grid and not replace it.
    typeCondition("罐号 = = '1'");
    viewRecords();
    EXPECT_EQ(grid->model()->rowCount(), 0);
    ASSERT_FALSE(common::shownBoxes().isEmpty());
    EXPECT_TRUE(common::shownBoxes().last().text.contains("select * from 罐明细 where 罐号 = = '1'"));
}

TEST_F(BuilderFixture, ViewWithoutADocumentAsksToOpenOne)
{
    open("罐号 = '1'", false);
    const qsizetype before = common::shownBoxes().size();
    viewRecords();
    EXPECT_FALSE(builder->previewGrid());
    ASSERT_EQ(common::shownBoxes().size(), before + 1);
    EXPECT_EQ(common::shownBoxes().last().text, "请先打开记录文件！\n");
}

TEST_F(BuilderFixture, SortAreaFollowsTheTextAndTheKeys)
{
    open("罐号 = '1'");
    // isVisible() is false for any child of a window that is not shown, so without this the second
    // check of the sort area could not pass.
    builder->show();
    // Text that starts with select is a whole statement with its own order, so the sort keys do
    // not apply. Without that word it is a condition again.
    typeCondition("select * from 罐明细");
    EXPECT_FALSE(builder->sortArea()->isVisible());
    typeCondition(" * from 罐明细");
    EXPECT_TRUE(builder->sortArea()->isVisible());
    fill(builder->sortBox(0), "罐号");
    fill(builder->sortBox(1), "时间");
    // Key 2 counts only with key 1. Emptying key 1 disables the second box but keeps its name, so
    // 时间 need not be chosen again.
    fill(builder->sortBox(0), "");
    EXPECT_FALSE(builder->sortBox(1)->isEnabled());
    EXPECT_EQ(builder->sortBox(1)->currentText(), "时间");
    EXPECT_FALSE(builder->descending(0)->isEnabled());
}
