// MDIForm1: construction of the window and its controls.
#include "velk6/shell/mdiform1.h"
#include "platform/winui/widgets/windowend.h"
#include "common/showntext.h"

#include "velk6/documents/recorddocuments.h"
#include "velk6/entrybar/memorylistbox.h"

#include "velk6/shell/barstack.h"
#include "velk6/shell/commandstate.h"
#include "velk6/shell/velk6app.h"
#include "platform/winui/widgets/balloontip.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace velk6 {

namespace {

QLabel* label(QWidget* parent, const QString& name, const QString& text = {})
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// A status panel: its text on one line, cut to the panel's width with "…"
// at the end. The panel never asks for more room than its designed width,
// so a long message leaves the main window as wide as it was.
class StatusPanel : public QLabel {
public:
    StatusPanel(QWidget* parent, const QString& name) : QLabel(parent) { setObjectName(name); }

    QSize minimumSizeHint() const override { return {minimumWidth(), QLabel::minimumSizeHint().height()}; }

    // A panel that gives way asks for no more than the bar leaves once the
    // panels that do not give way have their room.
    std::function<int()> room;
    QSize sizeHint() const override
    {
        QSize s = QLabel::sizeHint();
        // As wide as the painted text, which the label's own measure can
        // miss by a pixel, and then cut with "…".
        const QMargins m = contentsMargins();
        s.setWidth(std::max(s.width(), fontMetrics().horizontalAdvance(text()) + m.left() + m.right() + 2 * margin()));
        if (room)
            s.setWidth(std::max(minimumWidth(), std::min(s.width(), room())));
        return s;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        p.setPen(palette().color(foregroundRole()));
        p.drawText(r, int(alignment()), common::elidedLine(text(), fontMetrics(), r.width()));
    }
};

QString indexed(const char* name, int i)
{
    return QStringLiteral("%1(%2)").arg(QString::fromUtf8(name)).arg(i);
}

// The toolbar's buttons by index: key (the button's name), caption, tooltip.
struct ToolbarButton {
    const char* key;
    const char* caption;
    const char* tip;
};
constexpr ToolbarButton kButtons[] = {
    {"", "", ""},   // 1: holds the grip
    {"打开文件", "打开", "打开文档(按鼠标右键以独占方式打开)"},
    {"保存文件", "保存", "保存文档(按鼠标右键另存为)"},
    {"打印报表", "打印", "打印...(选下拉列表项可直接打印)"},
    {"添加记录", "添加", "添加空记录，右击新建文档。"},
    {"计算", "计算", "单击自动计算,右击执行当前计算方案"},
    {"填空", "填空", "自动筛选，右击为自定义查询。"},
    {"清盘", "清盘", "取消当前表的筛选条件"},
    {"排序", "排序", ""},
    {"", "", ""},   // 10: separator
    {"汇总", "汇总", "汇总表"},
    {"罐明细", "罐", "罐明细表(单击打开当前批次；右击浏览所有批次)"},
    {"管线明细", "管", "管线明细表(单击打开当前批次；右击浏览所有批次)"},
    {"流量计明细", "流", "流量计明细表(单击打开当前批次；右击浏览所有批次)"},
    {"车船明细", "船", "车船明细表(单击打开当前批次；右击浏览所有批次)"},
    {"", "", ""},   // 16: separator
    {"消息", "消息", ""},
};

} // namespace

