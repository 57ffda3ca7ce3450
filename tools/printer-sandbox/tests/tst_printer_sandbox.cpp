/*
 * Drives a real PrinterSandbox over loopback sockets, with a new one on a free port and an empty
 * folder for every test row. Client and sandbox live in the same thread, so each wait has to keep
 * the event loop running; a blocking wait would stop the sandbox from answering. The tests set the
 * mode directly, send status requests or tickets, and then look at the counters and the stored
 * files. The last test parses command lines and compares the refusals.
 */
#include "job_store.h"
#include "printed_ticket.h"
#include "printer_connection.h"
#include "printer_sandbox.h"
#include "printer_sandbox_options.h"
#include "printing/esc_pos.h"
#include "printing/printer_status.h"
#include "sample_tickets.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Lets the enumeration be a column of test data, which Qt Test stores by its meta type.
Q_DECLARE_METATYPE(PrinterMode)
Q_DECLARE_METATYPE(EscPos::StatusKind)

namespace {

// A file that cannot be opened gives an empty array, so a missing job shows up as a failed
// comparison.
QByteArray readJobFile(const JobStore &jobs, int number, const char *suffix)
{
    QFile file(QDir(jobs.directory()).filePath(JobStore::fileName(number, QLatin1String(suffix))));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestPrinterSandbox : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<PrinterSandbox> m_sandbox;
    quint16 m_port = 0;

    // Returns null when no connection is made within 5 seconds, so callers check the pointer
    // before using it.
    std::unique_ptr<QTcpSocket> connectClient()
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, m_port);
        if (!QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::ConnectedState; }, 5000))
            return nullptr;
        return socket;
    }

    // Sends the bytes and closes the connection once they are written.
    void sendAndClose(const QByteArray &bytes)
    {
        std::unique_ptr<QTcpSocket> socket = connectClient();
        QVERIFY(socket);
        socket->write(bytes);
        // An empty write buffer only means that the system has taken the bytes, not that the
        // sandbox has read them. Tests therefore wait for the sandbox's own counters after this
        // helper returns.
        QVERIFY(QTest::qWaitFor([&] { return socket->bytesToWrite() == 0; }, 5000));
        socket->disconnectFromHost();
        QVERIFY(QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::UnconnectedState; }, 5000));
    }

