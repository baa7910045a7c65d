// velk6's receiver of the companions' replies while a document is open, on
// velk6 as it is assembled, with documents made from the template: the
// windows given back, the administrator's sign-in and switch, the scheme note
// and scheme lock of the current record, and a new user name in every lock
// file. planbay and docwarden are stand-ins that send the reply they are told.
#include "tests/common/menuinput.h"
#include "tests/common/modalwatch.h"
#include "tests/velk6/shell/standinfiles.h"
#include "tests/velk6/tablewindow/gridfixture.h"
#include "tests/velk6/shell/replytexts.h"

#include "common/lockfile.h"
#include "common/msgbox.h"
#include "velk6/program/docslot.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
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
        useStandIn("planbay");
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

    // A new document whose detail table k holds one record of the batch with
    // the note and the stored scheme opt, the record current on the table of
    // the selected batches.
    void detailDocument(int k, const QString& note, const QString& opt)
    {
        static const char* const tables[] = {"", "罐明细", "管线明细", "流量计明细", "车船明细"};
        tablewindow::Form12* w = newDocumentWithBatch(kBatch, QStringLiteral("2024-1-1 8:00:00"), QStringLiteral("长江1"));
        ASSERT_TRUE(w);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->TimerAdmin->isActive(); }, shelltest::kWaitMs));
        detailTable = QString::fromUtf8(tables[k]);
        insert(1, detailTable, {QStringLiteral("明细号"), QStringLiteral("时间"), QStringLiteral("备注"), QStringLiteral("opt")},
               {kDetail, QStringLiteral("2024-1-1 8:00:00"), note, opt});
        ASSERT_EQ(w->requeryTable(), 0);
        showTable(0);
        clickCell(w, shownKeys(w).indexOf(kBatch) + 1, QStringLiteral("船名"));
        showTable(k);
        ASSERT_EQ(shownKeys(w), QStringList {kDetail});
        clickCell(w, 1, QStringLiteral("时间"));
        ASSERT_EQ(note_(), note);
        slot(1).modified = false;
    }
    // A field of the detail record as the working copy holds it.
    QString stored(const QString& field) const
    {
        db::Connection conn;
        if (!conn.open(slot(1).workPath))
            return QStringLiteral("<no working copy>");
        const auto v = conn.scalar(QStringLiteral("select ") + field + QStringLiteral(" from ") + detailTable
                                       + QStringLiteral(" where 明细号 = ?"),
                                   {kDetail});
        return v ? v->toString() : QStringLiteral("<none>");
    }
    // 工具 > 选项 starts planbay, which replies at once with the options as
    // they stand, changed as told; returns once velk6 has taken the reply.
    void optionsThroughPlanbay(const std::function<void(velk6::OptionStore&)>& change)
    {
        standin::script(m_program, QStringLiteral("planbay"), QStringLiteral("reply"), optionsReturn(change));
        trigger("Tool_选项");
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->state.toolTasks[velk6::toolPlanbay] == 0 && form->isEnabled(); },
                                    shelltest::kWaitMs))
            << "planbay's reply was not taken";
        QApplication::processEvents();
    }

    const QString kDetail = QStringLiteral("240101080000001-0001");
    QString detailTable;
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

