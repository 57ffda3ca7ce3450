#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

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

    // The whole HTTP/1.1 message in one buffer; a HEAD answer keeps the headers (length included) and
    // drops the body.
    QByteArray serialize(bool headOnly, bool closeConnection) const;

    static QByteArray reasonPhrase(int status);
};

// Thrown by a route's checks (a missing table, a refused staff token) to answer at once with `response`;
// the listener sends it as the route's answer.
struct HttpRefusal {
    HttpResponse response;
};
