#pragma once

#include "http/http_fields.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

// One request as the routes see it: a plain value, copied out of the server's parser before any handler
// runs (the parser reuses its own object for the next request of the connection).
struct HttpRequest {
    enum class Method { Get, Head, Post, Other };

    Method method = Method::Get;
    QByteArray methodName;
    QByteArray path; // percent-encoded, as received
    QByteArray query; // percent-encoded, without "?"; empty when there is none
    bool hasQuery = false;
    QByteArray host; // as the client wrote it: the host of an absolute target, else of the Host header
    int port = -1; // the port it stated with the host; -1 when none
    QByteArray contentType;
    QByteArray body;
    bool isPrefetch = false; // a browser fetching ahead of the user ("Sec-Purpose: prefetch" and the like)
    QStringList pathParameters; // values of the pattern segments of the matched route, in order
    QString clientAddress; // the peer's IP address as text; empty when unknown
    // Every header line as received (names as the client wrote them), in order.
    std::vector<std::pair<QByteArray, QByteArray>> headers;

    // The full address as received: "http", the host and port, the path and the query.
    QUrl url() const;

    // The value of the first header of that name (compared without case); nullopt when absent.
    std::optional<QByteArray> header(QByteArrayView name) const;

    // The decoded query, read once on first use.
    const HttpFields &queryFields() const;
    std::optional<QString> queryValue(const QString &name) const { return queryFields().value(name); }
    // The body read as an URL-encoded form, in the charset the content type names (UTF-8 by default).
    HttpFields formFields() const;
    // "GET /path?query", for the error log; the values of "token" and "attempt" are masked.
    QString target() const;

private:
    mutable std::optional<HttpFields> m_queryFields;
};
