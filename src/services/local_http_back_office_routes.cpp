// The staff routes of the local web server: the cashier's and the waiters' pages, their actions and the
// revision polling of their scripts. Every one is protected by the token in the query's "token"; a
// refused token never reaches the services, and repeated wrong tokens from one address are slowed down.
#include "services/cashier_dashboard_sync_service.h"
#include "services/local_http_server_service.h"
#include "services/service_dashboard_sync_service.h"
#include "web/cashier_back_office/cashier_back_office_error_html.h"
#include "web/cashier_back_office/cashier_back_office_html.h"
#include "web/service_back_office/service_back_office_error_html.h"
#include "web/service_back_office/service_back_office_html.h"

#include <QUrl>

#include <stdexcept>

namespace {

const QString kTokenKey = QStringLiteral("token");

const QString kCashierLinkRefused
    = QStringLiteral("Le lien caisse est invalide ou a été régénéré. Demandez la nouvelle URL à l’administrateur.");
const QString kCashierTokenRefused = QStringLiteral("Le token caisse fourni est invalide.");
const QString kServiceLinkRefused = QStringLiteral("Le lien service est invalide ou a été régénéré. Demandez le "
                                                   "nouveau QR ou la nouvelle URL à l’administrateur.");
const QString kServiceTokenRefused = QStringLiteral("Le token service fourni est invalide.");

// Tells a polling script whether its copy is out of date. With revision 42, "since=41" answers
// changed true and "since=42" answers false. A missing or unreadable "since" stays at -1, below
// any revision from 0 up, so the script is told to reload.
nlohmann::ordered_json updateAnswer(const HttpRequest &request, qint64 revision)
{
    qint64 since = -1;
    if (const std::optional<QString> text = request.queryValue(QStringLiteral("since"))) {
        bool ok = false;
        const qint64 parsed = text->trimmed().toLongLong(&ok);
        if (ok)
            since = parsed;
    }
    nlohmann::ordered_json answer;
    answer["revision"] = revision;
    answer["changed"] = since < revision;
    return answer;
}

// The polling routes answer a refusal in JSON, since a script reads it; the page and action routes
// answer with an HTML page.
HttpResponse invalidTokenJson()
{
    return HttpResponse::json(403, {{"error", "invalid-token"}});
}

// Percent-encoding keeps characters such as "&" or "+" in the token from being read as query
// syntax. As the answer is a 303, the browser fetches the page with a GET, and reloading that page
// does not repeat the action.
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
    bool ok = false;
    const qint64 id = request.pathParameters.value(0).toLongLong(&ok);
    // "99999999999999999999" exceeds the largest 64-bit value, 9223372036854775807, and raises the
    // exception instead of being taken for id 0.
    if (!ok)
        throw std::out_of_range("Identifier out of range: " + request.pathParameters.value(0).toStdString());
    return id;
}

} // namespace

// Shared check of the staff routes: waits for the client's turn, compares the token, then records
// the outcome. Guesses are recorded under the setting key and the client address together, so the
// cashier and service tokens are told apart. The coroutine holds references to the request and the
// token service, so both must outlive its suspension.
QCoro::Task<bool> LocalHttpServerService::acceptsToken(AccessTokenService &tokens, const HttpRequest &request)
{
    const QString kind = tokens.settingKey();
    const QHostAddress client(request.clientAddress);
    // The wait comes before the comparison, so that slowed clients learn nothing early. Without a
    // turn the request is refused before its token is even read, and no failure is recorded.
    const bool turn = co_await m_tokenGuesses.awaitTurn(kind, client);
    if (!turn)
        co_return false;
    const std::optional<QString> candidate = request.queryValue(kTokenKey);
    if (tokens.isValidToken(candidate)) {
        m_tokenGuesses.recordSuccess(kind, client);
        co_return true;
    }
    // An absent or blank token is no guess.
    if (candidate && !candidate->trimmed().isEmpty())
        m_tokenGuesses.recordFailure(kind, client);
    co_return false;
}

QCoro::Task<HttpResponse> LocalHttpServerService::cashierPage(const HttpRequest &request)
{
    const std::optional<QString> token = request.queryValue(kTokenKey);
    const bool accepted = co_await acceptsToken(m_cashierTokens, request);
    if (!accepted)
        co_return HttpResponse::html(403, cashierBackOfficeErrorHtml(kCashierLinkRefused));
    const QList<PaymentAttemptDetails> attempts = m_payments.cashierPendingApprovals();
    // Dereferencing the token relies on acceptsToken having refused a request without one. No
    // co_await separates reading the attempts from reading the revision, so no other coroutine of
    // this thread can run in between and the number embedded in the page matches its list.
    co_return HttpResponse::html(200, cashierBackOfficeHtml(*token, m_cashierSync.revision(), attempts));
}

