/*
 * Sends HTTP requests from coroutines and turns Qt's replies into an answer with a status or an
 * exception. httpExchange loops over exchangeOnce, one hop at a time, with Qt's own redirect
 * handling off, so that each target passes safeRedirectTarget and secret headers are dropped
 * before a hop to another host. An error status such as 404 is an ordinary answer, left to the
 * caller to judge.
 */
#include "papi/http_exchange.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

#include <QCoroNetworkReply>

#include <memory>

ConnectionFailure::ConnectionFailure(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

namespace {

// Qt's errors for HTTP statuses start at ContentAccessDenied (201), so a 404 is not a connection
// error and keeps its status.
bool isConnectionError(QNetworkReply::NetworkError error)
{
    // Network-layer (1..99) and proxy (101..199) errors: nothing usable came back from the peer.
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied);
}

bool isSecretHeader(const HttpExchangeRequest &request, const QByteArray &name)
{
    // Header names ignore case in HTTP: "Api-Key" in the list also matches "api-key".
    for (const QByteArray &secret : request.secretHeaders)
        if (secret.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

void DeleteLater::operator()(QObject *object) const
{
    object->deleteLater();
}

HttpClient newHttpClient()
{
    return HttpClient(new QNetworkAccessManager);
}

namespace {

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The answer of one hop with its raw Location header, empty when the server sent none.
struct Hop {
    HttpAnswer answer;
    QByteArray location;
};

// One request, one answer: redirects are the caller's business.
QCoro::Task<Hop> exchangeOnce(QNetworkAccessManager &client, const HttpExchangeRequest &request)
{
    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    networkRequest.setTransferTimeout(int(request.transferTimeout.count()));
    // Qt would otherwise follow redirects itself and bypass the checks in httpExchange.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    std::unique_ptr<QNetworkReply, DeleteLater> reply(request.method == "GET"
            ? client.get(networkRequest)
            : client.sendCustomRequest(networkRequest, request.method, request.body));
    // Both parameters are references used after this suspension, so the caller must keep them
    // alive until the task ends; httpExchange awaits it at once.
    co_await reply.get();

    const QNetworkReply::NetworkError error = reply->error();
    // Tested before the connection range, which also contains these two codes and would give Qt's
    // text instead.
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        // Nothing here aborts a reply but the transfer time-out.
        throw ConnectionFailure(QStringLiteral("no answer within %1 ms").arg(request.transferTimeout.count()));
    }
    if (isConnectionError(error))
        throw ConnectionFailure(reply->errorString());

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Errors outside the connection range can lack a status too, such as an unknown protocol.
    if (!status.isValid())
        throw std::runtime_error(reply->errorString().toStdString());
    co_return Hop {HttpAnswer {status.toInt(), reply->readAll()}, reply->rawHeader("Location")};
}

} // namespace

std::optional<QUrl> safeRedirectTarget(const QUrl &from, const QByteArray &location)
{
    const QByteArray trimmed = location.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl relative = QUrl::fromEncoded(trimmed, QUrl::StrictMode);
    if (!relative.isValid())
        return std::nullopt;
    // A relative Location such as "/v2/items" takes its scheme and host from `from`.
    const QUrl target = from.resolved(relative);
    const QString scheme = target.scheme().toLower();
    if (target.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    if (from.scheme().toLower() == QLatin1String("https") && scheme != QLatin1String("https"))
        return std::nullopt;
    return target;
}

QCoro::Task<HttpAnswer> httpExchange(QNetworkAccessManager &client, HttpExchangeRequest request)
{
    const QString firstHost = request.url.host().toLower();
    // With maxRedirects at 5, up to six requests go out, and a sixth redirect is returned as the
    // answer.
    for (int redirects = 0;; ++redirects) {
        Hop hop = co_await exchangeOnce(client, request);
        if (!isRedirect(hop.answer.statusCode) || redirects >= request.maxRedirects)
            co_return std::move(hop.answer);
        const std::optional<QUrl> next = safeRedirectTarget(request.url, hop.location);
        if (!next)
            co_return std::move(hop.answer);
        request.url = *next;
        // A 303 asks for the result to be fetched with GET; the other redirect statuses keep the
        // method and body.
        if (hop.answer.statusCode == 303 && request.method != "GET") {
            request.method = "GET";
            request.body.clear();
        }
        // Compared with the first host, not the previous one. Removal is lasting: a chain from
        // host A to B and back to A does not regain the secret.
        if (request.url.host().toLower() != firstHost) {
            request.headers.removeIf(
                [&](const QPair<QByteArray, QByteArray> &header) { return isSecretHeader(request, header.first); });
        }
    }
}

QString decodeUtf8Strictly(const QByteArray &body)
{
    // Stateless makes a sequence cut off at the end of the body an error instead of keeping it for
    // a next call. The decoding runs on conversion to QString, so hasError() must be read after
    // it.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError())
        throw std::runtime_error("The answer is not valid UTF-8");
    return text;
}
