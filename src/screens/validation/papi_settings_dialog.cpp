/*
 * Builds a modal form from a PapiSettings and turns its fields back into one. The constructor
 * creates the text fields through addField(), which files each under its label in m_fields;
 * result() finds them again by the same label constants. The form writes nothing to storage: its
 * caller reads result() once the dialog is accepted. The settings it was opened with stay in
 * m_shown as the base of the result.
 */
#include "screens/validation/papi_settings_dialog.h"

#include "widgets/switch_tile.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 540;
// Limits the height the field area asks for; taller content scrolls.
constexpr int kMaxFieldsHeight = 660;

// These labels are also the keys of m_fields and the names field() expects, so they must differ
// from one another.
const QString kApiKey = QStringLiteral("Cle API");
const QString kTestReason = QStringLiteral("Motif test");
const QString kWebhookSiteUrl = QStringLiteral("Captahook unique URL");
const QString kWebhookSiteProxyUrl = QStringLiteral("Captahook proxy URL");
const QString kWebhookSiteApiKey = QStringLiteral("Captahook proxy key");
const QString kClientName = QStringLiteral("Client name");

QLabel *mutedLabel(const QString &text, int pixelSize, QWidget *parent)
{
    return textLabel(text, Theme::font(pixelSize), Theme::onSurfaceVariant(), parent);
}

} // namespace

PapiSettingsDialog::PapiSettingsDialog(const PapiSettings &shown, QWidget *parent)
    : QDialog(parent)
    , m_shown(shown)
    , m_cancel(new QPushButton(QStringLiteral("Annuler"), this))
    , m_accept(new QPushButton(QStringLiteral("Enregistrer"), this))
{
    setWindowTitle(QString::fromUtf8(kTitle));
    setModal(true);
    setFixedWidth(kWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::kDialogPadding);
    column->setSpacing(Theme::kSpace4);
    auto *heading = new QLabel(windowTitle(), this);
    heading->setFont(Theme::font(Theme::kFontTitleLarge, QFont::Bold));
    column->addWidget(heading);

    auto *scroll = new QScrollArea(this);
    // The fields follow the width of the viewport, which is why the horizontal scroll bar can be
    // switched off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *fields = new QWidget(scroll);
    auto *fieldColumn = new QVBoxLayout(fields);
    // The right margin keeps the fields clear of the vertical scroll bar.
    fieldColumn->setContentsMargins(0, 0, Theme::kSpace3, 0);
    fieldColumn->setSpacing(Theme::kSpace2);

    addField(fieldColumn, kApiKey, shown.apiKey, true);
    addField(fieldColumn, kTestReason, shown.testReason);
    m_testMode = new SwitchTile(QStringLiteral("Mode test"),
        QStringLiteral("Active l’envoi de isTestMode=true à Papi. Désactivé, l’application enverra "
                       "isTestMode=false."),
        shown.isTestMode, fields);
    fieldColumn->addWidget(m_testMode);
    fieldColumn->addSpacing(Theme::kSpace2);
    addField(fieldColumn, kWebhookSiteUrl, shown.webhookSiteUrl);
    addField(fieldColumn, kWebhookSiteProxyUrl, shown.webhookSiteProxyUrl);
    // The stored capture key is never put back on screen: the field opens empty.
    QLineEdit *captureKey = addField(fieldColumn, kWebhookSiteApiKey, QString(), true);
    // The hint appears only when there is a stored key that a blank field would keep.
    if (shown.hasWebhookSiteApiKey())
        captureKey->setPlaceholderText(QStringLiteral("Laisser vide si inchangé"));
    QLabel *helper = mutedLabel(QStringLiteral("Cette clé sert à lire les requêtes via le proxy Captahook. Si aucun "
                                               "proxy n’est configuré, elle reste utilisée pour la lecture directe."),
        Theme::kFontCaption, fields);
    // addField() appends title, field and spacing, so the helper is slipped in before the spacing:
    // with the field at index 9, the helper takes 10 and the spacing moves to 11.
    fieldColumn->insertWidget(fieldColumn->indexOf(captureKey) + 1, helper);
    addField(fieldColumn, kClientName, shown.clientName);
    fieldColumn->addWidget(mutedLabel(QStringLiteral("Le checkout client pourra utiliser Papi uniquement si la clé API "
                                                     "et l’URL Captahook sont enregistrées. Le proxy reste optionnel "
                                                     "pour les lectures côté admin."),
        Theme::kFontLabel, fields));
    fieldColumn->addStretch(1);
    scroll->setWidget(fields);

    // The field area asks for the height of its content, limited by the constant and by the screen
    // less 280, but for at least 200. With 800 available on the screen and fields 700 high, it
    // asks for 520; with 400 available, 120 would be left and the floor of 200 applies. Without a
    // screen only the constant limits it. The size hint is read after the last field is added, so
    // that it counts them all.
    int available = kMaxFieldsHeight;
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        available = qMin(available, screen->availableGeometry().height() - 280);
    scroll->setMinimumHeight(qMax(200, qMin(fields->sizeHint().height(), available)));
    column->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(Theme::kSpace2);
    buttons->addStretch(1);
    m_cancel->setProperty("variant", QStringLiteral("text"));
    // Buttons in a dialog are auto-default unless told otherwise, so a focused "Annuler" would
    // take over the Enter key. With this off, Enter goes to "Enregistrer".
    m_cancel->setAutoDefault(false);
    m_accept->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_accept);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_accept, &QPushButton::clicked, this, &QDialog::accept);
}

QLineEdit *PapiSettingsDialog::addField(QVBoxLayout *column, const QString &label, const QString &text, bool masked)
{
    // The layout must already be installed on a widget, which becomes the parent of the label and
    // the field.
    QWidget *parent = column->parentWidget();
    auto *title = new QLabel(label, parent);
    title->setFont(Theme::font(Theme::kFontLabel, QFont::DemiBold));
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, Theme::onSurfaceVariant());
    title->setPalette(palette);
    auto *edit = new QLineEdit(text, parent);
    edit->setAccessibleName(label);
    title->setBuddy(edit);
    if (masked) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    }
    column->addWidget(title);
    column->addWidget(edit);
    column->addSpacing(Theme::kSpace2);
    // A second field under the same label would replace the first one here, and result() would no
    // longer read the first.
    m_fields.insert(label, edit);
    return edit;
}

PapiSettings PapiSettingsDialog::result() const
{
    // Starting from the settings received carries over whatever the form has no field for. Each
    // label looked up below must have been added by the constructor, since value() gives a null
    // pointer for an unknown one.
    PapiSettings settings = m_shown;
    settings.apiKey = m_fields.value(kApiKey)->text().trimmed();
    settings.testReason = m_fields.value(kTestReason)->text().trimmed();
    settings.isTestMode = m_testMode->isChecked();
    settings.webhookSiteUrl = m_fields.value(kWebhookSiteUrl)->text().trimmed();
    settings.webhookSiteProxyUrl = m_fields.value(kWebhookSiteProxyUrl)->text().trimmed();
    const QString captureKey = m_fields.value(kWebhookSiteApiKey)->text().trimmed();
    // A field holding only spaces counts as blank after trimming. The stored capture key can
    // therefore be replaced from this form but not emptied, whereas a blank API key comes back as
    // an empty one.
    settings.webhookSiteApiKey = captureKey.isEmpty() ? m_shown.webhookSiteApiKey : captureKey;
    settings.clientName = m_fields.value(kClientName)->text().trimmed();
    return settings;
}
