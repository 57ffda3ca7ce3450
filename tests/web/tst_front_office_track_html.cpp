/*
 * Checks the page on which a customer follows an order, built from an OrderProgress value that
 * pairs a payment state with a service state. A helper makes one progress per state, a data table
 * lists the panel, texts and step classes expected for it, and one test body renders and compares
 * them by reading the HTML back with regular expressions. Two further tests cover the data
 * attributes and script that the page needs to update itself, and the escaping of markup
 * characters in its values.
 */
#include "web/front_office/front_office_track_html.h"

#include "common/formats.h"
#include "web/page_fixtures.h"

#include <QtTest>

using namespace pages;

namespace {

using Payment = OrderProgress::Payment;
using Service = OrderProgress::Service;

// Fills only what goes with the payment state: an order number when confirmed, a message when
// refused or failed, neither while waiting. The table tests rely on those gaps to check that the
// matching elements are left out.
OrderProgress progress(Payment payment, Service service = Service::none, bool mobileMoney = false)
{
    OrderProgress p;
    p.attemptToken = QStringLiteral("attempt-1700000000000-123456");
    p.table = table();
    p.mobileMoney = mobileMoney;
    p.payment = payment;
    p.service = service;
    if (payment == Payment::confirmed)
        p.orderNumber = QStringLiteral("CMD-20260314-093000-123456-0001");
    if (payment == Payment::refused)
        p.message = QStringLiteral("Paiement refusé par la caisse.");
    if (payment == Payment::failed)
        p.message = QStringLiteral("Le paiement n’a pas pu aboutir.");
    return p;
}

// The class of each step, in order ("step", "step current", "step done", "step failed").
QStringList stepClasses(const QString &html)
{
    // The class must be the first attribute of the li, and only lowercase letters and spaces
    // match, so a step whose class held a digit or a hyphen would drop out of the list and make
    // the comparison fail.
    static const QRegularExpression pattern(QStringLiteral("<li class=\"([a-z ]+)\""));
    QStringList classes;
    // There is no increment in the loop header because next() both returns the match and moves the
    // iterator on.
    for (auto it = pattern.globalMatch(html); it.hasNext();)
        classes << it.next().captured(1);
    return classes;
}

QStringList stepLabels(const QString &html)
{
    // The label runs up to the next tag, so markup nested inside the span would make that label
    // vanish from the result. The text is taken as written in the HTML, without undoing entities.
    static const QRegularExpression pattern(QStringLiteral("<span class=\"step-label\">([^<]*)</span>"));
    QStringList labels;
    for (auto it = pattern.globalMatch(html); it.hasNext();)
        labels << it.next().captured(1);
    return labels;
}

} // namespace

// Lets the test table store an OrderProgress in a column and QFETCH read it back. It has to stand
// at global scope, outside the unnamed namespace, and before the first use of the type as a
// column.
Q_DECLARE_METATYPE(OrderProgress)

class TestFrontOfficeTrackHtml : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachStateShowsItsSteps_data();
    void eachStateShowsItsSteps();
    void thePageCarriesWhatItsScriptNeeds();
    void hostileValuesAreEscaped();
};

