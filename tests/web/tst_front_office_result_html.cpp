/*
 * Checks the receipt page that frontOfficeResultHtml builds after a checkout from a payment
 * attempt, a checkout result, a table and an order. Attempt and order are optional, so much of the
 * testing is about which source wins when several are present and what the page falls back on when
 * one is missing. The decision table compares state, texts and optional parts for typical
 * combinations; the other tests look closer at references, order lines, polling, redirection and
 * the tracking link. Scripts are picked out by a piece of their text and read as strings, without
 * being run.
 */
#include "web/front_office/front_office_result_html.h"

#include "common/formats.h"
#include "web/html_page.h"
#include "web/page_fixtures.h"

#include <QtTest>

using namespace pages;

namespace {

// Groups the inputs that vary from row to row so that one data column can carry them; the table is
// passed separately. An empty details means that no attempt is known, and an empty order that none
// has been confirmed.
struct ResultInputs {
    std::optional<PaymentAttemptDetails> details;
    CheckoutResult result;
    std::optional<OrderDetails> order;
};

// Sets status and message and leaves the other fields at their defaults. A test that needs a
// provider reference, an attempt token or one of the two flags sets it afterwards.
CheckoutResult checkoutResult(const QString &status, const QString &message = QStringLiteral("Message du service."))
{
    CheckoutResult r;
    r.status = status;
    r.message = message;
    return r;
}

// Builds an attempt that is still processing, with the provider reference chosen by the caller
// because it decides whether the page polls: PAY-3 starts polling, a blank string does not.
PaymentAttemptDetails papiProcessing(std::optional<QString> reference)
{
    PaymentAttemptDetails a = attempt(3, QStringLiteral("papi_mvola"), QStringLiteral("processing"));
    a.providerReference = reference;
    return a;
}

// The page can hold several scripts, for polling, redirection and the last order, so tests select
// them by a text they contain. An empty list means that no script matches, which lets callers
// check for absence as well as for an exact count.
QStringList scriptsContaining(const QString &html, const QString &text)
{
    QStringList found;
    for (const QString &script : scripts(html))
        if (script.contains(text))
            found << script;
    return found;
}

} // namespace

// Makes the struct a type that QVariant can hold, which addColumn and QFETCH rely on. The macro
// specializes a Qt template, so it has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(ResultInputs)

class TestFrontOfficeResultHtml : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decisionTable_data();
    void decisionTable();
    void paymentStatusLabels_data();
    void paymentStatusLabels();
    void shownPaymentReference_data();
    void shownPaymentReference();
    void orderLinesWinOverAttemptLines();
    void pollingAddressesStayInsideTheirStrings();
    void autoRedirectShowsNoticeAndLeaves();
    void hostileValuesAreEscaped();
    void aKnownAttemptLinksToItsTrackingPage_data();
    void aKnownAttemptLinksToItsTrackingPage();
};

