// The boxes and windows velk6's menus open on a document (批粘贴, 沿袭前期,
// 查找, 行数设定, 字体大小, 数学计算器, 引用, 数据导入), each reached by clicks
// on the menus of a real velk6 process on an X server with a window manager
// (openbox) at 1024x768 and 1280x1024: its frame, title bar included, lies
// inside the screen, no control of it stands cut or off the screen, its
// buttons show enabled as the state says, and its own button or Esc closes
// it, giving velk6 back.
#include "tests/velk6/realinput/velk6desk.h"

#include "platform/db/connection.h"
#include "platform/db/container.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace realinput;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

struct Button {
    const char* caption;   // the start of its caption, without "&"
    bool enabled = true;
};

// One window in front: the start of its title, the buttons it shows, and
// what closes it (a button's caption, or a key).
struct Window {
    const char* title;
    std::vector<Button> buttons;
    const char* closeButton = nullptr;
    const char* closeKey = nullptr;
    bool centred = false;   // on the screen, as the window was designed
};

struct Dialog {
    const char* name;
    int row;                  // the grid row clicked first (-1: none), at ...
    const char* column;       // ... the column of this caption
    QStringList menu;         // the menu items clicked, by object name
    const char* program;      // the program that shows the windows
    std::vector<Window> windows;   // in the order they come
};

const Dialog kDialogs[] = {
    // After 批复制 of a batch (its question and its report answered by Enter).
    {"批粘贴", 0, "船名", {s("Edit_编辑"), s("Edit_记录导入")}, "velk6",
     {{"批粘贴", {{"立即开始"}, {"以后再说"}}, "以后再说"}}},
    // Batch 2's ship was measured before, in batch 1: the earlier record's box.
    {"沿袭前期", 1, "品名", {s("Edit_编辑"), s("Edit_搜索上次数据")}, "velk6",
     {{"沿袭", {{"立即替换"}, {"继续查找"}, {"取消"}}, nullptr, "Escape"}}},
    {"查找", 0, "品名", {s("qUery_查看"), s("qUery_光标定位(0)")}, "velk6",
     {{"向上查找指定内容", {{"确定"}, {"取消"}}, nullptr, "Escape"}}},
    {"行数设定", 0, "品名", {s("View_视图"), s("View_清单项目设置"), s("View_行数设定")}, "velk6",
     {{"录入栏行数设定", {{"确定"}, {"取消"}}, nullptr, "Escape"}}},
    {"字体大小", 0, "品名", {s("View_视图"), s("View_清单字号")}, "velk6",
     {{"修改字号", {{"确定"}, {"取消"}}, "取消"}}},
    // The calculator's command names no program here.
    {"数学计算器", -1, nullptr, {s("Tool_工具"), s("Tool_计算器")}, "velk6",
     {{"打开计数器", {{"知道了"}}, nullptr, "Escape"}}},
    {"引用", -1, nullptr, {s("Tool_工具"), s("Tool_维护"), s("Tool_数据注册")}, "velk6",
     {{"引用", {{"确定"}, {"取消"}}, "取消"}}},
    // The box at its start, then its window, whose 确定 waits for a folder.
    {"数据导入", -1, nullptr, {s("Tool_工具"), s("Tool_数据备份"), s("Tool_导入")}, "safekeep",
     {{"数据导入", {{"确定"}}, "确定"}, {"数据导入 V", {{"浏览"}, {"确定", false}, {"关闭"}}, "关闭", nullptr, true}}},
};

// The document's batch 1 made an earlier measurement of batch 2's ship.
void measureShipTwiceIn(const QString& document, const QString& work)
{
    const auto header = db::extractContainer(document, work);
    ASSERT_TRUE(header) << header.error().description.toStdString();
    {
        db::Connection conn;
        ASSERT_TRUE(conn.open(work));
        const auto done = conn.execute(s("update 汇总 set 船名 = '长江2', 开始时间 = ?, 结束时间 = ? where 汇总号 = ?"),
                                       {s("2024-5-31 8:00:00"), s("2024-5-31 8:00:00"), s("B00000000000001")});
        ASSERT_TRUE(done) << done.error().description.toStdString();
    }
    ASSERT_TRUE(db::writeContainer(document, *header, work));
}

