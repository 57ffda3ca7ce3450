/*
 * Asks for a direction and a quantity and gives them back as one signed change; the caller does
 * the writing. Both inputs feed refreshReservationNote(), which weighs the typed removal against
 * the stock and reservations received at construction. These two figures stay fixed while the
 * dialog is open. validate() is installed as the form's validator and judges the quantity alone.
 */
#include "screens/inventory/stock_adjustment_dialog.h"

#include "common/formats.h"
#include "common/parse_decimal.h"
#include "widgets/segmented_buttons.h"
#include "widgets/theme.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The colours of the "waiting" badge: a caution, not a refusal. The box carries the padding, so that
// the wrapped note is measured on the width it really has.
QString noteBoxStyle()
{
    // The selector names the box because QLabel is itself a QFrame: a bare QFrame rule would also
    // style the note inside.
    return QStringLiteral("QFrame#reservationNoteBox { background: %1; border-radius: %2px; }")
        .arg(Theme::cautionContainer().name())
        .arg(Theme::kRadiusSm);
}

QString units(double quantity)
{
    return formatWholeQuantity(quantity) + QStringLiteral(" unité(s)");
}

} // namespace

StockAdjustmentDialog::StockAdjustmentDialog(const QString &productName, double stock, double reserved, QWidget *parent)
    : FormDialog(QStringLiteral("Ajuster ") + productName, kWidth, parent, QStringLiteral("Valider"))
    , m_stock(stock)
    , m_reserved(reserved)
    , m_mode(new SegmentedButtons)
    , m_quantity(nullptr)
    , m_reservationNote(new QLabel)
    , m_noteBox(new QFrame)
{
    // The order of the segments matters: mode() reads index 1 as "Retirer".
    m_mode->addSegment(AppIcon::Add, QStringLiteral("Ajouter"));
    m_mode->addSegment(AppIcon::Remove, QStringLiteral("Retirer"));
    m_mode->setAccessibleName(QStringLiteral("Type d’ajustement"));
    addWidget(m_mode);
    m_quantity = addTextField(QStringLiteral("Quantité"));
    m_quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Must stay equal to the name in noteBoxStyle(), or the tint is lost.
    m_noteBox->setObjectName(QStringLiteral("reservationNoteBox"));
    m_noteBox->setStyleSheet(noteBoxStyle());
    auto *noteLayout = new QVBoxLayout(m_noteBox);
    noteLayout->setContentsMargins(Theme::kSpace2, Theme::kSpace2, Theme::kSpace2, Theme::kSpace2);
    m_reservationNote->setParent(m_noteBox);
    m_reservationNote->setWordWrap(true);
    m_reservationNote->setTextFormat(Qt::PlainText);
    QPalette notePalette = m_reservationNote->palette();
    notePalette.setColor(QPalette::WindowText, Theme::onCautionContainer());
    m_reservationNote->setPalette(notePalette);
    noteLayout->addWidget(m_reservationNote);
    m_noteBox->hide();
    addWidget(m_noteBox);
    m_quantity->setFocus();
    setValidator([this] { return validate(); });
    connect(m_mode, &SegmentedButtons::currentIndexChanged, this, &StockAdjustmentDialog::refreshReservationNote);
    connect(m_quantity, &QLineEdit::textChanged, this, &StockAdjustmentDialog::refreshReservationNote);
}

StockAdjustmentDialog::Mode StockAdjustmentDialog::mode() const
{
    // Whatever is not index 1 counts as adding, including no selection.
    return m_mode->currentIndex() == 1 ? Mode::Remove : Mode::Add;
}

double StockAdjustmentDialog::quantity() const
{
    // Empty or unreadable text counts as 0, so the note can be refreshed while the user is still
    // typing.
    return parseDecimal(m_quantity->text()).value_or(0);
}

double StockAdjustmentDialog::signedChange() const
{
    return mode() == Mode::Remove ? -quantity() : quantity();
}

// With 10 in stock and 4 reserved, removing 7 leaves 3 and gives true; removing 6 leaves exactly 4
// and gives false; removing 12 would leave -2 and gives false too.
bool StockAdjustmentDialog::cutsIntoReservations() const
{
    if (mode() != Mode::Remove || !(m_reserved > 0) || !(quantity() > 0))
        return false;
    const double left = m_stock - quantity();
    // Below zero the removal is refused anyway, with its own message.
    return left >= 0 && left < m_reserved;
}

void StockAdjustmentDialog::refreshReservationNote()
{
    if (mode() != Mode::Remove || !(m_reserved > 0)) {
        m_noteBox->hide();
        return;
    }
    QString text = units(m_reserved) + QStringLiteral(" réservée(s) par des paniers en cours.");
    // The plain sentence becomes the end of the warning. With 10 in stock, 4 reserved and 7
    // removed, the available figure is 10 - 7 - 4 = -1.
    if (cutsIntoReservations())
        text = QStringLiteral("Attention : ce retrait laisse moins que les ") + text
            + QStringLiteral(" Le disponible passera à ") + formatWholeQuantity(m_stock - quantity() - m_reserved)
            + u'.';
    m_reservationNote->setText(text);
    m_reservationNote->setAccessibleName(text);
    m_noteBox->show();
}

bool StockAdjustmentDialog::validate()
{
    const std::optional<double> value = parseDecimal(m_quantity->text());
    // Zero and negative numbers are refused: the direction comes from the mode, so a typed sign
    // would reverse it in signedChange().
    const bool valid = value && *value > 0;
    setFieldError(m_quantity, valid ? QString() : QStringLiteral("Entrez une quantité positive."));
    return valid;
}
