#pragma once

#include "widgets/form_dialog.h"

#include <QList>
#include <QPair>

#include <optional>

class QComboBox;
class QLineEdit;
class SwitchTile;

// What the category form edits, as typed.
struct CategoryFormData {
    QString name;
    QString displayOrder;
    bool isActive = true;
    std::optional<qint64> stationId = {}; // absent: the fallback station
    // The stations to choose from (id, name), the fallback first; no "Poste" field when empty.
    QList<QPair<qint64, QString>> stations = {};
};

// The form of a category: its name, its display order and whether it shows in the menu. "Enregistrer"
// checks the fields and closes the dialog only when both are valid; formData() then holds the trimmed
// texts.
class CategoryFormDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;

    // A new category when `isNew`, otherwise an edit starting from `start`.
    CategoryFormDialog(bool isNew, const CategoryFormData &start, QWidget *parent = nullptr);

    CategoryFormData formData() const;
    // The display order as a whole number 0 or more (trimmed decimal digits), or -1 when it is not one.
    static int parseDisplayOrder(const QString &text);

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *displayOrderField() const { return m_displayOrder; }
    SwitchTile *activeSwitch() const { return m_active; }
    QComboBox *stationChoice() const { return m_station; }

private:
    bool validate();

    QLineEdit *m_name;
    QLineEdit *m_displayOrder;
    SwitchTile *m_active;
    QComboBox *m_station = nullptr;
    QList<QPair<qint64, QString>> m_stations;
};