// A row gives the inputs, then the expected panel state, four texts and three flags for the
// reference form, the polling hint and the polling script. Hint and script go together in all
// rows: a page that says it is checking must also be checking. When adding a row, keep the values
// in the order of the columns, since Qt Test matches them by position and type.
void TestFrontOfficeResultHtml::decisionTable_data()
{
    QTest::addColumn<ResultInputs>("inputs");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("orderState");
    QTest::addColumn<QString>("paymentLabel");
    QTest::addColumn<bool>("referenceForm");
    QTest::addColumn<bool>("pollingHint");
    QTest::addColumn<bool>("pollingScript");

    const PaymentAttemptDetails demoAccepted = attempt(1, QStringLiteral("demo"), QStringLiteral("accepted"));
    // The first two rows make sense only if this attempt really asks for a reference. If the
    // fixture stops doing so, the data function ends here, before a row is added, instead of
    // producing confusing failures later.
    QVERIFY(demoAccepted.needsManualReference());
    PaymentAttemptDetails cashWithReference = attempt(2, QStringLiteral("manual"), QStringLiteral("accepted"));
    cashWithReference.customerPaymentReference = QStringLiteral("OM123");
    // Differs from the attempt above only in having no customer reference set here, and the two
    // matching rows differ only in the subtitle.
    PaymentAttemptDetails cashWithoutReference = attempt(2, QStringLiteral("manual"), QStringLiteral("accepted"));
    const PaymentAttemptDetails refused = attempt(4, QStringLiteral("papi_mvola"), QStringLiteral("refused"));
    CheckoutResult processingWithLinks = checkoutResult(QStringLiteral("processing"), QStringLiteral("En attente."));
    processingWithLinks.providerReference = QStringLiteral("PAY-9");
    processingWithLinks.attemptToken = QStringLiteral("tok-9");
    CheckoutResult waitingOnly = checkoutResult(QStringLiteral("accepted"));
    waitingOnly.waitingForCashierApproval = true;
    CheckoutResult needsReferenceOnly = checkoutResult(QStringLiteral("accepted"));
    needsReferenceOnly.needsManualReference = true;

    const QString confirmed = QStringLiteral("Votre commande a bien ete enregistree et part en preparation.");
    const QString giveReference
        = QStringLiteral("Renseignez la référence visible après votre paiement pour permettre à "
                         "la caisse de vérifier la transaction.");
    const QString cashierMust
        = QStringLiteral("La caisse doit maintenant confirmer le paiement avant envoi au service.");

    // On its own this attempt would ask for a reference, as the next row shows. Adding an order
    // must switch the page to success and remove the form.
    QTest::addRow("an order wins even over a missing reference")
        << ResultInputs {demoAccepted, checkoutResult(QStringLiteral("accepted")), order(12, QStringLiteral("Salle 1"))}
        << "success"
        << "Commande confirmée" << confirmed << "Envoyée au service"
        << "Paiement accepté" << false << false << false;
    // The payment is accepted, yet the page stays pending because the reference is still owed. The
    // form can be shown since the attempt supplies the token that is posted with it.
    QTest::addRow("demo accepted without reference")
        << ResultInputs {demoAccepted, checkoutResult(QStringLiteral("accepted")), {}} << "pending"
        << "Paiement accepté" << giveReference << "Référence à transmettre"
        << "Paiement accepté" << true << false << false;
    // The reference OM123 only adds a sentence in front of the cashier notice; state, title and
    // labels equal those of the next row.
    QTest::addRow("cash waiting with a reference")
        << ResultInputs {cashWithReference, checkoutResult(QStringLiteral("accepted")), {}} << "pending"
        << "En attente de validation caisse"
        << "Votre référence a été transmise. " + cashierMust << "Validation caisse en attente"
        << "Paiement accepté" << false << false << false;
    QTest::addRow("cash waiting without reference")
        << ResultInputs {cashWithoutReference, checkoutResult(QStringLiteral("accepted")), {}} << "pending"
        << "En attente de validation caisse" << cashierMust << "Validation caisse en attente"
        << "Paiement accepté" << false << false << false;
    QTest::addRow("papi processing with a payment reference") << ResultInputs {papiProcessing(QStringLiteral("PAY-3")),
        checkoutResult(QStringLiteral("processing"), QStringLiteral("Lien envoyé.")), {}}
                                                              << "pending"
                                                              << "Paiement en cours de vérification"
                                                              << "Lien envoyé."
                                                              << "Vérification Papi en attente"
                                                              << "Paiement en cours" << false << true << true;
    // A reference made of two spaces counts as none. The texts remain those of a payment in
    // progress, but there is nothing to ask the status address about, so hint and script are both
    // left out.
    QTest::addRow("papi processing without a payment reference") << ResultInputs {papiProcessing(QStringLiteral("  ")),
        checkoutResult(QStringLiteral("processing"), QStringLiteral("Lien envoyé.")), {}}
                                                                 << "pending"
                                                                 << "Paiement en cours de vérification"
                                                                 << "Lien envoyé."
                                                                 << "Vérification Papi en attente"
                                                                 << "Paiement en cours" << false << false << false;
    // No attempt is passed here, so the reference PAY-9 and the token tok-9 come from the checkout
    // result, and they are enough for the page to poll.
    QTest::addRow("processing known from the result alone") << ResultInputs {{}, processingWithLinks, {}} << "pending"
                                                            << "Paiement en cours de vérification"
                                                            << "En attente."
                                                            << "Vérification Papi en attente"
                                                            << "Paiement en cours" << false << true << true;
    // A failed payment shows the service's message as subtitle, as the processing rows do. The
    // accepted rows use fixed sentences instead and ignore the message.
    QTest::addRow("refused") << ResultInputs {refused,
        checkoutResult(QStringLiteral("refused"), QStringLiteral("Paiement refusé.")), {}}
                             << "failure"
                             << "Commande non finalisee"
                             << "Paiement refusé."
                             << "Non confirmée"
                             << "Paiement refusé" << false << false << false;
    // The flag on the result must lead to the same page as a cash attempt without a reference, so
    // the expected values are identical.
    QTest::addRow("waiting known from the result alone")
        << ResultInputs {{}, waitingOnly, {}} << "pending"
        << "En attente de validation caisse" << cashierMust << "Validation caisse en attente"
        << "Paiement accepté" << false << false << false;
    // The texts still ask for the reference, but no form is shown: it would have to post
    // payment_attempt_token, and there is no attempt to take it from.
    QTest::addRow("reference needed but no attempt to attach it to")
        << ResultInputs {{}, needsReferenceOnly, {}} << "pending"
        << "Paiement accepté" << giveReference << "Référence à transmettre"
        << "Paiement accepté" << false << false << false;
}

