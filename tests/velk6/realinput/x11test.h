#pragma once
// What the tests that run velk6 on an X server of their own share: the name
// of each screen size they run at, and the core application they need for
// their own event loop (processes, sockets).
#include <QCoreApplication>
#include <QSize>

#include <string>

#include <gtest/gtest.h>

namespace realinput {

inline std::string screenName(const testing::TestParamInfo<QSize>& info)
{
    return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
}

// A QCoreApplication named after the test, made once.
template <std::size_t N>
void ensureCoreApplication(const char (&testName)[N])
{
    static int argc = 1;
    static char name[N];
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return;
    std::copy(testName, testName + N, name);
    new QCoreApplication(argc, argv);
}

} // namespace realinput
