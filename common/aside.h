#pragma once
// Work started beside the caller: on a thread of its own when one can be
// had; otherwise the future runs it in place when its result is first asked
// for, and never when nobody asks.
#include <future>
#include <system_error>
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

} // namespace common
