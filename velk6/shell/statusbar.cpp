// MDIForm1: the status bar's mouse handling (balloon tips of the panels,
// copying them, the bar menu, moving the bar to the other edge) and the
// blink of the scheme warning button.
//
// The record-set watcher Timer1 has no tick of its own: a record-set write
// commits synchronously and within a bounded time, so there is no file time
// to wait for.
#include "velk6/shell/mdiform1.h"

#include "velk6/shell/barstack.h"
#include "velk6/shell/velk6app.h"
#include "velk6/shell/windowservices.h"
#include "platform/winui/widgets/balloontip.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>

namespace velk6 {

namespace {

// The switches StatusBar1_MouseDown leaves visible in its popup, looked up by object name. The
// text is stored as UTF-8, so it has to go through QString::fromUtf8 before action() can match it.
const char* const kViewSwitches[] = {"View_工具栏", "View_编辑栏", "View_记录清单", "View_状态栏"};

} // namespace

// Tracking makes moves arrive with no button held, which the tips need. The filter goes on the
// panels as well as the bar because a child widget receives the mouse events over it itself. The
// handlers compare positions with the panels' geometry, so they must be given coordinates of the
// status bar, not of a panel.
void MDIForm1::connectStatusBar()
{
    StatusBar1->setMouseTracking(true);
    StatusBar1->installEventFilter(this);
    for (int p = 1; p <= 7; ++p) {
        m_panels[p]->setMouseTracking(true);
        m_panels[p]->installEventFilter(this);
    }
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2_Timer(); });
}

// Copies panels 4 to 7 as four lines, whichever of them was clicked; an empty panel still gives
// its empty line.
void MDIForm1::StatusBar1_DblClick()
{
    if (QClipboard* clipboard = QApplication::clipboard())
        clipboard->setText(panelText(4) + QStringLiteral("\r\n") + panelText(5) + QStringLiteral("\r\n") + panelText(6)
                           + QStringLiteral("\r\n") + panelText(7));
}

void MDIForm1::StatusBar1_MouseDown(Qt::MouseButton button, QPoint pos)
{
    if (button != Qt::RightButton || pos.x() >= m_panels[4]->geometry().left())
        return;
    // The 视图 menu with only the four bar switches, 状态栏 as its default;
    // the other items get back what they had when it closes.
    QMenu* view = menu(QStringLiteral("View_视图"));
    if (!view)
        return;
    QList<QAction*> switches;
    for (const char* name : kViewSwitches)
        switches << action(QString::fromUtf8(name));
    QList<std::pair<QAction*, bool>> hidden;
    for (QAction* item : view->actions()) {
        if (switches.contains(item))
            continue;
        // The state is noted before hiding, so an item that was already hidden stays hidden after
        // the restore.
        hidden.append({item, item->isVisible()});
        item->setVisible(false);
    }
    QAction* previousDefault = view->defaultAction();
    view->setDefaultAction(action(QStringLiteral("View_状态栏")));
    // popup() returns while the menu is still open, so the restore has to wait for the menu to
    // close and takes its lists by value. The connection fires once; otherwise a later opening
    // from the menu bar would be restored from this old list.
    connect(view, &QMenu::aboutToHide, this, [view, hidden, previousDefault] {
        for (const auto& [item, visible] : hidden)
            item->setVisible(visible);
        view->setDefaultAction(previousDefault);
    }, Qt::SingleShotConnection);
    view->popup(StatusBar1->mapToGlobal(pos));
}

