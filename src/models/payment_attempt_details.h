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
    QString cashierStatus = "pending"; // pending | confirmed | refused
    std::optional<QString> providerReference;
    std::optional<QString> customerPaymentReference;
    std::optional<QString> errorMessage;
    std::optional<qint64> confirmedOrderId;
    QDateTime createdAt;
    std::optional<QDateTime> expiresAt;
    QList<PaymentAttemptDetailsItem> items;

    bool isPapiPayment() const { return paymentProvider.startsWith(QLatin1String("papi_")); }
    bool requiresCustomerReference() const { return paymentProvider != QLatin1String("manual") && !isPapiPayment(); }
    bool needsManualReference() const
    {
        return requiresCustomerReference() && status == QLatin1String("accepted") && !confirmedOrderId
            && (!customerPaymentReference || customerPaymentReference->trimmed().isEmpty());
    }
    bool waitingForCashierApproval() const
    {
        return !isPapiPayment() && status == QLatin1String("accepted") && cashierStatus == QLatin1String("pending")
            && !needsManualReference() && !confirmedOrderId;
    }
};
