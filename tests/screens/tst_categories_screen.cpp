/*
 * Works the category administration screen as a user would, through its cards, menus, dialogs and
 * accessibility tree, and checks what is shown against rows read back through the service. Each
 * test makes a local Fixture with its own database, fills it, then calls open(), which builds the
 * screen and waits for its load. Rows go in before open() because the cards come from that load
 * and are renewed after a change made through the screen, not after one made behind it. The form
 * and deletion tests take their cases from the _data functions beside them.
 */
#include "screens/categories/categories_screen.h"
#include "screens/categories/category_form_dialog.h"
#include "services/category_admin_service.h"
#include "support/test_database.h"
#include "support/widget_driver.h"
#include "widgets/action_menu_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/empty_state.h"
#include "widgets/message_bar.h"
#include "widgets/screen_frame.h"
#include "widgets/status_badge.h"
#include "widgets/switch_tile.h"
#include "widgets/theme.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace WidgetDriver;

namespace {

// The screen on a fresh database, shown and loaded.
struct Fixture {
    // Declared before the screen, which is built on its helper, so that the screen is destroyed
    // first.
    TestDatabase database;
    std::unique_ptr<CategoriesScreen> screen;

    // Gives false when a stage fails, for the caller to wrap in QVERIFY. True means only that
    // loading has ended: a load that failed passes too, which failedLoadReplacesTheWholeList
    // relies on.
    bool open(int width = 1100, int height = 760)
    {
        screen = std::make_unique<CategoriesScreen>(database.helper());
        // The list is read after the indicator has had its chance to show.
        if (!screen->isLoading())
            return false;
        screen->resize(width, height);
        screen->show();
        return QTest::qWaitForWindowExposed(screen.get())
            && QTest::qWaitFor([this] { return !screen->isLoading(); }, 5000);
    }

    // A new service for each call, so what it lists comes from the database and not from the state
    // of the screen.
    CategoryAdminService service() { return CategoryAdminService(database.helper()); }

    qint64 addCategory(const QString &name, int order, bool active = true)
    {
        // No id means a new category. The returned id is dereferenced unchecked, so the name and
        // order passed here must be ones the service accepts.
        return *service().saveCategory(std::nullopt, name, order, active).id;
    }

    void addProduct(qint64 categoryId, bool active)
    {
        // Inserted by SQL, so that a product can be attached to the category, active or not,
        // without going through a product screen or service.
        database.connection().insert(QStringLiteral("INSERT INTO products (category_id, name, reference, unit_price, "
                                                    "is_active) VALUES (?, 'Jus', 'JUS-1', 2500, ?)"),
            {categoryId, active ? 1 : 0});
    }

    QStringList cardNames() const
    {
        // A card's accessible name is its category's name, and the cards are read in screen order,
        // so comparing this list checks both content and sorting.
        QStringList names;
        for (QWidget *card : screen->categoryCards())
            names << card->accessibleName();
        return names;
    }

    QWidget *card(const QString &name) const
    {
        // Gives the first card with that name, or null. Look it up again after a change, since the
        // list may have been rebuilt.
        for (QWidget *card : screen->categoryCards()) {
            if (card->accessibleName() == name)
                return card;
        }
        return nullptr;
    }

    // Chooses an entry of the card's "more actions" menu.
    bool choose(const QString &cardName, const QString &entry) const
    {
        // Triggers the action without opening the menu, so no menu loop runs. True means the entry
        // was found and triggered; callers still have to wait for the dialog it opens. A missing
        // card, menu or entry gives false.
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

    CategoryFormDialog *newCategoryDialog() const
    {
        clickButton(screen.get(), QStringLiteral("Nouvelle catégorie"));
        // Null if no dialog with this title appears or if it is of another type, so callers check
        // it before use.
        return qobject_cast<CategoryFormDialog *>(waitForDialog(QStringLiteral("Nouvelle catégorie")));
    }

    MessageBar *message() const
    {
        MessageBar *bar = MessageBar::of(screen.get());
        // A hidden bar counts as none, so !f.message() in the tests means that no message is on
        // screen.
        return bar && bar->isShowing() ? bar : nullptr;
    }
};

// Replaces the field's text as typed on the keyboard (accented letters as an input method gives them).
void typeInto(QLineEdit *field, const QString &text)
{
    // Selecting everything first makes one Backspace clear the field. With an empty text the field
    // simply stays empty, as the "empty order" case needs.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    for (const QChar c : text) {
        // Key clicks by character are for ASCII, below 0x80. The "î" of "fraîches" is 0xEE, so it
        // is inserted into the field directly, without a key event.
        if (c.unicode() < 0x80)
            QTest::keyClick(field, char(c.unicode()));
        else
            field->insert(QString(c));
    }
}

} // namespace

class TestCategoriesScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Done once, before any test builds a widget, so that they all get the same theme.
    void initTestCase() { applyTheme(*qApp); }

    void listsTheCategoriesByDisplayOrderThenName()
    {
        Fixture f;
        // Added out of order on purpose. Boissons comes first with order 1, although inactive;
        // Apéritifs and Plats tie at 2, so the name decides and the later addition goes ahead.
        f.addCategory(QStringLiteral("Plats"), 2);
        f.addCategory(QStringLiteral("Boissons"), 1, false);
        f.addCategory(QStringLiteral("Apéritifs"), 2);
        QVERIFY(f.open());

        QCOMPARE(f.cardNames(), QStringList({"Boissons", "Apéritifs", "Plats"}));
        // Each card holds its own lines, badge and menu, so that it can be told from its neighbours.
        QWidget *card = f.card(QStringLiteral("Boissons"));
        const QStringList names = accessibleNames(card);
        // Apostrophes must match exactly: the order line uses the typographic one and the menu
        // button the straight one.
        for (const QString &text : {QStringLiteral("Boissons"), QStringLiteral("Ordre d’affichage : 1"),
                 QStringLiteral("Inactive"), QStringLiteral("Plus d'actions")})
            QVERIFY2(names.contains(text), qPrintable(text));
        // Searched inside the card, because each card has a badge of its own.
        QCOMPARE(f.card(QStringLiteral("Plats"))->findChild<StatusBadge *>()->text(), QStringLiteral("Active"));

        const QStringList screenNames = accessibleNames(f.screen.get());
        for (const QString &text : {QStringLiteral("Catégories"),
                 QStringLiteral("Organisez le menu, réglez l’ordre d’affichage et activez seulement les familles "
                                "visibles."),
                 QStringLiteral("Nouvelle catégorie")})
            QVERIFY2(screenNames.contains(text), qPrintable(text));
        QAccessibleInterface *create = findAccessible(f.screen.get(), QStringLiteral("Nouvelle catégorie"));
        QVERIFY(create);
        // Finding the name is not enough: a screen reader must also be told that it can be
        // pressed.
        QCOMPARE(create->role(), QAccessible::Button);
    }

    void emptyListInvitesToCreateOne()
    {
        Fixture f;
        QVERIFY(f.open());
        QVERIFY(f.screen->categoryCards().isEmpty());
        auto *empty = f.screen->findChild<EmptyState *>();
        // Visibility is checked as well, since a placeholder can exist as a child while it is
        // hidden.
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(empty->title(), QStringLiteral("Aucune catégorie"));
        QCOMPARE(empty->message(), QStringLiteral("Créez votre première catégorie pour structurer le menu."));
        // The header and its button stay above the empty card.
        QVERIFY(buttonByText(f.screen.get(), QStringLiteral("Nouvelle catégorie")));
    }

    void failedLoadReplacesTheWholeList()
    {
        Fixture f;
        // Dropped before the screen exists, so the very first read fails.
        f.database.connection().execute(QStringLiteral("DROP TABLE categories"));
        QVERIFY(f.open());
        EmptyState *error = f.screen->frame()->errorState();
        QVERIFY(error && error->isVisible());
        QCOMPARE(error->title(), QStringLiteral("Impossible de charger les catégories"));
        // The table's name in the message shows that the database's own error text reaches the
        // user.
        QVERIFY2(error->message().contains(QStringLiteral("categories")), qPrintable(error->message()));
        // Unlike the empty list, a failed load takes the header's button away too.
        QVERIFY(!buttonByText(f.screen.get(), QStringLiteral("Nouvelle catégorie")));
    }

    void formChecksItsFields_data()
    {
        // Values in a row follow the order of these columns. Each row gives the two texts typed,
        // the error expected under each field, and the order saved.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("orderError");
        QTest::addColumn<int>("savedOrder"); // -1: nothing saved, the dialog stays open

        const QString noName = QStringLiteral("Entrez un nom de catégorie.");
        const QString noOrder = QStringLiteral("Entrez un entier positif.");
        QTest::addRow("letters") << "Desserts"
                                 << "abc"
                                 << "" << noOrder << -1;
        QTest::addRow("negative") << "Desserts"
                                  << "-1"
                                  << "" << noOrder << -1;
        QTest::addRow("decimal") << "Desserts"
                                 << "1.5"
                                 << "" << noOrder << -1;
        QTest::addRow("empty order") << "Desserts"
                                     << ""
                                     << "" << noOrder << -1;
        // Both fields are wrong at once, and both errors must show: checking must not stop at the
        // first. A name made of spaces counts as empty.
        QTest::addRow("blank name and bad order") << "   "
                                                  << "x" << noName << noOrder << -1;
        // Spaces around a number are dropped: " 3 " is saved as 3.
        QTest::addRow("spaces around the order") << "Desserts"
                                                 << " 3 "
                                                 << ""
                                                 << "" << 3;
        // Zero is the lowest order accepted, so "entier positif" includes it. The name is trimmed
        // too: "  Desserts " is saved as "Desserts".
        QTest::addRow("zero") << "  Desserts "
                              << "0"
                              << ""
                              << "" << 0;
    }

    void formChecksItsFields()
    {
        QFETCH(QString, name);
        QFETCH(QString, order);
        QFETCH(QString, nameError);
        QFETCH(QString, orderError);
        QFETCH(int, savedOrder);
        Fixture f;
        QVERIFY(f.open());

        CategoryFormDialog *dialog = f.newCategoryDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->width(), CategoryFormDialog::kWidth);
        // A new form starts with no name, order 0 and the switch on. The saving rows depend on the
        // last one, since they never touch the switch.
        QCOMPARE(dialog->nameField()->text(), QString());
        QCOMPARE(dialog->displayOrderField()->text(), QStringLiteral("0"));
        QVERIFY(dialog->activeSwitch()->isChecked());
        typeInto(dialog->nameField(), name);
        typeInto(dialog->displayOrderField(), order);
        clickButton(dialog, QStringLiteral("Enregistrer"));

        if (savedOrder < 0) {
            QVERIFY(dialog->isVisible());
            // A valid field has an empty error, so the "letters" row expects nothing under the
            // name and only the order's message.
            QCOMPARE(dialog->fieldError(dialog->nameField()), nameError);
            QCOMPARE(dialog->fieldError(dialog->displayOrderField()), orderError);
            // The messages are read out inside the dialog, under their fields.
            const QStringList names = accessibleNames(dialog);
            for (const QString &message : {nameError, orderError}) {
                // A row with one wrong field leaves the other message empty, and there is nothing
                // to look for then.
                if (!message.isEmpty())
                    QVERIFY2(names.contains(message), qPrintable(message));
            }
            QVERIFY(f.service().listCategories().isEmpty());
            QVERIFY(!f.message());
            // Closes the dialog that the refused input left open; the checks below are for rows
            // that save.
            dialog->reject();
            return;
        }
        // The dialog closing is the sign that the save went through, so the database and the page
        // are read only after it.
        QTRY_VERIFY(!visibleDialog(QStringLiteral("Nouvelle catégorie")));
        const QList<Category> saved = f.service().listCategories();
        QCOMPARE(saved.size(), 1);
        // Both saving rows come down to this name once trimmed.
        QCOMPARE(saved.at(0).name, QStringLiteral("Desserts"));
        QCOMPARE(saved.at(0).displayOrder, savedOrder);
        QVERIFY(saved.at(0).isActive);
        QVERIFY(f.message());
        QCOMPARE(f.message()->kind(), MessageBar::Kind::Success);
        QCOMPARE(f.message()->text(), QStringLiteral("Catégorie créée."));
        QCOMPARE(f.cardNames(), QStringList({"Desserts"}));
        QVERIFY(accessibleNames(f.card(QStringLiteral("Desserts")))
                    .contains(QStringLiteral("Ordre d’affichage : %1").arg(savedOrder)));
    }

    void newCategoryTakesItsPlaceInTheList()
    {
        Fixture f;
        // Orders 0 and 2 leave a gap, so the new category with order 1 must land between them and
        // not at the end.
        f.addCategory(QStringLiteral("Entrées"), 0);
        f.addCategory(QStringLiteral("Plats"), 2);
        QVERIFY(f.open());

        CategoryFormDialog *dialog = f.newCategoryDialog();
        QVERIFY(dialog);
        typeInto(dialog->nameField(), QStringLiteral("Boissons"));
        typeInto(dialog->displayOrderField(), QStringLiteral("1"));
        // The switch starts on, so one click makes the category inactive.
        QTest::mouseClick(dialog->activeSwitch()->button(), Qt::LeftButton);
        clickButton(dialog, QStringLiteral("Enregistrer"));

        // Waiting for the cards covers the save, the closing of the dialog and the reload in one
        // step.
        QTRY_COMPARE(f.cardNames(), QStringList({"Entrées", "Boissons", "Plats"}));
        QCOMPARE(f.card(QStringLiteral("Boissons"))->findChild<StatusBadge *>()->text(), QStringLiteral("Inactive"));
        QCOMPARE(f.message()->text(), QStringLiteral("Catégorie créée."));
    }

    void editingStartsFromTheCategory()
    {
        Fixture f;
        // Order 4 and inactive both differ from what a new form shows, so a dialog opened without
        // the category's values would be caught below.
        const qint64 id = f.addCategory(QStringLiteral("Boissons"), 4, false);
        QVERIFY(f.open());

        QVERIFY(f.choose(QStringLiteral("Boissons"), QStringLiteral("Modifier")));
        auto *dialog = qobject_cast<CategoryFormDialog *>(waitForDialog(QStringLiteral("Modifier la catégorie")));
        QVERIFY(dialog);
        QCOMPARE(dialog->nameField()->text(), QStringLiteral("Boissons"));
        QCOMPARE(dialog->displayOrderField()->text(), QStringLiteral("4"));
        QVERIFY(!dialog->activeSwitch()->isChecked());

        typeInto(dialog->nameField(), QStringLiteral("Boissons fraîches"));
        dialog->activeSwitch()->setChecked(true);
        clickButton(dialog, QStringLiteral("Enregistrer"));

        QTRY_COMPARE(f.cardNames(), QStringList({"Boissons fraîches"}));
        const QList<Category> saved = f.service().listCategories();
        QCOMPARE(saved.size(), 1);
        // The same id with a single row proves that the category was updated, not replaced by a
        // new one.
        QCOMPARE(*saved.at(0).id, id);
        // Only the name and the switch were edited; the order must come through the save
        // unchanged.
        QCOMPARE(saved.at(0).displayOrder, 4);
        QVERIFY(saved.at(0).isActive);
        QCOMPARE(f.message()->text(), QStringLiteral("Catégorie mise à jour."));
        QCOMPARE(f.message()->kind(), MessageBar::Kind::Success);
    }

    // The service refuses the edit of a category deleted meanwhile: the dialog stays with what was typed
    // and the refusal inside it; saved again, it is refused again; cancelled, it closes.
    void refusedSaveKeepsTheForm()
    {
        Fixture f;
        const qint64 id = f.addCategory(QStringLiteral("Boissons"), 1);
        f.addCategory(QStringLiteral("Plats"), 2);
        QVERIFY(f.open());
        QVERIFY(f.choose(QStringLiteral("Boissons"), QStringLiteral("Modifier")));
        auto *dialog = qobject_cast<CategoryFormDialog *>(waitForDialog(QStringLiteral("Modifier la catégorie")));
        QVERIFY(dialog);
        typeInto(dialog->nameField(), QStringLiteral("Boissons fraîches"));
        // The spaces are there to show, further down, that a refused save leaves the typed text as
        // it is.
        typeInto(dialog->displayOrderField(), QStringLiteral(" 7 "));
        QTest::mouseClick(dialog->activeSwitch()->button(), Qt::LeftButton);
        // Deleted through a separate service, so the card stays on the page and the open dialog
        // still edits an id that no longer exists.
        f.service().deleteCategory(id);

        const QString refusal = QStringLiteral("Bad state: Catégorie %1 introuvable.").arg(id);
        // The second press shows that the form can still be submitted after a refusal and gets the
        // same answer.
        for (int press = 0; press < 2; ++press) {
            clickButton(dialog, QStringLiteral("Enregistrer"));
            // On the second press the refusal is already displayed, so there is no change to wait
            // for; a short fixed delay lets the answer arrive.
            QTest::qWait(50);
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->refusal(), refusal);
            QVERIFY(findAccessible(dialog, refusal));
            QCOMPARE(dialog->nameField()->text(), QStringLiteral("Boissons fraîches"));
            // Saving would trim this to 7, but the field itself must not be rewritten.
            QCOMPARE(dialog->displayOrderField()->text(), QStringLiteral(" 7 "));
            QVERIFY(!dialog->activeSwitch()->isChecked());
            QVERIFY(!f.message());
        }
        // The page is left as it was: nothing was saved, nothing reloaded.
        QCOMPARE(f.cardNames(), QStringList({"Boissons", "Plats"}));
        // The database holds only Plats while the page still lists two cards, which proves that no
        // reload took place.
        QCOMPARE(f.service().listCategories().size(), 1);

        clickButton(dialog, QStringLiteral("Annuler"));
        QTRY_VERIFY(!visibleDialog(QStringLiteral("Modifier la catégorie")));
        QVERIFY(!f.message());
        QCOMPARE(f.service().listCategories().at(0).name, QStringLiteral("Plats"));
    }

    void cancellingTheFormChangesNothing()
    {
        Fixture f;
        f.addCategory(QStringLiteral("Boissons"), 1);
        QVERIFY(f.open());
        QVERIFY(f.choose(QStringLiteral("Boissons"), QStringLiteral("Modifier")));
        auto *dialog = qobject_cast<CategoryFormDialog *>(waitForDialog(QStringLiteral("Modifier la catégorie")));
        QVERIFY(dialog);
        typeInto(dialog->nameField(), QStringLiteral("Autre"));
        clickButton(dialog, QStringLiteral("Annuler"));
        QTRY_VERIFY(!visibleDialog(QStringLiteral("Modifier la catégorie")));
        // Read from the database, so that a rename saved despite the cancel would be noticed.
        QCOMPARE(f.service().listCategories().at(0).name, QStringLiteral("Boissons"));
        QVERIFY(!f.message());
    }

    void deletion_data()
    {
        QTest::addColumn<QString>("answer"); // the button pressed, or "escape"
        QTest::addColumn<int>("products"); // -1 none, 0 an inactive one, 1 an active one
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("failure");

        // The same refusal is expected for an active and for an inactive product: being attached
        // is what blocks the deletion.
        const QString refused = QStringLiteral(
            "Bad state: Impossible de supprimer cette catégorie tant que des produits y sont rattachés.");
        QTest::addRow("confirmed, no product") << "Supprimer" << -1 << true << "Catégorie supprimée." << false;
        QTest::addRow("confirmed, with a product") << "Supprimer" << 1 << false << refused << true;
        QTest::addRow("confirmed, with an inactive product") << "Supprimer" << 0 << false << refused << true;
        // An empty message stands for "no message bar", both for the button and for Escape.
        QTest::addRow("cancelled") << "Annuler" << -1 << false << "" << false;
        QTest::addRow("dismissed") << "escape" << -1 << false << "" << false;
    }

    void deletion()
    {
        QFETCH(QString, answer);
        QFETCH(int, products);
        QFETCH(bool, deleted);
        QFETCH(QString, message);
        QFETCH(bool, failure);
        Fixture f;
        const qint64 id = f.addCategory(QStringLiteral("Boissons"), 1);
        f.addCategory(QStringLiteral("Plats"), 2);
        // -1 adds no product; 0 and 1 add one, and only 1 makes it active.
        if (products >= 0)
            f.addProduct(id, products == 1);
        QVERIFY(f.open());

        QVERIFY(f.choose(QStringLiteral("Boissons"), QStringLiteral("Supprimer")));
        auto *confirm = qobject_cast<ConfirmDialog *>(waitForDialog(QStringLiteral("Supprimer la catégorie")));
        QVERIFY(confirm);
        // The question is the same whether or not a product is attached, so the dialog does not
        // announce a refusal; that comes after the confirmation.
        QCOMPARE(confirm->message(),
            QStringLiteral("Supprimer \"Boissons\" ? Cette action est définitive si aucun produit n’y est rattaché."));
        QVERIFY(accessibleNames(confirm).contains(confirm->message()));
        // "escape" is a marker and not a button's label, so it is sent as a key to the dialog.
        if (answer == QLatin1String("escape"))
            QTest::keyClick(confirm, Qt::Key_Escape);
        else
            clickButton(confirm, answer);
        QTRY_VERIFY(!visibleDialog(QStringLiteral("Supprimer la catégorie")));

        // Boissons goes only when the service agreed; refused, cancelled or dismissed, both cards
        // and both rows remain.
        QCOMPARE(f.cardNames(), deleted ? QStringList({"Plats"}) : QStringList({"Boissons", "Plats"}));
        QCOMPARE(f.service().listCategories().size(), deleted ? 1 : 2);
        if (message.isEmpty()) {
            QVERIFY(!f.message());
            return;
        }
        QVERIFY(f.message());
        QCOMPARE(f.message()->text(), message);
        QCOMPARE(f.message()->kind(), failure ? MessageBar::Kind::Error : MessageBar::Kind::Success);
        // The message is read out while it shows.
        QVERIFY(findAccessible(f.screen->window(), message));
    }

    void cardMenuWorksThroughAccessibility()
    {
        Fixture f;
        f.addCategory(QStringLiteral("Boissons"), 1);
        f.addCategory(QStringLiteral("Plats"), 2);
        QVERIFY(f.open());
        QWidget *card = f.card(QStringLiteral("Plats"));
        // Searched from the card and not from the screen, because the other card has a button with
        // the same name.
        QAccessibleInterface *more = findAccessible(card, QStringLiteral("Plus d'actions"));
        QVERIFY(more);
        auto *button = card->findChild<ActionMenuButton *>();
        bool menuShown = false;
        // The menu runs its own loop while it shows: choose "Modifier" in it.
        QTimer chooser;
        chooser.setInterval(20);
        // The lambda captures locals by reference. That holds because the timer is itself a local
        // of this test and stops with it.
        connect(&chooser, &QTimer::timeout, this, [&] {
            QMenu *menu = button->entries();
            if (!menu->isVisible())
                return;
            // Stopped before the key is sent, since choosing the entry can run the event loop
            // again and another tick would press Return twice.
            chooser.stop();
            menuShown = true;
            for (QAction *action : menu->actions()) {
                // Return triggers the highlighted action, so "Modifier" has to be made active
                // first.
                if (action->text() == QLatin1String("Modifier"))
                    menu->setActiveAction(action);
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // Started before the press: once the menu's loop is running, only a timer already active
        // can act on it.
        chooser.start();
        QVERIFY(pressAccessible(more));
        QTRY_VERIFY(menuShown);
        auto *dialog = qobject_cast<CategoryFormDialog *>(waitForDialog(QStringLiteral("Modifier la catégorie")));
        QVERIFY(dialog);
        // The name shows that the menu acted on the card it belongs to, the second of the two.
        QCOMPARE(dialog->nameField()->text(), QStringLiteral("Plats"));
        // Fields are named by their labels, the switch toggles and says so.
        QAccessibleInterface *nameField = findAccessible(dialog, QStringLiteral("Nom"), QAccessible::EditableText);
        QVERIFY(nameField);
        QVERIFY(findAccessible(dialog, QStringLiteral("Ordre d’affichage"), QAccessible::EditableText));
        QAccessibleInterface *toggle
            = findAccessible(dialog, QStringLiteral("Catégorie active"), QAccessible::CheckBox);
        QVERIFY(toggle);
        QVERIFY(toggle->state().checked);
        QVERIFY(pressAccessible(toggle));
        // The press through accessibility must change the widget itself, and the same interface
        // must then report the new state.
        QVERIFY(!dialog->activeSwitch()->isChecked());
        QVERIFY(!toggle->state().checked);
        QVERIFY(accessibleNames(dialog).contains(
            QStringLiteral("Une catégorie inactive ne devrait plus apparaître dans le menu client.")));
        // Closes the dialog without saving before the fixture goes out of scope.
        dialog->reject();
    }
};

QTEST_MAIN(TestCategoriesScreen)
#include "tst_categories_screen.moc"
