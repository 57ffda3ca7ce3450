#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;
class QObject;

// Every outbound request gets this transfer time-out: a provider that accepts the connection and never
// answers must not hold the payment queue.
inline constexpr std::chrono::milliseconds kDefaultTransferTimeout {20000};

// One HTTP answer, whatever its status.
struct HttpAnswer {
    int statusCode = 0;
    QByteArray body;

    bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }
};

// The connection could not be made, broke, or no answer came within the transfer time-out. Carries the
// socket's own message (or the time-out's).
class ConnectionFailure : public std::runtime_error {
public:
    explicit ConnectionFailure(const QString &message);
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

struct HttpExchangeRequest {
    QByteArray method; // "GET" | "POST"
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::chrono::milliseconds transferTimeout = kDefaultTransferTimeout;
    // Redirects followed (safe ones only, see safeRedirectTarget); 0 answers the redirect itself.
    int maxRedirects = 0;
    // Headers that carry a secret: sent to the first host only, never to the host a redirect names.
    QList<QByteArray> secretHeaders;
};

// Redirects a listing may follow: enough for "http → https" and a moved path, never a loop.
inline constexpr int kSafeRedirectLimit = 5;

// Where a redirect from `from` with this Location leads, when following it keeps the request as safe:
// an http or https address, never from https down to http. Nothing otherwise.
std::optional<QUrl> safeRedirectTarget(const QUrl &from, const QByteArray &location);

// Network objects are deleted from the event loop: a coroutine resumed by a reply's finished() signal
// runs inside that emission, and the reply and its client must outlive it.
struct DeleteLater {
    void operator()(QObject *object) const;
};

// One HTTP client, closed with every connection it holds when the owner lets it go.
using HttpClient = std::unique_ptr<QNetworkAccessManager, DeleteLater>;
HttpClient newHttpClient();

// Sends one request through the given client and awaits the whole answer, following up to
// `maxRedirects` safe redirects (a redirect that is not safe, or one more than allowed, is the answer).
// Raises ConnectionFailure for socket-level failures and time-outs, std::runtime_error for any other
// failure without an HTTP status.
QCoro::Task<HttpAnswer> httpExchange(QNetworkAccessManager &client, HttpExchangeRequest request);

// The body as UTF-8 text; invalid byte sequences raise std::runtime_error.
QString decodeUtf8Strictly(const QByteArray &body);
