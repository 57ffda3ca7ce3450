/*
 * Sends one HTTP request and suspends the calling coroutine until the reply has finished. A reply
 * with an HTTP status is returned whatever that status is, once time-outs and connection errors,
 * which raise ConnectionFailure, are ruled out. Other failures raise a plain runtime_error.
 */
#include "services/http_exchange.h"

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

bool isConnectionError(QNetworkReply::NetworkError error)
{
    // Network-layer (1..99) and proxy (101..199) errors: nothing usable came back from the peer.
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied);
}

} // namespace

// The coroutine may resume from inside the reply's own finished signal, where deleting the reply
// at once would destroy an object still in use; deletion therefore waits for the event loop.
void DeleteLater::operator()(QObject *object) const
{
    object->deleteLater();
}

HttpClient newHttpClient()
{
    return HttpClient(new QNetworkAccessManager);
}

QCoro::Task<HttpAnswer> httpExchange(QNetworkAccessManager &client, HttpExchangeRequest request)
{
    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    networkRequest.setTransferTimeout(int(request.transferTimeout.count()));
    // A redirect is not followed: the caller receives the 3xx answer itself.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    std::unique_ptr<QNetworkReply, DeleteLater> reply(request.method == "GET"
            ? client.get(networkRequest)
            : client.sendCustomRequest(networkRequest, request.method, request.body));
    co_await reply.get();

    const QNetworkReply::NetworkError error = reply->error();
    // Tested before isConnectionError, whose range includes both codes and would hide the time-out
    // message.
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        // Nothing here aborts a reply but the transfer time-out.
        throw ConnectionFailure(QStringLiteral("no answer within %1 ms").arg(request.transferTimeout.count()));
    }
    if (isConnectionError(error))
        throw ConnectionFailure(reply->errorString());

    // A 404 also sets an error on the reply but carries a status, so it is returned as an answer.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw std::runtime_error(reply->errorString().toStdString());
    co_return HttpAnswer {status.toInt(), reply->readAll()};
}

QString decodeUtf8Strictly(const QByteArray &body)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError())
        throw std::runtime_error("The answer is not valid UTF-8");
    return text;
}
