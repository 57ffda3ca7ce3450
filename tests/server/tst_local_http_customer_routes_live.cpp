// The customer routes that keep a guest's phone up to date against the real server: an order's progress
// (JSON and its tracking page) and the availability of an open menu (JSON with its ETag).
#include "database/sqlite_connection.h"
#include "server/local_http_server_service.h"
#include "support/local_server_fixture.h"

#include <QRegularExpression>
#include <QTest>

#include <nlohmann/json.hpp>

namespace {

// Sent as the table parameter, and matched against tables.qr_token in the last test, so the
// fixture's database has to hold a table with exactly this token.
const QByteArray kTable = "mesa-uno-qrzz";

} // namespace

// Requests go through the server's HTTP port, while setup and cross-checks use SQL on the
// fixture's own database. QtTest runs init() and cleanup() around each data row too, so a row may
// change stock, tables or attempts without affecting the next one.
class TestLocalHttpCustomerRoutesLive : public QObject {
    Q_OBJECT

private:
    // Set only between init() and cleanup(); the helpers below dereference it without a check.
    std::unique_ptr<LocalServerFixture> f;

    // Takes the attempt with the highest id, so call it right after the declaration of interest
    // and before another one is made. With no attempt at all it returns an empty array.
    QByteArray lastAttemptToken()
    {
        const Rows rows = f->db().connection().query(
            QStringLiteral("SELECT attempt_token FROM payment_attempts ORDER BY id DESC LIMIT 1"));
        return rows.empty() ? QByteArray() : rows.front().value(0).toByteArray();
    }
    // A cashier-paid order declared from the table's review page: the attempt's token.
    QByteArray declareOrder(qint64 product, int quantity = 1)
    {
        // The form has one field per product, named after its id: product 7 with quantity 2 is
        // sent as "qty_7=2".
        const RawHttpResponse response = f->post("/order/manual-confirm?table=" + kTable,
            "qty_" + QByteArray::number(product) + '=' + QByteArray::number(quantity));
        // A rejected declaration gives an empty token instead of the token of some older attempt.
        return response.status == 200 ? lastAttemptToken() : QByteArray();
    }
    qint64 attemptId(const QByteArray &token)
    {
        // count() serves here as a reader of a single number: the query selects the id itself, not
        // a number of rows.
        return f->count(
            QStringLiteral("SELECT id FROM payment_attempts WHERE attempt_token = ?"), {QString::fromLatin1(token)});
    }
    nlohmann::ordered_json progress(const QByteArray &token)
    {
        const RawHttpResponse response = f->get("/order/progress?attempt=" + token);
        // Another status or content type gives a null JSON value. empty() is true for it, but
        // value() throws on it, so a failed poll cannot pass for a valid answer.
        if (response.status != 200 || response.header("content-type") != "application/json")
            return {};
        return jsonOf(response);
    }

private Q_SLOTS:
    void init()
    {
        // Cleared before the fixture is built, so that a value set in the developer's shell is no
        // longer in the environment by then.
        qunsetenv("SERVORA_PAPI_BASE_URL");
        f = std::make_unique<LocalServerFixture>();
    }
    // Without this reset, the next init() would build its fixture while the old one is still
    // alive, because make_unique runs before the assignment destroys the previous object.
    void cleanup() { f.reset(); }

