/*
 * Shows how many months of stock movements are kept and changes that number through a small form.
 * load() fills m_months and m_loadError, and refresh() copies them to the labels, so the two run
 * in that order. The form starts from m_months; once accepted, save() writes the number and
 * repeats the pair.
 */
#include "screens/validation/retention_card.h"

#include "common/errors.h"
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

RetentionCard::RetentionCard(DatabaseHelper &database, QWidget *parent)
    : TitledCard(QStringLiteral("Historique inventaire"), parent)
    , m_history(database)
    , m_text(textLabel(QString(), Theme::font(Theme::kFontBodyLarge, QFont::Medium), Theme::onSurface(), this))
    , m_error(textLabel(QString(), Theme::font(Theme::kFontBody, QFont::Medium), Theme::error(), this))
{
    column()->addWidget(m_text);
    column()->addWidget(textLabel(QStringLiteral("Les lignes plus anciennes sont supprimees automatiquement au "
                                                 "demarrage de l application et apres chaque changement de regle."),
        Theme::font(Theme::kFontBody), Theme::onSurfaceVariant(), this));
    m_error->hide();
    column()->addWidget(m_error);
    column()->addSpacing(Theme::kSpace1);
    auto *configure = new QPushButton(QStringLiteral("Configurer la retention"), this);
    configure->setIcon(AppIcons::icon(AppIcon::Tune, Theme::onPrimary()));
    column()->addWidget(configure, 0, Qt::AlignLeft);
    connect(configure, &QPushButton::clicked, this, &RetentionCard::openDialog);
    load();
    refresh();
}

// A failed read still leaves a usable number for the text and the form, and keeps the reason for
// refresh(). The next read that succeeds clears that reason.
void RetentionCard::load()
{
    try {
        m_months = m_history.loadRetentionMonths();
        m_loadError.reset();
    } catch (const std::exception &error) {
        m_months = InventoryHistoryService::kDefaultRetentionMonths;
        m_loadError = describeError(error);
    }
}

void RetentionCard::refresh()
{
    m_text->setText(QStringLiteral("Les mouvements de stock sont conserves pendant %1 mois.").arg(m_months));
    m_error->setText(m_loadError.value_or(QString()));
    // Hidden when there is no error, so that the empty label takes no room in the column.
    m_error->setVisible(m_loadError.has_value());
}

void RetentionCard::openDialog()
{
    auto *dialog = new FormDialog(QStringLiteral("Historique inventaire"), kDialogWidth, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->addWidget(textLabel(QStringLiteral("Choisissez pendant combien de mois les mouvements d inventaire "
                                               "doivent etre conserves avant suppression automatique."),
        Theme::font(Theme::kFontBody), Theme::onSurfaceVariant(), dialog));
    QLineEdit *months = dialog->addTextField(QStringLiteral("Nombre de mois"), QString::number(m_months));
    months->setInputMethodHints(Qt::ImhDigitsOnly);
    // Carries the number from the validator to the accepted handler. Both lambdas share its
    // ownership because openDialog() has returned by the time the form is submitted.
    auto chosen = std::make_shared<int>(0);
    dialog->setValidator([dialog, months, chosen] {
        bool ok = false;
        // The input hint only guides on-screen keyboards and filters nothing, so the text is
        // checked here. " 6 " gives 6; an empty text, "1.5", "0", "-3" or a number too large for
        // an int is refused.
        const int value = months->text().trimmed().toInt(&ok, 10);
        if (!ok || value < 1) {
            dialog->setFieldError(months, QStringLiteral("Entrez un nombre entier superieur a 0."));
            return false;
        }
        // Removes the message left by an earlier refused attempt.
        dialog->setFieldError(months, QString());
        *chosen = value;
        return true;
    });
    connect(dialog, &QDialog::accepted, this, [this, chosen] { save(*chosen); });
    dialog->open();
}

void RetentionCard::save(int months)
{
    try {
        m_history.saveRetentionMonths(months);
    } catch (const std::exception &error) {
        // Nothing is reloaded on failure: the card keeps the number it showed before.
        MessageBar::showError(this, error);
        return;
    }
    // The card shows the number read back, while the message below names the one just saved.
    load();
    refresh();
    MessageBar::showSuccess(this, QStringLiteral("Historique inventaire conserve pendant %1 mois.").arg(months));
}
