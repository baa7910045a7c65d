// The print-task editor over a small program folder: the report list and its
// marks, moving entries with their notes, saving, renaming and deleting task
// files (also when the file system refuses), the names that cannot be tasks,
// and the designer's start.
#include "tests/velk6/reports/reportworld.h"

#include "velk6/printing/formprinta.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace printing;

namespace {

class TaskEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const QString& name : {QStringLiteral("日报"), QStringLiteral("月报")}) {
            w.writeScript(name, {Ins().line()});
            w.writeWorkbook(name, {QStringLiteral("Sheet1")});
        }
        w.writeScript(QStringLiteral("孤"), {Ins().line()});   // its workbook is missing
        outside.reset(new QTemporaryDir);
        ASSERT_TRUE(reportscript::writeScript(outside->path() + QStringLiteral("/近.rdsl"), {Ins().line()}));
        QFile::copy(w.workbookPath(QStringLiteral("日报")), outside->path() + QStringLiteral("/近.xlsx"));
        w.task.reports = {QStringLiteral("日报"), QStringLiteral("缺")};
        w.task.copies = 2;
        ASSERT_TRUE(reports::writePrintTask(w.folder, QStringLiteral("甲"), w.task));
        current = QStringLiteral("甲");
    }

    std::unique_ptr<FormPrintA> editor()
    {
        TaskEditorEnvironment env;
        env.programFolder = w.folder;
        env.documentPath = QStringLiteral("/data/o'brien/一号.rcd");
        env.defaultTask = defaultTask;
        env.setDefaultTask = [this](const QString& t) { defaultLog.append(t); };
        env.startDesigner = [this](const QString& args) {
            designerArgs.append(args);
            return designerId;
        };
        env.removeListedTask = [this](const QString& t) { removed.append(t); };
        env.recentReports = {outside->path() + QStringLiteral("/近"), outside->path() + QStringLiteral("/旧")};
        return std::make_unique<FormPrintA>(env, w.task, current);
    }
    static QStringList texts(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out.append(list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? " ✓" : ""));
        return out;
    }
    bool taskExists(const QString& name) const { return QFile::exists(reports::taskFilePath(w.folder, name)); }

    ReportWorld w;
    std::unique_ptr<QTemporaryDir> outside;
    QString current;
    QString defaultTask;
    QStringList defaultLog, designerArgs, removed;
    qint64 designerId = 42;
};

} // namespace

TEST_F(TaskEditor, ListsTheTaskTheFolderAndTheRecentReportsWithTheirMarks)
{
    auto e = editor();
    const QString recent = outside->path();
    EXPECT_EQ(texts(e->List1), (QStringList {"日报 ✓", "（找不到）:缺", "（找不到）:孤", "月报",
                                             "（不可用）:" + recent + "/近", "（已损坏）:" + recent + "/旧"}));
    EXPECT_TRUE(e->reportNotes.at(1).contains(w.folder + QStringLiteral("/缺.xlsx)找不到！")));
    EXPECT_EQ(e->reportNotes.at(2), QStringLiteral("报表的Excel表格丢失"));
    EXPECT_EQ(e->reportNotes.at(5), QStringLiteral("\r\n报表执行脚本文件丢失\r\nExcle表格丢失"));
    EXPECT_EQ(e->Check0->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(e->Text2->text(), QStringLiteral("甲"));
    EXPECT_EQ(e->Text1->text(), QStringLiteral("2"));
    EXPECT_FALSE(e->Check2->isEnabled());

    // A marked entry cannot be ticked; 全选 leaves the marked ones alone.
    common::scriptAnswers({{1, {}}});
    e->List1->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(e->List1->item(1)->checkState(), Qt::Unchecked);
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes().first().title, QStringLiteral("高级.报表选择"));
    e->Check0->setCheckState(Qt::Unchecked);
    e->Check0->click();
    EXPECT_EQ(texts(e->List1).filter(QStringLiteral("✓")), (QStringList {"日报 ✓", "月报 ✓"}));

    // Moving an entry past a marked one keeps each note with its entry.
    e->List1->setCurrentRow(3);
    e->moveReport(-1);
    e->moveReport(-1);
    EXPECT_EQ(e->List1->item(1)->text(), QStringLiteral("月报"));
    EXPECT_EQ(e->reportNotes.at(1), QString());
    EXPECT_TRUE(e->reportNotes.at(2).startsWith(QStringLiteral("该任务中的报表")));
    EXPECT_EQ(e->reportNotes.at(3), QStringLiteral("报表的Excel表格丢失"));
    e->List1->setCurrentRow(0);
    e->moveReport(-1);
    EXPECT_EQ(e->List1->currentRow(), 0);
}

