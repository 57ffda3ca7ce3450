// The settings cards of the "Validation" section: inventory-history retention, mobile money (Papi)
// and the server's start with the application.
#include "screens/validation/papi_settings_dialog.h"
#include "screens/validation/validation_screen.h"

#include "common/errors.h"
#include "widgets/app_icons.h"
#include "widgets/form_dialog.h"
#include "widgets/message_bar.h"
#include "widgets/screen_frame.h"
#include "widgets/switch_tile.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One status line of the Papi card: the PapiSettings test that decides it and the text for each
// outcome. The pointer to a const member function lets refreshPapi() run the test on whatever
// m_papi holds at that moment.
struct StatusTexts {
    bool (PapiSettings::*test)() const;
    const char *whenTrue;
    const char *whenFalse;
};

// Row order is the order of the lines on the card. papiCard() makes one label per row and
// refreshPapi() pairs label i with row i, so a row added here needs no change there. Some texts
// hold accents, hence the reading as UTF-8.
const StatusTexts kPapiStatus[] = {
    {&PapiSettings::hasApiKey, "Cle API enregistree.", "Cle API manquante."},
    {&PapiSettings::hasWebhookSiteUrl, "Captahook configure pour recevoir les notifications Papi.",
        "Captahook unique URL manquante."},
    {&PapiSettings::hasWebhookSiteProxyUrl, "Captahook proxy URL enregistree pour la lecture admin.",
        "Captahook proxy URL vide : lecture admin directe via l URL Captahook."},
    {&PapiSettings::hasWebhookSiteApiKey, "Captahook proxy key enregistree.", "Captahook proxy key manquante."},
    {&PapiSettings::hasClientName, "Client name Papi enregistré.", "Client name Papi manquant."},
};

QString mobileMoneySubtitle(const PapiSettings &settings)
{
    // Three states come out of two tests. Switched off gives the manual path whatever keys are
    // stored, on and configured gives the choice of operators, and what remains is switched on
    // with the configuration still incomplete.
    if (!settings.mobileMoneyEnabled)
        return QStringLiteral("Le client passera par un écran de confirmation avec référence optionnelle avant "
                              "validation par la caisse.");
    if (settings.isConfigured())
        return QStringLiteral("Le client choisira son mode de paiement sur le front office : caisse, MVola, Orange "
                              "Money ou Airtel Money.");
    return QStringLiteral("L’intégration est demandée mais la clé API ou l’URL Captahook manque encore. Le front "
                          "office basculera temporairement en vérification manuelle.");
}

} // namespace

QWidget *ValidationScreen::retentionCard(QWidget *page)
{
    QVBoxLayout *column = addCard(m_frame->pageLayout(), QStringLiteral("Historique inventaire"), page);
    // addCard() returns the layout inside the card; the layout's parent widget is the card itself,
    // which the labels and the button need as their parent.
    QWidget *card = column->parentWidget();
    // Left empty here, like the error label below: refreshRetention() writes both, and shows the
    // error only when the last read failed.
    m_retentionText = textLabel(QString(), Theme::font(15, QFont::Medium), Theme::onSurface(), card);
    column->addWidget(m_retentionText);
    column->addWidget(mutedLabel(QStringLiteral("Les lignes plus anciennes sont supprimees automatiquement au "
                                                "demarrage de l application et apres chaque changement de regle."),
        card));
    m_retentionError = textLabel(QString(), Theme::font(14, QFont::Medium), Theme::error(), card);
    m_retentionError->hide();
    column->addWidget(m_retentionError);
    column->addSpacing(4);
    auto *configure = new QPushButton(QStringLiteral("Configurer la retention"), card);
    configure->setIcon(AppIcons::icon(AppIcon::Tune, Theme::onPrimary()));
    column->addWidget(configure, 0, Qt::AlignLeft);
    connect(configure, &QPushButton::clicked, this, &ValidationScreen::openRetentionDialog);
    return card;
}

