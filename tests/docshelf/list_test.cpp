// The list window: the start's refresh of file facts, the sort rules, the
// commands and their guards, and the replies(), on flist.dat as velk6 makes it.
#include "shelffixture.h"
#include "tests/common/filedialogs.h"
#include "tests/common/menuinput.h"

#include "docshelf/listdb.h"
#include "platform/text/gbk.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <algorithm>

namespace shelftest {
namespace {

const QDateTime kTime(QDate(2024, 3, 5), QTime(9, 30, 15));

class ListWindow : public Shelf {
protected:
    // Three documents on disk and a fourth missing; one named with an apostrophe.
    void fourDocuments()
    {
        writeFile(doc(QStringLiteral("乙.rcdf")), 300, kTime);
        writeFile(doc(QStringLiteral("O'Neil's.rcdf")), 200, kTime.addDays(1));
        writeFile(doc(QStringLiteral("甲.rcdf")), 100, kTime.addDays(2));
        setList({{QStringLiteral("显示"), m_docs, QStringLiteral("乙.rcdf"), QStringLiteral("日报"), QString(), 1},
                 {QStringLiteral("显示"), m_docs, QStringLiteral("O'Neil's.rcdf"), QString(), QString(), 2},
                 {QStringLiteral("(文件无)显示"), m_docs, QStringLiteral("甲.rcdf"), QString(), QString(), -3},
                 {QStringLiteral("显示"), m_docs, QStringLiteral("丢失.rcdf"), QString(), QStringLiteral("2020-1-2 3:04:05"), 77}});
    }
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < form->rowCount(); ++i)
            out << form->rowText(i, QStringLiteral("文件名"));
        return out;
    }
    void trigger(const char* name)
    {
        QString why;
        ASSERT_TRUE(uitest::useItem(*form, form->action(QString::fromUtf8(name)), &why)) << why.toStdString();
    }
    int rowOf(const QString& name) const { return int(names().indexOf(name)); }
};

TEST_F(ListWindow, StartRefreshesTheFactsOfEveryRowAndMarksMissingFiles)
{
    // The start reads the list on a thread of its own beside the window's
    // building; a window loaded again reads it itself: both show the facts
    // as the refresh left them.
    for (const bool prepared : {true, false}) {
        SCOPED_TRACE(prepared ? "prepared" : "plain");
        fourDocuments();
        open(QStringLiteral(":"), prepared);
        const QList<ListRow> rows = listRows();
        ASSERT_EQ(rows.size(), 4);
        // Found: size, time and 常用 without "(文件无)"; the apostrophe is a name like any other.
        EXPECT_EQ(rows[0].mark, QStringLiteral("显示"));
        EXPECT_EQ(rows[0].size, 300);
        EXPECT_EQ(rows[0].time, QStringLiteral("2024-3-5 9:30:15"));
        EXPECT_EQ(rows[1].size, 200);
        EXPECT_EQ(rows[1].time, QStringLiteral("2024-3-6 9:30:15"));
        // Found again: "(文件无)" goes from 常用, the rest of it stays.
        EXPECT_EQ(rows[2].mark, QStringLiteral("显示"));
        EXPECT_EQ(rows[2].size, 100);
        // Missing: "(文件无)", minus its last size, its time kept.
        EXPECT_EQ(rows[3].mark, QStringLiteral("(文件无)"));
        EXPECT_EQ(rows[3].size, -77);
        EXPECT_EQ(rows[3].time, QStringLiteral("2020-1-2 3:04:05"));
        // The window shows the rows as the refresh left them.
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(form->rowText(r, QStringLiteral("常用")).trimmed(), rows[r].mark) << r;
            EXPECT_EQ(form->rowText(r, QStringLiteral("文件字节")).toDouble(), rows[r].size) << r;
            EXPECT_EQ(form->rowText(r, QStringLiteral("修改时间")), rows[r].time) << r;
        }
        EXPECT_EQ(form->windowTitle().left(9), QStringLiteral("记录文档管理器 V"));
        EXPECT_EQ(form->Text1->text(), doc(QStringLiteral("乙.rcdf")));
        EXPECT_EQ(form->Text2->text(), QStringLiteral("第1，共4"));
        EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
        if (prepared)
            form->close();
    }

    // A start that finds every file as the list has it writes nothing.
    form->close();
    const QByteArray seen = readAll(prog(QStringLiteral("flist.dat")));
    open();
    EXPECT_EQ(readAll(prog(QStringLiteral("flist.dat"))), seen);
    form->close();

    // A file that comes back after being marked missing: facts and an empty 常用.
    writeFile(doc(QStringLiteral("丢失.rcdf")), 5, kTime);
    open();
    EXPECT_EQ(listRows()[3].mark, QString());
    EXPECT_EQ(listRows()[3].size, 5);
}

