#pragma once

#include <QRandomGenerator>
#include <QString>

// Every human-readable number and prefixed token of the system. Numbers draw from a generator seeded
// by the operating system (tests may hand in a seed); tokens open staff pages and payments, so their
// random part comes from the system's secure generator and is long enough never to be guessed.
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
    // prefix "-" milliseconds since the epoch "-" 40 secure random digits (over 132 bits)
    QString nextToken(const QString &prefix);

private:
    int randomBetween(int lowest, int highest);

    QRandomGenerator m_random;
};
