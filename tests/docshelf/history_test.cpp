// Form历史: the views and their refreshed cache facts, the restore of a cache
// as a document, and the deletion of caches nobody holds.
#include "shelffixture.h"
#include "tests/common/menuinput.h"

#include "docshelf/formhistory.h"
#include "docshelf/listdb.h"

#include "common/filehold.h"
#include "platform/db/container.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <QTableView>

#include <unistd.h>

namespace shelftest {
namespace {

const QDateTime kOld(QDate(2024, 2, 1), QTime(10, 0, 0));
const QDateTime kNew(QDate(2024, 2, 3), QTime(11, 0, 0));

class History : public Shelf {
protected:
    void SetUp() override
    {
        Shelf::SetUp();
        a = doc(QStringLiteral("O'Neil.rcdf"));
        b = doc(QStringLiteral("乙.rcdf"));
        writeFile(a, 10);
        writeFile(b, 10);
        setList({{QStringLiteral("显示"), m_docs, QStringLiteral("O'Neil.rcdf"), QString(), QString(), 0},
                 {QStringLiteral("显示"), m_docs, QStringLiteral("乙.rcdf"), QString(), QString(), 0}});
        // a: caches 1 (both files) and 2 (.tmp alone); b: 3 (pruned) and 4,
        // whose number a later opening of a document no longer listed took:
        // the files of 4 are that opening's.
        setHistory({{a, 1}, {a, 2}, {b, 3}, {b, 4}, {doc(QStringLiteral("旧.rcdf")), 4}});
        writeFile(prog(QStringLiteral("1.tmp")), 1000, kOld);
        writeFile(prog(QStringLiteral("1.top")), 30, kNew);
        writeFile(prog(QStringLiteral("2.tmp")), 500, kOld);
        writeFile(prog(QStringLiteral("4.tmp")), 70, kOld);
        writeFile(prog(QStringLiteral("4.top")), 5, kOld);
        open();
    }
    // An item of the history window's menu, chosen with the mouse.
    void use(docshelf::FormHistory& w, const char* name)
    {
        QString why;
        ASSERT_TRUE(uitest::useMenuBarItem(w, w.action(QString::fromUtf8(name)), &why)) << why.toStdString();
    }
    docshelf::FormHistory* historyOf(const QString& path)
    {
        clickRow(form->DataGrid1, path == a ? 0 : 1);
        EXPECT_EQ(uitest::usedItem(*form, form->action(QStringLiteral("历史缓存"))), QString());
        return state.historyWindows.last().data();
    }
    QStringList rows(docshelf::FormHistory* w, const QString& field)
    {
        QStringList out;
        for (int i = 0; i < w->model().rowCount(); ++i)
            out << w->rowText(i, field);
        return out;
    }