// 文件 > 加密码, its 管理员 button: docwarden signs A in, and velk6 shows the
// password change again with A in its locked first box; the letter, panel 7,
// the table and the switch are taken, and the document counts as changed
// only when the table or the switch changed.
TEST_F(ReceiverWithDocument, AdministratorReturnSignsInAndTakesTheTable)
{
    noteDocument(QString());
    app->options.optionTexts[8] = QStringLiteral("旧表");
    app->options.optionFlags[23] = false;
    const QString table = QStringLiteral("A\x04张三\x04") + QStringLiteral("B\x04李四");
    standin::script(m_program, QStringLiteral("docwarden"), QStringLiteral("reply"), cmd(8, QStringLiteral("1A") + table));
    auto signedIn = [&] { return app->state.toolTasks[velk6::toolDocwarden] == 0 && form->panelText(7) == QStringLiteral("A"); };
    QStringList shown;
    const int met = testsupport::whileModal(
        [&] {
            trigger("File_加密码");
            EXPECT_TRUE(QTest::qWaitFor(signedIn, shelltest::kWaitMs)) << "docwarden's reply was not taken";
        },
        [&](QDialog& d) {
            auto* old = d.findChild<QLineEdit*>(QStringLiteral("Text0"));
            auto* admin = d.findChild<QPushButton*>(QStringLiteral("Command1(2)"));
            ASSERT_TRUE(old && admin) << d.objectName().toStdString();
            shown << QStringLiteral("%1|%2|%3|%4").arg(d.objectName(), old->text()).arg(old->isEnabled()).arg(admin->isEnabled());
            if (shown.size() == 1)
                EXPECT_EQ(uitest::clicked(admin), QString());
            else
                QTest::keyClick(&d, Qt::Key_Escape);
        });
    EXPECT_EQ(met, 2);
    EXPECT_EQ(shown, (QStringList {QStringLiteral("Form_editPWD||1|1"), QStringLiteral("Form_editPWD|A|0|0")}));
    EXPECT_EQ(slot(1).adminLetter, u'A');
    EXPECT_TRUE(window(1)->DataGrid1->isVisible());
    EXPECT_TRUE(app->options.optionFlags[23]);
    EXPECT_EQ(app->options.optionTexts[8], table);
    EXPECT_TRUE(slot(1).modified);

    // The same table and mode again, through 文件 > 管理员: nothing changed.
    slot(1).modified = false;
    testsupport::whileModal(
        [&] {
            trigger("File_管理员");
            EXPECT_TRUE(QTest::qWaitFor(signedIn, shelltest::kWaitMs)) << "docwarden's reply was not taken";
        },
        [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_TRUE(app->options.optionFlags[23]);
    EXPECT_FALSE(slot(1).modified);
}

// planbay started on a tank record whose note holds the scheme note between
// other texts: its line carries the note's text; a new text replaces the old
// note, which is taken out with its bracket, the new one following at the
// end, and the record is written; the entry bar's cell keeps the focus.
TEST_F(ReceiverWithDocument, OptionsReturnReplacesTheSchemeNote)
{
    detailDocument(1, QStringLiteral("前文【方案说明：旧】后文"), QString(30, QLatin1Char('0')));
    auto* cell = form->findChild<QLineEdit*>(QStringLiteral("Text1(3)"));
    ASSERT_TRUE(cell);
    QTest::mouseClick(cell, Qt::LeftButton);
    ASSERT_EQ(app->services.entryBar->focusedCell(), 3);
    optionsThroughPlanbay([](velk6::OptionStore& o) {
        o.optionTexts[33] = QStringLiteral("新");
        o.schemeMethods[velk6::OptionStore::element(0, 0)] = false;   // the current scheme itself unchanged
        o.schemeMethods[velk6::OptionStore::element(21, 0)] = false;  // the record's lock digit as it is
    });
    EXPECT_TRUE(standin::got(m_program, QStringLiteral("planbay")).value(QStringLiteral("line")).toString().contains(QStringLiteral(",旧,")));
    EXPECT_EQ(stored(QStringLiteral("备注")), QStringLiteral("前文后文【方案说明：新】"));
    EXPECT_EQ(note_(), QStringLiteral("前文后文【方案说明：新】"));
    EXPECT_TRUE(slot(1).modified);
    EXPECT_EQ(app->services.entryBar->focusedCell(), 3);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
}

// A return whose 记录锁定 differs from the record's lock digit writes the
// scheme into the record and says so; one that changed the current scheme
// computes the record with it instead.
TEST_F(ReceiverWithDocument, OptionsReturnLocksOrComputesTheRecord)
{
    detailDocument(2, QStringLiteral("【方案说明：】"), QString(30, QLatin1Char('0')));
    optionsThroughPlanbay([](velk6::OptionStore& o) {
        o.schemeMethods[velk6::OptionStore::element(0, 0)] = false;
        o.schemeMethods[velk6::OptionStore::element(21, 0)] = true;
    });
    EXPECT_EQ(boxes(), QStringList {"选项返回|当前记录的计算方案已被您锁定"});
    EXPECT_EQ(stored(QStringLiteral("opt")).mid(20, 1), QStringLiteral("1"));

    // The pipeline's table is missing: the computation's box, whose offer of
    // the record's information is declined.
    common::scriptAnswers({common::ScriptedAnswer {2}});
    optionsThroughPlanbay([](velk6::OptionStore& o) {
        o.schemeMethods[velk6::OptionStore::element(0, 0)] = true;
        o.schemeMethods[velk6::OptionStore::element(21, 0)] = true;
    });
    EXPECT_EQ(boxTitles(), QStringList {"管线明细计算——当前方案"});
}

// A new user name in planbay's return is written into the lock file of
// every open document, and the document current before stays current.
TEST_F(ReceiverWithDocument, ANewUserNameRenamesTheUserInEveryLockFile)
{
    app->options.optionTexts[0] = QStringLiteral("甲");
    QStringList paths;
    for (const char* name : {"一.rcdf", "二.rcdf"}) {
        ASSERT_TRUE(newDocument());
        paths << saveAsAndClose(QString::fromUtf8(name));
    }
    for (const QString& path : paths)
        ASSERT_TRUE(open(path));
    const int current = app->docTable.currentSlot();
    auto users = [&] {
        QStringList lines;
        for (const QString& path : paths)
            lines << common::readLockFile(common::lockFilePath(path)).lines.join(u'|');
        return lines;
    };
    for (const QString& line : users())
        ASSERT_TRUE(line.contains(QStringLiteral(" 甲 "))) << line.toStdString();
    optionsThroughPlanbay([](velk6::OptionStore& o) { o.optionTexts[0] = QStringLiteral("乙"); });
    for (const QString& line : users()) {
        EXPECT_TRUE(line.contains(QStringLiteral(" 乙 "))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("甲"))) << line.toStdString();
    }
    EXPECT_EQ(app->docTable.currentSlot(), current);
}

} // namespace
