#pragma once
// What the scheme editor's explanation box says about a control: the
// formula and rules behind each computation option.
#include <QString>
#include <array>
#include <optional>

namespace planbay {

struct Explanation {
    std::optional<QString> text;   // nullopt: the box keeps what it shows
    int slot = -1;                 // the custom-function slot explained, or -1
};

// strOption: "Option1", "Check1", "Label3", "Combo3", "Combo4" or "Label5";
// combo4: the selected positions of the three 钢膨 lists (-1 none);
// totals: the text of Combo3's selected entry; functionTexts: the six function texts.
Explanation explanationFor(const QString& strOption, int index, const std::array<int, 3>& combo4, const QString& totals,
                           const std::array<QString, 6>& functionTexts);

// The explanation of the custom function of slot k holding text f.
QString functionExplanation(int k, const QString& f);

} // namespace planbay
