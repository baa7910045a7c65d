// The instruction editor's balloon help over its row, offset, no-source and
// operation controls, and the pointer nudge that keeps a balloon coming back
// while the pointer rests over those controls.
#include "rptcraft/instructioneditor.h"

#include "platform/winui/widgets/balloontip.h"

#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

namespace rptcraft {

namespace {

// Second paragraph of the three target option tips (清空, 保留, 待命); kManyInOne closes the two offset
// tips.
const QString kMiddleParagraph = QStringLiteral("目标单元格是指Excel表中被指定接收报表数据的一些单元格。");
const QString kManyInOne = QStringLiteral("常用于多页合一（比如在同一张纸上打印格式相同内容相异的二联单）等情况。");

QString paragraphs(const QStringList& parts) { return parts.join(QStringLiteral("\n\n")); }

} // namespace

// The order matters: attachBalloonTips pairs entry i with control i and reads kBalloonTips
// entries, so the list must hold at least that many. The first two are equal because the row
// number option and its edit box are separate controls with the same help.
QList<InstructionEditor::TipText> InstructionEditor::balloonTipTexts()
{
    const QString q = QStringLiteral("\"");
    const QString rows = rowRangeHelpText();
    return {
        {QStringLiteral("键入行号的说明："), rows},
        {QStringLiteral("键入行号的说明："), rows},
        {QStringLiteral("重试沿用的说明："),
         paragraphs({QStringLiteral("找不到数据源时尝试选择上一个符合条件的源记录，若仍无效，则忽略继续。"),
                     QStringLiteral("通常用于一对多的输出"),
                     QStringLiteral("假如：罐量报告单需每条罐明细记录输出一页报表，若报表中需输出“货主”等汇总记录内容，那么"),
                     QStringLiteral("报表第1页输出第1条明细时，可以直接获得汇总记录的“货主”内容；"),
                     QStringLiteral("报表第2页输出第2条明细时，绝不会有第2条汇总记录与之匹配，因为汇总记录只有一条，"),
                     QStringLiteral("此时选择“重试沿用”即可在输出第2页报表时沿用第1页报表的“货主”内容。")})},
        {QStringLiteral("忽略继续的说明："),
         paragraphs({QStringLiteral("找不到数据源时忽略当前目标单元格的输入及输出,继续打印。"),
                     QStringLiteral("提示：若目标被设为宏，则选择“忽略继续”会在找不到数据源时维持宏的原值。")})},
        {QStringLiteral("取消工作表的说明："),
         paragraphs({QStringLiteral("找不到数据源时自打印任务中取消当前页(Excel工作表)的内容，继续打印其它页。"),
                     QStringLiteral("提示：若目标被设为宏，则选择“取消工作表”会在找不到数据源时维持宏的原值。")})},
        {QStringLiteral("取消工作簿的说明："),
         paragraphs({QStringLiteral("找不到数据源时自打印任务中取消当前报表(Excel工作簿)，继续执行其余内容。"),
                     QStringLiteral("提示：若目标被设为公用宏，则选择“取消工作簿”会在找不到数据源时维持该公用宏的原值。")})},
        {QStringLiteral("取消任务的说明："), QStringLiteral("找不到数据源时取消当前打印任务的全部内容。")},
        {QStringLiteral("询问用户的说明："), QStringLiteral("找不到数据源时暂停，由用户临时选择忽略或重试或取消。")},
        {QStringLiteral("列位移的说明："),
         paragraphs({QStringLiteral("该目标在不同的复页中列的修正值"),
                     QStringLiteral("如果出现复页，则首页的目标为初始位置，自第2复页起，目标位置会受到“位移”的修正，即："),
                     QStringLiteral("目标列 = 单元格初始列 + 列位移 "), kManyInOne})},
        {QStringLiteral("行位移的说明："),
         paragraphs({QStringLiteral("该目标在不同的复页中行的修正值。"),
                     QStringLiteral("如果出现复页，则首页的目标为初始位置，自第2复页起，目标位置会受到“位移”的修正，即： "),
                     QStringLiteral("目标行 = 单元格初始行 + 行位移"), kManyInOne})},
        {QStringLiteral("清空的说明："),
         paragraphs({QStringLiteral("清除被忽略的目标单元格内容。"), kMiddleParagraph,
                     QStringLiteral("如果目标单元格中有旧内容，选定该项后，可确保被忽略的目标单元格为空。")})},
        {QStringLiteral("保留的说明："),
         paragraphs({QStringLiteral("保留被忽略的目标单元格内容。"), kMiddleParagraph,
                     QStringLiteral("如果目标单元格中有旧内容，选定该项后，可确保被忽略的目标单元格内容不变。")})},
        {QStringLiteral("待命的说明："),
         paragraphs({QStringLiteral("根据打印窗口的“高级”选项决定是否清除被忽略的目标单元格内容。"), kMiddleParagraph,
                     QStringLiteral("选定该项后，可在打印时通过“高级”选项卡决定被忽略的目标单元格旧内容的去留。")})},
        {QStringLiteral("运算的说明："),
         QStringLiteral("源与目标之间的关系及传送时进行的计算。\n可输入一条VBS公式，其中“源”、“目标”可当做宏来使用。\n\n"
                        "注意：若“源．格式”已被设为文本（如 0,0等），则进行算术运算时会出错，可尝试以下2种方法：\n"
                        "1.可将文本类型的源转换为数值类型的源,如cint(")
             + q + QStringLiteral("源") + q
             + QStringLiteral(")等\n2.取消“源．格式”，改为设定“输出形式”。因为源．格式发生在运算之前；输出形式发生在运算之后。")},
    };
}

void InstructionEditor::attachBalloonTips()
{
    // Same order as balloonTipTexts, which is not the order of the option arrays: entry 10, 清空,
    // belongs to m_target[2], while 11 and 12, 保留 and 待命, belong to m_target[0] and m_target[1]. A
    // tip added to the texts needs its control at the same place here and a new kBalloonTips.
    QWidget* controls[kBalloonTips] = {m_rowsNumbers, m_rowNumbers, m_task[0],   m_task[1],   m_task[2],
                                       m_task[3],     m_task[4],    m_task[5],   m_colOff,    m_rowOff,
                                       m_target[2],   m_target[0],  m_target[1], m_operation};
    const QList<TipText> texts = balloonTipTexts();
    for (int i = 0; i < kBalloonTips; ++i) {
        // A reference to the slot, so a new tip lands in m_tips; on a later call the slot is
        // filled and the tip is reused, with its title and text set again.
        winui::BalloonTip*& tip = m_tips[size_t(i)];
        if (!tip) {
            // The designer's tip objects: information icon, balloon style.
            tip = new winui::BalloonTip(this);
            tip->Icon = 1;
            tip->DelayTime = 250;
            tip->VisibleTime = 30000;
            tip->Style = 1;
        }
        tip->Title = texts.at(i).title;
        tip->TipText = texts.at(i).text;
        // Entry 13 is m_operation, whose tip has no delay instead of 250. This stands outside the
        // creation branch, so it holds for a reused tip too.
        if (i == 13) {
            tip->DelayTime = 0;
            tip->VisibleTime = 30000;
        }
        tip->Create(controls[i]);
    }
}

// Needs the tabs and the listed controls built already, since it reads their pointers and installs
// the dialog as their event filter. The timer is not started here; eventFilter starts and stops
// it.
void InstructionEditor::setUpPointerNudge()
{
    m_nudge = new QTimer(this);
    m_nudge->setInterval(1000);
    connect(m_nudge, &QTimer::timeout, this, &InstructionEditor::Timer2_Timer);
    // The option buttons and the target boxes, where the balloons live.
    m_nudgeControls = {m_rowsNumbers, m_rowsFirst, m_rowsAll, m_rowNumbers, m_sheet, m_cell, m_note,
                       m_colOff,      m_rowOff,    m_formatCell};
    for (QRadioButton* o : m_task)
        m_nudgeControls.append(o);
    for (QRadioButton* o : m_target)
        m_nudgeControls.append(o);
    // The dialog and its tab pages are watched too but stay out of m_nudgeControls: a move over
    // their bare surface is what stops the timer.
    QList<QWidget*> watched = m_nudgeControls;
    watched << this;
    for (int i = 0; i < m_tabs->count(); ++i)
        watched << m_tabs->widget(i);
    for (QWidget* w : watched) {
        // Without tracking, Qt delivers MouseMove only while a button is held, and mere hovering
        // would not reach eventFilter.
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
}

void InstructionEditor::Timer2_Timer()
{
    // One unit to the right, no button and no wheel. Where the window
    // system does not let a program move the pointer, nothing happens.
    QCursor::setPos(QCursor::pos() + QPoint(1, 0));
}

bool InstructionEditor::eventFilter(QObject* watched, QEvent* event)
{
    // m_nudge is null until setUpPointerNudge has run, and moves before that are passed on unused.
    if (event->type() == QEvent::MouseMove && m_nudge) {
        auto* w = static_cast<QWidget*>(watched);
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (m_nudgeControls.contains(w)) {
            // start() on a running timer would begin its interval anew, so steady movement would
            // keep putting off the timeout.
            if (!m_nudge->isActive())
                m_nudge->start();
        } else if (!w->childAt(pos)) {
            m_nudge->stop();   // the window's background or a tab page
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace rptcraft
