#pragma once

#include <QString>

#include <stdexcept>

// A business refusal. Its text, wherever it is shown or stored, is "Bad state: " + message.
class StateError : public std::runtime_error {
public:
    explicit StateError(const QString &message);

    const QString &message() const { return m_message; }
    QString text() const;

private:
    QString m_message;
};

// An invalid argument, such as a date range whose end comes before its start.
class ArgumentError : public std::runtime_error {
public:
    ArgumentError(const QString &argumentName, const QString &message, const QString &invalidValue = {});

    const QString &argumentName() const { return m_argumentName; }
    const QString &message() const { return m_message; }
    QString text() const;

private:
    QString m_argumentName;
    QString m_message;
    QString m_invalidValue;
};

// The one place that turns an exception into text for people.
QString describeError(const std::exception &error);
