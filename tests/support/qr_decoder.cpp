/*
 * Converts the image to 8-bit grey, has a zbar scanner limited to QR codes read it, and returns
 * the texts and boxes in reading order. The scanner and the zbar image live for one call only.
 */
#include "support/qr_decoder.h"

#include <QPolygon>

#include <algorithm>

#include <zbar.h>

using namespace zbar;

QList<DecodedQrCode> decodeQrCodes(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // zbar wants tightly packed rows.
    QByteArray pixels;
    pixels.reserve(qsizetype(grey.width()) * grey.height());
    // QImage pads its rows to multiples of 4 bytes: at a width of 101 a row takes 104, of which
    // 101 are copied.
    for (int y = 0; y < grey.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(grey.constScanLine(y)), grey.width());

    zbar_image_scanner_t *scanner = zbar_image_scanner_create();
    // ZBAR_NONE addresses every symbology, so this must come before QR codes are switched on
    // again.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    // The payload's bytes as they are (zbar would otherwise guess a legacy charset for non-ASCII
    // bytes); the application encodes UTF-8.
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    zbar_image_t *zimage = zbar_image_create();
    zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(zimage, unsigned(grey.width()), unsigned(grey.height()));
    // With no cleanup handler zbar doesn't free the pixels; the buffer must outlive the scan.
    zbar_image_set_data(zimage, pixels.constData(), unsigned(pixels.size()), nullptr);

    QList<DecodedQrCode> codes;
    if (zbar_scan_image(scanner, zimage) > 0) {
        for (const zbar_symbol_t *symbol = zbar_image_first_symbol(zimage); symbol; symbol = zbar_symbol_next(symbol)) {
            QPolygon corners;
            for (unsigned i = 0; i < zbar_symbol_get_loc_size(symbol); ++i)
                corners << QPoint(zbar_symbol_get_loc_x(symbol, i), zbar_symbol_get_loc_y(symbol, i));
            codes.append({QString::fromUtf8(zbar_symbol_get_data(symbol), int(zbar_symbol_get_data_length(symbol))),
                corners.boundingRect()});
        }
    }
    // The symbols belong to the image, so their data is copied into codes before this.
    zbar_image_destroy(zimage);
    zbar_image_scanner_destroy(scanner);

    std::sort(codes.begin(), codes.end(), [](const DecodedQrCode &a, const DecodedQrCode &b) {
        // Codes whose tops are within a few pixels stand on one row.
        if (std::abs(a.bounds.top() - b.bounds.top()) > 8)
            return a.bounds.top() < b.bounds.top();
        // Tops at 100 and 106 are ordered by left edge, 100 and 109 by top.
        return a.bounds.left() < b.bounds.left();
    });
    return codes;
}
