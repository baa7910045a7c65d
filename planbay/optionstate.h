#pragma once
// planbay's copy of velk6's option state, the settings block velk6 starts it
// with, and what it hands back: the OptionsReturn reply and Options.dat.
//
// Settings block (character positions from 1):
//   1 to 41     one digit per switch (optionFlags 0 to 40)
//   42 to 133   schemeMethods: scheme 0 rows 0 to 22, then schemes 1, 2, 3
//   134 to 189  schemeInputs: scheme 0 rows 0 to 13, then schemes 1, 2, 3
//   after the first ","   items split at ",": 0 to 44 optionTexts, 45 the
//                         document path, 46 (trimmed) the administrator letter
// A digit "0" is false, any other digit true; a missing or non-digit
// character leaves its element false, a missing item its string empty.
#include <QString>
#include <QStringList>
#include <array>

namespace planbay {

inline constexpr int kSwitches = 41;
inline constexpr int kMethodRows = 23;
inline constexpr int kInputRows = 14;
inline constexpr int kSchemes = 4;
inline constexpr int kTexts = 45;
inline constexpr int kOptionsFileLines = kSwitches + kMethodRows * kSchemes + kInputRows * kSchemes + kTexts;

// Texts of optionTexts this program reads or writes.
enum TextIndex : int {
    textUserName = 0, textSpare1Name = 1, textSpare2Name = 2, textTitle = 4,
    textFieldNotes = 9, textAppearance0 = 10, textHistoryLimits = 15, textSummaryCalc = 16,
    textBar0 = 17, textPermissionTicks = 27, textSchemeNote = 33, textPresetRemark0 = 34,
};

struct OptionState {
    std::array<bool, kSwitches> optionFlags {};
    std::array<bool, kMethodRows * kSchemes> schemeMethods {};   // row * 4 + scheme
    std::array<bool, kInputRows * kSchemes> schemeInputs {};     // row * 4 + scheme
    QStringList optionTexts = QStringList(QList<QString>(kTexts));
    QString documentPath;
    QString adminLetter;

    static constexpr int element(int row, int scheme) { return row * kSchemes + scheme; }
    bool& method(int row, int scheme) { return schemeMethods[size_t(element(row, scheme))]; }
    bool method(int row, int scheme) const { return schemeMethods[size_t(element(row, scheme))]; }
};

OptionState parseSettingsBlock(const QString& block);

// Chr(1) + the 189 digits + "," + optionTexts 0 to 44 each followed by ",".
QString optionsReturn(const OptionState& state);
// Chr(2) + "0".
QString toolClosed();

// The 234 items of Options.dat: switches, methods and inputs as
// "True"/"False" (scheme outer, row inner; row 0 of every scheme "False"),
// then optionTexts 0 to 44.
QStringList optionsFileItems(const OptionState& state);

} // namespace planbay
