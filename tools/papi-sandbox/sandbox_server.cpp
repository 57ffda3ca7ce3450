/*
 * Serves the whole sandbox from one HTTP port. SandboxHttpServer passes each request to
 * SandboxServer::handle(), which routes it by path to the link API, the payer's page, the capture
 * store or the control endpoint and sends the resulting SandboxReply with write(). Two kinds of
 * answer come later: requests caught by a "hang" mode wait in m_held until handleControl() leaves
 * that mode, and a payer's decision is answered once the merchant's notification has finished. In
 * both cases the client may have gone by then, so the socket is checked before writing.
 */
#include "sandbox_server.h"

#include "common/clock.h"
#include "payment_page_html.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <functional>
#include <stdexcept>

// QAbstractHttpServer hands every request to one function: the sandbox routes by itself, any method on
// any path, and keeps the responder when it answers later.
class SandboxHttpServer final : public QAbstractHttpServer {
public:
    using Handler = std::function<void(const QHttpServerRequest &, QHttpServerResponder &&)>;

    explicit SandboxHttpServer(Handler handler)
        : m_handler(std::move(handler))
    {
    }

protected:
    // Returning true tells the base class that the request is taken care of, even when the handler
    // has kept the responder and nothing is written yet.
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        m_handler(request, makeResponder(request, socket));
        return true;
    }

    // Qt calls this when handleRequest() returns false, which it does not do here; the override is
    // needed because the base function is pure virtual.
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override { }

private:
    Handler m_handler;
};

namespace {

using nlohmann::ordered_json;

const QString kPaymentLinksPath = QStringLiteral("/dashboard/api/payment-links");

// Sends an answer or breaks the connection, according to the kind. A "hang" reply must not get
// here: it would go out as an ordinary empty 200, so callers test for it first.
void write(QHttpServerResponder &responder, const SandboxReply &reply)
{
    if (reply.kind == SandboxReply::Kind::drop) {
        // The connection breaks in the middle of the answer: a client cannot mistake it for a stale
        // kept-alive connection and silently send the request again.
        responder.writeStatusLine(QHttpServerResponder::StatusCode::Ok);
        responder.writeHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
        // Promises 4096 bytes but sends only the 8 of the body below, so the client sees the close
        // as a cut answer. disconnectFromHost() still flushes what was written.
        responder.writeHeader(QByteArrayLiteral("Content-Length"), QByteArrayLiteral("4096"));
        responder.writeBody(QByteArrayLiteral("{\"data\":"));
        if (QTcpSocket *socket = responder.socket())
            socket->disconnectFromHost();
        return;
    }
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    if (!reply.contentType.isEmpty())
        responder.writeHeader(QByteArrayLiteral("Content-Type"), reply.contentType);
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    responder.writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
}

// The QPointer turns null when Qt deletes the socket; the state test also excludes a socket that
// still exists but is closing.
bool isConnected(const QPointer<QTcpSocket> &socket)
{
    return socket && socket->state() == QAbstractSocket::ConnectedState;
}

QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put:
        return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
        return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post:
        return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head:
        return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options:
        return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch:
        return QStringLiteral("PATCH");
    case QHttpServerRequest::Method::Connect:
        return QStringLiteral("CONNECT");
    case QHttpServerRequest::Method::Trace:
        return QStringLiteral("TRACE");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

// Query strings are form-encoded: "+" stands for a blank.
QUrlQuery formQuery(const QByteArray &encoded)
{
    QByteArray text = encoded;
    // Done while the text is still percent-encoded, so a real plus sign survives: "a+b%2Bc"
    // becomes "a%20b%2Bc", which reads as "a b+c".
    text.replace('+', "%20");
    return QUrlQuery(QString::fromLatin1(text));
}

QString linkStateName(const PaymentLink &link)
{
    switch (link.state) {
    case PaymentLink::State::paid:
        return QStringLiteral("paid");
    case PaymentLink::State::refused:
        return QStringLiteral("refused");
    case PaymentLink::State::open:
        break;
    }
    // Expiry is not a stored state: it is worked out from the clock, and just for a link that is
    // still open. A paid link stays "paid" after its time has run out.
    return link.isExpiredAt(Clock::now()) ? QStringLiteral("expired") : QStringLiteral("open");
}

const char *const kIndexText = "Papi sandbox\n"
                               "POST /dashboard/api/payment-links   create a payment link (header Token)\n"
                               "GET  /pay/<link>                    payer's page\n"
                               "ANY  /<token>                       capture a request\n"
                               "GET  /token/<token>/requests        list captured requests (header Api-Key)\n"
                               "GET|POST /__control                 failure modes (header Token)\n";

} // namespace

