/*
 * Answers the guest's phone over HTTP: the menu of a table, the checkout and manual confirmation
 * of a basket, the return and notifications from Papi, and the pages and JSON that follow an
 * order. A basket request takes a place in the per-address limit, loads its table's menu and
 * parses its form before any payment work; the payment service then gives a result, and the
 * attempt and order are read back to draw the answer. Helpers refuse a request by throwing
 * HttpRefusal with a finished response. Menu pages and availability answers are kept as bytes per
 * table token.
 */
#include "server/local_http_customer_routes.h"

#include "common/errors.h"
#include "database/transaction.h"
#include "services/order_note_rules.h"
#include "web/front_office/front_office_error_html.h"
#include "web/front_office/front_office_html.h"
#include "web/front_office/front_office_page.h"
#include "web/front_office/front_office_result_html.h"
#include "web/front_office/front_office_review_html.h"
#include "web/front_office/front_office_track_html.h"

#include <QHash>

#include <cmath>

namespace {

const QString kTable = QStringLiteral("table");
const QString kAttempt = QStringLiteral("attempt");

// Papi can be offered: enabled, with an API key and a capture URL.
bool isPapiUsable(const PapiSettings &settings)
{
    return settings.mobileMoneyEnabled && settings.isConfigured();
}

// "MVOLA", "ORANGE_MONEY" or "AIRTEL_MONEY" (exactly) with Papi usable → papiSandbox; else manual.
PaymentCheckoutMode checkoutModeFromPaymentMethod(const QString &method, const PapiSettings &settings)
{
    const bool papiMethod = method == QLatin1String("MVOLA") || method == QLatin1String("ORANGE_MONEY")
        || method == QLatin1String("AIRTEL_MONEY");
    // An operator chosen while Papi is off or not configured becomes a manual checkout instead of
    // an error, so a menu opened before the settings changed can still be used to order.
    return papiMethod && isPapiUsable(settings) ? PaymentCheckoutMode::papiSandbox : PaymentCheckoutMode::manual;
}

// The value trimmed and upper-cased when it names a Papi operator and Papi is usable; else "CASH".
QString paymentMethodFromForm(const std::optional<QString> &value, const PapiSettings &settings)
{
    if (value) {
        const QString method = value->trimmed().toUpper();
        // The mode test doubles as the list of accepted names: with Papi usable, " mvola " becomes
        // "MVOLA", while "visa" ends up as "CASH".
        if (checkoutModeFromPaymentMethod(method, settings) == PaymentCheckoutMode::papiSandbox)
            return method;
    }
    return QStringLiteral("CASH");
}

// A return from Papi names an attempt but no table, so the table shown on its result page is taken
// from the attempt.
FrontOfficeTableContext tableContextFromAttempt(const PaymentAttemptDetails &details)
{
    return {details.tableId, details.tableName, details.tableReference, details.tableToken};
}

// The "qty_<id>" fields of a form whose id is an integer and whose quantity is a finite number above 0,
// in form order (a later field for the same id replaces the value).
FrontOfficeService::Quantities parseBasket(const HttpFields &form)
{
    FrontOfficeService::Quantities basket;
    // Where each product already stands in `basket`, so that a repeat overwrites in place:
    // qty_7=1, qty_3=2, qty_7=4 gives (7, 4), (3, 2).
    QHash<qint64, qsizetype> positions;
    for (const auto &[name, value] : form.entries()) {
        if (!name.startsWith(QLatin1String("qty_")))
            continue;
        bool idOk = false;
        // Four is the length of "qty_", which the prefix test above guarantees. A bare "qty_"
        // leaves an empty id, which does not parse.
        const qint64 productId = QStringView(name).sliced(4).toLongLong(&idOk);
        bool quantityOk = false;
        const double quantity = value.trimmed().toDouble(&quantityOk);
        if (!idOk || !quantityOk || !std::isfinite(quantity) || quantity <= 0)
            continue;
        const auto existing = positions.constFind(productId);
        if (existing != positions.constEnd()) {
            basket[*existing].second = quantity;
        } else {
            positions.insert(productId, basket.size());
            basket.append({productId, quantity});
        }
    }
    return basket;
}

bool isBlank(const std::optional<QString> &value)
{
    // A false answer guarantees that there is a value, so callers dereference the optional after
    // it without another test.
    return !value || value->trimmed().isEmpty();
}

HttpResponse errorPage(
    const QString &title, const QString &message, const std::optional<QString> &tableToken = std::nullopt)
{
    return HttpResponse::html(400, frontOfficeErrorHtml(message, title, tableToken));
}

// The basket form's one-time key, when it sent one of the right shape.
std::optional<QString> formKeyOf(const HttpFields &form)
{
    const QString key = form.value(QStringLiteral("form_key")).value_or(QString()).trimmed();
    // A key of another shape counts as no key: the request goes on, but previousCheckout() will
    // not look for an earlier submission.
    if (!CheckoutGuard::isFormKey(key))
        return std::nullopt;
    return key;
}

// A checkout refused at once because the same address has enough of them running already.
HttpResponse tooManyCheckouts(const HttpRequest &request)
{
    // The table comes straight from the query because the limit is tested before the menu is
    // loaded; a refused request costs no menu read.
    const std::optional<QString> table = request.queryValue(kTable);
    HttpResponse response = HttpResponse::html(429,
        frontOfficeErrorHtml(
            QStringLiteral("Une commande de cet appareil est déjà en cours. Réessayez dans un instant."),
            QStringLiteral("Trop de commandes en cours"), isBlank(table) ? std::nullopt : table));
    // Retry-After is a number of seconds.
    response.headers.emplace_back("retry-after", "2");
    return response;
}

// A return from Papi refused at once because the same address has enough of them running already.
HttpResponse tooManyPaymentReturns()
{
    HttpResponse response = HttpResponse::html(429,
        frontOfficeErrorHtml(
            QStringLiteral("Le paiement de cet appareil est déjà en cours de vérification. Réessayez dans un instant."),
            QStringLiteral("Vérification déjà en cours")));
    response.headers.emplace_back("retry-after", "2");
    return response;
}

nlohmann::ordered_json textOrNull(const std::optional<QString> &text)
{
    // Absent text becomes a JSON null, so the key stays in the answer and differs from an empty
    // string.
    return text ? nlohmann::ordered_json(text->toStdString()) : nlohmann::ordered_json(nullptr);
}

// An attempt or a table the guest's phone asked about that does not exist (or no longer can be used): the
// same answer whatever the reason, so that the answer tells nothing about other tokens.
HttpResponse notFoundJson()
{
    return HttpResponse::json(404, {{"found", false}});
}

// A whole number of units is written as one ("3"), anything else as it is ("2.5").
nlohmann::ordered_json quantityJson(double quantity)
{
    // The bound keeps the cast inside the range of qint64 and below 2^53 (about 9e15), up to which
    // a double holds whole numbers exactly. It also keeps infinity, which equals its own trunc(),
    // away from the cast.
    if (quantity == std::trunc(quantity) && std::fabs(quantity) < 1e15)
        return static_cast<qint64>(quantity);
    return quantity;
}

QByteArray availabilityJson(const QList<FrontOfficeProductAvailability> &products)
{
    // Product 7 with 3 units left gives {"products":[{"id":7,"available":3}]}. Starting from
    // array() makes an empty list come out as [] and not as null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const FrontOfficeProductAvailability &product : products)
        list.push_back({{"id", product.productId}, {"available", quantityJson(product.available)}});
    nlohmann::ordered_json answer;
    answer["products"] = std::move(list);
    return QByteArray::fromStdString(answer.dump());
}

} // namespace