void TestFrontOfficeResultHtml::decisionTable()
{
    QFETCH(ResultInputs, inputs);
    QFETCH(QString, state);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, orderState);
    QFETCH(QString, paymentLabel);
    QFETCH(bool, referenceForm);
    QFETCH(bool, pollingHint);
    QFETCH(bool, pollingScript);

    const QString html = frontOfficeResultHtml(inputs.details, inputs.result, table(), inputs.order);

    QVERIFY(looksSound(html));
    QVERIFY(html.contains(QStringLiteral("<title>servora - Reçu</title>")));
    QVERIFY(html.contains(QStringLiteral("<main class=\"receipt-shell\">\n<section class=\"panel ") + state + "\">"));
    QCOMPARE(elementText(html, QStringLiteral("<h1 id=\"result-title\">"), QStringLiteral("</h1>")), title);
    // The subtitle may be the service's message, which the page escapes, so the expected text goes
    // through the same escaping before the comparison.
    QCOMPARE(
        elementText(html, QStringLiteral("<p id=\"result-subtitle\">"), QStringLiteral("</p>")), escapeHtml(subtitle));
    QCOMPARE(
        elementText(html, QStringLiteral("<span id=\"order-state-value\">"), QStringLiteral("</span>")), orderState);
    QCOMPARE(elementText(html, QStringLiteral("<span id=\"payment-status-value\">"), QStringLiteral("</span>")),
        paymentLabel);
    QCOMPARE(html.contains(QStringLiteral("class=\"reference-form\"")), referenceForm);
    QCOMPARE(html.contains(QStringLiteral("id=\"payment-polling-hint\"")), pollingHint);
    // Polling is checked by the status address in the page and by the timer in exactly one script.
    // When the row expects no polling, both must be gone.
    QCOMPARE(html.contains(QStringLiteral("/order/payment/status?reference=")), pollingScript);
    QCOMPARE(scriptsContaining(html, QStringLiteral("setInterval(poll, 5000)")).size(), pollingScript ? 1 : 0);
    // The order block must follow the presence of an order, whatever the payment status says.
    QCOMPARE(html.contains(QStringLiteral("<strong>Commande</strong>")), inputs.order.has_value());
    if (referenceForm) {
        QVERIFY(html.contains(QStringLiteral("action=\"/order/payment/reference?table=tok-1\"")));
        // Reading through details relies on the rows: those that expect the form also pass an
        // attempt. A new row with the form but without an attempt would dereference an empty
        // optional here.
        QVERIFY(html.contains(QStringLiteral("<input type=\"hidden\" name=\"payment_attempt_token\" value=\"")
            + inputs.details->attemptToken + "\">"));
        QVERIFY(html.contains(QStringLiteral("placeholder=\"Ex: OM12345678\" required>")));
    }
    // The way back to the menu is expected in all rows, whether the outcome is success, pending or
    // failure, and it keeps the table token.
    QVERIFY(html.contains(QStringLiteral("<a class=\"button\" href=\"/order?table=tok-1\">Revenir au menu</a>")));
}

