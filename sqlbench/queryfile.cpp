/*
 * Saved queries travel between a list in memory and the bytes of one file. Both writeQueryFile and
 * queryFileBytes build their lines in writerFor, so a saved file and the bytes made in memory
 * follow the same rules; readQueryFile hands the whole file to parseQueryFile. storedText and
 * restoredText keep a text of several lines on one line.
 */
#include "sqlbench/queryfile.h"

#include "platform/text/seqfile.h"

#include <QFile>

namespace sqlbench {

namespace {

const QChar kBreak(23);

} // namespace

QString queryFilePath(const QString& programFolder)
{
    return programFolder + QStringLiteral("/sqlbench.dat");
}

QString storedText(const QString& text)
{
    QString line = text;
    // The pair goes first: taken singly, the CR and LF of one break would become two.
    line.replace(QStringLiteral("\r\n"), QString(kBreak));
    line.replace(u'\r', kBreak);
    line.replace(u'\n', kBreak);
    return line;
}

QString restoredText(const QString& line)
{
    QString text = line;
    // Each break returns as LF, even one typed as CR LF.
    text.replace(kBreak, u'\n');
    return text;
}

QList<SavedQuery> parseQueryFile(const QByteArray& bytes)
{
    QList<SavedQuery> queries;
    text::SeqReader reader(bytes);
    while (!reader.atEnd()) {
        SavedQuery q;
        q.name = restoredText(reader.lineInput());
        if (!reader.atEnd())
            q.text = restoredText(reader.lineInput());
        queries.append(q);
    }
    return queries;
}

namespace {

text::SeqWriter writerFor(const QList<SavedQuery>& queries)
{
    text::SeqWriter out;
    for (const SavedQuery& q : queries) {
        if (q.text.isEmpty())
            continue;
        out.printLine(storedText(q.name));
        out.printLine(storedText(q.text));
    }
    return out;
}

} // namespace

QByteArray queryFileBytes(const QList<SavedQuery>& queries)
{
    return writerFor(queries).bytes();
}

QList<SavedQuery> readQueryFile(const QString& path)
{
    {
        QFile f(path);
        // NewOnly fails if the file has appeared since the test, so its contents are never
        // truncated.
        if (!f.exists() && f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            f.close();
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return parseQueryFile(f.readAll());
}

bool writeQueryFile(const QString& path, const QList<SavedQuery>& queries, QString* error)
{
    return writerFor(queries).save(path, error);
}

} // namespace sqlbench
