/*
 * Checks how a product tile turns a name and an image source into either a picture or initials. A
 * tile hands its source to the shared ImageLoader while being built: files and data URIs settle at
 * once unless decode workers are set, while HTTP addresses start as Loading and end with
 * loadFinished. Pictures are remembered by the loader, so a second tile can show one immediately.
 * A small loopback server supplies the HTTP answers, and WorkerPool's holds let the tests fix the
 * order in which decoding finishes.
 */
#include "common/worker_pool.h"
#include "widgets/image_loader.h"
#include "widgets/product_image_tile.h"

#include <QBuffer>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Encodes a 4 by 3 image of one colour in memory, so a test can recognise the picture by any of
// its pixels.
QByteArray pngBytes(const QColor &color = Qt::red)
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString dataUri(const char *format, const char *mime)
{
    QImage image(6, 6, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Saving fails when Qt has no writer for the format, as with WebP without its plugin. The
    // empty result then gives the tile no image and the data row fails visibly.
    if (!image.save(&buffer, format))
        return {};
    return QStringLiteral("data:%1;base64,").arg(QLatin1String(mime)) + QString::fromLatin1(bytes.toBase64());
}

QString pngDataUri()
{
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(pngBytes().toBase64());
}

// A loopback HTTP server with one canned answer per request: a status and a body, or no answer at all.
class CannedHttpServer : public QObject {
public:
    // Silent accepts the connection and reads the request but leaves it open without an answer,
    // which keeps a download pending for as long as a test needs.
    enum class Mode { Answer, Silent };

    CannedHttpServer(Mode mode, QByteArray status = "200 OK", QByteArray body = {}, QByteArray type = "image/png")
        : m_mode(mode)
        , m_status(std::move(status))
        , m_body(std::move(body))
        , m_type(std::move(type))
    {
        // Port 0 lets the system choose a free port, so servers and parallel test runs do not
        // collide.
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting sockets, so the queue is
            // emptied each time.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Counted when the connection is accepted, before anything is read, so Silent
                // servers count too. Every answer closes its connection, so a further request
                // needs a new one.
                ++m_requests;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    if (m_mode == Mode::Silent)
                        return;
                    socket->write("HTTP/1.1 " + m_status + "\r\nContent-Type: " + m_type
                        + "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(m_body.size()) + "\r\n\r\n"
                        + m_body);
                    // Closes only after the pending bytes are written, so the body is not cut
                    // short.
                    socket->disconnectFromHost();
                });
            }
        });
    }

    // Each server has its own path, so that no address is ever seen twice (tiles remember downloads).
    QString url() const
    {
        // The port alone would not do: the system may give a released port to a later server, and
        // a remembered picture would then hide the new request.
        return QStringLiteral("http://127.0.0.1:%1/image-%2.png").arg(m_server.serverPort()).arg(m_id);
    }
    int requests() const { return m_requests; }

private:
    QTcpServer m_server;
    Mode m_mode;
    QByteArray m_status;
    QByteArray m_body;
    QByteArray m_type;
    int m_requests = 0;
    // Taken from the counter shared by all servers of the run: the first gets 1, the second 2.
    int m_id = ++s_servers;
    static inline int s_servers = 0;
};

// A loopback address where nothing listens: a port that was just released.
QString closedPortUrl()
{
    // Listening first obtains a port that was free a moment ago; after close() a connection to it
    // is refused quickly instead of waiting for a timeout.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return {};
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("http://127.0.0.1:%1/image.png").arg(port);
}

} // namespace

class TestProductImageTile : public QObject {
    Q_OBJECT

    // A fresh loader for each test: nothing downloaded or decoded yet.
    std::unique_ptr<ImageLoader> m_images;

private Q_SLOTS:
    // Qt Test calls init() before every test function and every data row. Tiles keep using the
    // loader they were given, so none may outlive the test that built it.
    void init() { m_images = std::make_unique<ImageLoader>(); }

    void initialsOfTheName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");