TEST_F(ListWindow, StartKeysAndHeaderClicks)
{
    fourDocuments();
    struct Case {
        const char* line;
        QStringList order;
        const char* reply;
    };
    const QStringList natural = {QStringLiteral("乙.rcdf"), QStringLiteral("O'Neil's.rcdf"), QStringLiteral("甲.rcdf"),
                                 QStringLiteral("丢失.rcdf")};
    // Names sort as the list database sorts text (Chinese by its reading).
    const QStringList byName = {QStringLiteral("O'Neil's.rcdf"), QStringLiteral("丢失.rcdf"), QStringLiteral("甲.rcdf"),
                                QStringLiteral("乙.rcdf")};
    const Case cases[] = {
        {":", natural, "\x05"},
        {"文件名", byName, "\x05文件名"},
        {":文件名", byName, "\x05文件名"},
        {"路径 DESC", natural, "\x05路径 DESC"},   // no such text in the column list: natural order, key kept
        {"大小", natural, "\x05大小"},
        // Control characters are never sent back: Chr(5) would start an open request.
        {"文件名\x05/etc/passwd\x05" "1", natural, "\x05"},
        {":\t文件名", natural, "\x05"},
        {"\x7f", natural, "\x05"},
        // Nor are C1 characters (NEL, CSI), whatever follows them.
        {"文件名\u0085", natural, "\x05"},
        {":\u009b2J文件名", natural, "\x05"},
        {"\u0080\u009f", natural, "\x05"},
    };
    // The start's rows, read on a thread of its own, and those of a window
    // loaded again, read by the window itself, come in the same order.
    for (const bool prepared : {true, false})
        for (const Case& c : cases) {
            listener->take();
            const auto key = docshelf::initialSortKey(QString::fromUtf8(c.line));
            ASSERT_TRUE(key);
            open(*key, prepared);
            EXPECT_EQ(names(), c.order) << c.line << (prepared ? " prepared" : " plain");
            form->close();
            EXPECT_EQ(replies(), QStringList {QString::fromUtf8(c.reply)}) << c.line;
        }
    EXPECT_FALSE(docshelf::initialSortKey(QString()));

    // One header three times: ascending, descending, ascending; the same document stays current.
    open(QStringLiteral(":"));
    clickRow(form->DataGrid1, rowOf(QStringLiteral("甲.rcdf")));
    const QStringList keys = {QStringLiteral("文件字节"), QStringLiteral("文件字节 DESC"), QStringLiteral("文件字节")};
    for (const QString& expected : keys) {
        clickHeader(form->DataGrid1, 5);
        EXPECT_EQ(state.docListSortKey, expected);
        EXPECT_EQ(form->currentPath(), doc(QStringLiteral("甲.rcdf")));
    }
    EXPECT_EQ(names().first(), QStringLiteral("丢失.rcdf")) << "-77 first";
    // The current row alone is selected.
    EXPECT_EQ(form->DataGrid1->selectionModel()->selectedRows().size(), 1);
    // 排序 answered with a column the list does not have: the natural order.
    answers({{1, QStringLiteral("9")}});
    trigger("排序");
    EXPECT_EQ(state.docListSortKey, QString()) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(names(), natural);
}