// Left of panel 4 the bar can be dragged to the other edge; from panel 4 on, the panel under the
// pointer gets a balloon. The text of panel 1 remembers which panel's tip was built last, and the
// left zone empties it so that the same tip can come again.
void MDIForm1::StatusBar1_MouseMove(Qt::MouseButtons buttons, QPoint pos)
{
    StatusBar1->setToolTip(QString());
    StatusBar1->unsetCursor();
    winui::BalloonTip* tip = balloonTips[6];
    tip->Style = 0;

    const int x = pos.x();
    const int g = m_panels[4]->geometry().left();
    if (x < g) {
        setPanelText(1, QString());
        StatusBar1->setCursor(Qt::SizeAllCursor);
        if (buttons == Qt::NoButton)
            return;
        // 0 means that no start height is held, so a height of 0 is stored as 1. The first move
        // with a button down only records the height; the next one decides. From a start of 8, a
        // move to 9 docks the bar at the bottom, a move to 8 or less at the top.
        if (statusDragY == 0) {
            statusDragY = float(pos.y() == 0 ? 1 : pos.y());
            return;
        }
        const bool down = pos.y() > statusDragY;
        bars->stack().dock(barStatusBar, down ? Edge::Bottom : Edge::Top);
        bars->relayout();
        QString& placement = m_app.options.text(placementText(3));
        // Only the first two characters hold the edge; the rest of the entry is kept, so "11"
        // followed by other text becomes "12" and the same text. The reference writes straight
        // into the options, and optionsChanged marks them as altered.
        placement = (down ? QStringLiteral("12") : QStringLiteral("11")) + placement.mid(2);
        statusDragY = 0;
        m_app.options.optionsChanged = true;
        return;
    }
    int p = 0;
    // right() is the last pixel inside, hence the 1: a panel from 100 with width 50 takes x up to
    // 149, and 150 goes on to the next. A gap between two panels counts for the one after it.
    for (int i = 4; i <= 7; ++i)
        if (x < m_panels[i]->geometry().right() + 1) {
            p = i;
            break;
        }
    // Right of panel 7 there is no tip, and while the pointer stays in one panel its tip is not
    // built again at every move.
    if (p == 0 || panelText(1) == QString::number(p))
        return;
    setPanelText(1, QString::number(p));
    const QString copyHint = QStringLiteral("\n（双击复制）");
    const QString text = panelText(p);
    switch (p) {
    case 4:
        tip->Title = QStringLiteral("【操作状态】");
        tip->TipText = text.isEmpty() ? QStringLiteral("就绪") : text + copyHint;
        break;
    case 5:
        tip->Title = QStringLiteral("【批次信息】");
        tip->TipText = text + copyHint;
        break;
    // Panel 6 shows either a quick calculation or the sort key, so its own text picks the title.
    // Only when it is no calculation is the current document's sort clause searched for the number
    // format that marks a sort by value.
    case 6: {
        const DocumentServices& docs = *m_app.services.documents;
        if (text.contains(QStringLiteral("个数值")))
            tip->Title = QStringLiteral("【区域快速计算】");
        else if (docs.sortClause(docs.currentSlot()).contains(QStringLiteral("00000000.0000")))
            tip->Title = QStringLiteral("【按数值排序关键字】");
        else
            tip->Title = QStringLiteral("【排序关键字】");
        tip->TipText = text.isEmpty() ? QStringLiteral("物理顺序，无关键字") : text + copyHint;
        break;
    }
    case 7:
        tip->Title = QStringLiteral("【文档管理员信息】");
        tip->TipText = QStringLiteral("当前文档管理员ID:") + text + copyHint;
        break;
    }
    tip->Icon = 1;
    tip->Create(StatusBar1);
}

// The icon itself is the blink state: set means the image is showing, null means it is in its dark
// half.
bool MDIForm1::messageImageShown() const
{
    const QAction* message = toolbarButton(17);
    return message && !message->icon().isNull();
}

// Each tick flips the icon, so the alarm can sound at every second tick only, when the image
// appears. The blinking goes on until the button's click handler stops Timer2.
void MDIForm1::Timer2_Timer()
{
    QAction* message = toolbarButton(17);
    if (!message)
        return;
    if (message->icon().isNull()) {
        message->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
        if (m_app.options.flag(flagSchemeAlarm))
            playSound(4, 0);   // the alarm sounds even with the sounds off
    } else {
        message->setIcon(QIcon());
    }
}

} // namespace velk6
