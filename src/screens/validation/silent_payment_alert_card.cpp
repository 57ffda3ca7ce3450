#include "screens/validation/silent_payment_alert_card.h"

#include "payments/silent_payment_service.h"
#include "widgets/app_icons.h"
#include "widgets/form_dialog.h"
#include "widgets/message_bar.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kDialogWidth = 480;

} // namespace

SilentPaymentAlertCard::SilentPaymentAlertCard(DatabaseHelper &database, QWidget *parent)
    : TitledCard(QStringLiteral("Paiements mobile money sans réponse"), parent)
    , m_database(database)
    , m_text(textLabel(QString(), Theme::font(Theme::kFontBodyLarge, QFont::Medium), Theme::onSurface(), this))
{
    column()->addWidget(m_text);
    column()->addWidget(textLabel(QStringLiteral("Ils sont signalés sur la page de la caisse, dans « Caisse » et "
                                                 "sur l’accueil, où « Vérifier maintenant » interroge Captahook."),
        Theme::font(Theme::kFontBody), Theme::onSurfaceVariant(), this));
    column()->addSpacing(Theme::kSpaceXs);
    auto *configure = new QPushButton(QStringLiteral("Modifier le délai"), this);
    configure->setIcon(AppIcons::icon(AppIcon::Tune, Theme::onPrimary()));
    column()->addWidget(configure, 0, Qt::AlignLeft);
    connect(configure, &QPushButton::clicked, this, &SilentPaymentAlertCard::openDialog);
    refresh();
}

void SilentPaymentAlertCard::refresh()
{
    m_text->setText(QStringLiteral("Un paiement mobile money sans réponse finale est signalé après %1 min.")
                        .arg(SilentPaymentService::alertMinutes(m_database)));
}

void SilentPaymentAlertCard::openDialog()
{
    auto *dialog = new FormDialog(QStringLiteral("Paiements mobile money sans réponse"), kDialogWidth, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QLineEdit *minutes = dialog->addTextField(
        QStringLiteral("Délai en minutes"), QString::number(SilentPaymentService::alertMinutes(m_database)));
    minutes->setInputMethodHints(Qt::ImhDigitsOnly);
    auto chosen = std::make_shared<int>(0);
    dialog->setValidator([dialog, minutes, chosen] {
        bool ok = false;
        const int value = minutes->text().trimmed().toInt(&ok, 10);
        if (!ok || value < 1 || value > SilentPaymentService::kMaxAlertMinutes) {
            dialog->setFieldError(minutes,
                QStringLiteral("Entrez un nombre entier de 1 à %1.").arg(SilentPaymentService::kMaxAlertMinutes));
            return false;
        }
        dialog->setFieldError(minutes, QString());
        *chosen = value;
        return true;
    });
    dialog->setSaver([this, chosen] { SilentPaymentService::saveAlertMinutes(m_database, *chosen); });
    connect(dialog, &QDialog::accepted, this, [this, chosen] {
        refresh();
        MessageBar::showSuccess(
            this, QStringLiteral("Les paiements sans réponse seront signalés après %1 min.").arg(*chosen));
    });
    dialog->open();
}
