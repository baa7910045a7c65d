#pragma once
// The texts of the companions' replies as velk6's receiver takes them.
#include "velk6/program/optionstore.h"

#include <QString>
#include <functional>

namespace replytexts {

// A reply: its kind as the first character, then the payload.
inline QString cmd(int kind, const QString& payload = {})
{
    return QString(QChar(kind)) + payload;
}

// planbay's reply on the options as they stand, changed as told: switches,
// "," and the 45 texts.
inline QString optionsReturn(const velk6::OptionStore& options, const std::function<void(velk6::OptionStore&)>& change = {})
{
    velk6::OptionStore s = options;
    if (change)
        change(s);
    QString block = s.switchDigits() + QLatin1Char(',');
    for (int i = 0; i <= 44; ++i)
        block += s.optionTexts[i] + QLatin1Char(',');
    return cmd(1, block);
}

} // namespace replytexts
