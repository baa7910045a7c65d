// The query window on scripted boxes: start-up and its bad inputs, the saved
// queries and their commands, runs and exports, closing and its reply.
#include "tests/common/menuinput.h"
#include "tests/common/replylistener.h"
#include "tests/common/standinprogram.h"
#include "sqlbench/form3.h"
#include "sqlbench/privatecopy.h"
#include "sqlbench/queryfile.h"
#include "sqlbench/queryrun.h"

#include "platform/db/recordset.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsx.h"
#include "platform/workbook_ui/previewwindow.h"
#include "platform/workbook_ui/sheetview.h"
#include "rptcraft/picker/recordsetmodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "tests/sqlbench/benchfixture.h"
#include "tests/common/englishtext.h"
#include "tests/common/jetsamples.h"
#include "tests/common/jetwait.h"

#include "platform/db/jetreader.h"

#include <QScrollBar>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace sqlbench;
using common::ScriptedAnswer;
using sqlbenchtest::readBytes;
using sqlbenchtest::writeBytes;

namespace {

ScriptedAnswer button(int b)
{
    ScriptedAnswer a;
    a.button = b;
    return a;
}

class QueryWindow : public sqlbenchtest::BenchFolder {
protected:
    void SetUp() override
    {
        BenchFolder::SetUp();
        listener = std::make_unique<testsupport::ReplyListener>();
        ASSERT_TRUE(listener->listening()) << listener->error().toStdString();
        // The desktop's opener is a stand-in xdg-open first on the PATH,
        // which notes each file it is asked to open.
        opener = std::make_unique<testsupport::XdgOpenStandIn>();
    }
    void TearDown() override
    {
        listener.reset();
        opener.reset();
        BenchFolder::TearDown();
    }
    std::unique_ptr<Form3> start()
    {
        auto f = std::make_unique<Form3>(folder);
        f->Form_Load();
        return f;
    }
    // Types into the SQL box as the user does: the box clicked, its text
    // selected with Ctrl+A and typed over.
    static void type(Form3& f, const QString& text) { ASSERT_EQ(uitest::typedOver(f.Text1, text), QString()); }
    static int gridRows(Form3& f) { return int(f.resultWindow()->model()->totalRows()); }
    static QStringList column(Form3& f, int col)
    {
        QStringList out;
        auto* m = f.resultWindow()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->data(m->index(r, col)).toString();
        return out;
    }

    // velk6's end of the channel, where the window's notice arrives.
    std::unique_ptr<testsupport::ReplyListener> listener;
    QStringList notices() const { return listener->texts(); }
    std::unique_ptr<testsupport::XdgOpenStandIn> opener;
};

} // namespace

TEST_F(QueryWindow, StartsOnPrivateCopiesAndClosingDeletesThemAndReplies)
{
    ASSERT_TRUE(writeQueryFile(queryFilePath(folder), {{"甲", "select * from 罐明细"}, {"乙", "select 1"}}, nullptr));
    auto f = start();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("自定义查询 V%1.%2.%3").arg(VELK_VERSION_MAJOR).arg(VELK_VERSION_MINOR).arg(VELK_VERSION_PATCH));
    EXPECT_TRUE(common::shownBoxes().isEmpty()) << boxes().join('\n').toStdString();
    EXPECT_EQ(f->privateCopyPath(), path("2.tmp")) << "1.tmp is velk6's";
    EXPECT_EQ(f->documentFullPath(), QStringLiteral("/data/文档,甲.rcdf")) << "read whole";
    EXPECT_TRUE(QFile::exists(f->templateCopyPath()));
    EXPECT_EQ(f->Combo2->count(), 2);
    EXPECT_EQ(f->Text1->toPlainText(), QStringLiteral("select * from 罐明细"));
    EXPECT_TRUE(f->Command3[3]->isEnabled());
    EXPECT_EQ(f->height(), (Form3::kCollapsed.windowHeight - 420) / 15);

    // The copy is the document as it stood at the start.
    ASSERT_TRUE(work.execute("delete from 罐明细").ok());
    db::Connection copy = f->queryConnection();
    EXPECT_EQ(copy.scalar("select count(*) from 罐明细")->toInt(), 3);

    const QString priv = f->privateCopyPath(), templ = f->templateCopyPath();
    EXPECT_EQ(uitest::clicked(f->Command2[2]), QString());
    EXPECT_EQ(notices(), QStringList{QString(QChar(6))});
    EXPECT_FALSE(QFile::exists(priv));
    EXPECT_FALSE(QFile::exists(templ));
    EXPECT_TRUE(QFile::exists(workPath)) << "velk6's copy is not sqlbench's";
}

