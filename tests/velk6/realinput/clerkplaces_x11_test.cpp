// Where the clerk's place and the windows stand after velk6's commands, on an
// X server with a window manager (openbox) at 1024x768 and 1280x1024, by
// real keys and clicks on a document of two batches with a first and a last
// gauge of 1#罐 each:
//
// - the preview beside the print dialog shows the page's width whole; the
//   dialog closed with 取消 after it leaves the grid's record, column and row
//   order as the clerk left them, the preview in front;
// - 文档管理器, 自定义查询 and 文档管理员 open centred on velk6, 数据维护
//   centred on the screen, none over velk6's menu bar;
// - 全部关闭 leaves no entry-bar item of the last table, 新建 shows them again;
// - the 记录信息 panel leaves the row headers and their clicks to the grid;
// - a right click on a grid cell while an entry cell's edit is pending makes
//   the cell current and opens the cell menu in the same click;
// - Ctrl+F4 closes the document window, from an entry cell too;
// - a second start's box stands above docshelf's 历史 window.
//
// The companions are probed beside velk6: each answers on velk6's probe name
// followed by its own program name.
#include "tests/velk6/realinput/velk6desk.h"

#include "platform/db/connection.h"
#include "platform/db/container.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace realinput;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr int kBatches = 2;

// The template with kBatches batches, each with a first and a last gauge of
// 1#罐, saved as the document `path`.
void makeGaugeDocument(const QString& program, const QString& work, const QString& path)
{
    const auto header = db::extractContainer(program + QStringLiteral("/rcdf.modl"), work);
    ASSERT_TRUE(header) << header.error().description.toStdString();
    {
        db::Connection conn;
        ASSERT_TRUE(conn.open(work));
        ASSERT_TRUE(conn.beginTransaction());
        for (int n = 1; n <= kBatches; ++n) {
            const QString batch = QStringLiteral("B%1").arg(n, 14, 10, QLatin1Char('0'));
            auto done = conn.execute(
                s("insert into 汇总 (汇总号, ★, 开始时间, 结束时间, 船名, 动向, 品名, 货主) values (?, '', ?, ?, ?, '收', '柴油', '甲')"),
                {batch, s("2024-6-1 8:00:00"), s("2024-6-1 10:00:00"), s("长江%1").arg(n)});
            ASSERT_TRUE(done) << done.error().description.toStdString();
            const struct {
                const char* suffix;
                const char* mark;
                const char* time;
                const char* level;
                const char* gross;
                const char* receipt;
            } gauges[] = {{"-0001", "首次", "2024-6-1 8:00:00", "3.5", "1000.000", ""},
                          {"-0002", "末次", "2024-6-1 10:00:00", "8.5", "2451.945", "1451.945"}};
            for (const auto& g : gauges) {
                done = conn.execute(s("insert into 罐明细 (明细号, ★, 罐号, 首／末, 品名, 时间, 液位_m, 毛油量_t, 净油量_t, "
                                      "收付毛量_t, 收付净量_t) values (?, '', '1#罐', ?, '柴油', ?, ?, ?, ?, ?, ?)"),
                                    {batch + s(g.suffix), s(g.mark), s(g.time), s(g.level), s(g.gross), s(g.gross),
                                     s(g.receipt), s(g.receipt)});
                ASSERT_TRUE(done) << done.error().description.toStdString();
            }
        }
        ASSERT_TRUE(conn.commit());
    }
    ASSERT_TRUE(db::writeContainer(path, *header, work));
}

class ClerkPlacesX11 : public Velk6DeskTest<> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(makeProgramFolder());
        m_document = m_dir.filePath(s("docs/收发.rcdf"));
        ASSERT_NO_FATAL_FAILURE(makeGaugeDocument(m_program, m_dir.filePath(s("made.db")), m_document));
        ASSERT_NO_FATAL_FAILURE(startX(GetParam(), s("长江")));
        ASSERT_NO_FATAL_FAILURE(startVelk6(companionsProbed()));
        ASSERT_NO_FATAL_FAILURE(showDocument(kBatches));
    }

    // Column 0 of the rows the grid shows, top down.
    QStringList shownKeys()
    {
        QStringList keys;
        for (const QJsonValue& r : m_probe.grid().value(s("visible")).toArray())
            keys << r.toObject().value(s("texts")).toArray().at(0).toString();
        return keys;
    }
};

} // namespace

