#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The bytes in the gzip format (RFC 1952) that "Content-Encoding: gzip" names, at zlib's default level.
QByteArray gzipCompress(QByteArrayView data);
