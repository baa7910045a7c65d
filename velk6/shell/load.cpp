// MDIForm1: loading the window, resizing, the View menu's bar switches and the
// window placement.
#include "velk6/documents/workcopy.h"
#include "velk6/shell/mdiform1.h"

#include "common/msgbox.h"
#include "common/progressdisplay.h"
#include "gaugetab/tankdb.h"
#include "platform/db/connection.h"
#include "platform/db/errordetail.h"
#include "velk6/shell/barstack.h"
#include "velk6/shell/capacitytables.h"
#include "velk6/shell/commandstate.h"
#include "velk6/shell/startup.h"
#include "velk6/shell/velk6app.h"
#include "velk6/shell/windowservices.h"
#include "platform/winui/objectfactory.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"
#include "platform/winui/twips.h"
#include "platform/winui/widgets/balloontip.h"
#include "platform/winui/widgets/onscreen.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QToolBar>

namespace velk6 {

namespace {

const QString kSettingsApp = QStringLiteral("velkX");
const QString kSettingsSection = QStringLiteral("main");

// How long the load waits for a document list that is being created.

const char* const kTextFieldList =
    " ★ 开始时间 结束时间 船名 品名 保温 申请人 货主 申请地点 地点 动向"
    " 结算毛量_t 结算净量_t 结算毛桶 结算净桶"
    " 计量 复核 备用 备注"
    " 时间 罐号 首／末 含水率％ 环境温度_℃"
    " 管线号 管线内径_m"
    " 流量计号 首次读数_m3 末次读数_m3 修正系数 压力_kPa"
    " 车船号 表号／舱号 吃水差_m ";

// Menu bitmaps: menu, item position, image of ImageListMenu.
struct MenuImage {
    int menu, item, image;
};
constexpr MenuImage kMenuImages[] = {
    {0, 0, 1}, {0, 1, 2}, {0, 2, 3}, {0, 4, 4}, {0, 6, 21}, {0, 12, 8},
    {1, 1, 7}, {1, 8, 10}, {1, 9, 11}, {1, 10, 12}, {1, 20, 5},
    {2, 0, 9},
    {3, 0, 13}, {3, 14, 20}, {3, 15, 6}, {3, 16, 19}, {3, 18, 17},
    {5, 2, 15}, {5, 3, 16},
};

// Pictures of ImageListMenu, images 1 to 21: the style's standard pictures,
// fetched when a menu first paints them rather than while the window loads.
class MenuImageEngine : public QIconEngine {
public:
    explicit MenuImageEngine(QStyle::StandardPixmap pixmap) : m_pixmap(pixmap) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QIconEngine* clone() const override { return new MenuImageEngine(m_pixmap); }

private:
    const QIcon& icon()
    {
        if (m_icon.isNull())
            m_icon = QApplication::style()->standardIcon(m_pixmap);
        return m_icon;
    }
    QStyle::StandardPixmap m_pixmap;
    QIcon m_icon;
};

QIcon menuImage(int image)
{
    static const QStyle::StandardPixmap kPixmaps[22] = {
        QStyle::SP_CustomBase,
        QStyle::SP_FileIcon, QStyle::SP_DialogOpenButton, QStyle::SP_DialogSaveButton, QStyle::SP_FileDialogDetailedView,
        QStyle::SP_BrowserReload, QStyle::SP_FileDialogBack, QStyle::SP_TrashIcon, QStyle::SP_DirHomeIcon,
        QStyle::SP_MediaPlay, QStyle::SP_DialogDiscardButton, QStyle::SP_FileDialogNewFolder, QStyle::SP_DialogApplyButton,
        QStyle::SP_FileDialogListView, QStyle::SP_ArrowLeft, QStyle::SP_ComputerIcon, QStyle::SP_FileDialogContentsView,
        QStyle::SP_FileDialogInfoView, QStyle::SP_ArrowRight, QStyle::SP_ArrowDown, QStyle::SP_ArrowUp,
        QStyle::SP_DialogYesButton,
    };
    return image >= 1 && image <= 21 ? QIcon(new MenuImageEngine(kPixmaps[image])) : QIcon();
}

int twipsY(double twips)
{
    return static_cast<int>(std::lround(twips / winui::twipsPerPixel));
}

} // namespace

void MDIForm1::MDIForm_Load()
{
    ShellState& s = m_app.state;
    if (s.reopenMarker.size() == 6)
        return;

    m_app.services.documents->slotCount();   // slotCount starts at 0 with the documents

    // Capacity-table object; one re-registration and a second try.
    CapacityTableLibrary& tables = m_app.capacityTables();
    if (!tables.create()) {
        const bool started = tables.registerLibrary();
        if (!started || !tables.create()) {
            common::myMsgBox(this,
                             QStringLiteral("自动注册引用失败，可能文件") + winui::libraryFileName(QStringLiteral("gaugetab"))
                                 + QStringLiteral("丢失或损坏。") + QChar(10)
                                 + QStringLiteral("这会造成无法正常计算，建议重新安装。"),
                             QStringLiteral("velk数据引用"), 48, QStringLiteral("知道了"));
        } else {
            common::myMsgBox(this,
                             QStringLiteral("自动注册引用成功。") + QChar(10) + QStringLiteral("新版本号 ") + tables.vision(),
                             QStringLiteral("velk数据引用"), 64, QStringLiteral("OK"));
        }
    }
    nameUnlistableTanks();
    // The balloon tips live in the program itself and are always there.

    for (const MenuImage& m : kMenuImages)
        setMenuBitmap(*this, m.menu, m.item, menuImage(m.image));

    if (QAction* a = action(QStringLiteral("Tool_建立数据库")))
        a->setEnabled(false);
    // The four context menus never show on the menu bar.

    m_app.focus.currentItem = 0;
    m_app.options.optionsChanged = false;

    loadOptions(0);
    setWindowTitle(m_app.options.text(textTitle));

    common::ProgressDisplay& progress = common::ProgressDisplay::of(ProgressBar1);
    progress.setValue(1);
    progress.setVisible(true);
    setPanelText(1, QString());
    setPanelText(4, QStringLiteral("初始化..."));

    progress.setValue(5);
    refreshCommands();
    progress.setValue(10);

    DocumentServices& docs = *m_app.services.documents;
    if (QFile::exists(winui::programFile(QStringLiteral("flist.dat"))))
        progress.setValue(20);
    else
        setPanelText(4, QStringLiteral("建立常用文档列表文件..."));
    if (docs.startListDatabase() == DocumentServices::ListStart::Ready)
        progress.setValue(100);
    progress.setVisible(false);
    setPanelText(4, QString());

    s.printMode = 1;
    for (winui::BalloonTip* tip : balloonTips) {
        tip->Icon = 1;
        tip->DelayTime = 0;
        tip->VisibleTime = 30000;
        tip->Style = 1;
    }
    s.textFieldList = QString::fromUtf8(kTextFieldList);
    LabelLock->hide();
    s.tableNames = {QStringLiteral("汇总"), QStringLiteral("罐明细"), QStringLiteral("管线明细"),
                    QStringLiteral("流量计明细"), QStringLiteral("车船明细")};

    // The placement and the edit box's height come from one read of the settings.
    const winui::settings::Section stored = winui::settings::readSection(kSettingsApp, kSettingsSection);
    applyPlacement(stored);

    if (const QScreen* screen = QApplication::primaryScreen()) {
        s.screenScaleX = screen->geometry().width() / 1024.0;
        s.screenScaleY = screen->geometry().height() / 768.0;
    }
    edittingFormat();
    editBoxExtraHeight = stored.value(QStringLiteral("EditBoxHeight"), QStringLiteral("0")).toDouble();
    if (editBoxExtraHeight != 0) {
        const int extra = twipsY(editBoxExtraHeight);
        Picture3[1]->setFixedHeight(Picture3[1]->height() + extra);
        Label2[0]->resize(Label2[0]->width(), Label2[0]->height() + extra);
        Text2->resize(Text2->width(), Text2->height() + extra);
        Label3[2]->resize(Label3[2]->width(), Label3[2]->height() + extra);
        Label3[3]->resize(Label3[3]->width(), Label3[3]->height() + extra);
        Label2[3]->move(Label2[3]->x(), Label2[3]->y() + extra);
    }
    QFont statusFont = StatusBar1->font();
    statusFont.setPointSize(10);
    StatusBar1->setFont(statusFont);
    StatusBar1->setFixedHeight(twipsY(300 * s.screenScaleY));

    if (!s.commandLine.isEmpty()) {
        // The boxes of the opening (the password, a large table's warning,
        // the lock) stand in front of the main window, never alone on the
        // screen.
        show();
        docs.openRecordFile(s.commandLine, 0);
    }
    documents::dropPrefetchedCopy();   // the opening took it, or it is of no use

    const bool enterFills = m_app.options.flag(flagEnterFills);
    for (const char* name : {"View_焦点填空", "RK_Listing_焦点填空"})
        if (QAction* a = action(QString::fromUtf8(name)))
            a->setChecked(enterFills);
    m_loaded = true;
}

// The tank list (getAllTanksName) parts its names at ",": a stored name with
// a comma, or an empty one, would reach the entry bar as pieces that name no
// tank. velk6 cannot change the database; it says which names to mend and
// where, once, and goes on.
void MDIForm1::nameUnlistableTanks()
{
    // The start read them already; a load without it reads them here.
    std::optional<QStringList> names = unlistableTanksOfStart();
    if (!names) {
        const QString path = winui::programFile(QString::fromLatin1(gaugetab::kTankDatabaseFile));
        if (!QFile::exists(path))
            return;
        db::Connection conn;
        if (!conn.open(path, db::Connection::Mode::ReadOnly))
            return;
        const auto read = gaugetab::unlistableTankNames(conn);
        if (!read) {
            (void)db::takeLastErrorDetail();   // no box shows it
            return;
        }
        names = *read;
    }
    if (names->isEmpty())
        return;
    common::myMsgBox(this,
                     gaugetab::unlistableTankNamesText(
                         *names, QStringLiteral("请在菜单“工具 - 数据维护 - 编辑”的“罐容积”页打开这些罐表，"
                                                "把罐号中的英文逗号改为其它字符。")),
                     QStringLiteral("罐号列表"), 48, QStringLiteral("知道了"));
}

void MDIForm1::applyPlacement(const winui::settings::Section& stored)
{
    int left = stored.intValue(QStringLiteral("Left"), 1000);
    int top = stored.intValue(QStringLiteral("Top"), 1000);
    int width = stored.intValue(QStringLiteral("Width"), 16000);
    int height = stored.intValue(QStringLiteral("Height"), 8000);
    const int state = stored.intValue(QStringLiteral("WindowState"), 2);
    auto fits16 = [](int v) { return v >= -32768 && v <= 32767 ? v : 0; };
    left = fits16(left);
    top = fits16(top);
    width = fits16(width);
    height = fits16(height);
    if (state == 2) {
        left = 1000;
        top = 1000;
        width = 16000;
        height = 8000;
    }
    move(winui::twipsToPixels(left), winui::twipsToPixels(top));
    resize(qMax(1, winui::twipsToPixels(width)), qMax(1, winui::twipsToPixels(height)));
    setWindowStateCode(fits16(state) >= 0 && state <= 2 ? state : 0);
    // A placement stored for another screen, or by a window the window
    // manager had pushed off it, would leave the title bar out of reach:
    // the window is moved back onto the screen before it shows. Its stored
    // size stays as the clerk left it.
    // A window whose corner lies off the screen is placed once more when its
    // frame is known; one that only outgrows the screen keeps its size.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && windowStateCode() == 0 && !screen->availableGeometry().contains(pos())) {
        move(winui::frameInside(QRect(pos(), size()), screen->availableGeometry()).topLeft());
        winui::keepOnScreen(this);
    }
}

