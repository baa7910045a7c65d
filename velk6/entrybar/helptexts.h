#pragma once
// What the entry bar tells about its items: the help text of every caption
// for the shown table kind and the current scheme, the floating-roof warning
// of tank records and the messages about a short scheme copy of a record.
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace velk6::entrybar {

// The scheme of the shown record as the help texts read it.
struct HelpScheme {
    QList<int> methodRows;          // schemeMethods rows of scheme 0 that are set (1 .. 22)
    QString digits;                 // schemeDigits; positions 9, 13, 17 the steel-expansion codes
    QString recordProduct;
    // The record's function texts (标准体积, 静压力, 桶吨系数, tank, pipeline and
    // vehicle-ship steel expansion), when its scheme copy holds them.
    std::optional<QStringList> functions;
};

// Help text per field category for table kind 0 .. 4; a category without an
// entry keeps no text (the caller clears every caption first).
QMap<int, QString> helpTexts(int kind, const HelpScheme& scheme);

// The floating-roof warning of the 浮顶 cell.
struct RoofTip {
    enum class Cell { Unchanged, Face, Yellow, Red };
    Cell cell = Cell::Unchanged;    // Unchanged: nothing was done at all
    bool balloon = false;           // a warning balloon is shown (else the old one is removed)
    QString title;
    QString text;
    int icon = 0;                   // 2 warning, 3 error
    unsigned foreColor = 0;         // RGB as 0xRRGGBB
};
// levelText: metres, or the ullage form "下尺-浸尺" read against the reference
// height. Heights in millimetres; the level is held in 32 bits.
RoofTip floatingRoofTip(int kind, bool roofOnBar, const QString& tankNumberText, const QString& levelText,
                        int referenceHeight, int uncertainTop, int uncertainBottom);
// The level in millimetres a level text stands for; nullopt when its first
// hyphen is its first or last character.
std::optional<qint32> roofLevelMillimetres(const QString& levelText, int referenceHeight);

// The messages about a short scheme copy; empty when nothing is missing.
// The opt text is padded with "0" to its expected length in `padded`.
QString optShortageMessage(const QString& opt, int formatVersion, QString* padded = nullptr);
QString ioShortageMessage(const QString& io);

} // namespace velk6::entrybar
