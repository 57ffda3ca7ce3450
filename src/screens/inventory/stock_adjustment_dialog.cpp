#include "screens/inventory/stock_adjustment_dialog.h"

#include "common/parse_decimal.h"
#include "widgets/segmented_buttons.h"

#include <QLineEdit>

StockAdjustmentDialog::StockAdjustmentDialog(const QString &productName, QWidget *parent)
    : FormDialog(QStringLiteral("Ajuster ") + productName, kWidth, parent, QStringLiteral("Valider"))
    , m_mode(new SegmentedButtons)
    , m_quantity(nullptr)
{
    m_mode->addSegment(AppIcon::Add, QStringLiteral("Ajouter"));
    m_mode->addSegment(AppIcon::Remove, QStringLiteral("Retirer"));
    m_mode->setAccessibleName(QStringLiteral("Type d’ajustement"));
    addWidget(m_mode);
    m_quantity = addTextField(QStringLiteral("Quantité"));
    m_quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_quantity->setFocus();
    setValidator([this] { return validate(); });
}

StockAdjustmentDialog::Mode StockAdjustmentDialog::mode() const
{
    return m_mode->currentIndex() == 1 ? Mode::Remove : Mode::Add;
}

double StockAdjustmentDialog::quantity() const
{
    return parseDecimal(m_quantity->text()).value_or(0);
}

double StockAdjustmentDialog::signedChange() const
{
    return mode() == Mode::Remove ? -quantity() : quantity();
}

bool StockAdjustmentDialog::validate()
{
    const std::optional<double> value = parseDecimal(m_quantity->text());
    const bool valid = value && *value > 0;
    setFieldError(m_quantity, valid ? QString() : QStringLiteral("Entrez une quantité positive."));
    return valid;
}
