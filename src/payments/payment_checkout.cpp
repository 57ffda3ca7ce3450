/*
 * Turns a cart into a stored payment attempt and decides what the customer is told. `start` first
 * looks for an earlier submission of the same form, then checks the table, products and per-client
 * limits, and only then writes the attempt with its stock hold. A manual checkout is answered
 * straight away. A Papi checkout goes through `startPapiSandboxCheckout`, `askPapi` and
 * `recordPapiLink`, with `settlePapiLink` ending the wait of repeated submissions. Between those
 * steps the attempt lives in the database, and `m_pendingLinks` marks in memory the ones whose
 * link is still awaited.
 */
#include "payments/payment_checkout.h"

#include "common/clock.h"
#include "common/errors.h"
#include "common/formats.h"
#include "common/timestamps.h"
#include "payments/payment_attempt_outcome.h"
#include "services/order_note_rules.h"
#include "services/product_store.h"

namespace {

using namespace PaymentAttemptOutcome;

QVariant nullableText(const std::optional<QString> &text)
{
    // Both branches must give a QVariant; the typed null one is bound as SQL NULL, so a missing
    // reference stays distinct from an empty text.
    return text ? QVariant(*text) : QVariant(QMetaType(QMetaType::QString));
}

// A basket that would take one client address beyond the units it may hold at once.
QString tooManyHeldUnitsMessage(double held, double cap)
{
    // With nothing held yet, the basket alone is over the cap and the advice is to reduce it.
    // Otherwise the units already held are part of the sum, so the text names them: with a cap of
    // 20, holding 15 and asking for 6 gives the second message.
    if (held <= 0)
        return QStringLiteral("Une commande ne peut pas réserver plus de %1 articles à la fois. Réduisez les "
                              "quantités de votre panier.")
            .arg(formatQuantity(cap));
    return QStringLiteral("Vos commandes en attente de paiement réservent déjà %1 articles, et un appareil ne peut "
                          "pas en réserver plus de %2 à la fois. Réglez-les à la caisse ou patientez quelques "
                          "minutes avant d’en ajouter.")
        .arg(formatQuantity(held), formatQuantity(cap));
}

} // namespace

PaymentCheckout::PaymentCheckout(PaymentContext &context)
    : m_context(context)
{
}

QString PaymentCheckout::requirePapiProvider(const std::optional<QString> &text)
{
    // Case and outer spaces are forgiven, so " mvola " gives "MVOLA". A missing choice becomes an
    // empty text, which matches none of the three names and ends in the StateError.
    const QString provider = text.value_or(QString()).trimmed().toUpper();
    if (provider == QLatin1String("MVOLA") || provider == QLatin1String("ORANGE_MONEY")
        || provider == QLatin1String("AIRTEL_MONEY"))
        return provider;
    throw StateError(QStringLiteral("Provider Papi invalide."));
}

QString PaymentCheckout::paymentProviderStorageValue(
    PaymentCheckoutMode mode, const std::optional<QString> &papiProvider)
{
    if (mode == PaymentCheckoutMode::manual)
        return QStringLiteral("manual");
    // The choice goes through the same check as the request to Papi, then is stored in lower case:
    // "MVOLA" becomes "papi_mvola". An invalid choice raises here, which `start` relies on to stop
    // before it writes anything.
    return QStringLiteral("papi_") + requirePapiProvider(papiProvider).toLower();
}

