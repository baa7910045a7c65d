// The clerk's shell of velk6 on an X server with a window manager (openbox)
// at 1024x768 and 1280x1024, by real keys and clicks.
//
// The companions closed every way a clerk closes them, on an X server
// with a window manager (openbox) at 1024x768 and 1280x1024: 选项 (planbay),
// 文档管理器 (docshelf), 数据维护 (equiplist), 自定义查询 (sqlbench) and
// 数据导出 (safekeep, whose box at its start is answered first), each opened
// from velk6's menus by clicks and closed
// by the × of its title bar, by Alt+F4 and by its own close button or menu.
// Once the companion has gone, velk6 must be usable at once: the focus back
// in the grid (not in the edit box), the menus enabled, a key moving the
// grid's cursor and a menu command running.
//
// A new document saved with Ctrl+W under a name typed without ".rcdf".
//
// The companions are probed beside velk6: each answers on velk6's probe
// name followed by its own program name.
#include "tests/velk6/realinput/velk6desk.h"

#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace realinput;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

enum class CloseBy { TitleBarX, AltF4, OwnButton };

const char* closeName(CloseBy by)
{
    switch (by) {
    case CloseBy::TitleBarX: return "the title bar's close button";
    case CloseBy::AltF4: return "Alt+F4";
    case CloseBy::OwnButton: return "its own close button";
    }
    return "";
}

struct Companion {
    const char* program;
    QStringList menu;       // velk6's menu items that start it, by object name
    const char* closeButton;   // the caption of its own close button ...
    const char* closeAction;   // ... or the object name of its close menu item
    const char* confirm;       // the caption of the button that confirms the close, if it asks
    const char* startBox = nullptr;   // the caption of the button of a box it shows at its start
};

const Companion kCompanions[] = {
    {"planbay", {s("Tool_工具"), s("Tool_选项")}, "取消", nullptr, nullptr},
    {"docshelf", {s("File_文件"), s("File_常用记录文件(0)")}, nullptr, "退出", "退出"},
    {"equiplist", {s("Tool_工具"), s("Tool_维护"), s("Tool_数据维护")}, "退出", nullptr, nullptr},
    {"sqlbench", {s("qUery_查看"), s("qUery_自定义查询")}, "关闭", nullptr, nullptr},
    {"safekeep", {s("Tool_工具"), s("Tool_数据备份"), s("Tool_导出")}, "关闭", nullptr, nullptr, "确定"},
};

