#pragma once

#include <QImage>
#include <QString>

#include <qrcodegen.hpp>

// A QR code (error-correction level L) drawn as black modules on white with a quiet margin, encoding
// exactly the given text.
class QrCodeImage {
public:
    static constexpr int kDefaultSize = 180;
    static constexpr int kDefaultMargin = 10;

    // The symbol of the text's UTF-8 bytes at error-correction level L exactly (never raised to a higher
    // level), in the smallest version that holds it. Raises std::length_error when the text is too long
    // for any QR version.
    static qrcodegen::QrCode encode(const QString &text);

    // An image of size × size logical pixels (rendered at the device pixel ratio) whose code fills the
    // square inside the margin. Raises std::length_error when the text is too long for any QR version.
    static QImage render(
        const QString &text, int size = kDefaultSize, int margin = kDefaultMargin, qreal devicePixelRatio = 1.0);
};