int MDIForm1::windowStateCode() const
{
    const Qt::WindowStates st = windowState();
    if (st & Qt::WindowMinimized)
        return 1;
    if (st & Qt::WindowMaximized)
        return 2;
    return 0;
}

void MDIForm1::setWindowStateCode(int code)
{
    Qt::WindowStates st = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (code == 1)
        st |= Qt::WindowMinimized;
    else if (code == 2)
        st |= Qt::WindowMaximized;
    setWindowState(st);
}

void MDIForm1::MDIForm_Resize()
{
    if (!m_loaded)
        return;
    const OptionStore& o = m_app.options;
    if (o.text(placementText(2)).startsWith(QLatin1Char('1')) && m_app.services.documents->stateFlag(flagDocumentOpen)) {
        m_app.listing.listingRebuilding = true;
        m_app.services.entryBar->layoutListing(5, false, true);
        m_app.listing.listingRebuilding = false;
    }
    if (o.text(placementText(1)).startsWith(QLatin1Char('1')))
        edittingFormat();
    const int code = windowStateCode();
    if (code != 1)
        lastWindowState = code;
}

void MDIForm1::edittingFormat()
{
    if (!m_app.services.entryBar->edittingFormat())
        defaultEdittingFormat();
}

// The edit bar without the entry bar's own layout: the bar's height, the
// edit box beside the group buttons, captions and tips from optionTexts 37.
void MDIForm1::defaultEdittingFormat()
{
    const ShellState& s = m_app.state;
    const int height = qMax(1, twipsY(850 * s.screenScaleY + editBoxExtraHeight));
    Picture3[1]->setFixedHeight(height);
    QFont f = Picture3[1]->font();
    f.setPointSize(10);
    const QStringList names = m_app.options.text(textMemoryGroupNames).split(QChar(1));
    const int w = qMax(width(), 400);
    const int row = qMax(18, height / 2 - 2);
    int x = 4;
    for (int i = 0; i < 5; ++i) {
        Option1[i]->setFont(f);
        if (names.size() == 5 && !names[i].isEmpty()) {
            Option1[i]->setText(names[i]);
            Option1[i]->setToolTip(names[i]);
        }
        Option1[i]->setGeometry(x, 2, 64, row);
        x += 66;
    }
    Check1->setFont(f);
    Check1->setGeometry(x, 2, 110, row);
    Check1->setChecked(m_app.options.flag(flagAutoGroup));
    Combo1->setGeometry(x + 114, 2, qMax(80, w - x - 120), row);
    const int boxTop = row + 4;
    const int boxHeight = qMax(12, height - boxTop - 2);
    Label2[0]->setGeometry(2, boxTop - 1, w - 90, boxHeight + 2);
    Text2->setFont(f);
    Text2->setGeometry(4, boxTop, w - 94, boxHeight);
    for (int i = 0; i < 4; ++i)
        Label4[i]->setGeometry(w - 84 + i * 18, boxTop, 16, qMin(boxHeight, 20));
    Label5->setGeometry(w - 12, boxTop, 10, qMin(boxHeight, 20));
    Label2[3]->setGeometry(2, height - 3, w - 4, 3);
    Label3[2]->setGeometry(0, 0, 2, height);
    Label3[3]->setGeometry(w - 2, 0, 2, height);
}

