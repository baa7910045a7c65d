#include "velk6/documents/headertext.h"

#include <QStringList>

namespace documents {

namespace {

constexpr int kSwitches = 23;
constexpr QChar kNul = u'\0';

int firstText(int formatVersion) { return formatVersion > 2 ? 6 : 7; }

} // namespace

void readHeaderText(const QString& header, int formatVersion, DocumentSettings& s)
{
    for (int k = 1; k <= kSwitches && k <= header.size(); ++k)
        s.flags[k] = header[k - 1] == u'1';
    s.texts[6].clear();

    // Only fields closed by their NUL count; the rest keeps its values.
    QStringList fields = header.mid(kSwitches).split(kNul);
    fields.removeLast();
    int next = 0;
    auto take = [&](QString& target) {
        if (next < fields.size())
            target = fields[next];
        ++next;
    };
    auto skip = [&] { ++next; };

    for (int k = firstText(formatVersion); k <= 14; ++k)
        take(s.texts[k]);
    if (!s.texts[8].contains(QChar(4)))
        s.texts[8].clear();
    skip();
    skip();
    for (int k = 22; k <= 26; ++k)
        take(s.texts[k]);
    for (int k = 27; k <= 31; ++k)
        skip();
    for (int k = 45; k <= 65; ++k)
        take(s.texts[k]);
    s.texts[45].replace(u'，', u',');
}

QString headerText(const DocumentSettings& s, int formatVersion)
{
    QString h;
    for (int k = 1; k <= kSwitches; ++k)
        h += s.flags[k] ? u'1' : u'0';
    for (int k = firstText(formatVersion); k <= 14; ++k)
        h += s.texts[k] + kNul;
    h += kNul;
    h += kNul;
    for (int k = 22; k <= 31; ++k)
        h += s.texts[k] + kNul;
    for (int k = 45; k <= 65; ++k)
        h += s.texts[k] + kNul;
    return h;
}

} // namespace documents