TEST_F(ListWindow, SortCommandAnswers)
{
    fourDocuments();
    open(QStringLiteral("文件名"));
    struct Case {
        std::optional<QString> answer;
        QString key;
    };
    const Case cases[] = {
        {QStringLiteral("2"), QStringLiteral("文件名 DESC")},   // the current column again: descending
        {std::nullopt, QStringLiteral("文件名 DESC")},          // cancelled: no change
        {QStringLiteral("4"), QStringLiteral("修改时间")},
        {QStringLiteral("6"), QString()},
        {QStringLiteral("abc"), QString()},                     // not a number: natural order
    };
    for (const Case& c : cases) {
        answers({{1, c.answer}});
        trigger("排序");
        EXPECT_EQ(state.docListSortKey, c.key) << (c.answer ? c.answer->toStdString() : "cancel");
    }
    ASSERT_FALSE(common::shownBoxes().isEmpty());
    EXPECT_EQ(common::shownBoxes().first().defaultInput, QStringLiteral("6"));
    EXPECT_TRUE(common::shownBoxes().first().text.startsWith(QStringLiteral("设置主窗口“文件”菜单中常用文档的排列顺序\n")));
}

TEST_F(ListWindow, RowCommandsTouchTheirRowAloneApostrophesIncluded)
{
    fourDocuments();
    open();
    const QString oneil = QStringLiteral("O'Neil's.rcdf");

    // 隐藏 and 显示.
    clickRow(form->DataGrid1, rowOf(oneil));
    trigger("隐藏");
    EXPECT_EQ(listRows()[1].mark, QString());
    EXPECT_EQ(listRows()[0].mark, QStringLiteral("显示"));
    EXPECT_EQ(form->currentPath(), doc(oneil));
    trigger("显示");
    EXPECT_EQ(listRows()[1].mark, QStringLiteral("显示"));

    // 清除默认打印任务: no task, no box; a task, cleared after the box.
    press({});
    trigger("清除默认打印任务");
    EXPECT_TRUE(boxes().isEmpty());
    clickRow(form->DataGrid1, rowOf(QStringLiteral("乙.rcdf")));
    press({1});
    trigger("清除默认打印任务");
    EXPECT_EQ(boxes(), QStringList {QStringLiteral("清除默认打印任务|该文档默认打印任务“日报”将被清除。")});
    EXPECT_EQ(listRows()[0].task, QString());
    EXPECT_EQ(state.logDocPath, doc(QStringLiteral("乙.rcdf")));

    // 清除 the apostrophe row: that row goes, the file stays; nobody else is touched.
    const QList<ListRow> before = listRows();
    clickRow(form->DataGrid1, rowOf(oneil));
    press({1});
    trigger("清除");
    EXPECT_EQ(boxes(), QStringList {QStringLiteral("清除|即将清除以下文档信息(这不会真正删除磁盘文件):\n( ") + doc(oneil)
                                    + QStringLiteral(" )")});
    QList<ListRow> after = listRows();
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[0].name, before[0].name);
    EXPECT_EQ(after[1].name, before[2].name);
    EXPECT_TRUE(QFile::exists(doc(oneil)));

    // ... and can be added again, apostrophe and all.
    press({});
    EXPECT_EQ(testsupport::answeringFileDialogs({doc(oneil)}, [&] { trigger("添加"); }).size(), 1);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
    after = listRows();
    ASSERT_EQ(after.size(), 4);
    EXPECT_EQ(after[3].mark, QStringLiteral("显示"));
    EXPECT_EQ(after[3].name, oneil);
    EXPECT_EQ(after[3].size, 200);
    EXPECT_EQ(form->currentPath(), doc(oneil)) << "the new row is current";

    // 删除: the row and the disk file go.
    press({1});
    trigger("删除");
    EXPECT_EQ(listRows().size(), 3);
    EXPECT_FALSE(QFile::exists(doc(oneil)));
    EXPECT_TRUE(QFile::exists(doc(QStringLiteral("乙.rcdf"))));
}

