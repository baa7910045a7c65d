/*
 * Moves the program's options between memory and three outside forms: the lines of the options
 * file, a string of switch digits, and the subset that travels with a document. The file and digit
 * forms carry no names or indexes, so position alone identifies an entry, and the paired readers
 * and writers must walk flags, scheme methods and scheme inputs in the same order, with the file
 * adding the texts last. Reading overlays the current values instead of resetting them first, so
 * what the input lacks stays as it was. None of these methods touches optionsChanged; that is left
 * to the caller.
 */
#include "velk6/program/optionstore.h"

#include "common/optionsfile.h"
#include "platform/text/vbconv.h"
#include "platform/text/vberror.h"

#include <QFile>
#include <cmath>

namespace velk6 {

BarPlacement BarPlacement::parse(const QString& text)
{
    BarPlacement p;
    p.visible = text.startsWith(QLatin1Char('1'));
    if (text.size() >= 2 && text[1].isDigit())
        p.align = text[1].digitValue();
    // The number starts at index 3, behind two digits and the separator, so a shorter text keeps
    // top at 0.
    if (text.size() >= 4) {
        // A damaged Options.dat must not stop velk6: a position that is no
        // usable number reads as 0.
        double top = 0;
        try {
            top = text::roundEven(text::val(QStringView(text).mid(3)));
        } catch (const text::VbError&) {
        }
        // The bound keeps the value inside the range of int, because casting a larger double or a
        // NaN would be undefined.
        p.top = std::isfinite(top) && std::fabs(top) < 1e9 ? static_cast<int>(top) : 0;
    }
    return p;
}

QString BarPlacement::format(bool visible, int align, int top)
{
    return (visible ? QStringLiteral("1") : QStringLiteral("0")) + QString::number(align) + QLatin1Char('_')
        + QString::number(top);
}

void OptionStore::readFile(const QString& path)
{
    {
        // The block destroys this object, and so closes the new file, before the same path is
        // opened for reading.
        QFile create(path);
        if (!create.exists())
            create.open(QIODevice::WriteOnly);
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        readBytes(file.readAll());
}

void OptionStore::readBytes(const QByteArray& bytes)
{
    common::OptionsItemReader reader(bytes);

    auto readSwitch = [&reader](bool& target) {
        if (reader.atEnd())
            return false;
        // The item is consumed even when it is no switch value, so the following items still meet
        // their own entries; only the end of the data returns false.
        if (const std::optional<bool> v = common::optionSwitchValue(reader.next()))
            target = *v;
        return true;
    };
    for (int i = 0; i < optionFlagCount; ++i)
        if (!readSwitch(optionFlags[i]))
            return;
    // The file runs scheme by scheme while the array runs row by row: scheme 1, row 2 is item 23 +
    // 2 = 25 of this block, counted from 0, but element 2 × 4 + 1 = 9.
    for (int scheme = 0; scheme < schemeCount; ++scheme)
        for (int row = 0; row < methodRows; ++row)
            if (!readSwitch(schemeMethods[element(row, scheme)]))
                return;
    for (int scheme = 0; scheme < schemeCount; ++scheme)
        for (int row = 0; row < inputRows; ++row)
            if (!readSwitch(schemeInputs[element(row, scheme)]))
                return;
    for (int i = 0; i < optionTextCount; ++i) {
        if (reader.atEnd())
            return;
        const QString item = reader.next();
        if (!item.isEmpty())
            optionTexts[i] = item;
    }
}

QStringList OptionStore::fileItems() const
{
    QStringList items;
    items.reserve(optionsFileItems);
    for (bool f : optionFlags)
        items << common::switchText(f);
    for (int scheme = 0; scheme < schemeCount; ++scheme)
        for (int row = 0; row < methodRows; ++row)
            items << common::switchText(schemeMethods[element(row, scheme)]);
    for (int scheme = 0; scheme < schemeCount; ++scheme)
        for (int row = 0; row < inputRows; ++row)
            items << common::switchText(schemeInputs[element(row, scheme)]);
    // An empty text still takes up its item, which keeps the later texts at their places.
    for (const QString& t : optionTexts)
        items << t;
    return items;
}

bool OptionStore::writeFile(const QString& path) const
{
    return common::writeOptionsFile(path, fileItems());
}

QString OptionStore::switchDigits() const
{
    QString digits;
    // 41 + 92 + 56 = 189 digits; scheme 1, row 2 of the methods lands at index 41 + 23 + 2 = 66.
    digits.reserve(optionFlagCount + schemeMethodCount + schemeInputCount);
    auto digit = [](bool b) { return b ? QLatin1Char('1') : QLatin1Char('0'); };
    for (bool f : optionFlags)
        digits += digit(f);
    for (int scheme = 0; scheme < schemeCount; ++scheme)
        for (int row = 0; row < methodRows; ++row)
            digits += digit(schemeMethods[element(row, scheme)]);
    for (int scheme = 0; scheme < schemeCount; ++scheme)
        for (int row = 0; row < inputRows; ++row)
            digits += digit(schemeInputs[element(row, scheme)]);
    return digits;
}

bool OptionStore::takeSwitchDigits(QStringView digits)
{
    qsizetype pos = 0;
    auto take = [&](bool& target) {
        // isDigit() also accepts digits of other scripts, and the comparison with '9' limits it to
        // 0 to 9.
        if (pos >= digits.size() || !digits[pos].isDigit() || digits[pos].unicode() > '9')
            return false;
        target = digits[pos++] != QLatin1Char('0');
        return true;
    };
    for (int i = 0; i < optionFlagCount; ++i)
        if (!take(optionFlags[i]))
            return false;
    for (int scheme = 0; scheme < schemeCount; ++scheme)
        for (int row = 0; row < methodRows; ++row)
            if (!take(schemeMethods[element(row, scheme)]))
                return false;
    for (int scheme = 0; scheme < schemeCount; ++scheme)
        for (int row = 0; row < inputRows; ++row)
            if (!take(schemeInputs[element(row, scheme)]))
                return false;
    // Characters beyond the last input digit are not looked at.
    return true;
}

DocumentOptions OptionStore::documentOptions() const
{
    DocumentOptions d;
    // The maps keep the store's own indexes as keys, so setDocumentOptions() can put each value
    // back without a translation table.
    for (int i = 0; i < optionFlagCount; ++i)
        if (DocumentOptions::isDocumentFlag(i))
            d.flags[i] = optionFlags[i];
    for (int i = 0; i < optionTextCount; ++i)
        if (DocumentOptions::isDocumentText(i))
            d.texts[i] = optionTexts[i];
    return d;
}

void OptionStore::setDocumentOptions(const DocumentOptions& options)
{
    // The range test also keeps the array access in bounds for foreign keys. Indexes absent from
    // the map leave their entries alone, but an empty text does overwrite, unlike in readBytes().
    for (const auto& [i, v] : options.flags)
        if (DocumentOptions::isDocumentFlag(i))
            optionFlags[i] = v;
    for (const auto& [i, v] : options.texts)
        if (DocumentOptions::isDocumentText(i))
            optionTexts[i] = v;
}

} // namespace velk6
