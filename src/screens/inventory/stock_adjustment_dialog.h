#pragma once

#include "widgets/form_dialog.h"

class QLabel;
class SegmentedButtons;

// "Ajuster <product>" (420 wide): add to or remove from the stock. The quantity must read as a number
// greater than 0, with a point for decimals ("1.5"; "1,5" is refused). While "Retirer" is chosen it tells
// how many units baskets in progress hold, and warns before a removal that would leave the shelf below
// them (allowed: the available quantity then goes negative).
class StockAdjustmentDialog : public FormDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Remove };
    static constexpr int kWidth = 420;

    // `stock` and `reserved`: the product's stock and what its live reservations hold.
    StockAdjustmentDialog(const QString &productName, double stock, double reserved, QWidget *parent);

    Mode mode() const;
    // The quantity typed, once accepted (always above 0).
    double quantity() const;
    // +quantity to add, -quantity to remove.
    double signedChange() const;

    SegmentedButtons *modeSelector() const { return m_mode; }
    QLineEdit *quantityField() const { return m_quantity; }
    // What the dialog says about the reservations (hidden when there is nothing to say).
    QLabel *reservationNote() const { return m_reservationNote; }
    // Whether the removal typed would leave the stock below the reservations.
    bool cutsIntoReservations() const;

private:
    bool validate();
    void refreshReservationNote();

    double m_stock;
    double m_reserved;
    SegmentedButtons *m_mode;
    QLineEdit *m_quantity;
    QLabel *m_reservationNote;
    QWidget *m_noteBox; // the tinted box around the note
};
