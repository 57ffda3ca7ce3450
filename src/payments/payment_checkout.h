#pragma once

#include "models/checkout_result.h"
#include "models/line_note.h"
#include "models/papi_payment_link_request.h"
#include "models/papi_payment_link_result.h"
#include "models/papi_settings.h"
#include "models/payment_attempt_details.h"
#include "models/payment_checkout_mode.h"
#include "payments/payment_context.h"
#include "payments/pending_papi_link.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <memory>
#include <optional>

// What a checkout needs beyond its cart and table.
struct PaymentCheckoutOptions {
    std::optional<QString> customerPaymentReference; // manual
    std::optional<QString> papiProvider; // papiSandbox: MVOLA, ORANGE_MONEY, AIRTEL_MONEY
    // papiSandbox: the checkout request's URL as the browser sent it; only its scheme, host and
    // port are used, to build the return URLs.
    std::optional<QUrl> publicBaseUri;
    // The one-time key of the basket form: a second submission of the same form, from the same client
    // address, answers with the attempt the first one created. Ignored unless it has the shape of a key.
    std::optional<QString> formKey = {};
    // The customer's address: bounds the unpaid attempts one client holds at once. Empty: no bound.
    QString clientAddress = {};
    // The guest's notes for the kitchen: the noted units of a product become lines of their own.
    QList<LineNote> lineNotes = {};
};

// The Papi link a checkout asks for once its attempt is written, outside the payment queue.
struct PapiLinkCall {
    qint64 attemptId = 0;
    QString attemptToken;
    QString paymentReference;
    PapiPaymentLinkRequest request;
    PapiSettings settings;
};

// Papi's answer to a PapiLinkCall: the link, or the text of what went wrong.
struct PapiLinkAnswer {
    std::optional<PapiPaymentLinkResult> link;
    QString failure;
};

// Where the queued first step of a checkout leads: its answer, a Papi link to ask for before a second
// queued step records it, or the wait for the same form's first submission to get its link.
struct CheckoutStep {
    std::optional<CheckoutResult> answer = {};
    std::optional<PapiLinkCall> papiLink = {};
    std::shared_ptr<PendingPapiLink> sameFormPending = {};
};

// Turns a customer's cart into a payment attempt holding its stock: accepted at once and waiting for the
// cashier (manual), or sent to a Papi payment link (papiSandbox). A basket form submitted again answers
// with the attempt its first submission created.
//
// The database steps run inside turns of the payment queue (PaymentService takes them); the Papi link is
// asked for between two turns, so a slow Papi holds up no one but the customer waiting for it.
class PaymentCheckout {
public:
    // (product identifier, quantity) in the customer's order.
    using Cart = QList<QPair<qint64, double>>;

    static constexpr int kAttemptHoldSeconds = 300;

    explicit PaymentCheckout(PaymentContext &context);
    PaymentCheckout(const PaymentCheckout &) = delete;
    PaymentCheckout &operator=(const PaymentCheckout &) = delete;

    // Queued: the attempt, its lines and its stock hold written, or the answer of a form submitted again.
    // A papiLink step is registered as pending until settlePapiLink.
    CheckoutStep start(
        PaymentCheckoutMode mode, const Cart &cart, qint64 tableId, const PaymentCheckoutOptions &options);
    // Not queued: asks Papi for the link, within the Papi client's own time limit. Never raises.
    QCoro::Task<PapiLinkAnswer> askPapi(PapiLinkCall call);
    // Queued: records Papi's answer on the attempt, unless the attempt was ended meanwhile (then answers
    // with the attempt as it is).
    CheckoutResult recordPapiLink(const PapiLinkCall &call, const PapiLinkAnswer &answer);
    // The waits on the attempt's link end (the link was recorded or will never be).
    void settlePapiLink(qint64 attemptId);

    // Queued: what the checkout that created the attempt of this form answered, told from the attempt as it
    // is now; the wait for its link while it is still asked for; an empty step when the form created no
    // attempt.
    CheckoutStep repeatOf(const QString &clientAddress, qint64 tableId, const std::optional<QString> &formKey);

    // "MVOLA", "ORANGE_MONEY" or "AIRTEL_MONEY" from the customer's choice; raises "Provider Papi invalide.".
    static QString requirePapiProvider(const std::optional<QString> &text);
    // The base's scheme, host and explicit port, with the path and the form-encoded query.
    static QString routeFromBase(const QUrl &base, const QString &path, const QList<QPair<QString, QString>> &query);

private:
    CheckoutStep startPapiSandboxCheckout(const QString &provider, qint64 attemptId, const QString &attemptToken,
        const QString &paymentReference, const std::optional<QUrl> &publicBaseUri, double total);
    CheckoutResult failPapiCheckoutStartup(const QString &text, qint64 attemptId);
    static QString paymentProviderStorageValue(PaymentCheckoutMode mode, const std::optional<QString> &papiProvider);
    CheckoutResult resultForExistingAttempt(const PaymentAttemptDetails &details);

    PaymentContext &m_context;
    // The attempts whose Papi link is being asked for.
    QHash<qint64, std::shared_ptr<PendingPapiLink>> m_pendingLinks;
};
