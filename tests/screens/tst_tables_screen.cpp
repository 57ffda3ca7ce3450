/*
 * Tests the tables screen from the cards to the database and back. Each test owns a TablesFixture
 * with its own database: it adds rows first, then opens the screen, acts through buttons, menus
 * and dialogs, and compares the cards with what the service reads. Rows written straight to the
 * database do not refresh an open screen, so they have to be there before open(). The tests cover
 * the cards' texts, the grid's geometry, creation and edition, refused input, deletion, and a list
 * that cannot be read.
 */
#include "screens/tables/table_form_dialog.h"
#include "screens/tables/tables_screen.h"
#include "services/table_admin_service.h"
#include "support/test_database.h"
#include "support/widget_driver.h"
#include "widgets/action_menu_button.h"
#include "widgets/card_grid.h"
#include "widgets/confirm_dialog.h"
#include "widgets/empty_state.h"
#include "widgets/message_bar.h"
#include "widgets/screen_frame.h"
#include "widgets/status_badge.h"
#include "widgets/switch_tile.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <memory>

using namespace WidgetDriver;

namespace {

// The screen on a fresh database, shown and loaded.
struct TablesFixture {
    // Declared before the screen so that it is destroyed after it, as the screen works on its
    // helper.
    TestDatabase database;
    std::unique_ptr<TablesScreen> screen;

    // Creates and shows the screen, and returns true once it is exposed and its loading is over. A
    // load that fails also ends the loading, so true does not mean that tables were read.
    bool open(int width = 1000, int height = 760)
    {
        screen = std::make_unique<TablesScreen>(database.helper());
        // The list is read after the indicator has had its chance to show.
        if (!screen->isLoading())
            return false;
        // Sized before it is shown, so the grid is laid out for the width under test from the
        // start.
        screen->resize(width, height);
        screen->show();
        // The load ends from the event loop, so it is polled for up to 5 seconds. An exposure that
        // fails skips this second wait.
        return QTest::qWaitForWindowExposed(screen.get())
            && QTest::qWaitFor([this] { return !screen->isLoading(); }, 5000);
    }

    // A new service on the same database for each call, so what a test reads is what was stored
    // and not what the screen holds.
    TableAdminService service() { return TableAdminService(database.helper()); }

    // Stores a table without going through the form; the missing id makes it a new one. It works
    // before open(), since it needs only the database. The saved table is returned with its id and
    // QR token.
    AppTable addTable(const QString &name, const QString &reference = {}, bool active = true)
    {
        return service().saveTable(std::nullopt, name, reference, active);
    }

    // The names in the order of the cards, which lets a test check the sorting and the content in
    // one comparison. Needs open() first, like the other helpers that read the screen.
    QStringList cardNames() const
    {
        QStringList names;
        for (QWidget *card : screen->tableCards())
            names << card->accessibleName();
        return names;
    }

    // Finds a card by its exact accessible name, which is the table's name. Returns null when no
    // card has it.
    QWidget *card(const QString &name) const
    {
        for (QWidget *card : screen->tableCards()) {
            if (card->accessibleName() == name)
                return card;
        }
        return nullptr;
    }

    // Gives the whole label, "QR Token: " included. A missing card or label gives an empty string,
    // so the comparison fails instead of reading through a null pointer.
    QString tokenShown(const QString &name) const
    {
        QWidget *found = card(name);
        auto *token = found ? found->findChild<QLabel *>(QStringLiteral("qrToken")) : nullptr;
        return token ? token->text() : QString();
    }

    // Triggers an entry of the card's menu without opening the menu, so no popup has to be
    // handled. False means that the card, its menu or the entry was not found.
    bool choose(const QString &cardName, const QString &entry) const
    {
        QWidget *found = card(cardName);
        auto *menu = found ? found->findChild<ActionMenuButton *>() : nullptr;
        if (!menu)
            return false;
        for (QAction *action : menu->entries()->actions()) {
            if (action->text() == entry) {
                action->trigger();
                return true;
            }
        }
        return false;
    }

    // Returns the bar only while it is showing, so a null result means that the user sees no
    // message, whether a bar exists or not.
    MessageBar *message() const
    {
        MessageBar *bar = MessageBar::of(screen.get());
        return bar && bar->isShowing() ? bar : nullptr;
    }
};

// Replaces the field's text as typed on the keyboard (accented letters as an input method gives them).
void typeIntoField(QLineEdit *field, const QString &text)
{
    // Selecting everything and pressing Backspace empties the field through key events, as a user
    // would.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    for (const QChar c : text) {
        // Characters below 0x80 are ASCII and can be sent as key clicks. In "Référence", R is
        // typed and é is inserted at the cursor.
        if (c.unicode() < 0x80)
            QTest::keyClick(field, char(c.unicode()));
        else
            field->insert(QString(c));
    }
}

} // namespace

class TestTablesScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Applied once to the whole application, before the first screen is built, so all tests
    // measure and read themed widgets.
    void initTestCase() { applyTheme(*qApp); }

    void cardsShowEachTable()
    {
        TablesFixture f;
        const AppTable terrace = f.addTable(QStringLiteral("Terrasse"), QStringLiteral("T1"));
        // Inactive and without reference: the card still has to be listed, with "-" in place of
        // the reference.
        const AppTable bar = f.addTable(QStringLiteral("Bar"), QString(), false);
        QVERIFY(f.open());

        // Bar was added second but comes first: the cards are sorted by name, not by order of
        // creation.
        QCOMPARE(f.cardNames(), QStringList({"Bar", "Terrasse"}));
        const QString note = QStringLiteral("Une table inactive ne doit plus accepter de commande. Le token QR reste "
                                            "stable tant que la table existe.");
        const QStringList barTexts = accessibleNames(f.card(QStringLiteral("Bar")));
        for (const QString &text : {QStringLiteral("Bar"), QStringLiteral("Inactive"), QStringLiteral("Référence : -"),
                 QStringLiteral("QR Token: ") + bar.qrToken, note, QStringLiteral("Plus d'actions")})
            QVERIFY2(barTexts.contains(text), qPrintable(text));
        const QStringList terraceTexts = accessibleNames(f.card(QStringLiteral("Terrasse")));
        for (const QString &text : {QStringLiteral("Active"), QStringLiteral("Référence : T1"),
                 QStringLiteral("QR Token: ") + terrace.qrToken})
            QVERIFY2(terraceTexts.contains(text), qPrintable(text));

        // The token can be selected and copied.
        auto *token = f.card(QStringLiteral("Terrasse"))->findChild<QLabel *>(QStringLiteral("qrToken"));
        QVERIFY(token->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        // The selection covers the full label, so the prefix is copied together with the token.
        // The cast is there because setSelection takes an int.
        token->setSelection(0, int(token->text().size()));
        QCOMPARE(token->selectedText(), QStringLiteral("QR Token: ") + terrace.qrToken);

        const QStringList screenTexts = accessibleNames(f.screen.get());
        for (const QString &text : {QStringLiteral("Tables"),
                 QStringLiteral("Configurez la salle et gardez un token QR propre pour chaque table active."),
                 QStringLiteral("Nouvelle table")})
            QVERIFY2(screenTexts.contains(text), qPrintable(text));
    }

    void gridKeepsCardsWithinTheirWidth_data()
    {
        // Width given to the screen, not to the grid; the cards are measured against the grid
        // itself.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addRow("wide window") << 1000 << 3;
        QTest::addRow("compact window") << 900 << 3;
        QTest::addRow("narrow window") << 600 << 2;
        QTest::addRow("phone-sized") << 360 << 1;
    }

    void gridKeepsCardsWithinTheirWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        TablesFixture f;
        // Seven tables fill the first row at each width and leave a last row with a single card: 3
        // + 3 + 1 or 2 + 2 + 2 + 1.
        for (const char *name : {"A1", "A2", "A3", "A4", "A5", "A6", "A7"})
            f.addTable(QString::fromLatin1(name));
        QVERIFY(f.open(width, 700));

        CardGrid *grid = f.screen->grid();
        QVERIFY(grid);
        // Checked before the loop, which uses the column count to find each card's neighbours.
        QCOMPARE(grid->columns(), columns);
        const QList<QWidget *> cards = f.screen->tableCards();
        QCOMPARE(cards.size(), 7);
        for (int i = 0; i < cards.size(); ++i) {
            const QRect card = cards.at(i)->geometry();
            QVERIFY2(card.width() <= TablesScreen::kMaxCardWidth, qPrintable(QString::number(card.width())));
            // 1.28 times as wide as high, unless the text needs more height at this width.
            const int ratioHeight = qRound(card.width() / TablesScreen::kCardRatio);
            QVERIFY(card.height() >= ratioHeight - 1);
            // A card higher than the ratio gives has to be exactly as high as its content asks for
            // at this width, with no spare space.
            if (card.height() > ratioHeight + 1)
                QCOMPARE(card.height(), cards.at(i)->heightForWidth(card.width()));
            // Skips the first card of each row, which has no left neighbour. QRect::right() is the
            // last pixel inside, hence the - 1: a card ending at pixel 99 and the next starting at
            // 112 are 12 apart.
            if (i % columns > 0)
                QCOMPARE(card.left() - cards.at(i - 1)->geometry().right() - 1, TablesScreen::kCardSpacing);
            // The card above is one row earlier in the list. With 3 columns, card 4 is compared
            // with card 1.
            if (i >= columns)
                QCOMPARE(card.top() - cards.at(i - columns)->geometry().bottom() - 1, TablesScreen::kCardSpacing);
        }
        // Cards of one row share their height and fill the grid's width.
        QCOMPARE(cards.at(columns - 1)->geometry().right(), grid->width() - 1);
    }

    void newTableShowsItsTokenAtOnceAndKeepsIt()
    {
        TablesFixture f;
        QVERIFY(f.open());
        // With no table at all, the screen offers an empty state in place of cards.
        auto *empty = f.screen->findChild<EmptyState *>();
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(empty->title(), QStringLiteral("Aucune table"));
        QCOMPARE(empty->message(), QStringLiteral("Ajoutez les tables de la salle pour preparer les QR codes."));

        clickButton(f.screen.get(), QStringLiteral("Nouvelle table"));
        auto *dialog = qobject_cast<TableFormDialog *>(waitForDialog(QStringLiteral("Nouvelle table")));
        QVERIFY(dialog);
        QCOMPARE(dialog->width(), TableFormDialog::kWidth);
        // A new table is active unless the user switches it off.
        QVERIFY(dialog->activeSwitch()->isChecked());
        // Spaces are typed around both values on purpose. The card and the stored reference must
        // come back without them.
        typeIntoField(dialog->nameField(), QStringLiteral("  Terrasse Nord "));
        typeIntoField(dialog->referenceField(), QStringLiteral(" T1 "));
        clickButton(dialog, QStringLiteral("Enregistrer"));

        // Retried until the card appears, as saving and reloading may take some turns of the event
        // loop.
        QTRY_COMPARE(f.cardNames(), QStringList({"Terrasse Nord"}));
        QCOMPARE(f.message()->text(), QStringLiteral("Table creee."));
        QCOMPARE(f.message()->kind(), MessageBar::Kind::Success);
        const AppTable stored = f.service().listTables().at(0);
        QCOMPARE(stored.reference, std::optional<QString>(QStringLiteral("T1")));
        // The token begins with the reference in lower case. Only this start is compared, and the
        // rest is taken from the stored table.
        QVERIFY(stored.qrToken.startsWith(QStringLiteral("table-t1-")));
        QCOMPARE(f.tokenShown(QStringLiteral("Terrasse Nord")), QStringLiteral("QR Token: ") + stored.qrToken);

        QVERIFY(f.choose(QStringLiteral("Terrasse Nord"), QStringLiteral("Modifier")));
        dialog = qobject_cast<TableFormDialog *>(waitForDialog(QStringLiteral("Modifier la table")));
        QVERIFY(dialog);
        QCOMPARE(dialog->nameField()->text(), QStringLiteral("Terrasse Nord"));
        QCOMPARE(dialog->referenceField()->text(), QStringLiteral("T1"));
        // The reference is changed because the token was made from T1: if the token were built
        // again on saving, the comparison at the end would fail.
        typeIntoField(dialog->referenceField(), QStringLiteral("T9"));
        dialog->activeSwitch()->setChecked(false);
        clickButton(dialog, QStringLiteral("Enregistrer"));

        QTRY_VERIFY(
            accessibleNames(f.card(QStringLiteral("Terrasse Nord"))).contains(QStringLiteral("Référence : T9")));
        QCOMPARE(f.message()->text(), QStringLiteral("Table mise a jour."));
        // Still the token with t1 in it, although the reference is now T9. A QR code already
        // printed has to keep working.
        QCOMPARE(f.tokenShown(QStringLiteral("Terrasse Nord")), QStringLiteral("QR Token: ") + stored.qrToken);
        QCOMPARE(
            f.card(QStringLiteral("Terrasse Nord"))->findChild<StatusBadge *>()->text(), QStringLiteral("Inactive"));
    }

    void formRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reference");
        // A row fills either this column or the next one, never both: the form stops the blank
        // name itself, while the duplicate is refused by the service.
        QTest::addColumn<QString>("fieldError"); // under the name, the dialog staying open
        QTest::addColumn<QString>("message"); // from the service, in the dialog that stays open
        // Not read in the blank name row, which ends by closing the dialog.
        QTest::addColumn<bool>("cancelAfterwards"); // else the reference is corrected and saved

        // Three spaces count as no name at all.
        QTest::addRow("blank name") << "   "
                                    << "T2"
                                    << "Entrez un nom de table."
                                    << "" << true;
        QTest::addRow("duplicate reference, corrected") << "Salon"
                                                        << "T1"
                                                        << ""
                                                        << "Bad state: Cette référence de table existe déjà." << false;
        // "  T1 " has to be recognised as T1, so the spaces cannot be used to get round the
        // uniqueness of the reference.
        QTest::addRow("duplicate reference with spaces, cancelled")
            << "Salon"
            << "  T1 "
            << ""
            << "Bad state: Cette référence de table existe déjà." << true;
    }

    void formRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, reference);
        QFETCH(QString, fieldError);
        QFETCH(QString, message);
        QFETCH(bool, cancelAfterwards);
        TablesFixture f;
        // The table whose reference T1 the duplicate rows run into.
        f.addTable(QStringLiteral("Terrasse"), QStringLiteral("T1"));
        QVERIFY(f.open());

        clickButton(f.screen.get(), QStringLiteral("Nouvelle table"));
        auto *dialog = qobject_cast<TableFormDialog *>(waitForDialog(QStringLiteral("Nouvelle table")));
        QVERIFY(dialog);
        typeIntoField(dialog->nameField(), name);
        typeIntoField(dialog->referenceField(), reference);
        clickButton(dialog, QStringLiteral("Enregistrer"));

        // Nothing should happen here, so there is no change to poll for. The short wait gives a
        // dialog that closes or a message that appears by mistake the time to show before the
        // checks.
        QTest::qWait(50);
        QVERIFY(dialog->isVisible());
        QVERIFY(!f.message() || !f.message()->isShowing());
        // The refused table was neither stored nor drawn.
        QCOMPARE(f.service().listTables().size(), 1);
        QCOMPARE(f.cardNames(), QStringList({"Terrasse"}));
        if (!fieldError.isEmpty()) {
            // The error has to belong to the name field and also be readable by assistive
            // technology.
            QCOMPARE(dialog->fieldError(dialog->nameField()), fieldError);
            QVERIFY(accessibleNames(dialog).contains(fieldError));
            dialog->reject();
            return;
        }
        // The refusal stays in the dialog, read out there, with everything as typed.
        QCOMPARE(dialog->refusal(), message);
        QVERIFY(accessibleNames(dialog).contains(message));
        // Compared with the raw text, outer spaces included: trimming is done on what is saved and
        // must not rewrite what the user typed.
        QCOMPARE(dialog->nameField()->text(), name);
        QCOMPARE(dialog->referenceField()->text(), reference);

        if (cancelAfterwards) {
            clickButton(dialog, QStringLiteral("Annuler"));
            QTRY_VERIFY(!visibleDialog(QStringLiteral("Nouvelle table")));
            // Cancelling leaves no message behind, neither a success nor the refusal shown in the
            // dialog.
            QVERIFY(!f.message());
            QCOMPARE(f.service().listTables().size(), 1);
            return;
        }
        // Corrected, it saves and closes.
        dialog->referenceField()->setText(QStringLiteral("T2"));
        clickButton(dialog, QStringLiteral("Enregistrer"));
        QTRY_VERIFY(!visibleDialog(QStringLiteral("Nouvelle table")));
        QTRY_VERIFY(f.message() && f.message()->isShowing());
        QCOMPARE(f.message()->kind(), MessageBar::Kind::Success);
        QCOMPARE(f.message()->text(), QStringLiteral("Table creee."));
        // Salon comes before Terrasse although its reference is the later one, so the sorting goes
        // by name.
        QTRY_COMPARE(f.cardNames(), QStringList({"Salon", "Terrasse"}));
    }

    void deletion_data()
    {
        QTest::addColumn<QString>("answer"); // the button pressed, or "escape"
        QTest::addColumn<QString>("history"); // "", "order" or "attempt"
        // Whether the table is gone afterwards. It is true only when the user confirms and nothing
        // refers to the table.
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("failure");

        // Compared character by character, including the typographic apostrophe in the last word.
        const QString refused = QStringLiteral(
            "Bad state: Impossible de supprimer cette table car elle est déjà utilisée dans l’historique.");
        QTest::addRow("confirmed, no history") << "Supprimer"
                                               << "" << true << "Table supprimee." << false;
        QTest::addRow("confirmed, with an order") << "Supprimer"
                                                  << "order" << false << refused << true;
        // An attempt blocks the deletion even without any order, and even though its status is
        // refused.
        QTest::addRow("confirmed, with a payment attempt only") << "Supprimer"
                                                                << "attempt" << false << refused << true;
        QTest::addRow("cancelled") << "Annuler"
                                   << "" << false << "" << false;
        QTest::addRow("dismissed") << "escape"
                                   << "" << false << "" << false;
    }

    void deletion()
    {
        QFETCH(QString, answer);
        QFETCH(QString, history);
        QFETCH(bool, deleted);
        QFETCH(QString, message);
        QFETCH(bool, failure);
        TablesFixture f;
        const qint64 id = *f.addTable(QStringLiteral("Terrasse"), QStringLiteral("T1")).id;
        // A second table that has to survive in each row, so a deletion that removes too much is
        // noticed.
        f.addTable(QStringLiteral("Salon"));
        // History is written directly in SQL, as only a row carrying the table's id is needed. It
        // is done before open(), so the screen starts with it in place.
        if (history == QLatin1String("order")) {
            f.database.connection().insert(
                QStringLiteral("INSERT INTO orders (order_number, table_id, order_date, service_status, "
                               "payment_status) VALUES ('CMD-1', ?, '2026-01-02T12:00:00.000', 'served', 'accepted')"),
                {id});
        } else if (history == QLatin1String("attempt")) {
            f.database.connection().insert(QStringLiteral("INSERT INTO payment_attempts (attempt_token, table_id, "
                                                          "amount, status) VALUES ('PAY-1', ?, 2500, 'refused')"),
                {id});
        }
        QVERIFY(f.open());

        QVERIFY(f.choose(QStringLiteral("Terrasse"), QStringLiteral("Supprimer")));
        auto *confirm = qobject_cast<ConfirmDialog *>(waitForDialog(QStringLiteral("Supprimer la table")));
        QVERIFY(confirm);
        QCOMPARE(confirm->message(),
            QStringLiteral("Supprimer \"Terrasse\" ? Cette action ne sera possible que si la table n a encore aucun "
                           "historique."));
        // Escape has to act like the cancel button; any other answer is the text of the button to
        // press.
        if (answer == QLatin1String("escape"))
            QTest::keyClick(confirm, Qt::Key_Escape);
        else
            clickButton(confirm, answer);
        QTRY_VERIFY(!visibleDialog(QStringLiteral("Supprimer la table")));

        // Compared with no retry: once the dialog is gone, the cards must already show the result.
        QCOMPARE(f.cardNames(), deleted ? QStringList({"Salon"}) : QStringList({"Salon", "Terrasse"}));
        QCOMPARE(f.service().listTables().size(), deleted ? 1 : 2);
        // Cancelled or dismissed, the deletion was never tried, so there is nothing to tell the
        // user.
        if (message.isEmpty()) {
            QVERIFY(!f.message());
            return;
        }
        QVERIFY(f.message());
        QCOMPARE(f.message()->text(), message);
        QCOMPARE(f.message()->kind(), failure ? MessageBar::Kind::Error : MessageBar::Kind::Success);
    }

    void failedLoadReplacesTheWholeGrid()
    {
        TablesFixture f;
        // Dropped before the screen opens, so its first read of the list fails. open() still
        // succeeds because it waits only for the loading to end.
        f.database.connection().execute(QStringLiteral("DROP TABLE tables"));
        QVERIFY(f.open());
        EmptyState *error = f.screen->frame()->errorState();
        QVERIFY(error && error->isVisible());
        QCOMPARE(error->title(), QStringLiteral("Impossible de charger les tables"));
        // The detail comes from the failure itself, so it only has to be present.
        QVERIFY(!error->message().isEmpty());
        // The button for a new table disappears as well: the error takes the place of the header's
        // action and not just of the cards.
        QVERIFY(!buttonByText(f.screen.get(), QStringLiteral("Nouvelle table")));
    }
};

// Runs the private slots under a QApplication; initTestCase() reaches it through qApp to set the
// theme.
QTEST_MAIN(TestTablesScreen)
#include "tst_tables_screen.moc"