TEST_F(QueryWindow, BadInputs)
{
    // No hand-over: the start-up error (OK goes on), then 查询 asks for a document.
    QFile::remove(path("usercdf.tmp"));
    {
        auto f = start();
        ASSERT_EQ(common::shownBoxes().size(), 1);
        EXPECT_EQ(common::shownBoxes()[0].title, QStringLiteral("筛选条件"));
        EXPECT_EQ(common::shownBoxes()[0].style, 49);
        EXPECT_TRUE(common::shownBoxes()[0].text.startsWith(QStringLiteral("发生错误:\n\n以上查询条件无法解读，是否继续？\n错误内容：")));
        QTest::mouseClick(f->Command3[0], Qt::LeftButton);   // 新建
        type(*f, "select * from 罐明细");
        EXPECT_EQ(uitest::clicked(f->Command2[0]), QString());
        EXPECT_EQ(boxes().last(), QStringLiteral("查看|请先打开记录文件！\n"));
        f->close();
        EXPECT_EQ(notices().size(), 1);
    }
    // No template: its message, queries run, the assistant lists nothing.
    common::scriptAnswers({});
    writeHandOver(workPath, "/d/x.rcdf");
    QFile::remove(db::templatePath(folder));
    {
        auto f = start();
        EXPECT_EQ(boxes(), QStringList{QStringLiteral("自定义查询|发生错误,以下模板文件丢失：\n") + db::templatePath(folder) +
                                       QStringLiteral("\n\n模板文件丢失会造成列表失败")});
        EXPECT_EQ(common::shownBoxes()[0].style, 16);
        EXPECT_EQ(uitest::clicked(f->Option3[1]), QString());
        EXPECT_EQ(f->List2[0]->count(), 0);
        EXPECT_EQ(uitest::clicked(f->Option2[2]), QString());
        EXPECT_EQ(f->List2[1]->count(), 0);
        EXPECT_EQ(f->tipObject(), nullptr);
        QTest::mouseClick(f->Command3[0], Qt::LeftButton);   // 新建
        type(*f, "select * from 罐明细");
        EXPECT_EQ(uitest::clicked(f->Command2[0]), QString());
        EXPECT_EQ(gridRows(*f), 3);
        f->close();
    }
    // A working copy that is not a database: Cancel closes the window, with the reply.
    ASSERT_TRUE(db::writeTemplate(db::templatePath(folder)).ok());
    writeBytes(path("7.tmp"), QByteArray(8192, 'z'));
    writeHandOver(path("7.tmp"), "/d/x.rcdf");
    common::scriptAnswers({button(2)});
    listener->take();
    {
        auto f = start();
        ASSERT_EQ(common::shownBoxes().size(), 1);
        EXPECT_EQ(common::shownBoxes()[0].title, QStringLiteral("筛选条件"));
        const QString priv = f->privateCopyPath();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !notices().isEmpty(); }, sqlbenchtest::kWaitMs));
        EXPECT_FALSE(f->isVisible());
        EXPECT_FALSE(QFile::exists(priv));
    }
}

// A template of the Windows system is read off the window's thread. Refused
// for what it holds, it is named in the start-up box; a reading still at
// work (the program folder's reader here never ends by itself) takes 取消 on
// the box that shows meanwhile, and the window goes on without it and
// without a word; queries run either way, and every file stays.
TEST_F(QueryWindow, AWindowsTemplateIsReadWhileTheWindowAnswersAndCancelLeavesEverything)
{
    ASSERT_TRUE(jetsamples::putReader(folder));
    const QString templ = db::templatePath(folder);
    const auto header = db::readContainerHeader(templ);
    ASSERT_TRUE(header.ok());
    const QByteArray windows = header->headerCopyBytes() + jetsamples::unreadable();
    writeBytes(templ, windows);
    const auto files = [&] {   // but the dialog log and the saved queries, written at the close
        QStringList names = QDir(folder).entryList(QDir::Files);
        names.removeAll(QStringLiteral("对话记录.txt"));
        names.removeAll(QFileInfo(queryFilePath(folder)).fileName());
        return names;
    };
    const QStringList before = files();
    for (const jetwait::Cancel cancel : {jetwait::Cancel::No, jetwait::Cancel::OnTheBox}) {
        if (cancel == jetwait::Cancel::OnTheBox) {
            ASSERT_TRUE(jetsamples::putStalledReader(folder));
        }
        common::scriptAnswers({});
        std::unique_ptr<Form3> f;
        const bool cancelled = jetwait::whileReading([&] { f = start(); }, cancel);
        EXPECT_EQ(cancelled, cancel == jetwait::Cancel::OnTheBox);
        if (cancel == jetwait::Cancel::No) {
            ASSERT_EQ(common::shownBoxes().size(), 1);
            EXPECT_TRUE(common::shownBoxes()[0].text.startsWith(
                QStringLiteral("发生错误:\n\n以上查询条件无法解读，是否继续？\n错误内容：下面的模板由旧版系统建立，已经损坏，无法完整读取：\n")
                + templ))
                << common::shownBoxes()[0].text.toStdString();
        } else {
            EXPECT_TRUE(common::shownBoxes().isEmpty()) << boxes().join('\n').toStdString();
        }
        EXPECT_FALSE(QFile::exists(f->templateCopyPath()));
        type(*f, "select * from 罐明细");
        EXPECT_EQ(uitest::clicked(f->Command2[0]), QString());
        EXPECT_EQ(gridRows(*f), 3);
        f->close();
        EXPECT_EQ(files(), before);
    }
    EXPECT_EQ(readBytes(templ), windows);
}

