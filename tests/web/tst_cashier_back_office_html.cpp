/*
 * Checks the cashier's page and its refused-access page by generating them from fixture attempts
 * and searching the resulting string for exact fragments. No browser or parser is involved, so tag
 * order, attribute order and spacing all count, and a change of markup in the generators has to be
 * followed here. The defaults set by attempt(), such as the table "Salle 1" and the time
 * 14/03/2026 12:30, come back in the expected texts.
 */
#include "web/cashier_back_office/cashier_back_office_error_html.h"
#include "web/cashier_back_office/cashier_back_office_html.h"

#include "common/formats.h"
#include "web/page_fixtures.h"

#include <QtTest>

using namespace pages;

// Qt Test runs the private slots as tests and pairs them by name: a slot ending in _data fills the
// table for the test named before the suffix and isn't run as a test itself. Each test generates
// its own page, so any of them can be run alone.
class TestCashierBackOfficeHtml : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void counter_data();
    void counter();
    void modeLabels_data();
    void modeLabels();
    void attemptCard();
    void stockShortfallWarnsOnItsLine();
    void anExpiredReservationIsMarked();
    void aPaymentAfterRefusalOffersOrderOrRefund();
    void tokenShownEscapedAndCarriedEncoded();
    void hostileNamesAreEscaped();
    void refusedTokenPage();
};

// Covers both sides of the plural: 0 and 1 take the singular "paiement", as French does, and 2
// takes "paiements".
void TestCashierBackOfficeHtml::counter_data()
{
    // QFETCH looks columns up by name and type, so these must match the variables in counter().
    QTest::addColumn<int>("attempts");
    QTest::addColumn<QString>("label");
    QTest::addRow("none") << 0 << "paiement à vérifier";
    QTest::addRow("one") << 1 << "paiement à vérifier";
    QTest::addRow("two") << 2 << "paiements à vérifier";
}

void TestCashierBackOfficeHtml::counter()
{
    QFETCH(int, attempts);
    QFETCH(QString, label);
    QList<PaymentAttemptDetails> list;
    // Ids start at 1, which gives each card a different id; with 0 attempts the list stays empty.
    for (int i = 1; i <= attempts; ++i)
        list << attempt(i, QStringLiteral("manual"), QStringLiteral("accepted"));

    const QString html = cashierBackOfficeHtml(QStringLiteral("tok"), 0, list);

    QVERIFY(looksSound(html));
    // Number and label are searched as one fragment, so the row "two" needs "2" directly followed
    // by "paiements à vérifier".
    QVERIFY(html.contains(
        QStringLiteral("<div class=\"stat\"><strong>%1</strong><span>%2</span></div>").arg(attempts).arg(label)));
    QCOMPARE(count(html, QStringLiteral("<article class=\"attempt-card\">")), attempts);
    // Comparing with attempts == 0 checks both directions: the notice must be there for an empty
    // list and gone as soon as there is one card.
    QCOMPARE(html.contains(QStringLiteral("<div class=\"empty\">Aucun paiement en attente. Les références saisies par "
                                          "les clients apparaîtront ici.</div>")),
        attempts == 0);
    // The page carries its one script whether or not there are cards.
    QCOMPARE(scripts(html).size(), 1);
}

void TestCashierBackOfficeHtml::modeLabels_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("label");
    QTest::addRow("manual") << "manual"
                            << "Paiement manuel";
    QTest::addRow("mvola") << "papi_mvola"
                           << "Papi MVOLA";
    QTest::addRow("orange") << "papi_orange_money"
                            << "Papi ORANGE_MONEY";
    QTest::addRow("airtel") << "papi_airtel_money"
                            << "Papi AIRTEL_MONEY";
    QTest::addRow("demo") << "demo"
                          << "Demo local";
    // A provider the page doesn't know gets the same label as "demo"; this row pins that fallback.
    QTest::addRow("anything else") << "papi_other"
                                   << "Demo local";
}

void TestCashierBackOfficeHtml::modeLabels()
{
    QFETCH(QString, provider);
    QFETCH(QString, label);
    const QString html = cashierBackOfficeHtml(QStringLiteral("tok"), 0, {attempt(1, provider, "accepted")});
    // The closing tag is part of the search, so a label with extra text after it fails.
    QVERIFY(html.contains(QStringLiteral("<strong>Mode</strong><span>") + label + "</span>"));
}

