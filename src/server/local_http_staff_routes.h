#pragma once

#include "http/http_router.h"
#include "payments/payment_service.h"
#include "payments/silent_payment_service.h"
#include "server/cashier_access_token_service.h"
#include "server/service_access_token_service.h"
#include "server/token_guess_throttle.h"
#include "services/order_service.h"

#include <QCoroTask>

class CashierDashboardSyncService;
class ServiceDashboardSyncService;

// The staff routes of the local web server: the cashier's and the waiters' pages, their actions and the
// revision polling of their scripts. Every one is protected by the token in the query's "token"; a
// refused token never reaches the services, and repeated wrong tokens from one address are slowed down.
class LocalHttpStaffRoutes {
public:
    LocalHttpStaffRoutes(DatabaseHelper &database, PaymentService &payments, SilentPaymentService &silent,
        OrderService &orders, CashierDashboardSyncService &cashierSync, ServiceDashboardSyncService &serviceSync);

    void registerOn(HttpRouter &router);

    // The French page refusing a staff action sent by a page of another site (cashier, waiters, stations);
    // nothing for other paths.
    static std::optional<HttpResponse> otherSiteRefusal(const HttpRequest &request);
    // Every staff answer tells browsers to send no Referer to other sites (the address carries a token).
    static void keepTokenHome(HttpResponse &response);
    static QCoro::Task<HttpResponse> keepingTokenHome(QCoro::Task<HttpResponse> answer);

private:
    // The update answers of the current revision, built once: {"revision":R,"changed":since<R}.
    struct UpdateAnswers {
        std::optional<qint64> revision;
        QByteArray changed;
        QByteArray unchanged;

        HttpResponse answer(const HttpRequest &request, qint64 current);
    };

    // The query's "token" when it is the current token of `tokens`, after the client address's turn
    // (repeated wrong tokens from one address are slowed down); otherwise raises an HttpRefusal with
    // what `refusal` builds.
    QCoro::Task<QString> requireStaffToken(
        AccessTokenService &tokens, const HttpRequest &request, HttpResponse (*refusal)());

    QCoro::Task<HttpResponse> cashierPage(const HttpRequest &request);
    // "Confirmer" and "Refuser" of a waiting payment; "Créer la commande" and "À rembourser" of one paid after
    // the cashier's refusal.
    enum class CashierDecision { Confirm, Refuse, CreateOrder, ToRefund };
    QCoro::Task<HttpResponse> cashierDecide(const HttpRequest &request, CashierDecision decision);
    // "Vérifier maintenant" on a mobile-money payment left without answer.
    QCoro::Task<HttpResponse> cashierCheck(const HttpRequest &request);
    QCoro::Task<HttpResponse> cashierRefresh(const HttpRequest &request);
    QCoro::Task<HttpResponse> cashierUpdates(const HttpRequest &request);
    QCoro::Task<HttpResponse> servicePage(const HttpRequest &request);
    QCoro::Task<HttpResponse> serviceServe(const HttpRequest &request);
    QCoro::Task<HttpResponse> serviceRefresh(const HttpRequest &request);
    QCoro::Task<HttpResponse> serviceUpdates(const HttpRequest &request);

    PaymentService &m_payments;
    SilentPaymentService &m_silent;
    OrderService &m_orders;
    CashierDashboardSyncService &m_cashierSync;
    ServiceDashboardSyncService &m_serviceSync;
    ServiceAccessTokenService m_serviceTokens;
    CashierAccessTokenService m_cashierTokens;
    TokenGuessThrottle m_tokenGuesses;
    UpdateAnswers m_cashierUpdates;
    UpdateAnswers m_serviceUpdates;
};
