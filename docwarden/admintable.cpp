/*
 * Turns a document's administrator text into an array of fields, answers code checks against it,
 * edits it and joins it back into text. Codes sit XORed with the key in field 0, so whatever reads
 * or writes a code goes through that key, and replacing the key means rewriting all 26 code
 * fields. Edits stay in the object until toText is called.
 */
#include "docwarden/admintable.h"

#include "common/passwordkeys.h"
#include "platform/text/vbconv.h"
#include "platform/winui/settings.h"

namespace docwarden {

namespace {

const QChar kSeparator(4);

} // namespace

qint32 defaultAdministratorCode()
{
    const QString stored = winui::settings::getSetting(QString::fromLatin1(common::passwords::kSettingsApp),
                                                       QString::fromLatin1(common::passwords::kSettingsSection),
                                                       QString::fromLatin1(kDefaultCodeKey));
    // An empty or unacceptable setting falls through to the built-in code.
    if (!stored.isEmpty())
        if (const std::optional<qint32> code = acceptedCode(stored))
            return *code;
    return kBuiltInDefaultCode;
}

std::optional<qint32> acceptedCode(const QString& typed)
{
    const std::optional<double> value = text::parseNumber(typed);
    // The range is tested before rounding, so 99999999.5 is refused and cannot round up to nine
    // digits; 12345678.5 passes and becomes 12345678.
    if (!value || *value < kLowestCode || *value > kHighestCode)
        return std::nullopt;
    return static_cast<qint32>(text::roundEven(*value));
}

bool acceptableName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

qint32 clockKey(const QTime& time)
{
    const QString s = QString::number(time.second());
    const QString m = QString::number(time.minute());
    const QString h = QString::number(time.hour());
    // At 09:05:07 the parts 7, 5, 9 give 75975975; at 10:20:30 the cut falls inside the pattern
    // and gives 30201030. Midnight gives 0.
    return (s + m + h + s + m + h + s + m).left(8).toInt();
}

AdminTable::AdminTable() = default;

AdminTable AdminTable::fromText(const QString& text)
{
    AdminTable t;
    const QStringList pieces = text.split(kSeparator);
    for (int i = 0; i < kAdminFields && i < pieces.size(); ++i)
        t.m_fields[size_t(i)] = pieces[i];
    return t;
}

AdminTable AdminTable::defaults()
{
    AdminTable t;
    t.m_fields[0] = QStringLiteral("0");
    // Key 0 leaves a code unchanged by the XOR, so A's field is the code's own digits.
    t.m_fields[1] = QString::number(defaultAdministratorCode());
    t.m_fields[27] = QStringLiteral("Administrator");
    return t;
}

QString AdminTable::toText() const
{
    QString text;
    for (int i = 0; i < kAdminFields; ++i) {
        if (i > 0)
            text += kSeparator;
        text += m_fields[size_t(i)];
    }
    return text;
}

qint32 AdminTable::number(int i) const
{
    // An empty field counts as 0.
    return text::clng(text::val(m_fields[size_t(i)]));
}

int AdminTable::letterNumber(QChar letter)
{
    const ushort c = letter.unicode();
    return c >= 'A' && c <= 'Z' ? int(c) - 64 : 0;
}

QString AdminTable::name(QChar letter) const
{
    const int n = letterNumber(letter);
    return n > 0 ? m_fields[size_t(n + 26)] : QString();
}

QList<Administrator> AdminTable::administrators() const
{
    QList<Administrator> out;
    // Field 27 + 38 is 65, the character A; field 52 gives 90, Z.
    for (int i = 27; i <= 52; ++i)
        if (!m_fields[size_t(i)].isEmpty())
            out.append({QChar(ushort(i + 38)), m_fields[size_t(i)]});
    return out;
}

bool AdminTable::verify(QChar letter, const QString& typed) const
{
    const int n = letterNumber(letter);
    if (n == 0)
        return false;
    // XOR with the same key undoes the scrambling: key 5 and stored 6 give code 3.
    const qint32 expected = number(n) ^ number(0);
    // A typed text beyond the range of a number is a wrong code like any other.
    return text::valInRange(typed) == double(expected);
}

void AdminTable::changeCode(QChar letter, qint32 code, const QString& newName, qint32 newKey)
{
    const int n = letterNumber(letter);
    if (n == 0)
        return;
    // Unscramble all 26 with the old key before anything is stored, so a
    // failure leaves the table as it was.
    const qint32 oldKey = number(0);
    std::array<qint32, 27> codes {};
    for (int i = 1; i <= 26; ++i)
        codes[size_t(i)] = number(i) ^ oldKey;
    m_fields[0] = QString::number(newKey);
    // A letter whose code was never set is rewritten too: its empty field becomes old key XOR new
    // key, which still unscrambles to 0.
    for (int i = 1; i <= 26; ++i)
        m_fields[size_t(i)] = QString::number(codes[size_t(i)] ^ newKey);
    // Must follow the loop, which would otherwise put the letter's old code back.
    m_fields[size_t(n)] = QString::number(newKey ^ code);
    m_fields[size_t(n + 26)] = newName;
}

void AdminTable::create(QChar letter, const QString& newName, qint32 defaultCode)
{
    const int n = letterNumber(letter);
    if (n == 0)
        return;
    // Keeping the present key leaves the other letters' stored codes valid.
    const qint32 key = number(0);
    m_fields[size_t(n + 26)] = newName;
    m_fields[size_t(n)] = QString::number(key ^ defaultCode);
}

void AdminTable::remove(QChar letter)
{
    const int n = letterNumber(letter);
    // Clearing the name alone ends the administrator's existence; the code field stays until
    // create or changeCode overwrites it.
    if (n > 0)
        m_fields[size_t(n + 26)].clear();
}

} // namespace docwarden