void TestCashierBackOfficeHtml::attemptCard()
{
    // One attempt has neither references nor an expiry and the other has all three, so both the
    // "-" placeholders and the filled fields are covered on one page.
    PaymentAttemptDetails bare = attempt(31, QStringLiteral("demo"), QStringLiteral("accepted"));
    // The figures agree with each other: 1.5 x 2000 is 3000 and 2 x 500 is 1000, together the 4000
    // set as the amount.
    bare.items = {{QStringLiteral("Riz"), 1.5, 2000, 3000}, {QStringLiteral("Eau"), 2, 500, 1000}};
    bare.amount = 4000;
    PaymentAttemptDetails complete = attempt(32, QStringLiteral("manual"), QStringLiteral("accepted"));
    complete.customerPaymentReference = QStringLiteral("OM1");
    complete.providerReference = QStringLiteral("PAY-1");
    complete.expiresAt = QDateTime(QDate(2026, 3, 14), QTime(12, 35));

    const QString html = cashierBackOfficeHtml(QStringLiteral("tok"), 3, {bare, complete});

    QVERIFY(html.contains(QStringLiteral("<h3>Salle 1</h3><div>14/03/2026 12:30</div></div>"
                                         "<div class=\"pill\">Paiement à confirmer</div>")));
    // One unbroken fragment, so it also fixes the order of the four fields. "Demo local" ties it
    // to the first attempt, as the second is a manual payment.
    QVERIFY(html.contains(QStringLiteral("<strong>Référence client</strong><span>-</span></div>"
                                         "<div class=\"meta-card\"><strong>Référence interne</strong><span>-</span>"
                                         "</div><div class=\"meta-card\"><strong>Mode</strong><span>Demo local</span>"
                                         "</div><div class=\"meta-card\"><strong>Expire le</strong><span>-</span>")));
    QVERIFY(html.contains(QStringLiteral("<strong>Référence client</strong><span>OM1</span>")));
    QVERIFY(html.contains(QStringLiteral("<strong>Référence interne</strong><span>PAY-1</span>")));
    QVERIFY(html.contains(QStringLiteral("<strong>Expire le</strong><span>14/03/2026 12:35</span>")));
    // A fractional quantity is written with two decimals (1.5 becomes 1.50) and a whole one
    // without any (2). The amounts go through formatMoney(), so the money format itself isn't
    // pinned here.
    QVERIFY(html.contains(QStringLiteral("<div class=\"item\"><span>Riz x 1.50</span><span>") + formatMoney(3000)));
    QVERIFY(html.contains(QStringLiteral("<div class=\"item\"><span>Eau x 2</span><span>") + formatMoney(1000)));
    QVERIFY(html.contains(QStringLiteral("<div class=\"total\">Total<strong>") + formatMoney(4000) + "</strong>"));
    // Confirming and refusing are two separate POST forms, each with the attempt's id in its path
    // and the access token in its query.
    QVERIFY(html.contains(QStringLiteral("<form method=\"post\" action=\"/cashier/attempts/31/confirm?token=tok\">"
                                         "<button type=\"submit\" class=\"confirm\">Confirmer</button></form>"
                                         "<form method=\"post\" action=\"/cashier/attempts/31/refuse?token=tok\">"
                                         "<button type=\"submit\" class=\"refuse\">Refuser</button></form>")));
    QVERIFY(html.contains(QStringLiteral("/cashier/attempts/32/confirm?token=tok")));
    // Given order is kept.
    QVERIFY(html.indexOf(QStringLiteral("/attempts/31/")) < html.indexOf(QStringLiteral("/attempts/32/")));
}