class ClerkShellX11 : public Velk6DeskTest<> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(makeDesk(3));
        ASSERT_NO_FATAL_FAILURE(startX(GetParam()));
        ASSERT_NO_FATAL_FAILURE(startVelk6(companionsProbed()));
        ASSERT_NO_FATAL_FAILURE(showDocument(3));
    }

    // The grid's cell clicked: the grid has the keys.
    void clickGrid(int row)
    {
        ASSERT_NO_FATAL_FAILURE(clickCell(row, 2));
        ASSERT_TRUE(waitFor([&] { return gridHasFocus(); }))
            << "a click on the grid did not give it the keys: " << focusText().toStdString();
    }

    bool gridHasFocus() const { return m_probe.grid().value(s("focus")).toBool(); }
    QString focusText() const { return compact(m_probe.ask(s("focus"))); }

    // The companion's window in front with the keys, as it tells, once the
    // window manager has placed it: its facts with its native window.
    QJsonObject companionInFront(const Probe& p)
    {
        waitFor([&] { return !p.windows().value(s("active")).toObject().isEmpty(); });
        const QRect at = settledRect([&] { return rectOf(p.windows().value(s("active")).toObject().value(s("rect"))); });
        EXPECT_FALSE(at.isEmpty()) << "the companion's window never settled";
        for (const QJsonValue& w : p.windows().value(s("windows")).toArray())
            if (rectOf(w.toObject().value(s("rect"))) == at)
                return w.toObject();
        return {};
    }

    // The × of the window's title bar: openbox puts it at the right end of
    // the frame's top, whose extents the window manager writes on the window.
    QPoint closeButtonOf(const QJsonObject& window)
    {
        const QStringList e = windowProperties(window, {s("_NET_FRAME_EXTENTS")}).section(u'=', 1).split(u',');
        if (e.size() != 4)
            return {};
        const QRect client = rectOf(window.value(s("rect")));
        const int right = e[1].trimmed().toInt(), top = e[2].trimmed().toInt();
        return QPoint(client.right() + right - top / 2, client.top() - top / 2);
    }

    void closeCompanion(const Companion& c, const Probe& p, CloseBy by)
    {
        // The box it shows at its start answered first, by its button.
        if (c.startBox) {
            QJsonObject box;
            ASSERT_TRUE(waitFor([&] { return !(box = p.modal()).isEmpty(); }))
                << c.program << " showed no box at its start";
            // The box's own button: the window behind it has one of that caption too.
            ASSERT_NO_FATAL_FAILURE(clickBoxButton(p, s(c.startBox)));
            ASSERT_TRUE(waitFor([&] { return p.modal().isEmpty(); })) << c.program << "'s start box stayed";
        }
        const QJsonObject window = companionInFront(p);
        ASSERT_FALSE(window.isEmpty()) << c.program << " shows no window in front";
        switch (by) {
        case CloseBy::AltF4:
            ASSERT_TRUE(waitFor([&] { return windowManagerFocuses(window); }))
                << "the window manager never made " << c.program << " the active window";
            ASSERT_TRUE(m_x.key(s("alt+F4")));
            break;
        case CloseBy::TitleBarX: {
            const QPoint x = closeButtonOf(window);
            ASSERT_FALSE(x.isNull()) << "no frame extents for " << c.program;
            ASSERT_TRUE(m_x.click(x));
            break;
        }
        case CloseBy::OwnButton:
            if (c.closeButton)
                ASSERT_NO_FATAL_FAILURE(clickAt(rectOf(p.ask(s("button ") + s(c.closeButton)).value(s("rect")))));
            else
                ASSERT_NO_FATAL_FAILURE(clickAt(rectOf(p.action(s(c.closeAction)).value(s("rect")))));
            break;
        }
        // A companion that asks before it ends is answered so.
        if (c.confirm) {
            QJsonObject box;
            if (waitFor([&] {
                    box = p.modal();
                    return !box.isEmpty();
                })) {
                const QJsonObject b = p.ask(s("button ") + s(c.confirm));
                if (!b.isEmpty())
                    clickAt(rectOf(b.value(s("rect"))));
            }
        }
        ASSERT_TRUE(waitFor([&] { return p.windows().isEmpty(); }, kEndWaitMs))
            << c.program << " did not end after " << closeName(by);
    }
};

} // namespace

TEST_P(ClerkShellX11, AfterEachCompanionClosedAnyWayTheGridAndTheMenusWorkAtOnce)
{
    for (const Companion& c : kCompanions) {
        for (CloseBy by : {CloseBy::TitleBarX, CloseBy::AltF4, CloseBy::OwnButton}) {
            SCOPED_TRACE(std::string(c.program) + " closed by " + closeName(by));
            ASSERT_NO_FATAL_FAILURE(clickGrid(1));
            ASSERT_NO_FATAL_FAILURE(menu(c.menu));
            const Probe p = companion(s(c.program));
            ASSERT_NO_FATAL_FAILURE(closeCompanion(c, p, by));

            // velk6 back in front, its windows given back.
            ASSERT_TRUE(waitFor([&] {
                return m_probe.activeName() == s("MDIForm1") && m_probe.widget(s("MDIForm1")).value(s("enabled")).toBool()
                       && !m_probe.ask(s("focus")).contains(s("none"));
            })) << "velk6 did not come back with a focus: " << focusText().toStdString();
            EXPECT_TRUE(gridHasFocus()) << "the focus is not back in the grid: " << focusText().toStdString();
            for (const char* item : {"File_文件", "Edit_编辑", "Run_计算运行", "qUery_查看", "View_视图", "Tool_工具"})
                EXPECT_TRUE(m_probe.action(s(item)).value(s("enabled")).toBool()) << item << " is grey";

            // A key moves the grid's cursor at once.
            ASSERT_TRUE(m_x.key(s("Down")));
            EXPECT_TRUE(waitFor([&] { return m_probe.grid().value(s("row")).toInt() == 2; }, 5000))
                << "Down did not reach the grid; row " << m_probe.grid().value(s("row")).toInt();
            // A menu command runs: 全选 selects every row of the grid.
            ASSERT_NO_FATAL_FAILURE(menu({s("Edit_编辑"), s("Edit_全选")}));
            EXPECT_TRUE(waitFor([&] { return m_probe.grid().value(s("selectedRows")).toArray().size() == 3; }, 5000))
                << "编辑 > 全选 selected " << m_probe.grid().value(s("selectedRows")).toArray().size() << " rows";
            if (HasFailure())
                return;
        }
    }
}