// The handler captures this before m_links and m_captures are built. That works because it is
// merely stored here and runs once listen() has been called. With a configured base URL the link
// API learns it now; otherwise listen() supplies it.
SandboxServer::SandboxServer(const SandboxOptions &options, QObject *parent)
    : QObject(parent)
    , m_baseUrl(options.baseUrl)
    , m_fixedBaseUrl(!options.baseUrl.isEmpty())
    , m_http(std::make_unique<SandboxHttpServer>(
          [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
              handle(request, std::move(responder));
          }))
    , m_links(options.apiKey)
    , m_captures(options.captureApiKey)
{
    m_links.setMode(options.mode);
    if (m_fixedBaseUrl)
        m_links.setLinkBaseUrl(m_baseUrl);
}

SandboxServer::~SandboxServer() = default;

quint16 SandboxServer::listen(quint16 port)
{
    const quint16 bound = m_http->listen(QHostAddress::LocalHost, port);
    // Port 0 as the result means failure, while port 0 as the argument asks the system for a free
    // port. Hence the code goes on with bound and not with port.
    if (bound == 0)
        throw std::runtime_error(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port).toStdString());
    // A derived address must wait for the bind, as the real port is unknown before it. A
    // configured address is left alone.
    if (!m_fixedBaseUrl) {
        m_baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(bound);
        m_links.setLinkBaseUrl(m_baseUrl);
    }
    return bound;
}

// Counts live sockets and not the list size, because entries of clients that left stay in m_held
// until hold() or releaseHeld() sweeps them out.
qsizetype SandboxServer::heldRequestCount() const
{
    qsizetype count = 0;
    for (const Held &held : m_held)
        count += isConnected(held.socket) ? 1 : 0;
    return count;
}

