#include "common/showntext.h"

#include <QFontMetrics>

namespace common {

namespace {

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

} // namespace

QString shownText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!isControl(c) || c == u'\n' || c == u'\r')
            out += c;
    return out;
}

QString shownInPlace(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (isControl(c) && c != u'\n' && c != u'\r')
            c = QChar(0x2060);
    return out;
}

QString shownLine(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        if (c == u'\r' || c == u'\n')
            out += u' ';
        else if (!isControl(c))
            out += c;
    }
    return out;
}

QString elidedLine(const QString& line, const QFontMetrics& metrics, int width)
{
    const QString elided = metrics.elidedText(line, Qt::ElideRight, width);
    if (elided == line || elided.isEmpty() || !elided.endsWith(QChar(0x2026)))
        return elided;
    qsizetype kept = elided.size() - 1;   // the characters before the "…"
    auto inNumber = [](QChar c) { return c.isDigit() || c == u'.'; };
    if (kept > 0 && kept < line.size() && inNumber(line.at(kept)) && inNumber(line.at(kept - 1)))
        while (kept > 0 && (inNumber(line.at(kept - 1)) || line.at(kept - 1) == u'-' || line.at(kept - 1) == u'+'))
            --kept;
    return line.left(kept) + QChar(0x2026);
}

} // namespace common
