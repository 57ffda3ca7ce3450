#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

class ImageLoader;
class QNetworkReply;

// A product's picture in a rounded rectangle over an amber-to-green diagonal gradient. The source
// may be a data URI, an http(s) address (loaded in the background) or a local file; whenever there
// is none or it cannot be read, the tile shows the product's initials instead. It never fails.
//
// The pictures come from the window's ImageLoader. A data URI or a file is decoded when the tile is
// first painted (or asked for its state), straight at the size shown; when the loader decodes on
// workers, the tile shows the initials meanwhile, and a picture decoded for a source replaced since is
// dropped.
class ProductImageTile : public QWidget {
    Q_OBJECT
public:
    enum class State {
        Placeholder, // the initials
        Loading, // an http(s) image on its way; the initials meanwhile
        Image,
    };

    ProductImageTile(ImageLoader &images, const QString &productName, const QString &imageSource, int width, int height,
        qreal radius, QWidget *parent = nullptr);
    ~ProductImageTile() override;

    // "P" for a blank name, the first two letters of a single word, else the first letters of the
    // first and last words; always upper case.
    static QString initialsFor(const QString &productName);

    State state() const;
    QString initials() const { return m_initials; }
    // The picture as shown: scaled to cover the tile and cut to it; null on the placeholder.
    QImage image() const;
    qreal radius() const { return m_radius; }
    QString imageSource() const { return m_source; }

    // The product form's preview follows its fields: the initials follow the name, the picture the source.
    void setProductName(const QString &productName);
    void setImageSource(const QString &imageSource);

    QSize sizeHint() const override;

Q_SIGNALS:
    // The background load of an http(s) image, or the decoding of a picture on a worker, has ended,
    // with the image or with the placeholder.
    void loadFinished();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void resolve();
    // Decodes a data URI or a file source not decoded yet, at the size shown.
    void decodePending();
    void showImage(const QImage &image);
    void startDownload(const QUrl &url);
    void cancelDownload();
    void onDownloadFinished();
    QSize pixelSize() const;
    QPixmap coverPixmap();

    ImageLoader &m_images;
    QString m_initials;
    qreal m_radius;
    QString m_source;
    // A data URI or an existing file not decoded yet.
    bool m_decodePending = false;
    // Numbers the decodings handed to a worker: only the latest one's picture is shown.
    int m_decodeTicket = 0;
    State m_state = State::Placeholder;
    QImage m_image;
    QPixmap m_scaled;
    QPointer<QNetworkReply> m_reply;
};
