// MDIForm1: the toolbar's handlers: a click by the button's key (plain,
// with Shift or Ctrl, or the right button), the print button's drop-down of
// print tasks, and the hover sound.
#include "velk6/shell/mdiform1.h"

#include "common/msgbox.h"
#include "velk6/program/services.h"
#include "velk6/shell/velk6app.h"
#include "velk6/shell/windowservices.h"
#include "velk6/reports/printtask.h"
#include "platform/winui/keystate.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace velk6 {

namespace {

// The detail tables of the buttons 罐明细 to 车船明细.
int detailTableOf(const QString& key)
{
    static const QStringList keys = {QStringLiteral("罐明细"), QStringLiteral("管线明细"), QStringLiteral("流量计明细"),
                                     QStringLiteral("车船明细")};
    return int(keys.indexOf(key)) + 1;   // 0 when it is none of them
}

// A digit of 汇总表自动计算 as a number (Val of one character).
int digitAt(const QString& text, int i)
{
    return i < text.size() && text.at(i).isDigit() ? text.at(i).digitValue() : 0;
}

} // namespace

void MDIForm1::connectToolbar()
{
    for (int i = 2; i <= 17; ++i) {
        QAction* button = toolbarButton(i);
        if (!button || button->isSeparator())
            continue;
        const bool enabled = button->isEnabled();
        setCommand(button, [this, button] { Toolbar1_ButtonClick(button); });
        // The message button stays off until the warning raises it.
        button->setEnabled(enabled);
    }
    // The print button drops down the print tasks.
    m_printTasks = new QMenu(this);
    m_printTasks->setObjectName(QStringLiteral("Toolbar1.ButtonMenus"));
    QAction* print = toolbarButton(4);
    print->setMenu(m_printTasks);
    if (auto* tool = qobject_cast<QToolButton*>(Toolbar1->widgetForAction(print)))
        tool->setPopupMode(QToolButton::MenuButtonPopup);
    connect(m_printTasks, &QMenu::aboutToShow, this, [this] { Toolbar1_ButtonDropDown(); });
    // The scheme warning blinks its image beside its caption.
    if (auto* tool = qobject_cast<QToolButton*>(Toolbar1->widgetForAction(toolbarButton(17))))
        tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    Toolbar1->setMouseTracking(true);
    Toolbar1->installEventFilter(this);
    for (QToolButton* tool : Toolbar1->findChildren<QToolButton*>()) {
        tool->setMouseTracking(true);
        tool->installEventFilter(this);
    }
}

void MDIForm1::Toolbar1_ButtonClick(QAction* button)
{
    const QString key = button->objectName();
    const bool right = toolbarMouseButton == 2;
    const bool shifted = (winui::keys::modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) != 0;
    const int d = shifted || right ? -1 : 1;
    Services& s = m_app.services;
    DocumentServices& docs = *s.documents;
    const int cur = docs.currentSlot();

    if (key == QStringLiteral("打开文件")) {
        if (right) {
            File_常用记录文件_Click(0);
        } else {
            const bool shared = m_app.options.flag(flagOpenShared);
            docs.openRecordFile(QString(), 1 + ((d == 1) == shared ? 1 : 0));
        }
    } else if (key == QStringLiteral("保存文件")) {
        if (d == 1)
            docs.saveRequest();
        else
            docs.saveAs();
    } else if (key == QStringLiteral("打印报表")) {
        s.reports->printReport();
    } else if (key == QStringLiteral("添加记录")) {
        if (right)
            docs.newDocument();
        else
            s.editing->addRecord(0, true);
    } else if (key == QStringLiteral("计算")) {
        if (docs.currentTable(cur) != 0) {
            s.computation->detailCalc(right ? 0 : -1);
        } else if (!right) {
            const QString& choice = m_app.options.text(textSummaryAutoCalc);
            s.computation->summaryCalc(digitAt(choice, 0) - 1, digitAt(choice, 1) - 1);
        }
    } else if (key == QStringLiteral("填空")) {
        if (right)
            s.grid->customQuery();
        else
            s.grid->filterDialog();
    } else if (key == QStringLiteral("清盘")) {
        s.grid->cancelFilter();
    } else if (key == QStringLiteral("排序")) {
        s.grid->sortDialog();
    } else if (key == QStringLiteral("汇总")) {
        s.grid->showTable(0);
    } else if (const int k = detailTableOf(key); k > 0) {
        s.grid->showTable(d * k);
    } else if (key == QStringLiteral("消息")) {
        Timer2->stop();
        QAction* message = toolbarButton(17);
        message->setVisible(false);
        message->setEnabled(false);
        common::myMsgBox(this, s.computation->schemeInfoText(), QStringLiteral("算法提示"), 64);
    }
    toolbarMouseButton = 0;
}

void MDIForm1::Toolbar1_MouseUp(Qt::MouseButton mouseButton, QPoint pos)
{
    if (mouseButton != Qt::RightButton)
        return;
    // The right-click meaning of the button under the pointer, at once; a
    // release beside the buttons leaves no mark for a later click.
    QAction* button = Toolbar1->actionAt(pos);
    if (!button || button->isSeparator() || button->objectName().isEmpty() || !button->isEnabled()
        || !button->isVisible())
        return;
    toolbarMouseButton = 2;
    Toolbar1_ButtonClick(button);
}

void MDIForm1::Toolbar1_ButtonDropDown()
{
    m_printTasks->clear();
    auto entry = [this](const QString& task) {
        QAction* a = m_printTasks->addAction(task);
        a->setObjectName(task);
        setCommand(a, [this, task] { Toolbar1_ButtonMenuClick(task); });
    };
    const QString own = m_app.services.documents->printTask(m_app.services.documents->currentSlot());
    entry(own);
    // The same listing as the print dialog's task box.
    for (const QString& name : reports::listPrintTasks(m_app.state.programFolder))
        if (name != own)
            entry(name);
}

void MDIForm1::Toolbar1_ButtonMenuClick(const QString& task)
{
    m_app.state.printTaskChoice = task;
    m_app.state.printMode = 0;
    m_app.services.reports->printReport();
}

void MDIForm1::Toolbar1_MouseMove(Qt::MouseButtons buttons, QPoint pos)
{
    // The button under the pointer; the drop-down arrow of the print button
    // and the space beside the buttons count as none.
    QAction* button = Toolbar1->actionAt(pos);
    int index = button ? button->property("velkButtonIndex").toInt() : 0;
    if (index == 4) {
        if (const QWidget* tool = Toolbar1->widgetForAction(button)) {
            const int arrow = tool->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, tool);
            if (pos.x() >= tool->geometry().right() - arrow)
                index = 0;
        }
    }
    const int k = index >= 2 ? index - 2 : -1;
    if (k >= 0 && k == toolbarHoverIndex)
        return;
    if (k >= 0 && !button->isSeparator() && button->isEnabled() && button->isVisible()) {
        if (buttons != Qt::NoButton)
            return;
        toolbarHoverIndex = k;
        playSound(6, m_app.options.flag(flagSounds) ? 1 : 0);
        return;
    }
    toolbarHoverIndex = -1;
}

} // namespace velk6