class MenuDialogsX11 : public Velk6DeskTest<> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(makeDesk(3));
        ASSERT_NO_FATAL_FAILURE(measureShipTwiceIn(m_document, m_dir.filePath(s("twice.db"))));
        ASSERT_NO_FATAL_FAILURE(startX(GetParam()));
        // A calculator command that names no program, wherever this runs.
        ASSERT_NO_FATAL_FAILURE(storeVelk6Settings("[programs]\nCalculator=velk-no-such-calculator\n"));

        // 数据导入's program answers beside velk6.
        ASSERT_NO_FATAL_FAILURE(startVelk6(companionsProbed()));
        ASSERT_NO_FATAL_FAILURE(showDocument(3));
        ASSERT_NO_FATAL_FAILURE(velk6InFront());
    }

    Probe probeOf(const char* program) const { return qstrcmp(program, "velk6") == 0 ? m_probe : companion(s(program)); }

    // velk6's main window active and placed, its grid where a click lands.
    void velk6InFront()
    {
        const QRect cell = settledRect([&] { return rectOf(m_probe.ask(s("cell 0 1")).value(s("rect"))); },
                                       [&] { return m_probe.modal().isEmpty() && m_probe.activeName() == s("MDIForm1"); });
        ASSERT_FALSE(cell.isEmpty()) << "velk6's main window is not in front: " << compact(m_probe.windows()).toStdString();
    }

    // The grid's cell of that row and column caption clicked: the grid has
    // the keys there.
    void clickCell(int row, const QString& caption)
    {
        ASSERT_NO_FATAL_FAILURE(Velk6Desk::clickCell(row, column(caption)));
        ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("focus")).toBool(); }))
            << "a click on the cell did not give the grid the keys there";
    }

    // The window in front with the keys whose title begins so, once the
    // window manager has placed and framed it (its frame, title bar and
    // all, comes a moment after the window under load): its facts.
    QJsonObject inFront(const Probe& p, const QString& title)
    {
        QJsonObject found;
        const QRect at = settledRect([&] {
            const QJsonObject now = p.windows();
            const QJsonObject active = now.value(s("active")).toObject();
            found = {};
            for (const QJsonValue& w : now.value(s("windows")).toArray())
                if (w.toObject().value(s("rect")) == active.value(s("rect"))
                    && w.toObject().value(s("title")).toString().startsWith(title))
                    found = w.toObject();
            if (found.isEmpty())
                return QRect();
            const QRect frame = rectOf(found.value(s("frame")));
            return frame.height() > rectOf(found.value(s("rect"))).height() ? frame : QRect();
        });
        EXPECT_FALSE(at.isEmpty()) << "no window " << title.toStdString() << " in front: " << compact(p.windows()).toStdString();
        return at.isEmpty() ? QJsonObject() : found;
    }

    // The window whole on the screen with its buttons, then closed.
    void checkAndClose(const Probe& p, const Window& expected)
    {
        SCOPED_TRACE(expected.title);
        const QJsonObject window = inFront(p, s(expected.title));
        ASSERT_FALSE(window.isEmpty());
        const QRect screen(QPoint(0, 0), GetParam());
        const QRect frame = rectOf(window.value(s("frame")));
        EXPECT_TRUE(screen.contains(frame)) << "the frame stands off the screen: " << compact(window).toStdString();
        EXPECT_GT(frame.height(), rectOf(window.value(s("rect"))).height()) << "no title bar round the window";
        if (expected.centred) {
            EXPECT_LE((frame.center() - screen.center()).manhattanLength(), 40) << "not centred: " << compact(window).toStdString();
        }
        // Each is of a fixed size: the window manager offers no stretching
        // (nor draws the grips for it).
        const QString allowed = windowProperties(window, {s("_NET_WM_ALLOWED_ACTIONS")});
        EXPECT_TRUE(allowed.contains(s("_NET_WM_ACTION_CLOSE")) && !allowed.contains(s("_NET_WM_ACTION_RESIZE"))) << allowed.toStdString();
        QJsonArray cut;
        for (const QJsonValue& c : p.ask(s("cut")).value(s("cut")).toArray())
            if (c.toObject().value(s("window")) == window.value(s("title")))
                cut.append(c);
        EXPECT_TRUE(cut.isEmpty()) << "cut or off the screen: " << QJsonDocument(cut).toJson(QJsonDocument::Compact).toStdString();

        const QJsonArray shown = window.value(s("buttons")).toArray();
        QRect closer;
        for (const Button& b : expected.buttons) {
            QJsonObject button;
            for (const QJsonValue& v : shown)
                if (v.toObject().value(s("text")).toString().remove(u'&').startsWith(s(b.caption)))
                    button = v.toObject();
            ASSERT_FALSE(button.isEmpty()) << "no button " << b.caption << " among " << compact(window).toStdString();
            EXPECT_EQ(button.value(s("enabled")).toBool(), b.enabled) << b.caption;
            const QRect r = rectOf(button.value(s("rect")));
            EXPECT_TRUE(frame.contains(r)) << b.caption << " lies outside its window";
            if (expected.closeButton && qstrcmp(expected.closeButton, b.caption) == 0)
                closer = r;
        }
        grab(QStringLiteral("menudialog-") + s(expected.title).replace(u' ', u'_'));
        if (expected.closeKey) {
            ASSERT_TRUE(m_x.key(s(expected.closeKey)));
        } else {
            ASSERT_NO_FATAL_FAILURE(clickAt(closer));
        }
        ASSERT_TRUE(waitFor([&] {
            for (const QJsonValue& w : p.windows().value(s("windows")).toArray())
                if (w.toObject().value(s("title")) == window.value(s("title")))
                    return false;
            return true;
        })) << "the window stayed up";
    }
};

} // namespace