LocalHttpCustomerRoutes::LocalHttpCustomerRoutes(DatabaseHelper &database, PaymentService &payments,
    OrderService &orders, FrontOfficeService &frontOffice, PapiSettingsService &papiSettings,
    PaymentTransactionService &transactions)
    : m_database(database)
    , m_payments(payments)
    , m_orders(orders)
    , m_frontOffice(frontOffice)
    , m_papiSettings(papiSettings)
    , m_transactions(transactions)
    , m_progress(database)
    , m_progressAnswers(database)
    , m_menuPages(database)
    , m_availability(database, QByteArrayLiteral("application/json"))
{
}

void LocalHttpCustomerRoutes::registerOn(HttpRouter &router)
{
    using M = HttpRequest::Method;
    using Self = LocalHttpCustomerRoutes;
    router.add(M::Get, QStringLiteral("/health"), this, &Self::health);
    router.add(M::Get, QStringLiteral("/order"), this, &Self::order);
    router.add(M::Post, QStringLiteral("/order/checkout"), this, &Self::checkout);
    router.add(M::Post, QStringLiteral("/order/manual-confirm"), this, &Self::manualConfirm);
    // Declared as changing state although they are GETs: paymentReturn() marks the attempt as
    // successful or failed. The two lambdas fix which outcome each address stands for.
    router.add(
        M::Get, QStringLiteral("/order/payment/success"),
        [this](const HttpRequest &request) { return paymentReturn(request, true); }, HttpRouter::Effect::changesState);
    router.add(
        M::Get, QStringLiteral("/order/payment/failure"),
        [this](const HttpRequest &request) { return paymentReturn(request, false); }, HttpRouter::Effect::changesState);
    router.add(M::Post, QStringLiteral("/order/payment/reference"), this, &Self::paymentReference);
    router.add(M::Get, QStringLiteral("/order/payment/status"), this, &Self::paymentStatus);
    router.add(M::Post, QStringLiteral("/order/payment/papi/notify"), this, &Self::papiNotify);
}

