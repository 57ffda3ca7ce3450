/*
 * Answers the browser requests of the cashier's and waiters' back office: full pages, form actions
 * that end in a redirect to the page, and a small JSON poll. registerOn wraps each handler in
 * keepingTokenHome, and the handler starts by awaiting requireStaffToken, which yields the token
 * or throws an HttpRefusal that the wrapper turns into the answer. Past that point the handlers
 * call the payment, silent payment or order service and carry the same token on into the page or
 * redirect. Polls compare the client's last known revision with the one of the matching sync
 * service, through a cache kept for each of the two back offices. The token guess throttle is
 * shared by both, with failures filed under each token's own setting key.
 */
#include "server/local_http_staff_routes.h"

#include "common/errors.h"
#include "payments/cashier_dashboard_sync_service.h"
#include "services/service_dashboard_sync_service.h"
#include "web/cashier_back_office/cashier_back_office_error_html.h"
#include "web/cashier_back_office/cashier_back_office_html.h"
#include "web/service_back_office/service_back_office_error_html.h"
#include "web/service_back_office/service_back_office_html.h"
#include "web/station_back_office/station_back_office_error_html.h"

#include <QUrl>

#include <stdexcept>

namespace {

// Must stay the same word as the "?token=" written by redirectWithToken, or a redirect would lead
// to a page that refuses its own address.
const QString kTokenKey = QStringLiteral("token");

// The "link" texts answer the opening of a page, where the user needs a new address; the "token"
// texts answer an action or a refresh sent from a page already open.
const QString kCashierLinkRefused
    = QStringLiteral("Le lien caisse est invalide ou a été régénéré. Demandez la nouvelle URL à l’administrateur.");
const QString kCashierTokenRefused = QStringLiteral("Le token caisse fourni est invalide.");
const QString kServiceLinkRefused = QStringLiteral("Le lien service est invalide ou a été régénéré. Demandez le "
                                                   "nouveau QR ou la nouvelle URL à l’administrateur.");
const QString kServiceTokenRefused = QStringLiteral("Le token service fourni est invalide.");
const QString kCashierOtherSite = QStringLiteral("Cette demande ne vient pas de la page de la caisse : elle a été "
                                                 "refusée. Rouvrez le lien caisse et recommencez.");
const QString kServiceOtherSite = QStringLiteral("Cette demande ne vient pas de la page du service : elle a été "
                                                 "refusée. Rouvrez le lien service et recommencez.");
const QString kStationOtherSite = QStringLiteral("Cette demande ne vient pas de l’écran du poste : elle a été "
                                                 "refusée. Rouvrez le lien du poste et recommencez.");

const QString kCheckedAttemptUnknown
    = QStringLiteral("Ce paiement est introuvable. Rechargez la page de la caisse pour voir les paiements en attente.");
const QString kNothingToCheck = QStringLiteral("Ce paiement n’est pas un paiement mobile money en attente de réponse : "
                                               "il n’y a rien à vérifier auprès de Papi.");

// A mobile-money payment that Papi has not answered yet, which nobody has settled either.
bool awaitsPapiAnswer(const PaymentAttemptDetails &attempt)
{
    // All four conditions must hold. A "processing" Papi payment that already has a
    // confirmedOrderId, or that the cashier refused, is settled on this side, so cashierCheck
    // answers 409 for it instead of asking again.
    return attempt.isPapiPayment() && attempt.status == QLatin1String("processing") && !attempt.confirmedOrderId
        && attempt.cashierStatus != QLatin1String("refused");
}

// Reads the revision the polling client already has. A missing, non-numeric or overflowing "since"
// gives -1, which is below a revision of 0 or more, so such a client is told that something
// changed and catches up.
qint64 sinceOf(const HttpRequest &request)
{
    if (const std::optional<QString> text = request.queryValue(QStringLiteral("since"))) {
        bool ok = false;
        const qint64 parsed = text->trimmed().toLongLong(&ok);
        if (ok)
            return parsed;
    }
    return -1;
}

QByteArray updateBody(qint64 revision, bool changed)
{
    // ordered_json writes keys in insertion order, so "revision" comes before "changed"; the plain
    // json type would sort them by name.
    nlohmann::ordered_json answer;
    answer["revision"] = revision;
    answer["changed"] = changed;
    return QByteArray::fromStdString(answer.dump());
}

// The answers to a refused token, built only when one is refused.
HttpResponse cashierLinkRefused()
{
    return HttpResponse::html(403, cashierBackOfficeErrorHtml(kCashierLinkRefused));
}

HttpResponse cashierTokenRefused()
{
    return HttpResponse::html(403, cashierBackOfficeErrorHtml(kCashierTokenRefused));
}

HttpResponse serviceLinkRefused()
{
    return HttpResponse::html(403, serviceBackOfficeErrorHtml(kServiceLinkRefused));
}

HttpResponse serviceTokenRefused()
{
    return HttpResponse::html(403, serviceBackOfficeErrorHtml(kServiceTokenRefused));
}

// The polls are read by a script, so their refusal is JSON with the same 403 status instead of an
// HTML page.
HttpResponse invalidTokenJson()
{
    return HttpResponse::json(403, {{"error", "invalid-token"}});
}

// Sends the browser back to the page at `path` with its token. Percent-encoding keeps characters
// such as "&" or "+" inside the value: "a+b" is written "a%2Bb", where a bare "+" could be read
// back as a space.
HttpResponse redirectWithToken(const char *path, const QString &token)
{
    QByteArray location(path);
    location.append("?token=").append(QUrl::toPercentEncoding(token));
    return HttpResponse::redirect(location);
}

// The id of a path like "/cashier/attempts/<id>/confirm": only digits reach here, but they may be too many
// for an integer.
qint64 pathId(const HttpRequest &request)
{
    // toLongLong reports failure through ok and returns 0, so without the test an id of
    // 9223372036854775808, one above the largest qint64, would silently act on id 0.
    bool ok = false;
    const qint64 id = request.pathParameters.value(0).toLongLong(&ok);
    if (!ok)
        throw std::out_of_range("Identifier out of range: " + request.pathParameters.value(0).toStdString());
    return id;
}

} // namespace

