// What Qt draws itself reads French once the application's translations are installed, whatever the
// desktop's language: the tests run under LANG=C.UTF-8.
#include "app/install_french_translations.h"
#include "documents/qr_pdf_service.h"
#include "screens/products/product_form_dialog.h"
#include "screens/qr_codes/qr_codes_screen.h"
#include "server/local_server_config_service.h"
#include "support/catalogue_fixture.h"
#include "support/test_database.h"
#include "support/widget_driver.h"
#include "widgets/image_loader.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace WidgetDriver;

namespace {

// Every text a person reads in the window: accessible names, button and action texts, tool tips.
QStringList shownTexts(QWidget *window)
{
    // Accessible names come first, then the buttons that would show with the window, then its
    // actions whether or not they are on view.
    QStringList texts = accessibleNames(window);
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(window))
            texts << button->text() << button->toolTip();
    }
    for (const QAction *action : window->findChildren<QAction *>())
        texts << action->text() << action->toolTip();
    // The mark of the keyboard shortcut is removed, so "&Enregistrer" compares equal to
    // "Enregistrer"; a doubled && would vanish as well.
    for (QString &text : texts)
        text.remove(u'&');
    texts.removeAll(QString());
    return texts;
}

// Qt's own English texts of its file and print dialogs and its context menus.
const QStringList kEnglish = {QStringLiteral("Save"), QStringLiteral("Open"), QStringLiteral("Cancel"),
    QStringLiteral("Look in:"), QStringLiteral("File name:"), QStringLiteral("Files of type:"), QStringLiteral("Back"),
    QStringLiteral("Forward"), QStringLiteral("Parent Directory"), QStringLiteral("Create New Folder"),
    QStringLiteral("List View"), QStringLiteral("Detail View"), QStringLiteral("Print Preview"),
    QStringLiteral("Print"), QStringLiteral("Page setup"), QStringLiteral("Fit width"), QStringLiteral("Fit page"),
    QStringLiteral("Zoom in"), QStringLiteral("Zoom out"), QStringLiteral("Landscape"), QStringLiteral("First page"),
    QStringLiteral("Previous page"), QStringLiteral("Next page"), QStringLiteral("Last page"), QStringLiteral("Close"),
    QStringLiteral("Copy"), QStringLiteral("Paste"), QStringLiteral("Cut"), QStringLiteral("Undo"),
    QStringLiteral("Redo"), QStringLiteral("Delete"), QStringLiteral("Select All")};

// Whole entries are compared, not parts of them: a longer text that merely contains "Open" is no
// failure. A failed check returns from this function only, and the calling test goes on.
void verifyFrench(const QStringList &texts, const QStringList &expected)
{
    for (const QString &text : expected)
        QVERIFY2(texts.contains(text), qPrintable(text + QStringLiteral(" missing from: ") + texts.join(u'|')));
    for (const QString &english : kEnglish)
        QVERIFY2(!texts.contains(english), qPrintable(english));
}

} // namespace

class TestFrenchTranslations : public QObject {
    Q_OBJECT

private:
    // Made anew for each case and destroyed in cleanup(), after the screens that the cases hold in
    // local variables.
    std::unique_ptr<TestDatabase> m_db;