// Tries the routes from the most specific to the loosest and ends with a 404. Empty segments are
// skipped, so "/pay/x/" is routed like "/pay/x"; the payment-link path is compared whole and
// allows no such variation.
void SandboxServer::handle(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    const QString path = request.url().path();
    const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    const auto method = request.method();

    if (path == kPaymentLinksPath) {
        if (method != QHttpServerRequest::Method::Post) {
            write(responder, SandboxReply::error(405, QStringLiteral("Méthode non autorisée.")));
            return;
        }
        const QByteArray token = request.value(QByteArrayLiteral("Token"));
        const QByteArray contentType = request.value(QByteArrayLiteral("Content-Type"));
        const SandboxReply reply = m_links.createPaymentLink(token, contentType, request.body());
        if (reply.kind == SandboxReply::Kind::hang) {
            // Keeps the inputs of the call and not its result, so that releaseHeld() can run it
            // again under the new mode. They are copied because the request is only lent to this
            // function, and the responder is moved because it can have one owner.
            Held held;
            held.target = Held::Target::paymentLink;
            held.token = token;
            held.contentType = contentType;
            held.body = request.body();
            held.responder = std::make_unique<QHttpServerResponder>(std::move(responder));
            hold(std::move(held));
            return;
        }
        write(responder, reply);
        return;
    }

    if (segments.size() == 2 && segments.at(0) == QLatin1String("pay")) {
        const QString linkId = segments.at(1);
        if (method == QHttpServerRequest::Method::Post) {
            handleDecision(linkId, request, std::move(responder));
            return;
        }
        const PaymentLink *link = m_links.link(linkId);
        if (!link) {
            write(responder,
                SandboxReply::html(404,
                    paymentNoticeHtml(
                        QStringLiteral("Lien introuvable"), QStringLiteral("Lien de paiement introuvable."))));
            return;
        }
        // The clock is passed along so that the same stored link shows its buttons before expiry
        // and the outcome after it.
        write(responder, SandboxReply::html(200, paymentPageHtml(*link, Clock::now())));
        return;
    }

    if (segments.size() == 3 && segments.at(0) == QLatin1String("token")
        && segments.at(2) == QLatin1String("requests")) {
        if (method != QHttpServerRequest::Method::Get) {
            write(responder, SandboxReply::error(405, QStringLiteral("Méthode non autorisée.")));
            return;
        }
        const QByteArray apiKey = request.value(QByteArrayLiteral("Api-Key"));
        // formQuery() needs the escapes intact to tell "+" from "%2B". Fully encoded text is plain
        // ASCII, so toLatin1() loses nothing.
        const QUrlQuery query = formQuery(request.url().query(QUrl::FullyEncoded).toLatin1());
        const SandboxReply reply = m_captures.list(segments.at(1), apiKey, query);
        if (reply.kind == SandboxReply::Kind::hang) {
            Held held;
            held.target = Held::Target::listing;
            // For a listing, token holds the Api-Key header, while the token from the path goes
            // into captureToken.
            held.token = apiKey;
            held.captureToken = segments.at(1);
            held.query = query;
            held.responder = std::make_unique<QHttpServerResponder>(std::move(responder));
            hold(std::move(held));
            return;
        }
        write(responder, reply);
        return;
    }

    // Has to come before the capture route, which also deals with paths of one segment.
    if (segments.size() == 1 && segments.at(0) == QLatin1String("__control")) {
        handleControl(request, responder);
        return;
    }

    // These names belong to the sandbox's own paths, or are fetched by browsers unasked, as
    // favicon.ico is. Without the list a bare "/pay" could be stored as a capture instead of
    // ending in the 404.
    static const QStringList reserved {
        QStringLiteral("favicon.ico"), QStringLiteral("pay"), QStringLiteral("token"), QStringLiteral("dashboard")};
    if (segments.size() == 1 && !reserved.contains(segments.at(0)) && CaptureStore::isValidToken(segments.at(0))) {
        // The method is recorded but not restricted, and the id of the stored capture goes back to
        // the sender in X-Request-Id.
        const QString uuid = m_captures.capture(segments.at(0), methodName(method), request.url().toString(),
            request.remoteAddress().toString(), request.headers(), request.body());
        SandboxReply reply = SandboxReply::raw(200, QByteArrayLiteral("text/plain; charset=utf-8"), "OK");
        reply.headers.append({QByteArrayLiteral("X-Request-Id"), uuid.toLatin1()});
        write(responder, reply);
        return;
    }

    if (segments.isEmpty() && method == QHttpServerRequest::Method::Get) {
        write(responder, SandboxReply::raw(200, QByteArrayLiteral("text/plain; charset=utf-8"), kIndexText));
        return;
    }
    write(responder, SandboxReply::error(404, QStringLiteral("Ressource introuvable.")));
}

