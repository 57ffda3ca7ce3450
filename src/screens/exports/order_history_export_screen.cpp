/*
 * Runs three CSV exports over one shared range of days. Each export is described by an Export
 * record (card, texts, read function, optional preparation), and exportCsv() drives them all the
 * same way. After a click, the preparation runs on the event loop, the rows are read and encoded
 * on a worker, and the bytes come back to a save dialog whose answer triggers the write. The card
 * stays busy from the click until the outcome is reported. Callbacks keep references to the Export
 * members, so those must not be used after the screen is gone.
 */
#include "screens/exports/order_history_export_screen.h"

#include "common/clock.h"
#include "common/errors.h"
#include "common/write_file_bytes.h"
#include "database/database_helper.h"
#include "database/database_readers.h"
#include "screens/exports/history_export_card.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/message_bar.h"
#include "widgets/screen_frame.h"

#include <QFileDialog>
#include <QVBoxLayout>

// The end date is initialised from the start date, not from a second clock reading, so the range
// begins as one single day even around midnight. This relies on m_fromDate being declared before
// m_toDate.
OrderHistoryExportScreen::OrderHistoryExportScreen(DatabaseHelper &database, QWidget *parent)
    : QWidget(parent)
    , m_database(database)
    , m_fromDate(Clock::now().date())
    , m_toDate(m_fromDate)
{
    auto *frame = new ScreenFrame(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    QWidget *page = frame->newPage();

    m_orders.card = new HistoryExportCard(QStringLiteral("Export historique"),
        QStringLiteral("Exportez l’historique des commandes sur une plage de dates inclusive au format CSV."),
        QStringLiteral("Colonnes exportées : Date, Heure, Table, Catégorie, Produit, Quantité, Prix unitaire, Prix, "
                       "Référence paiement."),
        page);
    m_orders.dialogTitle = QStringLiteral("Enregistrer l historique en CSV");
    m_orders.successText = QStringLiteral("CSV exporté avec succès (%1 ligne(s)).");
    m_orders.emptyText = QStringLiteral("CSV exporté avec succès. Aucune ligne de commande sur la période.");
    // The read functions capture nothing and use the reader they are given, so they can run on the
    // worker without touching the screen or its own database reference.
    m_orders.read = [](DatabaseHelper &reader, QDate from, QDate to) {
        return OrderHistoryExportService(reader).buildCsvExport(from, to);
    };

    m_inventory.card = new HistoryExportCard(QStringLiteral("Export historique inventaires"),
        QStringLiteral(
            "Exportez l’historique des ajustements de l’inventaire sur une plage de dates inclusive au format CSV."),
        QStringLiteral("Colonnes exportées : Date ; Heure ; Catégorie ; Item ; Ajustement ; Ancienne valeur ; "
                       "Nouvelle valeur."),
        page);
    m_inventory.dialogTitle = QStringLiteral("Enregistrer l historique inventaire en CSV");
    m_inventory.successText = QStringLiteral("CSV inventaire exporté avec succès (%1 ligne(s)).");
    m_inventory.emptyText = QStringLiteral("CSV inventaire exporté avec succès. Aucun mouvement sur la période.");
    // The expired movements go first, through the one connection that writes.
    m_inventory.prepare = [this] {
        InventoryHistoryService(m_database).cleanupExpiredEntries();
    };
    m_inventory.read = [](DatabaseHelper &reader, QDate from, QDate to) {
        return InventoryHistoryExportService(reader).readCsvExport(from, to);
    };

    m_closings.card = new HistoryExportCard(QStringLiteral("Export clôtures"),
        QStringLiteral("Exportez les clôtures de caisse enregistrées sur une plage de dates inclusive au format CSV."),
        QStringLiteral(
            "Colonnes exportées : Date, Commandes payées, Total encaissé, Espèces attendues, Mobile money "
            "déclaré, MVola, Orange Money, Airtel Money, Autres, Espèces comptées, Écart, Note, Clôturé le."),
        page);
    m_closings.dialogTitle = QStringLiteral("Enregistrer les clotures en CSV");
    m_closings.successText = QStringLiteral("CSV clôtures exporté avec succès (%1 ligne(s)).");
    m_closings.emptyText = QStringLiteral("CSV clôtures exporté avec succès. Aucune clôture sur la période.");
    m_closings.read = [](DatabaseHelper &reader, QDate from, QDate to) {
        return DayClosingExportService(reader).buildCsvExport(from, to);
    };

    // A date picked on one card changes the range for all three, so it does not matter which card
    // sent the request.
    for (HistoryExportCard *card : {m_orders.card, m_inventory.card, m_closings.card}) {
        frame->pageLayout()->addWidget(card);
        connect(card, &HistoryExportCard::fromDateRequested, this, [this] { pickDate(true); });
        connect(card, &HistoryExportCard::toDateRequested, this, [this] { pickDate(false); });
    }
    connect(m_orders.card, &HistoryExportCard::exportRequested, this, &OrderHistoryExportScreen::exportOrderCsv);
    connect(m_inventory.card, &HistoryExportCard::exportRequested, this, &OrderHistoryExportScreen::exportInventoryCsv);
    connect(m_closings.card, &HistoryExportCard::exportRequested, this, &OrderHistoryExportScreen::exportClosingsCsv);
    frame->pageLayout()->addStretch(1);
    frame->showPage();
    // Must come after all three cards are created, since setRange() dereferences each of them. It
    // also fills their summaries for the first time.
    setRange(m_fromDate, m_toDate);
}

OrderHistoryExportScreen::~OrderHistoryExportScreen()
{
    // An open save dialog goes with the screen, without answering anyone.
    for (Export *job : {&m_orders, &m_inventory, &m_closings}) {
        // The QPointer is null when no dialog was opened or when the last one has been deleted.
        // The dialog is a child of the screen, but leaving it to QWidget's destructor would delete
        // it after the Export members are destroyed. Disconnecting first keeps the finished
        // handler from running during the teardown.
        if (job->dialog) {
            job->dialog->disconnect(this);
            delete job->dialog.data();
        }
    }
}

// Changes the stored range and all the cards together, so the dates displayed are those that the
// next export uses.
void OrderHistoryExportScreen::setRange(QDate from, QDate to)
{
    m_fromDate = from;
    m_toDate = to;
    m_orders.card->setRange(from, to);
    m_inventory.card->setRange(from, to);
    m_closings.card->setRange(from, to);
}

// Opens the picker on the current value of one end and limits it to days up to today. With a range
// from the 10th to the 12th, choosing the 15th as start gives 15 to 15, and choosing the 8th as
// end gives 8 to 8. An invalid day leaves the range as it was.
void OrderHistoryExportScreen::pickDate(bool start)
{
    const QDate today = Clock::now().date();
    DatePickerDialog::pick(this,
        start ? QStringLiteral("Choisir la date de début") : QStringLiteral("Choisir la date de fin"),
        start ? m_fromDate : m_toDate, firstSelectableDay(), today, [this, start](QDate day) {
            if (!day.isValid())
                return;
            // The range stays ordered: the other end follows the day just chosen.
            if (start)
                setRange(day, day > m_toDate ? day : m_toDate);
            else
                setRange(day < m_fromDate ? day : m_fromDate, day);
        });
}

void OrderHistoryExportScreen::exportOrderCsv()
{
    exportCsv(m_orders);
}

void OrderHistoryExportScreen::exportInventoryCsv()
{
    exportCsv(m_inventory);
}

void OrderHistoryExportScreen::exportClosingsCsv()
{
    exportCsv(m_closings);
}

// Starts the export and returns before it is finished. Once the card is busy, each way out has to
// clear that state, either through failed() or at the end of the save callback; otherwise the
// guard below would refuse further exports from this card.
void OrderHistoryExportScreen::exportCsv(Export &job)
{
    // One run at a time per card also matters because the Export record holds a single dialog
    // pointer.
    if (job.card->isBusy())
        return;
    if (m_fromDate > m_toDate) {
        MessageBar::showError(
            this, QStringLiteral("La date \"Depuis\" doit être antérieure ou égale à la date \"Jusqu’à\"."));
        return;
    }
    job.card->setBusy(true);

    // Later callbacks copy this lambda, as they run after exportCsv() has returned. The captured
    // job stays valid because it refers to a member of the screen, not to a local.
    const auto failed = [this, &job](const QString &reason) {
        MessageBar::showError(this, QStringLiteral("Export CSV impossible: ") + reason);
        job.card->setBusy(false);
    };
    try {
        if (job.prepare)
            job.prepare();
    } catch (const std::exception &error) {
        failed(describeError(error));
        return;
    }
    // The file as it will be written, made on the worker too.
    struct File {
        QString name;
        QByteArray bytes;
        int rowCount = 0;
    };
    // The worker gets copies of the read function and of both dates, so choosing another range
    // during the export does not alter the file being made.
    m_database.readers().read<File>(
        this,
        [read = job.read, from = m_fromDate, to = m_toDate](DatabaseHelper &reader) {
            const CsvExport result = read(reader, from, to);
            return File {result.fileName, result.utf8Bytes(), result.rowCount};
        },
        [this, &job, failed](const File &file) {
            // Copied out because the save callback runs later, when the dialog is answered, and
            // must not rely on the reference to file.
            const int rowCount = file.rowCount;
            saveCsvFile(
                job, file.name, file.bytes, [this, &job, rowCount, failed](SaveOutcome outcome, const QString &error) {
                    // The error text has to be tested before the outcome: a failed write arrives
                    // as Cancelled with a text, and would otherwise be announced as a cancelled
                    // export.
                    if (!error.isEmpty()) {
                        failed(error);
                        return;
                    }
                    if (outcome == SaveOutcome::Cancelled)
                        MessageBar::showSuccess(this, QStringLiteral("Export annulé."));
                    else if (rowCount > 0)
                        MessageBar::showSuccess(this, job.successText.arg(rowCount));
                    else
                        MessageBar::showSuccess(this, job.emptyText);
                    job.card->setBusy(false);
                });
        },
        [failed](const std::exception &error) { failed(describeError(error)); });
}

void OrderHistoryExportScreen::saveCsvFile(Export &job, const QString &fileName, const QByteArray &bytes,
    std::function<void(SaveOutcome, const QString &)> onDone)
{
    auto *dialog = new QFileDialog(this, job.dialogTitle, defaultSaveFolder());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("CSV (*.csv)"));
    // Completes a name typed without an extension: "historique" becomes "historique.csv".
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog->selectFile(fileName);
    // Not modal: the other card stays usable while this dialog waits for its answer.
    dialog->setWindowModality(Qt::NonModal);
    // Kept so that the destructor can find a dialog that is still open.
    job.dialog = dialog;

    // The finished signal covers acceptance and rejection alike, so onDone is called once for each
    // answer. The bytes are captured by value because the caller's array may be gone by then.
    connect(dialog, &QDialog::finished, this, [dialog, bytes, onDone = std::move(onDone)](int result) {
        // value(0) gives an empty string when the list is empty, so an accepted dialog without a
        // file is treated like a cancellation.
        const QString path = result == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
        // The dialog is still emitting its signal here, so it is deleted later from the event loop
        // rather than at once.
        dialog->deleteLater();
        if (path.isEmpty()) {
            onDone(SaveOutcome::Cancelled, {});
            return;
        }
        try {
            writeFileBytes(path, bytes);
        } catch (const std::exception &error) {
            onDone(SaveOutcome::Cancelled, describeError(error));
            return;
        }
        onDone(SaveOutcome::Written, {});
    });
    dialog->show();
}
