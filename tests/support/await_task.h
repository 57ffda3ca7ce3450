#pragma once

#include "common/errors.h"

#include <QString>

#include <QCoroTask>

#include <exception>
#include <optional>
#include <utility>

// Blocking waits on tasks for tests. QCoro::waitFor alone never returns when the task fails (the
// error is lost inside its helper and its event loop never quits), so the task is first wrapped in
// one that cannot fail; the error is raised again here, where QtTest reports it.
namespace TestAwait {

namespace detail {

template <typename T> QCoro::Task<void> settle(QCoro::Task<T> task, std::optional<T> &value, std::exception_ptr &error)
{
    try {
        value.emplace(co_await task);
    } catch (...) {
        error = std::current_exception();
    }
}

inline QCoro::Task<void> settle(QCoro::Task<void> task, std::exception_ptr &error)
{
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
}

} // namespace detail

// The task's value; its error raised again.
template <typename T> T value(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    QCoro::waitFor(detail::settle(std::move(task), result, error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void done(QCoro::Task<void> task)
{
    std::exception_ptr error;
    QCoro::waitFor(detail::settle(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
}

// The text the task failed with, or "no error".
template <typename T> QString failure(QCoro::Task<T> task)
{
    try {
        if constexpr (std::is_void_v<T>)
            done(std::move(task));
        else
            value(std::move(task));
    } catch (const std::exception &error) {
        return describeError(error);
    }
    return QStringLiteral("no error");
}

} // namespace TestAwait
