#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <QCoroTask>

#include <nlohmann/json.hpp>

// A raw HTTP/1.1 exchange with a server on loopback, run on the test's event loop.
struct RawHttpResponse {
    int status = 0; // 0 when no complete answer came back
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    bool closed = false; // the server closed the connection after the answer

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    QString text() const { return QString::fromUtf8(body); }
};

// The answer's body read as JSON, keys in their order.
inline nlohmann::ordered_json jsonOf(const RawHttpResponse &response)
{
    return nlohmann::ordered_json::parse(response.body.toStdString());
}

// Sends the bytes as they are and reads one answer (a HEAD answer has no body).
QCoro::Task<RawHttpResponse> rawExchange(
    quint16 port, QByteArray request, bool headRequest = false, int timeoutMs = 5000);
// The same from a given loopback address ("127.0.0.2"): each address is another phone to the server.
QCoro::Task<RawHttpResponse> rawExchangeFrom(
    QString clientAddress, quint16 port, QByteArray request, int timeoutMs = 5000);
RawHttpResponse rawRequest(quint16 port, const QByteArray &request, bool headRequest = false);

// Convenience: a GET or HEAD of a target ("/order?table=x").
RawHttpResponse httpGet(quint16 port, const QByteArray &target);
RawHttpResponse httpHead(quint16 port, const QByteArray &target);
// A POST of an URL-encoded form.
RawHttpResponse httpPostForm(quint16 port, const QByteArray &target, const QByteArray &form,
    const QByteArray &contentType = "application/x-www-form-urlencoded");

// Reads every complete answer present in the bytes, in order.
QList<RawHttpResponse> parseResponses(QByteArray data, bool headRequest = false);