void TestFrontOfficeResultHtml::paymentStatusLabels_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("label");
    QTest::addRow("accepted") << "accepted"
                              << "Paiement accepté";
    QTest::addRow("refused") << "refused"
                             << "Paiement refusé";
    QTest::addRow("expired") << "expired"
                             << "Paiement expiré";
    QTest::addRow("technical error") << "technical_error"
                                     << "Erreur technique";
    QTest::addRow("processing") << "processing"
                                << "Paiement en cours";
    // A status without a label of its own is shown as received, so it has to be escaped like other
    // outside text.
    QTest::addRow("anything else, escaped") << "odd<status>"
                                            << "odd&lt;status&gt;";
}

void TestFrontOfficeResultHtml::paymentStatusLabels()
{
    QFETCH(QString, status);
    QFETCH(QString, label);
    // With no attempt and no order passed, the label can come only from the status of the checkout
    // result.
    const QString html = frontOfficeResultHtml(std::nullopt, checkoutResult(status), table());
    QCOMPARE(elementText(html, QStringLiteral("<span id=\"payment-status-value\">"), QStringLiteral("</span>")), label);
}

void TestFrontOfficeResultHtml::shownPaymentReference_data()
{
    QTest::addColumn<std::optional<QString>>("customer");
    QTest::addColumn<std::optional<QString>>("orderReference");
    QTest::addColumn<std::optional<QString>>("resultProvider");
    QTest::addColumn<std::optional<QString>>("detailsProvider");
    QTest::addColumn<QString>("shown");

    // Columns are typed as std::optional<QString>, and Qt Test rejects a value of another type. A
    // bare std::nullopt would not match, which is why the empty case has a typed variable and the
    // filled values are wrapped explicitly.
    const std::optional<QString> none;
    // From row to row the previous winner is removed and the rest stay, so the next source in line
    // must take over. The distinct values OM1, ORD, RES and DET show which one was used.
    QTest::addRow("customer reference first")
        << std::optional<QString>("OM1") << std::optional<QString>("ORD") << std::optional<QString>("RES")
        << std::optional<QString>("DET") << "OM1";
    QTest::addRow("then the order's") << none << std::optional<QString>("ORD") << std::optional<QString>("RES")
                                      << std::optional<QString>("DET") << "ORD";
    QTest::addRow("then the result's") << none << none << std::optional<QString>("RES") << std::optional<QString>("DET")
                                       << "RES";
    QTest::addRow("then the attempt's provider reference")
        << none << none << none << std::optional<QString>("DET") << "DET";
    QTest::addRow("a dash when none") << none << none << none << none << "-";
}

void TestFrontOfficeResultHtml::shownPaymentReference()
{
    QFETCH(std::optional<QString>, customer);
    QFETCH(std::optional<QString>, orderReference);
    QFETCH(std::optional<QString>, resultProvider);
    QFETCH(std::optional<QString>, detailsProvider);
    QFETCH(QString, shown);

    PaymentAttemptDetails details = attempt(1, QStringLiteral("manual"), QStringLiteral("accepted"));
    details.customerPaymentReference = customer;
    details.providerReference = detailsProvider;
    CheckoutResult result = checkoutResult(QStringLiteral("accepted"));
    result.providerReference = resultProvider;
    OrderDetails o = order(5, QStringLiteral("Salle 1"));
    o.paymentReference = orderReference;

    const QString html = frontOfficeResultHtml(details, result, table(), o);
    QVERIFY(html.contains(QStringLiteral("<strong>Référence paiement</strong>") + shown + "</div>"));
    // The internal reference line is independent of that choice: it shows the attempt's provider
    // reference whenever there is one, even if the customer's reference won the payment line.
    QCOMPARE(html.contains(QStringLiteral("<strong>Référence interne</strong>DET</div>")), detailsProvider.has_value());
}