// Staff addresses carry their token: a page of another site never reads it from a Referer, while the
// pages' own forms and links still tell this server where they come from. Outside a secure context (plain
// HTTP to the venue computer's address) browsers send no fetch metadata, and with no referrer at all their
// forms would carry "Origin: null", which a page of another site can send as well.
void LocalHttpStaffRoutes::keepTokenHome(HttpResponse &response)
{
    // Appends without looking for an earlier entry, so it must run once per response; a second
    // call would send the header twice.
    response.headers.emplace_back(QByteArrayLiteral("referrer-policy"), QByteArrayLiteral("same-origin"));
}

// Wraps a handler's task so that a refusal thrown anywhere inside it leaves with the same header
// as a normal answer. The task is taken by value, which keeps it alive in this coroutine's frame
// while it is awaited. Exceptions other than HttpRefusal are not handled here and go on to whoever
// awaits the result.
QCoro::Task<HttpResponse> LocalHttpStaffRoutes::keepingTokenHome(QCoro::Task<HttpResponse> answer)
{
    HttpResponse response;
    try {
        response = co_await std::move(answer);
    } catch (HttpRefusal &refusal) {
        // The refusal already holds its finished response; it is only moved out here, so the
        // header is added in one place after the try block for both outcomes.
        response = std::move(refusal.response);
    }
    keepTokenHome(response);
    co_return response;
}

// Picks the error page by the area of the path. Each area matches as the exact path or with a
// following slash, so "/service/orders/4/serve" gets the waiters' page while "/services" matches
// nothing and yields an empty optional.
std::optional<HttpResponse> LocalHttpStaffRoutes::otherSiteRefusal(const HttpRequest &request)
{
    const QByteArrayView path(request.path);
    std::optional<HttpResponse> answer;
    if (path == "/cashier" || path.startsWith("/cashier/"))
        answer = HttpResponse::html(403, cashierBackOfficeErrorHtml(kCashierOtherSite));
    else if (path == "/service" || path.startsWith("/service/"))
        answer = HttpResponse::html(403, serviceBackOfficeErrorHtml(kServiceOtherSite));
    else if (path == "/station" || path.startsWith("/station/"))
        answer = HttpResponse::html(403, stationBackOfficeErrorHtml(kStationOtherSite));
    // This answer is not produced by a handler wrapped in keepingTokenHome, so the header has to
    // be added here.
    if (answer)
        keepTokenHome(*answer);
    return answer;
}

