// The tables' menu pages served from memory: every input of the page, changed in turn, shows at the next
// load; an unchanged page is served as the same stored bytes, gzip-compressed for clients that accept it
// and answered with 304 to a client that already holds it.
#include "common/clock.h"
#include "database/sqlite_connection.h"
#include "server/menu_page_cache.h"
#include "services/category_admin_service.h"
#include "services/stock_reservation_service.h"
#include "services/stock_service.h"
#include "services/table_admin_service.h"
#include "support/local_server_fixture.h"

#include <QCoroAbstractSocket>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

#include <zlib.h>

namespace {

// Loads a table's menu page over real HTTP, changes one thing the page depends on and loads it
// again, to show that a stored page is not served once it is out of date. The clock is fixed
// before the fixture starts, so reservations run out when a test moves the time and not by
// themselves. Further tests follow the entity tags, the gzip form and the 304 answers on the wire,
// and the last one asks the cache object directly which writes make it give up a page.
const QByteArray kCachedTable = "mesa-uno-qrzz";
// Tests move the time relative to this start: 301 seconds on, or back to 10 seconds after it.
const QDateTime kStart(QDate(2026, 6, 5), QTime(12, 0), Qt::LocalTime);

// Each value is one way for the page to become outdated. A new value needs a case in apply and a
// row in eachInputShowsAtTheNextLoad_data.
enum class Change {
    categoryRenamed,
    categoryDeactivated,
    productAdded,
    productImage,
    stockSoldOut,
    reservationCreated,
    reservationRunsOut,
    reservationsDeletedAtOnce,
    tableRenamed,
    tableDeactivated,
    mobileMoneyEnabled,
    otherConnection,
};

// Returns the inflated bytes, or an empty array when the data are damaged, cut short or followed
// by extra bytes, so that comparing with a real page then fails.
QByteArray gunzip(const QByteArray &data)
{
    z_stream stream {};
    // 15 is zlib's largest window; adding 16 makes it expect a gzip header and trailer, so the
    // checksum is verified too.
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return {};
    QByteArray out;
    char buffer[16384];
    // zlib declares its input pointer as non-const by default, though inflate does not write
    // through it.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = uInt(data.size());
    int result = Z_OK;
    // Each round yields at most 16384 bytes: a page of 40000 bytes takes three rounds of 16384,
    // 16384 and 7232. Z_OK means there may be more. Input that is cut short ends the loop too,
    // since inflate reports Z_BUF_ERROR when it can make no progress.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
    }
    // The end marker must have been reached and the input used up; bytes left after the gzip
    // trailer count as a failure.
    const bool complete = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return complete ? out : QByteArray();
}

// Sends the bytes and reads until `answers` complete answers came back (or nothing more comes).
QCoro::Task<QList<RawHttpResponse>> exchange(quint16 port, QByteArray request, int answers)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!co_await qCoro(socket).waitForConnected(5000))
        co_return {};
    // The request is a by-value parameter, so the coroutine keeps its own copy while it is
    // suspended.
    socket.write(request);
    QByteArray data;
    // An answer may arrive in pieces, so everything received so far is parsed again after each
    // read. Each wait lasts up to five seconds; when it ends without data, the answers complete by
    // then are returned, so callers must check how many they got.
    while (parseResponses(data).size() < answers && co_await qCoro(socket).waitForReadyRead(5000))
        data += socket.readAll();
    co_return parseResponses(data);
}

// The headers must be whole lines, each ending in CRLF, because the blank line that closes the
// request is put straight after them. The head flag is passed on as well, since an answer to HEAD
// announces a length but has no body.
RawHttpResponse getMenu(quint16 port, const QByteArray &headers = {}, bool head = false)
{
    return rawRequest(port,
        (head ? "HEAD" : "GET") + QByteArray(" /order?table=") + kCachedTable + " HTTP/1.1\r\nHost: x\r\n" + headers
            + "\r\n",
        head);
}

} // namespace

