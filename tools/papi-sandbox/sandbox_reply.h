#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

// What the sandbox does with one HTTP request: answer it, keep it unanswered, or cut the connection.
struct SandboxReply {
    enum class Kind { answer, hang, drop };

    Kind kind = Kind::answer;
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static SandboxReply json(int status, const nlohmann::ordered_json &document);
    static SandboxReply raw(int status, const QByteArray &contentType, const QByteArray &body);
    static SandboxReply html(int status, const QString &page);
    static SandboxReply redirect(const QString &location);
    // {"error": {"code": status, "message": message}}: the error form of both APIs.
    static SandboxReply error(int status, const QString &message);
    static SandboxReply hang();
    static SandboxReply drop();
};

inline std::string toJsonText(const QString &text)
{
    return text.toStdString();
}

inline QString fromJsonText(const nlohmann::ordered_json &value)
{
    return QString::fromStdString(value.get<std::string>());
}
