#pragma once
// Work started beside the caller: on a thread of its own when one can be
// had; otherwise the future runs it in place when its result is first asked
// for, and never when nobody asks.
#include <condition_variable>
#include <future>
#include <mutex>
#include <memory>
#include <system_error>
#include <thread>
#include <type_traits>

namespace common {

template <class F>
std::future<std::invoke_result_t<std::decay_t<F>>> startAside(F f)
{
    try {
        return std::async(std::launch::async, f);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::move(f));
    }
}

namespace detail {

// The works of startDetached that have not yet given their answer and let
// go of what they hold.
struct WorksAside {
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;
};

inline WorksAside& worksAside()
{
    static auto* works = new WorksAside;   // outlives the statics, for a work still running at exit
    return *works;
}

inline void workAsideEnded()
{
    WorksAside& w = worksAside();
    const std::lock_guard<std::mutex> lock(w.mutex);
    --w.running;
    w.done.notify_all();
}

} // namespace detail

// As startAside, but the answer is taken as soon as the work has given it,
// not once its thread has ended: a thread's end takes the process's memory
// map lock, and while files are being synced in the background that lock can
// keep an ended thread, and whoever joins it, waiting some 40 ms. The future
// does not wait for the work when it is dropped unasked, so the work must
// hold what it uses (captures by value); and what it reads of the process
// (the program folder's name, the database engine) lasts only until the
// process ends: waitForWorksAside, before that, waits for every such work.
template <class F>
std::future<std::invoke_result_t<std::decay_t<F>>> startDetached(F f)
{
    using Result = std::invoke_result_t<std::decay_t<F>>;
    auto work = std::make_shared<std::decay_t<F>>(std::move(f));
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> answer = promise->get_future();
    {
        detail::WorksAside& w = detail::worksAside();
        const std::lock_guard<std::mutex> lock(w.mutex);
        ++w.running;
    }
    try {
        std::thread([work, promise]() mutable {
            try {
                if constexpr (std::is_void_v<Result>) {
                    (*work)();
                    promise->set_value();
                } else {
                    promise->set_value((*work)());
                }
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
            // What the work holds goes before it counts as ended.
            work.reset();
            promise.reset();
            detail::workAsideEnded();
        }).detach();
    } catch (const std::system_error&) {
        detail::workAsideEnded();
        return std::async(std::launch::deferred, [work] { return (*work)(); });
    }
    return answer;
}

// Waits until every work startDetached began has given its answer and let
// go of what it held (not for the ends of their threads).
inline void waitForWorksAside()
{
    detail::WorksAside& w = detail::worksAside();
    std::unique_lock<std::mutex> lock(w.mutex);
    w.done.wait(lock, [&] { return w.running == 0; });
}

} // namespace common
