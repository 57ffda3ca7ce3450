#pragma once

#include <QCache>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QObject;
class QUrl;
class WorkerPool;

// Fetches and decodes the pictures of products for the tiles that show them: the network manager
// (with a transfer time-out), the pictures already downloaded, the pictures already decoded at the
// size shown, and the threads that decode them. One lives as long as the window, built by the
// application's root and handed down to the screens that show pictures; a tile only asks it.
//
// A data URI or a file is decoded at the pixel size shown and kept: a list of hundreds of products
// decodes only the pictures that come into view, and each of them once, even when the list is opened
// again. With workers given, the decoding and scaling run on them, off the event loop.
class ImageLoader {
public:
    static constexpr int kDefaultTransferTimeoutMs = 15000;

    ImageLoader();
    ~ImageLoader();
    ImageLoader(const ImageLoader &) = delete;
    ImageLoader &operator=(const ImageLoader &) = delete;

    // The threads that decode pictures from now on (the database's workers); null, or once they have
    // stopped: on the event loop.
    void setDecodeWorkers(WorkerPool *workers) { m_workers = workers; }

    // How long an http(s) transfer may stall before it is given up.
    int transferTimeoutMs() const { return m_transferTimeoutMs; }
    void setTransferTimeoutMs(int milliseconds) { m_transferTimeoutMs = milliseconds; }

    // Forgets every downloaded and decoded picture (they are fetched and decoded again when next shown).
    void clearCache();

    // The image scaled to cover `target` (aspect kept, the overflow cut evenly on both sides).
    static QImage coverOf(const QImage &image, const QSize &target);
    // The bytes of a "data:" URI (base64 or percent-encoded), or nothing if it cannot be decoded.
    static std::optional<QByteArray> decodeDataUri(const QString &uri);

    // The picture of a data URI or a local file, scaled to cover `target` pixels and cut to it; null
    // when it cannot be read. Known already, or decoded on the loop when there are no workers: returned
    // at once. Otherwise nothing is returned and `done` gets the picture later on the loop, unless
    // `context` is gone by then.
    std::optional<QImage> cover(
        const QString &source, const QSize &target, QObject *context, std::function<void(QImage)> done);

    // A picture downloaded before from this address, if it is still kept.
    std::optional<QImage> downloaded(const QUrl &url) const;
    // Starts the download of a picture; the caller owns the reply and reads it with takeDownload()
    // once it has finished. A transfer that stalls longer than the time-out, or grows beyond what a
    // product photo may weigh, ends in error.
    QNetworkReply *download(const QUrl &url);
    // The picture of a finished download (kept for the next time), or null.
    QImage takeDownload(QNetworkReply *reply);

private:
    struct CoverKey {
        QString source;
        QSize size;
        qint64 modified = 0;

        bool operator==(const CoverKey &other) const
        {
            return size == other.size && modified == other.modified && source == other.source;
        }
        friend size_t qHash(const CoverKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.source, key.size.width(), key.size.height(), key.modified);
        }
    };

    void keepCover(const CoverKey &key, const QImage &cover);

    WorkerPool *m_workers = nullptr;
    int m_transferTimeoutMs = kDefaultTransferTimeoutMs;
    // Created on the first download: a desktop without pictures from the network never needs one.
    std::unique_ptr<QNetworkAccessManager> m_network;
    // By address. Screens are rebuilt each time they are opened, and a products list should not fetch
    // every picture again. The cost is in kilobytes.
    mutable QCache<QString, QImage> m_downloaded;
    // Pictures decoded from data URIs and files, at the pixel size shown. A file is known by its path
    // and its modification time, so that a file replaced on disk is read again.
    QCache<CoverKey, QImage> m_covers;
};
