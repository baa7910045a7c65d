#include "common/aside.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Held at its thread's end until the test lets it go: the thread has given
// its answer but has not ended.
struct HeldAtThreadEnd {
    std::shared_future<void> release;
    ~HeldAtThreadEnd() { release.wait(); }
};

TEST(Aside, DetachedWorkIsAnsweredBeforeItsThreadEnds)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::future<int> detached = common::startDetached([released] {
        thread_local HeldAtThreadEnd held {released};
        (void)held;
        return 42;
    });
    ASSERT_EQ(detached.wait_for(60s), std::future_status::ready);   // a bound on a hang only
    EXPECT_EQ(detached.get(), 42);

    // The same work through startAside is answered only once its thread has
    // ended, which here it cannot until it is let go.
    std::future<int> joined = common::startAside([released] {
        thread_local HeldAtThreadEnd held {released};
        (void)held;
        return 7;
    });
    std::atomic<bool> letGo {false};
    std::thread releaser([&] {
        std::this_thread::sleep_for(300ms);
        letGo = true;
        release.set_value();
    });
    EXPECT_EQ(joined.get(), 7);
    EXPECT_TRUE(letGo);
    releaser.join();
}

TEST(Aside, DetachedWorkGivesValuesNothingAndFailures)
{
    EXPECT_EQ(common::startDetached([s = std::string("罐明细")] { return s + "!"; }).get(), "罐明细!");
    int ran = 0;
    std::future<void> done = common::startDetached([&ran] { ran = 1; });
    done.get();
    EXPECT_EQ(ran, 1);
    std::future<int> failed = common::startDetached([]() -> int { throw std::runtime_error("无法读取"); });
    EXPECT_THROW(failed.get(), std::runtime_error);
}

} // namespace
