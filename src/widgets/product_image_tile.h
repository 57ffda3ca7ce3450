#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

class QNetworkReply;

// A product's picture in a rounded rectangle over an amber-to-green diagonal gradient. The source
// may be a data URI, an http(s) address (loaded in the background) or a local file; whenever there
// is none or it cannot be read, the tile shows the product's initials instead. It never fails.
class ProductImageTile : public QWidget {
    Q_OBJECT
public:
    enum class State {
        Placeholder, // the initials
        Loading, // an http(s) image on its way; the initials meanwhile
        Image,
    };

    ProductImageTile(const QString &productName, const QString &imageSource, int width, int height, qreal radius,
        QWidget *parent = nullptr);
    ~ProductImageTile() override;

    // "P" for a blank name, the first two letters of a single word, else the first letters of the
    // first and last words; always upper case.
    static QString initialsFor(const QString &productName);
    // The bytes of a "data:" URI (base64 or percent-encoded), or nothing if it cannot be decoded.
    static std::optional<QByteArray> decodeDataUri(const QString &uri);

    // How long an http(s) transfer may stall before the tile gives up on it.
    static int networkTimeoutMs();
    static void setNetworkTimeoutMs(int milliseconds);

    State state() const { return m_state; }
    QString initials() const { return m_initials; }
    QImage image() const { return m_image; }
    qreal radius() const { return m_radius; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // The background load of an http(s) image has ended, with the image or with the placeholder.
    void loadFinished();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void resolve(const QString &source);
    void showImage(const QImage &image);
    void startDownload(const QUrl &url);
    void onDownloadFinished();
    QPixmap coverPixmap();

    QString m_initials;
    qreal m_radius;
    State m_state = State::Placeholder;
    QImage m_image;
    QPixmap m_scaled;
    QPointer<QNetworkReply> m_reply;
};