// The services and sync objects are kept by reference and must outlive this object; the two token
// services are its own members, built on the given database.
LocalHttpStaffRoutes::LocalHttpStaffRoutes(DatabaseHelper &database, PaymentService &payments,
    SilentPaymentService &silent, OrderService &orders, CashierDashboardSyncService &cashierSync,
    ServiceDashboardSyncService &serviceSync)
    : m_payments(payments)
    , m_silent(silent)
    , m_orders(orders)
    , m_cashierSync(cashierSync)
    , m_serviceSync(serviceSync)
    , m_serviceTokens(database)
    , m_cashierTokens(database)
{
}

// The handlers capture `this`, so this object must stay at its address for as long as the router
// may call them. The request travels by reference through coroutines that can suspend, so it too
// must live until the answer is complete.
void LocalHttpStaffRoutes::registerOn(HttpRouter &router)
{
    using M = HttpRequest::Method;
    using Self = LocalHttpStaffRoutes;
    const auto add = [&router](M method, const QString &pattern, auto handler,
                         HttpRouter::Effect effect = HttpRouter::Effect::readOnly) {
        // This lambda is no coroutine itself: it starts the handler's task and hands it to the
        // wrapper. The handler is copied into it because the local `add` and its arguments are
        // gone once registerOn returns.
        router.add(
            method, pattern, [handler](const HttpRequest &request) { return keepingTokenHome(handler(request)); },
            effect);
    };
    // Turns a pointer to a member coroutine into a callable bound to this object, for the handlers
    // that need nothing but the request.
    const auto member = [this](auto function) {
        return [this, function](const HttpRequest &request) {
            return (this->*function)(request);
        };
    };
    add(M::Get, QStringLiteral("/cashier"), member(&Self::cashierPage));
    // The four decisions share one handler and differ only in the value passed along. The id
    // matched by the pattern arrives as the first path parameter, which is where pathId and
    // cashierCheck read it.
    add(M::Post, QStringLiteral("/cashier/attempts/<attemptId|[0-9]+>/confirm"),
        [this](const HttpRequest &request) { return cashierDecide(request, CashierDecision::Confirm); });
    add(M::Post, QStringLiteral("/cashier/attempts/<attemptId|[0-9]+>/refuse"),
        [this](const HttpRequest &request) { return cashierDecide(request, CashierDecision::Refuse); });
    add(M::Post, QStringLiteral("/cashier/attempts/<attemptId|[0-9]+>/check"), member(&Self::cashierCheck));
    add(M::Post, QStringLiteral("/cashier/attempts/<attemptId|[0-9]+>/create-order"),
        [this](const HttpRequest &request) { return cashierDecide(request, CashierDecision::CreateOrder); });
    add(M::Post, QStringLiteral("/cashier/attempts/<attemptId|[0-9]+>/refund"),
        [this](const HttpRequest &request) { return cashierDecide(request, CashierDecision::ToRefund); });
    add(M::Get, QStringLiteral("/cashier/refresh"), member(&Self::cashierRefresh));
    add(M::Get, QStringLiteral("/cashier/updates"), member(&Self::cashierUpdates));
    add(M::Get, QStringLiteral("/service"), member(&Self::servicePage));
    // Both the POST and the GET below lead to serviceServe. The GET changes an order too, so it is
    // registered with its own effect instead of the readOnly default of `add`.
    add(M::Post, QStringLiteral("/service/orders/<orderId|[0-9]+>/serve"), member(&Self::serviceServe));
    // The waiters' link: followed from their page (or opened from a scanned code), never from another site.
    add(M::Get, QStringLiteral("/service/orders/<orderId|[0-9]+>/serve"), member(&Self::serviceServe),
        HttpRouter::Effect::changesStateOwnPagesOnly);
    add(M::Get, QStringLiteral("/service/refresh"), member(&Self::serviceRefresh));
    add(M::Get, QStringLiteral("/service/updates"), member(&Self::serviceUpdates));
}