void LocalHttpCustomerRoutes::registerFollowUpOn(HttpRouter &router)
{
    using M = HttpRequest::Method;
    using Self = LocalHttpCustomerRoutes;
    // Registered apart from the routes above, so a caller that wants the whole set has to make
    // both calls.
    router.add(M::Get, QStringLiteral("/order/progress"), this, &Self::orderProgress);
    router.add(M::Get, QStringLiteral("/order/track"), this, &Self::orderTrack);
    router.add(M::Get, QStringLiteral("/order/availability"), this, &Self::orderAvailability);
}

FrontOfficeMenu LocalHttpCustomerRoutes::requireMenu(
    const HttpRequest &request, const QString &missingMessage, const QString &unavailableTitle)
{
    const std::optional<QString> table = request.queryValue(kTable);
    // This method returns only with a menu. A missing table or a failed load leaves as an
    // HttpRefusal that carries the 400 page, so handlers need no branch of their own for it.
    if (isBlank(table))
        throw HttpRefusal {errorPage(QStringLiteral("Table manquante"), missingMessage)};
    try {
        return m_frontOffice.loadMenuForTableToken(*table);
    } catch (const std::exception &error) {
        throw HttpRefusal {errorPage(unavailableTitle, describeError(error), table)};
    }
}

std::pair<FrontOfficeMenu, PapiSettings> LocalHttpCustomerRoutes::requireMenuAndSettings(const HttpRequest &request)
{
    // The menu and the settings are read in one snapshot, so a page cannot pair a menu from before
    // a commit with settings from after it.
    Transaction snapshot(m_database.database(), Transaction::Mode::ReadSnapshot);
    FrontOfficeMenu menu
        = requireMenu(request, QStringLiteral("Le QR code ne contient aucun token de table exploitable."),
            QStringLiteral("Menu indisponible"));
    PapiSettings settings = m_papiSettings.load();
    snapshot.commit();
    return {std::move(menu), std::move(settings)};
}

LocalHttpCustomerRoutes::BasketForm LocalHttpCustomerRoutes::requireBasketForm(
    const HttpRequest &request, const QString &missingMessage)
{
    // The place is taken before any other work and then moved into the returned form, so it stays
    // held until the handler is done, its wait on the payment included. If a later step here
    // throws, the local slot gives it back.
    std::optional<ClientCheckoutLimit::Slot> slot = m_checkoutLimit.tryEnter(request.clientAddress);
    if (!slot)
        throw HttpRefusal {tooManyCheckouts(request)};
    FrontOfficeMenu menu = requireMenu(request, missingMessage);
    HttpFields fields = request.formFields();
    // An empty basket is not refused here, because the handlers must first look for an earlier
    // submission of the same form.
    FrontOfficeService::Quantities basket = m_frontOffice.sanitizeQuantities(parseBasket(fields));
    std::optional<QString> formKey = formKeyOf(fields);
    return {std::move(*slot), std::move(menu), std::move(fields), std::move(basket), std::move(formKey)};
}

