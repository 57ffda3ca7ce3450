#pragma once

#include <QRandomGenerator>
#include <QString>

// Every human-readable number and prefixed token of the system. Random parts come from a generator
// seeded by the operating system (the same generator makes the staff access tokens), so they cannot
// be predicted from outside. Tests may hand in a seeded generator.
class OrderNumberService {
public:
    OrderNumberService();
    explicit OrderNumberService(quint32 seed);

    // "CMD-" yyyyMMdd-HHmmss "-" 1000..9999
    QString nextOrderNumber();
    // "RCP-" yyyyMMdd "-" 10000..99999
    QString nextReceiptNumber();
    // "PAY-" HHmmss "-" 100000..999999
    QString nextPaymentReference();
    // prefix "-" milliseconds since the epoch "-" 100000..999999
    QString nextToken(const QString &prefix);

private:
    int randomBetween(int lowest, int highest);

    QRandomGenerator m_random;
};
