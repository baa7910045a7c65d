/*
 * Gives the handlers access to the edit box, its buttons and the height of the edit bar on the
 * main form. Record text uses CR LF and the box LF, so text is converted on its way in and out.
 * Heights are exchanged in twips and turned into pixels where widgets are resized: autoSize works
 * out the height wanted and growEditBar applies the difference. The form is fetched anew in each
 * call that needs it, and without one these calls leave the window alone.
 */
#include "velk6/shell/entry/windowslices.h"

#include "velk6/entrycells/controls.h"
#include "velk6/entrycells/productjudge.h"

#include "velk6/computation/computationhost.h"
#include "velk6/computation/customfunctions.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/entrybar/committext.h"
#include "velk6/entrybar/editbar.h"
#include "velk6/entrybar/entrybar.h"
#include "velk6/entrybar/entrybaritems.h"
#include "velk6/entrybar/entrybarstate.h"
#include "velk6/entrybar/helptexts.h"
#include "velk6/entrybar/listingrefresh.h"
#include "velk6/entrybar/listingstrings.h"
#include "velk6/shell/commandstate.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/program/optionstore.h"
#include "velk6/shell/velk6app.h"
#include "velk6/shell/windowservices.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/gridwindows.h"
#include "velk6/tablewindow/recordgrid.h"

#include "common/msgbox.h"
#include "gaugetab/velktankrdqn.h"
#include "platform/db/recordset.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/widgets/balloontip.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextCursor>

namespace velk6::entrycells {

namespace {

// Twips in one pixel: widget sizes are multiplied by it before they leave this class or are
// compared with wanted heights.
constexpr double kTwips = winui::twipsPerPixel;

// Text in the edit box: line breaks as the record keeps them (CR LF), Qt's as LF.
QString boxShown(const QString& text) { return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
// Meant for text taken from the box, where breaks are single LFs: "a\nb" becomes "a\r\nb". Text
// that already holds CR LF would get a second CR.
QString boxRead(const QString& text) { return QString(text).replace(u'\n', QStringLiteral("\r\n")); }

// Works on a copy of the widget's palette and sets it back whole, so the colours of the other
// roles are kept.
void setPaletteColour(QWidget* w, QPalette::ColorRole role, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(role, c);
    w->setPalette(p);
}

} // namespace

QString WindowEditBar::editBoxText() const
{
    MDIForm1* f = m_ctx.form();
    return f ? boxRead(f->Text2->toPlainText()) : QString();
}

void WindowEditBar::setEditBoxText(const QString& text)
{
    MDIForm1* f = m_ctx.form();
    if (!f)
        return;
    const QString shown = boxShown(text);
    // The comparison is made in the box's own LF form. Setting the text again would reset the
    // caret and the undo history and signal a change, even for equal text.
    if (f->Text2->toPlainText() != shown)
        f->Text2->setPlainText(shown);
}

// The limit lives in a property of the box, and the handler reads it at each change. Later calls
// therefore only replace the number; zero or less lifts the limit. A break counts as one character
// here but as two in the text editBoxText returns.
void WindowEditBar::setEditBoxMaxLength(int length)
{
    // The plain-text box has no length limit of its own: text beyond it is
    // cut off as it arrives.
    MDIForm1* f = m_ctx.form();
    if (!f)
        return;
    QPlainTextEdit* box = f->Text2;
    box->setProperty("maxLength", length);
    // The handler is connected once per box. Without this flag each call would add another one.
    if (box->property("maxLengthKept").toBool())
        return;
    box->setProperty("maxLengthKept", true);
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box] {
        const int max = box->property("maxLength").toInt();
        const QString text = box->toPlainText();
        if (max <= 0 || text.size() <= max)
            return;
        // Selects from the limit to the end and removes it: with a limit of 5, "abcdefg" loses
        // "fg". The removal signals textChanged again, but that inner run finds the length within
        // the limit and returns, so it does not go on repeating.
        QTextCursor c(box->document());
        c.setPosition(max);
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    });
}