void MDIForm1::View_工具栏_Click()
{
    switchBar(1);
}
void MDIForm1::View_编辑栏_Click()
{
    switchBar(2);
}
void MDIForm1::View_记录清单_Click()
{
    switchBar(3);
}
void MDIForm1::View_状态栏_Click()
{
    switchBar(4);
}

void MDIForm1::switchBar(int bar)
{
    static const char* const kSwitches[5] = {"", "View_工具栏", "View_编辑栏", "View_记录清单", "View_状态栏"};
    OptionStore& o = m_app.options;
    QString& text = o.text(placementText(bar - 1));
    const QString digit = text.startsWith(QLatin1Char('0')) ? QStringLiteral("1") : QStringLiteral("0");
    text = digit + text.mid(1);
    const bool shown = digit == QLatin1String("1");
    if (QAction* a = action(QString::fromUtf8(kSwitches[bar])))
        a->setChecked(shown);
    const int barId = bar;   // bar numbers 1 to 4 are the BarFrame's ids
    bars->bar(barId)->setVisible(shown);
    o.optionsChanged = true;

    DocumentServices& docs = *m_app.services.documents;
    const int cur = docs.currentSlot();
    auto focusGrid = [&] {
        if (m_app.services.documents->stateFlag(documentFlag(cur)))
            if (QWidget* w = docs.window(cur))
                w->setFocus();
    };
    if (bar == 2) {
        if (QAction* a = action(QStringLiteral("View_下拉列表设置")))
            a->setEnabled(shown);
        focusGrid();
    } else if (bar == 3) {
        if (shown && m_app.services.documents->stateFlag(flagDocumentOpen))
            m_app.services.entryBar->refreshListing(docs.tableName(cur), docs.currentTable(cur));
        if (QAction* a = action(QStringLiteral("View_清单项目设置")))
            a->setEnabled(shown);
        focusGrid();
        refreshCommands();
    } else if (bar == 4) {
        // Setting its top to the window's height puts the bar at the very edge.
        BarStack& stack = bars->stack();
        const Edge edge = stack.edgeOf(barStatusBar);
        if (edge == Edge::Bottom) {
            QList<int> order = stack.bottom();
            order.removeAll(barStatusBar);
            order.prepend(barStatusBar);
            for (int b : order)
                stack.dock(b, Edge::Top);
            for (int b : order)
                stack.dock(b, Edge::Bottom);
        } else {
            stack.dock(barStatusBar, Edge::Bottom);
            stack.dock(barStatusBar, Edge::Top);
        }
    }
    bars->relayout();
}

} // namespace velk6
