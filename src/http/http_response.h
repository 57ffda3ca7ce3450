#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

// An answer as it goes out: the head, then the body, the very bytes the route handed over (a stored page
// is not copied). The connection writes a small body together with its head when it can.
struct HttpMessage {
    QByteArray head;
    QByteArray body;
};

// One answer of a route: status, content type, optional "location", body, optional "allow".
struct HttpResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray location;
    QByteArray body;
    QByteArray allow; // the methods a 405 answer names
    // Further header lines, written as given ("name", "value"), after the ones above.
    std::vector<std::pair<QByteArray, QByteArray>> headers;

    static HttpResponse html(int status, const QString &document);
    static HttpResponse json(int status, const nlohmann::ordered_json &object);
    static HttpResponse text(int status, QByteArray text);
    // 303 See Other to a relative or absolute address.
    static HttpResponse redirect(const QByteArray &location);

    // Bodies from this size on are written as they are rather than copied behind the head, even to a
    // client that takes its answers at once.
    static constexpr qsizetype kSharedBodyBytes = 64 * 1024;

    // The HTTP/1.1 message; a HEAD answer keeps the headers (length included) and drops the body.
    HttpMessage serialize(bool headOnly, bool closeConnection) const;

    static QByteArray reasonPhrase(int status);
};

// Thrown by a route's checks (a missing table, a refused staff token) to answer at once with `response`;
// the listener sends it as the route's answer.
struct HttpRefusal {
    HttpResponse response;
};
