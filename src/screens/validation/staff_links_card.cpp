/*
 * Builds two sections of the same shape, one for the service link and one for the cashier link,
 * and keeps their links in step with the server runtime. The constructor creates the widgets
 * without any address; refresh() asks the runtime for both links and shows or hides each section
 * accordingly. The Link value ties everything together: it indexes the texts and the sections, and
 * tells renewToken() which token to replace. Renewal goes through a confirmation and reports its
 * outcome in a message, but does not call refresh() itself.
 */
#include "screens/validation/staff_links_card.h"

#include "screens/shared/qr_link_view.h"
#include "server/local_server_runtime_service.h"
#include "widgets/app_icons.h"
#include "widgets/confirm_dialog.h"
#include "widgets/message_bar.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The wording that differs between the two sections, kept as UTF-8 literals that utf8() turns into
// QString where they are used.
struct LinkTexts {
    const char *title;
    const char *help;
    const char *renew;
    const char *confirmTitle;
    const char *confirmText;
    const char *renewed;
};

// Indexed by StaffLinksCard::Link, so the entries must stay in the order of that enum: Service is
// 0, Cashier is 1. Swapping them would put the cashier's warning on the button that renews the
// service token.
const LinkTexts kLinkTexts[2] = {
    {"Interface service",
        "Le lien service inclut un token privé. Régénérez-le si un ancien accès ne doit plus pouvoir marquer les "
        "commandes comme servies.",
        "Régénérer le token service", "Regenerer le token service",
        "Tous les anciens liens et QR service deviendront invalides. Continuez seulement si vous souhaitez couper "
        "les accès déjà partagés.",
        "Nouveau token service actif. Pensez a repartager la nouvelle URL."},
    {"Interface caisse",
        "Le lien caisse permet au caissier de confirmer ou refuser les paiements avant envoi au service.",
        "Régénérer le token caisse", "Regenerer le token caisse",
        "Tous les anciens liens et QR caisse deviendront invalides. Continuez seulement si vous souhaitez couper "
        "les accès déjà partagés.",
        "Nouveau token caisse actif. Pensez a repartager la nouvelle URL."},
};

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

StaffLinksCard::StaffLinksCard(LocalServerRuntimeService &runtime, QWidget *parent)
    : TitledCard(QStringLiteral("Liens sécurisés"), parent)
    , m_runtime(runtime)
{
    for (const Link which : {Service, Cashier}) {
        const LinkTexts &texts = kLinkTexts[which];
        // A reference into m_sections, so the pointers set below are the ones that refresh(),
        // link() and qrCode() use later.
        Section &section = m_sections[which];
        section.box = new QWidget(this);
        auto *box = new QVBoxLayout(section.box);
        box->setContentsMargins(0, which == Service ? 0 : Theme::kSpace4, 0, 0);
        box->setSpacing(Theme::kSpace2);
        box->addWidget(textLabel(
            utf8(texts.title), Theme::font(Theme::kFontSubtitle, QFont::Bold), Theme::onSurface(), section.box));

        section.view = new QrLinkView(
            QStringLiteral("QR code ") + utf8(texts.title), QrLinkView::LinkPlace::AboveCode, section.box);
        section.view->setSpacing(Theme::kSpace2);
        QLabel *uri = section.view->linkLabel();
        uri->setFont(Theme::font(Theme::kFontBody, QFont::DemiBold));
        // Only the text colour changes: the label's own palette is copied, altered and set back,
        // which keeps its other colours.
        QPalette palette = uri->palette();
        palette.setColor(QPalette::WindowText, Theme::onSurface());
        uri->setPalette(palette);
        section.view->addBetween(
            textLabel(utf8(texts.help), Theme::font(Theme::kFontBody), Theme::onSurfaceVariant(), section.view));
        section.renew = new QPushButton(utf8(texts.renew), section.view);
        section.renew->setProperty("variant", QStringLiteral("outlined"));
        section.renew->setIcon(AppIcons::icon(AppIcon::Refresh, Theme::primary()));
        section.view->addBetween(section.renew, Qt::AlignLeft);
        // The section is captured by value because the loop variable is gone when the click comes.
        connect(section.renew, &QPushButton::clicked, this, [this, which] { renewToken(which); });
        section.view->setCaption(
            QStringLiteral("Scanner ce QR pour ouvrir directement cet espace avec le token actif."));
        box->addWidget(section.view);
        column()->addWidget(section.box);
    }
}

QLabel *StaffLinksCard::link(Link which) const
{
    return m_sections[which].view->linkLabel();
}

QLabel *StaffLinksCard::qrCode(Link which) const
{
    return m_sections[which].view->codeLabel();
}

void StaffLinksCard::refresh()
{
    refreshSection(m_sections[Service], m_runtime.buildServiceUri());
    refreshSection(m_sections[Cashier], m_runtime.buildCashierUri());
}

void StaffLinksCard::refreshSection(Section &section, const std::optional<QUrl> &uri)
{
    // Without an address the whole box disappears, renew button included, since that button sits
    // inside the view. The view then keeps its previous link, unseen, until an address comes back
    // and setLink() replaces it.
    section.box->setVisible(uri.has_value());
    section.renew->setEnabled(!m_runtime.isBusy());
    if (uri)
        section.view->setLink(uri->toString(QUrl::FullyEncoded));
}

void StaffLinksCard::renewToken(Link which)
{
    const LinkTexts &texts = kLinkTexts[which];
    // Nothing is renewed unless the user confirms. The success text is converted now and travels
    // with the callback, which may run after this method has returned.
    ConfirmDialog::ask(this, utf8(texts.confirmTitle), utf8(texts.confirmText), QStringLiteral("Regenerer"),
        [this, which, renewed = utf8(texts.renewed)] {
            // An empty result means that no new token was made, and shows the error message
            // instead.
            const std::optional<QString> token
                = which == Cashier ? m_runtime.regenerateCashierToken() : m_runtime.regenerateServiceToken();
            if (token)
                MessageBar::showSuccess(this, renewed);
            else
                MessageBar::showError(this, QStringLiteral("Regeneration impossible."));
        });
}