QCoro::Task<std::optional<CheckoutResult>> LocalHttpCustomerRoutes::previousCheckout(
    const HttpRequest &request, const BasketForm &form)
{
    // The same form sent again finds its stock held by its own first submission: answer with that.
    if (!form.formKey)
        co_return std::nullopt;
    // The key is looked up together with the client's address and the table, the same three values
    // that the handlers pass to checkout().
    co_return co_await m_payments.previousCheckout(request.clientAddress, form.menu.table.id, *form.formKey);
}

QCoro::Task<HttpResponse> LocalHttpCustomerRoutes::health(const HttpRequest &)
{
    // Uses neither the database nor a service, so it tells that the server answers requests and
    // nothing more.
    co_return HttpResponse::json(200, {{"status", "ok"}});
}

QCoro::Task<HttpResponse> LocalHttpCustomerRoutes::order(const HttpRequest &request)
{
    // The page of a table is the same for everyone until something it shows changes: kept as bytes.
    const std::optional<QString> table = request.queryValue(kTable);
    const QString token = table.value_or(QString()).trimmed();
    // A blank token skips the cache and is refused by requireMenuAndSettings(), which throws
    // before store() is reached, so no page is kept under an empty key.
    if (!token.isEmpty()) {
        if (const std::shared_ptr<HttpCachedBody> page = m_menuPages.find(token))
            co_return page->answer(request);
    }
    // The ticket must be taken before the menu and settings are read. Taken afterwards, it could
    // not reveal a change made while the page was being built, and an outdated page might be kept.
    const MenuPageCache::Ticket ticket = m_menuPages.ticket();
    const auto [menu, settings] = requireMenuAndSettings(request);
    const QString html = frontOfficeHtml(menu, settings.mobileMoneyEnabled, settings.isConfigured());
    co_return m_menuPages.store(token, ticket, html.toUtf8())->answer(request);
}

QCoro::Task<HttpResponse> LocalHttpCustomerRoutes::checkout(const HttpRequest &request)
{
    const BasketForm form
        = requireBasketForm(request, QStringLiteral("Le token de table est requis pour finaliser la commande."));
    // These names refer into `form`, which lives as long as the coroutine. They stay valid across
    // each co_await, and the address keeps its place for as long.
    const auto &[slot, menu, fields, basket, formKey] = form;
    const PapiSettings settings = m_papiSettings.load();
    const QString method = paymentMethodFromForm(fields.value(QStringLiteral("payment_method")), settings);
    const PaymentCheckoutMode mode = checkoutModeFromPaymentMethod(method, settings);

    if (basket.isEmpty()) {
        // Looked for before the refusal, so that a form sent twice gets the result of its first
        // submission and not the empty-basket page.
        if (const std::optional<CheckoutResult> previous = co_await previousCheckout(request, form))
            co_return checkoutAnswer(*previous, menu.table);
        co_return HttpResponse::html(400,
            frontOfficeHtml(menu, settings.mobileMoneyEnabled, settings.isConfigured(),
                QStringLiteral("Votre panier est vide ou les quantités ont dépassé le stock disponible."), method));
    }
    QList<LineNote> notes;
    try {
        // Read before the two modes part, so a refused note stops a manual order and a Papi
        // payment alike, before any checkout begins.
        notes = OrderNoteRules::fromFields(fields.entries());
    } catch (const StateError &refusal) {
        co_return HttpResponse::html(400,
            frontOfficeHtml(menu, settings.mobileMoneyEnabled, settings.isConfigured(), refusal.message(), method));
    }
    // Manual mode starts no checkout here. It shows a review page, and the order is placed when
    // manualConfirm() receives the confirmation. The form's key is carried over so that both steps
    // count as one submission; a new one is made only if none was usable.
    if (mode == PaymentCheckoutMode::manual)
        co_return HttpResponse::html(
            200, frontOfficeReviewHtml(menu, basket, formKey.value_or(CheckoutGuard::newFormKey()), notes));

    PaymentService::CheckoutOptions options;
    // Past the manual return above, `method` can only be one of the three operator names.
    options.papiProvider = method;
    options.lineNotes = notes;
    options.publicBaseUri = request.url();
    options.formKey = formKey;
    options.clientAddress = request.clientAddress;
    const CheckoutResult result = co_await m_payments.checkout(mode, basket, menu.table.id, options);
    co_return checkoutAnswer(result, menu.table);
}