void TestFrontOfficeResultHtml::orderLinesWinOverAttemptLines()
{
    PaymentAttemptDetails details = attempt(1, QStringLiteral("manual"), QStringLiteral("accepted"));
    details.items = {{QStringLiteral("Ligne tentative"), 1, 100, 100}};
    details.amount = 100;
    // The order's lines add up to 3000 + 1000 = 4000, far from the attempt's 100, so the total
    // reveals which source was used. The quantity 1.5 also checks that fractions are written with
    // two decimals, as 1.50.
    OrderDetails o = order(9, QStringLiteral("Salle 1"),
        {{QStringLiteral("Ligne commande"), 1.5, 2000, 3000}, {QStringLiteral("Eau"), 2, 500, 1000}});
    o.receiptNumber = QStringLiteral("RCP-1");

    const QString withOrder = frontOfficeResultHtml(details, checkoutResult(QStringLiteral("accepted")), table(), o);
    QVERIFY(withOrder.contains(QStringLiteral("<strong>Ligne commande</strong><br><span>1.50 x ") + formatMoney(2000)));
    QVERIFY(!withOrder.contains(QStringLiteral("Ligne tentative")));
    QVERIFY(withOrder.contains(QStringLiteral("<div class=\"total\">Total<strong>") + formatMoney(4000)));
    QVERIFY(withOrder.contains(QStringLiteral("<strong>Commande</strong>CMD-9</div>")));
    QVERIFY(withOrder.contains(QStringLiteral("<strong>Reçu</strong>RCP-1</div>")));

    // The same attempt without an order: its own lines and its amount of 100 must now appear, so
    // they serve as the fallback.
    const QString attemptOnly = frontOfficeResultHtml(details, checkoutResult(QStringLiteral("accepted")), table());
    QVERIFY(attemptOnly.contains(QStringLiteral("<strong>Ligne tentative</strong>")));
    QVERIFY(attemptOnly.contains(QStringLiteral("<div class=\"total\">Total<strong>") + formatMoney(100)));

    // Emptying the lines must remove the total as well, although details.amount is still 100. A
    // total with no lines above it is not shown.
    details.items.clear();
    const QString noLines = frontOfficeResultHtml(details, checkoutResult(QStringLiteral("accepted")), table());
    QVERIFY(!noLines.contains(QStringLiteral("class=\"items\"")));
    QVERIFY(!noLines.contains(QStringLiteral("class=\"total\"")));
    QVERIFY(!frontOfficeResultHtml(std::nullopt, checkoutResult(QStringLiteral("refused")), table())
                 .contains(QStringLiteral("class=\"items\"")));
}

void TestFrontOfficeResultHtml::pollingAddressesStayInsideTheirStrings()
{
    PaymentAttemptDetails details = papiProcessing(QStringLiteral(" PAY-1'x y "));
    details.attemptToken = QStringLiteral("T&1'\\");
    const QString html = frontOfficeResultHtml(details, checkoutResult(QStringLiteral("processing")), table());

    QVERIFY(looksSound(html));
    const QStringList found = scriptsContaining(html, QStringLiteral("statusAddress"));
    QCOMPARE(found.size(), 1);
    const QString script = found.first();
    // Trimmed, query-encoded (the apostrophe survives encoding), then escaped for a single-quoted string.
    QVERIFY(script.contains(QStringLiteral("'/order/payment/status?reference=PAY-1\\'x%20y'")));
    // Encoding gives T%261'%5C first; the apostrophe then gets a backslash, giving T%261\\'%5C.
    // Without that second step the quote would end the string and break the whole script.
    QVERIFY(script.contains(QStringLiteral("'/order/payment/success?attempt=T%261\\'%5C'")));
    QVERIFY(script.contains(QStringLiteral("'/order/payment/failure?attempt=T%261\\'%5C'")));
    QVERIFY(script.contains(QStringLiteral("setInterval(poll, 5000)")));
    QVERIFY(script.contains(QStringLiteral("'Accept': 'application/json'")));
    // no-store keeps the browser from answering a poll out of its cache, which could hide a status
    // change.
    QVERIFY(script.contains(QStringLiteral("cache: 'no-store'")));
    // replace() leaves no history entry for the waiting page, so the Back button doesn't return
    // the customer to a page that polls again.
    QVERIFY(script.contains(QStringLiteral("window.location.replace(address)")));
    QVERIFY(script.contains(QStringLiteral("}, 600);")));
    QVERIFY(html.contains(QStringLiteral(
        "<p id=\"payment-polling-hint\" class=\"polling-hint\">Vérification automatique du webhook toutes les 5 "
        "secondes.</p>")));
}

