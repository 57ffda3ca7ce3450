#pragma once

#include "http/http_router.h"
#include "models/checkout_result.h"
#include "models/front_office_menu.h"
#include "models/papi_settings.h"
#include "payments/order_progress_service.h"
#include "payments/payment_service.h"
#include "payments/payment_transaction_service.h"
#include "server/client_checkout_limit.h"
#include "server/menu_page_cache.h"
#include "server/order_progress_answers.h"
#include "services/front_office_service.h"
#include "services/order_service.h"
#include "services/papi_settings_service.h"

#include <QCoroTask>

#include <optional>

// The customer routes of the local web server: the menu, the basket, the cashier-paid confirmation, the
// payment returns, the payment reference, the status poll of the result page and Papi's notifications; and
// what keeps a guest's phone up to date: an order's progress with its tracking page, and what an open menu
// may still sell.
// They only read requests, call the services and map their outcome to answers.
class LocalHttpCustomerRoutes {
public:
    LocalHttpCustomerRoutes(DatabaseHelper &database, PaymentService &payments, OrderService &orders,
        FrontOfficeService &frontOffice, PapiSettingsService &papiSettings, PaymentTransactionService &transactions);

    void registerOn(HttpRouter &router);
    // The routes that keep a guest's phone up to date (progress, tracking page, availability), registered
    // after every other route.
    void registerFollowUpOn(HttpRouter &router);

private:
    // The menu of the table the query's "table" names; raises an HttpRefusal with the customer's error page
    // when the token is missing (`missingMessage`) or names no usable table (titled `unavailableTitle`).
    FrontOfficeMenu requireMenu(const HttpRequest &request, const QString &missingMessage,
        const QString &unavailableTitle = QStringLiteral("Table indisponible"));
    // requireMenu for the menu page, with the mobile-money settings, read under one shared lock.
    std::pair<FrontOfficeMenu, PapiSettings> requireMenuAndSettings(const HttpRequest &request);
    // What a basket form sent: the checkout place of its client address, the menu of its table, the form,
    // the basket within the stock and the form's one-time key. Raises an HttpRefusal (429) when the address
    // has too many checkouts running already, or as requireMenu does.
    struct BasketForm {
        ClientCheckoutLimit::Slot slot;
        FrontOfficeMenu menu;
        HttpFields fields;
        FrontOfficeService::Quantities basket;
        std::optional<QString> formKey;
    };
    BasketForm requireBasketForm(const HttpRequest &request, const QString &missingMessage);
    // The attempt an earlier submission of the same form created, when the form carries its key.
    QCoro::Task<std::optional<CheckoutResult>> previousCheckout(const HttpRequest &request, const BasketForm &form);

    QCoro::Task<HttpResponse> health(const HttpRequest &request);
    QCoro::Task<HttpResponse> order(const HttpRequest &request);
    QCoro::Task<HttpResponse> checkout(const HttpRequest &request);
    QCoro::Task<HttpResponse> manualConfirm(const HttpRequest &request);
    HttpResponse checkoutAnswer(const CheckoutResult &result, const FrontOfficeTableContext &table);
    HttpResponse manualConfirmAnswer(const CheckoutResult &result, const FrontOfficeTableContext &table);
    QCoro::Task<HttpResponse> paymentReturn(const HttpRequest &request, bool success);
    QCoro::Task<HttpResponse> paymentReference(const HttpRequest &request);
    QCoro::Task<HttpResponse> paymentStatus(const HttpRequest &request);
    QCoro::Task<HttpResponse> papiNotify(const HttpRequest &request);
    QCoro::Task<HttpResponse> orderProgress(const HttpRequest &request);
    QCoro::Task<HttpResponse> orderTrack(const HttpRequest &request);
    QCoro::Task<HttpResponse> orderAvailability(const HttpRequest &request);

    DatabaseHelper &m_database;
    PaymentService &m_payments;
    OrderService &m_orders;
    FrontOfficeService &m_frontOffice;
    PapiSettingsService &m_papiSettings;
    PaymentTransactionService &m_transactions;
    OrderProgressService m_progress;
    OrderProgressAnswers m_progressAnswers;
    MenuPageCache m_menuPages;
    // The menus' availability in JSON, kept by the same rule as the pages.
    MenuPageCache m_availability;
    ClientCheckoutLimit m_checkoutLimit;
    ClientCheckoutLimit m_paymentReturnLimit;
};
