#pragma once
// documentAdministrators: a document's administrators A to Z in one line of
// text, 53 fields joined by Chr(4):
//
//   field 0        scrambleKey, a whole number of at most eight digits
//   fields 1..26   the codes of A..Z, each stored as code XOR scrambleKey in
//                  decimal (empty for a letter whose code was never set)
//   fields 27..52  the names of A..Z; an administrator exists exactly when
//                  its name is not empty
//
// velk6 keeps the text with the document and hands it over whole; docwarden
// reads it, changes it in memory and sends it back in its reply. Documents
// hold codes in this stored form, so the form never changes.
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>
#include <optional>

namespace docwarden {

inline constexpr int kAdminFields = 53;

// The code a new administrator logs in with: a setting (application
// "velkX", section "passwords", key "defaultAdministratorCode") whose
// default is the value documents were always made with.
inline constexpr char kDefaultCodeKey[] = "defaultAdministratorCode";
inline constexpr qint32 kBuiltInDefaultCode = 73920561;
qint32 defaultAdministratorCode();

// A code is eight digits not starting with 0.
inline constexpr qint32 kLowestCode = 10000000;
inline constexpr qint32 kHighestCode = 99999999;

// A typed code as kept (its value rounded, halves to even), or nullopt when
// the text is no number or lies outside the code range.
std::optional<qint32> acceptedCode(const QString& typed);

// A name is refused when empty or holding a control character (Chr(4) would
// add a field to the table).
bool acceptableName(const QString& name);

// The key taken from the time of a change: seconds, minutes and hours, each
// without a leading zero, in the pattern s m h s m h s m, cut to eight
// characters.
qint32 clockKey(const QTime& time);

struct Administrator {
    QChar letter;
    QString name;
};

class AdminTable {
public:
    AdminTable();   // 53 empty fields: nobody exists
    // Splits at every Chr(4); pads with empty fields or drops those beyond 53.
    static AdminTable fromText(const QString& text);
    // The table used when a document has none.
    static AdminTable defaults();
    QString toText() const;

    const QString& field(int i) const { return m_fields[size_t(i)]; }
    // A field read as a number: Val of its text rounded to a whole number,
    // as a 32-bit integer (raises text::VbError 6 beyond that range).
    qint32 number(int i) const;

    static int letterNumber(QChar letter);   // A = 1 .. Z = 26, 0 for anything else
    QString name(QChar letter) const;
    bool exists(QChar letter) const { return !name(letter).isEmpty(); }
    QList<Administrator> administrators() const;   // in letter order

    // Whether the typed text is the code of the letter.
    bool verify(QChar letter, const QString& typed) const;
    // Every code unscrambled with the old key and scrambled with newKey;
    // the letter gets code and name.
    void changeCode(QChar letter, qint32 code, const QString& name, qint32 newKey);
    // The name, and the default code under the present key.
    void create(QChar letter, const QString& name, qint32 defaultCode = defaultAdministratorCode());
    void remove(QChar letter);

private:
    std::array<QString, kAdminFields> m_fields;
};

} // namespace docwarden