QCoro::Task<HttpResponse> LocalHttpServerService::cashierConfirm(const HttpRequest &request)
{
    const std::optional<QString> token = request.queryValue(kTokenKey);
    const bool accepted = co_await acceptsToken(m_cashierTokens, request);
    if (!accepted)
        co_return HttpResponse::html(403, cashierBackOfficeErrorHtml(kCashierTokenRefused));
    // The id is parsed after the token check, so a refused client gets the 403 whatever id it
    // sends. The redirect is sent once the confirmation has completed; an exception from it leaves
    // this coroutine and no redirect is made.
    co_await m_payments.cashierConfirmPayment(pathId(request));
    co_return redirectWithToken("/cashier", *token);
}

QCoro::Task<HttpResponse> LocalHttpServerService::cashierRefuse(const HttpRequest &request)
{
    const std::optional<QString> token = request.queryValue(kTokenKey);
    const bool accepted = co_await acceptsToken(m_cashierTokens, request);
    if (!accepted)
        co_return HttpResponse::html(403, cashierBackOfficeErrorHtml(kCashierTokenRefused));
    // Same order as for a confirmation: token, then id, then the awaited refusal, then the return
    // to the page.
    co_await m_payments.cashierRefusePayment(pathId(request));
    co_return redirectWithToken("/cashier", *token);
}

// Changes no data: it checks the token again and sends the browser back to the cashier page, which
// reads the attempts afresh.
QCoro::Task<HttpResponse> LocalHttpServerService::cashierRefresh(const HttpRequest &request)
{
    const std::optional<QString> token = request.queryValue(kTokenKey);
    const bool accepted = co_await acceptsToken(m_cashierTokens, request);
    if (!accepted)
        co_return HttpResponse::html(403, cashierBackOfficeErrorHtml(kCashierTokenRefused));
    co_return redirectWithToken("/cashier", *token);
}

// Polls pass through the same token check as the pages, so a script left running with an outdated
// token has its attempts recorded as failures too.
QCoro::Task<HttpResponse> LocalHttpServerService::cashierUpdates(const HttpRequest &request)
{
    const bool accepted = co_await acceptsToken(m_cashierTokens, request);
    if (!accepted)
        co_return invalidTokenJson();
    co_return HttpResponse::json(200, updateAnswer(request, m_cashierSync.revision()));
}

QCoro::Task<HttpResponse> LocalHttpServerService::servicePage(const HttpRequest &request)
{
    const std::optional<QString> token = request.queryValue(kTokenKey);
    const bool accepted = co_await acceptsToken(m_serviceTokens, request);
    if (!accepted)
        co_return HttpResponse::html(403, serviceBackOfficeErrorHtml(kServiceLinkRefused));
    // Both lists and the revision are read without a suspension in between, for the same reason as
    // on the cashier page.
    const QList<OrderDetails> pending = m_orders.pendingOrders();
    const QList<OrderDetails> served = m_orders.servedOrders();
    co_return HttpResponse::html(200, serviceBackOfficeHtml(*token, m_serviceSync.revision(), pending, served));
}

QCoro::Task<HttpResponse> LocalHttpServerService::serviceServe(const HttpRequest &request)
{
    const std::optional<QString> token = request.queryValue(kTokenKey);
    const bool accepted = co_await acceptsToken(m_serviceTokens, request);
    if (!accepted)
        co_return HttpResponse::html(403, serviceBackOfficeErrorHtml(kServiceTokenRefused));
    // Runs to its end without suspending, unlike the payment actions, so the page requested by the
    // redirect is built after the change.
    m_orders.markOrderServed(pathId(request));
    co_return redirectWithToken("/service", *token);
}

QCoro::Task<HttpResponse> LocalHttpServerService::serviceRefresh(const HttpRequest &request)
{
    const std::optional<QString> token = request.queryValue(kTokenKey);
    const bool accepted = co_await acceptsToken(m_serviceTokens, request);
    if (!accepted)
        co_return HttpResponse::html(403, serviceBackOfficeErrorHtml(kServiceTokenRefused));
    co_return redirectWithToken("/service", *token);
}

// Reports the service revision, a counter separate from the cashier's, so a "since" value makes
// sense only for the page that received it.
QCoro::Task<HttpResponse> LocalHttpServerService::serviceUpdates(const HttpRequest &request)
{
    const bool accepted = co_await acceptsToken(m_serviceTokens, request);
    if (!accepted)
        co_return invalidTokenJson();
    co_return HttpResponse::json(200, updateAnswer(request, m_serviceSync.revision()));
}
