#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

struct PaymentAttemptDetailsItem {
    QString productName;
    double quantity = 0;
    double unitPrice = 0;
    double total = 0;
    qint64 productId = 0;
    // Units of this product the shelf lacks should the payment be confirmed now (on the first line of
    // the product; filled for the payments waiting for the cashier).
    double stockShortfall = 0;
    QString note = {}; // the guest's words for the kitchen; empty when none
};

// Read model of one payment attempt, joined with its table and its lines.
struct PaymentAttemptDetails {
    qint64 id = 0;
    QString attemptToken;
    qint64 tableId = 0;
    QString tableName;
    std::optional<QString> tableReference;
    QString tableToken;
    double amount = 0;
    QString status; // processing | accepted | refused | technical_error
    QString paymentProvider = "demo"; // manual | demo | papi_mvola | papi_orange_money | papi_airtel_money
    // pending | confirmed | refused | paid_after_refusal (a mobile-money success after a refusal, waiting
    // for the cashier's choice) | to_refund (that money is to be given back)
    QString cashierStatus = "pending";
    std::optional<QString> providerReference;
    std::optional<QString> customerPaymentReference;
    std::optional<QString> errorMessage;
    std::optional<qint64> confirmedOrderId;
    QDateTime createdAt;
    std::optional<QDateTime> expiresAt;
    QList<PaymentAttemptDetailsItem> items;
    // Its hold on the stock has run out (filled for the payments waiting for the cashier): confirming
    // takes what the shelf still has, as any sale would.
    bool reservationExpired = false;

    bool isPapiPayment() const { return paymentProvider.startsWith(QLatin1String("papi_")); }
    bool requiresCustomerReference() const { return paymentProvider != QLatin1String("manual") && !isPapiPayment(); }
    bool needsManualReference() const
    {
        return requiresCustomerReference() && status == QLatin1String("accepted") && !confirmedOrderId
            && (!customerPaymentReference || customerPaymentReference->trimmed().isEmpty());
    }
    bool paidAfterRefusal() const { return cashierStatus == QLatin1String("paid_after_refusal"); }
    bool toRefund() const { return cashierStatus == QLatin1String("to_refund"); }
    // "Réservation expirée — le stock n'est plus réservé"
    static QString reservationExpiredText()
    {
        return QStringLiteral("Réservation expirée — le stock n'est plus réservé");
    }
    // "Payé après refus — 12 500 MGA, MVola, réf. TX-9" (the money and the way already formatted).
    static QString paidAfterRefusalText(const QString &money, const QString &way, const QString &reference)
    {
        // The money format ends in a space after "MGA": none before the comma.
        return QStringLiteral("Payé après refus — %1, %2, réf. %3").arg(money.trimmed(), way, reference);
    }
    // What the guest reads of a success that came after the cashier refused the payment, before and
    // after the cashier's choice.
    static QString guestPaidAfterRefusalText(bool toRefund)
    {
        return toRefund ? QStringLiteral("Paiement reçu après le refus de la caisse : il vous sera remboursé. "
                                         "Présentez-vous à la caisse.")
                        : QStringLiteral("Paiement reçu après le refus de la caisse : la caisse va créer votre "
                                         "commande ou vous rembourser.");
    }
    bool waitingForCashierApproval() const
    {
        return !isPapiPayment() && status == QLatin1String("accepted") && cashierStatus == QLatin1String("pending")
            && !needsManualReference() && !confirmedOrderId;
    }
};
