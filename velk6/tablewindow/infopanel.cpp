// The record information panel (m_frame): a floating frame over the grid with
// a title bar, the message list m_list, five buttons and a size handle. The
// computation writes its ★ lines into the list; the buttons copy and clear
// selected lines and add the scheme and vessel information. The panel is
// dragged by its title bar and sized by the red square; positions and sizes
// are kept in twips as the window's design gives them.
#include "velk6/tablewindow/infopanel.h"

#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/tablewindowhost.h"

#include "platform/winui/twips.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"

#include <QAction>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include <cmath>

namespace tablewindow {

namespace {
constexpr int kTwips = winui::twipsPerPixel;
int px(double twips) { return int(std::lround(twips / kTwips)); }
double tw(int pixels) { return double(pixels) * kTwips; }

// Forwards the mouse of a label of the panel to the window's handlers, in
// twips of the label.
class DragFilter : public QObject {
public:
    DragFilter(InfoPanel& panel, int index) : QObject(&panel), m_panel(panel), m_index(index) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Only mouse events are taken as such: every other event passes on.
        const auto* m = e->isPointerEvent() ? dynamic_cast<const QMouseEvent*>(e) : nullptr;
        if (!m)
            return QObject::eventFilter(o, e);
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            m_panel.Label9_MouseDown(m_index, m->position().x() * kTwips, m->position().y() * kTwips);
            return true;
        case QEvent::MouseMove:
            m_panel.Label9_MouseMove(m_index, m->buttons() == Qt::LeftButton ? 1 : int(m->buttons()),
                                      m->position().x() * kTwips, m->position().y() * kTwips);
            return true;
        case QEvent::MouseButtonRelease:
            m_panel.Label9_MouseUp(m_index);
            return true;
        default:
            return QObject::eventFilter(o, e);
        }
    }

private:
    InfoPanel& m_panel;
    int m_index;
};

// Raises the panel when its list is clicked or typed into.
class RaiseFilter : public QObject {
public:
    RaiseFilter(QWidget* panel, QObject* parent) : QObject(parent), m_panel(panel) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress)
            m_panel->raise();
        return QObject::eventFilter(o, e);
    }

private:
    QWidget* m_panel;
};
} // namespace

InfoPanel::InfoPanel(Form12& window, TableWindowHost& host) : QObject(&window), m_window(window), m_host(host)
{
    build();
}

