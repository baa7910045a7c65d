#pragma once
// Work started beside the caller: on a thread of its own when one can be
// had; otherwise the future runs it in place when its result is first asked
// for, and never when nobody asks.
#include <future>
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

// As startAside, but the answer is taken as soon as the work has given it,
// not once its thread has ended: a thread's end takes the process's memory
// map lock, and while files are being synced in the background that lock can
// keep an ended thread, and whoever joins it, waiting some 40 ms. The future
// does not wait for the work when it is dropped unasked, so the work must
// hold what it uses (captures by value).
template <class F>
std::future<std::invoke_result_t<std::decay_t<F>>> startDetached(F f)
{
    using Result = std::invoke_result_t<std::decay_t<F>>;
    auto work = std::make_shared<std::decay_t<F>>(std::move(f));
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> answer = promise->get_future();
    try {
        std::thread([work, promise] {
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
        }).detach();
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, [work] { return (*work)(); });
    }
    return answer;
}

} // namespace common