// A confirmation that would sell more than the shelf holds is said on the line of the product short of
// stock, before the cashier presses "Confirmer"; the buttons stay as they are.
void TestCashierBackOfficeHtml::stockShortfallWarnsOnItsLine()
{
    // The underscore is needed because short is a C++ keyword.
    PaymentAttemptDetails short_ = attempt(41, QStringLiteral("manual"), QStringLiteral("accepted"));
    // The last value of each item is the quantity short of stock: 2 gives "2 manquant(s)", 0 gives
    // no warning and 0.5 gives "0.50 manquant(s)".
    short_.items = {{QStringLiteral("Riz"), 3, 2000, 6000, 1, 2}, {QStringLiteral("Eau"), 2, 500, 1000, 2, 0},
        {QStringLiteral("Jus"), 2, 1500, 3000, 3, 0.5}};
    PaymentAttemptDetails enough = attempt(42, QStringLiteral("manual"), QStringLiteral("accepted"));

    const QString html = cashierBackOfficeHtml(QStringLiteral("tok"), 3, {short_, enough});

    // The fragment runs from the line of "Riz" to the start of "Eau", which proves that the
    // warning stands between them and belongs to the first.
    QVERIFY(html.contains(QStringLiteral("<div class=\"item\"><span>Riz x 3</span><span>") + formatMoney(6000)
        + QStringLiteral("</span></div><div class=\"stock-warning\" role=\"note\">Stock insuffisant : 2 manquant(s)"
                         "</div><div class=\"item\"><span>Eau x 2</span>")));
    QVERIFY(html.contains(QStringLiteral("<span>Jus x 2</span><span>") + formatMoney(3000)
        + QStringLiteral("</span></div><div class=\"stock-warning\" role=\"note\">Stock insuffisant : 0.50 "
                         "manquant(s)</div>")));
    // Four items are on the page, three on the first card and one on the second, and two of them
    // are short.
    QCOMPARE(count(html, QStringLiteral("Stock insuffisant")), 2);
    // Only the first card is short.
    QVERIFY(html.lastIndexOf(QStringLiteral("Stock insuffisant")) < html.indexOf(QStringLiteral("/attempts/42/")));
    QVERIFY(html.contains(QStringLiteral("/cashier/attempts/41/confirm?token=tok\"><button type=\"submit\" "
                                         "class=\"confirm\">Confirmer</button>")));
}

void TestCashierBackOfficeHtml::anExpiredReservationIsMarked()
{
    PaymentAttemptDetails expired = attempt(51, QStringLiteral("manual"), QStringLiteral("accepted"));
    expired.reservationExpired = true;
    const PaymentAttemptDetails held = attempt(52, QStringLiteral("manual"), QStringLiteral("accepted"));
    const QString html = cashierBackOfficeHtml(QStringLiteral("tok"), 0, {expired, held});
    // Exactly one flag, found before the first address of attempt 52, means that it stands on the
    // card of attempt 51.
    QCOMPARE(html.count(QStringLiteral("class=\"expired-flag\"")), 1);
    // The apostrophe is expected as an entity, while the accents and the dash stay as they are.
    QVERIFY(html.contains(QStringLiteral("Réservation expirée — le stock n&#39;est plus réservé")));
    QVERIFY(html.indexOf(QStringLiteral("expired-flag")) < html.indexOf(QStringLiteral("/cashier/attempts/52/")));
}

void TestCashierBackOfficeHtml::aPaymentAfterRefusalOffersOrderOrRefund()
{
    // Late payments go in a list of their own, the last argument, and the list of ordinary
    // attempts is left empty. The counter must still show 1, so these payments count as work to
    // do.
    PaymentAttemptDetails late = attempt(61, QStringLiteral("papi_mvola"), QStringLiteral("accepted"));
    late.amount = 12500;
    late.cashierStatus = QStringLiteral("paid_after_refusal");
    late.customerPaymentReference = QStringLiteral("TX-9");
    const QString html = cashierBackOfficeHtml(QStringLiteral("tok"), 0, {}, {}, {late});
    QVERIFY(html.contains(QStringLiteral("<strong>1</strong><span>paiement à vérifier")));
    // The amount is trimmed because a comma follows it directly. This sentence names the provider
    // "MVola", unlike the "Papi MVOLA" of the ordinary cards. On failure the whole page is
    // printed.
    QVERIFY2(html.contains(QStringLiteral("Payé après refus — ") + formatMoney(12500).trimmed()
                 + QStringLiteral(", MVola, réf. TX-9")),
        qPrintable(html));
    QVERIFY(
        html.contains(QStringLiteral("action=\"/cashier/attempts/61/create-order?token=tok\"><button type=\"submit\" "
                                     "class=\"confirm\">Créer la commande</button>")));
    QVERIFY(html.contains(QStringLiteral("action=\"/cashier/attempts/61/refund?token=tok\"><button type=\"submit\" "
                                         "class=\"refuse\">À rembourser</button>")));
    // The ordinary actions must not be offered beside the two new ones for the same attempt.
    QVERIFY(!html.contains(QStringLiteral("/cashier/attempts/61/confirm")));
    QVERIFY(!html.contains(QStringLiteral("/cashier/attempts/61/refuse")));
}

