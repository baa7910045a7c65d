#pragma once
// The pure parts of the entry bar's refresh: the memory group of a product,
// the Null mark of a field, and the scheme a detail record keeps in its
// columns opt and IO as the refresh reads it back into scheme 0.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <optional>

namespace velk6::entrybar {

// The group button (0 原油 .. 4 B组) whose product list (its tool tip, entries
// separated by "，") has an entry the product contains; else the last group
// listing "全部"; else 0.
int memoryGroupOf(const QString& product, const QStringList& groupTips);

// A field other than 备注 whose value is Null or holds a line break is marked:
// its caption struck through and padded, its cell's tip the warning.
bool nullMarked(const QString& field, const QVariant& value, const QString& text);
QString nullTip();
QString markedCaption(const QString& field, bool marked);

struct SchemeReadBack {
    QString optMessage;                          // empty when opt is long enough
    QString ioMessage;
    std::array<std::optional<bool>, 23> methods; // rows 1 .. 22; nullopt keeps the row
    QString digits;                              // scheme 0's five schemeDigits characters
    QString functionPart;                        // opt from its 51st character; empty: none
    std::optional<QStringList> functions;        // the record's function texts, unescaped
    bool ioEmpty = true;
    std::array<bool, 14> inputs{};
    QString decimals;                            // IO characters 15 .. 67
};
SchemeReadBack readBackScheme(const QString& opt, const QString& io, int formatVersion);

// schemeDigits with scheme 0's positions (1, 5, 9, 13, 17) replaced; its length stays.
QString withSchemeZeroDigits(QString schemeDigits, const QString& digits);
// schemeFunctions with scheme 0's part (before the first Chr(3)) replaced.
QString withSchemeZeroFunctions(const QString& schemeFunctions, const QString& part);

} // namespace velk6::entrybar
