/*
 * Fills a database with generated menu data in one transaction: the categories first, then the
 * products that refer to them by the ids the inserts returned. Each picture is drawn and encoded
 * in memory, then goes into its product row as Base64 text. A single generator with a fixed seed
 * is passed from picture to picture, so adding or removing a draw changes the pictures that
 * follow.
 */
#include "product_seed.h"

#include "database/database_helper.h"
#include "database/transaction.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

namespace {

// A photo-like picture (gradient, shapes and grain) whose JPEG encoding is close to the target size.
QByteArray photo(int index, QRandomGenerator &random)
{
    QImage image(360, 360, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 360, 360);
    gradient.setColorAt(0, QColor::fromHsv((index * 37) % 360, 160, 230));
    gradient.setColorAt(1, QColor::fromHsv((index * 37 + 120) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        painter.setBrush(QColor::fromHsv(int(random.bounded(360)), 180, 200, 160));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(
            QPointF(random.bounded(360), random.bounded(360)), 20 + random.bounded(60), 20 + random.bounded(60));
    }
    // The painter lets go of the image before its pixels are written directly through scanLine().
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // From -12 to 12, the same for the three channels, so brightness changes more than
            // hue; 250 + 12 is held at 255.
            const int grain = int(random.bounded(25)) - 12;
            const QRgb p = line[x];
            line[x] = qRgb(
                qBound(0, qRed(p) + grain, 255), qBound(0, qGreen(p) + grain, 255), qBound(0, qBlue(p) + grain, 255));
        }
    }
    // The quality that lands nearest to the target size.
    QByteArray best;
    for (int quality : {40, 55, 70, 80, 88}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", quality);
        // The first encoding is taken as it is; a later one must be strictly nearer, so a tie
        // keeps the lower quality. With 30000 then 39000 bytes against 40960, the distances are
        // 10960 and 1960, and the second wins.
        if (best.isEmpty()
            || qAbs(bytes.size() - BenchProducts::kImageBytes) < qAbs(best.size() - BenchProducts::kImageBytes))
            best = bytes;
    }
    return best;
}

} // namespace

namespace BenchProducts {

int seedProducts(DatabaseHelper &helper)
{
    QRandomGenerator random(500);
    Transaction transaction(helper.database());
    QList<qint64> categories;
    for (int i = 1; i <= kCategories; ++i)
        categories << transaction.insert(QStringLiteral("INSERT INTO categories (name, display_order) VALUES (?, ?)"),
            {QStringLiteral("Catégorie %1").arg(i), i});
    qint64 imageBytes = 0;
    for (int i = 1; i <= kProducts; ++i) {
        const QByteArray jpeg = photo(i, random);
        imageBytes += jpeg.size();
        // Product 8 gives index 0, the first category; product 1 gives the second. Prices run from
        // 1000 to 10750 and start again every 40 products; products 60, 120 and so on have a stock
        // of zero.
        transaction.insert(QStringLiteral("INSERT INTO products (category_id, name, reference, description, image_uri, "
                                          "unit_price, stock_quantity) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {categories[i % kCategories], QStringLiteral("Produit maison numéro %1").arg(i),
                QStringLiteral("PRD-%1").arg(i), QStringLiteral("Préparé le jour même."),
                QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(jpeg.toBase64()),
                1000.0 + 250 * (i % 40), double(i % 60)});
    }
    transaction.commit();
    return int(imageBytes / kProducts);
}

} // namespace BenchProducts
