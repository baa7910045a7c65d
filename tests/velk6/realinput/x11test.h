#pragma once
// What the tests that run velk6 on an X server of their own share: the name
// of each screen size they run at, and the core application they need for
// their own event loop (processes, sockets).
#include <QCoreApplication>
#include <QSize>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

namespace realinput {

inline std::string screenName(const testing::TestParamInfo<QSize>& info)
{
    return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
}

// A QCoreApplication named after the test program, made once.
inline void ensureCoreApplication()
{
    static int argc = 1;
    static char* argv[] = {program_invocation_short_name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

} // namespace realinput
