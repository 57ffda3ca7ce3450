/*
 * Adds the three fields to the shared form dialog, gives it a validator and turns the fields into
 * a `TableFormData`. Only the name is required; the reference may stay empty.
 */
#include "screens/tables/table_form_dialog.h"

#include "widgets/switch_tile.h"

#include <QLineEdit>

TableFormDialog::TableFormDialog(bool isNew, const TableFormData &start, QWidget *parent)
    : FormDialog(isNew ? QStringLiteral("Nouvelle table") : QStringLiteral("Modifier la table"), kWidth, parent)
    , m_name(addTextField(QStringLiteral("Nom"), start.name))
    , m_reference(addTextField(QStringLiteral("Référence interne"), start.reference))
    , m_active(new SwitchTile(QStringLiteral("Table active"),
          QStringLiteral("Une table inactive n’apparaîtra plus comme cible valable pour les nouvelles commandes."),
          start.isActive))
{
    addWidget(m_active);
    setValidator([this] { return validate(); });
    m_name->setFocus();
}

// A name made only of spaces is trimmed to nothing and refused. formData() trims the same way, so
// the name checked here is the name handed on.
bool TableFormDialog::validate()
{
    const bool nameValid = !m_name->text().trimmed().isEmpty();
    setFieldError(m_name, nameValid ? QString() : QStringLiteral("Entrez un nom de table."));
    return nameValid;
}

TableFormData TableFormDialog::formData() const
{
    return {m_name->text().trimmed(), m_reference->text().trimmed(), m_active->isChecked()};
}