MDIForm1::MDIForm1(Velk6App& app) : m_app(app)
{
    setObjectName(QStringLiteral("MDIForm1"));
    mdiArea = new QMdiArea;
    mdiArea->setObjectName(QStringLiteral("MDIClient"));
    bars = new BarFrame(mdiArea, this);
    setCentralWidget(bars);
    buildMenus(*this);
    buildBars();

    TimerMsg = new QTimer(this);
    TimerMsg->setObjectName(QStringLiteral("TimerMsg"));
    TimerMsg->setInterval(200);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(500);

    for (int i = 0; i < 7; ++i) {
        balloonTips[i] = new winui::BalloonTip(this);
        balloonTips[i]->setObjectName(indexed("balloonTips", i));
    }

    // The commands of this subsystem; every other leaf item waits for the
    // subsystem that owns it and stays disabled until then.
    setCommand(QStringLiteral("View_工具栏"), [this] { View_工具栏_Click(); });
    setCommand(QStringLiteral("View_编辑栏"), [this] { View_编辑栏_Click(); });
    setCommand(QStringLiteral("View_记录清单"), [this] { View_记录清单_Click(); });
    setCommand(QStringLiteral("View_状态栏"), [this] { View_状态栏_Click(); });
    setCommand(QStringLiteral("Tool_选项"), [this] { Tool_选项_Click(); });
    setCommand(QStringLiteral("Tool_数据维护"), [this] { Tool_数据维护_Click(); });
    setCommand(QStringLiteral("Tool_导入"), [this] { Tool_导入_Click(); });
    setCommand(QStringLiteral("Tool_导出"), [this] { Tool_导出_Click(); });
    setCommand(QStringLiteral("Tool_报表设计"), [this] { Tool_报表设计_Click(); });
    setCommand(QStringLiteral("File_退出"), [this] { close(); });
    setCommand(QStringLiteral("File_常用记录文件(0)"), [this] { File_常用记录文件_Click(0); });
    setCommand(QStringLiteral("File_管理员"), [this] { File_管理员_Click(); });
    // The document commands of the File menu.
    documents::RecordDocuments& records = m_app.records();
    for (const QString& name : documents::RecordDocuments::builtFileCommands())
        setCommand(name, records.fileCommand(name));
    setCommand(QStringLiteral("File_打印"), [this] { m_app.services.reports->printReport(); });
    connectToolbar();
    connectStatusBar();
    connectToolsMenus();
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        QAction* a = it.value();
        if (!a->menu() && !a->isSeparator() && !hasCommand(a))
            a->setEnabled(false);
    }
}

MDIForm1::~MDIForm1()
{
    winui::endWindowConnections(this);
}

void MDIForm1::setCommand(const QString& name, std::function<void()> handler)
{
    if (QAction* a = action(name))
        setCommand(a, std::move(handler));
    else
        qCritical("velk6: no menu item %s to bind a command to", qUtf8Printable(name));
}

void MDIForm1::setCommand(QAction* a, std::function<void()> handler)
{
    if (!a)
        return;
    disconnect(a, &QAction::triggered, this, nullptr);
    // A command can change any input of the command state (a pending edit
    // written by a summary, a filter, a table switch): the states follow it.
    connect(a, &QAction::triggered, this, [handler = std::move(handler)] {
        handler();
        refreshCommands();
    });
    a->setProperty("velkCommand", true);
    a->setEnabled(true);
}

bool MDIForm1::hasCommand(const QAction* a)
{
    return a && a->property("velkCommand").toBool();
}

const QStringList& MDIForm1::commandlessItems()
{
    // 生成记录文本 has no action and 建立数据库 no command; the two hidden
    // column-width items of the 视图 menu have none either.
    static const QStringList items = {QStringLiteral("qUery_短信"), QStringLiteral("Tool_建立数据库"),
                                      QStringLiteral("View_最大列宽"), QStringLiteral("View_自动列宽")};
    return items;
}

namespace {
void collectItems(const QMenu* menu, QList<QAction*>& out)
{
    for (QAction* a : menu->actions()) {
        out << a;
        if (const QMenu* sub = a->menu())
            collectItems(sub, out);
    }
}
} // namespace

QList<QAction*> MDIForm1::commandItems() const
{
    QList<QAction*> out;
    QList<QMenu*> tops = m_barMenus;
    for (const char* popup : {"RK_Cell_单元格编辑", "RK_Format_格式", "RK_Listing_清单设置", "RK_分组右键"})
        if (QMenu* m = menu(QString::fromUtf8(popup)))
            tops << m;
    for (QMenu* m : std::as_const(tops)) {
        out << m->menuAction();
        collectItems(m, out);
    }
    for (int i = 2; i <= 17; ++i)
        if (QAction* b = toolbarButton(i); b && !b->isSeparator())
            out << b;
    return out;
}

