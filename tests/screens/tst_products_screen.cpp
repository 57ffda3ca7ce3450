/*
 * Drives the products screen, its form and its delete prompt as real widgets over a database made
 * for each test, then checks the widgets, the messages and the stored rows. A test normally
 * inserts its rows first, because the screen shows what its load read, then gets a loaded screen
 * from openScreen. From there it opens a dialog by a click or by a card's menu signal, and a save
 * that succeeds is followed until the list has loaded again. Functions ending in _data supply the
 * rows for the test of the same name. One image loader serves the whole class, and its cache is
 * emptied before each run.
 */
#include "common/formats.h"
#include "screens/products/product_card.h"
#include "screens/products/product_form_dialog.h"
#include "screens/products/products_screen.h"
#include "services/stock_service.h"
#include "support/catalogue_fixture.h"
#include "support/test_database.h"
#include "support/widget_driver.h"
#include "widgets/action_menu_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/empty_state.h"
#include "widgets/image_loader.h"
#include "widgets/message_bar.h"
#include "widgets/product_image_tile.h"
#include "widgets/screen_frame.h"
#include "widgets/status_badge.h"
#include "widgets/switch_tile.h"
#include "widgets/wheel_guard.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

using namespace WidgetDriver;

namespace {

// Encodes a 40 x 30 picture in memory, so a product can have an image without a file. Tests that
// keep the returned string can later compare it whole with the image_uri column.
QString pngDataUri(const QColor &color = Qt::blue)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(color);
    // The buffer writes into this array through its address, so the array is declared first and
    // outlives it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// Reads one field straight from the table, past the screen and its cards, to prove what was really
// written. A column name cannot be a bound parameter, so it is pasted into the SQL and has to be a
// plain column name; the id is bound.
QVariant column(TestDatabase &db, const QString &column, qint64 productId)
{
    return fixture::scalar(
        db.connection(), QStringLiteral("SELECT %1 FROM products WHERE id = ?").arg(column), {productId});
}

} // namespace

// QTest calls the private slots in the order they are declared, with init() and cleanup() around
// each test and around each data row. The loader is a member while the screens are locals of the
// tests, so it outlives every screen that was given it.
class TestProductsScreen : public QObject {
    Q_OBJECT

private:
    // What the application's root hands the screen for its pictures.
    ImageLoader m_images;

    // A shown screen whose first load has ended.
    std::unique_ptr<ProductsScreen> openScreen(TestDatabase &db)
    {
        // The screen works on the database's helper, so each test declares its TestDatabase before
        // the screen; locals are destroyed in reverse order and the screen goes first.
        auto screen = std::make_unique<ProductsScreen>(db.helper(), m_images);
        // Cards are built as they come into view, so the window's height decides how many exist
        // after the load. Tests that count all their cards rely on the few they insert fitting
        // here.
        screen->resize(1100, 800);
        // A spy records only what is emitted after it is made, hence before show(), which starts
        // the load.
        QSignalSpy loaded(screen.get(), &ProductsScreen::loaded);
        screen->show();
        // Gives up after five seconds. QVERIFY cannot be used here because it returns without a
        // value when it fails, so the null goes to the caller, which checks it.
        if (!loaded.wait(5000))
            return nullptr;
        return screen;
    }

    // The creation form and the edit form are the same class, so the window title is what tells
    // them apart. The cast yields null for a missing dialog as well as for one of another class,
    // which leaves callers a single pointer to check.
    static ProductFormDialog *openNewProductDialog(ProductsScreen &screen)
    {
        QTest::mouseClick(screen.newProductButton(), Qt::LeftButton);
        return qobject_cast<ProductFormDialog *>(waitForDialog(QStringLiteral("Nouveau produit")));
    }

    // Returns null when the list has no card of that name or when the form does not open, for
    // instance because there is no active category.
    static ProductFormDialog *openEditDialog(ProductsScreen &screen, const QString &name)
    {
        ProductCard *card = screen.cardFor(name);
        if (!card)
            return nullptr;
        // Stands in for picking the entry in the popup menu: the signal carries the entry's key,
        // "edit", and not its visible text, "Modifier".
        Q_EMIT card->menuButton()->chosen(QStringLiteral("edit"));
        return qobject_cast<ProductFormDialog *>(waitForDialog(QStringLiteral("Modifier le produit")));
    }

    // Presses "Enregistrer" and, when the form closes, waits for the list to load again.
    static bool saveAndReload(ProductsScreen &screen, ProductFormDialog *dialog)
    {
        // When the form refuses the input no load follows, so the wait lasts the full five seconds
        // and the result is false. Tests of refusals therefore click the button themselves and
        // look at the dialog that stays open.
        QSignalSpy loaded(&screen, &ProductsScreen::loaded);
        QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
        return loaded.wait(5000);
    }

    // Gives an empty string both when the screen has no message bar and when the bar is hidden, so
    // "no message" can be compared like any other text.
    static QString messageOf(QWidget *screen)
    {
        MessageBar *bar = MessageBar::of(screen);
        return bar && bar->isShowing() ? bar->text() : QString();
    }

private Q_SLOTS:
    // A picture loaded by one test could otherwise be served from the cache to the next, hiding a
    // failure to load it.
    void init() { m_images.clearCache(); }

