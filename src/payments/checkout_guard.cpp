#include "payments/checkout_guard.h"

#include "common/clock.h"
#include "common/timestamps.h"
#include "database/app_settings.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <cmath>

namespace {

// Unpaid: no order yet, neither refused nor failed; holding: its reservation still runs.
const QString kOpenAttemptsSql
    = QStringLiteral("SELECT id FROM payment_attempts WHERE id IN (%1) AND confirmed_order_id IS NULL "
                     "AND status IN ('processing', 'accepted') AND COALESCE(cashier_status, 'pending') <> 'refused' "
                     "AND reservation_group_token IS NOT NULL AND expires_at > ?");

// The units the lines of those attempts hold.
const QString kHeldUnitsSql = QStringLiteral(
    "SELECT COALESCE(SUM(quantity), 0) AS units FROM payment_attempt_items WHERE payment_attempt_id IN (%1)");

} // namespace

CheckoutGuard::CheckoutGuard(DatabaseHelper &database)
    : m_database(database)
{
}

QString CheckoutGuard::newFormKey()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString key;
    key.reserve(32);
    for (const quint32 word : words)
        key += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    return key;
}

bool CheckoutGuard::isFormKey(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{16,64}$"));
    return pattern.match(text).hasMatch();
}

QString CheckoutGuard::formEntryKey(const QString &clientAddress, qint64 tableId, const QString &formKey)
{
    // An address holds no space, a key and a table id no space either.
    return clientAddress.trimmed() + u' ' + QString::number(tableId) + u' ' + formKey;
}

std::optional<qint64> CheckoutGuard::attemptForFormKey(
    const QString &clientAddress, qint64 tableId, const QString &formKey) const
{
    const auto found = m_formKeys.constFind(formEntryKey(clientAddress, tableId, formKey));
    if (found == m_formKeys.constEnd() || found->rememberedAt.secsTo(Clock::now()) > kFormKeyLifetimeSeconds)
        return std::nullopt;
    return found->attemptId;
}

void CheckoutGuard::rememberFormKey(
    const QString &clientAddress, qint64 tableId, const QString &formKey, qint64 attemptId)
{
    const QDateTime now = Clock::now();
    while (!m_formKeyOrder.empty()) {
        const auto oldest = m_formKeys.constFind(m_formKeyOrder.front());
        const bool stale
            = oldest == m_formKeys.constEnd() || oldest->rememberedAt.secsTo(now) > kFormKeyLifetimeSeconds;
        if (!stale && m_formKeys.size() < kMaxRememberedFormKeys)
            break;
        m_formKeys.remove(m_formKeyOrder.front());
        m_formKeyOrder.pop_front();
    }
    const QString key = formEntryKey(clientAddress, tableId, formKey);
    if (!m_formKeys.contains(key))
        m_formKeyOrder.push_back(key);
    m_formKeys.insert(key, {attemptId, now});
}

QList<qint64> CheckoutGuard::openAttemptIds(const QString &clientAddress)
{
    const auto found = m_clientAttempts.find(clientAddress);
    if (found == m_clientAttempts.end())
        return {};
    QVariantList values;
    QStringList placeholders;
    for (const qint64 id : std::as_const(*found)) {
        values.append(id);
        placeholders.append(QStringLiteral("?"));
    }
    values.append(nowTimestampText());
    QList<qint64> open;
    for (const Row &row : m_database.database().query(kOpenAttemptsSql.arg(placeholders.join(u',')), values))
        open.append(row.value("id").toLongLong());
    if (open.isEmpty())
        m_clientAttempts.erase(found);
    else
        *found = open;
    return open;
}

int CheckoutGuard::openAttemptsOfClient(const QString &clientAddress)
{
    return int(openAttemptIds(clientAddress).size());
}

double CheckoutGuard::unitsHeldByClient(const QString &clientAddress)
{
    const QList<qint64> open = openAttemptIds(clientAddress);
    if (open.isEmpty())
        return 0;
    QVariantList values;
    QStringList placeholders;
    for (const qint64 id : open) {
        values.append(id);
        placeholders.append(QStringLiteral("?"));
    }
    const Rows rows = m_database.database().query(kHeldUnitsSql.arg(placeholders.join(u',')), values);
    return rows.empty() ? 0 : rows.front().value("units").toDouble();
}

void CheckoutGuard::rememberClientAttempt(const QString &clientAddress, qint64 attemptId)
{
    m_clientAttempts[clientAddress].append(attemptId);
}

int CheckoutGuard::maxOpenAttemptsPerClient()
{
    const QString stored
        = AppSettings::read(m_database.database(), QLatin1String(AppSettings::kMaxOpenAttemptsPerClient))
              .value_or(QString());
    bool ok = false;
    const int value = stored.trimmed().toInt(&ok, 10);
    return ok && value >= 1 ? value : kDefaultMaxOpenAttemptsPerClient;
}

double CheckoutGuard::maxHeldUnitsPerClient()
{
    const QString stored = AppSettings::read(m_database.database(), QLatin1String(AppSettings::kMaxHeldUnitsPerClient))
                               .value_or(QString());
    bool ok = false;
    const double value = stored.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) && value > 0 ? value : kDefaultMaxHeldUnitsPerClient;
}
