/*
 * Runs the local HTTP server over a seeded test database, and imitates the payment API on a second
 * loopback port. Tests send requests to the server's port, then look at the same database through
 * SQL to see what the requests changed. The imitation is steered by its stored answer: while that
 * is empty, requests are held open, otherwise they are answered at once. Both sides depend on a
 * running event loop, so a test that blocks without one gets no replies.
 */
#include "support/local_server_fixture.h"

#include "models/papi_settings.h"
#include "server/cashier_access_token_service.h"
#include "server/service_access_token_service.h"
#include "services/papi_settings_service.h"

#include <QCoroTask>

LocalServerFixture::LocalServerFixture()
    : m_db(std::make_unique<TestDatabase>())
{
    // The demo rows go in before the services are built and the server starts, so the first
    // request already finds them.
    m_db->seedDemoData();
    m_stack = std::make_unique<ServerStack>(m_db->helper());
    QCoro::waitFor(m_stack->server.start());
    // Read after start(), once the server has been given its port.
    m_port = m_stack->server.port();
}

LocalServerFixture::~LocalServerFixture()
{
    // Stopped while the stack and database still exist. The members are then destroyed in reverse
    // order, the stack before the database it refers to.
    QCoro::waitFor(m_stack->server.stop());
}

QByteArray LocalServerFixture::serviceToken()
{
    return ServiceAccessTokenService(m_db->helper()).getOrCreateToken().toUtf8();
}

QByteArray LocalServerFixture::cashierToken()
{
    return CashierAccessTokenService(m_db->helper()).getOrCreateToken().toUtf8();
}

qint64 LocalServerFixture::addProduct(const QString &name, double stock, double price)
{
    // The lowest category id stands for the first category, so seedDemoData() must have run.
    // "Soda" gets the reference "REF-Soda".
    return m_db->connection().insert(
        QStringLiteral("INSERT INTO products (category_id, name, reference, unit_price, stock_quantity) "
                       "VALUES ((SELECT MIN(id) FROM categories), ?, ?, ?, ?)"),
        {name, QStringLiteral("REF-") + name, price, stock});
}

qint64 LocalServerFixture::tableId(const QString &token)
{
    // count() returns the first column whatever it holds, here an id; an unknown token therefore
    // gives -1.
    return count(QStringLiteral("SELECT id FROM tables WHERE qr_token = ?"), {token});
}

void LocalServerFixture::setPapi(bool enabled, bool configured)
{
    PapiSettings settings;
    settings.mobileMoneyEnabled = enabled;
    // The unconfigured case stores two spaces, a blank key that is not an empty string.
    settings.apiKey = configured ? QStringLiteral("key") : QStringLiteral("  ");
    settings.webhookSiteUrl = QStringLiteral("http://127.0.0.1:9/token/capture");
    settings.clientName = QStringLiteral("servora-tests");
    PapiSettingsService(m_db->helper()).save(settings);
}

double LocalServerFixture::reserved(qint64 productId)
{
    const Rows rows = m_db->connection().query(
        QStringLiteral("SELECT COALESCE(SUM(quantity), 0) FROM stock_reservations WHERE product_id = ? AND status = "
                       "'active'"),
        {productId});
    // COALESCE over an aggregate yields one row even without reservations, so front() has a row
    // and the sum is 0.
    return rows.front().value(0).toDouble();
}

qint64 LocalServerFixture::count(const QString &sql, const QVariantList &params)
{
    const Rows rows = m_db->connection().query(sql, params);
    // -1 tells "no row" apart from a real count of 0.
    return rows.empty() ? -1 : rows.front().value(0).toLongLong();
}

FakePapi::FakePapi(QByteArray answer)
    : m_answer(std::move(answer))
{
    // Listening starts in the constructor with a port chosen by the system, so baseUrl() is usable
    // right after it.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &FakePapi::onConnection);
}

FakePapi::~FakePapi()
{
    // m_held only borrows the sockets, which are children of m_server; aborting them cuts off
    // clients still waiting.
    for (QTcpSocket *socket : std::as_const(m_held))
        socket->abort();
}

QString FakePapi::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void FakePapi::onConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied until it
    // returns null.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            const QByteArray data = socket->readAll();
            // A chunk that does not open with a method is neither counted nor answered.
            if (!data.startsWith("POST") && !data.startsWith("GET"))
                return;
            ++m_requests;
            m_lastBody = data.mid(data.indexOf("\r\n\r\n") + 4);
            if (m_answer.isEmpty()) {
                m_held.append(socket);
                return;
            }
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                + QByteArray::number(m_answer.size()) + "\r\n\r\n" + m_answer);
            // Pending bytes are still written before the socket closes.
            socket->disconnectFromHost();
        });
    }
}

void FakePapi::release()
{
    // From now on every request, the held ones first, gets a refusal.
    m_answer = R"({"error":{"message":"Service indisponible"}})";
    // m_answer is filled before this loop, so onConnection() adds no more sockets to m_held.
    for (QTcpSocket *socket : std::as_const(m_held)) {
        socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nConnection: close\r\n"
                      "Content-Length: "
            + QByteArray::number(m_answer.size()) + "\r\n\r\n" + m_answer);
        socket->disconnectFromHost();
    }
    m_held.clear();
}
