#include "common/passwordkeys.h"

#include "platform/text/clock.h"
#include "platform/text/gbk.h"
#include "platform/text/vberror.h"
#include "platform/winui/settings.h"

namespace common::passwords {
namespace {

constexpr int kFirstClear = 0x20;     // blank
constexpr int kFirstScrambled = 0x21; // '!'
constexpr int kRange = 95;            // printable ASCII codes

KeyDigits keyFromSetting(const char* key, const char* fallback)
{
    const QString stored = winui::settings::getSetting(QString::fromLatin1(kSettingsApp),
                                                       QString::fromLatin1(kSettingsSection),
                                                       QString::fromLatin1(key));
    if (auto digits = parseKeyDigits(stored))
        return *digits;
    return *parseKeyDigits(QString::fromLatin1(fallback));
}

// The code page 936 code of one character, as the record keeps it: a
// character below U+0100 stands for its byte.
int codeOf(QChar c)
{
    if (c.unicode() < 0x100)
        return c.unicode();
    try {
        return text::asc(QString(c));
    } catch (const text::VbError&) {
        return c.unicode();
    }
}

QString charOf(int code)
{
    if (code >= 0 && code < 0x100)
        return QString(QChar(code));
    try {
        return text::chr(code);
    } catch (const text::VbError&) {
        return QStringLiteral("?");
    }
}

int documentShift(const KeyDigits& key, int keyIndex, int position)
{
    return (key[static_cast<size_t>((keyIndex + position) % 10)] * 7 + keyIndex * 3 + position) % kRange;
}

QString stripMarks(QString field)
{
    while (field.size() >= 2 && field[0] == QChar(2) && (field[1] == u'P' || field[1] == u'M'))
        field.remove(0, 2);
    return field;
}

} // namespace

std::optional<KeyDigits> parseKeyDigits(const QString& text)
{
    if (text.size() != 10)
        return std::nullopt;
    KeyDigits digits{};
    for (int i = 0; i < 10; ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        digits[static_cast<size_t>(i)] = c.unicode() - u'0';
    }
    return digits;
}

KeyDigits userPasswordKey() { return keyFromSetting("userPasswordKey", kDefaultUserKey); }
KeyDigits documentPasswordKey() { return keyFromSetting("documentPasswordKey", kDefaultDocumentKey); }

QString scrambleUserPassword(const QString& clear, const KeyDigits& key)
{
    QString out;
    for (int i = 0; i < clear.size() && i < 10; ++i)
        out += charOf(codeOf(clear[i]) + key[static_cast<size_t>(i)]);
    return out;
}

QString unscrambleUserPassword(const QString& stored, const KeyDigits& key)
{
    QString out;
    for (int i = 0; i < stored.size() && i < 10; ++i) {
        const int code = codeOf(stored[i]) - key[static_cast<size_t>(i)];
        // A scrambled byte below its digit cannot come from a stored password.
        if (stored[i].unicode() < 0x100 && code < 0)
            return {};
        out += charOf(code);
    }
    return out;
}

QString noPasswordField() { return QString(kPasswordFieldLength, u' '); }
QString adminVerifyMark() { return QString(QChar(2)) + u'P'; }
QString adminChangeMark() { return QString(QChar(2)) + u'M'; }
QString cancelledOpeningMark() { return QStringLiteral("☆★取消文档★☆"); }

bool isDocumentPasswordChar(QChar c)
{
    return c.unicode() >= kFirstClear && c.unicode() < kFirstClear + kRange;
}

std::optional<QString> scrambleDocumentPassword(const QString& clear, int keyIndex)
{
    if (clear.isEmpty() || clear.size() > kMaxDocumentPassword || keyIndex < 0 || keyIndex > 9)
        return std::nullopt;
    const KeyDigits key = documentPasswordKey();
    QString field(kPasswordFieldLength - 1 - clear.size(), QChar(0));
    for (int i = 0; i < clear.size(); ++i) {
        if (!isDocumentPasswordChar(clear[i]))
            return std::nullopt;
        const int c = clear[i].unicode() - kFirstClear;
        field += QChar(kFirstScrambled + (c + documentShift(key, keyIndex, i)) % kRange);
    }
    field += QChar(u'0' + keyIndex);
    return field;
}

int documentKeyFromClock() { return text::clock::now().time().second() % 10; }

QString unscrambleDocumentPassword(const QString& field)
{
    QString s = stripMarks(field).trimmed();
    s.remove(QChar(0));
    if (s.isEmpty())
        return {};
    const QChar keyChar = s.back();
    if (keyChar < u'0' || keyChar > u'9')
        return {};
    const int keyIndex = keyChar.unicode() - u'0';
    s.chop(1);
    if (s.size() > kMaxDocumentPassword)
        return {};
    const KeyDigits key = documentPasswordKey();
    QString clear;
    for (int i = 0; i < s.size(); ++i) {
        const int code = s[i].unicode() - kFirstScrambled;
        if (code < 0 || code >= kRange)
            return {};
        clear += QChar(kFirstClear + (code - documentShift(key, keyIndex, i) + kRange) % kRange);
    }
    return clear;
}

bool fieldAsksPassword(const QString& field)
{
    const QString f = stripMarks(field);
    return f.size() >= kPasswordFieldLength && f[kPasswordFieldLength - 1] != u' ';
}

} // namespace common::passwords
