#include "velk6/documents/sharedtextfile.h"

#include "text/gbk.h"

namespace documents::sharedfile {

QStringList decodeLines(const QByteArray& bytes, bool* garbled)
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
            if (i + 1 < t.size() && t[i + 1] == u'\n')
                ++i;
        } else {
            line += t[i];
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

QByteArray encodeLines(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines)
        out += text::toGbk(l) + "\r\n";
    return out;
}

} // namespace documents::sharedfile