        // With no letter to take, the initials fall back to "P".
        QTest::addRow("spaces only") << "   "
                                     << "P";
        QTest::addRow("empty") << ""
                               << "P";
        QTest::addRow("one letter") << "x"
                                    << "X";
        // A single word gives its first two letters; from two words on, the first letters of the
        // first and last words are used.
        QTest::addRow("one word") << "cola"
                                  << "CO";
        QTest::addRow("two words") << "Coca Cola"
                                   << "CC";
        QTest::addRow("first and last of three") << "Coca Cola Zero"
                                                 << "CZ";
        QTest::addRow("first and last of many") << "Jus de mangue"
                                                << "JM";
        QTest::addRow("runs of mixed white space") << "\t jus \n  de\u00A0 mangue  "
                                                   << "JM";
        // The last word is "l'orange", so its letter is L: an apostrophe does not separate words.
        // Capitals keep their accent.
        QTest::addRow("accented letters") << "éclair à l'orange"
                                          << "ÉL";
        // This character takes two UTF-16 units in a QString; taking one unit as the first letter
        // would leave half of it.
        QTest::addRow("a character outside the BMP stays whole") << "\U0001F355 pizza"
                                                                 << "\U0001F355P";
    }

    void initialsOfTheName()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(ProductImageTile::initialsFor(name), initials);
        // The tile must agree with the static function; with no source there is nothing to load.
        QCOMPARE(ProductImageTile(*m_images, name, QString(), 112, 112, 20).initials(), initials);
    }

    // Sources resolved while the tile is built: what it shows right away.
    void immediateSources_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("showsImage");

        const QByteArray png = pngBytes();
        QTest::addRow("no source") << QString() << false;
        QTest::addRow("blank source") << "  \t " << false;
        QTest::addRow("base64 data URI") << pngDataUri() << true;
        QTest::addRow("JPEG data URI") << dataUri("JPEG", "image/jpeg") << true;
        // WebP comes from the image-formats plugins: without them this row fails.
        QTest::addRow("WebP data URI") << dataUri("WEBP", "image/webp") << true;
        QTest::addRow("GIF data URI")
            << "data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==" << true;
        QTest::addRow("data URI with white space around") << "  " + pngDataUri() + "\n" << true;
        // Without a base64 marker the payload is percent-encoded bytes, so both encodings must
        // lead to the same picture.
        QTest::addRow("percent-encoded data URI")
            << "data:image/png," + QString::fromLatin1(png.toPercentEncoding()) << true;
        QTest::addRow("corrupt base64 payload") << "data:image/png;base64,iVBORw0K!!!not*base64" << false;
        // 20 bytes hold the 8-byte PNG signature and the start of the header chunk up to the
        // width. The data looks like a PNG but cannot be decoded.
        QTest::addRow("truncated image bytes")
            << "data:image/png;base64," + QString::fromLatin1(png.left(20).toBase64()) << false;
        // The base64 is valid here; the failure comes one step later, when the bytes are decoded
        // as an image.
        QTest::addRow("bytes that are no image")
            << "data:image/png;base64," + QString::fromLatin1(QByteArray("hello").toBase64()) << false;
        QTest::addRow("data URI without a comma") << "data:image/png;base64" << false;
        QTest::addRow("missing file") << "/nonexistent/folder/coca.png" << false;
    }

    void immediateSources()
    {
        QFETCH(QString, source);
        QFETCH(bool, showsImage);

        ProductImageTile tile(*m_images, QStringLiteral("Coca Cola Zero"), source, 112, 112, 20);
        // Read straight after construction, with no event loop in between: the loader from init()
        // has no decode workers, so these sources are settled inside the constructor.
        QCOMPARE(tile.state(), showsImage ? ProductImageTile::State::Image : ProductImageTile::State::Placeholder);
        // The initials are available even when a picture covers them.
        QCOMPARE(tile.initials(), QStringLiteral("CZ"));
        QCOMPARE(tile.image().isNull(), !showsImage);
    }

    void localFiles()
    {
        QTemporaryDir folder;
        const QString photo = folder.filePath(QStringLiteral("photo.png"));
        QImage(8, 8, QImage::Format_RGB32).save(photo);
        const QString broken = folder.filePath(QStringLiteral("broken.jpg"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a jpeg");
        // Closed so that the bytes are on disk before a tile reads the file; otherwise it might
        // find an empty one.
        file.close();

        QCOMPARE(ProductImageTile(*m_images, QStringLiteral("x"), photo, 120, 120, 24).state(),
            ProductImageTile::State::Image);
        // Blanks around a path are ignored, as they are around a data URI.
        QCOMPARE(ProductImageTile(*m_images, QStringLiteral("x"), " " + photo + " ", 120, 120, 24).state(),
            ProductImageTile::State::Image);

        ProductImageTile unreadable(*m_images, QStringLiteral("x"), broken, 120, 120, 24);
        QCOMPARE(unreadable.state(), ProductImageTile::State::Placeholder);
        QCOMPARE(unreadable.initials(), QStringLiteral("X"));

        // The path exists but is a folder, so checking for existence alone would not be enough.
        ProductImageTile folderPath(*m_images, QStringLiteral("x"), folder.path(), 120, 120, 24);
        QCOMPARE(folderPath.state(), ProductImageTile::State::Placeholder);
    }

    void decodesDataUris_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QByteArray>("bytes");

        QTest::addRow("base64") << "data:image/gif;base64,SGVsbG8=" << true << QByteArray("Hello");
        // The marker is matched without regard to case.
        QTest::addRow("base64 marker in capitals") << "data:image/gif;BASE64,SGVsbG8=" << true << QByteArray("Hello");
        QTest::addRow("percent-encoded") << "data:image/svg+xml,%3Csvg%3E" << true << QByteArray("<svg>");
        // base64 counts as the marker when it comes last, after other parameters such as a name.
        QTest::addRow("parameters before base64")
            << "data:image/png;name=a.png;base64,SGVsbG8=" << true << QByteArray("Hello");
        // Decoding is strict: a foreign character rejects the whole payload, where a lenient
        // decoder would skip "$" and still return "Hello".
        QTest::addRow("invalid base64 character") << "data:image/png;base64,SGV$sbG8=" << false << QByteArray();
        QTest::addRow("non-ASCII in base64") << "data:image/png;base64,SGVsbé8=" << false << QByteArray();
        QTest::addRow("no comma") << "data:image/png;base64" << false << QByteArray();
        QTest::addRow("not a data URI") << "http://example.invalid/a.png" << false << QByteArray();
    }

    void decodesDataUris()
    {
        QFETCH(QString, uri);
        QFETCH(bool, decodes);
        QFETCH(QByteArray, bytes);

        const auto decoded = ImageLoader::decodeDataUri(uri);
        QCOMPARE(decoded.has_value(), decodes);
        // Dereferenced only when a value is expected, and the comparison above has already ended
        // the test if there is none.
        if (decodes)
            QCOMPARE(*decoded, bytes);
    }

    void unreachableAddressEndsOnThePlaceholder()
    {
        const QString url = closedPortUrl();
        QVERIFY(!url.isEmpty());
        ProductImageTile tile(*m_images, QStringLiteral("  "), url, 112, 112, 20);
        // Connecting after construction loses nothing: the network result can arrive only once
        // wait() runs the event loop.
        QSignalSpy finished(&tile, &ProductImageTile::loadFinished);
        QCOMPARE(tile.state(), ProductImageTile::State::Loading);
        QVERIFY(finished.wait(10000));
        QCOMPARE(tile.state(), ProductImageTile::State::Placeholder);
        // The name is blank, so even a failed download ends on the "P" fallback rather than an
        // empty tile.
        QCOMPARE(tile.initials(), QStringLiteral("P"));
    }

    // The window is never blocked: the tile is built at once and the image arrives later.
    void httpImageArrivesInTheBackground()
    {
        CannedHttpServer server(CannedHttpServer::Mode::Answer, "200 OK", pngBytes(Qt::blue));
        ProductImageTile tile(*m_images, QStringLiteral("Coca"), server.url(), 112, 112, 20);
        QCOMPARE(tile.state(), ProductImageTile::State::Loading);
        QSignalSpy finished(&tile, &ProductImageTile::loadFinished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(tile.state(), ProductImageTile::State::Image);
        QCOMPARE(tile.image().pixelColor(0, 0), QColor(Qt::blue));
        QCOMPARE(server.requests(), 1);

        // Opening the screen again shows the picture at once, without fetching it again.
        ProductImageTile again(*m_images, QStringLiteral("Coca"), server.url(), 112, 112, 20);
        // Already Image when the constructor returns, so the loader answered from memory; the
        // unchanged request count confirms it.
        QCOMPARE(again.state(), ProductImageTile::State::Image);
        QCOMPARE(server.requests(), 1);
    }

    void failedHttpAnswersEndOnThePlaceholder_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("body");

        QTest::addRow("not found") << QByteArray("404 Not Found") << QByteArray("missing");
        // The body is a valid PNG, so the status alone must decide. The next row is the reverse: a
        // good status with a body that is no image.
        QTest::addRow("server error with an image body") << QByteArray("500 Internal Server Error") << pngBytes();
        QTest::addRow("success with bytes that are no image") << QByteArray("200 OK") << QByteArray("<html></html>");
    }

    void failedHttpAnswersEndOnThePlaceholder()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);

        CannedHttpServer server(CannedHttpServer::Mode::Answer, status, body);
        ProductImageTile tile(*m_images, QStringLiteral("Jus de mangue"), server.url(), 112, 112, 20);
        QSignalSpy finished(&tile, &ProductImageTile::loadFinished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(tile.state(), ProductImageTile::State::Placeholder);
        QCOMPARE(tile.initials(), QStringLiteral("JM"));
    }

    void stalledTransferTimesOut()
    {
        ImageLoader images;
        // Set before the tile exists, because building the tile starts the transfer.
        images.setTransferTimeoutMs(300);
        CannedHttpServer server(CannedHttpServer::Mode::Silent);
        ProductImageTile tile(images, QStringLiteral("Coca"), server.url(), 112, 112, 20);

        QSignalSpy finished(&tile, &ProductImageTile::loadFinished);
        // The server never answers, so only the 300 ms timeout can end the load; 5000 ms is just
        // the test's own limit.
        QVERIFY(finished.wait(5000));
        QCOMPARE(tile.state(), ProductImageTile::State::Placeholder);
    }

    // A tile closed while its image is on the way is not called back.
    void tileDestroyedWhileLoading()
    {
        CannedHttpServer server(CannedHttpServer::Mode::Silent);
        auto *tile = new ProductImageTile(*m_images, QStringLiteral("Coca"), server.url(), 112, 112, 20);
        // Waits until the request has reached the server, so the tile is deleted in the middle of
        // a transfer and not before it starts.
        QTRY_COMPARE(server.requests(), 1);
        delete tile;
        // Runs the event loop for a moment so that a late callback would strike here. There is
        // nothing to compare: the test passes by not crashing.
        QTest::qWait(50);
    }

    void decodedOnWorkers_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("showsImage");
        QTest::addRow("PNG data URI") << pngDataUri() << true;
        QTest::addRow("JPEG data URI") << dataUri("JPEG", "image/jpeg") << true;
        QTest::addRow("bytes that are no image")
            << "data:image/png;base64," + QString::fromLatin1(QByteArray("hello").toBase64()) << false;
    }

    void decodedOnWorkers()
    {
        QFETCH(QString, source);
        QFETCH(bool, showsImage);
        // Declared before the loader and so destroyed after it: the loader keeps a pointer to the
        // pool.
        WorkerPool workers;
        ImageLoader images;
        images.setDecodeWorkers(&workers);

        ProductImageTile tile(images, QStringLiteral("Coca"), source, 112, 112, 20);
        QSignalSpy finished(&tile, &ProductImageTile::loadFinished);
        // Not on the loop: the initials show until the worker's picture comes back.
        QCOMPARE(tile.state(), ProductImageTile::State::Loading);
        QVERIFY(finished.wait(5000));
        // A failed decode also ends with loadFinished, so a caller need not treat it separately.
        QCOMPARE(tile.state(), showsImage ? ProductImageTile::State::Image : ProductImageTile::State::Placeholder);
        QCOMPARE(tile.image().isNull(), !showsImage);

        // Decoded once: the same picture at the same size shows at once in another tile.
        ProductImageTile again(images, QStringLiteral("Coca"), source, 112, 112, 20);
        // The outcome is remembered in both cases: bytes that are no image give the placeholder at
        // once instead of Loading again.
        QCOMPARE(again.state(), showsImage ? ProductImageTile::State::Image : ProductImageTile::State::Placeholder);
    }

    void pictureOfAReplacedSourceIsDropped()
    {
        WorkerPool workers;
        ImageLoader images;
        images.setDecodeWorkers(&workers);
        const QString red
            = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(pngBytes(Qt::red).toBase64());
        const QString blue
            = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(pngBytes(Qt::blue).toBase64());

        // The product form's preview: the red picture is still being decoded when the source changes.
        auto hold = workers.holdNextJob();
        // Building the tile queues the red decode, and this is the job that the hold keeps back.
        ProductImageTile tile(images, QStringLiteral("Coca"), red, 112, 112, 20);
        QCOMPARE(tile.state(), ProductImageTile::State::Loading);
        tile.setImageSource(blue);
        QCOMPARE(tile.state(), ProductImageTile::State::Loading);
        // Blue finishes while red is still held, so the newer source overtakes the older one.
        QTRY_COMPARE(tile.state(), ProductImageTile::State::Image);
        // The middle of a 112 by 112 tile, far from any edge.
        QCOMPARE(tile.image().pixelColor(56, 56), QColor(Qt::blue));

        // Red now finishes last. Its result belongs to a source the tile no longer has, so the
        // tile must ignore it and stay blue.
        hold->release();
        QTRY_COMPARE(workers.pendingCount(), 0);
        QCOMPARE(tile.state(), ProductImageTile::State::Image);
        QCOMPARE(tile.image().pixelColor(56, 56), QColor(Qt::blue));
    }

    void tileGoneBeforeItsPictureIsDecoded()
    {
        WorkerPool workers;
        ImageLoader images;
        images.setDecodeWorkers(&workers);
        auto hold = workers.holdNextJob();
        auto *tile = new ProductImageTile(images, QStringLiteral("Coca"), pngDataUri(), 112, 112, 20);
        QCOMPARE(tile->state(), ProductImageTile::State::Loading);
        // The job is still held, so the tile is certainly gone before its picture is ready.
        delete tile;
        hold->release();
        // Waiting for the pool to empty runs the event loop, giving the finished job every chance
        // to reach the deleted tile. The test passes if nothing does.
        QTRY_COMPARE(workers.pendingCount(), 0);
    }

    void placeholderIsPaintedOverTheGradient()
    {
        ProductImageTile tile(*m_images, QStringLiteral("Coca Cola Zero"), QString(), 112, 112, 20);
        QImage image(tile.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels; starting from transparent makes alpha 0 mean "not
        // painted".
        image.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground keeps the window colour out of the image;
        // otherwise the corner would be opaque.
        tile.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Rounded corner left clear, amber towards the top left, green towards the bottom right.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        // The two samples mirror each other: 14 from the top left and 111 - 14 = 97, both far
        // enough in to miss the rounded corners.
        const QColor topLeft = image.pixelColor(14, 14);
        const QColor bottomRight = image.pixelColor(97, 97);
        QVERIFY2(topLeft.red() > topLeft.green() && topLeft.green() > topLeft.blue(), "amber expected");
        QVERIFY2(bottomRight.green() > bottomRight.red(), "green expected");
        // White letters somewhere on the centre line.
        bool white = false;
        // Letter edges are blended with the gradient, so this looks for at least one pixel of pure
        // white along the middle row, y = 56.
        for (int x = 0; x < image.width(); ++x)
            white = white || image.pixelColor(x, image.height() / 2) == QColor(Qt::white);
        QVERIFY(white);
    }
};

QTEST_MAIN(TestProductImageTile)
#include "tst_product_image_tile.moc"
