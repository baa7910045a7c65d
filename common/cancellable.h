#pragma once
// Long work that a window waits for without freezing: the work runs on a
// thread of its own, and the window's thread answers events meanwhile. When
// it takes longer than a moment, a box with a busy bar and 取消 shows; 取消
// asks the work to stop (through its stop token) and waits for its end.
// Until the box shows, input to the program's windows waits (it is taken
// afterwards); while it shows, the box is modal.
#include <QString>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>

class QWidget;

namespace common {

// The name of the box's cancel button ("取消"), for tests that press it.
inline constexpr const char* kCancelButtonName = "取消";

void runCancellable(QWidget* owner, const QString& title, const QString& label,
                    const std::function<void(std::stop_token)>& work);

template <class T, class F>
T waitCancellable(QWidget* owner, const QString& title, const QString& label, F work)
{
    std::optional<T> result;
    runCancellable(owner, title, label, [&](std::stop_token stop) { result.emplace(work(std::move(stop))); });
    return std::move(*result);
}

} // namespace common
