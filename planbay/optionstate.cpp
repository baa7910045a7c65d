/*
 * Turns the settings block into an OptionState, and an OptionState into the reply text and the
 * items of the options file. Parsing, the reply digits and the file items walk the arrays in one
 * order: switches, then methods, then inputs, scheme outer and row inner. The arrays themselves
 * are stored row first, so that order must be kept alike in the three places.
 */
#include "planbay/optionstate.h"

#include "common/optionsfile.h"

namespace planbay {
namespace {

bool digitAt(const QString& block, qsizetype pos)
{
    if (pos >= block.size())
        return false;
    const QChar c = block[pos];
    return c >= u'1' && c <= u'9';
}

QString digits(const OptionState& s)
{
    QString out;
    out.reserve(kSwitches + kMethodRows * kSchemes + kInputRows * kSchemes);
    for (bool b : s.optionFlags)
        out += b ? u'1' : u'0';
    for (int sc = 0; sc < kSchemes; ++sc)
        for (int r = 0; r < kMethodRows; ++r)
            out += s.method(r, sc) ? u'1' : u'0';
    for (int sc = 0; sc < kSchemes; ++sc)
        for (int r = 0; r < kInputRows; ++r)
            out += s.schemeInputs[size_t(OptionState::element(r, sc))] ? u'1' : u'0';
    return out;
}

} // namespace

OptionState parseSettingsBlock(const QString& block)
{
    OptionState s;
    qsizetype pos = 0;
    for (int i = 0; i < kSwitches; ++i)
        s.optionFlags[size_t(i)] = digitAt(block, pos++);
    // Starts at index 41; scheme 1 row 0 is therefore read at index 41 + 23 = 64 and lands in
    // element 0 * 4 + 1 = 1.
    for (int sc = 0; sc < kSchemes; ++sc)
        for (int r = 0; r < kMethodRows; ++r)
            s.method(r, sc) = digitAt(block, pos++);
    for (int sc = 0; sc < kSchemes; ++sc)
        for (int r = 0; r < kInputRows; ++r)
            s.schemeInputs[size_t(OptionState::element(r, sc))] = digitAt(block, pos++);

    const qsizetype comma = block.indexOf(u',');
    const QStringList items = block.mid(comma + 1).split(u',');
    for (int i = 0; i < items.size() && i <= 46; ++i) {
        if (i < kTexts)
            s.optionTexts[i] = items[i];
        else if (i == 45)
            s.documentPath = items[i];
        else
            s.adminLetter = items[i].trimmed();
    }
    return s;
}

QString optionsReturn(const OptionState& state)
{
    // value(i) gives an empty text for an index the list lacks, so the item numbers hold whatever
    // the list's length.
    QString out = QChar(1) + digits(state) + u',';
    for (int i = 0; i < kTexts; ++i)
        out += state.optionTexts.value(i) + u',';
    return out;
}

QString toolClosed() { return QChar(2) + QStringLiteral("0"); }

QStringList optionsFileItems(const OptionState& state)
{
    QStringList items;
    items.reserve(kOptionsFileLines);
    for (bool b : state.optionFlags)
        items << common::switchText(b);
    // Row 0, the mark markedScheme looks for, is written as false rather than skipped, so the
    // items after it keep their places.
    for (int sc = 0; sc < kSchemes; ++sc)
        for (int r = 0; r < kMethodRows; ++r)
            items << common::switchText(r != 0 && state.method(r, sc));
    for (int sc = 0; sc < kSchemes; ++sc)
        for (int r = 0; r < kInputRows; ++r)
            items << common::switchText(state.schemeInputs[size_t(OptionState::element(r, sc))]);
    for (int i = 0; i < kTexts; ++i)
        items << state.optionTexts.value(i);
    return items;
}

} // namespace planbay