TEST_F(QueryWindow, EditingAndSavingQueries)
{
    ASSERT_TRUE(writeQueryFile(queryFilePath(folder), {{"甲", "select 1"}, {"甲", "select 2"}}, nullptr));
    const QByteArray before = readBytes(queryFilePath(folder));
    {
        // 新建 and closing without typing: no question, nothing stored.
        auto f = start();
        QTest::mouseClick(f->Command3[0], Qt::LeftButton);   // 新建
        EXPECT_EQ(f->Combo2->currentText(), QStringLiteral("新查询"));
        EXPECT_EQ(f->Text1->toPlainText(), QString());
        f->close();
        EXPECT_TRUE(common::shownBoxes().isEmpty());
    }
    {
        // Rename cancelled or emptied: unchanged. Delete answered No at closing: kept.
        common::scriptAnswers({ScriptedAnswer{1, std::nullopt}, ScriptedAnswer{1, QString()},
                               button(1), button(7)});
        auto f = start();
        EXPECT_EQ(uitest::clicked(f->Command3[1]), QString());
        EXPECT_EQ(uitest::clicked(f->Command3[1]), QString());
        EXPECT_EQ(f->Combo2->itemText(0), QStringLiteral("甲"));
        EXPECT_FALSE(f->queriesChanged());
        EXPECT_EQ(uitest::clicked(f->Command3[3]), QString());
        EXPECT_EQ(f->Combo2->itemText(0), QStringLiteral("(已标记为删除,退出时要保存才会彻底删除)"));
        EXPECT_TRUE(f->queriesChanged());
        f->close();
        ASSERT_EQ(common::shownBoxes().size(), 4);
        EXPECT_EQ(common::shownBoxes()[3].title, QStringLiteral("关闭"));
        EXPECT_EQ(common::shownBoxes()[3].text, QStringLiteral("保存所有修改 ？"));
        EXPECT_EQ(common::shownBoxes()[3].style, 67);
        EXPECT_EQ(readBytes(queryFilePath(folder)), before);
    }
    {
        // Delete the first, type three lines into the second, save with 保存.
        common::scriptAnswers({button(1), button(6)});
        auto f = start();
        EXPECT_EQ(uitest::clicked(f->Command3[3]), QString());
        EXPECT_TRUE(uitest::choose(f->Combo2, 1));
        type(*f, "select 罐号\nfrom 罐明细\nwhere 罐号 = '1#罐'");
        EXPECT_TRUE(f->queriesChanged());
        EXPECT_EQ(uitest::clicked(f->Command2[3]), QString());
        EXPECT_EQ(common::shownBoxes()[1].style, 68);
        EXPECT_FALSE(f->queriesChanged());
        EXPECT_TRUE(f->editExpanded()) << "a save shows the editing part";
        EXPECT_EQ(f->height(), (Form3::kExpanded.windowHeight - 420) / 15);
        f->close();
    }
    const QList<SavedQuery> back = readQueryFile(queryFilePath(folder));
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].name, QStringLiteral("甲"));
    EXPECT_EQ(back[0].text, QStringLiteral("select 罐号\nfrom 罐明细\nwhere 罐号 = '1#罐'"));
    {
        // The next start shows it unchanged.
        auto f = start();
        EXPECT_EQ(f->Text1->toPlainText(), back[0].text);
        f->close();
    }
}

TEST_F(QueryWindow, SaveThatFailsIsReportedAndClosingAsksAgain)
{
    auto f = start();
    EXPECT_EQ(uitest::clicked(f->Command3[0]), QString());
    type(*f, "select 1");
    // A folder in the file's place refuses the new file.
    ASSERT_TRUE(QFile::remove(queryFilePath(folder)));
    ASSERT_TRUE(QDir().mkpath(queryFilePath(folder) + "/x"));
    common::scriptAnswers({button(6), button(1), button(6), button(1), button(7)});
    EXPECT_EQ(uitest::clicked(f->Command2[3]), QString());
    EXPECT_TRUE(f->queriesChanged());
    ASSERT_EQ(common::shownBoxes().size(), 2);
    EXPECT_EQ(common::shownBoxes()[1].style, 16);
    EXPECT_TRUE(common::shownBoxes()[1].text.startsWith(QStringLiteral("自定义查询没有保存：\n")));
    // Closing asks; a save that fails again keeps the window open.
    EXPECT_FALSE(f->close());
    EXPECT_TRUE(notices().isEmpty());
    // Declining closes it.
    EXPECT_TRUE(f->close());
    EXPECT_EQ(common::shownBoxes().size(), 5);
    EXPECT_EQ(notices().size(), 1);
}

