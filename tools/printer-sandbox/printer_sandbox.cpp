#include "printer_sandbox.h"

#include "printer_connection.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QTcpServer>

#include <functional>
#include <stdexcept>

#include <sys/socket.h>
#include <unistd.h>

// The printer's port: each accepted connection goes to the sandbox as a bare descriptor, so that "hang"
// can hold one without ever reading it and "refuse" can close it at once.
class PrinterPort final : public QTcpServer {
public:
    explicit PrinterPort(std::function<void(qintptr)> accept)
        : m_accept(std::move(accept))
    {
    }

protected:
    // Replaces the base behaviour of wrapping the descriptor in a QTcpSocket and queueing it, so
    // the callback owns the descriptor and must close it or pass it on.
    void incomingConnection(qintptr descriptor) override { m_accept(descriptor); }

private:
    std::function<void(qintptr)> m_accept;
};

class ControlHttpServer final : public QAbstractHttpServer {
public:
    using Handler = std::function<void(const QHttpServerRequest &, QHttpServerResponder &&)>;

    explicit ControlHttpServer(Handler handler)
        : m_handler(std::move(handler))
    {
    }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        m_handler(request, makeResponder(request, socket));
        // True tells the base class that the request is dealt with, which is why missingHandler()
        // can stay empty.
        return true;
    }

    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override { }

private:
    Handler m_handler;
};

namespace {

// A small receive buffer, like a printer's: a sender that outruns the printer (slow, hang) is held back
// after a few kilobytes instead of filling megabytes of kernel buffers. Accepted sockets inherit it.
constexpr int kReceiveBufferBytes = 4096;

void writeJson(QHttpServerResponder &responder, const QJsonObject &body, QHttpServerResponder::StatusCode status)
{
    responder.write(QJsonDocument(body), status);
}

} // namespace

// The two servers are the last members, so they are built after the state their callbacks use and
// destroyed before it.
PrinterSandbox::PrinterSandbox(const PrinterSandboxOptions &options, QObject *parent)
    : QObject(parent)
    , m_mode(options.mode)
    , m_jobs(options.outDirectory, options.paperMillimetres)
    , m_port(std::make_unique<PrinterPort>([this](qintptr descriptor) { accept(descriptor); }))
    , m_control(std::make_unique<ControlHttpServer>(
          [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
              handleControl(request, std::move(responder));
          }))
{
}

PrinterSandbox::~PrinterSandbox()
{
    closeHeld();
}

quint16 PrinterSandbox::listen(quint16 port)
{
    if (!m_port->listen(QHostAddress::LocalHost, port))
        throw std::runtime_error(
            QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(m_port->errorString()).toStdString());
    // Set after listen() because the listening descriptor exists only from then on.
    const int size = kReceiveBufferBytes;
    ::setsockopt(static_cast<int>(m_port->socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    return m_port->serverPort();
}

quint16 PrinterSandbox::listenControl(quint16 port)
{
    const quint16 bound = m_control->listen(QHostAddress::LocalHost, port);
    // The HTTP server reports a failed listen as port 0; with a requested port of 0, success gives
    // the port the system picked.
    if (bound == 0)
        throw std::runtime_error(QStringLiteral("cannot listen on 127.0.0.1:%1 for control").arg(port).toStdString());
    return bound;
}

void PrinterSandbox::setMode(PrinterMode mode)
{
    // Setting "hang" again keeps the held connections.
    if (m_mode == PrinterMode::hang && mode != PrinterMode::hang)
        closeHeld();
    m_mode = mode;
}

QJsonObject PrinterSandbox::state() const
{
    return QJsonObject {
        {QStringLiteral("mode"), printerModeName(m_mode)},
        {QStringLiteral("jobs"), m_jobs.count()},
        {QStringLiteral("discarded"), m_discarded},
        {QStringLiteral("statusRequests"), m_statusRequests},
        {QStringLiteral("heldConnections"), heldConnections()},
        {QStringLiteral("paper"), m_jobs.paperMillimetres()},
        {QStringLiteral("directory"), m_jobs.directory()},
    };
}

unsigned char PrinterSandbox::statusAnswer(EscPos::StatusKind kind) const
{
    return printerStatusAnswer(m_mode, kind);
}

void PrinterSandbox::receiveJob(const QByteArray &bytes)
{
    if (m_mode == PrinterMode::paperOut || m_mode == PrinterMode::coverOpen) {
        ++m_discarded;
        return;
    }
    m_jobs.store(bytes);
}

void PrinterSandbox::accept(qintptr descriptor)
{
    switch (m_mode) {
    // The descriptor stays open and unread, so the client sees an accepted connection that gives
    // no answer.
    case PrinterMode::hang:
        m_held.push_back(descriptor);
        return;
    // The system has already completed the connection by now, so the client sees it open and then
    // close rather than a failed connect.
    case PrinterMode::refuse:
        ::close(static_cast<int>(descriptor));
        return;
    default:
        new PrinterConnection(descriptor, m_mode == PrinterMode::slow, *this);
    }
}

void PrinterSandbox::closeHeld()
{
    for (const qintptr descriptor : m_held)
        ::close(static_cast<int>(descriptor));
    // Forgetting the numbers matters: the system reuses them, and a second call could close an
    // unrelated descriptor.
    m_held.clear();
}

void PrinterSandbox::handleControl(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    using Status = QHttpServerResponder::StatusCode;
    // path() leaves out the query, so "/__control?x=1" is accepted too.
    if (request.url().path() != QLatin1String("/__control")) {
        writeJson(responder, {{QStringLiteral("error"), QStringLiteral("not found")}}, Status::NotFound);
        return;
    }
    if (request.method() == QHttpServerRequest::Method::Get) {
        writeJson(responder, state(), Status::Ok);
        return;
    }
    if (request.method() != QHttpServerRequest::Method::Post) {
        writeJson(responder, {{QStringLiteral("error"), QStringLiteral("GET or POST")}}, Status::MethodNotAllowed);
        return;
    }
    // A body that is not a JSON object, or has no "mode" text, gives an empty name and goes
    // through the same lookup as a misspelt one.
    const QJsonDocument body = QJsonDocument::fromJson(request.body());
    const QString name = body.object().value(QStringLiteral("mode")).toString();
    const std::optional<PrinterMode> mode = printerModeNamed(name);
    if (!mode) {
        writeJson(responder,
            {{QStringLiteral("error"),
                QStringLiteral("unknown mode \"%1\"; one of: %2")
                    .arg(name, printerModeNames().join(QStringLiteral(", ")))}},
            Status::BadRequest);
        return;
    }
    setMode(*mode);
    // Answered after the switch, so leaving "hang" already shows no held connections.
    writeJson(responder, state(), Status::Ok);
}
