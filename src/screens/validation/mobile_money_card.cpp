/*
 * Shows the stored Papi settings and changes them by two routes: a switch that saves at once and a
 * dialog that saves when accepted. Both end in save(), which writes through the service, reads the
 * settings back with load() and redraws with refresh(). m_settings holds the last settings read
 * and m_loaded whether that read worked. load() touches no widget, so a refresh() must follow it.
 */
#include "screens/validation/mobile_money_card.h"

#include "screens/validation/papi_settings_dialog.h"
#include "widgets/app_icons.h"
#include "widgets/message_bar.h"
#include "widgets/switch_tile.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Pairs a yes/no question to PapiSettings, held as a pointer to member function, with the line
// shown for each answer.
struct StatusTexts {
    bool (PapiSettings::*test)() const;
    const char *whenTrue;
    const char *whenFalse;
};

// The order here is the order on the card. The constructor makes one label per entry and refresh()
// pairs them by index, so a new entry needs no change elsewhere.
const StatusTexts kPapiStatus[] = {
    {&PapiSettings::hasApiKey, "Cle API enregistree.", "Cle API manquante."},
    {&PapiSettings::hasWebhookSiteUrl, "Captahook configure pour recevoir les notifications Papi.",
        "Captahook unique URL manquante."},
    {&PapiSettings::hasWebhookSiteProxyUrl, "Captahook proxy URL enregistree pour la lecture admin.",
        "Captahook proxy URL vide : lecture admin directe via l URL Captahook."},
    {&PapiSettings::hasWebhookSiteApiKey, "Captahook proxy key enregistree.", "Captahook proxy key manquante."},
    {&PapiSettings::hasClientName, "Client name Papi enregistré.", "Client name Papi manquant."},
};

// The flag is tested first: switched off, the manual journey is described even when the keys are
// complete. Switched on, isConfigured() decides between the payment choices and the notice that
// something is still missing.
QString mobileMoneySubtitle(const PapiSettings &settings)
{
    if (!settings.mobileMoneyEnabled)
        return QStringLiteral("Le client passera par un écran de confirmation avec référence optionnelle avant "
                              "validation par la caisse.");
    if (settings.isConfigured())
        return QStringLiteral("Le client choisira son mode de paiement sur le front office : caisse, MVola, Orange "
                              "Money ou Airtel Money.");
    return QStringLiteral("L’intégration est demandée mais la clé API ou l’URL Captahook manque encore. Le front "
                          "office basculera temporairement en vérification manuelle.");
}

QLabel *mutedCardLabel(QWidget *parent)
{
    return textLabel(QString(), Theme::font(Theme::kFontBody), Theme::onSurfaceVariant(), parent);
}

} // namespace

MobileMoneyCard::MobileMoneyCard(DatabaseHelper &database, QWidget *parent)
    : TitledCard(QStringLiteral("Papi (API de paiement)"), parent)
    , m_service(database)
    , m_state(textLabel(QString(), Theme::font(Theme::kFontBodyLarge, QFont::DemiBold), Theme::onSurface(), this))
    , m_journey(mutedCardLabel(this))
    , m_mobileMoney(new SwitchTile(QStringLiteral("Activer l’intégration mobile money"), QString(), false, this))
    , m_button(new QPushButton(QStringLiteral("Configurer Papi"), this))
{
    column()->addWidget(m_state);
    // The labels start empty and get their text in refresh(), called at the end of the
    // constructor.
    for (qsizetype i = 0; i < qsizetype(std::size(kPapiStatus)); ++i) {
        m_statusLines.append(mutedCardLabel(this));
        column()->addWidget(m_statusLines.last());
    }
    column()->addSpacing(Theme::kSpace1);
    column()->addWidget(m_journey);
    column()->addWidget(m_mobileMoney);
    connect(m_mobileMoney, &SwitchTile::toggled, this, &MobileMoneyCard::setMobileMoneyEnabled);
    column()->addSpacing(Theme::kSpace1);
    m_button->setIcon(AppIcons::icon(AppIcon::Settings, Theme::onPrimary()));
    column()->addWidget(m_button, 0, Qt::AlignLeft);
    connect(m_button, &QPushButton::clicked, this, &MobileMoneyCard::openDialog);
    load();
    refresh();
}

// A failed read does not leave this method as an exception. It replaces the whole of m_settings,
// so no value of an earlier read stays on the card beside the defaults.
void MobileMoneyCard::load()
{
    try {
        m_settings = m_service.load();
        m_loaded = true;
    } catch (const std::exception &) {
        // The card shows the defaults.
        m_settings = PapiSettings();
        m_loaded = false;
    }
}

void MobileMoneyCard::refresh()
{
    m_state->setText(m_settings.isConfigured() ? QStringLiteral("Configuration Papi active.")
                                               : QStringLiteral("Configuration Papi incomplète pour le moment."));
    for (qsizetype i = 0; i < m_statusLines.size(); ++i) {
        // The index is valid in both lists, because m_statusLines was filled from this same table
        // and is not changed afterwards.
        const StatusTexts &status = kPapiStatus[i];
        m_statusLines.at(i)->setText(
            QString::fromUtf8((m_settings.*status.test)() ? status.whenTrue : status.whenFalse));
    }
    m_journey->setText(m_settings.mobileMoneyEnabled
            ? QStringLiteral("Le front office laisse maintenant le client choisir entre paiement à la caisse et "
                             "providers Papi compatibles quand la clé API et Captahook sont disponibles.")
            : QStringLiteral("Le front office utilise un parcours manuel : revue de commande, référence optionnelle, "
                             "puis validation caisse."));

    // Replacing the stored settings by the defaults shown after a failed load would erase the stored keys:
    // both the switch and the form wait for settings that were actually read.
    const QSignalBlocker blocker(m_mobileMoney);
    // Without the blocker, a change made here could reach setMobileMoneyEnabled() as if the user
    // had clicked, and so save and refresh again.
    m_mobileMoney->setChecked(m_settings.mobileMoneyEnabled);
    m_mobileMoney->setSubtitle(mobileMoneySubtitle(m_settings));
    m_mobileMoney->setEnabled(m_loaded);
    m_button->setEnabled(m_loaded);
}

void MobileMoneyCard::setMobileMoneyEnabled(bool enabled)
{
    // Works on a copy: m_settings keeps the stored state until load() reads the new one, which
    // lets a failed save be undone on screen.
    save(m_settings.copyWith(enabled));
}

void MobileMoneyCard::openDialog()
{
    // open() returns at once, so the dialog lives on the heap and deletes itself once closed. The
    // accepted handler reads it before that deletion. Its result() hides the one of QDialog and
    // gives the edited settings, not the accept code.
    auto *dialog = new PapiSettingsDialog(m_settings, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { save(dialog->result()); });
    dialog->open();
}

void MobileMoneyCard::save(const PapiSettings &settings)
{
    try {
        m_service.save(settings);
    } catch (const std::exception &error) {
        MessageBar::showError(this, error);
        refresh(); // the switch goes back to the stored state
        return;
    }
    // Shows what was stored rather than what was sent. If this read fails, the card falls back to
    // the defaults with its controls disabled, although the save itself went through.
    load();
    refresh();
}