TEST_F(QueryWindow, RunsAndRefusals)
{
    auto f = start();
    EXPECT_EQ(uitest::clicked(f->Command3[0]), QString());
    struct Case { QString text; int rows; QString box; };
    const Case cases[] = {
        {"select * from 罐明细", 3, {}},
        {"   select 明细号 from 罐明细 where 罐号 = '1#罐'", 2, {}},
        // The literal is upper-cased; text compares without regard to case.
        {"select 备注 from 罐明细 where 备注 = 'tk'", 2, {}},
        {"select * from 罐明细 where 时间 > #2008-2-1#", 2, {}},
        {"SELECT* from 罐明细", -1, QStringLiteral("查看|查询语句请以“SELECT ”开头！\n")},
        {"update 罐明细 set 备注 = 'x'", -1, QStringLiteral("查看|查询语句请以“SELECT ”开头！\n")},
        {"select 没有这列 from 罐明细", 0, QStringLiteral("查看|数据库拒绝了这条查询：")},
        {"select * from 罐明细; delete from 罐明细", 0, QStringLiteral("查看|数据库拒绝了这条查询：")},
    };
    for (const Case& c : cases) {
        common::scriptAnswers({});
        type(*f, c.text);
        EXPECT_EQ(uitest::clicked(f->Command2[0]), QString());
        const QStringList shown = boxes();
        if (c.box.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << c.text.toStdString() << shown.join('\n').toStdString();
        } else {
            ASSERT_EQ(shown.size(), 1) << c.text.toStdString();
            EXPECT_TRUE(shown[0].startsWith(c.box)) << shown[0].toStdString();
            if (c.rows == 0) {
                EXPECT_TRUE(shown[0].endsWith(QStringLiteral("查询语句：\n") + sqlbench::runText(c.text))) << shown[0].toStdString();
            }
        }
        if (c.rows >= 0) {
            EXPECT_EQ(gridRows(*f), c.rows) << c.text.toStdString();
        }
    }
    EXPECT_EQ(f->resultWindow()->windowTitle(), QStringLiteral("/data/文档,甲.rcdf"));
    EXPECT_EQ(column(*f, 0), QStringList()) << "the refused run left the grid empty";
    // Nothing reached velk6's working copy.
    EXPECT_EQ(work.scalar("select count(*) from 罐明细")->toInt(), 3);
    // INTO writes into the private copy only.
    common::scriptAnswers({});
    type(*f, "select * into 备份 from 罐明细");
    EXPECT_EQ(uitest::clicked(f->Command2[0]), QString());
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    EXPECT_TRUE(f->queryConnection().table("备份").has_value());
    EXPECT_FALSE(work.table("备份").has_value());
    // Closing the result window releases its rows; the next run opens it again.
    f->resultWindow()->close();
    EXPECT_FALSE(f->resultWindow()->model()->isBound());
    type(*f, "select * from 罐明细");
    EXPECT_EQ(uitest::clicked(f->Command2[0]), QString());
    EXPECT_TRUE(f->resultWindow()->isVisible());
    EXPECT_EQ(gridRows(*f), 3);
    f->close();
}

TEST_F(QueryWindow, ARefusedQueryOpensNoWindowAndAResultShowsItsColumnsWhole)
{
    auto f = start();
    EXPECT_EQ(uitest::clicked(f->Command3[0]), QString());
    f->show();
    type(*f, "select 没有这列 from 罐明细");
    QTest::mouseClick(f->Command2[0], Qt::LeftButton);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].startsWith(QStringLiteral("查看|数据库拒绝了这条查询：")));
    EXPECT_FALSE(f->resultWindow()->isVisible()) << "no empty window behind the box";

    type(*f, "select 明细号, 罐号 from 罐明细");
    QTest::mouseClick(f->Command2[0], Qt::LeftButton);
    QTableView* view = f->resultWindow()->view();
    ASSERT_TRUE(f->resultWindow()->isVisible());
    QApplication::processEvents();
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            const QString cell = view->model()->index(r, c).data().toString();
            EXPECT_GT(view->columnWidth(c), view->fontMetrics().horizontalAdvance(cell)) << cell.toStdString() << " whole";
        }
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0) << "both columns in the window";
    if (const QString out = qEnvironmentVariable("VELK_GRAB_DIR"); !out.isEmpty()) {
        EXPECT_TRUE(f->resultWindow()->grab().save(out + QStringLiteral("/sqlbench_result.png")));
    }
    f->close();
}

TEST_F(QueryWindow, ALockedWorkingCopyIsToldInChinese)
{
    // velk6 writing the document holds its working copy locked throughout.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(workPath).constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "begin exclusive; delete from 罐明细", nullptr, nullptr, nullptr), SQLITE_OK);
    auto f = start();
    sqlite3_exec(writer, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    ASSERT_EQ(common::shownBoxes().size(), 1);
    const QString box = common::shownBoxes()[0].text;
    EXPECT_TRUE(box.contains(QStringLiteral("错误内容：数据库当前被锁定"))) << box.toStdString();
    EXPECT_EQ(testsupport::englishWords(box, {folder}), QStringList()) << box.toStdString();
    EXPECT_FALSE(testsupport::dialogLogLines(QStringLiteral("【错误详情】")).isEmpty()) << "the engine's words in the log";
    f->close();
}

TEST_F(QueryWindow, ExportsWriteBooksAndSayWhereOnlyOnceWritten)
{
    auto f = start();
    EXPECT_EQ(uitest::clicked(f->Command3[0]), QString());
    ASSERT_FALSE(f->Check1->isChecked());
    EXPECT_EQ(uitest::clicked(f->Check1), QString());
    writeBytes(path("book1.xlsx"), "x");
    type(*f, "select 罐号 from 罐明细 where 罐号 in (select 罐号 from 罐明细 where 备注 = 'tk')");
    EXPECT_EQ(uitest::clicked(f->Command2[0]), QString());
    EXPECT_EQ(opener->opened(), QStringList{path("book2.xlsx")});
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("查看|查询结果已存为：\n") + path("book2.xlsx")});
    workbook::Opened book = workbook::openWorkbook(path("book2.xlsx"));
    ASSERT_TRUE(book);
    EXPECT_EQ(book.book->sheet(0).name(), QStringLiteral("Sheet1"));
    EXPECT_EQ(book.book->sheet(0).usedRange()->last.row, 3) << "a header and every row of both tanks";

    // The private copy is gone: nothing is written, and the box says so.
    common::scriptAnswers({});
    QFile::remove(f->privateCopyPath());
    type(*f, "select * from 罐明细");
    EXPECT_EQ(uitest::clicked(f->Command2[0]), QString());
    EXPECT_EQ(opener->noted(), QStringList{path("book2.xlsx")}) << "nothing more opened";
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].style, 16);
    EXPECT_FALSE(common::shownBoxes()[0].text.contains(QStringLiteral("查询结果已存为")));
    EXPECT_FALSE(QFile::exists(path("book3.xlsx")));
    f->close();
}

