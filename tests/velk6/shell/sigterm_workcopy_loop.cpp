// sigterm_workcopy_loop [rounds=20]: velk6 as its own process on a document,
// ended by SIGTERM and started again, round after round (the test of
// test_velk6_running with more rounds); prints its counts. Minutes at 20
// rounds on a loaded machine: run by hand, never by ctest.
#include <QByteArray>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    qputenv("VELK_SIGTERM_ROUNDS", QByteArray::number(rounds));
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int one = 1;
    char name[] = "sigterm_workcopy_loop";
    char* args[] = {name, nullptr};
    testing::InitGoogleTest(&one, args);
    testing::GTEST_FLAG(filter) = "Velk6Running.SigtermRoundsKeepEachOpeningsHistoryCache";
    return RUN_ALL_TESTS();
}
