#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

// One answer of a route: status, content type, optional "location", body, optional "allow".
struct HttpResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray location;
    QByteArray body;
    QByteArray allow; // the methods a 405 answer names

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