    std::unique_ptr<QrCodesScreen> openQrCodesScreen()
    {
        fixture::table(m_db->connection(), QStringLiteral("Bar"));
        // Fixed functions stand in for the network addresses and the stored tokens, so the screen
        // does not depend on the machine.
        auto screen = std::make_unique<QrCodesScreen>(m_db->helper(),
            LocalServerConfigService([] { return QStringList {QStringLiteral("192.168.1.10")}; },
                [] { return QStringLiteral("service-token"); }, [] { return QStringLiteral("cashier-token"); }));
        // The spy is set up before show(), so that a signal sent early in the loading is not
        // missed.
        QSignalSpy loaded(screen.get(), &QrCodesScreen::loaded);
        screen->resize(1280, 800);
        screen->show();
        // QVERIFY contains a plain `return;`, which a function returning a value does not allow;
        // the lambda gives it a void function to leave.
        [&] {
            QVERIFY(loaded.wait(5000));
        }();
        return screen;
    }

private Q_SLOTS:
    // Done once, before any case creates a widget, so that the dialogs take their texts with the
    // translations already in place.
    void initTestCase() { QVERIFY(installFrenchTranslations(*QCoreApplication::instance())); }
    void init() { m_db = std::make_unique<TestDatabase>(); }
    void cleanup()
    {
        m_db.reset();
        // Lets the events still posted by the finished case run before the next one starts.
        QTest::qWait(0);
    }

    void saveDialogOfTheExports()
    {
        auto screen = openQrCodesScreen();
        clickButton(screen.get(), QStringLiteral("Exporter PDF"));
        auto *dialog = qobject_cast<QFileDialog *>(waitForDialog(QrPdfService::exportDialogTitle()));
        // The cast gives null if the window with this title is not a QFileDialog, so it is checked
        // before use.
        QVERIFY(dialog);
        // Qt's own dialog, whose texts come from its catalogue.
        QVERIFY(dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")));
        verifyFrench(shownTexts(dialog), {QStringLiteral("Enregistrer"), QStringLiteral("Annuler")});
        // Here the mark stays in, since the button is looked up by its raw text; the next check
        // finds "Annuler" by the name given to assistive tools.
        QVERIFY(buttonByText<QPushButton>(dialog, QStringLiteral("&Enregistrer")));
        QVERIFY(findAccessible(dialog, QStringLiteral("Annuler"), QAccessible::Button));
        // Closed without a choice, so the export has no file name to write to.
        dialog->reject();
    }

    void openDialogOfTheProductImage()
    {
        Category category;
        category.id = 1;
        category.name = QStringLiteral("Boissons");
        // Declared before the form that uses it, so it is destroyed after the form.
        ImageLoader images;
        ProductFormDialog form(
            QStringLiteral("Nouveau produit"), {category}, ProductFormData::forNewProduct({category}), images, nullptr);
        form.show();
        QTest::mouseClick(form.browseButton(), Qt::LeftButton);
        // The dialog may appear only after the click has returned, so both its existence and its
        // visibility are polled.
        QTRY_VERIFY(form.fileDialog() && form.fileDialog()->isVisible());
        verifyFrench(shownTexts(form.fileDialog()), {QStringLiteral("Ouvrir"), QStringLiteral("Annuler")});
        form.fileDialog()->reject();
    }

    void printPreviewWindow()
    {
        auto screen = openQrCodesScreen();
        clickButton(screen.get(), QStringLiteral("Aperçu PDF"));
        auto *dialog = qobject_cast<QPrintPreviewDialog *>(waitForDialog(QrPdfService::previewDialogTitle()));
        QVERIFY(dialog);
        verifyFrench(shownTexts(dialog), {QStringLiteral("Imprimer")});
        dialog->reject();
    }

    // The menu that text fields and selectable texts open on a right click.
    void contextMenuOfTexts()
    {
        QLineEdit field(QStringLiteral("Servora"));
        // createStandardContextMenu() leaves the menu to its caller, hence the unique_ptr.
        std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        QStringList texts;
        // An action's text may carry its shortcut after a tab: "&Copier\tCtrl+C" becomes "Copier".
        // Separators give empty texts, removed below.
        for (const QAction *action : menu->actions())
            texts << action->text().remove(u'&').section(u'\t', 0, 0);
        texts.removeAll(QString());
        verifyFrench(texts, {QStringLiteral("Copier"), QStringLiteral("Tout sélectionner")});
    }
};

// The cases open real widgets, so they need a QApplication and not just a core application.
QTEST_MAIN(TestFrenchTranslations)
#include "tst_french_translations.moc"
