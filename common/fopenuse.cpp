/*
 * Turns the shared list's GBK bytes into lines and fields, and back into bytes. Reading goes
 * through the locked file, then decodeSharedLines, then a split at Chr(1). workingCopyFor searches
 * the resulting fields and checks each candidate on disk.
 */
#include "common/fopenuse.h"

#include "platform/text/gbk.h"
#include "platform/text/lockedfile.h"
#include "platform/winui/programfolder.h"

#include <QFile>

namespace common {

QString fopenUsePath() { return winui::programFile(QStringLiteral("fopen.use")); }

QList<QStringList> readOpenDocLines()
{
    QList<QStringList> out;
    const text::lockedfile::Content c = text::lockedfile::read(fopenUsePath());
    for (const QString& line : decodeSharedLines(c.bytes))
        out << line.split(QChar(1));
    return out;
}

QStringList decodeSharedLines(const QByteArray& bytes, bool* garbled)
{
    const text::GbkDecoded d = text::decodeGbk(bytes);
    if (garbled)
        *garbled = d.badSequences > 0 || bytes.contains('\0');
    QStringList lines;
    QString line;
    const QString& t = d.text;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == u'\r') {
            lines << line;
            line.clear();
            // CR LF is one line end; a lone LF stays in the text.
            if (i + 1 < t.size() && t[i + 1] == u'\n')
                ++i;
        } else {
            line += t[i];
        }
    }
    // An unended last line is kept, while a final CR LF adds no empty one.
    if (!line.isEmpty())
        lines << line;
    return lines;
}

QByteArray encodeSharedLines(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines)
        out += text::toGbk(l) + "\r\n";
    return out;
}

std::optional<QString> workingCopyFor(const QList<QStringList>& lines, const QString& documentPath,
                                      const QString& programFolder)
{
    const auto exists = [&](const QString& name) {
        return !name.isEmpty() && QFile::exists(programFolder + u'/' + name);
    };
    // The exact lock path is sought through all lines, even past an empty one, before any other
    // document's copy is considered.
    if (!documentPath.isEmpty()) {
        const QString lockPath = documentPath + QStringLiteral(".ing");
        for (const QStringList& parts : lines)
            if (parts.size() >= 2 && parts[0] == lockPath && exists(parts[1]))
                return parts[1];
    }
    for (const QStringList& parts : lines) {
        // A line of separators alone also counts as empty and ends this second search.
        if (parts.join(QString()).isEmpty())
            break;
        if (parts.size() >= 2 && exists(parts[1]))
            return parts[1];
    }
    return std::nullopt;
}

} // namespace common
