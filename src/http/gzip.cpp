/*
 * Compresses a whole buffer into one gzip member with a single zlib call.
 */
#include "http/gzip.h"

#include <zlib.h>

#include <stdexcept>

namespace {

// zlib's window bits plus 16: a gzip header and trailer instead of zlib's own.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemoryLevel = 8;

} // namespace

QByteArray gzipCompress(QByteArrayView data)
{
    z_stream stream {};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY)
        != Z_OK)
        throw std::runtime_error("gzip: cannot start the compressor");
    QByteArray out;
    // deflateBound gives the worst-case size for this stream's settings, so one deflate call with
    // Z_FINISH has room to end the stream.
    out.resize(qsizetype(deflateBound(&stream, uLong(data.size()))) + 32);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const qsizetype written = qsizetype(stream.total_out);
    // Freed before the result is checked, so the throwing path does not leak zlib's state.
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("gzip: compression did not finish");
    out.truncate(written);
    return out;
}
