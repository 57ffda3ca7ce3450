#pragma once

#include "common/errors.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// What a task gave, or the text of the error that ended it: the one way a screen hands a task to a widget
// (QCoro::connect never delivers the end of a task that throws) and then shows `error` on its message bar.
template <typename T> struct TaskOutcome {
    std::optional<T> value;
    QString error;
};

template <typename T> QCoro::Task<TaskOutcome<T>> outcomeOf(QCoro::Task<T> task)
{
    TaskOutcome<T> outcome;
    try {
        outcome.value = co_await std::move(task);
    } catch (const std::exception &error) {
        outcome.error = describeError(error);
    }
    co_return outcome;
}
