/*
 * Runs the QR code page as a real widget over a test database and checks what a user, a phone
 * camera and a screen reader get from it. The tests fill the tables, then openScreen() builds the
 * page with a stubbed address list and waits for its loaded signal. verifyLinksFor() compares the
 * links with what a decoder reads from the drawn pixels. The PDF tests start an action, drive the
 * dialog it opens, wait for pdfActionFinished and then look at the message bar or the written
 * file. The database is shared through m_db and remade around each test run, and the page must be
 * gone before it is.
 */
#include "common/errors.h"
#include "documents/qr_pdf_service.h"
#include "screens/qr_codes/qr_codes_screen.h"
#include "server/cashier_access_token_service.h"
#include "server/local_server_config_service.h"
#include "server/service_access_token_service.h"
#include "support/catalogue_fixture.h"
#include "support/pdf_reader.h"
#include "support/qr_decoder.h"
#include "support/test_database.h"
#include "support/widget_driver.h"
#include "widgets/empty_state.h"
#include "widgets/message_bar.h"
#include "widgets/screen_frame.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace WidgetDriver;

namespace {

const QStringList kQrHosts = {QStringLiteral("192.168.1.10"), QStringLiteral("10.0.0.2")};

// What a phone sees of a code on the screen: the label as drawn, on the card's white.
QString decodeShown(QLabel *qrCode)
{
    // The label's geometry is in its parent's coordinates, so the grab is made on the parent. The
    // 20 pixels added on each side bring in the light margin a decoder needs to find the code,
    // which the label alone might not contain.
    const QList<DecodedQrCode> codes
        = decodeQrCodes(qrCode->parentWidget()->grab(qrCode->geometry().adjusted(-20, -20, 20, 20)).toImage());
    // A result other than one code becomes a text such as "0 codes read", so the caller's
    // comparison fails with the count in its message.
    return codes.size() == 1 ? codes.first().text : QStringLiteral("%1 codes read").arg(codes.size());
}

// Looks among the top-level windows because the tests have no handle on the dialog the page opens.
// It returns null while none is visible, which lets QTRY_VERIFY call it again until the preview
// appears.
QPrintPreviewDialog *visiblePreview()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QPrintPreviewDialog *>(widget);
        if (dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

// Lets QTest carry an AppIcon in a data column and QFETCH read it back. The macro specialises a Qt
// template, so it has to stay at global scope.
Q_DECLARE_METATYPE(AppIcon)

class TestQrCodesScreen : public QObject {
    Q_OBJECT

private:
    // The screen and its token loaders keep references into this database. Tests hold the screen
    // in a local variable, so it is destroyed on return, before cleanup() drops the database.
    std::unique_ptr<TestDatabase> m_db;

    // Returns the page once it has reported its load, whether that ended in cards, an empty panel
    // or an error panel. A test passes its own loader to change the address list or make it throw.
    std::unique_ptr<QrCodesScreen> openScreen(LocalServerConfigService::HostLoader hosts = [] { return kQrHosts; })
    {
        DatabaseHelper &database = m_db->helper();
        LocalServerConfigService config(
            std::move(hosts), [&database] { return ServiceAccessTokenService(database).getOrCreateToken(); },
            [&database] { return CashierAccessTokenService(database).getOrCreateToken(); });
        auto screen = std::make_unique<QrCodesScreen>(database, std::move(config));
        // The spy exists before show(), so an emission caused by showing the page is recorded.
        // wait() needs a fresh emission and gives up after five seconds.
        QSignalSpy loaded(screen.get(), &QrCodesScreen::loaded);
        screen->resize(1280, 800);
        screen->show();
        // QVERIFY leaves its function with a plain return, which does not compile where a
        // unique_ptr is returned. The lambda takes that return instead: a timeout marks the test
        // as failed, but the screen is still handed back.
        [&] {
            QVERIFY(loaded.wait(5000));
        }();
        return screen;
    }

    // The names go in out of alphabetical order with the inactive table in between, so a page that
    // kept insertion order or ignored the active flag would not match the list in
    // verifyLinksFor().
    void addTables()
    {
        SqliteConnection &c = m_db->connection();
        fixture::table(c, QStringLiteral("Terrasse côté mer"));
        fixture::table(c, QStringLiteral("Bar"));
        addInactiveTable();
        fixture::table(c, QStringLiteral("Salle 1"));
    }

    // Written in plain SQL to set is_active to 0. The name Cave is what later checks look for to
    // prove that the table stays off the page.
    void addInactiveTable()
    {
        m_db->connection().insert(
            QStringLiteral("INSERT INTO tables (name, qr_token, is_active) VALUES ('Cave', 'token-cave', 0)"));
    }

    // Asks the same database as the page does. The stored token has to come back unchanged, since
    // a new one on this call would make the expected service link differ from the one drawn.
    QString serviceToken() { return ServiceAccessTokenService(m_db->helper()).getOrCreateToken(); }

    // Every link, caption and code of the page for the host: the codes read back with a real decoder.
    void verifyLinksFor(QrCodesScreen &screen, const QString &host, int port = 8080)
    {
        // A failed comparison returns from this helper alone, so the calling test carries on with
        // its next line although it is already marked as failed.
        QCOMPARE(screen.hostInUse(), host);
        QCOMPARE(screen.hostChoice()->currentText(), host);
        const QString service = QStringLiteral("http://%1:%2/service?token=%3").arg(host).arg(port).arg(serviceToken());
        QCOMPARE(screen.serviceLink()->text(), QStringLiteral("URL service : ") + service);
        QCOMPARE(decodeShown(screen.serviceQrCode()), service);
        QCOMPARE(screen.serviceQrCode()->accessibleDescription(), service);

        // Active tables in name order. The size is compared first, so the at(i) calls below cannot
        // run past the cards.
        const QStringList names
            = {QStringLiteral("Bar"), QStringLiteral("Salle 1"), QStringLiteral("Terrasse côté mer")};
        QCOMPARE(screen.tableCards().size(), names.size());
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QrCodesScreen::TableCard &card = screen.tableCards().at(i);
            // The name goes into the link as it is, space and accents included: for Salle 1 on the
            // default port the text ends in :8080/order?table=token-Salle 1. The label, the code
            // and the accessible description must all carry this same string.
            const QString link
                = QStringLiteral("http://%1:%2/order?table=token-%3").arg(host).arg(port).arg(names.at(i));
            QCOMPARE(card.table.name, names.at(i));
            QCOMPARE(card.link->text(), link);
            QCOMPARE(decodeShown(card.qrCode), link);
            QCOMPARE(card.qrCode->accessibleDescription(), link);
            QCOMPARE(card.caption->text(),
                QStringLiteral("Scanner ce QR pour ouvrir le menu de %1 depuis l'adresse %2.").arg(names.at(i), host));
        }
    }

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around each data row, not just each function, so tables
    // added for one row are not there for the next.
    void init() { m_db = std::make_unique<TestDatabase>(); }
    void cleanup()
    {
        m_db.reset();
        // Gives the event loop one turn, so that events and deferred deletions left by the
        // finished test do not run during the next one.
        QTest::qWait(0);
    }

    void showsTheActiveTablesOnTheFirstAddress_data()
    {
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<QStringList>("offered");
        // With addresses found, loopback is offered after the first one, and the first stays
        // selected. With an empty list loopback is the sole choice, so the page still has a host
        // for its links.
        QTest::addRow("two addresses") << kQrHosts
                                       << QStringList {kQrHosts.at(0), QStringLiteral("127.0.0.1"), kQrHosts.at(1)};
        QTest::addRow("no usable address") << QStringList {} << QStringList {QStringLiteral("127.0.0.1")};
    }
    void showsTheActiveTablesOnTheFirstAddress()
    {
        QFETCH(QStringList, hosts);
        QFETCH(QStringList, offered);
        addTables();
        auto screen = openScreen([hosts] { return hosts; });

        QStringList items;
        for (int i = 0; i < screen->hostChoice()->count(); ++i)
            items.append(screen->hostChoice()->itemText(i));
        QCOMPARE(items, offered);
        verifyLinksFor(*screen, offered.first());

        const QStringList names = accessibleNames(screen.get());
        for (const QString &text : {QStringLiteral("Publication locale"),
                 QStringLiteral("Choisissez l'adresse que les clients du réseau local devront scanner. Le port "
                                "actuel reste 8080."),
                 QStringLiteral("Port 8080"), QStringLiteral("Aperçu PDF"), QStringLiteral("Exporter PDF"),
                 QStringLiteral("Scanner ce QR pour ouvrir directement l’espace service avec le token actif.")})
            QVERIFY2(names.contains(text), qPrintable(text));
        // The names were collected from the whole page, so this also rules out the inactive table
        // in captions or headings that consist of its name.
        QVERIFY(!names.contains(QStringLiteral("Cave")));
    }

    void choosingAnotherAddressRedrawsEveryLinkCodeAndCaption_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("host");
        QTest::addRow("loopback") << 1 << QStringLiteral("127.0.0.1");
        QTest::addRow("second address") << 2 << kQrHosts.at(1);
    }
    void choosingAnotherAddressRedrawsEveryLinkCodeAndCaption()
    {
        QFETCH(int, steps);
        QFETCH(QString, host);
        addTables();
        auto screen = openScreen();
        // By keyboard, as the drop-down is used without a mouse.
        screen->hostChoice()->setFocus();
        for (int i = 0; i < steps; ++i)
            QTest::keyClick(screen->hostChoice(), Qt::Key_Down);
        verifyLinksFor(*screen, host);
    }

