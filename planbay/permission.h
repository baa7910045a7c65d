#pragma once
// The permission password: its record in d0.dll, the steps of the change
// dialog and the colour run of the two password dialogs' surface.
//
// d0.dll (byte positions from 1; integers little-endian):
//   1 to 10   the scrambled password, one byte per character
//   12 to 15  its length n (0 to 10), signed 32-bit
//   27 to 28  tick 6 "6.打开本软件" (ask at velk6's start), signed 16-bit
// velk6 refuses to start with a d0.dll under 1,000 bytes, so a file made here
// is 1,000 bytes of zeros, and a shorter one is padded with zeros when it is
// written; a longer file keeps its length and every byte not named above.
#include "common/passwordkeys.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

namespace planbay {

inline constexpr int kRecordMinimum = 1000;
inline constexpr int kMaxPassword = 10;

struct RecordRead {
    QString userPasswordText;   // the first n characters, one per byte
    bool readable = true;       // false: the file exists but cannot be read
    QString error;
};
// Reads the record; a missing file is made (1,000 zero bytes) and gives no
// password.
RecordRead readPermissionRecord(const QString& path);
// Patches the record through a file beside it and a rename. False with the
// system's reason when it cannot be read or written; the file is then as it was.
bool writePermissionRecord(const QString& path, const QString& userPasswordText, bool askAtStart,
                           QString* error = nullptr);

// A character the change dialog accepts: printable ASCII, so that every
// scrambled code fits in one byte of the record.
bool isPasswordChar(QChar c);

// Form2, the change dialog, as a step machine keyed by its prompt.
class PasswordChange {
public:
    PasswordChange(const QString& userPasswordText, const common::passwords::KeyDigits& key);
    const QString& prompt() const { return m_prompt; }
    // "确定" with the text taken from the box. True when the dialog closes
    // with a new password (newPasswordText() then holds it, scrambled).
    bool confirm(const QString& entry);
    const QString& newPasswordText() const { return m_newText; }

    static QString oldPrompt();
    static QString newPrompt();

private:
    common::passwords::KeyDigits m_key;
    QString m_prompt, m_candidate, m_newText;
};

// The gradient drawn on the password dialogs' surface at every tick: bands
// from white at the top to a base colour at the bottom, the base colour
// running through nine phases of rising and falling level.
struct PromptColourState {
    int level = 0, direction = 0, phase = 0;
};
struct PromptBand {
    int y = 0;          // twips; the band fills (-1, y - 1) to (width, y + 2)
    QColor colour;
};
// Base colour of a phase at a level (before the white is added).
QColor promptBaseColour(int phase, int level);
// One tick: the bands for a surface of heightTwips (already rounded), and
// the state moved on.
QList<PromptBand> drawPrompt(PromptColourState& state, int heightTwips);

} // namespace planbay