    // Takes one attempt through payment/service waiting/none, confirmed/pending and
    // confirmed/served, polling the JSON and the page at each stage. The steps depend on each
    // other: the order number and the order id can be read only after the cashier's confirmation.
    void aCashOrderIsFollowedUntilServed()
    {
        const qint64 soup = f->addProduct(QStringLiteral("Soupe"), 5);
        // Posted directly rather than through declareOrder(), because the receipt page itself is
        // examined below.
        const RawHttpResponse receipt
            = f->post("/order/manual-confirm?table=" + kTable, "qty_" + QByteArray::number(soup) + "=2");
        QCOMPARE(receipt.status, 200);
        const QByteArray token = lastAttemptToken();
        QVERIFY(!token.isEmpty());

        // The receipt links to the tracking page; its automatic return leads back to the menu.
        const QByteArray track = "/order/track?attempt=" + token;
        QVERIFY(receipt.text().contains(QStringLiteral("href=\"%1\"").arg(QString::fromLatin1(track))));
        QVERIFY(receipt.text().contains(QStringLiteral("window.location.href = '/order?table=")));

        const RawHttpResponse waiting = f->get("/order/progress?attempt=" + token);
        QCOMPARE(waiting.status, 200);
        QCOMPARE(waiting.header("content-type"), QByteArray("application/json"));
        // The state changes between polls, so no cache may store an answer and hand it out again
        // later.
        QCOMPARE(waiting.header("cache-control"), QByteArray("no-store"));
        // Compared byte for byte: the order of the keys and the explicit nulls are part of what is
        // checked, and a reordered or omitted key fails here.
        QCOMPARE(
            waiting.body, QByteArray(R"({"payment":"waiting","service":"none","orderNumber":null,"message":null})"));
        const RawHttpResponse waitingPage = f->get(track);
        QCOMPARE(waitingPage.status, 200);
        QVERIFY(waitingPage.text().contains(QStringLiteral("data-payment=\"waiting\"")));
        QVERIFY(waitingPage.text().contains(QStringLiteral("La caisse doit maintenant confirmer votre paiement")));

        // The cashier's route takes the numeric id of the attempt, not its token, and answers a
        // successful confirmation with a 303 redirect.
        QCOMPARE(
            f->post("/cashier/attempts/" + QByteArray::number(attemptId(token)) + "/confirm?token=" + f->cashierToken(),
                 {})
                .status,
            303);
        // front() needs a row, and the join yields one only once confirmed_order_id is set. The
        // check above leaves the test if the confirmation did not answer 303.
        const QString number = f->db()
                                   .connection()
                                   .query(QStringLiteral("SELECT o.order_number FROM orders o JOIN payment_attempts a "
                                                         "ON a.confirmed_order_id = o.id WHERE a.attempt_token = ?"),
                                       {QString::fromLatin1(token)})
                                   .front()
                                   .value(0)
                                   .toString();
        const nlohmann::ordered_json confirmed = progress(token);
        QCOMPARE(confirmed.value("payment", ""), std::string("confirmed"));
        QCOMPARE(confirmed.value("service", ""), std::string("pending"));
        QCOMPARE(QString::fromStdString(confirmed.value("orderNumber", "")), number);
        // value() with a string default throws when the key is present but null, so nullable
        // fields are tested with is_null() instead.
        QVERIFY(confirmed["message"].is_null());
        const RawHttpResponse preparingPage = f->get(track);
        QVERIFY(preparingPage.text().contains(QStringLiteral("<h1 id=\"track-title\">En préparation</h1>")));
        QVERIFY(preparingPage.text().contains(number));

        // The service route is addressed by the order's id, which differs from the attempt's id
        // used for the confirmation.
        const qint64 order = f->count(
            QStringLiteral("SELECT confirmed_order_id FROM payment_attempts WHERE id = ?"), {attemptId(token)});
        QCOMPARE(
            f->get("/service/orders/" + QByteArray::number(order) + "/serve?token=" + f->serviceToken()).status, 303);
        QCOMPARE(progress(token).value("service", ""), std::string("served"));
        const RawHttpResponse servedPage = f->get(track);
        // The page carries this attribute once the outcome is settled. Refused and failed payments
        // carry it as well, waiting ones do not, as the next test checks.
        QVERIFY(servedPage.text().contains(QStringLiteral("data-final=\"true\"")));
        QVERIFY(servedPage.text().contains(QStringLiteral("<h1 id=\"track-title\">Commande servie</h1>")));
    }

