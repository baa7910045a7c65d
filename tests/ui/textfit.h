#pragma once
// What a window shows that a user cannot read: a label, button, check box,
// radio button, group title or column header whose text does not fit its
// room, a caption that shows a literal "&" where Windows shows an access key,
// a control character drawn as a glyph box, and Qt's own English texts
// (standard buttons and dialog labels) where the system speaks Chinese.
#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

namespace uitest {

// The text as shown: a caption's "&x" access key without its ampersand ("&&" one ampersand).
inline QString withoutMnemonic(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

inline bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text)
        if ((c.unicode() < 0x20 && c != u'\n' && c != u'\r' && c != u'\t') || c.unicode() == 0x7f)
            return true;
    return false;
}

// Qt's English for the standard dialogs and buttons.
inline bool isQtEnglish(const QString& shown)
{
    static const QStringList words {
        "OK", "Cancel", "Open", "Save", "Close", "Apply", "Yes", "No", "Abort", "Retry", "Ignore", "Help",
        "Look in:", "File name:", "Files of type:", "Directory:", "Back", "Forward", "Parent Directory",
        "Create New Folder", "List View", "Detail View", "Name", "Size", "Type", "Date Modified", "Reset",
        "Restore Defaults", "Discard", "Save All", "Yes to All", "No to All", "Choose", "Print", "Options >>",
    };
    return words.contains(shown.trimmed());
}

struct Finding {
    QString where;   // class and objectName of the widget (header: its section)
    QString text;
    QString why;
    QString line() const { return where + QStringLiteral(" 「") + text + QStringLiteral("」: ") + why; }
};

inline QString describe(const QWidget* w)
{
    return QString::fromLatin1(w->metaObject()->className()) + u'(' + w->objectName() + u')';
}

// Every visible text of top and its children that a user cannot read whole.
inline QList<Finding> unreadableTexts(QWidget* top)
{
    QList<Finding> out;
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    auto check = [&](const QWidget* w, const QString& raw, const QString& shown, int needed, int room) {
        if (hasControlCharacter(raw))
            out.append({describe(w), shown, QStringLiteral("control character shown")});
        if (isQtEnglish(shown))
            out.append({describe(w), shown, QStringLiteral("English")});
        if (needed > room)
            out.append({describe(w), shown, QStringLiteral("needs %1 px, has %2").arg(needed).arg(room)});
    };
    for (QWidget* w : widgets) {
        if (!w->isVisible() || w->width() <= 0)
            continue;
        const QFontMetrics fm(w->font());
        if (auto* l = qobject_cast<QLabel*>(w)) {
            QString text = l->text();
            if (text.isEmpty() || l->textFormat() == Qt::RichText
                || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
                continue;
            if (l->buddy())
                text = withoutMnemonic(text);
            else if (text.contains(QRegularExpression(QStringLiteral("&[^&\\s]"))) && !l->hasSelectedText()
                     && !text.contains(u' ') && text.size() < 12)
                out.append({describe(l), text, QStringLiteral("literal & of an access key")});
            const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
            if (l->wordWrap()) {
                const QRect need = fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap | int(l->alignment()), text);
                check(l, text, text, need.height(), room.height() + 1);
            } else {
                int widest = 0;
                const QStringList lines = text.split(u'\n');
                for (const QString& line : lines)
                    widest = std::max(widest, fm.horizontalAdvance(line));
                check(l, text, text, widest, room.width());
                // A face with a tall line box (Noto's CJK faces) overhangs a
                // room that holds its glyphs: what counts is the ink of the
                // first and last line, placed as the label aligns the lines.
                const int block = int(lines.size()) * fm.lineSpacing() - fm.leading();
                if (block > room.height() + 1) {
                    const Qt::Alignment v = l->alignment() & Qt::AlignVertical_Mask;
                    const int top = v & Qt::AlignBottom ? room.bottom() + 1 - block
                                    : v & Qt::AlignTop  ? room.top()
                                                        : room.top() + (room.height() - block) / 2;
                    const int inkTop = top + fm.ascent() + fm.tightBoundingRect(lines.first()).top();
                    const int inkBottom = top + int(lines.size() - 1) * fm.lineSpacing() + fm.ascent()
                                          + fm.tightBoundingRect(lines.last()).bottom();
                    if (inkTop < room.top() - 1 || inkBottom > room.bottom() + 1)
                        out.append({describe(l), text, QStringLiteral("%1 lines in %2 px").arg(lines.size()).arg(room.height())});
                }
            }
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->text().isEmpty() || qobject_cast<QToolButton*>(b))
                continue;
            const QString shown = withoutMnemonic(b->text());
            if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
                check(b, b->text(), shown, b->sizeHint().width() - 2, b->width());
            } else {
                const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
                check(b, b->text(), shown, fm.horizontalAdvance(shown) + icon, b->width());
            }
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            if (!g->title().isEmpty()) {
                const QString shown = withoutMnemonic(g->title());
                check(g, g->title(), shown, fm.horizontalAdvance(shown) + 12 + (g->isCheckable() ? 20 : 0), g->width());
            }
        } else if (auto* h = qobject_cast<QHeaderView*>(w)) {
            if (h->orientation() != Qt::Horizontal || !h->model())
                continue;
            const QFontMetrics hm(h->font());
            for (int s = 0; s < h->count(); ++s) {
                if (h->isSectionHidden(s) || h->sectionSize(s) == 0)
                    continue;
                const QString text = h->model()->headerData(s, Qt::Horizontal, Qt::DisplayRole).toString();
                if (text.isEmpty())
                    continue;
                Finding f {describe(h) + QStringLiteral(" column %1").arg(s), text, {}};
                if (isQtEnglish(text))
                    out.append({f.where, text, QStringLiteral("English")});
                if (hm.horizontalAdvance(text) + 6 > h->sectionSize(s))
                    out.append({f.where, text, QStringLiteral("needs %1 px, has %2")
                                                   .arg(hm.horizontalAdvance(text) + 6).arg(h->sectionSize(s))});
            }
        }
    }
    return out;
}

// The first rows of every visible table view: each cell's text within its column.
inline QList<Finding> cutCells(QWidget* top, int rows = 5)
{
    QList<Finding> out;
    for (QTableView* v : top->findChildren<QTableView*>()) {
        if (!v->isVisible() || !v->model())
            continue;
        const QFontMetrics fm(v->font());
        for (int r = 0; r < std::min(rows, v->model()->rowCount()); ++r)
            for (int c = 0; c < v->model()->columnCount(); ++c) {
                if (v->isColumnHidden(c) || v->columnWidth(c) == 0)
                    continue;
                const QString text = v->model()->data(v->model()->index(r, c), Qt::DisplayRole).toString();
                const int needed = fm.horizontalAdvance(text) + 6;
                if (!text.isEmpty() && needed > v->columnWidth(c))
                    out.append({describe(v) + QStringLiteral(" row %1 column %2").arg(r).arg(c), text,
                                QStringLiteral("needs %1 px, has %2").arg(needed).arg(v->columnWidth(c))});
            }
    }
    return out;
}

inline QString report(const QList<Finding>& findings)
{
    QStringList lines;
    for (const Finding& f : findings)
        lines << f.line();
    return lines.join(u'\n');
}

} // namespace uitest
