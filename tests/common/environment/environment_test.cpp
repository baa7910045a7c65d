// What ctest hands every GoogleTest test of the suite: the offscreen platform
// and the UTF-8 C locale, both of them, whatever the calling shell has. A
// test that reads a locale-dependent text (a decimal point, a file name's
// bytes) relies on the second as much as a window test on the first.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "(not set)";
}

TEST(TestEnvironment, EveryTestRunsOffscreenInTheUtf8CLocale)
{
    EXPECT_EQ(variable("QT_QPA_PLATFORM"), "offscreen");
    EXPECT_EQ(variable("LC_ALL"), "C.UTF-8");
}

} // namespace
