#include "services/order_number_service.h"

#include "common/clock.h"

OrderNumberService::OrderNumberService()
    : m_random(QRandomGenerator::securelySeeded())
{
}

OrderNumberService::OrderNumberService(quint32 seed)
    : m_random(seed)
{
}

int OrderNumberService::randomBetween(int lowest, int highest)
{
    return int(m_random.bounded(lowest, highest + 1));
}

QString OrderNumberService::nextOrderNumber()
{
    const QDateTime now = Clock::now();
    return QStringLiteral("CMD-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss")) + u'-'
        + QString::number(randomBetween(1000, 9999));
}

QString OrderNumberService::nextReceiptNumber()
{
    const QDateTime now = Clock::now();
    return QStringLiteral("RCP-") + now.toString(QStringLiteral("yyyyMMdd")) + u'-'
        + QString::number(randomBetween(10000, 99999));
}

QString OrderNumberService::nextPaymentReference()
{
    const QDateTime now = Clock::now();
    return QStringLiteral("PAY-") + now.toString(QStringLiteral("HHmmss")) + u'-'
        + QString::number(randomBetween(100000, 999999));
}

QString OrderNumberService::nextToken(const QString &prefix)
{
    return prefix + u'-' + QString::number(Clock::now().toMSecsSinceEpoch()) + u'-'
        + QString::number(randomBetween(100000, 999999));
}