// Each dialog of the table opened in turn by clicks on velk6's menus, seen
// whole and closed; velk6 comes back in front after each.
TEST_P(MenuDialogsX11, EachDialogStandsWholeOnTheScreenAndClosesByItsOwnButtonOrEsc)
{
    // 批粘贴 needs a batch copied: the first batch, by 批复制, whose
    // question and report are answered by Enter.
    ASSERT_NO_FATAL_FAILURE(clickCell(0, s("船名")));
    ASSERT_NO_FATAL_FAILURE(menu({s("Edit_编辑"), s("Edit_记录导出")}));
    ASSERT_FALSE(inFront(m_probe, s("批复制")).isEmpty());
    ASSERT_TRUE(m_x.key(s("Return")));
    ASSERT_TRUE(waitFor([&] { return m_probe.modal().value(s("texts")).toVariant().toStringList().join(u' ').contains(s("批复制完毕")); }))
        << "批复制 did not copy the batch: " << compact(m_probe.windows()).toStdString();
    ASSERT_FALSE(inFront(m_probe, s("批复制")).isEmpty());
    ASSERT_TRUE(m_x.key(s("Return")));
    ASSERT_NO_FATAL_FAILURE(velk6InFront());

    for (const Dialog& d : kDialogs) {
        SCOPED_TRACE(d.name);
        if (d.row >= 0) {
            ASSERT_NO_FATAL_FAILURE(clickCell(d.row, s(d.column)));
        }
        ASSERT_NO_FATAL_FAILURE(menu(d.menu));
        const Probe p = probeOf(d.program);
        for (const Window& w : d.windows)
            ASSERT_NO_FATAL_FAILURE(checkAndClose(p, w));
        ASSERT_NO_FATAL_FAILURE(velk6InFront());
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuDialogsX11, testing::Values(QSize(1024, 768), QSize(1280, 1024)), screenName);
