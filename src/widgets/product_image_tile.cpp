#include "widgets/product_image_tile.h"

#include "common/formats.h"
#include "common/worker_pool.h"

#include "widgets/install_accessible_roles.h"
#include "widgets/theme.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QtMath>

namespace {

int g_networkTimeoutMs = 15000;
WorkerPool *g_decodeWorkers = nullptr;

// Largest image accepted from the network (a product photo, not a download of anything).
constexpr qint64 kMaxDownloadBytes = 16 * 1024 * 1024;

// Images already downloaded, by address: screens are rebuilt each time they are opened, and a
// products list should not fetch every picture again. The cost is in kilobytes.
QCache<QString, QImage> &downloadedImages()
{
    static QCache<QString, QImage> cache(48 * 1024);
    return cache;
}

int imageCost(const QImage &image)
{
    return int(qMax<qsizetype>(1, image.sizeInBytes() / 1024));
}

QNetworkAccessManager &network()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

// The image scaled to cover the target size (aspect kept, overflow cut evenly on both sides).
QImage coverImage(const QImage &image, const QSize &target)
{
    if (image.isNull() || target.isEmpty())
        return image;
    if (image.size() == target)
        return image;
    const QImage scaled = image.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - target.width()) / 2, (scaled.height() - target.height()) / 2, target.width(),
        target.height());
}

// Reads the image straight at a size just large enough to cover the target: JPEG decodes at a fraction
// of its size, far faster than decoding it whole and scaling it down.
QImage readCover(QIODevice *device, const QSize &target)
{
    QImageReader reader(device);
    reader.setAutoTransform(true);
    const QSize original = reader.size();
    if (original.isValid() && !original.isEmpty() && !target.isEmpty()) {
        // Large enough whichever way an orientation tag turns the picture.
        const qreal factor = qMax(target.width(), target.height()) / qreal(qMin(original.width(), original.height()));
        if (factor < 1)
            reader.setScaledSize(QSize(qCeil(original.width() * factor), qCeil(original.height() * factor)));
    }
    return coverImage(reader.read(), target);
}

// The picture of a data URI or a file at the target size; null when it cannot be read. Touches nothing
// shared: runs on a worker as well as on the loop.
QImage readCoverOf(const QString &source, bool isDataUri, const QSize &target)
{
    if (isDataUri) {
        const auto bytes = ProductImageTile::decodeDataUri(source);
        if (!bytes)
            return QImage();
        QBuffer buffer;
        buffer.setData(*bytes);
        buffer.open(QIODevice::ReadOnly);
        return readCover(&buffer, target);
    }
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return QImage();
    return readCover(&input, target);
}

QImage decodeImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

// Pictures decoded from data URIs and files, at the pixel size shown. A file is known by its path and
// its modification time, so that a file replaced on disk is read again.
struct CoverKey {
    QString source;
    QSize size;
    qint64 modified = 0;

    bool operator==(const CoverKey &other) const
    {
        return size == other.size && modified == other.modified && source == other.source;
    }
};

size_t qHash(const CoverKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.source, key.size.width(), key.size.height(), key.modified);
}

// Cost in kilobytes: enough for several hundred list tiles at a device pixel ratio of 2.
QCache<CoverKey, QImage> &decodedCovers()
{
    static QCache<CoverKey, QImage> cache(96 * 1024);
    return cache;
}

} // namespace

ProductImageTile::ProductImageTile(
    const QString &productName, const QString &imageSource, int width, int height, qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_initials(initialsFor(productName))
    , m_radius(radius)
    , m_source(imageSource.trimmed())
{
    setFixedSize(width, height);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    installAccessibleRoles();
    setAccessibleName(productName);
    resolve();
}

ProductImageTile::~ProductImageTile()
{
    cancelDownload();
}

void ProductImageTile::setDecodeWorkers(WorkerPool *workers)
{
    g_decodeWorkers = workers;
}

void ProductImageTile::clearImageCache()
{
    decodedCovers().clear();
    downloadedImages().clear();
}

void ProductImageTile::cancelDownload()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
}

ProductImageTile::State ProductImageTile::state() const
{
    const_cast<ProductImageTile *>(this)->decodePending();
    return m_state;
}

QImage ProductImageTile::image() const
{
    const_cast<ProductImageTile *>(this)->decodePending();
    return m_state == State::Image ? m_image : QImage();
}

void ProductImageTile::setProductName(const QString &productName)
{
    const QString initials = initialsFor(productName);
    setAccessibleName(productName);
    if (initials != m_initials) {
        m_initials = initials;
        update();
    }
}

void ProductImageTile::setImageSource(const QString &imageSource)
{
    const QString source = imageSource.trimmed();
    if (source == m_source)
        return;
    cancelDownload();
    m_source = source;
    m_state = State::Placeholder;
    m_image = QImage();
    m_scaled = QPixmap();
    m_decodePending = false;
    ++m_decodeTicket; // a picture still being decoded for the former source is dropped
    resolve();
    update();
}

QSize ProductImageTile::pixelSize() const
{
    return size() * devicePixelRatioF();
}

QString ProductImageTile::initialsFor(const QString &productName)
{
    return productInitials(productName);
}

