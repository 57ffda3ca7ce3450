#include "documents/qr_code_image.h"

#include <QPainter>

qrcodegen::QrCode QrCodeImage::encode(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // encodeText would raise the level whenever the version has room for it: keep L.
    return qrcodegen::QrCode::encodeSegments(qrcodegen::QrSegment::makeSegments(utf8.constData()),
        qrcodegen::QrCode::Ecc::LOW, qrcodegen::QrCode::MIN_VERSION, qrcodegen::QrCode::MAX_VERSION, -1, false);
}

QImage QrCodeImage::render(const QString &text, int size, int margin, qreal devicePixelRatio)
{
    const qrcodegen::QrCode code = encode(text);

    const int pixels = qRound(size * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_RGB32);
    image.fill(Qt::white);

    const int modules = code.getSize();
    const qreal inner = (size - 2.0 * margin) * devicePixelRatio;
    const qreal origin = margin * devicePixelRatio;
    const qreal step = inner / modules;
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            if (!code.getModule(x, y))
                continue;
            // Edges on whole pixels so that neighbouring modules meet without seams.
            const int left = qRound(origin + x * step);
            const int top = qRound(origin + y * step);
            const int right = qRound(origin + (x + 1) * step);
            const int bottom = qRound(origin + (y + 1) * step);
            painter.drawRect(QRect(left, top, right - left, bottom - top));
        }
    }
    painter.end();
    // Drawn in device pixels; shown at the logical size.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}