// Qt Test runs this before the test of the same name without _data, then runs that test once per
// row. Values are streamed in column order, and each column's name and type must match its QFETCH,
// so a new column needs a value in every row and a fetch in the test.
void TestFrontOfficeTrackHtml::eachStateShowsItsSteps_data()
{
    QTest::addColumn<OrderProgress>("progress");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QStringList>("steps");
    // Only the second step changes its wording, since it tells how the payment ended; the other
    // four labels are fixed in the test body.
    QTest::addColumn<QString>("secondLabel");
    // True for served, refused and failed, the states after which the page expects no further
    // change.
    QTest::addColumn<bool>("final");
    const QString sent = QStringLiteral("Commande envoyée");
    QTest::addRow("cash, waiting for the cashier")
        << progress(Payment::waiting) << "pending" << sent
        << "La caisse doit maintenant confirmer votre paiement avant l’envoi au service."
        << QStringList {"step done", "step current", "step", "step", "step"} << "Paiement confirmé" << false;
    // Differs from the cash row only in the subtitle: the mobile money flag alters neither the
    // panel nor the steps.
    QTest::addRow("mobile money being checked")
        << progress(Payment::waiting, Service::none, true) << "pending" << sent
        << "Votre paiement mobile money est en cours de vérification."
        << QStringList {"step done", "step current", "step", "step", "step"} << "Paiement confirmé" << false;
    QTest::addRow("confirmed, in preparation")
        << progress(Payment::confirmed, Service::pending) << "pending"
        << "En préparation"
        << "Paiement confirmé : votre commande est transmise au service et part en préparation."
        << QStringList {"step done", "step done", "step current", "step", "step"} << "Paiement confirmé" << false;
    // With all five steps done there is no current one, so the aria-current count expected for
    // this row is 0.
    QTest::addRow("served") << progress(Payment::confirmed, Service::served) << "success"
                            << "Commande servie"
                            << "Votre commande a été servie. Bon appétit !"
                            << QStringList {"step done", "step done", "step done", "step done", "step done"}
                            << "Paiement confirmé" << true;
    // The failure stops at the second step: it is marked failed, the three after it stay plain,
    // and no step is current.
    QTest::addRow("refused") << progress(Payment::refused) << "failure"
                             << "Paiement refusé"
                             << "Votre commande n’a pas été transmise au service."
                             << QStringList {"step done", "step failed", "step", "step", "step"} << "Paiement refusé"
                             << true;
    QTest::addRow("failed") << progress(Payment::failed) << "failure"
                            << "Paiement non abouti"
                            << "Votre commande n’a pas été transmise au service."
                            << QStringList {"step done", "step failed", "step", "step", "step"} << "Paiement non abouti"
                            << true;
    // The kitchen's steps: a line in preparation, then every line ready.
    QTest::addRow("confirmed, a line in preparation")
        << progress(Payment::confirmed, Service::preparing) << "pending"
        << "En préparation"
        << "Paiement confirmé : votre commande est transmise au service et part en préparation."
        << QStringList {"step done", "step done", "step current", "step", "step"} << "Paiement confirmé" << false;
    // Ready moves the current mark from the third step to the fourth, while pending and preparing
    // both leave it on the third.
    QTest::addRow("confirmed, every line ready")
        << progress(Payment::confirmed, Service::ready) << "pending"
        << "Commande prête"
        << "Votre commande est prête : elle arrive à votre table."
        << QStringList {"step done", "step done", "step done", "step current", "step"} << "Paiement confirmé" << false;
}

