#pragma once
// Compound input of the edit box: an ullage reading for 液位_m ("10-0.128"),
// water layers for 明水高_m ("0.1-0.15/0.2-0.25") and point temperatures for
// 油温_℃ ("1/0/-0.4") become the field's value and a note in 备注; and the
// live explanations the box shows while they are typed.
#include <QColor>
#include <QString>
#include <optional>

namespace velk6::entrycells {

struct CompoundValue {
    QString value;   // written to the field
    QString note;    // appended to 备注
};

// The conversion on confirmation. referenceHeightMm is the reference height
// an ullage is measured from; nullopt when there is none for the record (an
// ullage is then stored as typed). Not recognised: nullopt.
std::optional<CompoundValue> compoundInput(const QString& caption, const QString& text, int currentTable,
                                           std::optional<int> referenceHeightMm);

// 备注 with every note identical to `note` removed and `note` appended.
QString remarksWithNote(const QString& remarks, const QString& note);

// The preview balloon of a text typed into the box: which tip (0 ullage,
// 1 water layers, 2 point temperatures), title, text and, for the ullage,
// whether the reading is plausible (colour and icon follow from it).
struct Preview {
    int tip = -1;
    QString title;
    QString text;
    bool plausible = true;
};
// tankName leads the title; heights in mm.
std::optional<Preview> previewOf(const QString& caption, const QString& text, const QString& tankName,
                                 int referenceHeightMm, int maxLevelMm);

} // namespace velk6::entrycells
