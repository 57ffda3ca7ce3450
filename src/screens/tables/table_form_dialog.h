#pragma once

#include "widgets/form_dialog.h"

class QLineEdit;
class SwitchTile;

// What the table form edits, as typed.
struct TableFormData {
    QString name;
    QString reference;
    bool isActive = true;
};

// The form of a dining table: its name, its internal reference and whether it takes orders.
// "Enregistrer" closes the dialog only with a name; formData() then holds the trimmed texts.
class TableFormDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;

    // A new table when `isNew`, otherwise an edit starting from `start`.
    TableFormDialog(bool isNew, const TableFormData &start, QWidget *parent = nullptr);

    TableFormData formData() const;

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *referenceField() const { return m_reference; }
    SwitchTile *activeSwitch() const { return m_active; }

private:
    bool validate();

    QLineEdit *m_name;
    QLineEdit *m_reference;
    SwitchTile *m_active;
};
