/*
 * Turns a product's picture source into a painted tile, with the initials as the fallback. The
 * constructor and setImageSource() hand the source to resolve(), which either starts a download or
 * only marks a decoding as pending. That decoding is started by the first paint or the first call
 * of state() or image(). Both routes end in showImage(), which sets the state and the picture that
 * paintEvent() reads. A change of source must drop work still under way: cancelDownload() detaches
 * the reply, and a raised m_decodeTicket makes a late decoding callback return without effect.
 */
#include "widgets/product_image_tile.h"

#include "common/formats.h"

#include "widgets/image_loader.h"
#include "widgets/install_accessible_roles.h"
#include "widgets/theme.h"

#include <QFileInfo>
#include <QLinearGradient>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

ProductImageTile::ProductImageTile(ImageLoader &images, const QString &productName, const QString &imageSource,
    int width, int height, qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_images(images)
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

void ProductImageTile::cancelDownload()
{
    if (m_reply) {
        // Disconnected first because abort() makes the reply emit finished(), which would run
        // onDownloadFinished() and treat the cancelled reply as a result.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
}

ProductImageTile::State ProductImageTile::state() const
{
    // Asking for the state may itself start the pending decoding, so a tile not painted yet
    // answers for its source and not with the initial Placeholder. This changes members behind a
    // const method.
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
    // Two names can share their initials; the accessible name is then still replaced but no
    // repaint is asked for.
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
    // Size in device pixels: a 100 x 80 tile on a screen with ratio 1.5 needs a 150 x 120 picture.
    return size() * devicePixelRatioF();
}

QString ProductImageTile::initialsFor(const QString &productName)
{
    return productInitials(productName);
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

    // Only marked here, so that a tile which is never painted or queried costs no decoding.
    if (source.startsWith(QLatin1String("data:image/"))) {
        m_decodePending = true;
        return;
    }

    const QUrl url(source, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // Anything else falls through to the file check, including a Windows path such as C:/a.png,
    // whose drive letter QUrl may read as a scheme.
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
    // Cleared before the request, so that repaints while the picture is loading do not ask for it
    // again. It stays cleared after a failure too: only a new source sets it again.
    m_decodePending = false;
    const int ticket = ++m_decodeTicket;
    const std::optional<QImage> cover = m_images.cover(m_source, pixelSize(), this, [this, ticket](QImage decoded) {
        if (ticket != m_decodeTicket)
            return;
        showImage(decoded);
        Q_EMIT loadFinished();
    });
    // A picture returned at once is shown without loadFinished(); with no value the tile waits in
    // Loading until the callback above delivers one.
    if (cover)
        showImage(*cover);
    else
        m_state = State::Loading;
}

void ProductImageTile::showImage(const QImage &image)
{
    // A null image means that the source could not be read, and brings the initials back.
    if (image.isNull()) {
        m_state = State::Placeholder;
        m_image = QImage();
    } else {
        m_image = ImageLoader::coverOf(image, pixelSize());
        // Emptied so that coverPixmap() rebuilds it from the new m_image.
        m_scaled = QPixmap();
        m_state = State::Image;
    }
    update();
}

void ProductImageTile::startDownload(const QUrl &url)
{
    // A picture the loader already holds is shown at once: no reply is created and loadFinished()
    // is not emitted.
    if (const std::optional<QImage> known = m_images.downloaded(url)) {
        showImage(*known);
        return;
    }
    m_state = State::Loading;
    m_reply = m_images.download(url);
    connect(m_reply, &QNetworkReply::finished, this, &ProductImageTile::onDownloadFinished);
}

void ProductImageTile::onDownloadFinished()
{
    QNetworkReply *reply = m_reply;
    // Cleared before the signal below, so that a slot which calls setImageSource() finds no
    // finished reply to cancel and may start a new download.
    m_reply = nullptr;
    if (!reply)
        return;
    // Deletion waits for the event loop, so the reply can still be read on the next line and is
    // not destroyed inside its own signal.
    reply->deleteLater();
    showImage(m_images.takeDownload(reply));
    Q_EMIT loadFinished();
}

QPixmap ProductImageTile::coverPixmap()
{
    const qreal ratio = devicePixelRatioF();
    const QSize target = pixelSize();
    // The scaled copy is kept between paints and rebuilt when the size in device pixels changes,
    // by a resize or by a move to a screen with another ratio.
    if (m_scaled.isNull() || m_scaled.size() != target) {
        m_scaled = QPixmap::fromImage(ImageLoader::coverOf(m_image, target));
        // With the ratio set, a 150 x 120 pixmap at 1.5 is drawn over 100 x 80 logical units and
        // fills the tile exactly.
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

    // The letters take 30 % of the shorter side, but at least 10: a 120 x 80 tile gives 24, a 30 x
    // 30 one gives 9 and is raised to 10.
    QFont font = Theme::font(qMax(10, int(qMin(width(), height()) * 0.3)), QFont::ExtraBold);
    font.setLetterSpacing(QFont::PercentageSpacing, 106);
    painter.setFont(font);
    QColor shadow(0, 0, 0, 40);
    painter.setPen(shadow);
    painter.drawText(box.translated(0, 1.5), Qt::AlignCenter, m_initials);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, m_initials);
}
