#pragma once
// A value or an error, returned in place of exceptions by the record-set layer
// (db::Result) and the evaluator (script::Result); each names its own error
// type E (with `number` and `description`). An E that names a success-or-error
// type as E::Status also gets status() and a conversion from a failed status.
#include <QString>
#include <concepts>
#include <optional>
#include <utility>

namespace text {

template <class T, class E>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}   // NOLINT: implicit from a value
    Result(E e) : m_error(std::move(e)) {}           // NOLINT: implicit from an error
    // Only for failed statuses.
    template <class S>
        requires std::same_as<S, typename E::Status>
    Result(const S& failed) : m_error(failed.error()) {}   // NOLINT

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return *m_value; }
    T& value() { return *m_value; }
    const T& operator*() const { return *m_value; }
    const T* operator->() const { return &*m_value; }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }

    const E& error() const { static const E none; return m_error ? *m_error : none; }
    int number() const { return m_error ? m_error->number : 0; }
    QString description() const { return m_error ? m_error->description : QString(); }
    // The error as its own type shows it in full (E::message()).
    QString message() const { return m_error ? m_error->message() : QString(); }
    auto status() const
        requires requires { typename E::Status; }
    {
        using S = typename E::Status;
        return m_error ? S(*m_error) : S();
    }

private:
    std::optional<T> m_value;
    std::optional<E> m_error;
};

} // namespace text