QString PaymentCheckout::routeFromBase(
    const QUrl &base, const QString &path, const QList<QPair<QString, QString>> &query)
{
    QUrl url;
    url.setScheme(base.scheme());
    url.setHost(base.host());
    // QUrl reports -1 when the address names no port. An explicit one such as 8080 is carried
    // over, otherwise the return address would lead to the scheme's default port.
    if (base.port() != -1)
        url.setPort(base.port());
    url.setPath(path);
    QByteArray encoded;
    for (const auto &[key, value] : query) {
        if (!encoded.isEmpty())
            encoded += '&';
        // Key and value are encoded separately, before the separators are added, so an "&" or "="
        // inside a value cannot split the query: key "a" with value "b&c" gives "a=b%26c".
        // StrictMode below then takes the text as already encoded.
        encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

CheckoutStep PaymentCheckout::start(
    PaymentCheckoutMode mode, const Cart &cart, qint64 tableId, const PaymentCheckoutOptions &options)
{
    // This comes before the other checks so that a form sent twice still gets its first attempt's
    // answer, even if the table has been deactivated or the client has reached a limit in between.
    if (CheckoutStep repeat = repeatOf(options.clientAddress, tableId, options.formKey);
        repeat.answer || repeat.sameFormPending)
        return repeat;
    if (cart.isEmpty())
        throw StateError(QStringLiteral("Cannot process an empty cart"));

    SqliteConnection &db = m_context.connection();
    const Rows tables
        = db.query(QStringLiteral("SELECT id, is_active, name FROM tables WHERE id = ? LIMIT 1"), {tableId});
    if (tables.empty())
        throw StateError(QStringLiteral("Unknown table"));
    const QVariant isActive = tables.front().value("is_active");
    // Only an integer 1 counts as active; NULL, text or another number refuses the order. This is
    // an answer for the customer, while an unknown table above raises an error.
    if (isActive.typeId() != QMetaType::LongLong || isActive.toLongLong() != 1)
        return {makeResult(false, kRefused, QStringLiteral("La table est inactive."))};

    ProductStore products(db);
    QList<OrderDraftItem> items;
    double total = 0;
    // The cart carries only identifiers and quantities, so names, references and prices are read
    // from the product store here. One unavailable product stops the whole checkout, and nothing
    // has been written at this point.
    for (const auto &[productId, quantity] : cart) {
        const std::optional<ProductStore::SaleItem> product = products.activeSaleItem(productId);
        if (!product)
            throw StateError(QStringLiteral("Product %1 unavailable").arg(productId));
        // One cart entry can give several lines, each with its own note but the same unit price.
        // The total is summed over these lines: 3 units at 5000 split into 2 and 1 add 10000 and
        // 5000.
        for (const auto &[lineQuantity, note] : LineNote::split(productId, quantity, options.lineNotes)) {
            OrderDraftItem item {productId, product->reference, product->name, lineQuantity, product->unitPrice,
                OrderNoteRules::checked(note)};
            total += item.unitPrice * lineQuantity;
            items.append(item);
        }
    }

    // One clock reading serves the creation, update and expiry times, so the expiry falls exactly
    // 300 seconds after the creation time.
    const QDateTime now = Clock::now();
    const QString nowText = timestampText(now);
    const QString attemptToken = m_context.numbers().nextToken(QStringLiteral("attempt"));
    const QString paymentReference = m_context.numbers().nextPaymentReference();
    // Computed for its check as much as for its value: a wrong Papi provider raises here, before
    // the transaction opens.
    const QString providerValue = paymentProviderStorageValue(mode, options.papiProvider);

    const QString client = options.clientAddress.trimmed();
    if (!client.isEmpty()) {
        const int open = m_context.guard().openAttemptsOfClient(client);
        // The attempt being made is not yet counted, hence ">=": with a limit of 3, a client with
        // 2 open attempts may start a third, and one with 3 is refused. Refusals in this block
        // leave no attempt row behind.
        if (open >= m_context.guard().maxOpenAttemptsPerClient())
            return {makeResult(false, kRefused,
                QStringLiteral("Vous avez déjà %1 commandes en attente de paiement. Réglez-les à la caisse ou "
                               "patientez quelques minutes avant d’en passer une nouvelle.")
                    .arg(open))};
        // What one phone holds, all its baskets together, leaves the rest of the menu to the other tables.
        double units = 0;
        for (const auto &line : cart)
            units += line.second;
        const double held = m_context.guard().unitsHeldByClient(client);
        const double cap = m_context.guard().maxHeldUnitsPerClient();
        // Reaching the cap exactly is allowed. With a cap of 20 and 15 units held, a basket of 5
        // passes and a basket of 6 is refused.
        if (held + units > cap)
            return {makeResult(false, kRefused, tooManyHeldUnitsMessage(held, cap))};
    }

    const QString customerReference = options.customerPaymentReference.value_or(QString()).trimmed();
    const bool hasCustomerReference = !customerReference.isEmpty();

    // The attempt, its lines, its stock hold and (at the cashier) its acceptance are one commit: a crash
    // leaves either all of them or none. A refused hold keeps the attempt and its lines, without hold.
    qint64 attemptId = 0;
    // Carries a stock refusal out of the transaction block. Letting the exception leave the block
    // directly would skip the commit and lose the attempt and its lines.
    std::exception_ptr refusedHold;
    {
        Transaction transaction(db);
        // Each attempt starts as "processing" with the cashier "pending", whatever the mode. The
        // manual one moves to "accepted" further down, once its stock hold exists.
        attemptId = transaction.insert(
            QStringLiteral("INSERT INTO payment_attempts (attempt_token, table_id, amount, status, "
                           "provider_reference, payment_provider, cashier_status, expires_at, created_at, updated_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, 'pending', ?, ?, ?)"),
            {attemptToken, tableId, total, kProcessing, paymentReference, providerValue,
                timestampText(now.addSecs(kAttemptHoldSeconds)), nowText, nowText});
        static const QString itemSql = QStringLiteral(
            "INSERT INTO payment_attempt_items (payment_attempt_id, product_id, product_reference, product_name, "
            "quantity, unit_price, total, note) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        // Name, reference and price are copied into the lines, so the attempt keeps what the
        // customer was shown even if the product changes later. An empty note is stored as NULL.
        for (const OrderDraftItem &item : items)
            transaction.insert(itemSql,
                {attemptId, item.productId, item.productReference, item.productName, item.quantity, item.unitPrice,
                    item.total(), item.note.isEmpty() ? QVariant() : QVariant(item.note)});

        std::optional<QString> groupToken;
        try {
            groupToken = m_context.reservations().createReservationsInExecutor(transaction, cart);
        } catch (const StateError &) {
            // Only a StateError is treated as a refused hold. Any other exception leaves the block
            // before the commit. With no group token, both updates below are skipped and the
            // attempt stays "processing".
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
            // A Papi attempt gets its hold but keeps the status "processing", which
            // `recordPapiLink` later requires before it stores a link.
            transaction.execute(
                QStringLiteral("UPDATE payment_attempts SET reservation_group_token = ?, updated_at = ? WHERE id = ?"),
                {*groupToken, nowTimestampText(), attemptId});
        }
        transaction.commit();
    }
    // Signalled after the commit, so that a dashboard reading in response finds the new rows.
    m_context.cashierSync().markPaymentsChanged(); // created
    if (mode == PaymentCheckoutMode::manual && !refusedHold)
        m_context.cashierSync().markPaymentsChanged(); // and accepted
    // Done before the refusal is raised again, because the attempt row exists in that case too.
    // The form key below is remembered only after a successful hold, so a customer who was refused
    // can submit the same form again and get a new attempt.
    if (!client.isEmpty())
        m_context.guard().rememberClientAttempt(client, attemptId);
    if (refusedHold)
        std::rethrow_exception(refusedHold);

    // From here on the attempt holds its stock: the same form submitted again answers with it.
    if (options.formKey && CheckoutGuard::isFormKey(*options.formKey))
        m_context.guard().rememberFormKey(options.clientAddress, tableId, *options.formKey, attemptId);

    // A Papi link is asked for after the commit, outside the queue. A crash while waiting for it leaves an
    // attempt "processing" without link whose hold runs out after its 300 seconds, as when a customer
    // leaves the payment page.
    if (mode == PaymentCheckoutMode::papiSandbox) {
        return startPapiSandboxCheckout(requirePapiProvider(options.papiProvider), attemptId, attemptToken,
            paymentReference, options.publicBaseUri, total);
    }

    CheckoutResult result = makeResult(true, kAccepted,
        hasCustomerReference
            ? QStringLiteral(
                "Commande transmise avec votre référence. La caisse doit maintenant confirmer le paiement.")
            : QStringLiteral(
                "Commande transmise. La caisse doit maintenant confirmer votre paiement avant envoi au service."));
    // The customer is shown the reference they typed, if any, else the merchant reference
    // generated above.
    result.providerReference = hasCustomerReference ? customerReference : paymentReference;
    result.attemptToken = attemptToken;
    result.waitingForCashierApproval = true;
    return {std::move(result)};
}

CheckoutStep PaymentCheckout::startPapiSandboxCheckout(const QString &provider, qint64 attemptId,
    const QString &attemptToken, const QString &paymentReference, const std::optional<QUrl> &publicBaseUri,
    double total)
{
    // Read back for the table's name, which stands in as client name when the settings have none.
    // Each failure below ends the attempt through `failPapiCheckoutStartup`, giving its stock back
    // at once instead of keeping it until expiry.
    const PaymentAttemptDetails details = m_context.attemptById(attemptId);
    if (!publicBaseUri || publicBaseUri->isEmpty() || publicBaseUri->host().isEmpty()) {
        return {failPapiCheckoutStartup(
            QStringLiteral("Impossible de calculer les URLs de retour Papi depuis cette requête."), attemptId)};
    }
    PapiLinkCall call;
    // The settings travel inside the call, so the request built here and the later call in
    // `askPapi` use the same ones even if they are edited in between.
    call.settings = m_context.papiSettings().load();
    if (!call.settings.hasWebhookSiteUrl()) {
        return {failPapiCheckoutStartup(
            QStringLiteral("Configurez une URL Captahook dans l’écran Validation avant d’utiliser Papi."), attemptId)};
    }
    call.attemptId = attemptId;
    call.attemptToken = attemptToken;
    call.paymentReference = paymentReference;
    PapiPaymentLinkRequest &request = call.request;
    request.amount = total;
    request.clientName = call.settings.hasClientName() ? call.settings.clientName.trimmed() : details.tableName;
    request.reference = paymentReference;
    request.description = QStringLiteral("Paiement servora ") + paymentReference;
    const QList<QPair<QString, QString>> query {{QStringLiteral("attempt"), attemptToken}};
    request.successUrl = routeFromBase(*publicBaseUri, QStringLiteral("/order/payment/success"), query);
    request.failureUrl = routeFromBase(*publicBaseUri, QStringLiteral("/order/payment/failure"), query);
    request.notificationUrl = call.settings.webhookSiteUrl.trimmed();
    request.provider = provider;
    request.testReason = call.settings.testReason;
    request.validDuration = 5;
    request.isTestMode = call.settings.isTestMode;
    // From here a repeated form is given this wait. Whoever receives the step must call
    // `settlePapiLink` for this attempt on every path, errors included, or repeats would keep
    // waiting on an entry that stays in the map.
    m_pendingLinks.insert(attemptId, std::make_shared<PendingPapiLink>());
    return {std::nullopt, std::move(call)};
}

// The call is taken by value because the coroutine is suspended while Papi answers; a reference
// could outlive the caller's object. A failure becomes text in the answer, so `recordPapiLink` can
// still close the attempt.
QCoro::Task<PapiLinkAnswer> PaymentCheckout::askPapi(PapiLinkCall call)
{
    PapiLinkAnswer answer;
    try {
        answer.link = co_await m_context.papi().createPaymentLink(call.request, call.settings);
    } catch (const std::exception &error) {
        answer.failure = describeError(error);
    }
    co_return answer;
}

CheckoutResult PaymentCheckout::recordPapiLink(const PapiLinkCall &call, const PapiLinkAnswer &answer)
{
    // The attempt went on without its link (the cashier refused it): the customer reads where it stands.
    const PaymentAttemptDetails details = m_context.attemptById(call.attemptId);
    // Other queue turns may have run during the wait, so the state is read again. If the cashier
    // refused meanwhile, the new link is dropped and neither the status nor the error text is
    // overwritten.
    if (details.status != kProcessing || details.confirmedOrderId || details.cashierStatus == kRefused)
        return resultForExistingAttempt(details);

    if (!answer.link) {
        // Ends the attempt and releases its stock, and the customer gets the same text that is
        // stored on the row.
        m_context.failAttempt(call.attemptId, kTechnicalError, answer.failure);
        CheckoutResult result = makeResult(false, kTechnicalError, answer.failure);
        result.providerReference = call.paymentReference;
        result.attemptToken = call.attemptToken;
        return result;
    }
    // The status is left at "processing": having a link does not mean having been paid.
    m_context.connection().execute(
        QStringLiteral("UPDATE payment_attempts SET notification_token = ?, payment_link = ?, updated_at = ? "
                       "WHERE id = ?"),
        {answer.link->notificationToken, answer.link->paymentLink, nowTimestampText(), call.attemptId});
    m_context.cashierSync().markPaymentsChanged();

    CheckoutResult result = makeResult(true, kProcessing, QStringLiteral("Redirection vers Papi sandbox."));
    result.providerReference = call.paymentReference;
    result.attemptToken = call.attemptToken;
    result.redirectUri = QUrl(answer.link->paymentLink);
    return result;
}

void PaymentCheckout::settlePapiLink(qint64 attemptId)
{
    // The entry leaves the map before the signal, so a waiter that calls `repeatOf` again reads
    // the attempt instead of getting the same wait. A second call, or one for an attempt without a
    // wait, finds null and does nothing.
    if (const std::shared_ptr<PendingPapiLink> pending = m_pendingLinks.take(attemptId))
        Q_EMIT pending->settled();
}

CheckoutResult PaymentCheckout::failPapiCheckoutStartup(const QString &text, qint64 attemptId)
{
    // The precise reason is stored on the attempt, while the customer gets a general message.
    m_context.failAttempt(attemptId, kTechnicalError, text);
    return makeResult(false, kTechnicalError, QStringLiteral("Impossible de demarrer le paiement Papi."));
}

CheckoutStep PaymentCheckout::repeatOf(
    const QString &clientAddress, qint64 tableId, const std::optional<QString> &formKey)
{
    if (!formKey || !CheckoutGuard::isFormKey(*formKey))
        return {};
    const std::optional<qint64> attemptId = m_context.guard().attemptForFormKey(clientAddress, tableId, *formKey);
    if (!attemptId)
        return {};
    // Checked before the database, since the row already exists but has no link yet; answering
    // from it now would give a Papi customer no address to go to.
    if (std::shared_ptr<PendingPapiLink> pending = m_pendingLinks.value(*attemptId))
        return {std::nullopt, std::nullopt, std::move(pending)};
    const std::optional<PaymentAttemptDetails> details = m_context.findAttemptById(*attemptId);
    // If the remembered attempt no longer exists, the empty step lets `start` carry on as for a
    // new form.
    if (!details)
        return {};
    return {resultForExistingAttempt(*details)};
}

CheckoutResult PaymentCheckout::resultForExistingAttempt(const PaymentAttemptDetails &details)
{
    // A cashier's refusal counts only while no order came from the attempt. The result keeps the
    // attempt's own status, so an "accepted" attempt refused by the cashier answers with success
    // false and status "accepted".
    const bool refused = details.status == kRefused || details.status == kTechnicalError
        || (details.cashierStatus == kRefused && !details.confirmedOrderId);
    CheckoutResult result = makeResult(!refused, details.status, QString());
    result.orderId = details.confirmedOrderId;
    result.attemptToken = details.attemptToken;
    result.providerReference = customerOrProviderReference(details);
    result.needsManualReference = details.needsManualReference();
    result.waitingForCashierApproval = details.waitingForCashierApproval();
    if (refused) {
        result.message = isBlank(details.errorMessage) ? QStringLiteral("Le paiement n’a pas été accepté.")
                                                       : *details.errorMessage;
    } else if (details.isPapiPayment()) {
        result.message = QStringLiteral("Redirection vers Papi sandbox.");
        result.providerReference = details.providerReference;
        // The link is not part of the attempt details, so it is read separately. It is handed out
        // only while the attempt is "processing"; afterwards the customer is not sent back to pay
        // again.
        const Rows rows = m_context.connection().query(
            QStringLiteral("SELECT payment_link FROM payment_attempts WHERE id = ? LIMIT 1"), {details.id});
        const QString link = rows.empty() ? QString() : rows.front().value("payment_link").toString().trimmed();
        if (details.status == kProcessing && !link.isEmpty())
            result.redirectUri = QUrl(link);
    } else {
        result.message = isBlank(details.customerPaymentReference)
            ? QStringLiteral(
                "Commande transmise. La caisse doit maintenant confirmer votre paiement avant envoi au service.")
            : QStringLiteral(
                "Commande transmise avec votre référence. La caisse doit maintenant confirmer le paiement.");
    }
    return result;
}
