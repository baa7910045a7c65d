// velk6's receiver of the companions' replies while a document is open, on
// velk6 as it is assembled, with a document made from the template: the
// windows given back, the administrator's switch and the scheme note of the
// current record.
#include "tests/velk6/tablewindow/gridfixture.h"
#include "tests/velk6/shell/replytexts.h"

#include "common/msgbox.h"
#include "velk6/program/docslot.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>

namespace {

constexpr qint64 kPid = 4242;

using replytexts::cmd;

class ReceiverWithDocument : public gridtest::GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        start();
        form = &app->mainWindow();
        app->state.toolTasks.fill(0);
    }
    // A new document whose summary holds one batch with the note, the
    // batch's row current; the window's own check after its opening run.
    void noteDocument(const QString& note)
    {
        tablewindow::Form12* w = newDocumentWithBatch(kBatch, QStringLiteral("2024-1-1 8:00:00"), QStringLiteral("长江1"));
        ASSERT_TRUE(w);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->TimerAdmin->isActive(); }, shelltest::kWaitMs));
        db::Connection conn;
        ASSERT_TRUE(conn.open(slot(1).workPath));
        ASSERT_TRUE(conn.execute(QStringLiteral("update 汇总 set 备注 = ? where 汇总号 = ?"), {note, kBatch}));
        ASSERT_EQ(w->requeryTable(), 0);
        showTable(0);
        clickCell(w, shownKeys(w).indexOf(kBatch) + 1, QStringLiteral("船名"));
        ASSERT_EQ(note_(), note);
        slot(1).modified = false;
    }
    // The current record's note as velk6 reads it.
    QString note_() const { return app->services.grid->recordField(1, QStringLiteral("备注")).value_or(QStringLiteral("<none>")); }
    // velk6 as runTool leaves it while a companion runs.
    void disableLikeACompanionStart()
    {
        form->setEnabled(false);
        form->action(QStringLiteral("Help_帮助"))->setEnabled(false);
        for (int k = 1; k <= app->docTable.slotCount(); ++k)
            if (tablewindow::Form12* w = window(k)) {
                w->DataGrid1->setEnabled(false);
                w->setEnabled(false);
            }
        common::writeToolTmp(QStringLiteral("选项"));
    }
    bool windowsBack() const
    {
        bool back = form->isEnabled() && form->action(QStringLiteral("Help_帮助"))->isEnabled()
            && !QFile::exists(programFile(QStringLiteral("tool.tmp")));
        for (int k = 1; k <= app->docTable.slotCount(); ++k)
            if (tablewindow::Form12* w = window(k))
                back = back && w->DataGrid1->isEnabled() && w->isEnabled();
        return back;
    }
    bool execute(const QString& text, qint64 pid = kPid) { return form->MDIForm_LinkExecute(text, pid); }

    QString optionsReturn(const std::function<void(velk6::OptionStore&)>& change = {}) const
    {
        return replytexts::optionsReturn(app->options, change);
    }

    const QString kBatch = QStringLiteral("240101080000001");
    velk6::MDIForm1* form = nullptr;
};

TEST_F(ReceiverWithDocument, EachReplyClearsItsTaskAndGivesTheWindowsBack)
{
    struct Case {
        QString text;
        int tool;
    } cases[] = {
        {cmd(2, "0"), 0}, {cmd(3, "ignored"), 3}, {cmd(4), 4}, {cmd(5), 5}, {cmd(6), 6}, {cmd(8, "0 "), 8},
        {optionsReturn(), 0},
    };
    noteDocument(QString());
    for (const Case& c : cases) {
        app->state.toolTasks[c.tool] = kPid;
        disableLikeACompanionStart();
        EXPECT_TRUE(execute(c.text)) << c.tool;
        // docshelf's id stays until its process ends (it replies at every close).
        EXPECT_EQ(app->state.toolTasks[c.tool], c.tool == 5 ? kPid : 0) << c.tool;
        EXPECT_TRUE(windowsBack()) << c.tool;
    }
}

TEST_F(ReceiverWithDocument, AdministratorReturnChangesTheSwitchOnZeroAndOneOnly)
{
    noteDocument(QString());
    app->options.optionTexts[8] = QStringLiteral("表");
    struct Case {
        const char* digit;
        bool before, after, modified;
    };
    for (const Case& c : {Case {"2", false, false, false}, Case {"2", true, true, false}, Case {"x", true, true, false},
                          Case {"1", false, true, true}, Case {"0", true, false, true}, Case {"1", true, true, false}}) {
        app->options.optionFlags[23] = c.before;
        slot(1).modified = false;
        app->state.toolTasks[8] = kPid;
        EXPECT_TRUE(execute(cmd(8, QString::fromLatin1(c.digit) + QStringLiteral("A表"))));
        EXPECT_EQ(app->options.optionFlags[23], c.after) << c.digit << c.before;
        EXPECT_EQ(slot(1).modified, c.modified) << c.digit << c.before;
        EXPECT_EQ(slot(1).adminLetter, u'A');
    }
}

TEST_F(ReceiverWithDocument, AnEmptySchemeNoteIsAppendedOnce)
{
    noteDocument(QStringLiteral("备"));
    for (int round = 0; round < 2; ++round) {
        form->settingsBlock();
        app->state.toolTasks[0] = kPid;
        EXPECT_TRUE(execute(optionsReturn()));
    }
    EXPECT_EQ(note_(), QStringLiteral("备【方案说明：】"));
}

TEST_F(ReceiverWithDocument, OptionsReturnWithoutAnAdministrator)
{
    noteDocument(QStringLiteral("原样"));
    app->options.optionFlags[23] = true;
    app->state.toolTasks[0] = kPid;
    EXPECT_TRUE(execute(optionsReturn([](velk6::OptionStore& o) {
        o.optionFlags[23] = true;
        o.optionTexts[4] = QStringLiteral("照样生效");
        o.optionTexts[33] = QStringLiteral("新说明");
    })));
    EXPECT_EQ(boxes(), QStringList {"选项返回|非管理员禁止修改当前记录的计算方案"});
    EXPECT_EQ(note_(), QStringLiteral("原样"));
    EXPECT_FALSE(slot(1).modified);
    EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("照样生效 - ["))) << form->windowTitle().toStdString();
}

} // namespace
