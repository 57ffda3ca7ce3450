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

namespace {

// 40 decimal digits: over 132 bits, so that a token cannot be found by trying, even from another token
// made in the same millisecond (the service and cashier tokens are made one after the other).
constexpr int kTokenRandomDigits = 40;

} // namespace

QString OrderNumberService::nextToken(const QString &prefix)
{
    QRandomGenerator *secure = QRandomGenerator::system();
    QString token = prefix + u'-' + QString::number(Clock::now().toMSecsSinceEpoch()) + u'-';
    token.reserve(token.size() + kTokenRandomDigits);
    for (int i = 0; i < kTokenRandomDigits; ++i)
        token += QChar(u'0' + char16_t(secure->bounded(10U)));
    return token;
}
