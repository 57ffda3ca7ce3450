// Writes, as SQL for the sqlite3 program, a menu of 60 products in 3 categories, each product with its
// own photo-like JPEG of about 40 KB stored as a data URI, the way the product form stores a chosen
// file. The demonstration products are taken off the menu so the page holds exactly these 60.
// Usage: bench_web_menu_sql > menu.sql && sqlite3 servora.db < menu.sql
#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextStream>

namespace {

constexpr int kProducts = 60;
constexpr int kImageBytes = 40 * 1024;
const char *const kCategories[] = {"Cuisine", "Bar", "Desserts"};

// A gradient, a few translucent discs and a grain: JPEG encodes it much like a photo.
QByteArray photo(int index, QRandomGenerator &random)
{
    QImage image(400, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, image.width(), image.height());
    gradient.setColorAt(0, QColor::fromHsv((index * 47) % 360, 150, 235));
    gradient.setColorAt(1, QColor::fromHsv((index * 47 + 140) % 360, 210, 80));
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 14; ++i) {
        painter.setBrush(QColor::fromHsv(int(random.bounded(360)), 170, 210, 150));
        painter.drawEllipse(
            QPointF(random.bounded(400), random.bounded(400)), 15 + random.bounded(70), 15 + random.bounded(70));
    }
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = int(random.bounded(25)) - 12;
            const QRgb p = line[x];
            line[x] = qRgb(
                qBound(0, qRed(p) + grain, 255), qBound(0, qGreen(p) + grain, 255), qBound(0, qBlue(p) + grain, 255));
        }
    }
    QByteArray best;
    for (int quality = 30; quality <= 95; quality += 5) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", quality);
        if (best.isEmpty() || qAbs(bytes.size() - kImageBytes) < qAbs(best.size() - kImageBytes))
            best = bytes;
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QRandomGenerator random(60);

    out << "BEGIN IMMEDIATE;\n";
    out << "UPDATE products SET show_in_menu = 0;\n";
    for (int i = 0; i < 3; ++i)
        out << "INSERT INTO categories (name, display_order) VALUES ('" << kCategories[i] << "', " << 100 + i << ");\n";
    qint64 imageBytes = 0;
    for (int i = 1; i <= kProducts; ++i) {
        const QByteArray jpeg = photo(i, random);
        if (jpeg.isEmpty()) {
            err << "bench_web_menu_sql: this Qt cannot write JPEG\n";
            return 1;
        }
        imageBytes += jpeg.size();
        // Only digits, letters and Base64 go into the statement: nothing to escape.
        out << "INSERT INTO products (category_id, name, reference, description, image_uri, unit_price, unit, "
               "stock_quantity) VALUES ((SELECT id FROM categories WHERE name = '"
            << kCategories[i % 3] << "' AND display_order = " << 100 + i % 3 << "), 'Produit maison " << i << "', 'WEB-"
            << i << "', '" << QStringLiteral("Préparé le jour même, servi chaud.") << "', 'data:image/jpeg;base64,"
            << jpeg.toBase64() << "', " << 1000 + 500 * (i % 7) << ", 'portion', 1000000);\n";
    }
    out << "COMMIT;\n";
    err << "bench_web_menu_sql: " << kProducts << " products, JPEG images of " << imageBytes / kProducts
        << " bytes on average\n";
    return 0;
}