void TestFrontOfficeResultHtml::autoRedirectShowsNoticeAndLeaves()
{
    const PaymentAttemptDetails details = attempt(2, QStringLiteral("manual"), QStringLiteral("accepted"));
    // std::nullopt holds the place of the order so that the last two arguments can be given: the
    // address to go to and the notice to show meanwhile.
    const QString html = frontOfficeResultHtml(details, checkoutResult(QStringLiteral("accepted")), table(),
        std::nullopt, QStringLiteral("/order?table=a'b</script>"), QStringLiteral("Retour <automatique>..."));
    QVERIFY(looksSound(html));
    // The notice is expected twice, once in the panel and once in the overlay, and escaped in
    // both.
    QCOMPARE(count(html, QStringLiteral("<p>Retour &lt;automatique&gt;...</p>")), 2);
    QVERIFY(html.contains(QStringLiteral("<div class=\"redirect-modal-backdrop\"><section class=\"redirect-modal\" "
                                         "role=\"dialog\" aria-modal=\"true\" aria-labelledby=\"confirmation-title\">"
                                         "<h2 id=\"confirmation-title\">Commande transmise</h2>")));
    const QStringList found = scriptsContaining(html, QStringLiteral("window.location.href"));
    QCOMPARE(found.size(), 1);
    // HTML entities are not decoded inside a script, so the address needs JavaScript escaping
    // instead: ' becomes \\' and < becomes \\x3C. A literal </script> would end the element in the
    // middle of the string.
    QVERIFY(found.first().contains(QStringLiteral("'/order?table=a\\'b\\x3C/script>'")));
    QVERIFY(found.first().contains(QStringLiteral("2200")));
    // The notice comes before the back link, the overlay after the panel.
    QVERIFY(html.indexOf(QStringLiteral("<p>Retour")) < html.indexOf(QStringLiteral("Revenir au menu")));
    QVERIFY(html.indexOf(QStringLiteral("</main>"))
        < html.indexOf(QStringLiteral("<div class=\"redirect-modal-backdrop\"")));

    const QString without = frontOfficeResultHtml(details, checkoutResult(QStringLiteral("accepted")), table());
    // The closing quote is left out on purpose of the match: this text finds both redirect-modal
    // and redirect-modal-backdrop, so one check covers the dialog and its background.
    QVERIFY(!without.contains(QStringLiteral("class=\"redirect-modal")));
    QVERIFY(scriptsContaining(without, QStringLiteral("window.location.href")).isEmpty());
}

void TestFrontOfficeResultHtml::hostileValuesAreEscaped()
{
    PaymentAttemptDetails details = attempt(1, QStringLiteral("demo"), QStringLiteral("accepted"));
    details.items = {{kHostile, 1, 100, 100}};
    details.attemptToken = kHostile;
    details.providerReference = kHostile;
    // The result says refused while the attempt says accepted. The reference form is still
    // expected below, so the attempt's state takes precedence when both are given.
    CheckoutResult result = checkoutResult(QStringLiteral("refused"), kHostile);
    const QString html = frontOfficeResultHtml(details, result, table(kHostile, QStringLiteral("t k'")));

    QVERIFY(looksSound(html));
    QVERIFY(html.contains(QStringLiteral("<div class=\"badge\">") + kHostileEscaped + "</div>"));
    QVERIFY(html.contains(QStringLiteral("<div class=\"item\"><div><strong>") + kHostileEscaped + "</strong>"));
    QVERIFY(html.contains(QStringLiteral("name=\"payment_attempt_token\" value=\"") + kHostileEscaped + "\">"));
    QVERIFY(html.contains(QStringLiteral("<strong>Référence interne</strong>") + kHostileEscaped + "</div>"));
    QVERIFY(html.contains(QStringLiteral("action=\"/order/payment/reference?table=t%20k'\"")));

    // The refused result is now the sole source, so its message becomes the subtitle and its
    // escaping can be checked.
    const QString failure = frontOfficeResultHtml(std::nullopt, result, table());
    QCOMPARE(
        elementText(failure, QStringLiteral("<p id=\"result-subtitle\">"), QStringLiteral("</p>")), kHostileEscaped);
}