void TestCashierBackOfficeHtml::tokenShownEscapedAndCarriedEncoded()
{
    // The space, the ampersand and the apostrophe each need different treatment depending on where
    // the token is written: as text, in an address or in a script.
    const QString html = cashierBackOfficeHtml(
        QStringLiteral("a b&c'"), 17, {attempt(4, QStringLiteral("manual"), QStringLiteral("accepted"))});
    QVERIFY(html.contains(QStringLiteral("<div class=\"token\">Accès caisse: a b&amp;c&#39;</div>")));
    // In an address the space becomes %20 and the ampersand %26, since a raw one would end the
    // token parameter. The apostrophe may stay, as the attribute is in double quotes.
    QVERIFY(html.contains(QStringLiteral("<a href=\"/cashier/refresh?token=a%20b%26c'\">Rafraîchir maintenant</a>")));
    QVERIFY(html.contains(QStringLiteral("action=\"/cashier/attempts/4/confirm?token=a%20b%26c'\"")));
    QVERIFY(html.contains(QStringLiteral("action=\"/cashier/attempts/4/refuse?token=a%20b%26c'\"")));
    const QString script = scripts(html).value(0);
    QVERIFY(script.contains(QStringLiteral("var revision = 17;")));
    // Here the address sits in a single-quoted script string, so the apostrophe needs a backslash,
    // written as two in this C++ literal. The address ends in "since=", ready for a value to be
    // appended.
    QVERIFY(script.contains(QStringLiteral("var updatesAddress = '/cashier/updates?token=a%20b%26c\\'&since=';")));
    // Both delays, in milliseconds, are matched as literal text, so a new timing in the page has
    // to be repeated here.
    QVERIFY(script.contains(QStringLiteral("}, 2500);")));
    QVERIFY(script.contains(QStringLiteral("setTimeout(reload, 12000);")));
    QVERIFY(html.indexOf(QStringLiteral("<script>")) < html.indexOf(QStringLiteral("</main>")));
}

void TestCashierBackOfficeHtml::hostileNamesAreEscaped()
{
    // The same hostile text goes into the table name, both references, the product name and,
    // below, the token, so each place has to do its own escaping.
    PaymentAttemptDetails a = attempt(4, QStringLiteral("manual"), QStringLiteral("accepted"));
    a.tableName = kHostile;
    a.customerPaymentReference = kHostile;
    a.providerReference = kHostile;
    a.items = {{kHostile, 1, 10, 10}};
    const QString html = cashierBackOfficeHtml(kHostile, 0, {a});

    // A raw copy would fail here twice over: looksSound() rejects "<x>", and the stray "</script>"
    // would upset the balance of script tags.
    QVERIFY(looksSound(html));
    QVERIFY(html.contains(QStringLiteral("<h3>") + kHostileEscaped + "</h3>"));
    QVERIFY(html.contains(QStringLiteral("<strong>Référence client</strong><span>") + kHostileEscaped + "</span>"));
    QVERIFY(html.contains(QStringLiteral("<strong>Référence interne</strong><span>") + kHostileEscaped + "</span>"));
    QVERIFY(html.contains(QStringLiteral("<div class=\"item\"><span>") + kHostileEscaped + " x 1</span>"));
    QVERIFY(html.contains(QStringLiteral("Accès caisse: ") + kHostileEscaped + "</div>"));
    QCOMPARE(scripts(html).size(), 1);
}

void TestCashierBackOfficeHtml::refusedTokenPage()
{
    // The error page takes its message as an argument, which must be escaped like any other text.
    const QString html = cashierBackOfficeErrorHtml(kHostile);
    QVERIFY(looksSound(html));
    QVERIFY(html.contains(QStringLiteral("<title>servora - Caisse indisponible</title>")));
    // The line break between heading and paragraph is part of the expected markup.
    QVERIFY(html.contains(QStringLiteral("<h1>Accès refusé</h1>\n<p>") + kHostileEscaped + "</p>"));
    // Without a script this page can't poll for updates as the cashier's page does.
    QVERIFY(scripts(html).isEmpty());
}

// The tests only handle strings, so a QCoreApplication is enough and no display is needed. The moc
// file is included after the class because a Q_OBJECT class defined in a .cpp file needs its
// meta-object code in the same file.
QTEST_GUILESS_MAIN(TestCashierBackOfficeHtml)
#include "tst_cashier_back_office_html.moc"
