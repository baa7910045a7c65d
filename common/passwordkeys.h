#pragma once
// The two password scrambles of the system, shared by velk6 and planbay.
//
// User (permission) password. d0.dll keeps it at bytes 1 to 10, one byte per
// character; velk6 and planbay hold those bytes as text with one character
// per byte (QString::fromLatin1 of the bytes). Character i (from 1) of the
// clear password becomes the character whose code page 936 code is the clear
// character's code plus digit i - 1 of userPasswordKey; unscrambling
// subtracts the same digit. A scrambled code from 0 to 255 is held as the
// character of that byte.
//
// Document password field. Eight one-byte characters as the container keeps
// them: NUL padding, one scrambled character per password character (1 to 7)
// and a key character '0' to '9' chosen from the clock. A field of eight
// blanks means no password. Clear characters are the printable ASCII
// characters (blank to '~'); each is rotated within 95 codes onto '!' ..
// DEL, by a shift that follows the key and the position, so no scrambled
// character is a NUL or a blank (readers strip both from the field's ends).
//
// Both key strings are settings (application "velkX", section "passwords",
// keys "userPasswordKey" and "documentPasswordKey"), each ten decimal digits;
// a missing or malformed value gives the built-in default. velk6 and planbay
// must read the same values.
#include <QString>
#include <array>
#include <optional>

namespace common::passwords {

using KeyDigits = std::array<int, 10>;

inline constexpr char kSettingsApp[] = "velkX";
inline constexpr char kSettingsSection[] = "passwords";
inline constexpr char kDefaultUserKey[] = "7391628405";
inline constexpr char kDefaultDocumentKey[] = "4817290365";

// The digits from the settings store (or the default when the stored text is
// not exactly ten digits).
KeyDigits userPasswordKey();
KeyDigits documentPasswordKey();
// Parses ten digits; nullopt for anything else.
std::optional<KeyDigits> parseKeyDigits(const QString& text);

// ---- user (permission) password -----------------------------------------
// At most the first ten characters are scrambled or unscrambled.
QString scrambleUserPassword(const QString& clear, const KeyDigits& key = userPasswordKey());
QString unscrambleUserPassword(const QString& stored, const KeyDigits& key = userPasswordKey());

// ---- document password field -------------------------------------------
inline constexpr int kPasswordFieldLength = 8;
inline constexpr int kMaxDocumentPassword = 7;
QString noPasswordField();                              // eight blanks
// Chr(2) + "P" / Chr(2) + "M": kept in front of the field in memory while an
// administrator route is pending.
QString adminVerifyMark();
QString adminChangeMark();
// The text that marks a cancelled password prompt until the opening reads it.
QString cancelledOpeningMark();

// A character a document password may hold (printable ASCII).
bool isDocumentPasswordChar(QChar c);
// The field for clear (1 to 7 allowed characters) with key index 0..9;
// nullopt when clear is empty, too long or holds another character.
std::optional<QString> scrambleDocumentPassword(const QString& clear, int keyIndex);
// Key index from the clock: the current second's last digit.
int documentKeyFromClock();
// The clear password of a field (marks, blanks at both ends and NULs
// removed); "" for a field without password or one that does not unscramble.
QString unscrambleDocumentPassword(const QString& field);
// The container asks for a password when the eighth character is not a blank
// (after a mark, when one is in front).
bool fieldAsksPassword(const QString& field);

} // namespace common::passwords