// 文件 > 新建, Ctrl+W, "receipt" typed with its folder and Enter: the
// document is saved as receipt.rcdf, as the dialog's filter names it.
TEST_P(ClerkShellX11, ANewDocumentIsSavedUnderANameTypedWithoutItsExtension)
{
    ASSERT_NO_FATAL_FAILURE(menu({s("File_文件"), s("File_新建new")}));
    ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("rows")).toInt() == 1 && m_probe.modal().isEmpty(); }))
        << "文件 > 新建 showed no new document";
    ASSERT_NO_FATAL_FAILURE(clickGrid(0));
    ASSERT_TRUE(m_x.key(s("ctrl+w")));
    QJsonObject name;
    ASSERT_TRUE(waitFor([&] { return !(name = m_probe.widget(s("fileNameEdit"))).isEmpty(); }))
        << "保存 of a new document asked for no file name";
    const QString typed = m_dir.filePath(s("docs/receipt"));
    ASSERT_NO_FATAL_FAILURE(clickAt(rectOf(name.value(s("rect")))));
    ASSERT_TRUE(m_x.key(s("ctrl+a")));
    ASSERT_TRUE(m_x.type(typed));
    ASSERT_TRUE(waitFor([&] { return m_probe.widget(s("fileNameEdit")).value(s("text")).toString() == typed; }));
    ASSERT_TRUE(m_x.key(s("Return")));
    EXPECT_TRUE(waitFor([&] { return QFileInfo(typed + s(".rcdf")).size() > 0; }))
        << "no receipt.rcdf; the box: "
        << m_probe.modal().value(s("texts")).toVariant().toStringList().join(u' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(typed)) << "a file without the extension";
    // The box that says it is done, and nothing about an invalid name.
    QJsonObject box;
    ASSERT_TRUE(waitFor([&] { return !(box = m_probe.modal()).isEmpty(); }));
    const QString texts = box.value(s("texts")).toVariant().toStringList().join(u' ');
    EXPECT_TRUE(texts.contains(s("完毕"))) << texts.toStdString();
    EXPECT_FALSE(texts.contains(s("错误"))) << texts.toStdString();
}

// Ctrl+P, the first task and 预览 in the print box: the preview's sheet tabs
// stand whole on the screen with nothing over them, and a click on another
// sheet's tab shows it.
TEST_P(ClerkShellX11, ThePrintPreviewsSheetTabsAreOnTheScreenAndAnswerAClick)
{
    ASSERT_NO_FATAL_FAILURE(clickGrid(1));
    ASSERT_TRUE(m_x.key(s("ctrl+p")));
    QRect previewButton;
    ASSERT_TRUE(waitFor([&] {
        const QJsonObject b = m_probe.ask(s("button 预览"));
        return b.value(s("enabled")).toBool() && !(previewButton = rectOf(b.value(s("rect")))).isEmpty();
    })) << "Ctrl+P showed no print box with 预览";
    previewButton = settledRect([&] { return rectOf(m_probe.ask(s("button 预览")).value(s("rect"))); });
    // The first task of the box's list (Alt+N, the list's label, and Down),
    // the whole range ticked.
    ASSERT_TRUE(waitFor([&] { return !m_probe.modal().isEmpty(); })) << "the print box is not modal";
    ASSERT_TRUE(m_x.key(s("alt+n")));
    ASSERT_TRUE(waitFor([&] { return m_probe.ask(s("focus")).value(s("class")).toString() == s("QComboBox"); }))
        << "Alt+N did not reach the list of tasks: " << focusText().toStdString();
    ASSERT_TRUE(m_x.key(s("Down")));
    // The task's pages listed, all ticked, or the box asks for a range.
    auto ticked = [&] { return m_probe.ask(s("button 全部范围")).value(s("checked")).toBool(); };
    auto asks = [&] {
        return m_probe.modal().value(s("texts")).toVariant().toStringList().join(u' ').contains(s("请在打印范围中选择"));
    };
    ASSERT_TRUE(waitFor([&] { return ticked() || asks(); })) << "Down chose no task";
    if (!ticked()) {
        ASSERT_NO_FATAL_FAILURE(clickAt(rectOf(m_probe.ask(s("button 全部范围")).value(s("rect")))));
        ASSERT_TRUE(waitFor(ticked, 5000)) << "全部范围 is not ticked";
    }
    ASSERT_NO_FATAL_FAILURE(clickAt(previewButton));
    QJsonObject bar;
    ASSERT_TRUE(waitFor([&] { return !(bar = m_probe.ask(s("tabs sheetTabs"))).value(s("tabs")).toArray().isEmpty(); }))
        << "预览 showed no sheet tabs; the box: "
        << m_probe.modal().value(s("texts")).toVariant().toStringList().join(u' ').toStdString();
    settledRect([&] { return rectOf(m_probe.ask(s("tabs sheetTabs")).value(s("rect"))); });
    bar = m_probe.ask(s("tabs sheetTabs"));
    const QRect screen(QPoint(0, 0), GetParam());
    const QJsonArray tabs = bar.value(s("tabs")).toArray();
    for (const QJsonValue& t : tabs) {
        const QRect at = rectOf(t.toObject().value(s("rect")));
        const QString name = t.toObject().value(s("text")).toString();
        EXPECT_TRUE(screen.contains(at)) << name.toStdString() << " is off the screen";
        // Nothing over it: a click there reaches the tabs.
        const QJsonObject under = m_probe.ask(QStringLiteral("at %1 %2").arg(at.center().x()).arg(at.center().y()));
        EXPECT_EQ(under.value(s("name")).toString(), s("sheetTabs")) << name.toStdString() << " lies under something else";
    }
    if (tabs.size() < 2)
        return;
    const int other = bar.value(s("current")).toInt() == 0 ? 1 : 0;
    ASSERT_NO_FATAL_FAILURE(clickAt(rectOf(tabs[other].toObject().value(s("rect")))));
    EXPECT_TRUE(waitFor([&] { return m_probe.ask(s("tabs sheetTabs")).value(s("current")).toInt() == other; }, 5000))
        << "a click on the tab " << tabs[other].toObject().value(s("text")).toString().toStdString()
        << " did not show its sheet";
}