// On 所有批次岸罐明细, the clerk on 液位_m of the second row: Ctrl+P, the
// first task, 预览, then 取消 in the print dialog. The grid keeps its record,
// column and order; the preview comes forward, in front of velk6.
TEST_P(ClerkPlacesX11, ThePrintDialogLeavesTheClerksPlaceAndThePreviewInFront)
{
    ASSERT_NO_FATAL_FAILURE(menu({s("qUery_查看"), s("qUery_明细表"), s("qUery_浏览明细(1)")}));
    ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("rows")).toInt() == 2 * kBatches; }))
        << "the tank details are not shown: " << compact(m_probe.grid()).toStdString();
    const int level = column(s("液位_m"));
    ASSERT_NO_FATAL_FAILURE(clickCell(1, level));
    const QStringList order = shownKeys();
    const QString record = m_probe.grid().value(s("current")).toArray().at(0).toString();
    ASSERT_EQ(order.size(), 2 * kBatches);

    ASSERT_TRUE(m_x.key(s("ctrl+p")));
    const QJsonObject dialog = m_probe.modalWithKeys(
        [](const QJsonObject& m) { return m.value(s("class")).toString().endsWith(s("FormPrint")); });
    ASSERT_FALSE(dialog.isEmpty()) << "Ctrl+P showed no print dialog";
    // The ticket's task from the box's list.
    ASSERT_NO_FATAL_FAILURE(choosePrintTask(s("罐收发油单")));
    auto ticked = [&] { return m_probe.ask(s("button 全部范围")).value(s("checked")).toBool(); };
    ASSERT_TRUE(waitFor([&] { return ticked() || !m_probe.ask(s("button 全部范围")).isEmpty(); }));
    if (!ticked()) {
        ASSERT_NO_FATAL_FAILURE(clickAt(rectOf(m_probe.ask(s("button 全部范围")).value(s("rect")))));
        ASSERT_TRUE(waitFor(ticked)) << "全部范围 is not ticked";
    }
    ASSERT_TRUE(m_x.key(s("alt+v")));
    ASSERT_TRUE(waitFor([&] { return !windowNamed(s("PreviewWindow")).isEmpty(); }))
        << "预览 showed no preview: " << m_probe.modal().value(s("texts")).toVariant().toStringList().join(u' ').toStdString();
    settledRect([&] { return rectOf(windowNamed(s("PreviewWindow")).value(s("frame"))); });
    grab(s("preview-beside-dialog"));
    // The preview and the dialog side by side, each whole on the screen.
    const QRect screen(QPoint(0, 0), GetParam());
    for (const QJsonValue& cut : m_probe.ask(s("cut")).value(s("cut")).toArray())
        ADD_FAILURE() << compact(cut.toObject()).toStdString() << " is not whole";
    EXPECT_TRUE(screen.contains(rectOf(windowNamed(s("PreviewWindow")).value(s("frame")))));
    // The page's width shows whole: its last column, 收付量, within the view.
    const QJsonObject receipt = m_probe.ask(s("sheetcell 5 3"));
    EXPECT_EQ(receipt.value(s("text")).toString(), s("收付量"));
    EXPECT_TRUE(rectOf(receipt.value(s("viewport"))).contains(rectOf(receipt.value(s("cell")))))
        << "the preview cuts 收付量: " << compact(receipt).toStdString();

    // 取消, clicked in the dialog.
    const QRect cancel = settledRect([&] { return rectOf(m_probe.ask(s("button 取消")).value(s("rect"))); });
    ASSERT_NO_FATAL_FAILURE(clickAt(cancel));
    ASSERT_TRUE(waitFor([&] { return m_probe.modal().isEmpty(); })) << "取消 left the print dialog up";
    // The preview is the active window and stays so: nothing of velk6 lies
    // over its middle.
    const QRect preview = settledRect([&] { return rectOf(windowNamed(s("PreviewWindow")).value(s("rect"))); },
                                      [&] { return m_probe.activeName() == s("PreviewWindow"); });
    EXPECT_FALSE(preview.isEmpty()) << "the preview is not in front; active: "
                                    << compact(m_probe.windows().value(s("active")).toObject()).toStdString();
    if (!preview.isEmpty()) {
        const QJsonObject under = m_probe.ask(QStringLiteral("at %1 %2").arg(preview.center().x()).arg(preview.center().y()));
        EXPECT_NE(under.value(s("name")).toString(), s("MDIForm1")) << compact(under).toStdString();
    }
    grab(s("preview-after-cancel"));

    // The clerk's place in the grid as it was.
    const QJsonObject grid = m_probe.grid();
    EXPECT_EQ(grid.value(s("row")).toInt(), 1);
    EXPECT_EQ(grid.value(s("column")).toInt(), level);
    EXPECT_EQ(grid.value(s("current")).toArray().at(0).toString(), record);
    EXPECT_EQ(shownKeys(), order);
    EXPECT_TRUE(m_probe.action(s("Edit_删除记录")).value(s("enabled")).toBool()) << "删除记录 is grey";
}

