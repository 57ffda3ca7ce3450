#include "widgets/product_image_tile.h"

#include "common/formats.h"

#include "widgets/install_accessible_roles.h"
#include "widgets/theme.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace {

int g_networkTimeoutMs = 15000;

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

QImage decodeImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

// The first n characters (code points, so that a surrogate pair stays whole).
} // namespace

ProductImageTile::ProductImageTile(
    const QString &productName, const QString &imageSource, int width, int height, qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_initials(initialsFor(productName))
    , m_radius(radius)
{
    setFixedSize(width, height);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    installAccessibleRoles();
    setAccessibleName(productName);
    resolve(imageSource.trimmed());
}

ProductImageTile::~ProductImageTile()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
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

void ProductImageTile::resolve(const QString &source)
{
    if (source.isEmpty())
        return;

    if (source.startsWith(QLatin1String("data:image/"))) {
        if (const auto bytes = decodeDataUri(source))
            showImage(decodeImage(*bytes));
        return;
    }

    const QUrl url(source, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
        startDownload(url);
        return;
    }

    const QFileInfo file(source);
    if (!file.exists() || !file.isFile())
        return;
    QImageReader reader(file.filePath());
    reader.setAutoTransform(true);
    showImage(reader.read());
}

void ProductImageTile::showImage(const QImage &image)
{
    if (image.isNull()) {
        m_state = State::Placeholder;
    } else {
        m_image = image;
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
    const QSize target = size() * ratio;
    if (m_scaled.isNull() || m_scaled.size() != target) {
        const QImage scaled = m_image.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QRect crop((scaled.width() - target.width()) / 2, (scaled.height() - target.height()) / 2, target.width(),
            target.height());
        m_scaled = QPixmap::fromImage(scaled.copy(crop));
        m_scaled.setDevicePixelRatio(ratio);
    }
    return m_scaled;
}

void ProductImageTile::paintEvent(QPaintEvent *)
{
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
