/*
 * Shows the stored alert delay in a sentence and lets the user change it through a form. refresh()
 * reads the delay from the database into m_minutes, and the text, the error line and the button
 * all follow from whether that read succeeded. openDialog() fills its field from m_minutes, so the
 * constructor ends with refresh() to have a value before the first click. A saved delay is not
 * copied into the card: accepting the form calls refresh() again, which reads it back.
 */
#include "screens/validation/silent_payment_alert_card.h"

#include "common/errors.h"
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
#include <optional>

namespace {

constexpr int kAlertDialogWidth = 480;

} // namespace

SilentPaymentAlertCard::SilentPaymentAlertCard(DatabaseHelper &database, QWidget *parent)
    : TitledCard(QStringLiteral("Paiements mobile money sans réponse"), parent)
    , m_database(database)
    , m_text(textLabel(QString(), Theme::font(Theme::kFontBodyLarge, QFont::Medium), Theme::onSurface(), this))
    , m_error(textLabel(QString(), Theme::font(Theme::kFontBody, QFont::Medium), Theme::error(), this))
    , m_change(new QPushButton(QStringLiteral("Modifier le délai"), this))
{
    column()->addWidget(m_text);
    column()->addWidget(textLabel(QStringLiteral("Ils sont signalés sur la page de la caisse, dans « Caisse » et "
                                                 "sur l’accueil, où « Vérifier maintenant » interroge Captahook."),
        Theme::font(Theme::kFontBody), Theme::onSurfaceVariant(), this));
    m_error->hide();
    column()->addWidget(m_error);
    column()->addSpacing(Theme::kSpace1);
    m_change->setIcon(AppIcons::icon(AppIcon::Tune, Theme::onPrimary()));
    column()->addWidget(m_change, 0, Qt::AlignLeft);
    connect(m_change, &QPushButton::clicked, this, &SilentPaymentAlertCard::openDialog);
    refresh();
}

void SilentPaymentAlertCard::refresh()
{
    std::optional<QString> loadError;
    try {
        m_minutes = SilentPaymentService::alertMinutes(m_database);
    } catch (const std::exception &error) {
        // The sentence below still needs a number when the read throws, so m_minutes falls back to
        // the default while loadError keeps the reason.
        m_minutes = SilentPaymentService::kDefaultAlertMinutes;
        loadError = describeError(error);
    }
    m_text->setText(
        QStringLiteral("Un paiement mobile money sans réponse finale est signalé après %1 min.").arg(m_minutes));
    m_error->setText(loadError.value_or(QString()));
    m_error->setVisible(loadError.has_value());
    // With the button enabled after a failed read, the form would open on the default and saving
    // it could replace a stored delay nobody has seen.
    m_change->setEnabled(!loadError);
}

void SilentPaymentAlertCard::openDialog()
{
    auto *dialog = new FormDialog(QStringLiteral("Paiements mobile money sans réponse"), kAlertDialogWidth, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QLineEdit *minutes = dialog->addTextField(QStringLiteral("Délai en minutes"), QString::number(m_minutes));
    minutes->setInputMethodHints(Qt::ImhDigitsOnly);
    // Shared by the validator, which writes it, and by the saver and the accepted handler, which
    // read it after openDialog() has returned; a local int would be gone by then. It holds 0,
    // outside the valid range, until a validation succeeds, so the saver depends on the validator
    // having run first.
    auto chosen = std::make_shared<int>(0);
    dialog->setValidator([dialog, minutes, chosen] {
        bool ok = false;
        // Surrounding spaces are dropped, so " 15 " gives 15, while an empty field or "1.5" leaves
        // ok false and is refused like 0.
        const int value = minutes->text().trimmed().toInt(&ok, 10);
        if (!ok || value < 1 || value > SilentPaymentService::kMaxAlertMinutes) {
            dialog->setFieldError(minutes,
                QStringLiteral("Entrez un nombre entier de 1 à %1.").arg(SilentPaymentService::kMaxAlertMinutes));
            return false;
        }
        // Clears the message left by an earlier refused attempt.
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