// The macro lets a Change travel through QTest's data columns. It has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Change)

class TestMenuPageCache : public QObject {
    Q_OBJECT

private:
    // Declared before the fixture so that, by reverse destruction, the clock stays fixed for as
    // long as the fixture lives.
    std::unique_ptr<ScopedFixedClock> m_clock;
    std::unique_ptr<LocalServerFixture> f;

    qint64 productId(const QString &name)
    {
        // count returns the number a query yields, so it serves to fetch an id here.
        return f->count(QStringLiteral("SELECT id FROM products WHERE name = ?"), {name});
    }

    // Makes one change while the server is running. Most cases write through the fixture's own
    // database, one writes through a second connection, and reservationRunsOut writes nothing at
    // all.
    void apply(Change change)
    {
        SqliteConnection &db = f->db().connection();
        const qint64 tableId = f->tableId(QString::fromLatin1(kCachedTable));
        switch (change) {
        case Change::categoryRenamed:
            CategoryAdminService(f->db().helper())
                .saveCategory(f->count(QStringLiteral("SELECT id FROM categories WHERE name = 'Boissons'")),
                    QStringLiteral("Rafraichissements"), 1, true);
            break;
        case Change::categoryDeactivated:
            CategoryAdminService(f->db().helper())
                .saveCategory(f->count(QStringLiteral("SELECT id FROM categories WHERE name = 'Snacks'")),
                    QStringLiteral("Snacks"), 2, false);
            break;
        case Change::productAdded:
            f->addProduct(QStringLiteral("Soupe"), 5);
            break;
        case Change::productImage:
            db.execute(QStringLiteral("UPDATE products SET image_uri = 'data:image/png;base64,TkVX' WHERE name = ?"),
                {QStringLiteral("Gold")});
            break;
        case Change::stockSoldOut:
            // The amount is a difference, not a new level: taking 18 away must use up the
            // fixture's whole stock of Frites.
            StockService(f->db().helper()).adjustStock(productId(QStringLiteral("Frites")), -18);
            break;
        case Change::reservationCreated:
            StockReservationService(f->db().helper()).createReservations({{productId(QStringLiteral("Gold")), 10}});
            break;
        case Change::reservationRunsOut:
            // The clock takes milliseconds, so this is 301 seconds, enough for the reservation to
            // end. No row changes here, so a cache that watched nothing but writes would go on
            // showing the smaller stock.
            Clock::advance(301 * 1000);
            break;
        case Change::reservationsDeletedAtOnce:
            // SQLite can empty a table without visiting its rows when a DELETE has no WHERE, and
            // its update hook is then not called. Detection row by row would miss this change.
            db.execute(QStringLiteral("DELETE FROM stock_reservations"));
            break;
        case Change::tableRenamed:
            TableAdminService(f->db().helper())
                .saveTable(tableId, QStringLiteral("Terrasse"), QStringLiteral("T1"), true);
            break;
        case Change::tableDeactivated:
            TableAdminService(f->db().helper())
                .saveTable(tableId, QStringLiteral("Table 1"), QStringLiteral("T1"), false);
            break;
        case Change::mobileMoneyEnabled:
            f->setPapi(true);
            break;
        case Change::otherConnection: {
            // A connection of its own to the same file stands for another process. Hooks on the
            // server's connection do not see its writes. The braces around the case give the
            // variable a scope, so it is closed before apply returns.
            SqliteConnection other(f->db().filePath());
            other.execute(QStringLiteral("UPDATE products SET name = 'Gold Export' WHERE name = 'Gold'"));
            break;
        }
        }
    }

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<ScopedFixedClock>(kStart);
        f = std::make_unique<LocalServerFixture>();
    }
    void cleanup()
    {
        // The fixture goes first, while the clock is still fixed.
        f.reset();
        m_clock.reset();
    }

    void eachInputShowsAtTheNextLoad_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("heldBefore"); // 10 of the 12 "Gold" held by a reservation before the first load
        // An empty text in this column or the next means that there is nothing to look for on that
        // side.
        QTest::addColumn<QString>("appears");
        QTest::addColumn<QString>("vanishes");
        QTest::addRow("category renamed") << Change::categoryRenamed << false << "<h2>Rafraichissements</h2>"
                                          << "<h2>Boissons</h2>";
        QTest::addRow("category deactivated") << Change::categoryDeactivated << false << ""
                                              << "data-name=\"Frites\"";
        QTest::addRow("product added") << Change::productAdded << false << "data-name=\"Soupe\""
                                       << "";
        QTest::addRow("product image") << Change::productImage << false << "data:image/png;base64,TkVX"
                                       << "";
        QTest::addRow("stock sold out") << Change::stockSoldOut << false << ""
                                        << "data-name=\"Frites\"";
        // With 10 of the 12 "Gold" reserved, 12 - 10 = 2 remain, which the page shows as the
        // largest amount that can be ordered.
        QTest::addRow("reservation created") << Change::reservationCreated << false << "max=\"2.0\""
                                             << "max=\"12.0\"";
        // The reverse of the row above: the first load shows 2 because of the reservation made
        // beforehand, and all 12 are back once it has ended.
        QTest::addRow("reservation runs out") << Change::reservationRunsOut << true << "max=\"12.0\""
                                              << "max=\"2.0\"";
        QTest::addRow("every reservation deleted at once")
            << Change::reservationsDeletedAtOnce << true << "max=\"12.0\""
            << "max=\"2.0\"";
        QTest::addRow("table renamed") << Change::tableRenamed << false << "Table active: Terrasse"
                                       << "Table active: Table 1";
        QTest::addRow("table deactivated")
            << Change::tableDeactivated << false << "Cette table est actuellement inactive."
            << "Table active: Table 1";
        QTest::addRow("mobile money enabled") << Change::mobileMoneyEnabled << false << "value=\"MVOLA\""
                                              << "";
        // The closing quote belongs to the searched text; without it, "Gold" would also be found
        // inside "Gold Export".
        QTest::addRow("written by another process") << Change::otherConnection << false << "data-name=\"Gold Export\""
                                                    << "data-name=\"Gold\"";
    }

    void eachInputShowsAtTheNextLoad()
    {
        QFETCH(Change, change);
        QFETCH(bool, heldBefore);
        QFETCH(QString, appears);
        QFETCH(QString, vanishes);
        if (heldBefore)
            StockReservationService(f->db().helper()).createReservations({{productId(QStringLiteral("Gold")), 10}});

        // Loaded twice: the second load is the stored page.
        const RawHttpResponse first = getMenu(f->port());
        const RawHttpResponse stored = getMenu(f->port());
        QCOMPARE(stored.status, 200);
        QCOMPARE(stored.body, first.body);
        // The starting state is checked too: the new text must still be missing and the old one
        // present, or the checks after the change would prove nothing.
        QVERIFY(appears.isEmpty() || !stored.text().contains(appears));
        QVERIFY(vanishes.isEmpty() || stored.text().contains(vanishes));

        apply(change);
        // The tag of the stored page is sent along, so a server that had missed the change would
        // answer 304 here instead of 200 with the new page.
        const RawHttpResponse after = getMenu(f->port(), "If-None-Match: " + stored.header("etag") + "\r\n");
        // An inactive table gets an error page with status 400, which must replace the stored menu
        // as well.
        QCOMPARE(after.status, change == Change::tableDeactivated ? 400 : 200);
        QVERIFY2(appears.isEmpty() || after.text().contains(appears), qPrintable(appears));
        QVERIFY2(vanishes.isEmpty() || !after.text().contains(vanishes), qPrintable(vanishes));
    }

    void aClockSetBackCountsAnEndedReservationAgain()
    {
        StockReservationService(f->db().helper()).createReservations({{productId(QStringLiteral("Gold")), 10}});
        Clock::advance(301 * 1000);
        // At 12:05:01 the reservation has ended and all 12 are free; this load may store a page
        // saying so.
        QVERIFY(getMenu(f->port()).text().contains(QStringLiteral("max=\"12.0\"")));
        // Back at 12:00:10 the same reservation is running again, so 12 - 10 = 2 are left. A page
        // stored for the later time must not be used, although nothing was written in between.
        Clock::setFixed(kStart.addSecs(10));
        QVERIFY(getMenu(f->port()).text().contains(QStringLiteral("max=\"2.0\"")));
    }

    void gzipAndRevalidation()
    {
        const RawHttpResponse plain = getMenu(f->port());
        QCOMPARE(plain.status, 200);
        QCOMPARE(plain.header("content-type"), QByteArray("text/html; charset=utf-8"));
        // no-cache lets a client keep the page but makes it ask again before each use, which is
        // what leads to the 304 answers below.
        QCOMPARE(plain.header("cache-control"), QByteArray("no-cache"));
        // Vary is sent with the plain form too, so that a cache between client and server keeps
        // the two forms apart.
        QCOMPARE(plain.header("vary"), QByteArray("accept-encoding"));
        QVERIFY(plain.header("content-encoding").isEmpty());
        QVERIFY(plain.text().startsWith(QStringLiteral("<!DOCTYPE html>")));
        const QByteArray plainTag = plain.header("etag");
        // The tag is a strong one: quoted and without the W/ prefix.
        QVERIFY(QRegularExpression(QStringLiteral("^\"[A-Za-z0-9_-]+\"$")).match(plainTag).hasMatch());

        // Compressed once: two compressed answers are the same bytes, which inflate to the plain page.
        const QByteArray gzipHeader = "Accept-Encoding: gzip, deflate, br\r\n";
        const RawHttpResponse zipped = getMenu(f->port(), gzipHeader);
        QCOMPARE(zipped.status, 200);
        QCOMPARE(zipped.header("content-encoding"), QByteArray("gzip"));
        QCOMPARE(zipped.header("vary"), QByteArray("accept-encoding"));
        QVERIFY(zipped.body.size() < plain.body.size() / 2);
        // gunzip gives an empty array on any error, so equality with the page also shows that the
        // compressed data are complete.
        QCOMPARE(gunzip(zipped.body), plain.body);
        QCOMPARE(getMenu(f->port(), gzipHeader).body, zipped.body);
        const QByteArray zippedTag = zipped.header("etag");
        // A strong tag stands for exact bytes, so the compressed form needs a different one from
        // the plain form.
        QVERIFY(!zippedTag.isEmpty() && zippedTag != plainTag);

        // HEAD announces the length of what GET would send.
        const RawHttpResponse head = getMenu(f->port(), gzipHeader, true);
        QCOMPARE(head.status, 200);
        QCOMPARE(head.header("content-length").toLongLong(), zipped.body.size());
        QCOMPARE(head.header("etag"), zippedTag);

        // A client that holds the page gets 304 without a body, for each form with its own tag; the next
        // request on the connection is read right after it.
        for (const auto &[headers, tag] : {std::pair(QByteArray(), plainTag), std::pair(gzipHeader, zippedTag)}) {
            // Both requests go out in one write. Any stray body byte after the 304 would be read
            // as the start of the health answer and spoil it. The header lists a foreign tag first
            // and the right one with W/, so the server has to go through the list and ignore that
            // prefix when it compares.
            const QList<RawHttpResponse> answers = QCoro::waitFor(exchange(f->port(),
                "GET /order?table=" + kCachedTable + " HTTP/1.1\r\nHost: x\r\n" + headers + "If-None-Match: \"x\", W/"
                    + tag + "\r\n\r\nGET /health HTTP/1.1\r\nHost: x\r\n\r\n",
                2));
            QCOMPARE(answers.size(), 2);
            QCOMPARE(answers.at(1).text(), QStringLiteral("{\"status\":\"ok\"}"));
            const RawHttpResponse &again = answers.at(0);
            QCOMPARE(again.status, 304);
            QCOMPARE(again.header("etag"), tag);
            QCOMPARE(again.header("cache-control"), QByteArray("no-cache"));
            QVERIFY(again.header("content-length").isEmpty());
            QVERIFY(again.body.isEmpty());
        }
        // The gzip tag is sent without accepting gzip, so the plain form is chosen, the tag does
        // not match it and the full page is sent.
        QCOMPARE(getMenu(f->port(), "If-None-Match: " + zippedTag + "\r\n").status, 200); // the other form

        // After a change the tag no longer matches: the new page.
        f->addProduct(QStringLiteral("Soupe"), 5);
        const RawHttpResponse changed = getMenu(f->port(), gzipHeader + "If-None-Match: " + zippedTag + "\r\n");
        QCOMPARE(changed.status, 200);
        QVERIFY(changed.header("etag") != zippedTag);
        QVERIFY(gunzip(changed.body).contains("data-name=\"Soupe\""));
    }

    void thePageHoldsNoFormKey()
    {
        // The basket form's one-time key is made by the page's script at each load: a page served twice
        // would otherwise hand a consumed key to the next customer.
        const RawHttpResponse page = getMenu(f->port());
        QVERIFY(!page.text().contains(QStringLiteral("name=\"form_key\"")));
        QVERIFY(page.text().contains(QStringLiteral("crypto.getRandomValues")));
    }

    // The cache itself: the very page object is handed out again until a table it shows is written.
    void aPageIsKeptUntilWhatItShowsIsWritten_data()
    {
        // Each row's SQL runs on the fixture's connection after the page was stored; an empty text
        // runs nothing.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("kept");
        QTest::addRow("nothing written") << "" << true;
        // The page does not show this table, so writing to it must not cost the stored page.
        QTest::addRow("inventory history") << "INSERT INTO inventory_history (category_name, item_name, adjustment, "
                                              "recorded_at) VALUES ('c', 'i', 1, '2026-06-05T12:00:00.000')"
                                           << true;
        QTest::addRow("a setting") << "INSERT OR REPLACE INTO app_settings (setting_key, setting_value) VALUES "
                                      "('papi_client_name', 'x')"
                                   << false;
        QTest::addRow("a product") << "UPDATE products SET unit_price = unit_price + 1 WHERE id = 1" << false;
        // The data end up as they were, yet the page is given up: building a correct page once
        // more does no harm, while keeping an outdated one would.
        QTest::addRow("a rolled-back write")
            << "SAVEPOINT s; UPDATE tables SET name = name || '!'; ROLLBACK TO s; RELEASE s" << false;
        QTest::addRow("categories emptied at once") << "DELETE FROM categories" << false;
    }

    void aPageIsKeptUntilWhatItShowsIsWritten()
    {
        QFETCH(QString, sql);
        QFETCH(bool, kept);
        MenuPageCache cache(f->db().helper());
        const MenuPageCache::Ticket ticket = cache.ticket();
        // The key is free text to the cache: "t" need not be a real table here. The ticket is
        // obtained beforehand because store takes it together with the page.
        const std::shared_ptr<HttpCachedBody> stored = cache.store(QStringLiteral("t"), ticket, "<p>menu</p>");
        // Shared pointers compare by address, so this asks for the very same object and not for
        // equal bytes.
        QCOMPARE(cache.find(QStringLiteral("t")), stored);
        QCOMPARE(cache.find(QStringLiteral("other")), nullptr);
        if (!sql.isEmpty())
            f->db().connection().executeScript(sql);
        // A page that was given up counts the same whether find returns null or some other object.
        QCOMPARE(cache.find(QStringLiteral("t")) == stored, kept);
    }
};

QTEST_GUILESS_MAIN(TestMenuPageCache)
#include "tst_menu_page_cache.moc"