HttpResponse LocalHttpCustomerRoutes::checkoutAnswer(const CheckoutResult &result, const FrontOfficeTableContext &table)
{
    // A redirect wins over any page, and nothing is read back for it. Otherwise the attempt and
    // the order are each looked up only if the result names one, and the page is drawn with
    // whatever was found.
    if (result.redirectUri)
        return HttpResponse::redirect(result.redirectUri->toEncoded());
    std::optional<PaymentAttemptDetails> details;
    if (result.attemptToken)
        details = m_payments.paymentAttemptByToken(*result.attemptToken);
    std::optional<OrderDetails> order;
    if (result.orderId)
        order = m_orders.orderById(*result.orderId);
    return HttpResponse::html(200, frontOfficeResultHtml(details, result, table, order));
}

QCoro::Task<HttpResponse> LocalHttpCustomerRoutes::manualConfirm(const HttpRequest &request)
{
    const BasketForm form
        = requireBasketForm(request, QStringLiteral("Le token de table est requis pour confirmer la commande."));
    const auto &[slot, menu, fields, basket, formKey] = form;
    if (basket.isEmpty()) {
        if (const std::optional<CheckoutResult> previous = co_await previousCheckout(request, form))
            co_return manualConfirmAnswer(*previous, menu.table);
        // The settings are loaded only on the two paths that draw the menu again; a confirmation
        // that goes through does not need them.
        const PapiSettings settings = m_papiSettings.load();
        co_return HttpResponse::html(400,
            frontOfficeHtml(menu, settings.mobileMoneyEnabled, settings.isConfigured(),
                QStringLiteral("Votre panier n’est plus disponible. Relancez votre commande.")));
    }
    PaymentService::CheckoutOptions options;
    try {
        options.lineNotes = OrderNoteRules::fromFields(fields.entries());
    } catch (const StateError &refusal) {
        const PapiSettings settings = m_papiSettings.load();
        co_return HttpResponse::html(
            400, frontOfficeHtml(menu, settings.mobileMoneyEnabled, settings.isConfigured(), refusal.message()));
    }
    // The reference is optional and is passed on as absent when the form has no such field. The
    // Papi provider and the public address are left unset, since this checkout is manual.
    options.customerPaymentReference = fields.value(QStringLiteral("customer_payment_reference"));
    options.formKey = formKey;
    options.clientAddress = request.clientAddress;
    const CheckoutResult result
        = co_await m_payments.checkout(PaymentCheckoutMode::manual, basket, menu.table.id, options);
    co_return manualConfirmAnswer(result, menu.table);
}

HttpResponse LocalHttpCustomerRoutes::manualConfirmAnswer(
    const CheckoutResult &result, const FrontOfficeTableContext &table)
{
    // Unlike checkoutAnswer(), this looks at no redirect, and only an answer with an attempt gets
    // the automatic way back to the menu, so a refusal stays on screen until the guest has read
    // it.
    std::optional<PaymentAttemptDetails> details;
    if (result.attemptToken)
        details = m_payments.paymentAttemptByToken(*result.attemptToken);
    if (!result.attemptToken) // refused before anything was written: the customer reads why
        return HttpResponse::html(200, frontOfficeResultHtml(details, result, table));
    std::optional<OrderDetails> order; // a form sent again after the cashier confirmed it
    if (result.orderId)
        order = m_orders.orderById(*result.orderId);
    // Back to the menu by itself; the receipt and the menu both keep "Suivre ma commande" one tap away.
    QString menuAddress;
    appendMenuAddress(menuAddress, table.qrToken);
    return HttpResponse::html(200,
        frontOfficeResultHtml(
            details, result, table, order, menuAddress, QStringLiteral("Retour automatique au menu...")));
}

