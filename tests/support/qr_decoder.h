#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

// Reads QR codes with zbar, a decoder independent of the encoder the application uses.
struct DecodedQrCode {
    QString text;
    QRect bounds; // in the image's pixels
};

// Every QR code found in the image, top to bottom then left to right, its bytes read as UTF-8.
QList<DecodedQrCode> decodeQrCodes(const QImage &image);
