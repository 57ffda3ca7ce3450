#pragma once

#include "support/http_test_client.h"
#include "support/server_stack.h"
#include "support/test_database.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// A fresh database with the demo catalogue and the real local server on a free port of loopback.
class LocalServerFixture {
public:
    LocalServerFixture();
    ~LocalServerFixture();

    TestDatabase &db() { return *m_db; }
    LocalHttpServerService &server() { return m_stack->server; }
    ServerStack &stack() { return *m_stack; }
    quint16 port() const { return m_port; }

    QByteArray serviceToken();
    QByteArray cashierToken();
    // A product of the first demo category with this stock; returns its id.
    qint64 addProduct(const QString &name, double stock, double price = 1000);
    qint64 tableId(const QString &token);
    // Mobile money enabled (or not) and configured with a capture URL nobody answers.
    void setPapi(bool enabled, bool configured = true);
    // Sum of the active reservations of a product.
    double reserved(qint64 productId);
    qint64 count(const QString &sql, const QVariantList &params = {});

    RawHttpResponse get(const QByteArray &target) { return httpGet(m_port, target); }
    RawHttpResponse post(const QByteArray &target, const QByteArray &form)
    {
        return httpPostForm(m_port, target, form);
    }

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ServerStack> m_stack;
    quint16 m_port = 0;
};

// A stand-in for the payment-link API on loopback: answers every request with a fixed answer, or holds
// it until release().
class FakePapi : public QObject {
    Q_OBJECT
public:
    explicit FakePapi(QByteArray answer = {});
    ~FakePapi() override;

    QString baseUrl() const;
    int requestCount() const { return m_requests; }
    QByteArray lastBody() const { return m_lastBody; }
    // Answers the held requests, and every later one, with a refusal (503).
    void release();

private:
    void onConnection();

    QTcpServer m_server;
    QByteArray m_answer;
    QList<QTcpSocket *> m_held;
    int m_requests = 0;
    QByteArray m_lastBody;
};