TEST_F(QueryWindow, ABookNoProgramOpensIsToldWithItsPlace)
{
    // A desktop without the opener: nothing on the PATH opens the book.
    const QString bare = dir.filePath(QStringLiteral("bare"));
    ASSERT_TRUE(QDir().mkpath(bare));
    qputenv("PATH", QFile::encodeName(bare));
    Form3 f(folder);
    f.Form_Load();
    EXPECT_EQ(uitest::clicked(f.Check1), QString());
    type(f, "select 罐号 from 罐明细");
    common::scriptAnswers({});
    EXPECT_EQ(uitest::clicked(f.Command2[0]), QString());
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].text, QStringLiteral("查询结果已存为：\n") + path("book1.xlsx") +
                                                 QStringLiteral("\n\n本机没有能打开这个工作簿的程序，请到上面的位置取用它。"));
    EXPECT_TRUE(workbook::openWorkbook(path("book1.xlsx")));
    f.close();
}

TEST_F(QueryWindow, FromAfterALineBreakFillsTheWorkbookWindow)
{
    auto f = start();
    EXPECT_EQ(uitest::clicked(f->Command3[0]), QString());
    ASSERT_FALSE(f->Check1->isChecked());
    EXPECT_EQ(uitest::clicked(f->Check1), QString());
    type(*f, "select 明细号, 罐号, '1.5' as 数\nfrom 罐明细 order by 明细号");
    bool waitedWhileFilling = false;
    // Looked at while the window fills, in the events it lets through.
    QTimer watcher;
    watcher.setInterval(1);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!f->exporting())
            return;
        waitedWhileFilling = !f->Command2[0]->isEnabled() && !f->Command2[2]->isEnabled();
        watcher.stop();
    });
    watcher.start();
    EXPECT_EQ(uitest::clicked(f->Command2[0]), QString());
    watcher.stop();
    EXPECT_TRUE(waitedWhileFilling);
    EXPECT_TRUE(boxes().isEmpty());
    ASSERT_TRUE(f->workbookWindow());
    workbook::Workbook* book = f->workbookWindow()->currentWorkbook();
    ASSERT_TRUE(book);
    EXPECT_TRUE(book->path.isEmpty()) << "not saved";
    const workbook::Worksheet& s = book->sheet(0);
    EXPECT_EQ(std::get<QString>(s.cell(0, 1)->value), QStringLiteral("罐号"));
    EXPECT_EQ(std::get<QString>(s.cell(3, 0)->value), QStringLiteral("200801010000001003")) << "too many digits for a number";
    EXPECT_EQ(std::get<double>(s.cell(3, 2)->value), 1.5) << "a text that reads as a number becomes one";
    EXPECT_EQ(s.usedRange()->last.row, 3);
    EXPECT_TRUE(f->Command2[0]->isEnabled());
    f->close();
}