void TestFrontOfficeTrackHtml::eachStateShowsItsSteps()
{
    QFETCH(OrderProgress, progress);
    QFETCH(QString, panel);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QStringList, steps);
    QFETCH(QString, secondLabel);
    QFETCH(bool, final);

    const QString html = frontOfficeTrackHtml(progress);
    QVERIFY(looksSound(html));
    QVERIFY(html.contains(QStringLiteral("<title>servora - Suivi de commande</title>")));
    // The closing quote right after the panel name requires it to be the last class of the
    // section.
    QVERIFY(html.contains(QStringLiteral("<section id=\"track-panel\" class=\"panel ") + panel + "\""));
    // The titles and subtitles in the table hold no character that HTML escaping changes, so they
    // can be compared as they are. The message further down goes through escapeHtml first.
    QCOMPARE(elementText(html, QStringLiteral("<h1 id=\"track-title\">"), QStringLiteral("</h1>")), title);
    QCOMPARE(elementText(html, QStringLiteral("<p id=\"track-subtitle\">"), QStringLiteral("</p>")), subtitle);
    QCOMPARE(stepClasses(html), steps);
    QCOMPARE(stepLabels(html),
        (QStringList {"Commande envoyée", secondLabel, QStringLiteral("En préparation"), QStringLiteral("Prête"),
            QStringLiteral("Servie")}));
    // Ties the accessible marker to the visible one: one aria-current in the rows still in
    // progress, none in the final rows.
    QCOMPARE(count(html, QStringLiteral("aria-current=\"step\"")), steps.count(QStringLiteral("step current")));
    QCOMPARE(html.contains(QStringLiteral("data-final=\"true\"")), final);
    // A page that can still change says so; a final one does not promise updates.
    QCOMPARE(html.contains(QStringLiteral("class=\"polling-hint\"")), !final);
    // Without an order number the lookup must give the marker <missing> and not an empty text, so
    // an empty span left in the page would fail. The message below follows the same rule.
    QCOMPARE(elementText(html, QStringLiteral("<span id=\"track-order-number\">"), QStringLiteral("</span>")),
        progress.orderNumber.value_or(QStringLiteral("<missing>")));
    QCOMPARE(
        elementText(html, QStringLiteral("<p id=\"track-message\" class=\"track-message\">"), QStringLiteral("</p>")),
        progress.message ? escapeHtml(*progress.message) : QStringLiteral("<missing>"));
    QVERIFY(html.contains(QStringLiteral("<a class=\"button\" href=\"/order?table=tok-1\">Revenir au menu</a>")));
}

void TestFrontOfficeTrackHtml::thePageCarriesWhatItsScriptNeeds()
{
    const QString html = frontOfficeTrackHtml(progress(Payment::confirmed, Service::pending));
    // The whole opening tag is matched, so adding, renaming or reordering an attribute here breaks
    // the test even if the script would still find its values.
    QVERIFY(html.contains(QStringLiteral("<main class=\"receipt-shell track-shell\" "
                                         "data-order-attempt=\"attempt-1700000000000-123456\" "
                                         "data-table-token=\"tok-1\">")));
    // Both states are written as lowercase words and the final flag as true or false, which gives
    // the script plain strings to compare.
    QVERIFY(
        html.contains(QStringLiteral("data-payment=\"confirmed\" data-service=\"pending\" "
                                     "data-order-number=\"CMD-20260314-093000-123456-0001\" data-final=\"false\"")));
    const QStringList found = scripts(html);
    QCOMPARE(found.size(), 1);
    QVERIFY(found.first().contains(QStringLiteral("'/order/progress?attempt=' + encodeURIComponent(")));
    QVERIFY(found.first().contains(QStringLiteral("servora.lastOrder.")));
    QVERIFY(found.first().contains(QStringLiteral("visibilitychange")));
    // The script comes after main, so the elements it works on are already parsed when it runs. A
    // missing script would give -1 and fail here too.
    QVERIFY(html.indexOf(QStringLiteral("<script>")) > html.indexOf(QStringLiteral("</main>")));
}

void TestFrontOfficeTrackHtml::hostileValuesAreEscaped()
{
    // Starts from a refused payment, then replaces the message and also sets an order number,
    // which that state does not normally get from the helper, so both optional elements are
    // rendered.
    OrderProgress hostile = progress(Payment::refused);
    hostile.attemptToken = kHostile;
    hostile.table = table(kHostile, kHostile);
    hostile.orderNumber = kHostile;
    hostile.message = kHostile;
    const QString html = frontOfficeTrackHtml(hostile);
    QVERIFY(looksSound(html));
    // The count is exact: adding or dropping a place that shows one of these values changes it.
    // The link below is not among the six, because an address is percent-encoded and not
    // HTML-escaped.
    QCOMPARE(count(html, kHostileEscaped), 6);
    QVERIFY(
        html.contains(QStringLiteral("href=\"/order?table=A%20%26%20B%20%3Cx%3E%20%22q%22%20'y'%20%3C%2Fscript%3E\"")));
}

QTEST_GUILESS_MAIN(TestFrontOfficeTrackHtml)
#include "tst_front_office_track_html.moc"