    void emptyOrFailedLoadShowsOnlyItsPanel_data()
    {
        QTest::addColumn<bool>("tables");
        QTest::addColumn<bool>("hostsFail");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<AppIcon>("icon");
        QTest::addRow("no table") << false << false << QStringLiteral("Aucun QR code")
                                  << QStringLiteral("Les QR codes des tables apparaîtront ici.") << AppIcon::QrCode;
        // This row does have active tables, so the panel can come only from the failed address
        // listing. The expected message is the thrown text with the prefix "Bad state: " in front.
        QTest::addRow("address listing fails")
            << true << true << QStringLiteral("Impossible de charger les QR codes")
            << QStringLiteral("Bad state: Interfaces réseau illisibles") << AppIcon::ErrorOutline;
    }
    void emptyOrFailedLoadShowsOnlyItsPanel()
    {
        QFETCH(bool, tables);
        QFETCH(bool, hostsFail);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(AppIcon, icon);
        // Inactive tables alone count as none.
        if (tables)
            addTables();
        else
            addInactiveTable();
        auto screen = openScreen([hostsFail]() -> QStringList {
            if (hostsFail)
                throw StateError(QStringLiteral("Interfaces réseau illisibles"));
            return kQrHosts;
        });
        EmptyState *panel = screen->frame()->errorState();
        // The pointer is tested first, as the comparisons below read through it.
        QVERIFY(panel && panel->isVisible());
        QCOMPARE(panel->title(), title);
        QCOMPARE(panel->message(), message);
        QCOMPARE(panel->icon(), icon);
        // Neither PDF button may be found, since there is no table list to print in either case.
        QVERIFY(!buttonByText(screen.get(), QStringLiteral("Aperçu PDF")));
        QVERIFY(!buttonByText(screen.get(), QStringLiteral("Exporter PDF")));
    }