void InfoPanel::build()
{
    auto* frame = new QFrame(&m_window);
    frame->setObjectName(QStringLiteral("Frame2"));
    m_frame = frame;
    m_list = new QListWidget(frame);
    m_list->setObjectName(QStringLiteral("List1"));
    frame->setFrameShape(QFrame::NoFrame);
    frame->setAutoFillBackground(true);
    QPalette p = frame->palette();
    p.setColor(QPalette::Window, p.color(QPalette::Active, QPalette::Highlight));
    frame->setPalette(p);
    const int w = px(7200), h = px(3300);
    frame->setGeometry(px(600), px(900), w, h);

    Label9[4] = new QLabel(QStringLiteral("记录信息"), frame);
    Label9[4]->setObjectName(QStringLiteral("Label9(4)"));
    QPalette white = Label9[4]->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    Label9[4]->setPalette(white);
    Label9[4]->setIndent(4);
    Label9[4]->setGeometry(0, 0, w, px(500));
    Label9[4]->setCursor(Qt::SizeAllCursor);
    Label9[5] = new QLabel(frame);
    Label9[5]->setObjectName(QStringLiteral("Label9(5)"));
    Label9[5]->setAutoFillBackground(true);
    QPalette red = Label9[5]->palette();
    red.setColor(QPalette::Window, QColor(255, 0, 0));
    Label9[5]->setPalette(red);
    Label9[5]->setGeometry(w - px(500), h - px(500), px(615), px(615));
    Label9[5]->setCursor(Qt::SizeFDiagCursor);
    for (int i : {4, 5})
        Label9[size_t(i)]->installEventFilter(new DragFilter(*this, i));

    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setGeometry(px(20), px(480), w - px(40), h - px(500));
    m_list->installEventFilter(new RaiseFilter(frame, this));
    connect(m_list, &QListWidget::itemClicked, this,
            [this] { m_host.fitHorizontalExtent(m_list); });

    const char16_t* captions[5] = {u"×", u"复制(&C)", u"清除(&K)", u"算法提示(&i)", u"设备信息(&S)"};
    const char16_t* tips[5] = {u"关闭", u"复制选择的信息", u"清除选择的信息", u"当前计算方案说明", u"当前容器说明"};
    // The buttons follow the title; 算法提示, shown only for a record whose
    // scheme is not its preset one, comes last so that it leaves no gap.
    int left = px(1100);
    for (int i : {0, 1, 2, 4, 3}) {
        auto* b = new QPushButton(QString::fromUtf16(captions[i]), frame);
        b->setObjectName(QStringLiteral("Command1(%1)").arg(i));
        b->setToolTip(QString::fromUtf16(tips[i]));
        b->setFocusPolicy(Qt::NoFocus);
        if (i == 0) {
            b->setGeometry(w - px(350), px(40), px(330), px(420));
        } else {
            const int width = b->fontMetrics().horizontalAdvance(b->text().remove(u'&')) + 12;
            b->setGeometry(left, px(40), width, px(420));
            left += width + 2;
        }
        connect(b, &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        Command1[size_t(i)] = b;
    }
    Command1[3]->hide();
    Label9[5]->raise();
    frame->hide();
}

// The right edge of the grid's record selectors in the window: the panel
// stays right of it, so that their clicks stay theirs.
int InfoPanel::selectorsRight() const
{
    const RecordGrid* grid = m_window.DataGrid1;
    return grid->x() + px(grid->selectorRight());
}

void InfoPanel::moveToTop() { m_frame->move(selectorsRight(), 0); }

void InfoPanel::showInfoPanel(bool on)
{
    if (on && m_frame->x() < selectorsRight())
        m_frame->move(selectorsRight(), m_frame->y());
    m_frame->setVisible(on);
    if (on)
        m_frame->raise();
    for (const char16_t* name : {u"qUery_计算信息", u"RK_Format_计算信息r"})
        if (QAction* a = m_host.action(QString::fromUtf16(name))) {
            a->setCheckable(true);
            a->setChecked(on);
        }
}

void InfoPanel::Command1_Click(int index)
{
    auto add = [this](const QString& prefix, const QString& text) { m_host.messageListAdd(m_list, prefix, text); };
    switch (index) {
    case 0:
        showInfoPanel(false);
        break;
    case 1: {
        QString text;
        for (int i = 0; i < m_list->count(); ++i)
            if (m_list->item(i)->isSelected())
                text += QChar(10) + m_list->item(i)->text();
        if (QClipboard* c = QGuiApplication::clipboard()) {
            c->clear();
            c->setText(text);
        }
        break;
    }
    case 2:
        for (int i = m_list->count() - 1; i >= 0; --i)
            if (m_list->item(i)->isSelected())
                delete m_list->takeItem(i);
        break;
    case 3: {
        const QStringList lines = m_host.services().computation->schemeInfoText().split(QChar(10));
        for (int i = 0; i < lines.size(); ++i) {
            if (i < 2)
                add(lines[i], QString());
            else if (i > 2)
                add(QString::number(i - 2), lines[i]);
        }
        break;
    }
    case 4: {
        const documents::DocSlot& s = m_window.docSlot();
        QString vessel = s.tableName;
        vessel.replace(QStringLiteral("明细"), QStringLiteral("号"));
        QString prefix = s.tableName;
        db::Recordset* rs = m_window.recordset();
        if (rs && !rs->eof() && !rs->bof()) {
            const db::Field f = rs->field(vessel);
            if (f.isValid())
                prefix = f.text() + QStringLiteral("：");
        }
        QString filing = m_host.services().computation->tankFilingText();
        filing.remove(QChar(10));
        add(prefix, filing);
        break;
    }
    default:
        return;
    }
    add(QStringLiteral("-"), QString());
}

void InfoPanel::Label9_MouseDown(int index, double x, double y)
{
    Q_UNUSED(index);
    m_dragStartX = std::round(x);
    m_dragStartY = std::round(y);
    m_frame->raise();
}

void InfoPanel::Label9_MouseMove(int index, int button, double x, double y)
{
    if (button != 1)
        return;
    if (index == 4) {
        m_frame->move(m_frame->x() + px(x - m_dragStartX), m_frame->y() + px(y - m_dragStartY));
        m_frame->raise();
        return;
    }
    const double w = std::round(tw(m_frame->width()) + x - m_dragStartX);
    const double h = std::round(tw(m_frame->height()) + y - m_dragStartY);
    // A size a control cannot take (negative) is left out; the other moves happen.
    if (w > 0 && h > 0)
        m_frame->resize(px(w), px(h));
    if (w - 40 > 0 && h - 500 > 0)
        m_list->setGeometry(px(20), px(480), px(w - 40), px(h - 500));
    if (w > 0)
        Label9[4]->setGeometry(0, 0, px(w), px(500));
    Label9[5]->move(px(w - 500), px(h - 500));
    Command1[0]->move(px(w - 350), Command1[0]->y());
}

void InfoPanel::Label9_MouseUp(int index)
{
    if (index == 4) {
        const double top = tw(m_frame->y()), left = tw(m_frame->x());
        const double windowHeight = tw(m_window.height()), windowWidth = tw(m_window.width());
        const double newTop = (top > 0 && top < windowHeight - 500) ? top : 0;
        const double leftmost = tw(selectorsRight());
        const double newLeft = (left > leftmost && left < windowWidth - tw(m_frame->width())) ? left : leftmost;
        m_frame->move(px(newLeft), px(newTop));
    } else if (index == 5) {
        const int w = px(tw(m_list->width()) + 38), h = px(tw(m_list->height()) + 505);
        m_frame->resize(w, h);
        Label9[4]->resize(w, Label9[4]->height());
        Label9[5]->move(w - px(500), h - px(500));
        Command1[0]->move(w - px(350), Command1[0]->y());
    }
    m_dragStartX = m_dragStartY = 0;
}

} // namespace tablewindow