// Checks the throttle before the token: during a slowdown even the right token waits its turn, and
// when no turn is granted the request is refused without the token being compared. The caller
// passes a function for the refusal, so each route answers in its own form, page or JSON.
QCoro::Task<QString> LocalHttpStaffRoutes::requireStaffToken(
    AccessTokenService &tokens, const HttpRequest &request, HttpResponse (*refusal)())
{
    // The setting key separates the two kinds of token, so wrong cashier tokens and wrong service
    // tokens from one address are filed apart.
    const QString &kind = tokens.settingKey();
    // While nobody guesses, a check waits for nothing and the client's address is not even read.
    if (m_tokenGuesses.remembersFailures()) {
        const bool turn = co_await m_tokenGuesses.awaitTurn(kind, QHostAddress(request.clientAddress));
        if (!turn)
            throw HttpRefusal {refusal()};
    }
    const std::optional<QString> candidate = request.queryValue(kTokenKey);
    if (tokens.isValidToken(candidate)) {
        // Asked again rather than remembered from above, since other requests may have run while
        // this one waited for its turn.
        if (m_tokenGuesses.remembersFailures())
            m_tokenGuesses.recordSuccess(kind, QHostAddress(request.clientAddress));
        // Handed back exactly as the query carried it, untrimmed, for use in the page and in
        // redirects.
        co_return *candidate;
    }
    // An absent or blank token is no guess.
    if (candidate && !candidate->trimmed().isEmpty())
        m_tokenGuesses.recordFailure(kind, QHostAddress(request.clientAddress));
    throw HttpRefusal {refusal()};
}

QCoro::Task<HttpResponse> LocalHttpStaffRoutes::cashierPage(const HttpRequest &request)
{
    const QString token = co_await requireStaffToken(m_cashierTokens, request, &cashierLinkRefused);
    // From here to the answer nothing suspends, so no other coroutine of this thread can run
    // between reading the lists and the revision that go into one page.
    const QList<PaymentAttemptDetails> attempts = m_payments.cashierPendingApprovals();
    co_return HttpResponse::html(200,
        cashierBackOfficeHtml(token, m_cashierSync.revision(), attempts, m_silent.silentPayments(),
            m_payments.cashierPaidAfterRefusal()));
}

// Asks about one payment at once, then shows the page again. The checks go from 403 for the token
// to 404 for an unknown payment to 409 for one that awaits no answer, and checkNow is reached only
// past all three.
QCoro::Task<HttpResponse> LocalHttpStaffRoutes::cashierCheck(const HttpRequest &request)
{
    const QString token = co_await requireStaffToken(m_cashierTokens, request, &cashierTokenRefused);
    bool ok = false;
    // Parsed here rather than with pathId, which throws: an id too large for an integer is treated
    // like an unknown payment and gets the same 404 page.
    const qint64 id = request.pathParameters.value(0).toLongLong(&ok);
    std::optional<PaymentAttemptDetails> attempt;
    if (ok) {
        try {
            attempt = m_payments.paymentAttemptById(id);
        } catch (const StateError &) {
            // unknown, or its table is gone: nothing to check
        }
    }
    if (!attempt)
        co_return HttpResponse::html(404, cashierBackOfficeErrorHtml(kCheckedAttemptUnknown));
    if (!awaitsPapiAnswer(*attempt))
        co_return HttpResponse::html(409, cashierBackOfficeErrorHtml(kNothingToCheck));
    // The page shows where the payment stands once it is read again; the outcome's text is the desk's.
    co_await m_silent.checkNow(id);
    co_return redirectWithToken("/cashier", token);
}