// 文档管理器, 自定义查询 and 文档管理员 open centred on velk6's main window,
// 数据维护 centred on the screen; none lies over velk6's menu bar.
TEST_P(ClerkPlacesX11, TheCompanionsOpenCentredAndOffTheMenuBar)
{
    const struct {
        const char* program;
        QStringList menu;
        bool onScreen;   // centred on the screen rather than on velk6
    } companions[] = {
        {"docshelf", {s("File_文件"), s("File_常用记录文件(0)")}, false},
        {"equiplist", {s("Tool_工具"), s("Tool_维护"), s("Tool_数据维护")}, true},
        {"sqlbench", {s("qUery_查看"), s("qUery_自定义查询")}, false},
        {"docwarden", {s("File_文件"), s("File_管理员")}, false},
    };
    const QJsonObject main = windowNamed(s("MDIForm1"));
    const QRect velk6 = rectOf(main.value(s("frame")));
    ASSERT_FALSE(velk6.isEmpty());
    // The menu bar: the row of its titles across the main window.
    const QRect file = rectOf(m_probe.action(s("File_文件")).value(s("rect")));
    ASSERT_FALSE(file.isEmpty()) << "no menu bar";
    const QRect menuBar(velk6.left(), file.top(), velk6.width(), file.height());
    const QRect screen(QPoint(0, 0), GetParam());
    for (const auto& c : companions) {
        SCOPED_TRACE(c.program);
        ASSERT_NO_FATAL_FAILURE(clickAt(cellRect(1, 2)));
        ASSERT_NO_FATAL_FAILURE(menu(c.menu));
        const Probe p = companion(s(c.program));
        ASSERT_TRUE(waitFor([&] { return !p.windows().value(s("active")).toObject().isEmpty(); }))
            << c.program << " shows no window in front";
        const QRect at = settledRect([&] { return rectOf(p.windows().value(s("active")).toObject().value(s("rect"))); });
        ASSERT_FALSE(at.isEmpty()) << c.program << "'s window never settled";
        QJsonObject window;
        for (const QJsonValue& w : p.windows().value(s("windows")).toArray())
            if (rectOf(w.toObject().value(s("rect"))) == at)
                window = w.toObject();
        const QRect frame = rectOf(window.value(s("frame")));
        ASSERT_FALSE(frame.isEmpty());
        grab(s("companion-") + s(c.program));
        const QPoint centre = (c.onScreen ? screen : velk6).center();
        EXPECT_LE(std::abs(frame.center().x() - centre.x()), 16) << frame.center().x() << " against " << centre.x();
        EXPECT_LE(std::abs(frame.center().y() - centre.y()), 16) << frame.center().y() << " against " << centre.y();
        EXPECT_FALSE(frame.intersects(menuBar)) << "over velk6's menu bar at " << frame.y();
        EXPECT_TRUE(screen.contains(frame));
        // Alt+F4 is the window manager's: it closes the window it holds active.
        ASSERT_TRUE(waitFor([&] { return windowManagerFocuses(window); }))
            << "the window manager never made " << c.program << " the active window";
        ASSERT_TRUE(m_x.key(s("alt+F4")));
        // docshelf asks before it ends.
        waitFor([&] {
            if (!p.modal().isEmpty())
                if (const QJsonObject b = p.ask(s("button 退出")); !b.isEmpty())
                    m_x.click(rectOf(b.value(s("rect"))));
            return p.windows().isEmpty();
        });
        ASSERT_TRUE(waitFor([&] { return p.windows().isEmpty(); }))
            << c.program << " did not end after Alt+F4: " << compact(p.windows()).toStdString();
        ASSERT_TRUE(waitFor([&] { return m_probe.activeName() == s("MDIForm1"); }));
    }
}

