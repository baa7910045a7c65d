#include "velk6/computation/functiontable.h"

namespace computation {

namespace {

const QString kSeparator = QStringLiteral("\x01\x02");

bool digit(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

QString FunctionEntry::withoutDescription() const
{
    return QLatin1Char('{') + itemDigits(item) + reference() + formula;
}

QStringList tablePieces(const QString& table)
{
    QStringList pieces = table.split(u'}');
    pieces.removeLast();   // the text after the last "}" (all of it when there is none)
    return pieces;
}

FunctionEntry parseEntry(const QString& piece)
{
    FunctionEntry e;
    e.text = piece;
    if (piece.size() >= 3 && digit(piece[1]) && digit(piece[2]))
        e.item = piece.mid(1, 2).toInt();
    const qsizetype eq = piece.indexOf(u'=');
    const QString head = eq < 0 ? piece : piece.left(eq);
    if (eq >= 0)
        e.formula = piece.mid(eq);
    const qsizetype open = head.indexOf(u'[');
    if (open >= 0) {
        qsizetype close = head.indexOf(u']', open);
        if (close < 0)
            close = head.size();
        const QString part = head.mid(open + 1, close - open - 1);
        const qsizetype sep = part.indexOf(kSeparator);
        e.hasSeparator = sep >= 0;
        e.name = sep < 0 ? part : part.left(sep);
        if (sep >= 0)
            e.description = part.mid(sep + kSeparator.size());
    }
    return e;
}

QList<FunctionEntry> tableEntries(const QString& table)
{
    QList<FunctionEntry> out;
    for (const QString& piece : tablePieces(table))
        out << parseEntry(piece);
    return out;
}

const FunctionEntry* findByName(const QList<FunctionEntry>& entries, const QString& name)
{
    for (const FunctionEntry& e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

QString itemDigits(int item)
{
    return QStringLiteral("%1").arg(item, 2, 10, QLatin1Char('0'));
}

QString cleanTable(const QString& table, int lastItem)
{
    QString out;
    for (const QString& piece : tablePieces(table)) {
        const qsizetype eq = piece.indexOf(u'=');
        if (eq < 0 || eq == piece.size() - 1)
            continue;   // damaged (no formula) or an empty formula
        const FunctionEntry e = parseEntry(piece);
        if (e.item == 0 || e.item > lastItem)
            continue;
        out += piece + QLatin1Char('}');
    }
    return out;
}

// For i from the last entry down to the second: the nearest earlier entry
// whose text holds the key of entry i ("[" + name, a plain substring test)
// moves to place i, the entries between move one place towards the front;
// this repeats for place i at most m + 1 times, so a table holding a cycle
// still ends.
QString orderTable(const QString& cleaned)
{
    QList<FunctionEntry> entries = tableEntries(cleaned);
    const qsizetype m = entries.size() - 1;
    for (qsizetype i = m; i >= 1; --i) {
        for (qsizetype round = 0; round <= m; ++round) {
            const QString key = entries[i].key();
            qsizetype v = i - 1;
            while (v >= 0 && !entries[v].text.contains(key))
                --v;
            if (v < 0)
                break;
            entries.move(v, i);
        }
    }
    QString out;
    for (const FunctionEntry& e : entries)
        out += e.text + QLatin1Char('}');
    return out;
}

QString storeEntry(const QString& table, int item, const QString& namePart, const QString& formula)
{
    const QString nn = QLatin1Char('{') + itemDigits(item);
    const qsizetype p = table.indexOf(nn);
    if (p < 0)
        return table + nn + namePart + formula + QLatin1Char('}');
    const qsizetype close = table.indexOf(u'}', p);
    const QString rest = close < 0 ? QStringLiteral("}") : table.mid(close);
    return table.left(p + nn.size()) + namePart + formula + rest;
}

QString stripFunctionMarks(QString text)
{
    for (const QChar c : {u'{', u'}', u'[', u']', u'='})
        text.remove(c);
    return text;
}

QString trimBlanks(const QString& text)
{
    qsizetype a = 0;
    qsizetype b = text.size();
    while (a < b && text[a] == u' ')
        ++a;
    while (b > a && text[b - 1] == u' ')
        --b;
    return text.mid(a, b - a);
}

} // namespace computation
