/*
 * Applies what Papi reports about a payment attempt and answers the customer's browser when it
 * returns from paying. A notification is checked for types, matched to its attempt by reference
 * and token, and written in one transaction that reads the attempt afresh; after the commit, an
 * accepted success goes on to CashierDecisions to become an order. For a browser return,
 * capturedNotificationFor first looks for a captured payload over the network. Then
 * markPaymentSuccessful or markPaymentFailed passes it through handleNotification and picks an
 * answer from the state that results. That second step writes to the database, so it belongs
 * inside a queue turn.
 */
#include "payments/payment_notifications.h"

#include "common/errors.h"
#include "common/timestamps.h"
#include "payments/payment_attempt_outcome.h"
#include "payments/rejected_notification.h"

namespace {

using Json = nlohmann::ordered_json;
using namespace PaymentAttemptOutcome;

const QString kPapiConfirmedMessage
    = QStringLiteral("Paiement confirmé via Papi. La commande est transmise au service.");
const QString kNotValidatedMessage = QStringLiteral("Le paiement n’a pas pu être validé pour cette commande.");

// The keys of a notification that are read; each must be a string (or null) when present.
constexpr const char *kMerchantReferenceKeys[]
    = {"merchantPaymentReference", "paymentReference", "reference", "merchantReference"};
// The order is the order of preference. Two of these keys are also merchant keys, which is why
// extractProviderPaymentReference skips a value equal to the merchant's reference.
constexpr const char *kProviderReferenceKeys[] = {"paymentReference", "providerReference", "transactionReference",
    "transactionId", "externalReference", "merchantPaymentReference"};

// The value of a notification key when it is a string; nothing when absent or null; a type error otherwise.
std::optional<QString> notificationString(const Json &notification, const char *key)
{
    const auto found = notification.find(key);
    if (found == notification.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throw MalformedNotification(std::string("Type error in a Papi notification: \"") + key + "\" is not a string");
    return QString::fromStdString(found->get<std::string>());
}

// Reads each key only for the throw and drops the values. Without this pass a wrong type could go
// unnoticed, because the searches stop at the first usable key: {"merchantPaymentReference":
// "PAY-7", "reference": 5} is malformed although "reference" would not be reached. "message" is
// not checked here; handleNotification tests its type itself.
void checkNotificationTypes(const Json &notification)
{
    // find() on a JSON array or bare string returns end(), so without this test such a payload
    // would look like an object with every key absent and be reported as incomplete instead of
    // malformed.
    if (!notification.is_object())
        throw MalformedNotification("Type error in a Papi notification: not a JSON object");
    for (const char *key : kMerchantReferenceKeys)
        notificationString(notification, key);
    for (const char *key : kProviderReferenceKeys)
        notificationString(notification, key);
    notificationString(notification, "notificationToken");
    notificationString(notification, "paymentStatus");
}

} // namespace

QString PaymentNotifications::paidAfterRefusalMessage(const PaymentAttemptDetails &details)
{
    return PaymentAttemptDetails::guestPaidAfterRefusalText(details.toRefund());
}

namespace {

// The attempt's last failure text, or the given text when it has none.
QString errorMessageOr(const PaymentAttemptDetails &details, const QString &fallback)
{
    // The dereference relies on isBlank being true for an empty optional.
    return isBlank(details.errorMessage) ? fallback : *details.errorMessage;
}

} // namespace

// Both references are kept, so the context and the decisions must outlive this object.
PaymentNotifications::PaymentNotifications(PaymentContext &context, CashierDecisions &decisions)
    : m_context(context)
    , m_decisions(decisions)
{
}

// A blank value does not end the search: {"merchantPaymentReference": " ", "reference": " PAY-7 "}
// gives "PAY-7".
QString PaymentNotifications::extractMerchantPaymentReference(const Json &notification)
{
    for (const char *key : kMerchantReferenceKeys) {
        const std::optional<QString> value = notificationString(notification, key);
        if (!isBlank(value))
            return value->trimmed();
    }
    return {};
}

// Expects merchantReference already trimmed, since it is compared with trimmed values. With
// "PAY-7" as merchant reference, {"paymentReference": "PAY-7", "transactionId": "TX9"} skips the
// first key and gives "TX9".
std::optional<QString> PaymentNotifications::extractProviderPaymentReference(
    const Json &notification, const QString &merchantReference)
{
    for (const char *key : kProviderReferenceKeys) {
        const std::optional<QString> value = notificationString(notification, key);
        if (!isBlank(value) && value->trimmed() != merchantReference)
            return value->trimmed();
    }
    return std::nullopt;
}

// Works in two phases: the transaction records the reported status, then a recorded success is
// confirmed into an order. A repeated notification finds the order, or the recorded late success,
// and returns without writing.
void PaymentNotifications::handleNotification(const Json &notification)
{
    checkNotificationTypes(notification);
    const QString merchantReference = extractMerchantPaymentReference(notification);
    const QString token = notificationString(notification, "notificationToken").value_or(QString()).trimmed();
    // Compared exactly, case included, further down. A missing or unknown status is not rejected:
    // it takes the last branch and leaves the attempt in processing.
    const QString paymentStatus = notificationString(notification, "paymentStatus").value_or(QString()).trimmed();
    const std::optional<QString> payerReference = extractProviderPaymentReference(notification, merchantReference);
    if (merchantReference.isEmpty() || token.isEmpty())
        throw RejectedNotification(QStringLiteral("Notification Papi incomplete."));

    SqliteConnection &db = m_context.connection();
    // This read serves only to find the id and check the token; the state that decides what
    // happens is read again inside the transaction.
    const Rows rows = db.query(
        QStringLiteral("SELECT id, notification_token FROM payment_attempts WHERE provider_reference = ? LIMIT 1"),
        {merchantReference});
    if (rows.empty())
        throw RejectedNotification(QStringLiteral("Tentative Papi introuvable."));
    const qint64 attemptId = rows.front().value("id").toLongLong();
    const QString storedToken = rows.front().value("notification_token").toString().trimmed();
    // An attempt stored without a token matches no notification.
    if (storedToken.isEmpty() || storedToken != token)
        throw RejectedNotification(QStringLiteral("Notification Papi invalide."));

    // Set only by the success branch, from what changeFromReadState reports. A success that
    // changed nothing therefore stops after the commit and does not start a second confirmation.
    bool accepted = false;
    {
        // Read and changed under one write lock, only from the state read: the poller of another
        // process handling the same success at the same moment changes nothing twice.
        Transaction transaction(db);
        const PaymentAttemptDetails details = m_context.attemptById(attemptId);
        if (details.confirmedOrderId)
            return;
        const bool success = paymentStatus == QLatin1String("SUCCESS");
        if (details.paidAfterRefusal() || details.toRefund())
            return; // its success is recorded and waits for (or has) the cashier's choice
        if (success && details.cashierStatus == kRefused) {
            // The cashier refused this payment (the guest may have paid cash or ordered again): a late
            // success creates no order and takes no stock; it waits for the cashier's choice.
            const QString assignments = payerReference
                ? QStringLiteral("status = ?, cashier_status = ?, updated_at = ?, customer_payment_reference = ?")
                : QStringLiteral("status = ?, cashier_status = ?, updated_at = ?");
            // Values are bound by position, so the payer's reference is appended last, like its
            // column. When the notification gives none, the column is left out of the update and a
            // reference already stored survives.
            Params params {kAccepted, kPaidAfterRefusal, nowTimestampText()};
            if (payerReference)
                params << *payerReference;
            // When nothing was changed there is nothing to commit and no news for the cashier
            // screens.
            if (CashierDecisions::changeFromReadState(transaction, details, assignments, params))
                transaction.commit();
            else
                return;
            m_context.cashierSync().markPaymentsChanged();
            return;
        }
        // A refused attempt can still be moved by a success, but by nothing else. Without this
        // test an unknown status would put it back into processing.
        if (details.status == kRefused && !success)
            return;

        if (success) {
            // error_message is cleared because the attempt may come from refused and still carry
            // the text of an earlier failure.
            const QString assignments = payerReference
                ? QStringLiteral("status = ?, error_message = NULL, updated_at = ?, customer_payment_reference = ?")
                : QStringLiteral("status = ?, error_message = NULL, updated_at = ?");
            Params params {kAccepted, nowTimestampText()};
            if (payerReference)
                params << *payerReference;
            accepted = CashierDecisions::changeFromReadState(transaction, details, assignments, params);
        } else if (paymentStatus == QLatin1String("FAILED")) {
            // A "message" that is not a string is replaced by the default text; it does not make
            // the notification malformed.
            const auto message = notification.find("message");
            const QString text = message != notification.end() && message->is_string()
                ? QString::fromStdString(message->get<std::string>())
                : QStringLiteral("Le paiement a été refusé par Papi.");
            // The release joins the transaction that writes the refused status, so the single
            // commit below covers both.
            m_context.releaseAttemptReservationsInExecutor(transaction, attemptId);
            CashierDecisions::changeFromReadState(transaction, details,
                QStringLiteral("status = ?, error_message = ?, updated_at = ?"), {kRefused, text, nowTimestampText()});
        } else {
            // Processing is also the status awaitsCapturedNotification looks for, so a later
            // browser return can still fetch and apply a final notification.
            CashierDecisions::changeFromReadState(
                transaction, details, QStringLiteral("status = ?, updated_at = ?"), {kProcessing, nowTimestampText()});
        }
        transaction.commit();
    }
    // Signalled after the commit, so that a refresh it leads to can read the new state.
    m_context.cashierSync().markPaymentsChanged();
    if (!accepted)
        return;
    // The acceptance stays written when the confirmation fails: the notification is handled again later.
    m_decisions.confirmAcceptedAttempt(
        attemptId, &CashierDecisions::bestPaymentReferenceForAttempt, kPapiConfirmedMessage);
}

bool PaymentNotifications::awaitsCapturedNotification(const PaymentAttemptDetails &details)
{
    return details.isPapiPayment() && !details.confirmedOrderId && details.status == kProcessing;
}

// The token is taken by value because the coroutine can outlive the caller's string while it is
// suspended. It only reads the database, which is why it needs no queue turn.
QCoro::Task<std::optional<Json>> PaymentNotifications::capturedNotificationFor(QString attemptToken)
{
    const PaymentAttemptDetails details = m_context.requireAttempt(attemptToken);
    if (!awaitsCapturedNotification(details))
        co_return std::nullopt;
    const PapiSettings settings = m_context.papiSettings().load();
    // Without an address to read from or a reference to look for, no request is sent and the
    // caller judges the stored state.
    if (!settings.hasWebhookSiteUrl() || isBlank(details.providerReference))
        co_return std::nullopt;
    std::optional<Json> notification;
    // Only the network look is covered: the exception for an unknown token is raised earlier and
    // reaches the caller.
    try {
        notification = co_await m_context.webhookSite().findLatestJsonPayload(
            details.providerReference->trimmed(), settings.webhookSiteApiKey, settings.webhookSiteRetrievalUrl());
    } catch (const std::exception &) {
        // The capture service cannot be read: the attempt is judged on what is stored.
        notification.reset();
    }
    co_return notification;
}

PaymentAttemptDetails PaymentNotifications::refreshedAttempt(
    const QString &attemptToken, const std::optional<Json> &captured)
{
    const PaymentAttemptDetails details = m_context.requireAttempt(attemptToken);
    // Read again in the queue: what came back is applied only if the attempt still waits for it.
    if (!captured || !awaitsCapturedNotification(details))
        return details;
    // Exceptions are not caught here: a captured payload with the wrong token ends the browser's
    // call with a RejectedNotification. A success also goes through confirmation in this call, so
    // the caller may already find an order.
    handleNotification(*captured);
    // Read again because details still holds the state from before the notification.
    return m_context.attemptById(details.id);
}

// The cases run from the most settled state to the least, and their order matters because some
// states share the same status.
CheckoutResult PaymentNotifications::markPaymentSuccessful(
    const QString &attemptToken, const std::optional<Json> &captured)
{
    const PaymentAttemptDetails details = refreshedAttempt(attemptToken, captured);

    // Reloading the success page ends here with the same order id and creates nothing.
    if (details.confirmedOrderId) {
        CheckoutResult result = makeResult(true, details.status, QStringLiteral("La commande a déjà été finalisée."));
        result.orderId = details.confirmedOrderId;
        result.providerReference = customerOrProviderReference(details);
        result.attemptToken = details.attemptToken;
        return result;
    }
    // Must come before the accepted cases: a success after a refusal is stored with status
    // accepted too, and the next branch would confirm it into an order without the cashier's
    // choice.
    if (details.paidAfterRefusal() || details.toRefund()) {
        CheckoutResult result = makeResult(false, details.status, paidAfterRefusalMessage(details));
        result.providerReference = customerOrProviderReference(details);
        result.attemptToken = details.attemptToken;
        return result;
    }
    // An acceptance stays stored without an order when its confirmation failed, so the customer's
    // return tries the confirmation again.
    if (details.status == kAccepted && details.isPapiPayment()) {
        return m_decisions.confirmAcceptedAttempt(
            details.id, &CashierDecisions::bestPaymentReferenceForAttempt, kPapiConfirmedMessage);
    }
    // Only attempts that are not Papi payments get this far; they wait for the customer's
    // reference or for the cashier.
    if (details.status == kAccepted) {
        CheckoutResult result = makeResult(true, kAccepted,
            details.needsManualReference()
                ? QStringLiteral("Paiement accepté. Ajoutez votre référence de paiement.")
                : QStringLiteral("Référence déjà enregistrée. La caisse doit maintenant confirmer."));
        result.providerReference = customerOrProviderReference(details);
        result.attemptToken = details.attemptToken;
        result.needsManualReference = details.needsManualReference();
        result.waitingForCashierApproval = details.waitingForCashierApproval();
        return result;
    }
    // The browser's arrival proves nothing for a Papi payment: without a notification the attempt
    // stays in processing and nothing is written.
    if (details.status == kProcessing && details.isPapiPayment()) {
        CheckoutResult result = makeResult(false, kProcessing,
            QStringLiteral("Retour reçu depuis Papi, mais la notification Captahook n’a pas encore confirmé le "
                           "paiement. Rechargez dans quelques instants."));
        result.providerReference = details.providerReference;
        result.attemptToken = details.attemptToken;
        return result;
    }
    // For the other payments no notification is awaited, so the return itself moves the attempt to
    // accepted. No order is created yet.
    if (details.status == kProcessing) {
        m_context.connection().execute(
            QStringLiteral("UPDATE payment_attempts SET status = ?, error_message = NULL, updated_at = ? WHERE id = ?"),
            {kAccepted, nowTimestampText(), details.id});
        m_context.cashierSync().markPaymentsChanged();
        CheckoutResult result = makeResult(true, kAccepted,
            QStringLiteral(
                "Paiement accepté. Saisissez maintenant votre référence de paiement pour la vérification caisse."));
        result.providerReference = details.providerReference;
        result.attemptToken = details.attemptToken;
        // Set by hand because details was read before the update and still describes a processing
        // attempt.
        result.needsManualReference = true;
        return result;
    }
    // What remains, such as a refused attempt, is answered with its stored failure text.
    CheckoutResult result = makeResult(false, details.status, errorMessageOr(details, kNotValidatedMessage));
    result.providerReference = details.providerReference;
    result.attemptToken = details.attemptToken;
    return result;
}

CheckoutResult PaymentNotifications::markPaymentFailed(const QString &attemptToken, const std::optional<Json> &captured)
{
    const PaymentAttemptDetails details = refreshedAttempt(attemptToken, captured);

    // Coming back by the failure address never undoes an acceptance. This can also be reached when
    // the captured notification applied just above reported a success.
    if (details.confirmedOrderId || details.status == kAccepted) {
        CheckoutResult result = makeResult(
            false, details.status, QStringLiteral("Le paiement est déjà considéré comme accepté pour cette commande."));
        result.providerReference = customerOrProviderReference(details);
        result.attemptToken = details.attemptToken;
        return result;
    }
    // Nothing is written for a Papi payment: its stock hold stays until a "FAILED" notification
    // releases it, whatever page the browser landed on.
    if (details.isPapiPayment()) {
        CheckoutResult result = makeResult(false, details.status,
            details.status == kProcessing
                ? QStringLiteral("Le paiement reste en attente tant que Captahook n’a pas confirmé un échec Papi.")
                : errorMessageOr(details, kNotValidatedMessage));
        result.providerReference = customerOrProviderReference(details);
        result.attemptToken = details.attemptToken;
        return result;
    }
    const QString message = QStringLiteral("Le paiement a été annulé ou refusé.");
    // For the other payments the return itself decides, so the hold is given back and the attempt
    // refused at once.
    m_context.failAttempt(details.id, kRefused, message);
    CheckoutResult result = makeResult(false, kRefused, message);
    result.providerReference = details.providerReference;
    result.attemptToken = details.attemptToken;
    return result;
}
