#pragma once
// QString and QChar in the messages of failed checks (<< after EXPECT_...).
#include <QString>
#include <ostream>

inline std::ostream& operator<<(std::ostream& os, const QString& s)
{
    return os << s.toStdString();
}