void TestFrontOfficeResultHtml::aKnownAttemptLinksToItsTrackingPage_data()
{
    QTest::addColumn<ResultInputs>("inputs");
    QTest::addColumn<QString>("attemptToken"); // empty: no link
    PaymentAttemptDetails hostile = attempt(4, QStringLiteral("manual"), QStringLiteral("accepted"));
    hostile.attemptToken = QStringLiteral(" a&b'<c> ");
    CheckoutResult tokenOnly = checkoutResult(QStringLiteral("processing"));
    tokenOnly.attemptToken = QStringLiteral("attempt-1-2");
    // The expected token is the one that attempt() builds for id 2, so these rows have to change
    // along with that fixture.
    QTest::addRow("attempt read back") << ResultInputs {
        attempt(2, QStringLiteral("manual"), QStringLiteral("accepted")), checkoutResult(QStringLiteral("accepted")),
        {}} << "PAY-1700000000000-000002";
    QTest::addRow("order confirmed") << ResultInputs {attempt(
                                                          2, QStringLiteral("papi_mvola"), QStringLiteral("accepted")),
        checkoutResult(QStringLiteral("accepted")), order(5, QStringLiteral("Salle 1"))}
                                     << "PAY-1700000000000-000002";
    // No attempt is passed, so the link must fall back on the token carried by the checkout
    // result, here attempt-1-2.
    QTest::addRow("token from the result alone") << ResultInputs {{}, tokenOnly, {}} << "attempt-1-2";
    QTest::addRow("hostile token, trimmed")
        << ResultInputs {hostile, checkoutResult(QStringLiteral("accepted")), {}} << "a&b'<c>";
    // The checkout stopped before an attempt existed, so there is no token in the inputs and the
    // empty expected value tells the test to look for the absence of a link.
    QTest::addRow("refused before any attempt")
        << ResultInputs {{}, checkoutResult(QStringLiteral("refused"), QStringLiteral("La table est inactive.")), {}}
        << "";
}

void TestFrontOfficeResultHtml::aKnownAttemptLinksToItsTrackingPage()
{
    QFETCH(ResultInputs, inputs);
    QFETCH(QString, attemptToken);
    const QString html = frontOfficeResultHtml(
        inputs.details, inputs.result, table(QStringLiteral("Salle 1"), QStringLiteral("t'k")), inputs.order);
    QVERIFY(looksSound(html));
    const QStringList remember = scriptsContaining(html, QStringLiteral("servora.lastOrder."));
    // Both halves must be missing here: the visible link and the script that uses the
    // servora.lastOrder. key. Returning early keeps the checks below for rows that have a token.
    if (attemptToken.isEmpty()) {
        QVERIFY(!html.contains(QStringLiteral("Suivre ma commande")));
        QVERIFY(remember.isEmpty());
        return;
    }
    // The same trimmed token appears in two forms: a&b'<c> is query-encoded in href as
    // a%26b'%3Cc%3E and HTML-escaped in the data attribute. Both go to a single arg() call, which
    // fills the markers in one pass; with chained calls, percent sequences from the encoded token
    // could be taken for markers.
    QVERIFY2(html.contains(QStringLiteral("<a class=\"button secondary\" href=\"/order/track?attempt=%1\" "
                                          "data-order-attempt=\"%2\" data-table-token=\"t&#39;k\">Suivre ma "
                                          "commande</a>")
                               .arg(queryComponent(attemptToken), escapeHtml(attemptToken))),
        qPrintable(html));
    // One script and no more may handle the last order; its presence together with the link shows
    // that both depend on the same known token.
    QCOMPARE(remember.size(), 1);
    // The link comes after the way back to the menu, inside the panel's actions.
    QVERIFY(html.indexOf(QStringLiteral("Revenir au menu")) < html.indexOf(QStringLiteral("Suivre ma commande")));
}

QTEST_GUILESS_MAIN(TestFrontOfficeResultHtml)
#include "tst_front_office_result_html.moc"