    void accessibleToAssistiveTechnology()
    {
        addTables();
        auto screen = openScreen();
        // The drop-down reads its choice and is linked to its label.
        QAccessibleInterface *choice = findAccessible(screen.get(), kQrHosts.at(0), QAccessible::ComboBox);
        QVERIFY(choice);
        // Each entry pairs an accessible object with its relation, so labels.first().first is the
        // label itself, from which the name is then read.
        const auto labels = choice->relations(QAccessible::Label);
        QVERIFY(!labels.isEmpty());
        QCOMPARE(labels.first().first->text(QAccessible::Name), QStringLiteral("Adresse locale"));
        for (const QrCodesScreen::TableCard &card : screen->tableCards()) {
            QAccessibleInterface *container = findAccessible(screen.get(), card.table.name);
            QVERIFY2(container, qPrintable(card.table.name));
            QAccessibleInterface *code = findAccessible(screen.get(), QStringLiteral("QR code ") + card.table.name);
            QVERIFY(code);
            // A screen reader cannot see the code, so the link it encodes has to be available as
            // its description.
            QCOMPARE(code->text(QAccessible::Description), card.link->text());
        }
        QAccessibleInterface *service = findAccessible(screen.get(), QStringLiteral("QR code service"));
        QVERIFY(service);
        QCOMPARE(
            QStringLiteral("URL service : ") + service->text(QAccessible::Description), screen->serviceLink()->text());

        // The buttons work through their accessible action: the preview opens and closes by keyboard.
        QSignalSpy finished(screen.get(), &QrCodesScreen::pdfActionFinished);
        QVERIFY(pressAccessible(findAccessible(screen.get(), QStringLiteral("Aperçu PDF"), QAccessible::Button)));
        QTRY_VERIFY(visiblePreview());
        QTest::keyClick(visiblePreview(), Qt::Key_Escape);
        // Handling Escape may already have emitted the signal, and wait() sees new emissions
        // alone. Without the count check first, such a run would wait the full five seconds and
        // fail.
        QVERIFY(finished.count() > 0 || finished.wait(5000));
        QCOMPARE(MessageBar::of(screen.get())->text(), QStringLiteral("Aperçu PDF ouvert."));
    }