    QString a, b;
};

TEST_F(History, ViewsRefreshTheCacheFactsOfTheirRows)
{
    docshelf::FormHistory* w = historyOf(a);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("历史（1）"));
    EXPECT_EQ(rows(w, QStringLiteral("缓存号")), (QStringList {QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(rows(w, QStringLiteral("缓存字节")), (QStringList {QStringLiteral("1030"), QStringLiteral("500")}));
    EXPECT_EQ(rows(w, QStringLiteral("缓存更新时间")),
              (QStringList {QStringLiteral("2024-2-3 11:00:00"), QStringLiteral("2024-2-1 10:00:00")}));

    use(*w, "查看所有历史");
    EXPECT_EQ(rows(w, QStringLiteral("缓存字节")),
              (QStringList {QStringLiteral("1030"), QStringLiteral("500"), QStringLiteral("0"), QStringLiteral("0"),
                            QStringLiteral("75")}));
    EXPECT_EQ(rows(w, QStringLiteral("缓存更新时间"))[2], QStringLiteral("1900-1-1")) << "a pruned cache";
    EXPECT_EQ(rows(w, QStringLiteral("缓存更新时间"))[3], QStringLiteral("1900-1-1")) << "a cache a later opening's files replaced";
    clickRow(w->DataGrid1, 3);
    EXPECT_EQ(w->DataGrid1->toolTip(), QStringLiteral("当前位置： 4/5"));

    use(*w, "查看被删除文档的历史");
    EXPECT_EQ(rows(w, QStringLiteral("文件全名")),
              QStringList {doc(QStringLiteral("旧.rcdf"))});

    // A header sort keeps the current cache; the same column again sorts the same way.
    use(*w, "查看所有历史");
    clickRow(w->DataGrid1, 2);
    const QString current = w->rowText(2, QStringLiteral("缓存号"));
    for (int i = 0; i < 2; ++i) {
        clickHeader(w->DataGrid1, 6);
        EXPECT_EQ(w->historyOrder(), QStringLiteral(" order by 缓存字节"));
        EXPECT_EQ(w->rowText(w->currentRow(), QStringLiteral("缓存号")), current);
    }

    // A second window numbers on; an empty view never fails.
    docshelf::FormHistory* w2 = historyOf(b);
    EXPECT_EQ(w2->windowTitle(), QStringLiteral("历史（2）"));
    w2->setViewCondition(docshelf::ViewCondition::sameDocument(QStringLiteral("没有'这个")));
    EXPECT_EQ(w2->model().rowCount(), 0);
    clickHeader(w2->DataGrid1, 0);
    use(*w2, "删除历史");
    use(*w2, "还原历史");
    EXPECT_TRUE(boxes().isEmpty());
    // Closing the list window closes both.
    QPointer<docshelf::FormHistory> g1(w), g2(w2);
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(g1.isNull());
    EXPECT_TRUE(g2.isNull());
}

TEST_F(History, ThePositionTipShowsOverTheRowsAndTheWindowOpensOnTheScreen)
{
    // The list window low on its screen: the history window still opens
    // whole on it, with room for a window manager's frame.
    const QRect avail = form->screen()->availableGeometry();
    form->move(avail.right() - 200, avail.bottom() - 100);
    docshelf::FormHistory* w = historyOf(a);
    use(*w, "查看所有历史");
    EXPECT_TRUE(avail.contains(w->frameGeometry())) << "avail " << avail.width() << "x" << avail.height() << " window " << w->geometry().x() << "," << w->geometry().y() << " "
                                                                      << w->geometry().height();
    QApplication::processEvents();

    // The tip over a row is the position of the current record, not the cell's text.
    QTableView* grid = w->DataGrid1;
    const QRect cell = grid->visualRect(grid->model()->index(1, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(w->currentRow(), 1);
    QHelpEvent tip(QEvent::ToolTip, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(grid->viewport(), &tip);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("当前位置： 2/5"));
    QToolTip::hideText();
    if (const QString out = qEnvironmentVariable("VELK_GRAB_DIR"); !out.isEmpty()) {
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/docshelf_history.png")));
    }
}

TEST_F(History, RestoreWritesTheFirstFreeNameAndHandsItToVelk6)
{
    // Cache 1 as an opening leaves it: the document's header copy and its database.
    const QByteArray whole = makeDocument(doc(QStringLiteral("made.rcdf")),
                                          {QStringLiteral("insert into 汇总 (汇总号, 船名) values ('H1', '长江')")});
    const auto header = db::parseContainerHeader(whole);
    ASSERT_TRUE(header);
    for (const auto& [name, bytes] : {std::pair {QStringLiteral("1.top"), whole.left(header->imageOffset)},
                                      std::pair {QStringLiteral("1.tmp"), whole.mid(header->imageOffset)}}) {
        QFile f(prog(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    docshelf::FormHistory* w = historyOf(a);
    const QString first = doc(QStringLiteral("O'Neil(还原1).rcdf"));
    const QString second = doc(QStringLiteral("O'Neil(还原2).rcdf"));
    // Twice, cancelled at the last question: the files stay and so do the windows.
    for (const QString& target : {first, second}) {
        press({1, 2});
        use(*w, "还原历史");
        EXPECT_EQ(boxes(), (QStringList {QStringLiteral("还原历史|即将恢复这个文档的历史原貌到以下文件中:\n") + target,
                                         QStringLiteral("还原历史|历史还原成功，是否立即返回主窗口打开还原的文档？")}));
        EXPECT_EQ(readAll(target), whole);
        EXPECT_TRUE(form->isVisible());
    }
    // OK opens it shared.
    press({1, 1});
    use(*w, "还原历史");
    const QString third = doc(QStringLiteral("O'Neil(还原3).rcdf"));
    EXPECT_EQ(readAll(third), whole);
    EXPECT_EQ(replies(), QStringList {QStringLiteral("\x05\x05") + third + QStringLiteral("\x05") + u'2'});
    EXPECT_EQ(ends, 1);
}

// A restore writes a document only from a cache that is there and whole:
// a's row 2 has its .tmp alone, b's row 4 is of a number a later opening
// took (the files are that opening's), and a's row 1 has both files, neither
// of which is what an opening writes. Each tells why in one box, writes
// nothing and hands nothing to velk6.
TEST_F(History, ARestoreFromACacheGoneOrDamagedWritesNothing)
{
    const struct Case {
        QString document;
        int row;
        QString box, target;
    } cases[] = {
        {a, 1, QStringLiteral("第2号缓存文件丢失，可能已被移除。\n无法还原这个历史，没有写入任何文件。"),
         QStringLiteral("O'Neil(还原1).rcdf")},
        {b, 1, QStringLiteral("第4号缓存文件丢失，可能已被移除。\n无法还原这个历史，没有写入任何文件。"),
         QStringLiteral("乙(还原1).rcdf")},
        {a, 0, QStringLiteral("第1号缓存文件已损坏，无法还原这个历史，没有写入任何文件。"), QStringLiteral("O'Neil(还原1).rcdf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box.toStdString());
        docshelf::FormHistory* w = historyOf(c.document);
        clickRow(w->DataGrid1, c.row);
        press({1, 1, 1});
        use(*w, "还原历史");
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_TRUE(boxes().first().startsWith(QStringLiteral("还原历史|") + c.box)) << boxes().first().toStdString();
        EXPECT_FALSE(QFile::exists(doc(c.target)));
        EXPECT_TRUE(replies().isEmpty());
        EXPECT_EQ(ends, 0);
        w->close();
    }
}

TEST_F(History, DeleteRefusesAHeldCacheAndTakesOnlyItsOwnRow)
{
    docshelf::FormHistory* w = historyOf(b);
    use(*w, "查看所有历史");
    // Rows by open time: b's row 4, then the later opening's, which owns the files.
    const int bRow = int(rows(w, QStringLiteral("缓存号")).indexOf(QStringLiteral("4")));
    const int laterRow = int(rows(w, QStringLiteral("缓存号")).lastIndexOf(QStringLiteral("4")));
    ASSERT_EQ(w->rowText(laterRow, QStringLiteral("文件全名")), doc(QStringLiteral("旧.rcdf")));
    {
        // velk6 holds the working copy: nothing goes.
        common::FileHold velk6Hold(prog(QStringLiteral("4.tmp")));
        ASSERT_TRUE(velk6Hold.held());
        clickRow(w->DataGrid1, laterRow);
        press({1});
        use(*w, "删除历史");
        ASSERT_EQ(boxes().size(), 2);
        EXPECT_EQ(boxes()[0], QStringLiteral("删除历史缓存|确定删除历史缓存 4 吗？"));
        EXPECT_TRUE(boxes()[1].startsWith(QStringLiteral("删除历史缓存|无法删除正在使用的历史缓存 4\n")));
        EXPECT_TRUE(QFile::exists(prog(QStringLiteral("4.tmp"))));
        EXPECT_TRUE(QFile::exists(prog(QStringLiteral("4.top"))));
        EXPECT_EQ(w->model().rowCount(), 5);
    }
    // b's row goes alone: the files are the later opening's.
    clickRow(w->DataGrid1, bRow);
    press({1});
    use(*w, "删除历史");
    EXPECT_EQ(boxes(), QStringList {QStringLiteral("删除历史缓存|确定删除历史缓存 4 吗？")});
    EXPECT_TRUE(QFile::exists(prog(QStringLiteral("4.tmp"))));
    EXPECT_TRUE(QFile::exists(prog(QStringLiteral("4.top"))));
    EXPECT_EQ(rows(w, QStringLiteral("文件全名")),
              (QStringList {a, a, b, doc(QStringLiteral("旧.rcdf"))}));
    // Nobody holds it (the opening ended, or crashed): its files and its row go.
    clickRow(w->DataGrid1, 3);
    press({1});
    use(*w, "删除历史");
    EXPECT_FALSE(QFile::exists(prog(QStringLiteral("4.tmp"))));
    EXPECT_FALSE(QFile::exists(prog(QStringLiteral("4.top"))));
    EXPECT_EQ(rows(w, QStringLiteral("缓存号")), (QStringList {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
}

} // namespace
} // namespace shelftest
