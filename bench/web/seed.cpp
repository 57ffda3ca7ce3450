// Prepares the database of the web benchmark: the demonstration catalogue, or with "--heavy" a menu of
// 60 products each carrying a 40 KB image. Usage: bench_web_seed <data folder> [--heavy]
#include "database/database_helper.h"
#include "database/transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // The program's own name is the first argument, so the folder is the second; a missing folder
    // gives status 2.
    if (arguments.size() < 2) {
        QTextStream(stderr) << "usage: bench_web_seed <data folder> [--heavy]\n";
        return 2;
    }
    // Creates missing parent folders too, and must come before the database file is opened inside.
    QDir().mkpath(arguments.at(1));
    DatabaseHelper database(QDir(arguments.at(1)).filePath(QString::fromLatin1(DatabaseHelper::kFileName)));
    // Runs in both modes: the heavy menu is added to the demonstration data.
    database.seedDemoData();
    if (arguments.contains(QStringLiteral("--heavy"))) {
        SqliteConnection &connection = database.database();
        Transaction transaction(connection);
        // A braced list is evaluated from left to right, so the ids follow the order written, and
        // i % 3 below deals the products out evenly, 20 to each category.
        const qint64 categories[] = {
            transaction.insert(QStringLiteral("INSERT INTO categories (name, display_order) VALUES ('Cuisine', 10)")),
            transaction.insert(QStringLiteral("INSERT INTO categories (name, display_order) VALUES ('Bar', 11)")),
            transaction.insert(QStringLiteral("INSERT INTO categories (name, display_order) VALUES ('Desserts', 12)")),
        };
        // The fixed seed gives the same image bytes on each run.
        QRandomGenerator random(42);
        for (int i = 0; i < 60; ++i) {
            // Base64 turns 3 bytes into 4 characters: 30720 bytes become 40960. The loop below
            // fills every byte, so no initial value is needed.
            QByteArray image(30 * 1024, Qt::Uninitialized); // 40 KB once in Base64
            for (char &byte : image)
                byte = char(random.bounded(256));
            const QString uri = QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(image.toBase64());
            // For i = 0 this gives "Produit 01", BENCH-1 and a price of 1000; the price reaches
            // 4000 at i = 6 and returns to 1000 at i = 7.
            transaction.insert(QStringLiteral("INSERT INTO products (category_id, name, reference, description, "
                                              "image_uri, unit_price, unit, stock_quantity) "
                                              "VALUES (?, ?, ?, ?, ?, ?, 'portion', 500)"),
                {categories[i % 3], QStringLiteral("Produit %1").arg(i + 1, 2, 10, QLatin1Char('0')),
                    QStringLiteral("BENCH-%1").arg(i + 1), QStringLiteral("Description du produit %1").arg(i + 1), uri,
                    1000.0 + 500 * (i % 7)});
        }
        transaction.commit();
    }
    return 0;
}