    // Runs after a failed check too. QVERIFY and QCOMPARE leave the test function at once, so the
    // code that would have closed a dialog may not have run.
    void cleanup()
    {
        // Dialogs left open by a failed check go before the next test.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // Other top-level widgets are left alone; only dialogs could be mistaken by the next
            // test for the one it is waiting for.
            if (qobject_cast<QDialog *>(widget))
                delete widget;
        }
    }

    void listShowsEveryProductInItsCard()
    {
        TestDatabase db;
        auto &sql = db.connection();
        // The display orders, 2 here and 1 for "Plats", go against both the insertion order and
        // the alphabet, so the order checked below can only come from the display order.
        const qint64 drinks = fixture::category(sql, QStringLiteral("Boissons"), 2);
        const qint64 dishes = fixture::category(sql, QStringLiteral("Plats"), 1, false);
        const qint64 zebu = fixture::product(sql, dishes, QStringLiteral("Zebu grillé"), 7.6, 18000, "ZB-01");
        // The price has a fraction so that the chip's rounding shows: 2500.4 has to read as
        // formatMoney(2500). "Coca" is also inserted before "Bière", so sorting by name within the
        // category is visible.
        const qint64 coca = fixture::product(sql, drinks, QStringLiteral("Coca"), 24, 2500.4, "COCA");
        fixture::product(sql, drinks, QStringLiteral("Bière"), 0, 6000, "THB");
        sql.execute(QStringLiteral("UPDATE products SET description = 'Servi avec du riz', unit = 'assiette', "
                                   "is_active = 0, show_in_menu = 0 WHERE id = ?"),
            {zebu});
        // A description made of spaces only has to count as none, and this product alone gets a
        // picture.
        sql.execute(
            QStringLiteral("UPDATE products SET description = '   ', unit = 'bouteille', image_uri = ? WHERE id = ?"),
            {pngDataUri(), coca});

        auto screen = openScreen(db);
        QVERIFY(screen);
        // The error and empty faces must both be absent once there are products to list.
        QVERIFY(!screen->errorState());
        QVERIFY(!screen->emptyState());

        // Category display order first (an inactive category's products listed too), then name.
        const QList<ProductCard *> cards = screen->cards();
        QCOMPARE(cards.size(), 3);
        QCOMPARE(cards.at(0)->item().product.name, QStringLiteral("Zebu grillé"));
        QCOMPARE(cards.at(1)->item().product.name, QStringLiteral("Bière"));
        QCOMPARE(cards.at(2)->item().product.name, QStringLiteral("Coca"));

        ProductCard *dish = cards.at(0);
        QCOMPARE(dish->subtitle(), QStringLiteral("Plats - ZB-01"));
        QCOMPARE(dish->description(), QStringLiteral("Servi avec du riz"));
        QCOMPARE(dish->badge()->text(), QStringLiteral("Inactive"));
        // Chips are compared letter for letter and in order, so "Unite" and "Masque" are expected
        // without accents, just as the card writes them. The stock keeps its decimal: 7.6 stays
        // "7.6".
        QCOMPARE(dish->chipTexts(),
            QStringList({"Prix: " + formatMoney(18000), "Stock: 7.6", "Unite: assiette", "Menu: Masque"}));
        // No image was stored for this product, so the tile falls back to its placeholder.
        QCOMPARE(dish->tile()->state(), ProductImageTile::State::Placeholder);
        QCOMPARE(dish->tile()->size(), QSize(112, 112));

        ProductCard *drink = cards.at(2);
        QCOMPARE(drink->description(), QString()); // blank: not shown
        QCOMPARE(drink->badge()->text(), QStringLiteral("Active"));
        QCOMPARE(drink->chipTexts(),
            QStringList({"Prix: " + formatMoney(2500), "Stock: 24", "Unite: bouteille", "Menu: Visible"}));
        // Read without any wait, so a picture held as a data URI has to be ready by the time
        // openScreen returns.
        QCOMPARE(drink->tile()->state(), ProductImageTile::State::Image);
        // "Bière" was given no unit, which the chip shows as a dash instead of leaving out the
        // entry.
        QCOMPARE(cards.at(1)->chipTexts().at(2), QStringLiteral("Unite: -"));

        // Each card is a container of its own texts and controls, told apart by the product's name.
        QAccessibleInterface *node = accessibleOf(dish);
        QCOMPARE(node->text(QAccessible::Name), QStringLiteral("Zebu grillé"));
        // Collects the names found under this card's accessible node, so a text drawn on the card
        // but not exposed would be missed here.
        const QStringList names = accessibleNames(dish);
        for (const QString &text : {QStringLiteral("Zebu grillé"), QStringLiteral("Plats - ZB-01"),
                 QStringLiteral("Servi avec du riz"), QStringLiteral("Stock: 7.6"), QStringLiteral("Menu: Masque")})
            QVERIFY2(names.contains(text), qPrintable(text));
        // The name of another card's product must not turn up, which shows that the search stayed
        // inside this card.
        QVERIFY(!names.contains(QStringLiteral("Coca")));
        QAccessibleInterface *more = findAccessible(dish, QStringLiteral("Plus d'actions"));
        QVERIFY(more);
        // Leads from the accessible node back to the widget, proving that the node found by name
        // is the card's real menu button.
        QCOMPARE(more->object(), dish->menuButton());
        // Without an action of its own, the button could be found by assistive tools but not
        // pressed.
        QVERIFY(more->actionInterface() && !more->actionInterface()->actionNames().isEmpty());
        QStringList entries;
        for (QAction *action : dish->menuButton()->entries()->actions())
            entries << action->text();
        QCOMPARE(entries, QStringList({"Modifier", "Supprimer"}));
    }

    // Checks that the screen keeps all its products in memory but creates their card widgets only
    // as scrolling reaches them.
    void longCatalogueBuildsCardsAsTheyComeIntoView()
    {
        TestDatabase db;
        // The numbers in the product names are padded to two digits so that sorting by name equals
        // counting: "Produit 02" comes before "Produit 10", where "Produit 2" would come after it.
        const qint64 drinks = fixture::category(db.connection(), QStringLiteral("Boissons"));
        for (int i = 0; i < 60; ++i)
            fixture::product(db.connection(), drinks, QStringLiteral("Produit %1").arg(i, 2, 10, QLatin1Char('0')), i);
        auto screen = openScreen(db);
        QVERIFY(screen);
        // Made lower than openScreen's size so that 60 cards cannot fit in one view.
        screen->resize(1000, 600);
        QCOMPARE(screen->products().size(), 60);
        // How many cards are built at first depends on fonts and style, so only a range is asked
        // for: at least one, and fewer than half of the 60.
        const int first = int(screen->cards().size());
        QVERIFY2(first > 0 && first < 30, qPrintable(QString::number(first)));

        // Scrolling down builds the rest, in order, up to the last product.
        QScrollArea *scroll = screen->findChild<ScreenFrame *>()->scrollArea();
        QScrollBar *bar = scroll->verticalScrollBar();
        // The maximum is read again at each step, since the page may grow while cards are added.
        // The limit of 200 steps, 60000 pixels in all, ends the loop even if the bottom is never
        // reached.
        for (int step = 0; step < 200 && bar->value() < bar->maximum(); ++step) {
            bar->setValue(bar->value() + 300);
            // Cards are built in the event loop, so without this the bar would move and no card
            // would be added.
            QCoreApplication::processEvents();
        }
        // The last cards come on the turns after the last move.
        QTRY_COMPARE(screen->cards().size(), 60);
        // For the overlap check further down, QRect::bottom() is top + height - 1: a card at 0
        // with a height of 100 has its bottom at 99, so a next card at 100 passes and one at 99
        // fails.
        const QList<ProductCard *> cards = screen->cards();
        QCOMPARE(cards.size(), 60);
        for (int i = 0; i < cards.size(); ++i)
            QCOMPARE(cards.at(i)->item().product.name, QStringLiteral("Produit %1").arg(i, 2, 10, QLatin1Char('0')));
        // The last card ends inside the page, after the one before it, none overlapping.
        for (int i = 1; i < cards.size(); ++i)
            QVERIFY(cards.at(i)->geometry().top() > cards.at(i - 1)->geometry().bottom());
        QVERIFY(cards.last()->isVisible());
        // isVisible() is also true for a widget scrolled out of sight. The visible region is
        // clipped by the parents, so a height above zero proves that some of the card is really on
        // view.
        QVERIFY(cards.last()->visibleRegion().boundingRect().height() > 0);
    }

    void loadFaces_data()
    {
        QTest::addColumn<bool>("broken");
        QTest::addRow("empty catalogue") << false;
        QTest::addRow("failed load") << true;
    }

    // Covers the two ways a load can end without cards, and checks that each shows its own face.
    void loadFaces()
    {
        QFETCH(bool, broken);
        TestDatabase db;
        // Renaming a table makes the load's query fail for real, with no need for a fake service.
        if (broken)
            db.connection().execute(QStringLiteral("ALTER TABLE categories RENAME TO old_categories"));

        // Built by hand instead of through openScreen, which returns only after the load and so
        // could not show the loading state.
        ProductsScreen screen(db.helper(), m_images);
        QSignalSpy loaded(&screen, &ProductsScreen::loaded);
        screen.resize(1000, 700);
        screen.show();
        // Holds only if the load ends on a later turn of the event loop; a load finished inside
        // show() would already have cleared the state, and the wait below would then see no
        // signal.
        QVERIFY(screen.isLoading());
        QVERIFY(loaded.wait(5000));
        QVERIFY(!screen.isLoading());
        QVERIFY(screen.cards().isEmpty());

        EmptyState *state = broken ? screen.errorState() : screen.emptyState();
        QVERIFY(state);
        QVERIFY(state->isVisible());
        if (broken) {
            QCOMPARE(state->title(), QStringLiteral("Impossible de charger les produits"));
            // The message has to carry the database's own error, recognised by the name of the
            // table it no longer finds.
            QVERIFY2(state->message().contains(QStringLiteral("categories")), qPrintable(state->message()));
            // A failed load must not also claim that the catalogue is empty.
            QVERIFY(!screen.emptyState());
        } else {
            QCOMPARE(state->title(), QStringLiteral("Aucun produit"));
            QCOMPARE(state->message(), QStringLiteral("Ajoutez un produit pour commencer à composer le menu."));
            // An empty catalogue still has to offer the way to add the first product.
            QVERIFY(screen.newProductButton()->isVisible());
        }
    }

    void noActiveCategoryOpensNoForm_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addRow("new product") << false;
        QTest::addRow("edit") << true;
    }

    // With no active category to choose from, both ways into the form must end in an error message
    // on the screen, and no dialog may open.
    void noActiveCategoryOpensNoForm()
    {
        QFETCH(bool, editing);
        TestDatabase db;
        // The category is inactive but its product is still listed, which gives the edit row a
        // card to act on.
        const qint64 closed = fixture::category(db.connection(), QStringLiteral("Fermée"), 0, false);
        fixture::product(db.connection(), closed, QStringLiteral("Coca"), 3);
        auto screen = openScreen(db);
        QVERIFY(screen);

        if (editing)
            Q_EMIT screen->cardFor(QStringLiteral("Coca"))->menuButton()->chosen(QStringLiteral("edit"));
        else
            QTest::mouseClick(screen->newProductButton(), Qt::LeftButton);
        // Nothing signals that a dialog did not open, so the event loop runs for a moment to let a
        // wrong one appear before the checks.
        QTest::qWait(50);
        QVERIFY(!visibleDialog(QStringLiteral("Nouveau produit")));
        QVERIFY(!visibleDialog(QStringLiteral("Modifier le produit")));
        MessageBar *bar = MessageBar::of(screen.get());
        QVERIFY(bar && bar->isShowing());
        QCOMPARE(bar->kind(), MessageBar::Kind::Error);
        // The apostrophe in this text is the typographic one; a plain ' would make the comparison
        // fail.
        QCOMPARE(bar->text(), QStringLiteral("Créez au moins une catégorie active avant d’ajouter un produit."));
    }

    void newProductStartsBlankAndRefusesABlankPrice()
    {
        TestDatabase db;
        // The inactive category has the lowest display order, so it would be first in the
        // drop-down and selected if the form did not leave it out.
        fixture::category(db.connection(), QStringLiteral("Inactive"), 0, false);
        fixture::category(db.connection(), QStringLiteral("Plats"), 2);
        fixture::category(db.connection(), QStringLiteral("Boissons"), 1);
        auto screen = openScreen(db);
        QVERIFY(screen);

        ProductFormDialog *dialog = openNewProductDialog(*screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->width(), ProductFormDialog::kWidth);
        // The active categories in their order, the first selected.
        QComboBox *categories = dialog->categoryBox();
        QCOMPARE(categories->count(), 2);
        QCOMPARE(categories->itemText(0), QStringLiteral("Boissons"));
        QCOMPARE(categories->currentIndex(), 0);
        // The price starts blank while the stock starts at "0". An untouched price is therefore
        // refused and an untouched stock accepted, as the two error checks below confirm.
        QCOMPARE(dialog->priceField()->text(), QString());
        QCOMPARE(dialog->stockField()->text(), QStringLiteral("0"));
        QVERIFY(dialog->activeSwitch()->isChecked());
        QVERIFY(dialog->menuSwitch()->isChecked());
        QVERIFY(!dialog->removeImageBox()->isChecked());
        QCOMPARE(dialog->preview()->initials(), QStringLiteral("PR")); // "Produit" while the name is blank
        QCOMPARE(dialog->preview()->size(), QSize(120, 120));

        // Typed key by key, so the preview has to follow the name while it is edited. "Jus de
        // mangue" gives J and M, from its first and last words, where the single word "Produit"
        // gave its first two letters.
        QTest::keyClicks(dialog->nameField(), QStringLiteral("Jus de mangue"));
        QCOMPARE(dialog->preview()->initials(), QStringLiteral("JM"));
        // Filled in so that the price is the only thing left to refuse.
        QTest::keyClicks(dialog->referenceField(), QStringLiteral("JUS-M"));
        QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->fieldError(dialog->priceField()), QStringLiteral("Prix invalide."));
        QCOMPARE(dialog->fieldError(dialog->stockField()), QString());
        // A refused form must not have inserted anything.
        QCOMPARE(fixture::count(db.connection(), QStringLiteral("products")), 0);
        // The message is read with the field.
        QCOMPARE(accessibleOf(dialog->priceField())->text(QAccessible::Description), QStringLiteral("Prix invalide."));
    }

    // The wheel passing over the closed "Catégorie" drop-down scrolls the form and keeps the category.
    void wheelOverTheCategoryScrollsTheForm()
    {
        // What the application's start does for every control (with its look).
        WheelGuard::install(*qApp);
        TestDatabase db;
        // With three categories and the first one selected, a drop-down that took the wheel would
        // move on to "Plats", so a change of choice could not go unnoticed.
        fixture::category(db.connection(), QStringLiteral("Boissons"), 1);
        fixture::category(db.connection(), QStringLiteral("Plats"), 2);
        fixture::category(db.connection(), QStringLiteral("Desserts"), 3);
        auto screen = openScreen(db);
        QVERIFY(screen);
        ProductFormDialog *dialog = openNewProductDialog(*screen);
        QVERIFY(dialog);
        // Low enough for the form to need scrolling; at its full height the scroll bar might have
        // no range, and nothing could move.
        dialog->resize(dialog->width(), 420);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Focus is put elsewhere first, so that the later check can tell whether the wheel moved
        // it to the drop-down.
        dialog->nameField()->setFocus();
        QTRY_VERIFY(dialog->nameField()->hasFocus());
        auto *form = dialog->findChild<QScrollArea *>();
        QVERIFY(form);
        // A precondition of the test: with a maximum of 0 the bar's value could not rise, whatever
        // happened to the wheel event.
        QTRY_VERIFY(form->verticalScrollBar()->maximum() > 0);

        QComboBox *category = dialog->categoryBox();
        QCOMPARE(category->currentText(), QStringLiteral("Boissons"));
        const QPointF centre = QRectF(category->rect()).center();
        // One notch of an ordinary mouse wheel is 120 in Qt's angle units, and a negative value
        // turns towards the user, which scrolls down and raises the bar's value.
        QWheelEvent wheel(centre, category->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers the event before it returns and passes it through the application's
        // event filters, so the results can be read without waiting.
        QApplication::sendEvent(category, &wheel);
        QCOMPARE(category->currentText(), QStringLiteral("Boissons"));
        QVERIFY(form->verticalScrollBar()->value() > 0);
        QVERIFY(!category->hasFocus());
        // StrongFocus accepts focus by Tab and by click but not by wheel, unlike the WheelFocus a
        // QComboBox has by default.
        QCOMPARE(category->focusPolicy(), Qt::StrongFocus);
    }

    // Each row gives the four texts and the four errors expected from them, in the order of the
    // fields list in the test. A row whose errors are all empty is one that must be saved.
    void fieldChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QStringList>("errors"); // name, reference, price, stock

        // Three spaces count as a blank name, just as an empty text does for the reference. Both
        // errors have to appear together, not one per attempt.
        QTest::addRow("blank name and reference")
            << "   "
            << ""
            << "1000"
            << "1" << QStringList {"Entrez un nom de produit.", "Entrez une référence.", "", ""};
        // Only the point is a decimal separator: "12,5" is refused here and "12.5" is accepted in
        // the last row.
        QTest::addRow("decimal comma") << "Coca"
                                       << "C"
                                       << "12,5"
                                       << "1,5" << QStringList {"", "", "Prix invalide.", "Stock invalide."};
        QTest::addRow("negative numbers") << "Coca"
                                          << "C"
                                          << "-1"
                                          << "-0.5" << QStringList {"", "", "Prix invalide.", "Stock invalide."};
        QTest::addRow("letters") << "Coca"
                                 << "C"
                                 << "abc"
                                 << "douze" << QStringList {"", "", "Prix invalide.", "Stock invalide."};
        // Zero is the lowest value allowed for both numbers, and the spaces in " 0 " must not make
        // the price invalid.
        QTest::addRow("zero accepted, spaces around") << "Coca"
                                                      << "C"
                                                      << " 0 "
                                                      << "0" << QStringList {"", "", "", ""};
        QTest::addRow("decimal point accepted") << "Coca"
                                                << "C"
                                                << "12.5"
                                                << "1.5" << QStringList {"", "", "", ""};
    }

    // Takes one of two paths depending on the row: valid input must be saved and listed, while
    // invalid input must keep the dialog open with its errors and write nothing.
    void fieldChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, reference);
        QFETCH(QString, price);
        QFETCH(QString, stock);
        QFETCH(QStringList, errors);

        TestDatabase db;
        fixture::category(db.connection(), QStringLiteral("Boissons"));
        auto screen = openScreen(db);
        QVERIFY(screen);
        ProductFormDialog *dialog = openNewProductDialog(*screen);
        QVERIFY(dialog);
        // setText replaces what a field holds, which matters for the stock: typed keys could be
        // added to the "0" already there.
        dialog->nameField()->setText(name);
        dialog->referenceField()->setText(reference);
        dialog->priceField()->setText(price);
        dialog->stockField()->setText(stock);

        // Joining the expected errors leaves an empty text only if all four are empty. For
        // "decimal comma" the result is "Prix invalide.Stock invalide.", so that row counts as
        // invalid.
        const bool valid = errors.join(QString()).isEmpty();
        if (valid) {
            QVERIFY(saveAndReload(*screen, dialog));
            QCOMPARE(screen->cards().size(), 1);
            QCOMPARE(messageOf(screen.get()), QStringLiteral("Produit cree."));
            return;
        }
        QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        // All four fields are compared, including those expected to have no error, so that a
        // message placed on the wrong field is caught.
        const QList<QWidget *> fields
            = {dialog->nameField(), dialog->referenceField(), dialog->priceField(), dialog->stockField()};
        for (int i = 0; i < fields.size(); ++i)
            QCOMPARE(dialog->fieldError(fields.at(i)), errors.at(i));
        QCOMPARE(fixture::count(db.connection(), QStringLiteral("products")), 0);
    }

    void createsAProductWithItsImageFile()
    {
        TestDatabase db;
        fixture::category(db.connection(), QStringLiteral("Boissons"), 1);
        const qint64 dishes = fixture::category(db.connection(), QStringLiteral("Plats"), 2);
        QTemporaryDir folder;
        // The upper-case extension checks that the file type is recognised whatever its case.
        const QString photo = folder.filePath(QStringLiteral("COCA.PNG"));
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(photo, "PNG"));

        auto screen = openScreen(db);
        QVERIFY(screen);
        ProductFormDialog *dialog = openNewProductDialog(*screen);
        QVERIFY(dialog);
        // Entry 1 is "Plats", because the drop-down follows the display orders 1 and 2. Leaving
        // the first entry selected would not prove that the choice is saved.
        dialog->categoryBox()->setCurrentIndex(1);
        // The spaces around the name and the reference have to be trimmed: the card is looked up
        // as "Romazava" and the reference is compared with "RMZ".
        QTest::keyClicks(dialog->nameField(), QStringLiteral("  Romazava "));
        QTest::keyClicks(dialog->referenceField(), QStringLiteral(" RMZ "));
        dialog->descriptionField()->setPlainText(QStringLiteral("Bouillon de brèdes"));
        QTest::keyClicks(dialog->imageField(), photo);
        // The file shows in the preview as soon as its path is typed.
        QCOMPARE(dialog->preview()->state(), ProductImageTile::State::Image);
        // A new product keeps the price as typed, so 12000.6 is expected back with its fraction,
        // although the list shows rounded amounts.
        QTest::keyClicks(dialog->priceField(), QStringLiteral("12000.6"));
        QTest::keyClicks(dialog->unitField(), QStringLiteral("bol"));
        dialog->stockField()->setText(QStringLiteral("4.5"));
        // Only this switch is turned off; the active switch keeps its default, and the two are
        // checked as separate values after the save.
        dialog->menuSwitch()->setChecked(false);
        QVERIFY(saveAndReload(*screen, dialog));

        QCOMPARE(messageOf(screen.get()), QStringLiteral("Produit cree."));
        QCOMPARE(MessageBar::of(screen.get())->kind(), MessageBar::Kind::Success);
        ProductCard *card = screen->cardFor(QStringLiteral("Romazava"));
        QVERIFY(card);
        const Product &product = card->item().product;
        QCOMPARE(product.categoryId, dishes);
        QCOMPARE(product.reference, QStringLiteral("RMZ"));
        QCOMPARE(product.description.value_or(QString()), QStringLiteral("Bouillon de brèdes"));
        QCOMPARE(product.unitPrice, 12000.6);
        QCOMPARE(product.stockQuantity, 4.5);
        QVERIFY(!product.showInMenu);
        QVERIFY(product.isActive);
        // The file is copied into the database; it is not needed afterwards.
        QVERIFY(product.imageUri.value_or(QString()).startsWith(QStringLiteral("data:image/png;base64,")));
        // Removal succeeds only if the file was still there, so this also shows that saving left
        // the user's own file in place.
        QVERIFY(QFile::remove(photo));
        QCOMPARE(card->tile()->state(), ProductImageTile::State::Image);
    }

    // Follows two saves made while the stock changes behind an open form. An untouched stock field
    // must leave the stored level alone, and an edited one must set it, with a movement that
    // starts from the stored level.
    void editingShowsTheStockAsItIsAndKeepsWhatWasSoldMeanwhile()
    {
        TestDatabase db;
        const qint64 drinks = fixture::category(db.connection(), QStringLiteral("Boissons"));
        fixture::category(db.connection(), QStringLiteral("Plats"), 1);
        const qint64 id = fixture::product(db.connection(), drinks, QStringLiteral("Coca"), 24.4, 2500.4, "COCA");
        // Kept so that the stored picture can be compared, character for character, before and
        // after the save.
        const QString image = pngDataUri();
        db.connection().execute(
            QStringLiteral("UPDATE products SET image_uri = ?, description = 'Frais', unit = 'bouteille', "
                           "show_in_menu = 0 WHERE id = ?"),
            {image, id});
        auto screen = openScreen(db);
        QVERIFY(screen);

        ProductFormDialog *dialog = openEditDialog(*screen, QStringLiteral("Coca"));
        QVERIFY(dialog);
        QCOMPARE(dialog->categoryBox()->currentText(), QStringLiteral("Boissons"));
        QCOMPARE(dialog->nameField()->text(), QStringLiteral("Coca"));
        QCOMPARE(dialog->referenceField()->text(), QStringLiteral("COCA"));
        QCOMPARE(dialog->descriptionField()->toPlainText(), QStringLiteral("Frais"));
        // The field is for a new source only. It stays empty for a product that has a picture, and
        // saving it empty keeps that picture.
        QCOMPARE(dialog->imageField()->text(), QString());
        // The form shows the price rounded, 2500.4 as "2500", and the rounded value is what the
        // save stores, as the check on unit_price shows.
        QCOMPARE(dialog->priceField()->text(), QStringLiteral("2500"));
        QCOMPARE(dialog->unitField()->text(), QStringLiteral("bouteille"));
        // The stock, in contrast, is shown with its decimal. Rounding it would make an untouched
        // field look like a new count.
        QCOMPARE(dialog->stockField()->text(), QStringLiteral("24.4"));
        QVERIFY(dialog->activeSwitch()->isChecked());
        QVERIFY(!dialog->menuSwitch()->isChecked());
        // The current image in the preview.
        QCOMPARE(dialog->previewImageSource(), image);
        QCOMPARE(dialog->preview()->state(), ProductImageTile::State::Image);

        // Three bottles are sold while the form is open; the manager saves it as it is.
        StockService(db.helper()).adjustStock(id, -3);
        QVERIFY(saveAndReload(*screen, dialog));
        QCOMPARE(messageOf(screen.get()), QStringLiteral("Produit mis a jour."));
        QCOMPARE(column(db, QStringLiteral("unit_price"), id).toDouble(), 2500.0);
        // QCOMPARE allows for rounding noise between doubles, so 24.4 - 3 may differ from 21.4 in
        // its last digits.
        QCOMPARE(column(db, QStringLiteral("stock_quantity"), id).toDouble(), 21.4);
        QCOMPARE(column(db, QStringLiteral("image_uri"), id).toString(), image);
        QCOMPARE(column(db, QStringLiteral("show_in_menu"), id).toInt(), 0);
        const QString movements = QStringLiteral("SELECT COUNT(*) FROM inventory_history");
        // A second row here would mean that saving an unchanged form had recorded a stock movement
        // of its own.
        QCOMPARE(fixture::scalar(db.connection(), movements).toInt(), 1); // the sale alone
        QVERIFY(screen->cardFor(QStringLiteral("Coca"))->chipTexts().contains(QStringLiteral("Stock: 21.4")));

        // A count typed by the manager is the new level, its movement taken from the stock stored when
        // the form is saved, whatever the form showed.
        dialog = openEditDialog(*screen, QStringLiteral("Coca"));
        QVERIFY(dialog);
        QCOMPARE(dialog->stockField()->text(), QStringLiteral("21.4"));
        // The form shows 21.4 but the stored level is now 20.4. Typing 30 must therefore record a
        // movement of 9.6 from 20.4, and not 8.6 from 21.4.
        StockService(db.helper()).adjustStock(id, -1);
        dialog->stockField()->setText(QStringLiteral("30"));
        QVERIFY(saveAndReload(*screen, dialog));
        QCOMPARE(column(db, QStringLiteral("stock_quantity"), id).toDouble(), 30.0);
        // Taking the highest id gives the newest movement, the one made by this save, and not the
        // two sales before it.
        const Rows last = db.connection().query(QStringLiteral(
            "SELECT adjustment, previous_quantity, new_quantity FROM inventory_history ORDER BY id DESC LIMIT 1"));
        QCOMPARE(last.front().value(0).toDouble(), 30 - 20.4);
        QCOMPARE(last.front().value(1).toDouble(), 20.4);
        QCOMPARE(last.front().value(2).toDouble(), 30.0);
    }

    // A product can belong to a category that is no longer offered. Editing something else, here
    // the price, must not move it to another one.
    void deactivatedCategoryOfAnEditedProduct()
    {
        TestDatabase db;
        fixture::category(db.connection(), QStringLiteral("Boissons"));
        const qint64 closed = fixture::category(db.connection(), QStringLiteral("Saison passée"), 1, false);
        const qint64 id = fixture::product(db.connection(), closed, QStringLiteral("Punch coco"), 3);
        auto screen = openScreen(db);
        QVERIFY(screen);

        ProductFormDialog *dialog = openEditDialog(*screen, QStringLiteral("Punch coco"));
        QVERIFY(dialog);
        // Only "Boissons" is active, so the product's own category cannot be among the choices.
        QCOMPARE(dialog->categoryBox()->count(), 1);
        // No entry may be selected. Falling back to the first would move the product to "Boissons"
        // at the next save without anyone having chosen it.
        QCOMPARE(dialog->categoryBox()->currentIndex(), -1);
        QCOMPARE(dialog->categoryBox()->currentText(), QString());
        dialog->priceField()->setText(QStringLiteral("3000"));
        QVERIFY(saveAndReload(*screen, dialog));
        // Saving with nothing selected keeps the category already stored.
        QCOMPARE(column(db, QStringLiteral("category_id"), id).toLongLong(), closed);
        QCOMPARE(column(db, QStringLiteral("unit_price"), id).toDouble(), 3000.0);
    }

    // The rows combine the removal box with a typed path and give both the state of the preview
    // and the source that has to be stored.
    void imageSourceChoices_data()
    {
        QTest::addColumn<bool>("removeImage");
        QTest::addColumn<bool>("typeExistingFile");
        QTest::addColumn<bool>("previewShowsImage");
        QTest::addColumn<QString>("stored"); // "current", "none" or "file"

        QTest::addRow("removal wins over a typed path") << true << true << false << "none";
        QTest::addRow("removal without a path") << true << false << false << "none";
        QTest::addRow("typed path replaces the image") << false << true << true << "file";
        QTest::addRow("nothing typed keeps the image") << false << false << true << "current";
    }

    // Checks that the preview shows, before the save, the same decision that the save then writes.
    void imageSourceChoices()
    {
        QFETCH(bool, removeImage);
        QFETCH(bool, typeExistingFile);
        QFETCH(bool, previewShowsImage);
        QFETCH(QString, stored);

        TestDatabase db;
        const qint64 drinks = fixture::category(db.connection(), QStringLiteral("Boissons"));
        const qint64 id = fixture::product(db.connection(), drinks, QStringLiteral("Coca Cola Zero"), 3);
        // The colour differs from that of the file made below, so the stored text also tells which
        // of the two pictures was kept.
        const QString current = pngDataUri(Qt::green);
        db.connection().execute(QStringLiteral("UPDATE products SET image_uri = ? WHERE id = ?"), {current, id});
        QTemporaryDir folder;
        const QString photo = folder.filePath(QStringLiteral("zero.gif"));
        QImage picture(10, 10, QImage::Format_RGB32);
        picture.fill(Qt::black);
        // Where Qt has no GIF writer the file gets PNG data under the name zero.gif. The row for
        // "file" still expects data:image/gif, so in that case the type follows the file's name
        // and not its content.
        QVERIFY(picture.save(photo, "GIF") || picture.save(photo, "PNG"));

        auto screen = openScreen(db);
        QVERIFY(screen);
        ProductFormDialog *dialog = openEditDialog(*screen, QStringLiteral("Coca Cola Zero"));
        QVERIFY(dialog);
        // The path is typed before the box is ticked, so in the first row the preview must go back
        // from the new picture to the placeholder.
        if (typeExistingFile)
            QTest::keyClicks(dialog->imageField(), photo);
        if (removeImage)
            QTest::mouseClick(dialog->removeImageBox(), Qt::LeftButton);
        QCOMPARE(dialog->removeImageBox()->isChecked(), removeImage);
        QCOMPARE(dialog->preview()->state(),
            previewShowsImage ? ProductImageTile::State::Image : ProductImageTile::State::Placeholder);
        // Of the three words in "Coca Cola Zero" the first and the last give the initials, so "CZ"
        // and not "CC".
        if (!previewShowsImage)
            QCOMPARE(dialog->preview()->initials(), QStringLiteral("CZ"));

        QVERIFY(saveAndReload(*screen, dialog));
        const QVariant image = column(db, QStringLiteral("image_uri"), id);
        // Removal has to store NULL; an empty text would fail this check.
        if (stored == QLatin1String("none"))
            QVERIFY(image.isNull());
        else if (stored == QLatin1String("current"))
            QCOMPARE(image.toString(), current);
        else
            QVERIFY(image.toString().startsWith(QStringLiteral("data:image/gif;base64,")));
    }

    // These are inputs that the form's own field checks let through and that are refused only when
    // the save is carried out. The expected text includes the "Bad state: " prefix, because the
    // dialog shows it too.
    void serviceRefusalsOfASave_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("message");

        // "FANTA" belongs to the second product of the test, so the edited one cannot take it.
        QTest::addRow("reference taken") << "FANTA" << QString() << "Bad state: Cette référence produit existe déjà.";
        QTest::addRow("missing image file")
            << "COCA"
            << "/nonexistent/photos/coca.png"
            << "Bad state: Source image introuvable. Fournissez une URL http(s), une data URI ou un chemin local "
               "valide.";
        // A well-formed data URI is not enough: its type must be one of the four formats named in
        // the message.
        QTest::addRow("unsupported data URI")
            << "COCA"
            << "data:image/svg+xml;base64,PHN2Zz4="
            << "Bad state: Format image non supporte. Utilisez PNG, JPG, WEBP ou GIF.";
    }

    void serviceRefusalsOfASave()
    {
        QFETCH(QString, reference);
        QFETCH(QString, image);
        QFETCH(QString, message);

        TestDatabase db;
        const qint64 drinks = fixture::category(db.connection(), QStringLiteral("Boissons"));
        const qint64 id = fixture::product(db.connection(), drinks, QStringLiteral("Coca"), 3, 2000, "COCA");
        fixture::product(db.connection(), drinks, QStringLiteral("Fanta"), 3, 2000, "FANTA");
        auto screen = openScreen(db);
        QVERIFY(screen);
        ProductFormDialog *dialog = openEditDialog(*screen, QStringLiteral("Coca"));
        QVERIFY(dialog);
        dialog->referenceField()->setText(reference);
        dialog->imageField()->setText(image);
        // A valid price different from the stored 2000. If the save wrote some fields before it
        // was refused, this one would give it away.
        dialog->priceField()->setText(QStringLiteral("9999"));
        // A missing file shows the initials before anything is saved.
        QCOMPARE(dialog->preview()->state(), ProductImageTile::State::Placeholder);
        dialog->descriptionField()->setPlainText(QStringLiteral("Bouteille en verre"));
        // Stays connected until the end of the check: a count of 0 shows that the refused save did
        // not make the list load again.
        QSignalSpy loaded(screen.get(), &ProductsScreen::loaded);
        QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);

        // The refusal stays in the dialog, with everything as typed.
        QTest::qWait(50);
        QVERIFY(dialog->isVisible());
        // This message belongs to the whole save and is read separately from the errors attached
        // to single fields.
        QCOMPARE(dialog->refusal(), message);
        QVERIFY(accessibleNames(dialog).contains(message));
        QCOMPARE(dialog->referenceField()->text(), reference);
        QCOMPARE(dialog->imageField()->text(), image);
        QCOMPARE(dialog->priceField()->text(), QStringLiteral("9999"));
        QCOMPARE(dialog->descriptionField()->toPlainText(), QStringLiteral("Bouteille en verre"));
        MessageBar *bar = MessageBar::of(screen.get());
        // The bar may not exist yet or may be hidden. Both mean that the refusal was not repeated
        // on the screen behind the dialog.
        QVERIFY(!bar || !bar->isShowing());
        // Nothing was written and the list is left as it was.
        QCOMPARE(loaded.size(), 0);
        QCOMPARE(column(db, QStringLiteral("unit_price"), id).toDouble(), 2000.0);
        QCOMPARE(screen->cards().size(), 2);

        // Cancelling still closes it, writing nothing.
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        // Closing may need a few turns of the event loop, so the check is repeated until it holds
        // or times out.
        QTRY_VERIFY(!visibleDialog(QStringLiteral("Modifier le produit")));
        QCOMPARE(column(db, QStringLiteral("unit_price"), id).toDouble(), 2000.0);
    }

    void deletion_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("usedInAnOrder");
        QTest::addColumn<QString>("message");

        // A cancelled deletion must say nothing; the empty text matches what messageOf returns for
        // a hidden or missing bar.
        QTest::addRow("cancelled") << false << false << QString();
        QTest::addRow("unused product") << true << false << "Produit supprime.";
        QTest::addRow("product used in an order")
            << true << true
            << "Bad state: Impossible de supprimer ce produit car il est déjà utilisé dans l’historique.";
    }

    // One flow serves all three rows. The product goes only if the user confirms and no order
    // refers to it; otherwise both products must still be stored and listed.
    void deletion()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, usedInAnOrder);
        QFETCH(QString, message);

        TestDatabase db;
        const qint64 drinks = fixture::category(db.connection(), QStringLiteral("Boissons"));
        const qint64 id = fixture::product(db.connection(), drinks, QStringLiteral("Coca"), 3);
        fixture::product(db.connection(), drinks, QStringLiteral("Fanta"), 3);
        if (usedInAnOrder) {
            // The order line carries the product's id, and that reference is what makes the
            // deletion impossible.
            const qint64 table = fixture::table(db.connection(), QStringLiteral("T1"));
            fixture::order(db.connection(), table, QStringLiteral("2026-06-05T12:00:00.000"),
                {{QStringLiteral("Coca"), 1, 2000, id}});
        }
        auto screen = openScreen(db);
        QVERIFY(screen);

        Q_EMIT screen->cardFor(QStringLiteral("Coca"))->menuButton()->chosen(QStringLiteral("delete"));
        auto *ask = qobject_cast<ConfirmDialog *>(waitForDialog(QStringLiteral("Supprimer le produit")));
        QVERIFY(ask);
        // The question warns that the deletion may be refused, because nothing is said at this
        // point about whether the product was used.
        QCOMPARE(ask->message(),
            QStringLiteral("Supprimer \"Coca\" ? Cette action ne sera possible que si le produit n’a jamais été "
                           "utilisé."));
        QCOMPARE(ask->actionButton()->text(), QStringLiteral("Supprimer"));
        QCOMPARE(ask->cancelButton()->text(), QStringLiteral("Annuler"));
        // Made before the click so that it is already listening when the deletion sets off a new
        // load.
        QSignalSpy loaded(screen.get(), &ProductsScreen::loaded);
        QTest::mouseClick(confirm ? ask->actionButton() : ask->cancelButton(), Qt::LeftButton);

        // Decides every expectation below, from how long to wait to the number of rows and cards
        // left. Confirming is not enough: in the third row it is true and the product stays.
        const bool deleted = confirm && !usedInAnOrder;
        if (deleted)
            QVERIFY(loaded.wait(5000));
        else
            QTest::qWait(50);
        QCOMPARE(messageOf(screen.get()), message);
        // After a cancelled deletion there may be no bar at all, so its kind is read only when a
        // message is expected.
        if (!message.isEmpty())
            QCOMPARE(
                MessageBar::of(screen.get())->kind(), deleted ? MessageBar::Kind::Success : MessageBar::Kind::Error);
        QCOMPARE(fixture::count(db.connection(), QStringLiteral("products")), deleted ? 1 : 2);
        QCOMPARE(screen->cardFor(QStringLiteral("Coca")) != nullptr, !deleted);
        QCOMPARE(screen->cards().size(), deleted ? 1 : 2);
    }

    void browsePutsTheChosenFileInTheImageField()
    {
        TestDatabase db;
        fixture::category(db.connection(), QStringLiteral("Boissons"));
        QTemporaryDir folder;
        // A real picture with an upper-case extension, so that both the dialog's choice and the
        // preview have something they can load.
        const QString photo = folder.filePath(QStringLiteral("IMG_0042.JPG"));
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::yellow);
        QVERIFY(picture.save(photo, "JPEG"));

        auto screen = openScreen(db);
        QVERIFY(screen);
        ProductFormDialog *dialog = openNewProductDialog(*screen);
        QVERIFY(dialog);
        // Text put there first shows two things later: cancelling keeps it, and choosing a file
        // replaces it entirely.
        QTest::keyClicks(dialog->imageField(), QStringLiteral("typed before"));

        QTest::mouseClick(dialog->browseButton(), Qt::LeftButton);
        // The file dialog may not exist right after the click, so each try checks the pointer
        // before using it.
        QTRY_VERIFY(dialog->fileDialog() && dialog->fileDialog()->isVisible());
        QFileDialog *files = dialog->fileDialog();
        QCOMPARE(files->fileMode(), QFileDialog::ExistingFile);
        // The comparison below is case-sensitive, so "*.JPG" has to be listed in its own right and
        // is not covered by "*.jpg".
        const QString filter = files->nameFilters().join(QLatin1Char(' '));
        for (const char *pattern : {"*.jpg", "*.jpeg", "*.png", "*.webp", "*.gif", "*.JPG"})
            QVERIFY2(filter.contains(QLatin1String(pattern)), qPrintable(filter));
        QVERIFY(!filter.contains(QLatin1String("*.bmp")));

        // Cancelled: nothing changes.
        files->reject();
        QCOMPARE(dialog->imageField()->text(), QStringLiteral("typed before"));

        QTest::mouseClick(dialog->browseButton(), Qt::LeftButton);
        QTRY_VERIFY(dialog->fileDialog() && dialog->fileDialog()->isVisible());
        // Fetched again because the second opening may have created another dialog object, which
        // would leave the earlier pointer out of date.
        files = dialog->fileDialog();
        files->setDirectory(folder.path());
        files->selectFile(photo);
        // QFileDialog makes accept() protected, but it is still a slot and can be called by name
        // through the meta-object. The call is direct, so the field can be read on the next line.
        QMetaObject::invokeMethod(files, "accept");
        QCOMPARE(dialog->imageField()->text(), photo);
        QCOMPARE(dialog->preview()->state(), ProductImageTile::State::Image);
        // Accepting the file dialog must close that dialog alone and not the form behind it.
        QVERIFY(dialog->isVisible());
    }

    // Opens, reads, changes and closes the form through the accessibility interface alone, as a
    // screen reader would. The widgets are used only to confirm that the effects are real.
    void formIsReachableThroughAccessibility()
    {
        TestDatabase db;
        fixture::category(db.connection(), QStringLiteral("Boissons"));
        fixture::category(db.connection(), QStringLiteral("Plats"), 1);
        auto screen = openScreen(db);
        QVERIFY(screen);

        // The role is asked for along with the name, so that another element with the same text
        // cannot be taken for the button.
        QAccessibleInterface *button
            = findAccessible(screen.get(), QStringLiteral("Nouveau produit"), QAccessible::Button);
        QVERIFY(button);
        QVERIFY(pressAccessible(button));
        auto *dialog = qobject_cast<ProductFormDialog *>(waitForDialog(QStringLiteral("Nouveau produit")));
        QVERIFY(dialog);

        QAccessibleInterface *window = accessibleOf(dialog);
        QCOMPARE(window->role(), QAccessible::Dialog);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Nouveau produit"));

        // Text fields and the drop-down are named by their labels, which point at them.
        const QList<std::pair<QString, QWidget *>> labelled = {
            {"Catégorie", dialog->categoryBox()},
            {"Nom", dialog->nameField()},
            {"Référence", dialog->referenceField()},
            {"Description", dialog->descriptionField()},
            {"Image produit", dialog->imageField()},
            {"Prix unitaire", dialog->priceField()},
            {"Unite", dialog->unitField()},
            {"Stock initial", dialog->stockField()},
        };
        for (const auto &[label, field] : labelled) {
            QAccessibleInterface *node = accessibleOf(field);
            // (On Linux, Qt names a drop-down by its current choice; its label comes through the relation.)
            if (field != dialog->categoryBox())
                QCOMPARE(node->text(QAccessible::Name), label);
            // The relation leads from a field to the label that names it. Checking it as well as
            // the name shows that the link itself exists, and not just a matching text.
            const auto relations = node->relations(QAccessible::Label);
            QVERIFY2(!relations.isEmpty(), qPrintable(label));
            QCOMPARE(relations.first().first->text(QAccessible::Name), label);
            // The drop-down is left out because its choices are picked from a list and not typed.
            if (field != dialog->categoryBox())
                QVERIFY2(node->state().editable, qPrintable(label));
        }
        // The drop-down exposes its choices.
        QAccessibleInterface *combo = accessibleOf(dialog->categoryBox());
        QCOMPARE(combo->role(), QAccessible::ComboBox);
        QStringList choices;
        // Walks the drop-down's accessible tree and keeps only the list items, so that other parts
        // of the control do not count as choices.
        forEachAccessible(combo, [&](QAccessibleInterface *node) {
            if (node->role() == QAccessible::ListItem)
                choices << node->text(QAccessible::Name);
        });
        QCOMPARE(choices, QStringList({"Boissons", "Plats"}));

        // The check box and the switches toggle and report their state.
        QAccessibleInterface *removal
            = findAccessible(dialog, QStringLiteral("Supprimer l image actuelle"), QAccessible::CheckBox);
        QVERIFY(removal);
        // The state is read before and after the press; one reading alone could not show that the
        // press changed anything.
        QVERIFY(!removal->state().checked);
        QVERIFY(pressAccessible(removal));
        QVERIFY(dialog->removeImageBox()->isChecked());
        QVERIFY(removal->state().checked);
        QAccessibleInterface *menu
            = findAccessible(dialog, QStringLiteral("Visible dans le menu"), QAccessible::CheckBox);
        QVERIFY(menu);
        // The switch starts on for a new product, so pressing it must turn it off, the opposite
        // direction to the check box above.
        QVERIFY(menu->state().checked);
        QVERIFY(pressAccessible(menu));
        QVERIFY(!dialog->menuSwitch()->isChecked());

        // Every explanatory text of the form can be read.
        const QStringList names = accessibleNames(dialog);
        for (const QString &text :
            {QStringLiteral("Laissez decoche pour conserver l image existante si aucun nouveau chemin n est fourni."),
                QStringLiteral("Masquez un produit sans perdre son historique ni son stock."),
                QStringLiteral("Parcourir"), QStringLiteral("Enregistrer"), QStringLiteral("Annuler")})
            QVERIFY2(names.contains(text), qPrintable(text));

        // "Annuler" closes without saving anything.
        QVERIFY(pressAccessible(findAccessible(dialog, QStringLiteral("Annuler"), QAccessible::Button)));
        QTRY_VERIFY(!visibleDialog(QStringLiteral("Nouveau produit")));
        // Two controls were changed before cancelling, and none of that may have reached the
        // database.
        QCOMPARE(fixture::count(db.connection(), QStringLiteral("products")), 0);
    }
};

QTEST_MAIN(TestProductsScreen)
#include "tst_products_screen.moc"