// Applies one cashier decision and redirects to the page. The token is checked before the id is
// read, and each service call is awaited before the redirect, so the page is requested after the
// decision has gone through. An exception from pathId or a service leaves the method and no
// redirect is sent.
QCoro::Task<HttpResponse> LocalHttpStaffRoutes::cashierDecide(const HttpRequest &request, CashierDecision decision)
{
    const QString token = co_await requireStaffToken(m_cashierTokens, request, &cashierTokenRefused);
    const qint64 id = pathId(request);
    // There is no default branch: a new CashierDecision value needs its own case, or the request
    // would redirect without having done anything.
    switch (decision) {
    case CashierDecision::Confirm:
        co_await m_payments.cashierConfirmPayment(id);
        break;
    case CashierDecision::Refuse:
        co_await m_payments.cashierRefusePayment(id);
        break;
    case CashierDecision::CreateOrder:
        co_await m_payments.cashierCreateOrderAfterRefusal(id);
        break;
    case CashierDecision::ToRefund:
        co_await m_payments.cashierMarkToRefund(id);
        break;
    }
    co_return redirectWithToken("/cashier", token);
}

QCoro::Task<HttpResponse> LocalHttpStaffRoutes::cashierRefresh(const HttpRequest &request)
{
    const QString token = co_await requireStaffToken(m_cashierTokens, request, &cashierTokenRefused);
    co_return redirectWithToken("/cashier", token);
}

// Picks one of two ready-made bodies, rebuilt only when the revision differs from the cached one.
// With current 7, since=5 gets "changed": true, while since=7 or since=9 gets false; without
// "since" the -1 of sinceOf gives true.
HttpResponse LocalHttpStaffRoutes::UpdateAnswers::answer(const HttpRequest &request, qint64 current)
{
    // An empty optional differs from every number, so the first poll builds both bodies, whatever
    // the revision is.
    if (revision != current) {
        revision = current;
        changed = updateBody(current, true);
        unchanged = updateBody(current, false);
    }
    HttpResponse response;
    response.contentType = QByteArrayLiteral("application/json");
    // QByteArray shares its data, so handing out the cached body copies no text, however many
    // screens poll.
    response.body = sinceOf(request) < current ? changed : unchanged;
    return response;
}

QCoro::Task<HttpResponse> LocalHttpStaffRoutes::cashierUpdates(const HttpRequest &request)
{
    // Awaited for its refusal alone; the returned token is not needed in a JSON answer.
    co_await requireStaffToken(m_cashierTokens, request, &invalidTokenJson);
    // The cache is filled without a lock, so polls must be answered on one thread. Cashier and
    // service keep separate caches because their revisions come from different sync services.
    co_return m_cashierUpdates.answer(request, m_cashierSync.revision());
}

QCoro::Task<HttpResponse> LocalHttpStaffRoutes::servicePage(const HttpRequest &request)
{
    const QString token = co_await requireStaffToken(m_serviceTokens, request, &serviceLinkRefused);
    const QList<OrderDetails> pending = m_orders.pendingOrders();
    const QList<OrderDetails> served = m_orders.servedOrders();
    co_return HttpResponse::html(200, serviceBackOfficeHtml(token, m_serviceSync.revision(), pending, served));
}

// Marks one order as served and returns to the waiters' page. The argument pathId(request) is
// evaluated before the call, so an id out of range throws before any order is touched.
QCoro::Task<HttpResponse> LocalHttpStaffRoutes::serviceServe(const HttpRequest &request)
{
    const QString token = co_await requireStaffToken(m_serviceTokens, request, &serviceTokenRefused);
    m_orders.markOrderServed(pathId(request), m_serviceSync);
    co_return redirectWithToken("/service", token);
}

QCoro::Task<HttpResponse> LocalHttpStaffRoutes::serviceRefresh(const HttpRequest &request)
{
    const QString token = co_await requireStaffToken(m_serviceTokens, request, &serviceTokenRefused);
    co_return redirectWithToken("/service", token);
}

QCoro::Task<HttpResponse> LocalHttpStaffRoutes::serviceUpdates(const HttpRequest &request)
{
    co_await requireStaffToken(m_serviceTokens, request, &invalidTokenJson);
    co_return m_serviceUpdates.answer(request, m_serviceSync.revision());
}