QCoro::Task<HttpResponse> LocalHttpCustomerRoutes::paymentReturn(const HttpRequest &request, bool success)
{
    const std::optional<QString> token = request.queryValue(kAttempt);
    if (isBlank(token))
        co_return errorPage(
            QStringLiteral("Paiement introuvable"), QStringLiteral("Le token de paiement est manquant."));
    // Each return may wait on the capture service: one phone cannot stack them.
    const std::optional<ClientCheckoutLimit::Slot> slot = m_paymentReturnLimit.tryEnter(request.clientAddress);
    // The slot is a local of the coroutine, so the place stays taken through the wait below and is
    // freed on every way out.
    if (!slot)
        co_return tooManyPaymentReturns();
    // Read before the attempt is marked, for two reasons: an unknown token is refused before
    // anything changes, and the table shown on the result page comes from this copy.
    const std::optional<PaymentAttemptDetails> first = m_payments.paymentAttemptByToken(*token);
    if (!first)
        co_return errorPage(
            QStringLiteral("Paiement introuvable"), QStringLiteral("La tentative de paiement n’existe plus."));
    // Two statements, not one conditional expression: GCC 12 destroys the result of a co_await inside "?:"
    // twice, which corrupts the heap.
    CheckoutResult result;
    if (success)
        result = co_await m_payments.markPaymentSuccessful(*token);
    else
        result = co_await m_payments.markPaymentFailed(*token);
    // Read again so that the page shows the attempt as the mark left it.
    const std::optional<PaymentAttemptDetails> fresh = m_payments.paymentAttemptByToken(*token);
    std::optional<OrderDetails> order;
    // Only a return through the success address shows an order; after a failure the page gets
    // none, even if the result names one.
    if (success && result.orderId)
        order = m_orders.orderById(*result.orderId);
    co_return HttpResponse::html(200, frontOfficeResultHtml(fresh, result, tableContextFromAttempt(*first), order));
}

QCoro::Task<HttpResponse> LocalHttpCustomerRoutes::paymentReference(const HttpRequest &request)
{
    const HttpFields form = request.formFields();
    const std::optional<QString> table = request.queryValue(kTable);
    const std::optional<QString> token = form.value(QStringLiteral("payment_attempt_token"));
    // Both values are needed: the table from the query gives the page its context, and the attempt
    // token from the form says which payment receives the reference.
    if (isBlank(table) || isBlank(token))
        co_return errorPage(QStringLiteral("Référence impossible"),
            QStringLiteral("Les informations de paiement sont incomplètes."), isBlank(table) ? std::nullopt : table);
    const FrontOfficeMenu menu = m_frontOffice.loadMenuForTableToken(*table);
    // A missing reference field is passed on as empty text, which leaves its acceptance to the
    // payment service.
    const CheckoutResult result = co_await m_payments.submitCustomerPaymentReference(
        form.value(QStringLiteral("customer_payment_reference")).value_or(QString()), *token);
    const std::optional<PaymentAttemptDetails> details = m_payments.paymentAttemptByToken(*token);
    co_return HttpResponse::html(200, frontOfficeResultHtml(details, result, menu.table));
}

QCoro::Task<HttpResponse> LocalHttpCustomerRoutes::paymentStatus(const HttpRequest &request)
{
    const QString reference = request.queryValue(QStringLiteral("reference")).value_or(QString()).trimmed();
    if (reference.isEmpty())
        co_return HttpResponse::json(400, {{"error", "payment-reference-required"}});
    const std::optional<StoredPaymentTransactionStatus> stored = m_transactions.findLatestByPaymentReference(reference);
    nlohmann::ordered_json answer;
    // An unknown reference still gets a 200. For "ABC" the answer has found false, status
    // "PENDING", "ABC" as both payment and merchant reference, and null for the last two keys.
    // Callers must therefore read `found` and not the HTTP status.
    answer["found"] = stored.has_value();
    answer["paymentReference"] = reference.toStdString();
    // "PENDING" also stands for a stored transaction that carries no status yet.
    answer["paymentStatus"]
        = (stored && stored->paymentStatus ? *stored->paymentStatus : QStringLiteral("PENDING")).toStdString();
    answer["merchantPaymentReference"]
        = (stored && stored->merchantPaymentReference ? *stored->merchantPaymentReference : reference).toStdString();
    answer["providerPaymentReference"] = textOrNull(stored ? stored->paymentReference : std::nullopt);
    answer["webhookRequestUuid"]
        = textOrNull(stored ? std::optional<QString>(stored->webhookRequestUuid) : std::nullopt);
    co_return HttpResponse::json(200, answer);
}

