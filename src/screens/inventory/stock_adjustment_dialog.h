#pragma once

#include "widgets/form_dialog.h"

class SegmentedButtons;

// "Ajuster <product>" (420 wide): add to or remove from the stock. The quantity must read as a number
// greater than 0, with a point for decimals ("1.5"; "1,5" is refused).
class StockAdjustmentDialog : public FormDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Remove };
    static constexpr int kWidth = 420;

    StockAdjustmentDialog(const QString &productName, QWidget *parent);

    Mode mode() const;
    // The quantity typed, once accepted (always above 0).
    double quantity() const;
    // +quantity to add, -quantity to remove.
    double signedChange() const;

    SegmentedButtons *modeSelector() const { return m_mode; }
    QLineEdit *quantityField() const { return m_quantity; }

private:
    bool validate();

    SegmentedButtons *m_mode;
    QLineEdit *m_quantity;
};
