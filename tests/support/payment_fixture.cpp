/*
 * Fills a test database with a small catalogue whose ids the tests use directly, then reads or
 * alters the rows that a payment touches. Everything goes through the one connection of the owned
 * database, except the mobile-money settings, which are saved through their service. Lookups of
 * attempts and orders return a whole row as a map keyed by column name, so a test can check a
 * column without a helper of its own.
 */
#include "support/payment_fixture.h"

#include "models/papi_settings.h"
#include "services/papi_settings_service.h"

PaymentFixture::PaymentFixture()
{
    SqliteConnection &db = m_db.connection();
    // Inserted first because the products below need its id.
    const qint64 category = db.insert(QStringLiteral("INSERT INTO categories (name) VALUES ('Boissons')"));
    tableId = db.insert(QStringLiteral(
        "INSERT INTO tables (name, reference, qr_token, is_active) VALUES ('Terrasse 1', 'T1', 'qr-t1', 1)"));
    closedTableId = db.insert(QStringLiteral(
        "INSERT INTO tables (name, reference, qr_token, is_active) VALUES ('Salle fermée', 'T2', 'qr-t2', 0)"));
    // One statement serves three products; the last parameter is is_active, 0 for the withdrawn
    // one.
    const QString product
        = QStringLiteral("INSERT INTO products (category_id, name, reference, unit_price, stock_quantity, is_active) "
                         "VALUES (?, ?, ?, ?, ?, ?)");
    soda = db.insert(product, {category, QStringLiteral("Soda"), QStringLiteral("SODA"), 3000.0, 10.0, 1});
    // With a stock of 2, a third pizza is already more than the stock holds.
    pizza = db.insert(product, {category, QStringLiteral("Pizza"), QStringLiteral("PIZ"), 12000.0, 2.0, 1});
    withdrawn = db.insert(product, {category, QStringLiteral("Ancien"), QStringLiteral("OLD"), 1000.0, 5.0, 0});
}

double PaymentFixture::stock(qint64 productId)
{
    // The id must exist: front() is called without checking for an empty result.
    return m_db.connection()
        .query(QStringLiteral("SELECT stock_quantity FROM products WHERE id = ?"), {productId})
        .front()
        .value(0)
        .toDouble();
}

QStringList PaymentFixture::reservationStatuses(qint64 attemptId)
{
    // An unknown attempt gives an empty map, hence an empty group, and so ends in "-" just like an
    // attempt without a group.
    const QString group = attempt(attemptId).value(QStringLiteral("reservation_group_token")).toString();
    if (group.isEmpty())
        return {QStringLiteral("-")};
    QStringList statuses;
    // Reservation tokens start with the group and a colon. The colon keeps groups apart: "g1:%"
    // matches "g1:5" but not "g12:5". A group with no rows gives an empty list, not "-".
    for (const Row &row : m_db.connection().query(
             QStringLiteral("SELECT status FROM stock_reservations WHERE reservation_token LIKE ? ORDER BY id"),
             {group + QStringLiteral(":%")}))
        statuses.append(row.value(0).toString());
    return statuses;
}

int PaymentFixture::count(const QString &table)
{
    // The table name becomes part of the SQL text, so pass a plain identifier. -1 means the query
    // gave no integer.
    return int(firstIntValueFromQueryResult(m_db.connection().query(QStringLiteral("SELECT COUNT(*) FROM ") + table))
                   .value_or(-1));
}

QVariantMap PaymentFixture::attempt(qint64 attemptId)
{
    const Rows rows
        = m_db.connection().query(QStringLiteral("SELECT * FROM payment_attempts WHERE id = ?"), {attemptId});
    return rows.empty() ? QVariantMap() : rows.front().toMap();
}

void PaymentFixture::setAttempt(qint64 attemptId, const QString &assignments, const QVariantList &values)
{
    // The id is bound last, matching the final placeholder. Two assignments written with "?" and
    // two values make three parameters; a mismatch in number or order would bind the id to the
    // wrong place.
    QVariantList parameters = values;
    parameters.append(attemptId);
    m_db.connection().execute(
        QStringLiteral("UPDATE payment_attempts SET ") + assignments + QStringLiteral(" WHERE id = ?"), parameters);
}

QVariantMap PaymentFixture::order(qint64 orderId)
{
    const Rows rows = m_db.connection().query(QStringLiteral("SELECT * FROM orders WHERE id = ?"), {orderId});
    // An empty map means that no such order exists, which lets a test check that none was created.
    return rows.empty() ? QVariantMap() : rows.front().toMap();
}

void PaymentFixture::configurePapi(
    const QString &apiKey, const QString &captureUrl, const QString &captureApiKey, const QString &clientName)
{
    PapiSettings settings;
    settings.apiKey = apiKey;
    settings.webhookSiteUrl = captureUrl;
    settings.webhookSiteApiKey = captureApiKey;
    settings.clientName = clientName;
    // Mobile money is switched on whatever the arguments, so an empty key can be tested with the
    // feature enabled.
    settings.mobileMoneyEnabled = true;
    PapiSettingsService(m_db.helper()).save(settings);
}