TEST_F(ListWindow, GuardsAndBoxesOfTheCommands)
{
    fourDocuments();
    open();
    writeFile(doc(QStringLiteral("大写.RCDF")), 10);
    writeFile(doc(QStringLiteral("a.rcdf.bak")), 10);
    struct Case {
        QString chosen;
        QString box;
    };
    const Case cases[] = {
        {doc(QStringLiteral("大写.RCDF")), QStringLiteral("添加|这不是记录文件：\n") + doc(QStringLiteral("大写.RCDF"))},
        {doc(QStringLiteral("甲.rcdf")), QStringLiteral("添加|这个文档已在管理器中：\n") + doc(QStringLiteral("甲.rcdf"))},
    };
    for (const Case& c : cases) {
        clickRow(form->DataGrid1, 2);
        press({});
        EXPECT_EQ(testsupport::answeringFileDialogs({c.chosen}, [&] { trigger("添加"); }).size(), 1);
        EXPECT_EQ(boxes(), QStringList {c.box});
        EXPECT_EQ(listRows().size(), 4);
    }
    EXPECT_EQ(form->currentRow(), 0) << "after a duplicate the first row is current";
    // A name with ".rcdf" in the middle: cut there; no such file gives size 0.
    const auto adding = testsupport::answeringFileDialogs({doc(QStringLiteral("a.rcdf.bak"))}, [&] { trigger("添加"); });
    ASSERT_EQ(listRows().size(), 5);
    EXPECT_EQ(listRows()[4].name, QStringLiteral("a.rcdf"));
    EXPECT_EQ(listRows()[4].size, 0);
    ASSERT_EQ(adding.size(), 1);
    EXPECT_EQ(adding[0].title, QStringLiteral("添加新文档到管理器"));

    // 存档备份: the first box closed leads to the dialog over all backups,
    // in the program folder; the first box's 仅该文档 to the backups of the
    // current row's document.
    for (const char* name : {"(备份)甲.rcdf", "(备份)乙.rcdf", "丙.rcdf", "(备份)乙.txt"})
        writeFile(m_prog + u'/' + QString::fromUtf8(name), 10);
    // What the dialog lists once its folder is read.
    auto lists = [](const QStringList& shown, const QStringList& hidden) {
        return [shown, hidden](QFileDialog& d) {
            EXPECT_TRUE(QTest::qWaitFor([&] {
                const QStringList listed = testsupport::listedFiles(d);
                return std::all_of(shown.begin(), shown.end(), [&](const QString& n) { return listed.contains(n); });
            }, 60000)) << testsupport::listedFiles(d).join(u'|').toStdString();
            for (const QString& n : hidden)
                EXPECT_FALSE(testsupport::listedFiles(d).contains(n)) << n.toStdString();
        };
    };
    press({2});
    const QList<testsupport::ShownFileDialog> all = testsupport::answeringFileDialogs(
        {}, [&] { trigger("存档备份"); },
        lists({QStringLiteral("(备份)甲.rcdf"), QStringLiteral("(备份)乙.rcdf")},
              {QStringLiteral("丙.rcdf"), QStringLiteral("(备份)乙.txt")}));
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].title, QStringLiteral("打开或查看存档备份"));
    EXPECT_EQ(all[0].folder, QDir(m_prog).absolutePath());
    clickRow(form->DataGrid1, 0);
    press({1});
    const QList<testsupport::ShownFileDialog> one = testsupport::answeringFileDialogs(
        {}, [&] { trigger("存档备份"); },
        lists({QStringLiteral("(备份)乙.rcdf")}, {QStringLiteral("(备份)甲.rcdf"), QStringLiteral("丙.rcdf")}));
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].title, doc(QStringLiteral("乙.rcdf")) + QStringLiteral("的存档备份"));
    EXPECT_TRUE(replies().isEmpty());

    // 退出 answered 取消: the window stays.
    press({2});
    trigger("退出");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(boxes(), QStringList {QStringLiteral("退出|退出常用记录文档管理？\n")});

    // One row left: 清除 and 删除 keep it.
    setList({{QStringLiteral("显示"), m_docs, QStringLiteral("乙.rcdf"), QString(), QString(), 1}});
    form->listReDraw();
    press({});
    trigger("清除");
    trigger("删除");
    EXPECT_EQ(boxes(), (QStringList {QStringLiteral("清除|至少保留一个记录！"), QStringLiteral("删除文件|至少保留一个记录！")}));
    EXPECT_EQ(listRows().size(), 1);
    EXPECT_TRUE(QFile::exists(doc(QStringLiteral("乙.rcdf"))));
}

