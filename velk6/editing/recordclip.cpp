/*
 * Turns records into clipboard text and clipboard text back into cells. Both writers render values
 * through valueText; clipLines only splits, leaving the meaning of the cells to its caller.
 */
#include "velk6/editing/recordclip.h"

namespace editing {

namespace {
QString valueText(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
} // namespace

WholeRowText wholeRowText(const QList<ClipRun>& runs)
{
    QString all;
    qsizetype records = 0;
    for (const ClipRun& run : runs) {
        // Two runs holding a and b build LF a CR LF b CR. With both ends cut and CR turned into
        // LF, a LF LF b remains, and the last replace closes that gap, so runs join like
        // neighbouring records.
        all += u'\n';
        for (const QVariantList& record : run) {
            for (qsizetype i = 0; i < record.size(); ++i) {
                if (i > 0)
                    all += u'\t';
                all += valueText(record[i]);
            }
            all += u'\r';
            ++records;
        }
    }
    WholeRowText out;
    // Counted before CR becomes LF, after which record ends and breaks inside values look alike.
    out.surplusBreaks = all.count(u'\r') > records + runs.size() - 1;
    // The leading LF of the first run and the CR after the last record go.
    all = all.mid(1, all.size() - 2);
    all.replace(u'\r', u'\n');
    all.replace(QStringLiteral("\n\n"), QStringLiteral("\n"));
    out.text = all;
    return out;
}

QString cellText(const QList<QVariantList>& rows)
{
    QString out;
    for (const QVariantList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            const QString v = valueText(row[i]);
            out += v;
            if (i + 1 < row.size())
                out += u'\t';
            else if (v.isEmpty())
                out += u' ';
        }
        out += u'\n';
    }
    out.chop(1);
    return out;
}

QList<QStringList> clipLines(QString text)
{
    if (text.endsWith(u'\n'))
        text.chop(1);
    QList<QStringList> lines;
    // An empty text still yields one line with one empty cell, because split() keeps empty parts.
    for (const QString& line : text.split(u'\n'))
        lines << line.split(u'\t');
    return lines;
}

} // namespace editing