void ValidationScreen::loadRetention()
{
    try {
        // A failed read stays inside this method: the default number of months is shown with the
        // reason beside it. The earlier error is cleared only once the read has succeeded.
        m_retentionMonths = m_history.loadRetentionMonths();
        m_retentionLoadError.reset();
    } catch (const std::exception &error) {
        m_retentionMonths = InventoryHistoryService::kDefaultRetentionMonths;
        m_retentionLoadError = describeError(error);
    }
}

void ValidationScreen::refreshRetention()
{
    m_retentionText->setText(
        QStringLiteral("Les mouvements de stock sont conserves pendant %1 mois.").arg(m_retentionMonths));
    m_retentionError->setText(m_retentionLoadError.value_or(QString()));
    m_retentionError->setVisible(m_retentionLoadError.has_value());
}

void ValidationScreen::openRetentionDialog()
{
    // open() returns at once, so the dialog lives on the heap, deletes itself when closed and
    // reports through accepted.
    auto *dialog = new FormDialog(QStringLiteral("Historique inventaire"), 480, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *help = textLabel(QStringLiteral("Choisissez pendant combien de mois les mouvements d inventaire doivent "
                                          "etre conserves avant suppression automatique."),
        Theme::font(14), Theme::onSurfaceVariant(), dialog);
    dialog->addWidget(help);
    QLineEdit *months = dialog->addTextField(QStringLiteral("Nombre de mois"), QString::number(m_retentionMonths));
    months->setInputMethodHints(Qt::ImhDigitsOnly);
    // The validator and the accepted handler both run after this method has returned, so they
    // share the number through a pointer that each of them keeps alive. The 0 is replaced before
    // the validator returns true.
    auto chosen = std::make_shared<int>(0);
    dialog->setValidator([dialog, months, chosen] {
        bool ok = false;
        const int value = months->text().trimmed().toInt(&ok, 10);
        // " 12 " is trimmed and gives 12. An empty field, "1.5", "0" and "-3" are refused, and so
        // is a number too large for an int, for which toInt() clears `ok`. The digits-only hint
        // above addresses input methods and does not filter the text, so this test is needed.
        if (!ok || value < 1) {
            dialog->setFieldError(months, QStringLiteral("Entrez un nombre entier superieur a 0."));
            return false;
        }
        // Removes the message that an earlier refused try may have left.
        dialog->setFieldError(months, QString());
        *chosen = value;
        return true;
    });
    connect(dialog, &QDialog::accepted, this, [this, chosen] { saveRetention(*chosen); });
    dialog->open();
}

void ValidationScreen::saveRetention(int months)
{
    try {
        m_history.saveRetentionMonths(months);
    } catch (const std::exception &error) {
        MessageBar::showError(this, error);
        // After a failed save, m_retentionMonths and the card keep their previous value.
        return;
    }
    // Read back rather than copied from `months`, so that the card shows what is stored, or the
    // reason if the read fails.
    loadRetention();
    refreshRetention();
    MessageBar::showSuccess(this, QStringLiteral("Historique inventaire conserve pendant %1 mois.").arg(months));
}

QWidget *ValidationScreen::papiCard(QWidget *page)
{
    QVBoxLayout *column = addCard(m_frame->pageLayout(), QStringLiteral("Papi (API de paiement)"), page);
    QWidget *card = column->parentWidget();
    m_papiState = textLabel(QString(), Theme::font(15, QFont::DemiBold), Theme::onSurface(), card);
    column->addWidget(m_papiState);
    for (qsizetype i = 0; i < qsizetype(std::size(kPapiStatus)); ++i) {
        QLabel *line = mutedLabel(QString(), card);
        m_papiStatusLines.append(line);
        column->addWidget(line);
    }
    m_papiJourney = mutedLabel(QString(), card);
    column->addSpacing(4);
    column->addWidget(m_papiJourney);
    // Starts switched off and without a subtitle; refreshPapi() sets both from the settings, and
    // enables the switch only if they were loaded.
    m_mobileMoney = new SwitchTile(QStringLiteral("Activer l’intégration mobile money"), QString(), false, card);
    column->addWidget(m_mobileMoney);
    connect(m_mobileMoney, &SwitchTile::toggled, this, &ValidationScreen::setMobileMoneyEnabled);
    column->addSpacing(4);
    m_papiButton = new QPushButton(QStringLiteral("Configurer Papi"), card);
    m_papiButton->setIcon(AppIcons::icon(AppIcon::Settings, Theme::onPrimary()));
    column->addWidget(m_papiButton, 0, Qt::AlignLeft);
    connect(m_papiButton, &QPushButton::clicked, this, &ValidationScreen::openPapiDialog);
    return card;
}

void ValidationScreen::loadPapiSettings()
{
    try {
        m_papi = m_papiSettings.load();
        // Set only after load() has returned, so this flag is what tells settings that were really
        // read from the defaults put in place below.
        m_papiLoaded = true;
    } catch (const std::exception &) {
        // The card shows the defaults.
        m_papi = PapiSettings();
        m_papiLoaded = false;
    }
}

void ValidationScreen::refreshPapi()
{
    m_papiState->setText(m_papi.isConfigured() ? QStringLiteral("Configuration Papi active.")
                                               : QStringLiteral("Configuration Papi incomplète pour le moment."));
    for (qsizetype i = 0; i < m_papiStatusLines.size(); ++i) {
        const StatusTexts &status = kPapiStatus[i];
        m_papiStatusLines.at(i)->setText(
            QString::fromUtf8((m_papi.*status.test)() ? status.whenTrue : status.whenFalse));
    }
    m_papiJourney->setText(m_papi.mobileMoneyEnabled
            ? QStringLiteral("Le front office laisse maintenant le client choisir entre paiement à la caisse et "
                             "providers Papi compatibles quand la clé API et Captahook sont disponibles.")
            : QStringLiteral("Le front office utilise un parcours manuel : revue de commande, référence optionnelle, "
                             "puis validation caisse."));

    // Replacing the stored settings by the defaults shown after a failed load would erase the stored keys:
    // both the switch and the form wait for settings that were actually read.
    const QSignalBlocker blocker(m_mobileMoney);
    // With its signals blocked, the switch cannot reach setMobileMoneyEnabled() from here; that
    // would save the settings and refresh the card again.
    m_mobileMoney->setChecked(m_papi.mobileMoneyEnabled);
    m_mobileMoney->setSubtitle(mobileMoneySubtitle(m_papi));
    m_mobileMoney->setEnabled(m_papiLoaded);
    m_papiButton->setEnabled(m_papiLoaded);
}

void ValidationScreen::setMobileMoneyEnabled(bool enabled)
{
    // Starts from m_papi and changes the one value, so m_papi must hold the stored settings by the
    // time the switch can be used.
    savePapiSettings(m_papi.copyWith(enabled));
}

void ValidationScreen::openPapiDialog()
{
    auto *dialog = new PapiSettingsDialog(m_papi, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The handler may use `dialog`: WA_DeleteOnClose schedules the deletion for a later turn of
    // the event loop, so the dialog still exists when accepted is emitted.
    connect(dialog, &QDialog::accepted, this, [this, dialog] { savePapiSettings(dialog->result()); });
    dialog->open();
}

void ValidationScreen::savePapiSettings(const PapiSettings &settings)
{
    try {
        m_papiSettings.save(settings);
    } catch (const std::exception &error) {
        MessageBar::showError(this, error);
        refreshPapi(); // the switch goes back to the stored state
        return;
    }
    // refreshPapi() draws from m_papi and m_papiLoaded alone, so the saved settings have to be
    // read back first.
    loadPapiSettings();
    refreshPapi();
}

void ValidationScreen::setAutoStart(bool enabled)
{
    try {
        m_autoStartSetting.setEnabled(enabled);
    } catch (const std::exception &error) {
        MessageBar::showError(this, error);
        // The click has already moved the switch, so a failed save moves it back to the opposite
        // of `enabled`. The blocker keeps that move from arriving here as another request to save.
        const QSignalBlocker blocker(m_autoStart);
        m_autoStart->setChecked(!enabled);
    }
}