    // Each row writes the attempt's columns as the payment service leaves them after that outcome.
    void refusalsAndFailuresSayWhy_data()
    {
        // The first three columns are written to the attempt; the last two are what the progress
        // route must answer.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("cashierStatus");
        QTest::addColumn<QString>("errorMessage"); // empty: NULL
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QString>("message"); // empty: null
        // The cashier's refusal wins over an accepted status, and its stored text reaches the
        // guest unchanged.
        QTest::addRow("refused by the cashier") << "accepted"
                                                << "refused"
                                                << "Paiement refusé par la caisse."
                                                << "refused"
                                                << "Paiement refusé par la caisse.";
        // Here the refusal is in status while the cashier's column is still pending; either column
        // is enough to give "refused".
        QTest::addRow("refused by the operator") << "refused"
                                                 << "pending"
                                                 << "Solde insuffisant"
                                                 << "refused"
                                                 << "Solde insuffisant";
        // With NULL as the stored reason, a general sentence takes its place, so a refusal never
        // comes with a null message.
        QTest::addRow("refused without a reason") << "refused"
                                                  << "pending"
                                                  << ""
                                                  << "refused"
                                                  << "Le paiement a été refusé.";
        // The stored cause differs from the expected message: for a technical error the guest gets
        // a fixed text, not the content of error_message.
        QTest::addRow("technical error keeps its cause to itself")
            << "technical_error"
            << "pending"
            << "Bad state: Configurez une URL Captahook"
            << "failed"
            << "Le paiement n’a pas pu aboutir. Vous pouvez commander à nouveau depuis le menu ou payer à "
               "la caisse.";
        QTest::addRow("still checked by Papi") << "processing"
                                               << "pending"
                                               << ""
                                               << "waiting"
                                               << "";
        // An accepted status alone does not count as confirmed: while the cashier's column is
        // pending, the guest still sees "waiting" with no message.
        QTest::addRow("accepted, its confirmation failed") << "accepted"
                                                           << "pending"
                                                           << ""
                                                           << "waiting"
                                                           << "";
    }
    void refusalsAndFailuresSayWhy()
    {
        QFETCH(QString, status);
        QFETCH(QString, cashierStatus);
        QFETCH(QString, errorMessage);
        QFETCH(QString, payment);
        QFETCH(QString, message);
        const QByteArray token = declareOrder(f->addProduct(QStringLiteral("Soupe"), 5));
        // Overwrites the freshly declared attempt in place. An empty errorMessage is bound as an
        // invalid QVariant, which stores NULL rather than an empty string.
        f->db().connection().execute(QStringLiteral("UPDATE payment_attempts SET status = ?, cashier_status = ?, "
                                                    "error_message = ?, payment_provider = 'papi_mvola' "
                                                    "WHERE attempt_token = ?"),
            {status, cashierStatus, errorMessage.isEmpty() ? QVariant() : QVariant(errorMessage),
                QString::fromLatin1(token)});

        const nlohmann::ordered_json answer = progress(token);
        QCOMPARE(QString::fromStdString(answer.value("payment", "")), payment);
        // None of these rows goes through a confirmation, so no order exists and both service and
        // orderNumber must stay at their initial values.
        QCOMPARE(answer.value("service", ""), std::string("none"));
        QVERIFY(answer["orderNumber"].is_null());
        if (message.isEmpty())
            QVERIFY(answer["message"].is_null());
        else
            QCOMPARE(QString::fromStdString(answer.value("message", "")), message);

        const QString page = f->get("/order/track?attempt=" + token).text();
        // Checks both directions: a settled payment must be marked final, and a waiting one must
        // not be.
        QCOMPARE(page.contains(QStringLiteral("data-final=\"true\"")), payment != QLatin1String("waiting"));
        // toHtmlEscaped() leaves straight apostrophes alone, whereas the page is expected to write
        // them as &#39;, hence the extra replacement before searching.
        if (!message.isEmpty())
            QVERIFY2(page.contains(message.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"))),
                qPrintable(page));
        QVERIFY(!page.contains(QStringLiteral("Captahook")));
    }

    // Answers are kept between two writes: each kind of write shows at the next poll.
    void aKeptAnswerFollowsEveryWrite_data()
    {
        QTest::addColumn<bool>("otherProcess");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QString>("service");
        // The payment and service columns give the state expected after the write. A refusal
        // leaves service at "none" because no order was ever created.
        QTest::addRow("refusal written here") << false << "refuse"
                                              << "refused"
                                              << "none";
        QTest::addRow("refusal written by another process") << true << "refuse"
                                                            << "refused"
                                                            << "none";
        QTest::addRow("service written by another process") << true << "serve"
                                                            << "confirmed"
                                                            << "served";
    }
    void aKeptAnswerFollowsEveryWrite()
    {
        QFETCH(bool, otherProcess);
        QFETCH(QString, change);
        QFETCH(QString, payment);
        QFETCH(QString, service);
        const QByteArray token = declareOrder(f->addProduct(QStringLiteral("Soupe"), 5));
        // The later UPDATE finds the order through confirmed_order_id. Without this confirmation
        // the subquery would give NULL and the write would change no row.
        if (change == QLatin1String("serve"))
            QCOMPARE(f->post("/cashier/attempts/" + QByteArray::number(attemptId(token))
                              + "/confirm?token=" + f->cashierToken(),
                          {})
                         .status,
                303);
        // The first poll gives the server an answer to keep and the second must match it. Without
        // them, the poll after the write could not show whether an old answer is still being
        // served.
        const nlohmann::ordered_json before = progress(token);
        QVERIFY(!before.empty());
        QVERIFY(progress(token) == before);

        const QString sql = change == QLatin1String("serve")
            ? QStringLiteral("UPDATE orders SET service_status = 'served' WHERE id = (SELECT confirmed_order_id "
                             "FROM payment_attempts WHERE attempt_token = ?)")
            : QStringLiteral("UPDATE payment_attempts SET cashier_status = 'refused' WHERE attempt_token = ?");
        // A second connection to the same database file plays the other process: its write does
        // not pass through the fixture's connection, so it can be noticed only through the
        // database itself.
        if (otherProcess) {
            SqliteConnection other(f->db().filePath());
            other.execute(sql, {QString::fromLatin1(token)});
        } else {
            f->db().connection().execute(sql, {QString::fromLatin1(token)});
        }
        const nlohmann::ordered_json after = progress(token);
        QCOMPARE(QString::fromStdString(after.value("payment", "")), payment);
        QCOMPARE(QString::fromStdString(after.value("service", "")), service);
    }

    void unknownOrMalformedTokensRevealNothing_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addRow("no token") << QByteArray("");
        QTest::addRow("blank") << QByteArray("?attempt=%20");
        QTest::addRow("unknown") << QByteArray("?attempt=attempt-1700000000000-123456");
        // %1 is a placeholder for the rest of the real token. With token "attempt-12-34" the query
        // becomes "?attempt=ATTEMPT-12-34", which differs from an existing token only by case.
        QTest::addRow("other case") << QByteArray("?attempt=ATTEMPT-%1");
        QTest::addRow("quote and percent") << QByteArray("?attempt=%27%20OR%201=1--");
        QTest::addRow("too long") << QByteArray("?attempt=" + QByteArray(129, 'a'));
        // This token is valid for a table, but must not open anything when given as an attempt.
        QTest::addRow("a table token") << QByteArray("?attempt=" + kTable);
    }
    void unknownOrMalformedTokensRevealNothing()
    {
        QFETCH(QByteArray, query);
        // A real order exists in each row, so a lookup that matched too loosely would have
        // something to show.
        const QByteArray token = declareOrder(f->addProduct(QStringLiteral("Soupe"), 5));
        query.replace("%1", token.mid(QByteArray("attempt-").size()));

        const RawHttpResponse json = f->get("/order/progress" + query);
        QCOMPARE(json.status, 404);
        QCOMPARE(json.header("content-type"), QByteArray("application/json"));
        // Malformed and unknown tokens get the same body, so the answer does not tell which of the
        // two it was.
        QCOMPARE(json.body, QByteArray(R"({"found":false})"));

        const RawHttpResponse page = f->get("/order/track" + query);
        QCOMPARE(page.status, 404);
        QCOMPARE(page.header("content-type"), QByteArray("text/html; charset=utf-8"));
        QVERIFY(page.text().contains(QStringLiteral("Commande introuvable")));
        QVERIFY(!page.text().contains(QStringLiteral("Soupe")));
    }

