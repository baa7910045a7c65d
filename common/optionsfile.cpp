#include "common/optionsfile.h"

#include "platform/text/gbk.h"
#include "platform/text/seqfile.h"
#include "platform/text/vbconv.h"

#include <QFile>

namespace common {

namespace {
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}
bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}
} // namespace

QString optionsFileItem(const QString& text)
{
    const bool needsQuotes = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('\r'))
        || text.contains(QLatin1Char('\n')) || (!text.isEmpty() && (isBlank(text.front()) || isBlank(text.back())))
        || text.startsWith(QLatin1Char('"'));
    if (!needsQuotes)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray optionsFileBytes(const QStringList& items)
{
    QString all;
    for (const QString& item : items) {
        all += optionsFileItem(item);
        all += QStringLiteral("\r\n");
    }
    return text::toGbk(all);
}

OptionsItemReader::OptionsItemReader(const QByteArray& gbkBytes) : m_text(text::fromGbk(gbkBytes)) {}

bool OptionsItemReader::atEnd() const
{
    return m_pos >= m_text.size();
}

// Moves past the delimiter that ends an item: a comma, CR LF, a lone CR or LF.
static void skipDelimiter(const QString& t, qsizetype& pos)
{
    if (pos >= t.size())
        return;
    if (t[pos] == QLatin1Char(',')) {
        ++pos;
    } else if (t[pos] == QLatin1Char('\r')) {
        ++pos;
        if (pos < t.size() && t[pos] == QLatin1Char('\n'))
            ++pos;
    } else if (t[pos] == QLatin1Char('\n')) {
        ++pos;
    }
}

QString OptionsItemReader::next()
{
    const QString& t = m_text;
    qsizetype& pos = m_pos;
    while (pos < t.size() && isBlank(t[pos]))
        ++pos;
    QString item;
    if (pos < t.size() && t[pos] == QLatin1Char('"')) {
        ++pos;
        for (;;) {
            const qsizetype quote = t.indexOf(QLatin1Char('"'), pos);
            if (quote < 0) {
                item += t.mid(pos);
                pos = t.size();
                return item;
            }
            item += t.mid(pos, quote - pos);
            pos = quote + 1;
            if (pos < t.size() && t[pos] == QLatin1Char('"')) {
                item += QLatin1Char('"');
                ++pos;
                continue;
            }
            break;
        }
        while (pos < t.size() && t[pos] != QLatin1Char(',') && !isLineEnd(t[pos]))
            ++pos;
    } else {
        const qsizetype start = pos;
        while (pos < t.size() && t[pos] != QLatin1Char(',') && !isLineEnd(t[pos]))
            ++pos;
        item = t.mid(start, pos - start);
        while (!item.isEmpty() && isBlank(item.back()))
            item.chop(1);
    }
    skipDelimiter(t, pos);
    return item;
}

std::optional<QStringList> readOptionsFile(const QString& path, int maxItems)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    OptionsItemReader reader(file.readAll());
    QStringList items;
    while (!reader.atEnd() && (maxItems < 0 || items.size() < maxItems))
        items << reader.next();
    return items;
}

QStringList firstRunOptionItems(const QByteArray& shippedBytes, const QDateTime& now)
{
    const QString stamp = now.toString(QStringLiteral("yyMMddHHmmss"));
    QStringList items;
    OptionsItemReader reader(shippedBytes);
    while (!reader.atEnd()) {
        QString item = reader.next();
        if (item == QLatin1String("user"))
            item += stamp;
        items << item;
    }
    return items;
}

bool writeOptionsFile(const QString& path, const QStringList& items, QString* error)
{
    return text::replaceFileAtomically(path, optionsFileBytes(items), error);
}

std::optional<bool> optionSwitchValue(const QString& item)
{
    if (item.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (item.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (const std::optional<double> n = text::parseNumber(item))
        return *n != 0;
    return std::nullopt;
}

} // namespace common