// A second velk6 started on the document while 文档管理器's 历史 window,
// which keeps itself on top, is open: the second start's 打开文档 box stands
// above that window, and a click on its button answers it and ends the
// second start.
TEST_P(ClerkPlacesX11, ASecondStartsBoxStandsAboveTheHistoryWindow)
{
    ASSERT_NO_FATAL_FAILURE(clickAt(cellRect(1, 2)));
    ASSERT_NO_FATAL_FAILURE(menu({s("File_文件"), s("File_常用记录文件(0)")}));
    const Probe shelf = companion(s("docshelf"));
    ASSERT_TRUE(waitFor([&] { return !shelf.windows().value(s("active")).toObject().isEmpty(); }))
        << "docshelf shows no window in front";
    settledRect([&] { return rectOf(shelf.windows().value(s("active")).toObject().value(s("rect"))); });
    // 操作 > 历史, the menu opened again while a loaded machine let its
    // first click go before the window took it.
    QRect history;
    ASSERT_TRUE(waitFor([&] {
        if (!windowNamed(shelf, s("Form历史")).isEmpty())
            return true;
        const QJsonObject item = shelf.action(s("历史缓存"));
        if (item.value(s("shown")).toBool())
            m_x.click(rectOf(item.value(s("rect"))));
        else if (const QJsonObject menu = shelf.action(s("操作(G)")); menu.value(s("shown")).toBool())
            m_x.click(rectOf(menu.value(s("rect"))));
        return false;
    })) << "操作 > 历史 showed no window";
    history = settledRect([&] { return rectOf(windowNamed(shelf, s("Form历史")).value(s("frame"))); });
    ASSERT_FALSE(history.isEmpty());

    const Probe secondProbe(m_dir.filePath(s("second.probe")));
    QProcess second;
    QProcessEnvironment env = m_x.environment(secondProbe.socket());
    env.insert(s("VELK_PROGRAM_FOLDER"), m_program);
    env.insert(s("VELK_CHANNEL_DIR"), m_dir.filePath(s("channel")));
    second.setProcessEnvironment(env);
    second.setStandardErrorFile(m_dir.filePath(s("second.err")));
    second.start(m_program + s("/velk6"), {m_document});
    ASSERT_TRUE(second.waitForStarted(10000));
    const QJsonObject box = secondProbe.modalWithKeys(
        [](const QJsonObject& m) { return m.value(s("title")).toString() == s("打开文档"); });
    ASSERT_FALSE(box.isEmpty()) << "the second start showed no 打开文档 box";
    EXPECT_TRUE(box.value(s("texts")).toVariant().toStringList().join(u' ').contains(s("此时不能打开文档")));
    const QRect frame = settledRect([&] { return rectOf(secondProbe.modal().value(s("frame"))); });
    EXPECT_TRUE(frame.intersects(history)) << "the box stands clear of the 历史 window: the case is not met";
    grab(s("second-start-box"));
    const QJsonArray buttons = secondProbe.modal().value(s("buttons")).toArray();
    ASSERT_EQ(buttons.size(), 1);
    ASSERT_NO_FATAL_FAILURE(clickAt(rectOf(buttons.at(0).toObject().value(s("rect")))));
    EXPECT_TRUE(second.waitForFinished(kEndWaitMs)) << "the click did not reach the box";
    if (second.state() != QProcess::NotRunning) {
        second.kill();
        second.waitForFinished(5000);
    }
    // The 历史 window stays.
    EXPECT_FALSE(windowNamed(shelf, s("Form历史")).isEmpty());
}