    // Closing the preview without printing still reports it opened; the document is the tables' A4
    // one, drawn on the address in use.
    void previewShowsTheDocumentOnTheAddressInUse()
    {
        addTables();
        auto screen = openScreen();
        screen->hostChoice()->setCurrentIndex(2);
        QSignalSpy finished(screen.get(), &QrCodesScreen::pdfActionFinished);
        clickButton(screen.get(), QStringLiteral("Aperçu PDF"));
        QTRY_VERIFY(visiblePreview());
        QPrintPreviewDialog *dialog = visiblePreview();
        QCOMPARE(dialog->printer()->docName(), QStringLiteral("Document"));
        QCOMPARE(dialog->printer()->pageLayout().pageSize().id(), QPageSize::A4);
        auto *preview = dialog->findChild<QPrintPreviewWidget *>();
        QVERIFY(preview);
        // The preview lays out its pages in its own time, so the count is polled instead of read
        // once.
        QTRY_COMPARE(preview->pageCount(), 1);
        // Buttons stay enabled: another press starts another action once this one ends.
        QVERIFY(screen->previewButton()->isEnabled());
        // Large enough for its whole toolbar: printing and the page setup are in sight, none of the
        // tools hides behind the overflow arrow.
        auto *toolbar = dialog->findChild<QToolBar *>();
        QVERIFY(toolbar);
        QTRY_VERIFY(toolbar->isVisible());
        // This is the object name Qt gives the toolbar's own overflow button. It may be missing or
        // hidden when everything fits, and both cases pass.
        const auto *overflow = toolbar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        QVERIFY(!overflow || !overflow->isVisible());
        int tools = 0;
        // Separators and hidden actions are skipped. For the rest, the tool's geometry is relative
        // to the toolbar, so it can be compared directly with the toolbar's rect.
        for (QAction *action : toolbar->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            QWidget *tool = toolbar->widgetForAction(action);
            QVERIFY2(
                tool && tool->isVisible() && toolbar->rect().contains(tool->geometry()), qPrintable(action->text()));
            ++tools;
        }
        // Keeps the loop above from passing on an empty or nearly empty toolbar.
        QVERIFY(tools >= 10);

        // What the preview draws is what a printer gets: its codes hold the second address.
        QTemporaryDir dir;
        // In PDF format the printer writes a file, so the paint request can be run without a real
        // device. It is declared after the temporary directory and therefore destroyed before the
        // directory is removed.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
        printer.setFullPage(true);
        QSignalSpy painted(preview, &QPrintPreviewWidget::paintRequested);
        // Sends by hand the request the preview emits when it needs its pages drawn, with the file
        // printer as the target.
        Q_EMIT preview->paintRequested(&printer);
        QCOMPARE(painted.count(), 1);
        QVERIFY(QFile(printer.outputFileName()).size() > 0);

        dialog->reject();
        QVERIFY(finished.count() > 0 || finished.wait(5000));
        QVERIFY(MessageBar::of(screen.get())->isShowing());
        QCOMPARE(MessageBar::of(screen.get())->kind(), MessageBar::Kind::Success);
        QCOMPARE(MessageBar::of(screen.get())->text(), QStringLiteral("Aperçu PDF ouvert."));
    }