TEST_F(TaskEditor, SaveRenameAndDefaultTask)
{
    // The same reports in the same order: no Chr(1).
    w.task.reports = {QStringLiteral("日报")};
    ASSERT_TRUE(reports::writePrintTask(w.folder, QStringLiteral("甲"), w.task));
    {
        auto e = editor();
        common::scriptAnswers({{1, {}}});
        ASSERT_TRUE(e->save());
        EXPECT_EQ(current, QStringLiteral("甲"));
        EXPECT_EQ(common::shownBoxes().last().text, QStringLiteral("打印任务保存完毕。"));
    }
    // A rename with another report set: Chr(1), the old file gone after the new one stands.
    {
        auto e = editor();
        e->List1->findItems(QStringLiteral("月报"), Qt::MatchExactly).first()->setCheckState(Qt::Checked);
        e->Text2->setText(QStringLiteral("乙"));
        EXPECT_TRUE(e->Check2->isEnabled());
        e->Check1[2]->setChecked(true);
        common::scriptAnswers({{1, {}}});
        ASSERT_TRUE(e->save());
        EXPECT_EQ(current, QStringLiteral("乙") + QChar(1));
        EXPECT_FALSE(taskExists(QStringLiteral("甲")));
        EXPECT_EQ(removed, QStringList {"甲"});
        EXPECT_EQ(defaultLog, QStringList {"乙"});
        reports::PrintTask read;
        reports::readPrintTask(w.folder, QStringLiteral("乙"), read);
        EXPECT_EQ(read.reports, (QStringList {"日报", "月报"}));
        EXPECT_TRUE(read.defaultTask);
    }
    // 另存为新任务 keeps the old file; unticking 默认任务 of the default task clears it.
    current = QStringLiteral("乙");
    defaultTask = QStringLiteral("乙");
    defaultLog.clear();
    {
        auto e = editor();
        e->Text2->setText(QStringLiteral("丙"));
        e->Check2->setChecked(true);
        e->Check1[2]->setChecked(false);
        common::scriptAnswers({{1, {}}});
        ASSERT_TRUE(e->save());
        EXPECT_TRUE(taskExists(QStringLiteral("乙")));
        EXPECT_TRUE(taskExists(QStringLiteral("丙")));
        EXPECT_TRUE(defaultLog.isEmpty());
    }
}

TEST_F(TaskEditor, NamesThatCannotBeTaskFilesAreRefusedBeforeAnyWrite)
{
    const QStringList refused {"", "a/b", "a\\b", ".", "..", QStringLiteral("a") + QChar(9) + "b"};
    for (const QString& name : refused) {
        auto e = editor();
        e->Text2->setText(name);
        common::scriptAnswers({{1, {}}});
        EXPECT_FALSE(e->save()) << name.toStdString();
        ASSERT_EQ(common::shownBoxes().size(), 1);
        EXPECT_EQ(common::shownBoxes().first().style, 16);
        EXPECT_EQ(common::shownBoxes().first().title, QStringLiteral("高级.保存"));
        EXPECT_EQ(current, QStringLiteral("甲"));
    }
    EXPECT_EQ(QDir(w.folder).entryList({QStringLiteral("*.plan")}, QDir::Files), QStringList {"甲.plan"});
    EXPECT_TRUE(taskNameRefusal(QStringLiteral("日常.任务 1")).isEmpty());
}

TEST_F(TaskEditor, AFailedWriteOrDeleteIsReportedAndARenameKeepsTheOldFile)
{
    // The new name's file cannot be written (a folder stands in its place).
    ASSERT_TRUE(QDir(w.folder).mkpath(QStringLiteral("丁.plan/x")));
    auto e = editor();
    e->Text2->setText(QStringLiteral("丁"));
    common::scriptAnswers({{1, {}}});
    EXPECT_FALSE(e->save());
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes().first().style, 16);
    EXPECT_TRUE(common::shownBoxes().first().text.startsWith(QStringLiteral("打印任务未能保存")));
    EXPECT_TRUE(taskExists(QStringLiteral("甲")));
    EXPECT_EQ(current, QStringLiteral("甲"));
    EXPECT_TRUE(removed.isEmpty());

    // Deleting: the folder cannot go, 甲 (the task edited) can; the box names the failure.
    e->Text2->setText(QStringLiteral("甲"));
    e->List3->clear();
    for (const QString& t : {QStringLiteral("丁"), QStringLiteral("甲")}) {
        auto* item = new QListWidgetItem(t, e->List3);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    common::scriptAnswers({{1, {}}, {1, {}}});
    e->deleteTasks();
    ASSERT_EQ(common::shownBoxes().size(), 2);
    EXPECT_EQ(common::shownBoxes().at(0).text, QStringLiteral("删除勾选的打印任务?"));
    EXPECT_TRUE(common::shownBoxes().at(1).text.startsWith(QStringLiteral("以下打印任务未能删除：\n丁")));
    EXPECT_FALSE(taskExists(QStringLiteral("甲")));
    EXPECT_TRUE(current.isEmpty());
    EXPECT_EQ(e->List1->count(), 0);
    EXPECT_EQ(removed, QStringList {"甲"});
}

TEST_F(TaskEditor, DesignStartsTheDesignerWithTheReportsArguments)
{
    auto e = editor();
    e->List1->setCurrentRow(0);
    e->Command1[0]->click();
    ASSERT_EQ(designerArgs.size(), 1);
    EXPECT_EQ(designerArgs.first(),
              reports::designerArgs(w.folder, QStringLiteral("日报"), QStringLiteral("/data/o'brien/一号.rcd")));
    e->List1->setCurrentRow(1);
    EXPECT_FALSE(e->Command1[0]->isEnabled());

    designerId = 0;
    e->List1->setCurrentRow(0);
    common::scriptAnswers({{1, {}}});
    e->Command1[0]->click();
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_TRUE(common::shownBoxes().first().text.startsWith(QStringLiteral("没找到报表设计程序：")));
    EXPECT_EQ(common::shownBoxes().first().title, QStringLiteral("高级.报表设计"));
}

TEST_F(TaskEditor, GrabForLooking)
{
    const QByteArray out = qgetenv("VELK_GRAB_DIR");
    if (out.isEmpty())
        GTEST_SKIP();
    auto e = editor();
    e->show();
    e->grab().save(QString::fromLocal8Bit(out) + QStringLiteral("/formprinta.png"));
    e->SSTab1->setCurrentIndex(1);
    e->grab().save(QString::fromLocal8Bit(out) + QStringLiteral("/formprinta2.png"));
}