// 全部关闭 on the open document: the empty main window shows no entry-bar
// item of the table it showed; 新建 shows its table's items again.
TEST_P(ClerkPlacesX11, CloseAllLeavesNoEntryBarItemsBehind)
{
    ASSERT_FALSE(m_probe.entryItems().isEmpty());
    ASSERT_NO_FATAL_FAILURE(menu({s("File_文件"), s("File_全部关闭")}));
    const QJsonObject box = m_probe.modalWithKeys([](const QJsonObject& m) {
        return m.value(s("texts")).toVariant().toStringList().join(u' ').contains(s("即将关闭所有"));
    });
    ASSERT_FALSE(box.isEmpty()) << "全部关闭 asked nothing";
    ASSERT_NO_FATAL_FAILURE(clickAt(rectOf(m_probe.ask(s("button 全部关闭")).value(s("rect")))));
    ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("none")).toBool() && m_probe.modal().isEmpty(); }))
        << "the document window stayed";
    settledRect([&] { return rectOf(windowNamed(s("MDIForm1")).value(s("rect"))); });
    grab(s("closeall"));
    EXPECT_TRUE(m_probe.entryItems().isEmpty()) << m_probe.entryItems().size() << " entry cells still show";
    for (const char* label : {"Label1(1)", "Label1(2)"})
        EXPECT_TRUE(m_probe.ask(s("widgets ") + s(label)).value(s("widgets")).toArray().isEmpty())
            << label << " still shows";

    ASSERT_NO_FATAL_FAILURE(menu({s("File_文件"), s("File_新建new")}));
    ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("rows")).toInt() == 1 && m_probe.modal().isEmpty(); }))
        << "文件 > 新建 showed no new document";
    EXPECT_TRUE(waitFor([&] { return !m_probe.entryItem(s("船名")).isEmpty(); })) << "the new document's items do not show";
}

// Ctrl+Shift+F1 shows the 记录信息 panel beside the row headers: a click on
// a row's header selects the row.
TEST_P(ClerkPlacesX11, TheRecordInformationPanelLeavesTheRowHeadersFree)
{
    ASSERT_NO_FATAL_FAILURE(clickCell(0, 2));
    ASSERT_TRUE(m_x.key(s("ctrl+shift+F1")));
    QRect panel;
    ASSERT_TRUE(waitFor([&] { return !(panel = rectOf(m_probe.widget(s("Frame2")).value(s("rect")))).isEmpty(); }))
        << "Ctrl+Shift+F1 showed no panel";
    grab(s("recordinfo"));
    for (int row = 0; row < kBatches; ++row) {
        const QRect header = rectOf(m_probe.ask(QStringLiteral("rowheader %1").arg(row)).value(s("rect")));
        ASSERT_FALSE(header.isEmpty());
        EXPECT_FALSE(panel.intersects(header)) << "the panel lies over row " << row << "'s header";
    }
    ASSERT_NO_FATAL_FAILURE(clickAt(rectOf(m_probe.ask(s("rowheader 1")).value(s("rect")))));
    EXPECT_TRUE(waitFor([&] {
        const QJsonArray rows = m_probe.grid().value(s("selectedRows")).toArray();
        return rows.size() == 1 && rows.at(0).toInt() == 1;
    })) << "the click on row 1's header selected " << compact(m_probe.grid()).toStdString();
}