TEST_F(ListWindow, OpenCommandsAndRefreshReply)
{
    fourDocuments();
    open(QStringLiteral("文件名"));
    clickRow(form->DataGrid1, rowOf(QStringLiteral("甲.rcdf")));
    form->DataGrid1->setColumnWidth(1, 222);
    trigger("刷新");
    EXPECT_EQ(replies(), QStringList {QStringLiteral("\x05文件名")});
    EXPECT_EQ(ends, 0) << "a rebuild does not end the program";
    EXPECT_EQ(form->currentPath(), doc(QStringLiteral("甲.rcdf")));
    EXPECT_EQ(form->DataGrid1->columnWidth(1), 222);

    trigger("独占打开");
    EXPECT_EQ(replies().last(), QStringLiteral("\x05文件名\x05") + doc(QStringLiteral("甲.rcdf")) + QStringLiteral("\x05") + u'1');
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(form->isVisible());
}

// Opened by the window or, as the program starts, on a thread of its own:
// the same box, and the engine's detail in the dialog log beside it.
TEST_F(ListWindow, AMissingOrDamagedListIsReportedAndNeverReplaced)
{
    struct Case {
        const char* what;
        std::optional<QByteArray> bytes;
    };
    const Case cases[] = {{"missing", std::nullopt}, {"garbage", QByteArray(4096, 'g')}};
    for (const bool prepared : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (prepared ? ", prepared" : ""));
            QFile::remove(prog(QStringLiteral("flist.dat")));
            QFile::remove(common::dialogLogPath());
            if (c.bytes) {
                QFile f(prog(QStringLiteral("flist.dat")));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(*c.bytes);
            }
            press({});
            open(QStringLiteral("文件名"), prepared);
            ASSERT_EQ(boxes().size(), 1);
            EXPECT_TRUE(boxes().first().startsWith(QStringLiteral("常用文档管理|发生错误：\n")));
            EXPECT_EQ(common::shownBoxes().first().style, 16);
            EXPECT_EQ(state.docListSortKey, QStringLiteral("修改时间"));
            EXPECT_EQ(QFile::exists(prog(QStringLiteral("flist.dat"))), c.bytes.has_value());
            if (c.bytes) {
                EXPECT_EQ(readAll(prog(QStringLiteral("flist.dat"))), *c.bytes);
                QFile log(common::dialogLogPath());
                ASSERT_TRUE(log.open(QIODevice::ReadOnly));
                const QString logged = text::fromGbk(log.readAll());
                EXPECT_TRUE(logged.contains(QStringLiteral("file is not a database"))) << logged.toStdString();
            }
            EXPECT_EQ(form->rowCount(), 0);
            form->close();
        }
}

TEST_F(ListWindow, PictureOfTheFilledList)
{
    fourDocuments();
    open(QStringLiteral("修改时间"));
    form->resize(1024, 768);
    const QImage image = form->grab().toImage();
    EXPECT_EQ(image.size(), QSize(1024, 768));
    if (const QString out = qEnvironmentVariable("VELK_GRAB_DIR"); !out.isEmpty())
        image.save(out + QStringLiteral("/docshelf_list.png"));
}

} // namespace
} // namespace shelftest
