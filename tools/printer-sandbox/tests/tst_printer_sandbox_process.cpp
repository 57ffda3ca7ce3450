#include "printing/esc_pos.h"
#include "sample_tickets.h"
#include "support/printer_sandbox_process.h"

#include <QImage>
#include <QTcpSocket>
#include <QTest>

namespace {

// A sender in the test's thread: the stand-in runs in its own process, so blocking calls are fine.
QByteArray exchange(quint16 port, const QByteArray &bytes, qint64 expectedAnswer)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(bytes);
    socket.waitForBytesWritten(5000);
    QByteArray answer;
    // The answer may come in pieces, so bytes gather until enough are there or 5 seconds pass
    // without news, which leaves it short.
    while (answer.size() < expectedAnswer && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(5000);
    return answer;
}

} // namespace

class TestPrinterSandboxProcess : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void printsAndSwitchesModes()
    {
        PrinterSandboxProcess printer(QStringLiteral("normal"), 58);
        QVERIFY2(printer.isRunning(), qPrintable(printer.error()));

        const QByteArray status = EscPos::statusRequest(EscPos::StatusKind::paper);
        QCOMPARE(exchange(printer.port(), status + sampleKitchenTicket(32), 1).toHex(), QByteArray("12"));
        QVERIFY(printer.waitForJobs(1));
        QCOMPARE(printer.jobBytes(1), sampleKitchenTicket(32));
        // Centring on 32 columns: the second line has 23 characters, which leaves 9, so 4 spaces
        // lead it.
        QVERIFY(printer.jobText(1).startsWith(QStringLiteral("      Terrasse 4\n    Commande n° 128 · 19:42\n")));
        QVERIFY(printer.jobMarkedText(1).contains(QStringLiteral("<b>  Bien cuites - très chaudes...</b>")));
        QImage picture(printer.jobImagePath(1));
        QCOMPARE(picture.width(), 384);

        printer.setMode(QStringLiteral("paper-out"));
        QCOMPARE(printer.state().value(QStringLiteral("mode")).toString(), QStringLiteral("paper-out"));
        QCOMPARE(exchange(printer.port(), status + sampleReceipt(32), 1).toHex(), QByteArray("7e"));
        // The status answer can arrive before the ticket is dealt with, so the count is polled.
        QTRY_COMPARE_WITH_TIMEOUT(printer.state().value(QStringLiteral("discarded")).toInt(), 1, 5000);
        QCOMPARE(printer.jobCount(), 1);

        QVERIFY_THROWS_EXCEPTION(std::runtime_error, printer.setMode(QStringLiteral("jammed")));
        QCOMPARE(printer.state().value(QStringLiteral("mode")).toString(), QStringLiteral("paper-out"));
    }

    void refusesBadArguments()
    {
        PrinterSandboxProcess printer(QStringLiteral("jammed"));
        QVERIFY(!printer.isRunning());
        QVERIFY(!printer.error().isEmpty());
    }
};

QTEST_MAIN(TestPrinterSandboxProcess)
#include "tst_printer_sandbox_process.moc"