    void availabilityListsTheMenuWithSoldOutProductsAtZero()
    {
        const qint64 soup = f->addProduct(QStringLiteral("Soupe"), 4);
        const qint64 gone = f->addProduct(QStringLiteral("Vide"), 0);
        const qint64 half = f->addProduct(QStringLiteral("Tarte"), 2.5);
        const qint64 hidden = f->addProduct(QStringLiteral("Cachée"), 9);
        f->db().connection().execute(QStringLiteral("UPDATE products SET show_in_menu = 0 WHERE id = ?"), {hidden});
        const qint64 inactive = f->addProduct(QStringLiteral("Retirée"), 9);
        f->db().connection().execute(QStringLiteral("UPDATE products SET is_active = 0 WHERE id = ?"), {inactive});
        // The flag is off on the category only; the product inserted into it leaves its own flags
        // at the column defaults.
        const qint64 closedCategory = f->db().connection().insert(
            QStringLiteral("INSERT INTO categories (name, display_order, is_active) VALUES ('Fermée', 99, 0)"));
        const qint64 inClosedCategory = f->db().connection().insert(
            QStringLiteral("INSERT INTO products (category_id, name, reference, unit_price, stock_quantity) "
                           "VALUES (?, 'Rangée', 'REF-R', 1000, 9)"),
            {closedCategory});
        declareOrder(soup, 3); // another guest holds 3 of the 4

        // The encoded space before the token must be ignored: the table is still found.
        const RawHttpResponse response = f->get("/order/availability?table=%20" + kTable);
        QCOMPARE(response.status, 200);
        QCOMPARE(response.header("content-type"), QByteArray("application/json"));
        QVERIFY(!response.header("etag").isEmpty());
        const nlohmann::ordered_json answer = jsonOf(response);
        // The sizes are checked as well as the values: the answer holds only "products", and each
        // product only "id" and "available". A field added to the route fails here.
        QCOMPARE(answer.size(), 1u);
        QHash<qint64, double> available;
        for (const auto &product : answer.at("products")) {
            QCOMPARE(product.size(), 2u);
            available.insert(product.at("id").get<qint64>(), product.at("available").get<double>());
        }
        // The default of -1 tells a missing product from a sold-out one. Soup has 4 in stock less
        // 3 held, so 1 is left; the sold-out product must be present with 0, and 2.5 must not be
        // rounded.
        QCOMPARE(available.value(soup, -1), 1.0);
        QCOMPARE(available.value(gone, -1), 0.0);
        QCOMPARE(available.value(half, -1), 2.5);
        QVERIFY(!available.contains(hidden));
        QVERIFY(!available.contains(inactive));
        QVERIFY(!available.contains(inClosedCategory));
        // Every product of the menu page is there.
        const QString menu = f->get("/order?table=" + kTable).text();
        static const QRegularExpression cardId(QStringLiteral("data-product-id=\"(\\d+)\""));
        // Compares one way only: each card's id must be in the JSON, so that a poll can update
        // that card.
        for (auto it = cardId.globalMatch(menu); it.hasNext();)
            QVERIFY(available.contains(it.next().captured(1).toLongLong()));
    }

