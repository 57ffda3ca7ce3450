/*
 * Turns what was given as a product image into a form that can be stored: an http(s) address or an
 * image data URI is kept as trimmed text, and a local file is embedded as a base64 data URI. The
 * kinds are tried in that order of data URI, web address and file, so text matching neither of the
 * first two is treated as a path. Both data URIs and files must be of a supported image type.
 */
#include "services/product_image_service.h"

#include "common/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <stdexcept>

namespace {

const QString kUnsupportedFormat = QStringLiteral("Format image non supporte. Utilisez PNG, JPG, WEBP ou GIF.");
const QString kSourceNotFound
    = QStringLiteral("Source image introuvable. Fournissez une URL http(s), une data URI ou un chemin local valide.");

// The media type of "data:<type>[;parameters][;base64],<payload>"; raises on a malformed URI.
QString dataUriMimeType(const QString &uri)
{
    const qsizetype comma = uri.indexOf(u',');
    if (comma < 0)
        throw ArgumentError(QStringLiteral("source"), QStringLiteral("Invalid data URI: expecting ','"));
    // For "data:image/png;base64,AAAA" the comma is at 21, so 16 characters are taken:
    // "image/png;base64". The first part is the type.
    const QString header = uri.mid(5, comma - 5); // after "data:"
    const QStringList parts = header.split(u';');
    const QString mimeType = parts.front();
    // The decoded bytes serve only as a check and are dropped. A payload not marked base64 as its
    // last parameter is not examined.
    if (parts.size() > 1 && parts.back() == QLatin1String("base64")) {
        const auto decoded
            = QByteArray::fromBase64Encoding(uri.mid(comma + 1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw ArgumentError(QStringLiteral("source"), QStringLiteral("Invalid data URI: invalid base64 data"));
    }
    return mimeType;
}

} // namespace

bool ProductImageService::isSupportedMimeType(const QString &mimeType)
{
    return mimeType == QLatin1String("image/png") || mimeType == QLatin1String("image/jpeg")
        || mimeType == QLatin1String("image/webp") || mimeType == QLatin1String("image/gif");
}

std::optional<QString> ProductImageService::mimeTypeForPath(const QString &path)
{
    // The type comes from the extension, in any letter case; the file's contents are not looked
    // at.
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".png")))
        return QStringLiteral("image/png");
    if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg")))
        return QStringLiteral("image/jpeg");
    if (lower.endsWith(QLatin1String(".webp")))
        return QStringLiteral("image/webp");
    if (lower.endsWith(QLatin1String(".gif")))
        return QStringLiteral("image/gif");
    return std::nullopt;
}

std::optional<QString> ProductImageService::normalizeImageSource(const QString &source)
{
    const QString trimmed = source.trimmed();
    // A blank source means no image, which is not an error.
    if (trimmed.isEmpty())
        return std::nullopt;

    // A data URI of another kind, such as "data:text/plain,x", does not match and ends at the file
    // test below.
    if (trimmed.startsWith(QLatin1String("data:image/"))) {
        if (!isSupportedMimeType(dataUriMimeType(trimmed)))
            throw StateError(kUnsupportedFormat);
        return trimmed;
    }

    const QUrl url(trimmed);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        return trimmed;

    const QFileInfo file(trimmed);
    if (!file.isFile())
        throw StateError(kSourceNotFound);
    // Settled before the file is opened, so an unsupported format is refused without reading it.
    const std::optional<QString> mimeType = mimeTypeForPath(trimmed);
    if (!mimeType)
        throw StateError(kUnsupportedFormat);
    QFile input(trimmed);
    // The file exists but cannot be read: a runtime_error carrying the system's reason, unlike the
    // StateError used for an unusable source.
    if (!input.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(trimmed, input.errorString()).toStdString());
    // The whole file is held in memory, and base64 makes it about a third larger: 300 bytes become
    // 400 characters.
    return QStringLiteral("data:") + *mimeType + QStringLiteral(";base64,")
        + QString::fromLatin1(input.readAll().toBase64());
}
