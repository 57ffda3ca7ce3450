#pragma once

#include <QString>

#include <optional>

// Turns what the user gave as a product image into the text stored in `products.image_uri`: web
// addresses are kept as typed, data URIs are checked, local files are read into a Base64 data URI.
class ProductImageService {
public:
    // Nothing for a blank source. Refuses unsupported formats and missing files (StateError); a data
    // URI that cannot be parsed raises ArgumentError.
    std::optional<QString> normalizeImageSource(const QString &source);

    // PNG, JPEG, WebP and GIF only.
    static bool isSupportedMimeType(const QString &mimeType);
    // From the file name's ending, compared in lower case; nothing for any other ending.
    static std::optional<QString> mimeTypeForPath(const QString &path);
};