QStringList MDIForm1::unboundCommands() const
{
    QStringList out;
    for (const QAction* a : commandItems()) {
        if (a->menu() || a->isSeparator() || hasCommand(a) || commandlessItems().contains(a->objectName()))
            continue;
        out << (a->objectName().isEmpty() ? a->text() : a->objectName());
    }
    return out;
}

QAction* MDIForm1::action(const QString& name) const
{
    if (QAction* a = m_actions.value(name))
        return a;
    return findChild<QAction*>(name);
}

QAction* MDIForm1::toolbarButton(int index) const
{
    return index >= 1 && index <= m_toolbarButtons.size() ? m_toolbarButtons[index - 1] : nullptr;
}

QLabel* MDIForm1::panel(int p) const
{
    return p >= 1 && p <= 7 ? m_panels[p] : nullptr;
}

// The panel's whole text rides on its label.
QString MDIForm1::panelText(int p) const
{
    const QLabel* l = panel(p);
    return l ? l->property("panelText").toString() : QString();
}

// A panel is one line high: as the Windows status bar does, it shows a text
// of several lines on one line, each line break a blank, cut to the panel
// where it is longer (StatusPanel). The text itself is kept whole for
// the balloon tip and the clipboard.
void MDIForm1::setPanelText(int p, const QString& text)
{
    QLabel* l = panel(p);
    if (!l)
        return;
    l->setProperty("panelText", text);
    l->setText(common::shownLine(text));
    // The room of the panels that give way follows the others' texts.
    for (int q : {5, 6})
        if (q != p)
            m_panels[q]->updateGeometry();
}