// Shows or changes the failure modes, guarded by the same key as the payment links: 401 for a
// blank token, 403 for a wrong one. GET returns the state; POST applies a command and returns the
// state that results.
void SandboxServer::handleControl(const QHttpServerRequest &request, QHttpServerResponder &responder)
{
    const QByteArray token = request.value(QByteArrayLiteral("Token"));
    if (QString::fromUtf8(token).trimmed().isEmpty()) {
        write(responder, SandboxReply::error(401, QStringLiteral("Token d’API manquant.")));
        return;
    }
    if (!m_links.acceptsToken(token)) {
        write(responder, SandboxReply::error(403, QStringLiteral("Token d’API invalide.")));
        return;
    }
    if (request.method() == QHttpServerRequest::Method::Get) {
        write(responder, SandboxReply::json(200, controlState()));
        return;
    }
    if (request.method() != QHttpServerRequest::Method::Post) {
        write(responder, SandboxReply::error(405, QStringLiteral("Méthode non autorisée.")));
        return;
    }

    const QByteArray body = request.body();
    ordered_json command;
    try {
        // Malformed JSON throws, and the catch below turns that into a 400, as it does for the
        // checks that follow. The setters come last in the block, so a command refused by these
        // checks changes nothing.
        command = ordered_json::parse(body.begin(), body.end());
        if (!command.is_object())
            throw std::invalid_argument("the control body must be a JSON object");
        // A key that is absent or null gives nullopt, meaning "leave as it is"; a value of another
        // type than string is refused.
        const auto text = [&](const char *key) -> std::optional<QString> {
            const auto found = command.find(key);
            if (found == command.end() || found->is_null())
                return std::nullopt;
            if (!found->is_string())
                throw std::invalid_argument(std::string(key) + " must be a string");
            return fromJsonText(*found);
        };
        const std::optional<QString> mode = text("mode");
        const std::optional<QString> message = text("message");
        const std::optional<QString> captureMode = text("captureMode");
        int times = 0;
        if (const auto found = command.find("times"); found != command.end() && !found->is_null()) {
            // The integer test comes first, so 2.5 or "3" is refused before get() is reached. The
            // upper limit keeps the value within int for the cast below.
            if (!found->is_number_integer() || found->get<qint64>() < 0 || found->get<qint64>() > 1000000)
                throw std::invalid_argument("times must be a whole number from 0");
            times = static_cast<int>(found->get<qint64>());
        }
        // Validate both before changing either.
        if (mode && !PaymentLinkApi::modeNames().contains(*mode))
            throw std::invalid_argument(("unknown mode: " + *mode).toStdString());
        if (captureMode && !CaptureStore::modeNames().contains(*captureMode))
            throw std::invalid_argument(("unknown capture mode: " + *captureMode).toStdString());
        // message and times are passed on only together with a mode. A mode without a message
        // clears the former one, and without times it passes 0.
        if (mode)
            m_links.setMode(*mode, message.value_or(QString()), times);
        if (captureMode)
            m_captures.setMode(*captureMode);
    } catch (const std::exception &error) {
        write(responder, SandboxReply::error(400, QString::fromUtf8(error.what())));
        return;
    }
    // Requests held by a "hang" mode are answered as soon as that mode is left.
    if (m_links.mode() != QLatin1String("hang"))
        releaseHeld(Held::Target::paymentLink);
    if (m_captures.mode() != QLatin1String("hang"))
        releaseHeld(Held::Target::listing);
    // Built after the release, so heldRequests no longer counts the requests just answered.
    write(responder, SandboxReply::json(200, controlState()));
}

