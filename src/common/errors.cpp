/*
 * Builds the text of both exception types. The constructors give std::runtime_error a UTF-8 form,
 * which describeError decodes from what(), while text() rebuilds the same wording from the stored
 * parts.
 */
#include "common/errors.h"

namespace {

// An empty name or value is left out together with its punctuation: "day", "too late", "7" give
// "Invalid argument (day): too late: 7", but the message alone gives "Invalid argument: too late".
QString argumentErrorText(const QString &name, const QString &message, const QString &value)
{
    QString text = QStringLiteral("Invalid argument");
    if (!name.isEmpty())
        text += QStringLiteral(" (") + name + QStringLiteral(")");
    text += QStringLiteral(": ") + message;
    if (!value.isEmpty())
        text += QStringLiteral(": ") + value;
    return text;
}

} // namespace

StateError::StateError(const QString &message)
    : std::runtime_error(("Bad state: " + message).toStdString())
    , m_message(message)
{
}

QString StateError::text() const
{
    return QStringLiteral("Bad state: ") + m_message;
}

ArgumentError::ArgumentError(const QString &argumentName, const QString &message, const QString &invalidValue)
    : std::runtime_error(argumentErrorText(argumentName, message, invalidValue).toStdString())
    , m_argumentName(argumentName)
    , m_message(message)
    , m_invalidValue(invalidValue)
{
}

QString ArgumentError::text() const
{
    return argumentErrorText(m_argumentName, m_message, m_invalidValue);
}

QString describeError(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}