    void availabilityAnswers304UntilTheStockMoves()
    {
        const qint64 soup = f->addProduct(QStringLiteral("Soupe"), 4);
        const QByteArray target = "/order/availability?table=" + kTable;
        const RawHttpResponse first = f->get(target);
        const QByteArray etag = first.header("etag");
        // An opening quote means a strong tag; a weak one would start with W/.
        QVERIFY(etag.startsWith('"'));
        // Written as a raw request in order to add If-None-Match. The tag is sent back exactly as
        // received, quotes included.
        const auto conditional = [&](const QByteArray &tag) {
            return rawRequest(
                f->port(), "GET " + target + " HTTP/1.1\r\nHost: x\r\nIf-None-Match: " + tag + "\r\n\r\n");
        };
        const RawHttpResponse same = conditional(etag);
        QCOMPARE(same.status, 304);
        QVERIFY(same.body.isEmpty());

        // Another table's order holds stock: the next poll sees it.
        declareOrder(soup, 4);
        // Sends the old tag again. All 4 soups are now held, so the tag no longer matches and a
        // full answer with a new one is due.
        const RawHttpResponse moved = conditional(etag);
        QCOMPARE(moved.status, 200);
        QVERIFY(moved.header("etag") != etag);
        // If soup were missing from the list, the comparison inside the loop would never run; this
        // flag turns that case into a failure.
        bool seen = false;
        const nlohmann::ordered_json answer = jsonOf(moved);
        for (const auto &product : answer.at("products")) {
            if (product.at("id").get<qint64>() == soup) {
                QCOMPARE(product.at("available").get<double>(), 0.0);
                seen = true;
            }
        }
        QVERIFY(seen);
    }

    void availabilityOfAnUnknownTableIsNotFound_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addRow("no table") << QByteArray("");
        // In a query string + stands for a space, so this is a blank token rather than a plus
        // sign.
        QTest::addRow("blank") << QByteArray("?table=+");
        QTest::addRow("unknown") << QByteArray("?table=nope");
        QTest::addRow("inactive") << QByteArray("?table=" + kTable);
    }
    void availabilityOfAnUnknownTableIsNotFound()
    {
        QFETCH(QByteArray, query);
        // Runs for each row but matters only to "inactive", where the token is right and the table
        // is switched off.
        f->db().connection().execute(
            QStringLiteral("UPDATE tables SET is_active = 0 WHERE qr_token = ?"), {QString::fromLatin1(kTable)});
        const RawHttpResponse response = f->get("/order/availability" + query);
        QCOMPARE(response.status, 404);
        QCOMPARE(response.header("content-type"), QByteArray("application/json"));
        QCOMPARE(response.body, QByteArray(R"({"found":false})"));
    }
};

// Runs under QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestLocalHttpCustomerRoutesLive)
#include "tst_local_http_customer_routes_live.moc"