// Records the payer's choice, notifies the merchant, and sends the browser to the return URL when
// the notification has ended, well or badly. The responder moves into the callback, so nothing may
// be written through it here after that.
void SandboxServer::handleDecision(
    const QString &linkId, const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    const QUrlQuery form = formQuery(request.body());
    PaymentDecision decision = m_links.decide(linkId, form.queryItemValue(QStringLiteral("decision")));
    // A status of 0 means the decision was accepted; otherwise it is the HTTP status of the
    // refusal, and no notification is sent.
    if (decision.refusalStatus != 0) {
        write(responder,
            SandboxReply::html(decision.refusalStatus,
                paymentNoticeHtml(QStringLiteral("Paiement impossible"), decision.refusalMessage)));
        return;
    }

    QNetworkRequest notification {QUrl(decision.notificationUrl)};
    notification.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    notification.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Papi-Sandbox/1.0"));
    // Ten seconds at most without progress: a silent merchant ends the request with an error,
    // finished is emitted, and the browser still gets its redirect.
    notification.setTransferTimeout(10000);
    QNetworkReply *reply = m_network.post(notification, QByteArray::fromStdString(decision.notification.dump()));

    // The browser waits for the notification to be delivered, so that the merchant knows the outcome
    // when the browser comes back to it.
    auto pending = std::make_shared<Held>();
    // The socket has to be read before the next line moves the responder away. This Held serves
    // only as a holder for the two: it does not enter m_held and is not counted as a held request.
    pending->socket = responder.socket();
    pending->responder = std::make_unique<QHttpServerResponder>(std::move(responder));
    // With this as context, the connection ends with the server, so the callback cannot run on a
    // destroyed object. decision is moved only now, after the post has used its URL and content.
    connect(reply, &QNetworkReply::finished, this, [this, reply, pending, decision = std::move(decision)]() {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QString outcome;
        // Qt reports an answer such as 500 as an error too, but then the status is set, so the
        // outcome reads "HTTP 500". With a refused connection the status is 0 and the error text
        // is kept.
        if (reply->error() == QNetworkReply::NoError || status != 0)
            outcome = QStringLiteral("HTTP %1").arg(status);
        else
            outcome = reply->errorString();
        // Recorded whether or not the browser is still there, and before it is redirected.
        m_links.recordDelivery(decision.linkId, outcome);
        if (status < 200 || status > 299)
            qWarning("papi-sandbox: notification to %s: %s", qPrintable(decision.notificationUrl), qPrintable(outcome));
        if (isConnected(pending->socket))
            write(*pending->responder, SandboxReply::redirect(decision.returnUrl));
    });
}

// Adds a request to the waiting list. The responder must already be in place, since the socket is
// taken from it.
void SandboxServer::hold(Held held)
{
    // Entries whose socket has been deleted are dropped at this point, so clients that gave up do
    // not pile up during a long hang.
    m_held.remove_if([](const Held &entry) { return !entry.socket; });
    held.socket = held.responder->socket();
    m_held.push_back(std::move(held));
}

// Answers the waiting requests of one target by running their calls again with the saved inputs.
void SandboxServer::releaseHeld(Held::Target target)
{
    // The entries are moved to a list of their own first, because hold() both removes from and
    // appends to m_held and would disturb a loop over it.
    std::list<Held> released;
    for (auto it = m_held.begin(); it != m_held.end();) {
        // Taken before the splice, after which the iterator belongs to released and would advance
        // there.
        const auto next = std::next(it);
        // Entries without a socket are swept out whatever their target; the loop below then skips
        // them.
        if (it->target == target || !it->socket)
            released.splice(released.end(), m_held, it);
        it = next;
    }
    for (Held &held : released) {
        if (!isConnected(held.socket))
            continue;
        const SandboxReply reply = held.target == Held::Target::paymentLink
            ? m_links.createPaymentLink(held.token, held.contentType, held.body)
            : m_captures.list(held.captureToken, held.token, held.query);
        // A reply that still says "hang" puts the request back on the list, since write() has no
        // way to keep it waiting.
        if (reply.kind == SandboxReply::Kind::hang) {
            hold(std::move(held));
            continue;
        }
        write(*held.responder, reply);
    }
}

ordered_json SandboxServer::controlState() const
{
    ordered_json links = ordered_json::array();
    for (const PaymentLink *link : m_links.links()) {
        // links is an array, so this list of pairs is appended to it as one object.
        links.push_back({{"id", toJsonText(link->id)}, {"paymentLink", toJsonText(link->url)},
            {"reference", toJsonText(link->reference)}, {"amount", link->amount},
            {"state", toJsonText(linkStateName(*link))}, {"notificationUrl", toJsonText(link->notificationUrl)},
            {"notificationDelivery", toJsonText(link->notificationDelivery)}});
    }
    ordered_json state;
    state["mode"] = toJsonText(m_links.mode());
    state["message"] = toJsonText(m_links.modeMessage());
    state["times"] = m_links.remainingTimes();
    state["captureMode"] = toJsonText(m_captures.mode());
    state["heldRequests"] = heldRequestCount();
    state["modes"] = ordered_json::array();
    for (const QString &mode : PaymentLinkApi::modeNames())
        state["modes"].push_back(toJsonText(mode));
    state["links"] = links;
    return state;
}
