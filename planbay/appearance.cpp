/*
 * Turns the //-separated appearance text of a table into a TableAppearance and back, and paints a
 * label in that font and those colours; reading changes only the parts it can convert, so the
 * values already in the struct serve as defaults.
 */
#include "planbay/appearance.h"

#include "common/syscolours.h"

#include <QStringList>

namespace planbay {
namespace {

// A part that is missing, or is neither True nor False in any letter case, leaves target alone, so
// a text with fewer parts still applies.
void takeBool(bool& target, const QStringList& parts, int i)
{
    if (i >= parts.size())
        return;
    if (parts[i].compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        target = true;
    else if (parts[i].compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        target = false;
}

} // namespace

void applyAppearanceText(TableAppearance& a, const QString& text)
{
    const QStringList parts = text.split(QStringLiteral("//"));
    bool ok = false;
    if (parts.size() > 0) {
        const int32_t v = parts[0].trimmed().toInt(&ok);
        if (ok)
            a.fore = v;
    }
    if (parts.size() > 1) {
        const int32_t v = parts[1].trimmed().toInt(&ok);
        if (ok)
            a.back = v;
    }
    if (parts.size() > 2) {
        const double v = parts[2].trimmed().toDouble(&ok);
        // Zero and negative sizes are refused like unreadable ones, since setPointSizeF() takes
        // only sizes above zero.
        if (ok && v > 0)
            a.size = v;
    }
    if (parts.size() > 3 && !parts[3].isEmpty())
        a.name = parts[3];
    takeBool(a.bold, parts, 4);
    takeBool(a.italic, parts, 5);
    takeBool(a.underline, parts, 6);
    takeBool(a.strikeOut, parts, 7);
}

QString appearanceText(const TableAppearance& a)
{
    const auto b = [](bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); };
    // Fifteen significant digits write a size such as 10.5 as 10.5, without trailing zeros.
    return QStringList{QString::number(a.fore), QString::number(a.back), QString::number(a.size, 'g', 15), a.name,
                       b(a.bold), b(a.italic), b(a.underline), b(a.strikeOut)}
        .join(QStringLiteral("//"));
}

AppearanceLabel::AppearanceLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent)
{
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    setAppearance(m_a);
}

void AppearanceLabel::setAppearance(const TableAppearance& a)
{
    m_a = a;
    // The font is built from the bare name, so nothing of the label's former font remains.
    QFont f(a.name);
    f.setPointSizeF(a.size);
    f.setBold(a.bold);
    f.setItalic(a.italic);
    f.setUnderline(a.underline);
    f.setStrikeOut(a.strikeOut);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, common::colourFromValue(a.fore));
    p.setColor(QPalette::Window, common::colourFromValue(a.back));
    setPalette(p);
}

} // namespace planbay