int WindowEditBar::cellMaxLength(int item) const
{
    QLineEdit* t = m_ctx.cell(item);
    return t ? t->maxLength() : 0;
}

// The colour is also kept as a number in a property, so it can be told without comparing palette
// colours.
void WindowEditBar::setEditBoxColour(CellColour colour)
{
    if (MDIForm1* f = m_ctx.form()) {
        setPaletteColour(f->Text2, QPalette::Base, velk6::entrycells::cellColour(colour));
        f->Text2->setProperty("cellColour", int(colour));
    }
}

void WindowEditBar::setEditButtonsEnabled(bool enabled)
{
    // Label4[2] is left out on purpose of this loop: setInsertFunctionEnabled switches it
    // separately.
    if (MDIForm1* f = m_ctx.form())
        for (int i : {0, 1, 3})
            if (f->Label4[std::size_t(i)])
                f->Label4[std::size_t(i)]->setEnabled(enabled);
}

void WindowEditBar::setEditHelpCaption(const QString& caption)
{
    if (MDIForm1* f = m_ctx.form(); f && f->Label2[2]) {
        f->Label2[2]->setText(caption);
        f->Label2[2]->show();
    }
}

// Slot numbers start at 1 and include slotCount itself. Slots not in use or without a window are
// passed over, and Picture3[2] is switched along with the windows.
void WindowEditBar::setDocumentsEnabled(bool enabled)
{
    for (int k = 1; k <= m_ctx.app.docTable.slotCount(); ++k)
        if (m_ctx.app.docTable.inUse(k))
            if (QWidget* w = m_ctx.app.services.documents->window(k))
                w->setEnabled(enabled);
    if (MDIForm1* f = m_ctx.form())
        f->Picture3[2]->setEnabled(enabled);
}

void WindowEditBar::focusEditBox()
{
    if (MDIForm1* f = m_ctx.form())
        f->Text2->setFocus();
}

// The grid is enabled before the focus is set, because a disabled widget does not take it. With no
// active slot the method returns early and editOrigin keeps its value.
void WindowEditBar::focusGrid()
{
    const int s = m_ctx.slot();
    if (s <= 0)
        return;
    m_ctx.app.services.grid->setGridEnabled(s, true);
    if (tablewindow::Form12* w = m_ctx.window())
        w->DataGrid1->setFocus();
    m_ctx.app.focus.editOrigin = 1;
}

// The frame around Label5 is where the setting is kept: a frame means automatic height. Changing
// the frame's look elsewhere would change the mode.
bool WindowEditBar::autoHeight() const
{
    MDIForm1* f = m_ctx.form();
    return f && f->Label5 && f->Label5->frameShape() != QFrame::NoFrame;
}

void WindowEditBar::setAutoHeight(bool on)
{
    MDIForm1* f = m_ctx.form();
    if (!f || !f->Label5)
        return;
    f->Label5->setFrameShape(on ? QFrame::Box : QFrame::NoFrame);
    // The tip names the other mode, the one not in force: while automatic height is on it speaks
    // of manual height.
    f->Label5->setToolTip(on ? QStringLiteral("手动高度（录入栏可拖）") : QStringLiteral("自动高度（录入栏禁拖）"));
}

