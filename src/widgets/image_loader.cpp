#include "widgets/image_loader.h"

#include "common/worker_pool.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>
#include <QtMath>

namespace {

// Largest image accepted from the network (a product photo, not a download of anything).
constexpr qint64 kMaxDownloadBytes = 16 * 1024 * 1024;
// Cost in kilobytes: enough for several hundred list tiles at a device pixel ratio of 2.
constexpr int kCoverCacheKb = 96 * 1024;
constexpr int kDownloadCacheKb = 48 * 1024;

int imageCostKb(const QImage &image)
{
    return int(qMax<qsizetype>(1, image.sizeInBytes() / 1024));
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
    return ImageLoader::coverOf(reader.read(), target);
}

// The picture of a data URI or a file at the target size; null when it cannot be read. Touches nothing
// shared: runs on a worker as well as on the loop.
QImage readCoverOf(const QString &source, bool isDataUri, const QSize &target)
{
    if (isDataUri) {
        const auto bytes = ImageLoader::decodeDataUri(source);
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

QImage decodeDownloaded(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace

ImageLoader::ImageLoader()
    : m_downloaded(kDownloadCacheKb)
    , m_covers(kCoverCacheKb)
{
}

ImageLoader::~ImageLoader() = default;

QImage ImageLoader::coverOf(const QImage &image, const QSize &target)
{
    if (image.isNull() || target.isEmpty() || image.size() == target)
        return image;
    const QImage scaled = image.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - target.width()) / 2, (scaled.height() - target.height()) / 2, target.width(),
        target.height());
}

void ImageLoader::clearCache()
{
    m_covers.clear();
    m_downloaded.clear();
}

std::optional<QByteArray> ImageLoader::decodeDataUri(const QString &uri)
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

void ImageLoader::keepCover(const CoverKey &key, const QImage &cover)
{
    m_covers.insert(key, new QImage(cover), imageCostKb(cover));
}

std::optional<QImage> ImageLoader::cover(
    const QString &source, const QSize &target, QObject *context, std::function<void(QImage)> done)
{
    const bool isDataUri = source.startsWith(QLatin1String("data:image/"));
    const QFileInfo file(isDataUri ? QString() : source);
    if (!isDataUri && (!file.exists() || !file.isFile()))
        return QImage();
    const CoverKey key {source, target, isDataUri ? 0 : file.lastModified().toMSecsSinceEpoch()};
    if (const QImage *known = m_covers.object(key))
        return *known;
    const QString path = isDataUri ? source : file.filePath();
    if (!m_workers || m_workers->isStopped()) {
        const QImage cover = readCoverOf(path, isDataUri, target);
        // Failures are kept too: a broken picture is not read again at every paint.
        keepCover(key, cover);
        return cover;
    }
    // The loader outlives every context it answers (the tiles of the window it serves).
    m_workers->run<QImage>(
        context, [path, isDataUri, target](int) { return readCoverOf(path, isDataUri, target); },
        [this, key, done](QImage cover) {
            keepCover(key, cover);
            done(cover);
        },
        [done](const std::exception &) { done(QImage()); });
    return std::nullopt;
}

std::optional<QImage> ImageLoader::downloaded(const QUrl &url) const
{
    if (const QImage *known = m_downloaded.object(url.toString()))
        return *known;
    return std::nullopt;
}

QNetworkReply *ImageLoader::download(const QUrl &url)
{
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(url);
    request.setTransferTimeout(m_transferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > kMaxDownloadBytes || total > kMaxDownloadBytes)
            reply->abort();
    });
    return reply;
}

QImage ImageLoader::takeDownload(QNetworkReply *reply)
{
    const QImage image = reply->error() == QNetworkReply::NoError ? decodeDownloaded(reply->readAll()) : QImage();
    if (!image.isNull())
        m_downloaded.insert(reply->request().url().toString(), new QImage(image), imageCostKb(image));
    return image;
}
