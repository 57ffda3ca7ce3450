#include "payments/payment_service.h"

#include "common/clock.h"
#include "common/errors.h"
#include "common/timestamps.h"
#include "payments/payment_attempt_outcome.h"

namespace {

using namespace PaymentAttemptOutcome;

const QString kAttemptNotFound = QStringLiteral("Tentative de paiement introuvable.");

QVariant nullableText(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant(QMetaType(QMetaType::QString));
}

std::optional<QString> optionalText(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

} // namespace

PaymentService::PaymentService(
    DatabaseHelper &database, CashierDashboardSyncService &cashierSync, std::chrono::milliseconds transferTimeout)
    : m_database(database)
    , m_reservations(database)
    , m_orders(database)
    , m_serviceSync(ServiceDashboardSyncService::instance())
    , m_cashierSync(cashierSync)
    , m_papiSettings(database)
    , m_papi(transferTimeout)
    , m_webhookSite(transferTimeout)
    , m_guard(database)
{
}

// ---- Queued operations --------------------------------------------------------------------------

QCoro::Task<CheckoutResult> PaymentService::checkout(
    PaymentCheckoutMode mode, Cart cart, qint64 tableId, CheckoutOptions options)
{
    const SerialQueue::Turn turn = co_await m_queue.nextTurn();
    co_return co_await performCheckout(mode, std::move(cart), tableId, std::move(options));
}

QCoro::Task<CheckoutResult> PaymentService::cashierConfirmPayment(qint64 attemptId)
{
    const SerialQueue::Turn turn = co_await m_queue.nextTurn();
    co_return performCashierConfirmPayment(attemptId);
}

QCoro::Task<CheckoutResult> PaymentService::cashierRefusePayment(qint64 attemptId)
{
    const SerialQueue::Turn turn = co_await m_queue.nextTurn();
    co_return performCashierRefusePayment(attemptId);
}

QCoro::Task<CheckoutResult> PaymentService::submitCustomerPaymentReference(
    QString customerPaymentReference, QString paymentAttemptToken)
{
    const SerialQueue::Turn turn = co_await m_queue.nextTurn();
    co_return performSubmitCustomerPaymentReference(customerPaymentReference, paymentAttemptToken);
}

QCoro::Task<void> PaymentService::handlePapiNotification(nlohmann::ordered_json notification)
{
    const SerialQueue::Turn turn = co_await m_queue.nextTurn();
    performHandlePapiNotification(notification);
}

QCoro::Task<CheckoutResult> PaymentService::markPaymentSuccessful(QString attemptToken)
{
    const SerialQueue::Turn turn = co_await m_queue.nextTurn();
    co_return co_await performMarkPaymentSuccessful(std::move(attemptToken));
}

QCoro::Task<CheckoutResult> PaymentService::markPaymentFailed(QString attemptToken)
{
    const SerialQueue::Turn turn = co_await m_queue.nextTurn();
    co_return co_await performMarkPaymentFailed(std::move(attemptToken));
}

// ---- Checkout -----------------------------------------------------------------------------------

QString PaymentService::requirePapiProvider(const std::optional<QString> &text)
{
    const QString provider = text.value_or(QString()).trimmed().toUpper();
    if (provider == QLatin1String("MVOLA") || provider == QLatin1String("ORANGE_MONEY")
        || provider == QLatin1String("AIRTEL_MONEY"))
        return provider;
    throw StateError(QStringLiteral("Provider Papi invalide."));
}

QString PaymentService::paymentProviderStorageValue(
    PaymentCheckoutMode mode, const std::optional<QString> &papiProvider)
{
    if (mode == PaymentCheckoutMode::manual)
        return QStringLiteral("manual");
    return QStringLiteral("papi_") + requirePapiProvider(papiProvider).toLower();
}

QString PaymentService::routeFromBase(
    const QUrl &base, const QString &path, const QList<QPair<QString, QString>> &query)
{
    QUrl url;
    url.setScheme(base.scheme());
    url.setHost(base.host());
    if (base.port() != -1)
        url.setPort(base.port());
    url.setPath(path);
    QByteArray encoded;
    for (const auto &[key, value] : query) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

QCoro::Task<CheckoutResult> PaymentService::performCheckout(
    PaymentCheckoutMode mode, Cart cart, qint64 tableId, CheckoutOptions options)
{
    if (std::optional<CheckoutResult> previous = resultForFormKey(options.clientAddress, tableId, options.formKey))
        co_return std::move(*previous);
    if (cart.isEmpty())
        throw StateError(QStringLiteral("Cannot process an empty cart"));

    SqliteConnection &db = m_database.database();
    const Rows tables
        = db.query(QStringLiteral("SELECT id, is_active, name FROM tables WHERE id = ? LIMIT 1"), {tableId});
    if (tables.empty())
        throw StateError(QStringLiteral("Unknown table"));
    const QVariant isActive = tables.front().value("is_active");
    if (isActive.typeId() != QMetaType::LongLong || isActive.toLongLong() != 1)
        co_return makeResult(false, kRefused, QStringLiteral("La table est inactive."));

    static const QString productSql
        = QStringLiteral("SELECT id, reference, name, unit_price FROM products WHERE id = ? AND is_active = 1 LIMIT 1");
    QList<OrderDraftItem> items;
    double total = 0;
    for (const auto &[productId, quantity] : cart) {
        const Rows products = db.query(productSql, {productId});
        if (products.empty())
            throw StateError(QStringLiteral("Product %1 unavailable").arg(productId));
        const Row &product = products.front();
        OrderDraftItem item {productId, product.value("reference").toString(), product.value("name").toString(),
            quantity, product.value("unit_price").toDouble()};
        total += item.unitPrice * quantity;
        items.append(item);
    }

    const QDateTime now = Clock::now();
    const QString nowText = timestampText(now);
    const QString attemptToken = m_numbers.nextToken(QStringLiteral("attempt"));
    const QString paymentReference = m_numbers.nextPaymentReference();
    const QString providerValue = paymentProviderStorageValue(mode, options.papiProvider);

    const QString client = options.clientAddress.trimmed();
    if (!client.isEmpty()) {
        const int open = m_guard.openAttemptsOfClient(client);
        if (open >= m_guard.maxOpenAttemptsPerClient())
            co_return makeResult(false, kRefused,
                QStringLiteral("Vous avez déjà %1 commandes en attente de paiement. Réglez-les à la caisse ou "
                               "patientez quelques minutes avant d’en passer une nouvelle.")
                    .arg(open));
    }

    const QString customerReference = options.customerPaymentReference.value_or(QString()).trimmed();
    const bool hasCustomerReference = !customerReference.isEmpty();

    // The attempt, its lines, its stock hold and (at the cashier) its acceptance are one commit: a crash
    // leaves either all of them or none. A refused hold keeps the attempt and its lines, without hold.
    qint64 attemptId = 0;
    std::exception_ptr refusedHold;
    {
        Transaction transaction(db);
        attemptId = transaction.insert(
            QStringLiteral("INSERT INTO payment_attempts (attempt_token, table_id, amount, status, "
                           "provider_reference, payment_provider, cashier_status, expires_at, created_at, updated_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, 'pending', ?, ?, ?)"),
            {attemptToken, tableId, total, kProcessing, paymentReference, providerValue,
                timestampText(now.addSecs(kAttemptHoldSeconds)), nowText, nowText});
        static const QString itemSql = QStringLiteral(
            "INSERT INTO payment_attempt_items (payment_attempt_id, product_id, product_reference, product_name, "
            "quantity, unit_price, total) VALUES (?, ?, ?, ?, ?, ?, ?)");
        for (const OrderDraftItem &item : items)
            transaction.insert(itemSql,
                {attemptId, item.productId, item.productReference, item.productName, item.quantity, item.unitPrice,
                    item.total()});

        std::optional<QString> groupToken;
        try {
            groupToken = m_reservations.createReservationsInExecutor(transaction, cart);
        } catch (const StateError &) {
            refusedHold = std::current_exception();
        }
        if (groupToken && mode == PaymentCheckoutMode::manual) {
            transaction.execute(QStringLiteral("UPDATE payment_attempts SET reservation_group_token = ?, status = ?, "
                                               "customer_payment_reference = ?, error_message = NULL, updated_at = ? "
                                               "WHERE id = ?"),
                {*groupToken, kAccepted,
                    nullableText(hasCustomerReference ? std::optional(customerReference) : std::nullopt),
                    nowTimestampText(), attemptId});
        } else if (groupToken) {
            transaction.execute(
                QStringLiteral("UPDATE payment_attempts SET reservation_group_token = ?, updated_at = ? WHERE id = ?"),
                {*groupToken, nowTimestampText(), attemptId});
        }
        transaction.commit();
    }
    m_cashierSync.markPaymentsChanged(); // created
    if (mode == PaymentCheckoutMode::manual && !refusedHold)
        m_cashierSync.markPaymentsChanged(); // and accepted
    if (!client.isEmpty())
        m_guard.rememberClientAttempt(client, attemptId);
    if (refusedHold)
        std::rethrow_exception(refusedHold);

    // From here on the attempt holds its stock: the same form submitted again answers with it.
    if (options.formKey && CheckoutGuard::isFormKey(*options.formKey))
        m_guard.rememberFormKey(options.clientAddress, tableId, *options.formKey, attemptId);

    // A Papi link is asked for after the commit (no transaction spans the network). A crash while waiting
    // for it leaves an attempt "processing" without link whose hold runs out after its 300 seconds, as
    // when a customer leaves the payment page.
    if (mode == PaymentCheckoutMode::papiSandbox) {
        co_return co_await startPapiSandboxCheckout(requirePapiProvider(options.papiProvider), attemptId, attemptToken,
            paymentReference, options.publicBaseUri, total);
    }

    CheckoutResult result = makeResult(true, kAccepted,
        hasCustomerReference
            ? QStringLiteral(
                "Commande transmise avec votre référence. La caisse doit maintenant confirmer le paiement.")
            : QStringLiteral(
                "Commande transmise. La caisse doit maintenant confirmer votre paiement avant envoi au service."));
    result.providerReference = hasCustomerReference ? customerReference : paymentReference;
    result.attemptToken = attemptToken;
    result.waitingForCashierApproval = true;
    co_return result;
}

QCoro::Task<CheckoutResult> PaymentService::startPapiSandboxCheckout(QString provider, qint64 attemptId,
    QString attemptToken, QString paymentReference, std::optional<QUrl> publicBaseUri, double total)
{
    const PaymentAttemptDetails details = paymentAttemptById(attemptId);
    if (!publicBaseUri || publicBaseUri->isEmpty() || publicBaseUri->host().isEmpty()) {
        co_return failPapiCheckoutStartup(
            details, QStringLiteral("Impossible de calculer les URLs de retour Papi depuis cette requête."), attemptId);
    }
    const PapiSettings settings = m_papiSettings.load();
    if (!settings.hasWebhookSiteUrl()) {
        co_return failPapiCheckoutStartup(details,
            QStringLiteral("Configurez une URL Captahook dans l’écran Validation avant d’utiliser Papi."), attemptId);
    }
    const QString clientName = settings.hasClientName() ? settings.clientName.trimmed() : details.tableName;

    std::optional<QString> failure;
    try {
        PapiPaymentLinkRequest request;
        request.amount = total;
        request.clientName = clientName;
        request.reference = paymentReference;
        request.description = QStringLiteral("Paiement servora ") + paymentReference;
        const QList<QPair<QString, QString>> query {{QStringLiteral("attempt"), attemptToken}};
        request.successUrl = routeFromBase(*publicBaseUri, QStringLiteral("/order/payment/success"), query);
        request.failureUrl = routeFromBase(*publicBaseUri, QStringLiteral("/order/payment/failure"), query);
        request.notificationUrl = settings.webhookSiteUrl.trimmed();
        request.provider = provider;
        request.testReason = settings.testReason;
        request.validDuration = 5;
        request.isTestMode = settings.isTestMode;

        const PapiPaymentLinkResult link = co_await m_papi.createPaymentLink(request, settings);
        m_database.database().execute(
            QStringLiteral("UPDATE payment_attempts SET notification_token = ?, payment_link = ?, updated_at = ? "
                           "WHERE id = ?"),
            {link.notificationToken, link.paymentLink, nowTimestampText(), attemptId});
        m_cashierSync.markPaymentsChanged();

        CheckoutResult result = makeResult(true, kProcessing, QStringLiteral("Redirection vers Papi sandbox."));
        result.providerReference = paymentReference;
        result.attemptToken = attemptToken;
        result.redirectUri = QUrl(link.paymentLink);
        co_return result;
    } catch (const std::exception &error) {
        failure = describeError(error);
    }

    failAttempt(attemptId, kTechnicalError, *failure);
    CheckoutResult result = makeResult(false, kTechnicalError, *failure);
    result.providerReference = paymentReference;
    result.attemptToken = attemptToken;
    co_return result;
}

CheckoutResult PaymentService::failPapiCheckoutStartup(
    const PaymentAttemptDetails &, const QString &text, qint64 attemptId)
{
    failAttempt(attemptId, kTechnicalError, text);
    return makeResult(false, kTechnicalError, QStringLiteral("Impossible de demarrer le paiement Papi."));
}

// ---- Reads --------------------------------------------------------------------------------------

std::optional<PaymentAttemptDetails> PaymentService::findAttemptById(qint64 attemptId)
{
    static const QString attemptSql = QStringLiteral(
        "SELECT a.id, a.attempt_token, a.table_id, a.amount, a.status, a.payment_provider, a.cashier_status, "
        "a.provider_reference, a.customer_payment_reference, a.error_message, a.confirmed_order_id, a.created_at, "
        "a.expires_at, t.name AS table_name, t.reference AS table_reference, t.qr_token AS table_token "
        "FROM payment_attempts a INNER JOIN tables t ON t.id = a.table_id WHERE a.id = ? LIMIT 1");
    static const QString itemsSql
        = QStringLiteral("SELECT product_name, quantity, unit_price, total FROM payment_attempt_items "
                         "WHERE payment_attempt_id = ? ORDER BY id");
    SqliteConnection &db = m_database.database();
    const Rows rows = db.query(attemptSql, {attemptId});
    if (rows.empty())
        return std::nullopt;
    const Row &row = rows.front();

    PaymentAttemptDetails details;
    details.id = row.value("id").toLongLong();
    details.attemptToken = row.value("attempt_token").toString();
    details.tableId = row.value("table_id").toLongLong();
    details.amount = row.value("amount").toDouble();
    details.status = row.value("status").toString();
    const QString provider = row.value("payment_provider").toString();
    details.paymentProvider = provider.isEmpty() ? QStringLiteral("demo") : provider;
    const QString cashierStatus = row.value("cashier_status").toString();
    details.cashierStatus = cashierStatus.isEmpty() ? QStringLiteral("pending") : cashierStatus;
    details.providerReference = optionalText(row.value("provider_reference"));
    details.customerPaymentReference = optionalText(row.value("customer_payment_reference"));
    details.errorMessage = optionalText(row.value("error_message"));
    const QVariant orderId = row.value("confirmed_order_id");
    if (!orderId.isNull())
        details.confirmedOrderId = orderId.toLongLong();
    details.createdAt = parseTimestamp(row.value("created_at").toString());
    const QString expiresAt = row.value("expires_at").toString();
    if (!expiresAt.trimmed().isEmpty())
        details.expiresAt = parseTimestamp(expiresAt);
    details.tableName = row.value("table_name").toString();
    details.tableReference = optionalText(row.value("table_reference"));
    details.tableToken = row.value("table_token").toString();
    for (const Row &item : db.query(itemsSql, {attemptId}))
        details.items.append({item.value("product_name").toString(), item.value("quantity").toDouble(),
            item.value("unit_price").toDouble(), item.value("total").toDouble()});
    return details;
}

PaymentAttemptDetails PaymentService::paymentAttemptById(qint64 attemptId)
{
    std::optional<PaymentAttemptDetails> details = findAttemptById(attemptId);
    if (!details)
        throw StateError(kAttemptNotFound);
    return std::move(*details);
}

std::optional<PaymentAttemptDetails> PaymentService::paymentAttemptByToken(const QString &token)
{
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const std::optional<qint64> id = firstIntValueFromQueryResult(m_database.database().query(
        QStringLiteral("SELECT id FROM payment_attempts WHERE attempt_token = ? LIMIT 1"), {trimmed}));
    if (!id)
        return std::nullopt;
    return findAttemptById(*id);
}

PaymentAttemptDetails PaymentService::requirePaymentAttempt(const QString &token)
{
    std::optional<PaymentAttemptDetails> details = paymentAttemptByToken(token);
    if (!details)
        throw StateError(kAttemptNotFound);
    return std::move(*details);
}

QList<PaymentAttemptDetails> PaymentService::cashierPendingApprovals()
{
    static const QString sql = QStringLiteral(
        "SELECT id FROM payment_attempts WHERE status = 'accepted' "
        "AND COALESCE(NULLIF(cashier_status, ''), 'pending') = 'pending' AND confirmed_order_id IS NULL "
        "ORDER BY created_at DESC, id DESC");
    QList<PaymentAttemptDetails> pending;
    for (const Row &row : m_database.database().query(sql))
        if (std::optional<PaymentAttemptDetails> details = findAttemptById(row.value("id").toLongLong()))
            pending.append(std::move(*details));
    return pending;
}

void PaymentService::releaseAttemptReservationsInExecutor(Transaction &transaction, qint64 attemptId)
{
    const Rows rows = transaction.query(
        QStringLiteral("SELECT reservation_group_token FROM payment_attempts WHERE id = ? LIMIT 1"), {attemptId});
    if (rows.empty())
        return;
    const QString token = rows.front().value("reservation_group_token").toString();
    if (!token.trimmed().isEmpty())
        m_reservations.releaseReservationsInExecutor(transaction, token);
}

void PaymentService::failAttempt(qint64 attemptId, const QString &status, const QString &errorMessage)
{
    Transaction transaction(m_database.database());
    releaseAttemptReservationsInExecutor(transaction, attemptId);
    transaction.execute(
        QStringLiteral("UPDATE payment_attempts SET status = ?, error_message = ?, updated_at = ? WHERE id = ?"),
        {status, errorMessage, nowTimestampText(), attemptId});
    transaction.commit();
    m_cashierSync.markPaymentsChanged();
}

// ---- Confirmation and cashier decisions ---------------------------------------------------------

QString PaymentService::requireReservationGroupToken(qint64 attemptId)
{
    const Rows rows = m_database.database().query(
        QStringLiteral("SELECT reservation_group_token FROM payment_attempts WHERE id = ? LIMIT 1"), {attemptId});
    const QString token = rows.empty() ? QString() : rows.front().value("reservation_group_token").toString().trimmed();
    if (token.isEmpty())
        throw StateError(QStringLiteral("Aucune réservation de stock n’est associée à ce paiement."));
    return token;
}

QList<OrderDraftItem> PaymentService::loadOrderDraftItems(qint64 attemptId)
{
    QList<OrderDraftItem> items;
    for (const Row &row : m_database.database().query(
             QStringLiteral("SELECT product_id, product_reference, product_name, quantity, unit_price "
                            "FROM payment_attempt_items WHERE payment_attempt_id = ? ORDER BY id"),
             {attemptId}))
        items.append({row.value("product_id").toLongLong(), row.value("product_reference").toString(),
            row.value("product_name").toString(), row.value("quantity").toDouble(),
            row.value("unit_price").toDouble()});
    if (items.isEmpty())
        throw StateError(QStringLiteral("La tentative de paiement ne contient aucun article."));
    return items;
}

QString PaymentService::bestPaymentReferenceForAttempt(const PaymentAttemptDetails &details)
{
    for (const std::optional<QString> &candidate :
        {details.customerPaymentReference, details.providerReference, std::optional(details.attemptToken)})
        if (!isBlank(candidate))
            return candidate->trimmed();
    return details.attemptToken;
}

CheckoutResult PaymentService::confirmAcceptedAttempt(const PaymentAttemptDetails &details, qint64 attemptId,
    const std::optional<QString> &providerReference, const QString &message)
{
    const QString groupToken = requireReservationGroupToken(attemptId);
    const QList<OrderDraftItem> items = loadOrderDraftItems(attemptId);

    qint64 orderId = 0;
    {
        StockReservationService::Quantities sold;
        sold.reserve(items.size());
        for (const OrderDraftItem &item : items)
            sold.append({item.productId, item.quantity});
        Transaction transaction(m_database.database());
        m_reservations.consumeReservationsInExecutor(transaction, groupToken, sold);
        const QString orderReference = !isBlank(providerReference) ? *providerReference
            : !isBlank(details.providerReference)                  ? *details.providerReference
                                                                   : details.attemptToken;
        orderId = m_orders.createConfirmedOrderInExecutor(transaction, items, orderReference, details.tableId);
        const QString now = nowTimestampText();
        transaction.execute(QStringLiteral("UPDATE payment_attempts SET cashier_status = 'confirmed', "
                                           "cashier_action_at = ?, confirmed_order_id = ?, confirmed_at = ?, "
                                           "updated_at = ? WHERE id = ?"),
            {now, orderId, now, now, attemptId});
        transaction.commit();
    }
    m_cashierSync.markPaymentsChanged();
    m_serviceSync.markOrdersChanged();

    CheckoutResult result = makeResult(true, kAccepted, message);
    result.orderId = orderId;
    result.providerReference = !isBlank(providerReference) ? providerReference : details.providerReference;
    result.attemptToken = details.attemptToken;
    return result;
}

CheckoutResult PaymentService::performCashierConfirmPayment(qint64 attemptId)
{
    const PaymentAttemptDetails details = paymentAttemptById(attemptId);
    const auto refusal = [&](bool success, const QString &message, const std::optional<QString> &reference) {
        CheckoutResult result = makeResult(success, details.status, message);
        result.providerReference = reference;
        result.attemptToken = details.attemptToken;
        return result;
    };
    if (details.confirmedOrderId) {
        CheckoutResult result
            = refusal(true, QStringLiteral("La commande a déjà été confirmée."), customerOrProviderReference(details));
        result.orderId = details.confirmedOrderId;
        return result;
    }
    if (details.status != kAccepted)
        return refusal(false, QStringLiteral("Le paiement n’a pas été accepté."), details.providerReference);
    if (details.cashierStatus == kRefused) {
        return refusal(false, QStringLiteral("Cette tentative a déjà été refusée par la caisse."),
            customerOrProviderReference(details));
    }
    const QString confirmed = QStringLiteral("Paiement confirmé. La commande est transmise au service.");
    if (!isBlank(details.customerPaymentReference))
        return confirmAcceptedAttempt(details, attemptId, details.customerPaymentReference->trimmed(), confirmed);
    if (details.paymentProvider == QLatin1String("manual"))
        return confirmAcceptedAttempt(details, attemptId, details.providerReference, confirmed);
    return refusal(false, QStringLiteral("La référence client est encore manquante."), details.providerReference);
}

CheckoutResult PaymentService::performCashierRefusePayment(qint64 attemptId)
{
    const PaymentAttemptDetails details = paymentAttemptById(attemptId);
    if (details.confirmedOrderId) {
        CheckoutResult result = makeResult(
            false, details.status, QStringLiteral("La commande est déjà confirmée et ne peut plus être refusée."));
        result.orderId = details.confirmedOrderId;
        result.providerReference = customerOrProviderReference(details);
        return result;
    }
    {
        Transaction transaction(m_database.database());
        releaseAttemptReservationsInExecutor(transaction, attemptId);
        const QString now = nowTimestampText();
        transaction.execute(QStringLiteral("UPDATE payment_attempts SET cashier_status = 'refused', "
                                           "cashier_action_at = ?, error_message = ?, updated_at = ? WHERE id = ?"),
            {now, QStringLiteral("Paiement refusé par la caisse."), now, attemptId});
        transaction.commit();
    }
    m_cashierSync.markPaymentsChanged();
    CheckoutResult result
        = makeResult(true, details.status, QStringLiteral("Paiement refusé. La réservation de stock a été libérée."));
    result.providerReference = customerOrProviderReference(details);
    result.attemptToken = details.attemptToken;
    return result;
}

CheckoutResult PaymentService::performSubmitCustomerPaymentReference(const QString &reference, const QString &token)
{
    const PaymentAttemptDetails details = requirePaymentAttempt(token);
    const QString trimmed = reference.trimmed();
    if (trimmed.isEmpty()) {
        CheckoutResult result
            = makeResult(false, details.status, QStringLiteral("Entrez la référence affichée après le paiement."));
        result.providerReference = details.providerReference;
        result.attemptToken = details.attemptToken;
        result.needsManualReference = true;
        return result;
    }
    if (details.status != kAccepted) {
        CheckoutResult result
            = makeResult(false, details.status, QStringLiteral("Le paiement n’est pas encore accepté."));
        result.providerReference = details.providerReference;
        result.attemptToken = details.attemptToken;
        return result;
    }
    m_database.database().execute(
        QStringLiteral("UPDATE payment_attempts SET customer_payment_reference = ?, updated_at = ? WHERE id = ?"),
        {trimmed, nowTimestampText(), details.id});
    m_cashierSync.markPaymentsChanged();
    CheckoutResult result = makeResult(
        true, kAccepted, QStringLiteral("Référence transmise. Le caissier peut maintenant confirmer votre paiement."));
    result.providerReference = trimmed;
    result.attemptToken = details.attemptToken;
    result.waitingForCashierApproval = true;
    return result;
}