// Counts the lines as displayed, wrapped at the viewport's width, and derives the wanted height
// from them and the form's height. If 80 pixels are wanted and the box has 60, the bar grows by
// the twips of 20 pixels. Differences below one pixel are ignored.
void WindowEditBar::autoSize()
{
    MDIForm1* f = m_ctx.form();
    if (!f)
        return;
    const QFontMetrics fm(f->Text2->font());
    const int lines = entrybar::displayedLineCount(f->Text2->toPlainText(), f->Text2->font(),
                                                   f->Text2->viewport()->width());
    const double wanted = entrybar::neededEditBoxTwips(lines, fm.lineSpacing(), f->height() * kTwips);
    const double delta = wanted - f->Text2->height() * kTwips;
    if (std::abs(delta) >= kTwips)
        growEditBar(delta);
    // Checked after the bar has changed its height, since a taller bar can push the current record
    // out of view. Then the user is warned and the box becomes read-only, so that a record out of
    // sight is not edited.
    if (std::abs(m_ctx.app.focus.editOrigin) == 1 && !m_ctx.host.currentRecordVisible()) {
        common::myMsgBox(f,
                         QStringLiteral("警告：当前记录被挤出可见区域！此时禁止修改编辑框内容！\n"
                                        "解决方法：\n1、点击△按钮取消编辑框的自动高度；\n"
                                        "2、在记录表中使当前记录可见后再编辑。"),
                         QStringLiteral("△录入"), common::Exclamation);
        f->Text2->setReadOnly(true);
    }
}

void WindowEditBar::edittingFormat()
{
    if (MDIForm1* f = m_ctx.form())
        f->edittingFormat();
}

void WindowEditBar::insertLineBreak()
{
    if (MDIForm1* f = m_ctx.form())
        f->Text2->insertPlainText(QStringLiteral("\n"));
}

// Lengths are in twips, and the handle's top is 0 if the handle is missing. Without a form the
// sizes keep their initial values.
EditBarHost::EditBarSizes WindowEditBar::editBarSizes() const
{
    EditBarSizes z;
    MDIForm1* f = m_ctx.form();
    if (!f)
        return z;
    z.boxTop = f->Text2->y() * kTwips;
    z.boxHeight = f->Text2->height() * kTwips;
    z.handleTop = f->Label2[3] ? f->Label2[3]->y() * kTwips : 0;
    z.barHeight = f->Picture3[1]->height() * kTwips;
    z.mainHeight = f->height() * kTwips;
    z.scaleY = m_ctx.app.state.screenScaleY;
    z.minimised = f->isMinimized();
    return z;
}

// Takes twips, and a negative value shrinks the bar. Bar, box and side labels change by the same
// number of pixels and the handle moves by it, which keeps them aligned: -30 turns a bar of 100
// pixels into 70 and moves the handle up 30. No height goes below 1, and a change that comes to 0
// pixels does nothing.
void WindowEditBar::growEditBar(double delta)
{
    MDIForm1* f = m_ctx.form();
    if (!f)
        return;
    const int d = px(delta);
    if (d == 0)
        return;
    QWidget* bar = f->Picture3[1];
    bar->setFixedHeight(std::max(1, bar->height() + d));
    for (QWidget* w : {static_cast<QWidget*>(f->Label2[0]), static_cast<QWidget*>(f->Text2),
                       static_cast<QWidget*>(f->Label3[2]), static_cast<QWidget*>(f->Label3[3])})
        if (w)
            w->resize(w->width(), std::max(1, w->height() + d));
    if (QLabel* handle = f->Label2[3])
        handle->move(handle->x(), handle->y() + d);
}

// Only stores the value in the form; nothing is resized here.
void WindowEditBar::setEditBarExtraHeight(double twips)
{
    if (MDIForm1* f = m_ctx.form())
        f->editBoxExtraHeight = twips;
}

void WindowEditBar::setInsertFunctionEnabled(bool enabled)
{
    if (MDIForm1* f = m_ctx.form(); f && f->Label4[2])
        f->Label4[2]->setEnabled(enabled);
}

void WindowEditBar::insertIntoEditBox(const QString& text)
{
    MDIForm1* f = m_ctx.form();
    if (!f)
        return;
    QPlainTextEdit* box = f->Text2;
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
    box->setFocus();
    // textCursor returns a copy, so it must be set back after the insertion for the box to take
    // over its position.
    QTextCursor c = box->textCursor();
    c.insertText(boxShown(text));   // replaces the selection; the caret stays after it
    box->setTextCursor(c);
}

QString WindowEditBar::gridColumnCaption() const { return m_ctx.host.fieldName(m_ctx.app.focus.currentColumn); }

} // namespace velk6::entrycells