// Text typed into an entry cell, its edit pending ("..."), and a right click
// on another row's cell: that cell becomes current and the cell menu opens,
// in the one click.
TEST_P(ClerkPlacesX11, ARightClickWhileAnEntryEditIsPendingOpensTheCellMenu)
{
    ASSERT_NO_FATAL_FAILURE(menu({s("qUery_查看"), s("qUery_明细表"), s("qUery_浏览明细(1)")}));
    ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("rows")).toInt() == 2 * kBatches; }))
        << "the tank details are not shown: " << compact(m_probe.grid()).toStdString();
    const int ship = column(s("液位_m"));
    ASSERT_NO_FATAL_FAILURE(clickCell(kBatches - 1, ship));
    ASSERT_NO_FATAL_FAILURE(clickEntry(s("液位_m")));
    ASSERT_TRUE(m_x.key(s("End")));
    ASSERT_TRUE(m_x.type(s("1")));
    ASSERT_TRUE(waitFor([&] { return m_probe.statusPanel(4) == s("..."); }))
        << "no pending edit: " << m_probe.statusPanel(4).toStdString();
    ASSERT_NO_FATAL_FAILURE(expectCellMenuOnRightClick(0, ship, s("rightclick-pending")));
}

// Ctrl+F4 closes the active document window alone, pressed in an entry
// cell (a new document's window first) or on a grid cell (the document
// behind it then). Neither has changed, so neither asks.
TEST_P(ClerkPlacesX11, CtrlF4ClosesTheDocumentWindow)
{
    ASSERT_NO_FATAL_FAILURE(menu({s("File_文件"), s("File_新建new")}));
    ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("rows")).toInt() == 1 && m_probe.modal().isEmpty(); }))
        << "文件 > 新建 showed no new document";
    ASSERT_NO_FATAL_FAILURE(clickCell(0, 2));
    ASSERT_TRUE(waitFor([&] { return !m_probe.entryItem(s("船名")).isEmpty(); }));
    ASSERT_NO_FATAL_FAILURE(clickEntry(s("船名")));
    ASSERT_TRUE(m_x.key(s("ctrl+F4")));
    EXPECT_TRUE(waitFor([&] { return m_probe.grid().value(s("rows")).toInt() == kBatches; }))
        << "Ctrl+F4 left the new document: " << compact(m_probe.grid()).toStdString();
    EXPECT_TRUE(m_probe.modal().isEmpty()) << compact(m_probe.modal()).toStdString();

    ASSERT_NO_FATAL_FAILURE(clickCell(kBatches - 1, 2));
    ASSERT_TRUE(m_x.key(s("ctrl+F4")));
    EXPECT_TRUE(waitFor([&] { return m_probe.grid().value(s("none")).toBool(); }))
        << "Ctrl+F4 left the document window: " << compact(m_probe.grid()).toStdString();
    EXPECT_TRUE(m_probe.modal().isEmpty()) << compact(m_probe.modal()).toStdString();
}

// velk6 whose main window was stored off the screen, its title bar above
// the screen's top (y = -462, as kills left it): it starts whole on the
// screen, its title bar within reach.
class StoredPlacementX11 : public Velk6DeskTest<> {};

TEST_P(StoredPlacementX11, AMainWindowStoredOffTheScreenComesBackOnIt)
{
    ASSERT_NO_FATAL_FAILURE(makeProgramFolder());
    // In twips, 15 to the pixel: (100, -462), 600 x 400, a normal window.
    ASSERT_NO_FATAL_FAILURE(storeVelk6Settings("[main]\nLeft=1500\nTop=-6930\nwidth=9000\nHeight=6000\nWindowState=0\n"));
    ASSERT_NO_FATAL_FAILURE(startX(GetParam()));
    ASSERT_NO_FATAL_FAILURE(startVelk6());
    const QRect frame = settledRect([&] { return rectOf(windowNamed(s("MDIForm1")).value(s("frame"))); });
    ASSERT_FALSE(frame.isEmpty()) << "the main window never settled";
    grab(s("stored-off-screen"));
    EXPECT_TRUE(QRect(QPoint(0, 0), GetParam()).contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
}

INSTANTIATE_TEST_SUITE_P(Screens, StoredPlacementX11, testing::Values(QSize(1024, 768), QSize(1280, 1024)), screenName);

INSTANTIATE_TEST_SUITE_P(Screens, ClerkPlacesX11, testing::Values(QSize(1024, 768), QSize(1280, 1024)), screenName);