// Holds the window's private copy back as another program holding its files
// would. A write lease on the working copy stops the window at its first
// look at it (the read transaction the copy is taken under), which comes
// right after it claimed the private copy's file; then beforeCopy runs (it
// may take that file away), and unless the file is gone it gets a read
// lease, so that the copying thread, opening it for the pages, waits there
// until go is set; the window comes back once the thread waits there. Every wait is for the other side's step; only the kernel bounds
// a lease (lease-break-time, 45 s). The leases' signal is ignored meanwhile.
// It belongs to the window, made after go, and goes with it.
class CopyHold : public QObject {
public:
    CopyHold(const QString& workPath, const QString& privatePath, const std::atomic<bool>& go,
             std::function<void()> beforeCopy, QObject* window)
        : QObject(window), m_privatePath(privatePath), m_go(go), m_beforeCopy(std::move(beforeCopy))
    {
        m_oldSignal = std::signal(SIGIO, SIG_IGN);
        m_work = ::open(QFile::encodeName(workPath).constData(), O_RDONLY | O_CLOEXEC);
        m_leased = m_work >= 0 && ::fcntl(m_work, F_SETLEASE, F_WRLCK) == 0;
        if (m_leased)
            m_thread = std::thread([this] { hold(); });
    }
    ~CopyHold() override
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_work >= 0)
            ::close(m_work);
        std::signal(SIGIO, m_oldSignal);
    }
    // The working copy could be leased (it is open nowhere else).
    bool leased() const { return m_leased; }
    // Waits until the copying thread waits at its open of the private copy,
    // or the hold is over without it (the file was taken away). Without the
    // window's thread the wait is bounded, as a failure only.
    bool copyWaits() const
    {
        const QDeadlineTimer bound(sqlbenchtest::kWaitMs);
        while (!m_copyWaits && !m_done && !bound.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_copyWaits;
    }

private:
    void hold()
    {
        auto wait = [this](const std::function<bool()>& done) {
            while (!m_stop && !done())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        wait([this] { return ::fcntl(m_work, F_GETLEASE) != F_WRLCK; });
        if (m_beforeCopy)
            m_beforeCopy();
        const int copy = ::open(QFile::encodeName(m_privatePath).constData(), O_RDONLY | O_CLOEXEC);
        const bool copyLeased = copy >= 0 && ::fcntl(copy, F_SETLEASE, F_RDLCK) == 0;
        ::fcntl(m_work, F_SETLEASE, F_UNLCK);
        if (copyLeased) {
            wait([copy] { return ::fcntl(copy, F_GETLEASE) != F_RDLCK; });
            m_copyWaits = true;
            wait([this] { return m_go.load(); });
        }
        if (copy >= 0)
            ::close(copy);
        m_done = true;
    }

    QString m_privatePath;
    const std::atomic<bool>& m_go;
    std::function<void()> m_beforeCopy;
    std::atomic<bool> m_stop {false};
    std::atomic<bool> m_copyWaits {false};
    std::atomic<bool> m_done {false};
    int m_work = -1;
    bool m_leased = false;
    std::thread m_thread;
    void (*m_oldSignal)(int) = SIG_DFL;
};

// The private copy is made on a thread while the window comes up; whatever
// reads it waits for it. These hold the copy back (CopyHold) so that the
// window is used while it is still on its way.
class CopyOnItsWay : public QueryWindow {
protected:
    // The window with its copy held back until go is set (by the test, once
    // it has done what must come before the copy, however long that takes);
    // beforeCopy runs while the window waits at the working copy.
    std::unique_ptr<Form3> startHeldUntil(const std::atomic<bool>& go, std::function<void()> beforeCopy = {})
    {
        // The fixture's connection to the working copy stands for velk6's,
        // which the lease must not meet.
        work.close();
        auto f = std::make_unique<Form3>(folder);
        const bool takenAway = bool(beforeCopy);
        auto* hold = new CopyHold(workPath, path("2.tmp"), go, std::move(beforeCopy), f.get());
        EXPECT_TRUE(hold->leased()) << "the working copy could not be leased";
        f->Form_Load();
        EXPECT_EQ(f->privateCopyPath(), path("2.tmp"));
        if (!takenAway && !go) {
            EXPECT_TRUE(hold->copyWaits()) << "the copying thread did not come to the private copy";
        }
        EXPECT_TRUE(work.open(workPath).ok());
        return f;
    }
    // Sets a flag when an event of the type (a press) reaches a widget; put
    // in place after the window's own filter of the application's events, it
    // sees them first.
    class EventSeen : public QObject {
    public:
        EventSeen(QObject* target, std::atomic<bool>& seen, QEvent::Type type = QEvent::MouseButtonPress)
            : m_target(target), m_seen(seen), m_type(type)
        {
            qApp->installEventFilter(this);
        }
        ~EventSeen() override { qApp->removeEventFilter(this); }
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (o == m_target && e->type() == m_type)
                m_seen = true;
            return false;
        }

    private:
        QObject* m_target;
        std::atomic<bool>& m_seen;
        QEvent::Type m_type;
    };
    static QStringList texts(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // The rows of the grid, each as its cells joined.
    static QStringList grid(Form3& f)
    {
        QStringList out;
        auto* m = f.resultWindow()->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c)
                cells << m->data(m->index(r, c)).toString();
            out << cells.join(u'|');
        }
        return out;
    }
    static QString startUpBox(const QString& error)
    {
        return QStringLiteral("筛选条件|发生错误:\n\n以上查询条件无法解读，是否继续？\n错误内容：") + error;
    }
};

