#pragma once
// English in a text a user reads: the Latin words of three letters or more
// that remain once the given paths and every absolute path (which may hold
// any letters) are taken out; the product's name VELK is no English. A box or a dialog-log line that a test expects in Chinese must give
// an empty list.
#include "common/msgbox.h"
#include "platform/text/gbk.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace testsupport {

inline QStringList englishWords(QString text, const QStringList& paths = {})
{
    for (const QString& p : paths)
        text.remove(p);
    static const QRegularExpression path(QStringLiteral("/[^\\s'\"“”（）()]*"));
    text.remove(path);
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    QStringList words;
    for (auto it = word.globalMatch(text); it.hasNext();)
        // the system's own texts name the record file and the spreadsheet
        if (const QString w = it.next().captured(); w != QLatin1String("VELK") && w != QLatin1String("Excel"))
            words << w;
    return words;
}

// The lines of the dialog log 对话记录.txt that begin with label.
inline QStringList dialogLogLines(const QString& label)
{
    QFile f(common::dialogLogPath());
    QStringList found;
    if (!f.open(QIODevice::ReadOnly))
        return found;
    for (const QString& line : text::fromGbk(f.readAll()).split(QStringLiteral("\r\n")))
        if (line.startsWith(label))
            found << line;
    return found;
}

} // namespace testsupport