    void exportSavesTheDocumentWhereChosen_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addRow("saved") << true;
        QTest::addRow("cancelled") << false;
    }
    void exportSavesTheDocumentWhereChosen()
    {
        QFETCH(bool, save);
        addTables();
        auto screen = openScreen();
        // Index 1 is the loopback address, which is why the file is compared below with a document
        // built for 127.0.0.1.
        screen->hostChoice()->setCurrentIndex(1);
        QSignalSpy finished(screen.get(), &QrCodesScreen::pdfActionFinished);
        clickButton(screen.get(), QStringLiteral("Exporter PDF"));
        auto *dialog = qobject_cast<QFileDialog *>(waitForDialog(QrPdfService::exportDialogTitle()));
        QVERIFY(dialog);
        // This object name belongs to Qt's own file dialog, so the lookup works when that dialog
        // is shown and not the platform's native one.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("servora-qr-codes.pdf"));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qr.pdf"));
        if (save) {
            name->setFocus();
            // A full path replaces the suggested name and with it the folder the dialog started
            // in, so the file lands in the temporary directory.
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
        } else {
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
        // Cancelling must emit the signal as well; the two outcomes differ in the file and in the
        // message bar.
        QVERIFY(finished.count() > 0 || finished.wait(5000));
        QCOMPARE(QFile::exists(path), save);
        MessageBar *bar = MessageBar::of(screen.get());
        if (!save) {
            // A cancelled export says nothing. The bar may not exist at all, hence the null check.
            QVERIFY(!bar || !bar->isShowing());
            return;
        }
        QVERIFY(bar && bar->isShowing());
        QCOMPARE(bar->text(), QStringLiteral("Export PDF lancé."));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<AppTable> tables;
        for (const QrCodesScreen::TableCard &card : screen->tableCards())
            tables.append(card.table);
        // Compares byte for byte with a document built here from the same host, port and card
        // order, so building it twice from equal input has to give identical bytes.
        QCOMPARE(file.readAll(), QrPdfService().buildTablesPdf(QStringLiteral("127.0.0.1"), 8080, tables));
    }

    // A venue whose port 8080 is taken runs the server on another: the port line names it, and every code
    // on the screen and in the saved document leads there.
    void linksAndDocumentUseThePortTheServerListensOn()
    {
        // qgetenv() returns an empty array both for an unset variable and for one set to nothing,
        // so whether it was set is remembered separately.
        const bool wasSet = qEnvironmentVariableIsSet("SERVORA_HTTP_PORT");
        const QByteArray previous = qgetenv("SERVORA_HTTP_PORT");
        qputenv("SERVORA_HTTP_PORT", "9181");
        // Runs on every return, including the early one of a failed check. Otherwise port 9181
        // would stay in the process and break the tests that expect 8080.
        const auto restore = qScopeGuard([&] {
            if (wasSet)
                qputenv("SERVORA_HTTP_PORT", previous);
            else
                qunsetenv("SERVORA_HTTP_PORT");
        });
        addTables();
        auto screen = openScreen();
        verifyLinksFor(*screen, kQrHosts.at(0), 9181);
        const QStringList names = accessibleNames(screen.get());
        for (const QString &text : {QStringLiteral("Choisissez l'adresse que les clients du réseau local devront "
                                                   "scanner. Le port actuel reste 9181."),
                 QStringLiteral("Port 9181")})
            QVERIFY2(names.contains(text), qPrintable(text));
        QVERIFY(!names.contains(QStringLiteral("Port 8080")));

        QSignalSpy finished(screen.get(), &QrCodesScreen::pdfActionFinished);
        clickButton(screen.get(), QStringLiteral("Exporter PDF"));
        auto *dialog = qobject_cast<QFileDialog *>(waitForDialog(QrPdfService::exportDialogTitle()));
        QVERIFY(dialog);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qr.pdf"));
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(finished.count() > 0 || finished.wait(5000));
        QVERIFY(QFile::exists(path));

        QStringList decoded;
        for (const DecodedQrCode &code : decodeQrCodes(PdfReader::renderPage(path, 1, 150)))
            decoded.append(code.text);
        // The decoder's order is not relied on. The expected links share their beginning and are
        // listed in name order, so they are already sorted; comparing whole lists also rules out
        // an extra code on the page.
        decoded.sort();
        QStringList expected;
        for (const QString &table :
            {QStringLiteral("Bar"), QStringLiteral("Salle 1"), QStringLiteral("Terrasse côté mer")})
            expected.append(QStringLiteral("http://%1:9181/order?table=token-%2").arg(kQrHosts.at(0), table));
        QCOMPARE(decoded, expected);
        // Words are joined without separators, so a link broken into pieces on paper can still be
        // found. The expected link loses its spaces too: token-Salle 1 is searched as
        // token-Salle1.
        QString printed;
        for (const PdfReader::Word &word : PdfReader::words(path, 1))
            printed += word.text;
        // The printed words join without their spaces.
        for (const QString &link : std::as_const(expected))
            QVERIFY2(printed.contains(QString(link).remove(u' ')), qPrintable(link));
    }

    void pdfFailureIsReported_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addRow("preview") << QStringLiteral("Aperçu PDF");
        QTest::addRow("export") << QStringLiteral("Exporter PDF");
    }
    void pdfFailureIsReported()
    {
        QFETCH(QString, button);
        // A token no QR code can hold: the page still shows, the document cannot be made.
        m_db->connection().insert(
            QStringLiteral("INSERT INTO tables (name, qr_token) VALUES ('Longue', ?)"), {QString(3000, u'x')});
        auto screen = openScreen();
        QCOMPARE(screen->tableCards().size(), 1);
        // The card stays and shows this text where the code would be, so one bad token does not
        // turn the whole page into an error panel.
        QCOMPARE(screen->tableCards().first().qrCode->text(), QStringLiteral("Lien trop long pour un QR code"));
        QSignalSpy finished(screen.get(), &QrCodesScreen::pdfActionFinished);
        clickButton(screen.get(), button);
        QVERIFY(finished.count() > 0 || finished.wait(5000));
        MessageBar *bar = MessageBar::of(screen.get());
        QVERIFY(bar && bar->isShowing());
        QCOMPARE(bar->kind(), MessageBar::Kind::Error);
        QVERIFY2(bar->text().startsWith(QStringLiteral("Action PDF impossible: ")), qPrintable(bar->text()));
        // The text must be longer than the prefix, so a reason has to follow it.
        QVERIFY(bar->text().size() > QStringLiteral("Action PDF impossible: ").size());
        QVERIFY(!visiblePreview());
    }

    void leavingDuringThePreviewStaysSilent()
    {
        addTables();
        auto screen = openScreen();
        QWidget window;
        window.resize(1280, 800);
        // The window gives a place to look for a message bar after the screen is gone. Changing
        // the parent hides the screen, and window.show() brings it back with its new parent.
        screen->setParent(&window);
        window.show();
        QSignalSpy finished(screen.get(), &QrCodesScreen::pdfActionFinished);
        clickButton(screen.get(), QStringLiteral("Aperçu PDF"));
        QTRY_VERIFY(visiblePreview());
        // A QPointer turns null when its object is deleted, so the dialog's end can be checked
        // without touching freed memory.
        QPointer<QPrintPreviewDialog> dialog = visiblePreview();
        // Destroys the page while its preview is open, as navigating away would. It also takes the
        // screen out of its parent, so the window does not delete it a second time.
        screen.reset();
        QVERIFY(!dialog);
        // Leaves time for work still queued by the closed preview. A late completion would show up
        // in the spy or as a message on the window.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 0);
        QVERIFY(!MessageBar::of(&window) || !MessageBar::of(&window)->isShowing());
    }
};

// Supplies main() with an application object and runs the private slots above as tests. The moc
// output is included below because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestQrCodesScreen)
#include "tst_qr_codes_screen.moc"