// The boxes and dialogs of the menus on a new document stand whole on the
// screen, every control inside its window: 文档信息's box of many lines had its buttons
// below the screen's edge at 1024x768.
TEST_P(ClerkShellX11, TheMenusBoxesAndDialogsStandWholeOnTheScreen)
{
    const QList<QStringList> paths = {
        {s("qUery_查看"), s("qUery_显示文档版本")},
        {s("qUery_查看"), s("qUery_记录排序")},
        {s("qUery_查看"), s("qUery_筛选"), s("qUery_筛选条件")},
        {s("File_文件"), s("File_加密码")},
        {s("File_文件"), s("File_打印")},
        {s("File_文件"), s("File_另存为")},
    };
    // On a new document, as a new clerk's first.
    ASSERT_NO_FATAL_FAILURE(menu({s("File_文件"), s("File_新建new")}));
    ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("rows")).toInt() == 1 && m_probe.modal().isEmpty(); }))
        << "文件 > 新建 showed no new document";
    for (const QStringList& path : paths) {
        SCOPED_TRACE(path.last().toStdString());
        ASSERT_NO_FATAL_FAILURE(clickGrid(0));
        ASSERT_NO_FATAL_FAILURE(menu(path));
        QJsonObject window;
        ASSERT_TRUE(waitFor([&] {
            window = m_probe.modal();
            if (window.isEmpty())
                window = m_probe.windows().value(s("active")).toObject();
            return !window.isEmpty() && window.value(s("name")).toString() != s("MDIForm1");
        })) << "no box or dialog came";
        settledRect([&] {
            const QJsonObject m = m_probe.modal();
            return rectOf((m.isEmpty() ? m_probe.windows().value(s("active")).toObject() : m).value(s("rect")));
        });
        for (const QJsonValue& cut : m_probe.ask(s("cut")).value(s("cut")).toArray())
            ADD_FAILURE() << cut.toObject().value(s("class")).toString().toStdString() << " \""
                          << cut.toObject().value(s("text")).toString().toStdString() << "\" of \""
                          << cut.toObject().value(s("window")).toString().toStdString() << "\" is not whole at "
                          << compact(cut.toObject().value(s("rect")).toObject()).toStdString();
        ASSERT_TRUE(m_x.key(s("Escape")));
        ASSERT_TRUE(waitFor([&] { return m_probe.activeName() == s("MDIForm1") && m_probe.modal().isEmpty(); }))
            << "Esc did not close it";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ClerkShellX11, testing::Values(QSize(1024, 768), QSize(1280, 1024)), screenName);