void MDIForm1::buildBars()
{
    // Toolbar with its grip and 17 buttons.
    Toolbar1 = new QToolBar;
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Picture3[0] = new QWidget;
    Picture3[0]->setObjectName(indexed("Picture3", 0));
    Picture3[0]->setFixedWidth(8);
    auto* grip = new QHBoxLayout(Picture3[0]);
    grip->setContentsMargins(0, 0, 0, 0);
    grip->setSpacing(1);
    Label3[0] = label(Picture3[0], indexed("Label3", 0));
    Label3[1] = label(Picture3[0], indexed("Label3", 1));
    grip->addWidget(Label3[0]);
    grip->addWidget(Label3[1]);
    for (int i = 1; i <= 17; ++i) {
        const ToolbarButton& b = kButtons[i - 1];
        QAction* a = nullptr;
        if (i == 1) {
            a = Toolbar1->addWidget(Picture3[0]);
        } else if (i == 10 || i == 16) {
            a = Toolbar1->addSeparator();
        } else {
            a = Toolbar1->addAction(QString::fromUtf8(b.caption));
            a->setObjectName(QString::fromUtf8(b.key));
            a->setToolTip(QString::fromUtf8(*b.tip ? b.tip : b.caption));
        }
        a->setProperty("velkButtonIndex", i);
        m_toolbarButtons.append(a);
    }
    m_toolbarButtons[17 - 1]->setVisible(false);
    m_toolbarButtons[17 - 1]->setEnabled(false);

    // Edit bar.
    Picture3[1] = new QWidget;
    Picture3[1]->setObjectName(indexed("Picture3", 1));
    Text2 = new QPlainTextEdit(Picture3[1]);
    Text2->setObjectName(QStringLiteral("Text2"));
    Combo1 = new entrybar::MemoryListBox(Picture3[1]);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    const char* groups[5] = {"原油", "柴油", "汽油", "A组", "B组"};
    for (int i = 0; i < 5; ++i) {
        Option1[i] = new QRadioButton(QString::fromUtf8(groups[i]), Picture3[1]);
        Option1[i]->setObjectName(indexed("Option1", i));
        Option1[i]->setToolTip(QString::fromUtf8(groups[i]));
    }
    Check1 = new QCheckBox(QStringLiteral("自动选组(&A)"), Picture3[1]);
    Check1->setObjectName(QStringLiteral("Check1"));
    const char* marks[4] = {"×", "√", "＝", "↓"};
    for (int i = 0; i < 4; ++i)
        Label4[i] = label(Picture3[1], indexed("Label4", i), QString::fromUtf8(marks[i]));
    Label5 = label(Picture3[1], QStringLiteral("Label5"), QStringLiteral("△"));
    Label2[0] = label(Picture3[1], indexed("Label2", 0), QStringLiteral("DDE"));
    Label2[0]->lower();
    Label2[1] = label(Picture3[1], indexed("Label2", 1));
    Label2[2] = label(Picture3[1], indexed("Label2", 2));
    Label2[3] = label(Picture3[1], indexed("Label2", 3));
    Label3[2] = label(Picture3[1], indexed("Label3", 2));
    Label3[3] = label(Picture3[1], indexed("Label3", 3));

    // Entry bar: its cells come with the entry bar's own layout.
    Picture3[2] = new QWidget;
    Picture3[2]->setObjectName(indexed("Picture3", 2));
    Picture3[2]->setMinimumHeight(24);
    LabelLock = label(Picture3[2], QStringLiteral("LabelLock"), QStringLiteral("锁"));
    Label3[4] = label(Picture3[2], indexed("Label3", 4));
    Label3[5] = label(Picture3[2], indexed("Label3", 5));

    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);

    StatusBar1 = new QStatusBar;
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    const char* tips[8] = {"", "最近鼠标指向的窗格", "", "", "操作信息", "当前汇总信息", "排序关键字", "当前文档管理员"};
    const int widths[8] = {0, 12, 4, 4, 72, 260, 180, 40};
    for (int p = 1; p <= 7; ++p) {
        m_panels[p] = new StatusPanel(StatusBar1, indexed("Panels", p));
        m_panels[p]->setToolTip(QString::fromUtf8(tips[p]));
        if (widths[p] > 0)
            m_panels[p]->setMinimumWidth(widths[p]);
        // Panel 4 takes what the others leave; its text never widens it.
        if (p == 4)
            m_panels[p]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        StatusBar1->addWidget(m_panels[p], p == 4 ? 1 : 0);
    }
    // A selection's figures or the sort key (panel 6) show whole while the
    // bar has room: the batch text (panel 5, its values stand in the entry
    // bar too) gives way first.
    // Neither asks for more than the bar leaves the others: the operation
    // state (panel 4, where a pending edit shows "...") keeps at least its
    // designed width beside them, and the batch text its own beside the
    // figures.
    auto left = [this](std::initializer_list<int> wanted, std::initializer_list<int> atLeast) {
        // The bar's margin before the first panel and its gap between two,
        // as laid out (before the first layout, the style's).
        const int margin = m_panels[1]->x() > 0 ? m_panels[1]->x() : 2;
        const int gap = m_panels[2]->x() > m_panels[1]->geometry().right()
                            ? m_panels[2]->x() - m_panels[1]->geometry().right() - 1
                            : StatusBar1->style()->layoutSpacing(QSizePolicy::Label, QSizePolicy::Label, Qt::Horizontal);
        int room = StatusBar1->contentsRect().width() - margin - 6 * std::max(0, gap);
        for (int p : wanted)
            room -= std::max(m_panels[p]->minimumWidth(), m_panels[p]->sizeHint().width());
        for (int p : atLeast)
            room -= m_panels[p]->minimumWidth();
        return room;
    };
    static_cast<StatusPanel*>(m_panels[6])->room = [left] { return left({1, 2, 3, 7}, {4, 5}); };
    static_cast<StatusPanel*>(m_panels[5])->room = [left] { return left({1, 2, 3, 4, 6, 7}, {}); };

    // As designed every bar and the progress bar are hidden; the options show them.
    for (QWidget* w : {static_cast<QWidget*>(Toolbar1), Picture3[1], Picture3[2],
                       static_cast<QWidget*>(ProgressBar1), static_cast<QWidget*>(StatusBar1)})
        w->hide();
    bars->setBar(barToolbar, Toolbar1);
    bars->setBar(barEditBar, Picture3[1]);
    bars->setBar(barEntryBar, Picture3[2]);
    bars->setBar(barProgress, ProgressBar1);
    bars->setBar(barStatusBar, StatusBar1);
}