QCoro::Task<HttpResponse> LocalHttpCustomerRoutes::papiNotify(const HttpRequest &request)
{
    // An empty body is handed on as an empty object. Text that is not JSON, or JSON that is not an
    // object, is answered with 400.
    nlohmann::ordered_json notification = nlohmann::ordered_json::object();
    int failureStatus = 400;
    QString failure;
    try {
        const QString text = QString::fromUtf8(request.body);
        if (!text.trimmed().isEmpty()) {
            notification = nlohmann::ordered_json::parse(text.toStdString());
            if (!notification.is_object())
                throw std::invalid_argument("Invalid notification: a JSON object is expected");
        }
    } catch (const std::exception &error) {
        failure = describeError(error);
    }
    // Handling has its own try block so that a StateError thrown there gives 403, while a failure
    // to parse or any other exception keeps the 400 set above.
    if (failure.isEmpty()) {
        try {
            co_await m_payments.handlePapiNotification(std::move(notification));
            co_return HttpResponse::json(200, {{"status", "ok"}});
        } catch (const StateError &error) {
            failureStatus = 403;
            failure = describeError(error);
        } catch (const std::exception &error) {
            failure = describeError(error);
        }
    }
    co_return HttpResponse::json(failureStatus, {{"error", failure.toStdString()}});
}

QCoro::Task<HttpResponse> LocalHttpCustomerRoutes::orderProgress(const HttpRequest &request)
{
    // A missing attempt is looked up as empty text and takes the same path as an unknown one.
    std::optional<QByteArray> answer = m_progressAnswers.answerFor(request.queryValue(kAttempt).value_or(QString()));
    if (!answer)
        co_return notFoundJson();
    HttpResponse response {200, QByteArrayLiteral("application/json"), {}, std::move(*answer), {}, {}};
    // The answer changes as the order advances, so the browser must not reuse a stored copy the
    // next time it asks.
    response.headers.emplace_back("cache-control", "no-store");
    co_return response;
}

QCoro::Task<HttpResponse> LocalHttpCustomerRoutes::orderTrack(const HttpRequest &request)
{
    const std::optional<OrderProgress> progress
        = m_progress.progressOf(request.queryValue(kAttempt).value_or(QString()));
    // This address opens a page, so an unknown attempt is answered with a readable one and not
    // with the JSON that orderProgress() sends.
    if (!progress)
        co_return HttpResponse::html(404,
            frontOfficeErrorHtml(QStringLiteral("Cette commande n’existe pas ou le lien de suivi est incomplet."),
                QStringLiteral("Commande introuvable")));
    HttpResponse response = HttpResponse::html(200, frontOfficeTrackHtml(*progress));
    response.headers.emplace_back("cache-control", "no-store");
    co_return response;
}

QCoro::Task<HttpResponse> LocalHttpCustomerRoutes::orderAvailability(const HttpRequest &request)
{
    // Polled by every open menu: kept as bytes until the stock, the catalogue or the tables change.
    const QString token = request.queryValue(kTable).value_or(QString()).trimmed();
    if (token.isEmpty())
        co_return notFoundJson();
    if (const std::shared_ptr<HttpCachedBody> body = m_availability.find(token))
        co_return body->answer(request);
    // Taken before the stock is read, for the same reason as in order().
    const MenuPageCache::Ticket ticket = m_availability.ticket();
    QList<FrontOfficeProductAvailability> products;
    try {
        // Only a StateError becomes the 404. Any other exception leaves the handler, so a failing
        // database is not reported as an unknown table. Nothing is stored in either case, and the
        // next request asks again.
        products = m_frontOffice.menuAvailabilityForTableToken(token);
    } catch (const StateError &) {
        co_return notFoundJson();
    }
    co_return m_availability.store(token, ticket, availabilityJson(products))->answer(request);
}