std::optional<QByteArray> ProductImageTile::decodeDataUri(const QString &uri)
{
    if (!uri.startsWith(QLatin1String("data:")))
        return std::nullopt;
    const qsizetype comma = uri.indexOf(QLatin1Char(','));
    if (comma < 0)
        return std::nullopt;
    const QString header = uri.mid(5, comma - 5);
    const QString payload = uri.mid(comma + 1);
    if (header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) {
        for (const QChar c : payload) {
            if (c.unicode() > 0x7F)
                return std::nullopt;
        }
        auto decoded = QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return *decoded;
    }
    return QByteArray::fromPercentEncoding(payload.toUtf8());
}

int ProductImageTile::networkTimeoutMs()
{
    return g_networkTimeoutMs;
}

void ProductImageTile::setNetworkTimeoutMs(int milliseconds)
{
    g_networkTimeoutMs = milliseconds;
}

QSize ProductImageTile::sizeHint() const
{
    return size();
}

void ProductImageTile::resolve()
{
    const QString &source = m_source;
    if (source.isEmpty())
        return;

    if (source.startsWith(QLatin1String("data:image/"))) {
        m_decodePending = true;
        return;
    }

    const QUrl url(source, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
        startDownload(url);
        return;
    }

    // A local path: its existence is known at once, its picture is read when first needed.
    const QFileInfo file(source);
    if (file.exists() && file.isFile())
        m_decodePending = true;
}

void ProductImageTile::decodePending()
{
    if (!m_decodePending)
        return;
    m_decodePending = false;
    const QSize target = pixelSize();
    const bool isDataUri = m_source.startsWith(QLatin1String("data:image/"));
    const QFileInfo file(isDataUri ? QString() : m_source);
    if (!isDataUri && (!file.exists() || !file.isFile()))
        return;
    const CoverKey key {m_source, target, isDataUri ? 0 : file.lastModified().toMSecsSinceEpoch()};
    if (const QImage *known = decodedCovers().object(key)) {
        showImage(*known);
        return;
    }
    if (!g_decodeWorkers || g_decodeWorkers->isStopped()) {
        const QImage cover = readCoverOf(isDataUri ? m_source : file.filePath(), isDataUri, target);
        // Failures are remembered too: a broken picture is not read again at every paint.
        decodedCovers().insert(key, new QImage(cover), imageCost(cover));
        showImage(cover);
        return;
    }
    m_state = State::Loading;
    const int ticket = ++m_decodeTicket;
    g_decodeWorkers->run<QImage>(
        this,
        [source = isDataUri ? m_source : file.filePath(), isDataUri, target](
            int) { return readCoverOf(source, isDataUri, target); },
        [this, key, ticket](QImage cover) {
            decodedCovers().insert(key, new QImage(cover), imageCost(cover));
            if (ticket != m_decodeTicket)
                return;
            showImage(cover);
            Q_EMIT loadFinished();
        },
        [this, ticket](const std::exception &) {
            if (ticket != m_decodeTicket)
                return;
            showImage(QImage());
            Q_EMIT loadFinished();
        });
}

void ProductImageTile::showImage(const QImage &image)
{
    if (image.isNull()) {
        m_state = State::Placeholder;
        m_image = QImage();
    } else {
        m_image = coverImage(image, pixelSize());
        m_scaled = QPixmap();
        m_state = State::Image;
    }
    update();
}

void ProductImageTile::startDownload(const QUrl &url)
{
    if (const QImage *known = downloadedImages().object(url.toString())) {
        showImage(*known);
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(g_networkTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_state = State::Loading;
    QNetworkReply *reply = network().get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        if (received > kMaxDownloadBytes || total > kMaxDownloadBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, &ProductImageTile::onDownloadFinished);
}

void ProductImageTile::onDownloadFinished()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    const QImage image = reply->error() == QNetworkReply::NoError ? decodeImage(reply->readAll()) : QImage();
    if (!image.isNull())
        downloadedImages().insert(reply->request().url().toString(), new QImage(image), imageCost(image));
    showImage(image);
    Q_EMIT loadFinished();
}

QPixmap ProductImageTile::coverPixmap()
{
    const qreal ratio = devicePixelRatioF();
    const QSize target = pixelSize();
    if (m_scaled.isNull() || m_scaled.size() != target) {
        m_scaled = QPixmap::fromImage(coverImage(m_image, target));
        m_scaled.setDevicePixelRatio(ratio);
    }
    return m_scaled;
}

void ProductImageTile::paintEvent(QPaintEvent *)
{
    decodePending();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    const QRectF box = rect();
    QPainterPath clip;
    clip.addRoundedRect(box, m_radius, m_radius);
    painter.setClipPath(clip);

    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, Theme::amber());
    gradient.setColorAt(1, Theme::primary());
    painter.fillRect(box, gradient);

    if (m_state == State::Image) {
        painter.drawPixmap(box.topLeft(), coverPixmap());
        return;
    }

    QFont font = Theme::font(qMax(10, int(qMin(width(), height()) * 0.3)), QFont::ExtraBold);
    font.setLetterSpacing(QFont::PercentageSpacing, 106);
    painter.setFont(font);
    QColor shadow(0, 0, 0, 40);
    painter.setPen(shadow);
    painter.drawText(box.translated(0, 1.5), Qt::AlignCenter, m_initials);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, m_initials);
}