TEST_F(CopyOnItsWay, QueriesAndTheAssistantGiveWhatTheyGiveOnceTheCopyIsThere)
{
    const QStringList queries = {
        "select * from 罐明细 order by 明细号",
        "select 罐号, count(*) as n from 罐明细 group by 罐号 order by 罐号",
        "select 明细号 from 罐明细 where 时间 > #2008-2-1# and 备注 = 'tk'",
    };
    for (const QString& query : queries) {
        ASSERT_TRUE(writeQueryFile(queryFilePath(folder), {{"甲", query}}, nullptr));
        // At once: 查询 is the window's first input, the copy held until
        // its press reaches the window.
        std::atomic<bool> go {false};
        auto early = startHeldUntil(go);
        auto letGo = qScopeGuard([&] { go = true; });
        ASSERT_TRUE(early->copyRunning());
        // A write of velk6 after the start does not reach the copy: the
        // copy, let go, holds the document as it stood while the write waits
        // for it.
        if (query == queries[0]) {
            go = true;
            ASSERT_TRUE(work.execute("insert into 罐明细 (明细号, 罐号) values ('200801010000001009', '9#罐')").ok());
        }
        {
            EventSeen seen(early->Command2[0], go);
            EXPECT_EQ(uitest::clicked(early->Command2[0]), QString());
        }
        EXPECT_FALSE(early->copyRunning());
        const QStringList atOnce = grid(*early);
        if (query == queries[0]) {
            ASSERT_TRUE(work.execute("delete from 罐明细 where 罐号 = '9#罐'").ok());
            EXPECT_EQ(atOnce.size(), 3) << "the copy is the document as it stood at the start";
        }
        early->close();

        auto late = start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !late->copyRunning(); }, sqlbenchtest::kWaitMs));
        EXPECT_EQ(uitest::clicked(late->Command2[0]), QString());
        EXPECT_EQ(grid(*late), atOnce) << query.toStdString();
        EXPECT_FALSE(atOnce.isEmpty()) << query.toStdString();
        late->close();
        EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    }

    // The assistant's values of the document: the table chosen at once, then
    // its column's values, against the same once the copy is there.
    QStringList lists[2];
    for (int run = 0; run < 2; ++run) {
        // The first run holds the copy until the table's click reaches the
        // window.
        std::atomic<bool> pressed {run == 1};
        auto f = run == 0 ? startHeldUntil(pressed) : start();
        auto letGo = qScopeGuard([&] { pressed = true; });
        if (run == 1)
            ASSERT_TRUE(QTest::qWaitFor([&] { return !f->copyRunning(); }, sqlbenchtest::kWaitMs));
        else
            ASSERT_TRUE(f->copyRunning());
        {
            EventSeen seen(f->Option3[1], pressed);
            EXPECT_EQ(uitest::clicked(f->Option3[1]), QString());   // 罐
        }
        EXPECT_EQ(uitest::clicked(f->Option2[2]), QString());   // FILE
        const QList<QListWidgetItem*> tank = f->List2[0]->findItems("罐号", Qt::MatchExactly);
        ASSERT_EQ(tank.size(), 1);
        EXPECT_EQ(uitest::clickedEntry(f->List2[0], f->List2[0]->row(tank[0])), QString());
        lists[run] = texts(f->List2[1]);
        f->close();
    }
    EXPECT_EQ(lists[0], lists[1]);
    EXPECT_TRUE(lists[0].contains("'1#罐'")) << lists[0].join(' ').toStdString();
}

TEST_F(CopyOnItsWay, ACopyThatFailsOnItsWayGivesTheBoxTheLoadGivesAndUndoesTheRest)
{
    // The private copy taken away before its pages go: the copy fails as the
    // load without a thread fails on it, and nothing after step 8 stands.
    // The template is missing too: its box, which comes after, never shows.
    QFile::remove(db::templatePath(folder));
    const QString priv = path("2.tmp");
    for (const int answer : {1, 2}) {
        common::scriptAnswers({button(answer)});
        listener->take();
        const std::atomic<bool> go {true};
        auto f = startHeldUntil(go, [priv] { QFile::remove(priv); });
        ASSERT_EQ(f->privateCopyPath(), priv);
        const db::Status plain = backupDatabase(workPath, priv);
        ASSERT_FALSE(plain);
        EXPECT_EQ(boxes(), QStringList{startUpBox(plain.message())});
        if (answer == 2) {
            // Cancel: the window closes, with its one reply.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !notices().isEmpty(); }, sqlbenchtest::kWaitMs));
            EXPECT_FALSE(f->isVisible());
            EXPECT_EQ(notices().size(), 1);
            continue;
        }
        EXPECT_EQ(f->tipObject(), nullptr);
        EXPECT_FALSE(f->queryConnection().isOpen());
        f->close();
        EXPECT_EQ(notices().size(), 1);
    }
    // The template there and the private copy taken away after the window
    // is up, while its pages are on their way: the copy is not there to be
    // opened, and the window is left as the load leaves it at that box.
    ASSERT_TRUE(db::writeTemplate(db::templatePath(folder)).ok());
    {
        common::scriptAnswers({button(1)});
        std::atomic<bool> removed {false};
        auto f = startHeldUntil(removed);
        auto letGo = qScopeGuard([&] { removed = true; });
        ASSERT_TRUE(f->copyRunning());
        const QString templ = f->templateCopyPath();
        EXPECT_TRUE(QFile::exists(templ));
        ASSERT_TRUE(QFile::remove(priv));
        removed = true;
        const db::Status gone = db::Connection().open(priv);
        ASSERT_FALSE(gone);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f->copyRunning(); }, sqlbenchtest::kWaitMs));
        EXPECT_EQ(boxes(), QStringList{startUpBox(gone.message())});
        EXPECT_FALSE(QFile::exists(templ));
        EXPECT_TRUE(f->templateCopyPath().isEmpty());
        EXPECT_EQ(f->tipObject(), nullptr);
        EXPECT_EQ(f->List2[1]->count(), 0);
        EXPECT_EQ(uitest::clicked(f->Option3[1]), QString());
        EXPECT_EQ(f->List2[0]->count(), 0) << "no column lists without the template's copy";
        f->close();
    }
    EXPECT_TRUE(QDir(folder).entryList({"rcdf.modl.*.tmp"}).isEmpty());

    // With the template there, the first input while the copy fails: the box
    // comes first and the click it kept from the window does nothing. The
    // copy is held until the click's press reaches the window (seen before
    // the window's own look at it, which waits for the copy).
    ASSERT_TRUE(writeQueryFile(queryFilePath(folder), {{"甲", "select * from 罐明细"}}, nullptr));
    common::scriptAnswers({button(1)});
    std::atomic<bool> pressed {false};
    auto f = startHeldUntil(pressed);
    auto letGo = qScopeGuard([&] { pressed = true; });
    const QString templ = f->templateCopyPath();
    EXPECT_TRUE(QFile::exists(templ));
    ASSERT_TRUE(QFile::remove(priv));
    EventSeen seen(f->Command2[0], pressed);
    EXPECT_EQ(uitest::clicked(f->Command2[0]), QString());
    EXPECT_TRUE(pressed);
    ASSERT_EQ(boxes().size(), 1) << boxes().join('\n').toStdString();
    EXPECT_TRUE(boxes()[0].startsWith(startUpBox(QString()))) << boxes()[0].toStdString();
    EXPECT_FALSE(f->resultWindow()->isVisible());
    EXPECT_FALSE(QFile::exists(templ)) << "the template's copy is the load's after step 8";
    // The next click runs as after that box without the thread.
    common::scriptAnswers({});
    EXPECT_EQ(uitest::clicked(f->Command2[0]), QString());
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].startsWith(QStringLiteral("查看|"))) << boxes()[0].toStdString();
    f->close();
}

