#include "velk6/entrybar/entrybaritems.h"

#include "velk6/entrybar/entrybarstate.h"
#include "velk6/entrybar/entrycellrouter.h"
#include "velk6/entrybar/entrycelledit.h"

#include "common/fontfamilies.h"
#include "platform/text/vbconv.h"

#include <algorithm>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

namespace velk6::entrybar {

EntryBarItems::EntryBarItems(QWidget* bar, const EntryBarState& state) : QObject(bar), m_bar(bar), m_state(state)
{
    auto* label = new QLabel(bar);
    label->setObjectName(QStringLiteral("Label1(0)"));
    label->setFrameShape(QFrame::Box);
    label->setCursor(Qt::SizeAllCursor);
    label->setTextFormat(Qt::PlainText);   // an ampersand shows as itself
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setMargin(0);
    label->setIndent(1);
    label->setFont(templateFont());
    label->setAutoFillBackground(true);
    QPalette lp = label->palette();
    lp.setColor(QPalette::Window, lp.color(QPalette::Button));   // button face whatever the bar's colour
    label->setPalette(lp);
    label->hide();
    auto* text = new QLineEdit(bar);
    text->setObjectName(QStringLiteral("Text1(0)"));
    text->setFrame(false);
    QPalette p = text->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    p.setColor(QPalette::Text, QColor(0, 0, 192));
    text->setPalette(p);
    text->setMaxLength(65535);
    // Its font comes with the first look at it (text(0), the first item
    // loaded): a line edit lays out its text at every font change, and the
    // serif face would be loaded at the start for a hidden box.
    text->hide();
    // Item 0 is the template: its changes do nothing.
    m_labels << label;
    m_texts << text;
}

QLabel* EntryBarItems::label(int i) const { return i >= 0 && i < m_labels.size() ? m_labels[i] : nullptr; }
QLineEdit* EntryBarItems::text(int i) const
{
    if (i == 0)
        templateText();
    return i >= 0 && i < m_texts.size() ? m_texts[i] : nullptr;
}

QLineEdit* EntryBarItems::templateText() const
{
    QLineEdit* t = m_texts[0];
    if (!m_templateTextFont) {
        m_templateTextFont = true;
        t->setFont(templateFont());
    }
    return t;
}

QFont EntryBarItems::templateFont()
{
    // 宋体 where it is installed, else the serif CJK face that stands in for
    // it. The families named are those installed: a missing one would be
    // searched through the font configuration's fallbacks first, for a face
    // it never shows.
    static const QStringList families =
        common::installedFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC")});
    QFont f;
    f.setFamilies(families);
    f.setPointSizeF(10.5);
    return f;
}

int EntryBarItems::toPixels(double twips) { return int(text::roundEven(twips / 15.0)); }

void EntryBarItems::load(int i)
{
    while (m_labels.size() <= i) {
        const int n = int(m_labels.size());
        const QLabel* lt = m_labels[0];
        auto* label = new QLabel(m_bar);
        label->setObjectName(QStringLiteral("Label1(%1)").arg(n));
        label->setFrameShape(lt->frameShape());
        label->setCursor(lt->cursor());
        label->setTextFormat(lt->textFormat());
        label->setAlignment(lt->alignment());
        label->setMargin(lt->margin());
        label->setIndent(lt->indent());
        label->setFont(lt->font());
        label->setPalette(lt->palette());
        label->setAutoFillBackground(lt->autoFillBackground());
        const QLineEdit* tt = templateText();
        auto* text = new EntryCellEdit(m_bar);
        text->setObjectName(QStringLiteral("Text1(%1)").arg(n));
        text->onInputCut = [this, n] {
            if (m_router)
                m_router->events().Text1_InputCut(n);
        };
        text->setFrame(tt->hasFrame());
        text->setPalette(tt->palette());
        text->setFont(tt->font());
        connect(text, &QLineEdit::textChanged, this, [this, n] {
            fitValue(n);
            if (m_state.listingRebuilding)
                return;
            if (m_router)
                m_router->events().Text1_Change(n);
        });
        if (m_router) {
            m_router->wire(label, EntryCellRouter::Control::Label1, n);
            m_router->wire(text, EntryCellRouter::Control::Text1, n);
        }
        m_labels << label;
        m_texts << text;
    }
}

void EntryBarItems::setRouter(EntryCellRouter* router)
{
    m_router = router;
    if (!router)
        return;
    for (int i = 1; i < m_labels.size(); ++i) {
        router->wire(m_labels[i], EntryCellRouter::Control::Label1, i);
        router->wire(m_texts[i], EntryCellRouter::Control::Text1, i);
    }
}

void EntryBarItems::unloadBeyond(int n)
{
    while (m_labels.size() > n + 1) {
        delete m_labels.takeLast();
        delete m_texts.takeLast();
    }
}

void EntryBarItems::place(const ListingGeometry& g, float fontSize, bool clearContents,
                          const std::function<int(const QString&)>& fieldSize)
{
    const int n = m_state.itemCount();
    unloadBeyond(n);
    load(n);
    m_bar->setFixedHeight(toPixels(g.barHeight));
    for (int i = n; i >= 1; --i) {
        const int span = i < m_state.itemSpans.size() ? m_state.itemSpans[i] : 0;
        QLabel* label = m_labels[i];
        QFont f = label->font();
        f.setPointSizeF(fontSize);
        f.setItalic(false);
        label->setFont(f);
        const QRectF cap = g.captionRect(i, span);
        label->setGeometry(toPixels(cap.left()), toPixels(cap.top()), toPixels(cap.width()), toPixels(cap.height()));
        label->raise();
        if (clearContents)
            label->clear();
        label->show();
        QLineEdit* text = m_texts[i];
        if (clearContents) {
            text->clear();
            text->setToolTip(QString());
        }
        // The caption carries the item's marks (a struck-through caption is
        // a Null value); the value is drawn plainly in the caption's size.
        QFont valueFont = f;
        valueFont.setStrikeOut(false);
        text->setFont(valueFont);
        const QRectF box = g.boxRect(i, span);
        text->setGeometry(toPixels(box.left()), toPixels(box.top()), toPixels(box.width()), toPixels(box.height()));
        text->raise();
        text->show();
        const QString field = i < m_state.itemFields.size() ? m_state.itemFields[i] : QString();
        const int size = field.isEmpty() || !fieldSize ? 0 : fieldSize(field);
        setCellLimit(text, itemMaxLength(field, size), isTimeField(field));
    }
    m_fontSize = fontSize;
    m_oneLine = g.style == 2;
    fitTexts();
}

namespace {

// The font at `size` points, or smaller in half points down to 5, so that
// `text` takes no more than `room` pixels.
QFont fitted(QFont f, float size, const QString& text, int room)
{
    f.setPointSizeF(size);
    while (f.pointSizeF() > 5.0 && QFontMetrics(f).horizontalAdvance(text) > room)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    return f;
}

} // namespace

void EntryBarItems::fitTexts()
{
    for (int i = 1; i < m_labels.size(); ++i) {
        fitCaption(i);
        fitValue(i);
    }
}

void EntryBarItems::fitCaption(int i)
{
    QLabel* label = m_labels.value(i);
    const QLineEdit* box = m_texts.value(i);
    if (!label || !box)
        return;
    label->setWordWrap(false);
    label->setContentsMargins(0, 0, 0, 0);
    // One-line cells: the value box covers the right half of the caption's line.
    // In two-line cells the box lies under the caption, however tall the
    // font's line is (a caption squeezed into the box's few pixels of left
    // margin would show as a thin bar).
    QRect room = label->contentsRect().translated(label->pos());
    room.setLeft(room.left() + label->indent());
    const int line = QFontMetrics(label->font()).lineSpacing();
    const bool sharesLine = m_oneLine && !box->isHidden() && box->y() < room.top() + line && box->x() > room.left()
                            && box->x() <= room.right();
    if (sharesLine)
        room.setRight(box->x() - 1);
    const QString text = label->text();
    QFont f = fitted(label->font(), m_fontSize, text, room.width());
    if (QFontMetrics(f).horizontalAdvance(text) <= room.width()) {
        label->setFont(f);
        return;
    }
    // Too long for its line even at 5 points: the caption breaks into lines,
    // in the room left of the box in a one-line cell, at the largest size at
    // which they fit the cell's height.
    if (sharesLine)
        label->setContentsMargins(0, 0, label->x() + label->width() - box->x(), 0);
    else
        room.setBottom(std::max(room.top() + line, box->isHidden() ? room.bottom() : box->y() - 1));
    label->setWordWrap(true);
    const int flags = Qt::TextWordWrap | int(label->alignment());
    f.setPointSizeF(m_fontSize);
    for (;;) {
        const QRect need = QFontMetrics(f).boundingRect(QRect(0, 0, room.width(), 100000), flags, text);
        if (f.pointSizeF() <= 5.0 || (need.width() <= room.width() && need.height() <= room.height()))
            break;
        f.setPointSizeF(f.pointSizeF() - 0.5);
    }
    label->setFont(f);
}

void EntryBarItems::fitValue(int i)
{
    QLineEdit* box = m_texts.value(i);
    if (!box)
        return;
    // A frameless line edit keeps 2 pixels each side and one for the cursor.
    box->setFont(fitted(box->font(), m_fontSize, box->text(), box->width() - 5));
}

} // namespace velk6::entrybar