// The mouse on the toolbar and the status bar, in their own coordinates.
bool MDIForm1::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The room of the panel that gives way follows the bar's width.
    if (type == QEvent::Resize && watched == StatusBar1)
        for (int p : {5, 6})
            m_panels[p]->updateGeometry();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonPress
        && type != QEvent::MouseButtonDblClick)
        return QMainWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* mouse = static_cast<QMouseEvent*>(event);
    for (QWidget* bar : {static_cast<QWidget*>(Toolbar1), static_cast<QWidget*>(StatusBar1)}) {
        if (!widget || (widget != bar && widget->parentWidget() != bar))
            continue;
        const QPoint pos = widget->mapTo(bar, mouse->position().toPoint());
        // An event a control passes on to its bar has been handled at the control.
        if (widget == bar && bar->childAt(pos))
            break;
        if (bar == Toolbar1 && type == QEvent::MouseMove)
            Toolbar1_MouseMove(mouse->buttons(), pos);
        else if (bar == Toolbar1 && type == QEvent::MouseButtonRelease)
            Toolbar1_MouseUp(mouse->button(), pos);
        else if (bar == StatusBar1 && type == QEvent::MouseMove)
            StatusBar1_MouseMove(mouse->buttons(), pos);
        else if (bar == StatusBar1 && type == QEvent::MouseButtonPress)
            StatusBar1_MouseDown(mouse->button(), pos);
        else if (bar == StatusBar1 && type == QEvent::MouseButtonDblClick)
            StatusBar1_DblClick();
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MDIForm1::closeEvent(QCloseEvent* event)
{
    if (MDIForm_QueryUnload())
        event->accept();
    else
        event->ignore();
}

void MDIForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    MDIForm_Resize();
}

void MDIForm1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        MDIForm_Resize();
    // Back in front with no control holding the focus (it was taken from a
    // grid or a cell that a companion or a long command disabled, or the
    // window itself was disabled): left alone, the first control of the
    // window, the edit box, would take it and velk6 would count as editing
    // there, its menus grey.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && focusLost())
        giveClerkFocus();
}

bool MDIForm1::focusLost() const
{
    const QWidget* held = focusWidget();
    return !held || !held->isVisible() || !held->isEnabled();
}

void MDIForm1::giveClerkFocus()
{
    DocumentServices& docs = *m_app.services.documents;
    const int cur = docs.currentSlot();
    if (cur <= 0 || !docs.stateFlag(documentFlag(cur)) || !isEnabled())
        return;
    EditFocus& f = m_app.focus;
    if (f.editOrigin < 0 && Text2 && Text2->isVisible() && Text2->isEnabled()) {
        Text2->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (f.editOrigin == 2 && f.currentItem > 0) {
        const QWidget* before = focusWidget();
        m_app.services.entryBar->focusCell(f.currentItem);
        if (focusWidget() && focusWidget() != before && focusWidget()->isEnabled())
            return;
    }
    QWidget* window = docs.window(cur);
    QWidget* grid = window ? window->findChild<QWidget*>(QStringLiteral("DataGrid1")) : nullptr;
    if (!grid || !grid->isVisible())
        return;
    m_app.services.grid->setGridEnabled(cur, true);
    f.editOrigin = 1;
    grid->setFocus(Qt::OtherFocusReason);
    refreshCommands();
}

} // namespace velk6