TEST_F(CopyOnItsWay, ClosingWhileTheCopyRunsLeavesNoFileAndRepliesOnce)
{
    // velk6's SIGTERM closes the window as close() does: no wait for the copy
    // (held until the close reaches the window).
    {
        std::atomic<bool> closing {false};
        auto f = startHeldUntil(closing);
        auto letGo = qScopeGuard([&] { closing = true; });
        ASSERT_TRUE(f->copyRunning());
        const QString priv = f->privateCopyPath(), templ = f->templateCopyPath();
        ASSERT_TRUE(QFile::exists(templ));
        EventSeen seen(f.get(), closing, QEvent::Close);
        EXPECT_TRUE(f->close());
        EXPECT_EQ(notices(), QStringList{QString(QChar(6))});
        EXPECT_FALSE(QFile::exists(priv));
        EXPECT_FALSE(QFile::exists(templ));
        QTest::qWait(50);
        EXPECT_EQ(notices().size(), 1);
    }
    // 关闭 clicked at once: the click waits for the copy, then closes.
    listener->take();
    {
        std::atomic<bool> pressed {false};
        auto f = startHeldUntil(pressed);
        auto letGo = qScopeGuard([&] { pressed = true; });
        ASSERT_TRUE(f->copyRunning());
        const QString priv = f->privateCopyPath(), templ = f->templateCopyPath();
        EventSeen seen(f->Command2[2], pressed);
        EXPECT_EQ(uitest::clicked(f->Command2[2]), QString());
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(notices(), QStringList{QString(QChar(6))});
        EXPECT_FALSE(QFile::exists(priv));
        EXPECT_FALSE(QFile::exists(templ));
    }
    EXPECT_EQ(notices().size(), 1);
    EXPECT_EQ(QDir(folder).entryList({"*.tmp"}), QStringList({"1.tmp", "usercdf.tmp"}));
}

// A template of the Windows system (mismatch-jet3.mdb) whose 流量计明细 has
// none of the template's columns: the start names the 8 rows left out, and
// queries run on what was read.
TEST_F(QueryWindow, AWindowsTemplateNamesWhatItLeavesOut)
{
    ASSERT_TRUE(jetsamples::putReader(folder));
    const QString templ = db::templatePath(folder);
    const auto header = db::readContainerHeader(templ);
    ASSERT_TRUE(header.ok());
    writeBytes(templ, header->headerCopyBytes() + jetsamples::bytes("mismatch-jet3.mdb"));
    common::scriptAnswers({});
    auto f = start();
    ASSERT_EQ(common::shownBoxes().size(), 1) << boxes().join('\n').toStdString();
    EXPECT_EQ(common::shownBoxes()[0].title, QStringLiteral("自定义查询"));
    EXPECT_EQ(common::shownBoxes()[0].text,
              QStringLiteral("下面的模板由旧版系统建立，其中有些内容本系统的记录表无法容纳，没有读入：\n") + templ
                  + QStringLiteral("\n\n表 流量计明细：8 行没有可用的明细号，整行没有读入（字段 CategoryID、CategoryName、"
                                   "Description、Picture）\n\n模板没有任何改动。"));
    type(*f, "select * from 罐明细");
    EXPECT_EQ(uitest::clicked(f->Command2[0]), QString());
    EXPECT_EQ(gridRows(*f), 3);
    f->close();
}