private Q_SLOTS:
    // Options that are not set here keep their defaults: normal mode and 80 mm paper, which is why
    // the tests below lay out their tickets for 48 columns.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        PrinterSandboxOptions options;
        options.outDirectory = m_folder->path();
        m_sandbox = std::make_unique<PrinterSandbox>(options);
        m_port = m_sandbox->listen(0);
    }

    void cleanup()
    {
        // The sandbox goes before the folder it writes its jobs to.
        m_sandbox.reset();
        m_folder.reset();
    }

    void statusAnswers_data()
    {
        QTest::addColumn<PrinterMode>("mode");
        QTest::addColumn<EscPos::StatusKind>("kind");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("ready");

        using Kind = EscPos::StatusKind;
        // The ready answers are all 0x12, and a fault adds bits to that value: 0x1A is 0x12 with
        // 0x08, 0x32 with 0x20, 0x16 with 0x04 and 0x7E with 0x6C.
        QTest::addRow("normal, printer") << PrinterMode::normal << Kind::printer << 0x12 << true;
        QTest::addRow("normal, off line") << PrinterMode::normal << Kind::offline << 0x12 << true;
        QTest::addRow("normal, error") << PrinterMode::normal << Kind::error << 0x12 << true;
        QTest::addRow("normal, paper") << PrinterMode::normal << Kind::paper << 0x12 << true;
        QTest::addRow("paper out, printer") << PrinterMode::paperOut << Kind::printer << 0x1A << false;
        QTest::addRow("paper out, off line") << PrinterMode::paperOut << Kind::offline << 0x32 << false;
        // One kind of status does not tell everything: with the paper out this answer still reads
        // as ready, and the fault shows in the other three.
        QTest::addRow("paper out, error") << PrinterMode::paperOut << Kind::error << 0x12 << true;
        QTest::addRow("paper out, paper") << PrinterMode::paperOut << Kind::paper << 0x7E << false;
        QTest::addRow("cover open, printer") << PrinterMode::coverOpen << Kind::printer << 0x1A << false;
        QTest::addRow("cover open, off line") << PrinterMode::coverOpen << Kind::offline << 0x16 << false;
        // An open cover likewise leaves the paper answer unchanged.
        QTest::addRow("cover open, paper") << PrinterMode::coverOpen << Kind::paper << 0x12 << true;
        QTest::addRow("slow, paper") << PrinterMode::slow << Kind::paper << 0x12 << true;
    }

    void statusAnswers()
    {
        QFETCH(PrinterMode, mode);
        QFETCH(EscPos::StatusKind, kind);
        QFETCH(int, answer);
        QFETCH(bool, ready);

        // Set before connecting, because the sandbox decides how to treat a connection when it
        // accepts it.
        m_sandbox->setMode(mode);
        std::unique_ptr<QTcpSocket> socket = connectClient();
        QVERIFY(socket);
        socket->write(EscPos::statusRequest(kind));
        QTRY_COMPARE_WITH_TIMEOUT(socket->bytesAvailable(), qint64(1), 5000);
        // Plain char may be signed; the cast keeps the value between 0 and 255 for the comparison.
        const auto byte = static_cast<unsigned char>(socket->read(1).at(0));
        QCOMPARE(int(byte), answer);
        // What the encoder's decoding makes of it: the sandbox and the senders agree on the bits.
        QCOMPARE(PrinterStatus::decode(kind, byte).readyToPrint(), ready);
        QCOMPARE(m_sandbox->statusRequests(), 1);
    }

    void jobsEndAtCuts()
    {
        const QByteArray kitchen = sampleKitchenTicket(48);
        const QByteArray receipt = sampleReceipt(48);
        const QByteArray status = EscPos::statusRequest(EscPos::StatusKind::paper);
        // Status requests before, between and inside the tickets, as a sender checks the printer.
        const qsizetype middle = kitchen.indexOf("1 x Cr");
        // The search text stops before the accented letter, so it does not depend on how the
        // ticket encodes it. Without this check a failed search (-1) would not put the request
        // inside the ticket.
        QVERIFY(middle > 0);
        sendAndClose(status + kitchen.left(middle) + status + kitchen.mid(middle) + status + receipt + status);

        // The sandbox may still be reading when the client has closed, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(m_sandbox->jobs().count(), 2, 5000);
        const JobStore &jobs = m_sandbox->jobs();
        // Equality with the original ticket shows two things: the status requests were taken out
        // of the job, and the job ends exactly at its cut. Hex text makes a difference readable.
        QCOMPARE(readJobFile(jobs, 1, "bin").toHex(' '), kitchen.toHex(' '));
        QCOMPARE(readJobFile(jobs, 2, "bin").toHex(' '), receipt.toHex(' '));
        QCOMPARE(QString::fromUtf8(readJobFile(jobs, 2, "txt")), PrintedTicket::read(receipt, 48).text());
        QCOMPARE(QString::fromUtf8(readJobFile(jobs, 1, "marked.txt")), PrintedTicket::read(kitchen, 48).markedText());
        QImage picture;
        QVERIFY(picture.loadFromData(readJobFile(jobs, 1, "png"), "PNG"));
        // 48 columns of 12 dots each.
        QCOMPARE(picture.width(), 576);
        // One request before the kitchen ticket, one inside it, one between the tickets and one
        // after the receipt.
        QCOMPARE(m_sandbox->statusRequests(), 4);
    }

    void jobsWithoutCut_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("jobs");

        const QByteArray start = EscPos::initialise() + EscPos::selectCodePage();
        // What is left when the connection closes becomes a job only if there is something to
        // carry out: status requests and settings alone do not count, while text or a drawer pulse
        // does.
        QTest::addRow("status only") << EscPos::statusRequest(EscPos::StatusKind::printer) << 0;
        QTest::addRow("settings only") << start + EscPos::bold(true) << 0;
        QTest::addRow("text left without cut") << start + "Merci\n" << 1;
        QTest::addRow("drawer pulse alone") << start + EscPos::openDrawer() << 1;
        // The settings after the cut must not turn into a second, empty job.
        QTest::addRow("cut then settings") << start + "A\n" + EscPos::cut(EscPos::Cut::partial) + start << 1;
        // The cut command lacks its last byte, yet the text before it must still be stored.
        QTest::addRow("unfinished command") << start + "A\n" + QByteArray::fromHex("1d56") << 1;
    }

    void jobsWithoutCut()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, jobs);

        sendAndClose(bytes);
        // A job is stored when its connection closes: wait for the sandbox to see the close.
        QTest::qWait(200);
        // A retrying comparison would not do for the rows that expect 0, as it would succeed
        // before the sandbox had read anything.
        QCOMPARE(m_sandbox->jobs().count(), jobs);
    }

    void faultsThrowJobsAway_data()
    {
        QTest::addColumn<PrinterMode>("mode");
        QTest::addRow("paper out") << PrinterMode::paperOut;
        QTest::addRow("cover open") << PrinterMode::coverOpen;
    }

    void faultsThrowJobsAway()
    {
        QFETCH(PrinterMode, mode);

        m_sandbox->setMode(mode);
        sendAndClose(sampleKitchenTicket(48));
        // Waiting here before the mode changes is essential: the sandbox judges a job when it
        // receives it, so an early switch to normal would store this one.
        QTRY_COMPARE_WITH_TIMEOUT(m_sandbox->discardedJobs(), 1, 5000);
        QCOMPARE(m_sandbox->jobs().count(), 0);

        m_sandbox->setMode(PrinterMode::normal);
        sendAndClose(sampleKitchenTicket(48));
        QTRY_COMPARE_WITH_TIMEOUT(m_sandbox->jobs().count(), 1, 5000);
        // Still 1: going back to normal neither resets the count nor adds the stored job to it.
        QCOMPARE(m_sandbox->discardedJobs(), 1);
    }

    void refuseClosesAtOnce()
    {
        m_sandbox->setMode(PrinterMode::refuse);
        // connectClient() is not used, because the connection may be closed again before its wait
        // sees the connected state.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        // Written while still connecting; the socket keeps the bytes until the connection is open.
        socket.write(EscPos::statusRequest(EscPos::StatusKind::printer));
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
        QCOMPARE(socket.bytesAvailable(), qint64(0));
        QCOMPARE(m_sandbox->jobs().count(), 0);
    }

    void hangNeverReads()
    {
        m_sandbox->setMode(PrinterMode::hang);
        std::unique_ptr<QTcpSocket> socket = connectClient();
        QVERIFY(socket);
        socket->write(EscPos::statusRequest(EscPos::StatusKind::printer) + sampleKitchenTicket(48));
        // Makes sure the sandbox has the connection before the silence is measured.
        QTRY_COMPARE_WITH_TIMEOUT(m_sandbox->heldConnections(), 1, 5000);
        // An answer that must not come can only be shown by giving it time to arrive.
        QTest::qWait(500);
        QCOMPARE(socket->bytesAvailable(), qint64(0));
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(m_sandbox->statusRequests(), 0);

        // The printer comes back: what it held is dropped, new connections are served.
        m_sandbox->setMode(PrinterMode::normal);
        // Leaving "hang" closes the held descriptor, which the client notices as the end of its
        // connection.
        QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, 5000);
        QCOMPARE(m_sandbox->heldConnections(), 0);
        QCOMPARE(m_sandbox->jobs().count(), 0);
        std::unique_ptr<QTcpSocket> next = connectClient();
        QVERIFY(next);
        next->write(EscPos::statusRequest(EscPos::StatusKind::printer));
        QTRY_COMPARE_WITH_TIMEOUT(next->bytesAvailable(), qint64(1), 5000);
    }

    void slowReadsFewBytesAtATime()
    {
        m_sandbox->setMode(PrinterMode::slow);
        EscPosTicket ticket(48);
        for (int i = 0; i < 8; ++i)
            ticket.text(QStringLiteral("Ligne %1 du ticket lent, lue seize octets à la fois").arg(i));
        ticket.cut();
        const QByteArray bytes = ticket.bytes();
        // Enough bytes for many chunks, so that the minimum time below means something.
        QVERIFY(bytes.size() > 300);

        QElapsedTimer elapsed;
        // Started before the connection is made, so the measured time covers the whole transfer;
        // it is compared with a lower limit only.
        elapsed.start();
        std::unique_ptr<QTcpSocket> socket = connectClient();
        QVERIFY(socket);
        socket->write(bytes);
        QTRY_COMPARE_WITH_TIMEOUT(m_sandbox->jobs().count(), 1, 10000);
        // The division drops an incomplete last chunk, and one interval is taken off because the
        // first chunk may be read without a wait. With chunks of 16 bytes, 320 bytes would make 20
        // chunks and at least 19 intervals.
        const qint64 minimum = (bytes.size() / PrinterConnection::kSlowChunk - 1) * PrinterConnection::kSlowIntervalMs;
        QVERIFY2(elapsed.elapsed() >= minimum, qPrintable(QStringLiteral("%1 ms").arg(elapsed.elapsed())));
        // Reading in small pieces must not change or lose a byte.
        QCOMPARE(readJobFile(m_sandbox->jobs(), 1, "bin"), bytes);
    }

    void options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // The start of the expected refusal, or empty when the arguments are accepted. In refused
        // rows the paper and mode are not looked at.
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("paper");
        QTest::addColumn<QString>("mode");

        QTest::addRow("defaults") << QStringList() << QString() << 80 << "normal";
        // Covers both ways to give a value: as the next argument and after an equals sign.
        QTest::addRow("58 mm, paper out")
            << QStringList {"--width", "58", "--mode=paper-out"} << QString() << 58 << "paper-out";
        QTest::addRow("other width") << QStringList {"--width", "72"} << "invalid paper width" << 0 << QString();
        QTest::addRow("unknown mode") << QStringList {"--mode", "jammed"} << "unknown mode: jammed" << 0 << QString();
        QTest::addRow("port out of range") << QStringList {"--port", "70000"} << "invalid port" << 0 << QString();
        QTest::addRow("missing value") << QStringList {"--out"} << "missing value after --out" << 0 << QString();
        // The value "red" is needed: without it the parser would stop at the missing value before
        // it looked at the name.
        QTest::addRow("unknown option") << QStringList {"--colour", "red"} << "unknown option: --colour" << 0
                                        << QString();
    }

    void options()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QFETCH(int, paper);
        QFETCH(QString, mode);

        // parse() skips the first argument as the program's name.
        arguments.prepend(QStringLiteral("printer-sandbox"));
        try {
            const PrinterSandboxOptions options = PrinterSandboxOptions::parse(arguments);
            // Reached only when nothing was thrown, so a row that expects a refusal fails here.
            QVERIFY2(error.isEmpty(), "accepted");
            QCOMPARE(options.paperMillimetres, paper);
            QCOMPARE(printerModeName(options.mode), mode);
        } catch (const std::invalid_argument &refusal) {
            QVERIFY2(!error.isEmpty(), refusal.what());
            // Only the start is compared, because several refusals go on with the value, a hint or
            // the whole usage text.
            QVERIFY2(QString::fromUtf8(refusal.what()).startsWith(error), refusal.what());
        }
    }
};

// Supplies the main function with the application object that the sockets and the waits above need
// for their events.
QTEST_MAIN(TestPrinterSandbox)
#include "tst_printer_sandbox.moc"
