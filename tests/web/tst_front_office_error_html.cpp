/*
 * Checks the front office error page: heading and message come out HTML-escaped, and the link back
 * to the menu appears when a table token is given and is absent without one. The single test
 * renders both cases and searches the markup as text.
 */
#include "web/front_office/front_office_error_html.h"

#include "web/page_fixtures.h"

#include <QtTest>

using namespace pages;

class TestFrontOfficeErrorHtml : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void backLinkOnlyWithATableToken();
};

void TestFrontOfficeErrorHtml::backLinkOnlyWithATableToken()
{
    // The message is the first argument and the heading the second, so kHostile must land in the
    // paragraph below the h1.
    const QString withToken
        = frontOfficeErrorHtml(kHostile, QStringLiteral("Menu <indisponible>"), QStringLiteral("t k&'"));
    QVERIFY(looksSound(withToken));
    QVERIFY(withToken.contains(QStringLiteral("<title>servora - Erreur</title>")));
    QVERIFY(withToken.contains(QStringLiteral("<main class=\"shell\">\n<section class=\"panel\">\n"
                                              "<h1>Menu &lt;indisponible&gt;</h1>\n<p>")
        + kHostileEscaped + "</p>"));
    // Query encoding turns the space into %20 and the ampersand into %26, which keeps the token
    // one value; the apostrophe stays, harmless inside a double-quoted href.
    QVERIFY(
        withToken.contains(QStringLiteral("<a class=\"button\" href=\"/order?table=t%20k%26'\">Retour au menu</a>")));

    const QString withoutToken = frontOfficeErrorHtml(
        QStringLiteral("Le token de paiement est manquant."), QStringLiteral("Paiement introuvable"));
    QVERIFY(looksSound(withoutToken));
    QVERIFY(!withoutToken.contains(QStringLiteral("<a ")));
    QVERIFY(!withoutToken.contains(QStringLiteral("Retour au menu")));
    QVERIFY(scripts(withoutToken).isEmpty());
}

QTEST_GUILESS_MAIN(TestFrontOfficeErrorHtml)
#include "tst_front_office_error_html.moc"
