/*
 * Asks for the name, display order, active state and station of a category. The constructor fills
 * the fields from the starting data, validate decides whether the input is acceptable, and
 * formData turns the fields back into the same structure. The station list travels through
 * unchanged, so the receiver can tell whether a station could be chosen at all.
 */
#include "screens/categories/category_form_dialog.h"

#include "widgets/switch_tile.h"

#include <QComboBox>
#include <QLineEdit>

CategoryFormDialog::CategoryFormDialog(bool isNew, const CategoryFormData &start, QWidget *parent)
    : FormDialog(isNew ? QStringLiteral("Nouvelle catégorie") : QStringLiteral("Modifier la catégorie"), kWidth, parent)
    , m_name(addTextField(QStringLiteral("Nom"), start.name))
    , m_displayOrder(addTextField(QStringLiteral("Ordre d’affichage"), start.displayOrder))
    , m_active(new SwitchTile(QStringLiteral("Catégorie active"),
          QStringLiteral("Une catégorie inactive ne devrait plus apparaître dans le menu client."), start.isActive))
{
    m_displayOrder->setInputMethodHints(Qt::ImhDigitsOnly);
    addWidget(m_active);
    m_stations = start.stations;
    if (!m_stations.isEmpty()) {
        m_station = addComboBox(QStringLiteral("Poste"));
        // The first entry stands for "no station of its own": the fallback, whichever it is at order time.
        m_station->addItem(QStringLiteral("Poste de secours (%1)").arg(m_stations.front().second));
        // The fallback appears twice on purpose. With Cuisine (1) as fallback and Bar (2), the
        // entries are "Poste de secours (Cuisine)", Cuisine, Bar; a stationId of 2 selects index
        // 2. An empty or unknown stationId leaves index 0.
        for (const auto &[id, name] : m_stations) {
            m_station->addItem(name, id);
            if (start.stationId == id)
                m_station->setCurrentIndex(m_station->count() - 1);
        }
    }
    setValidator([this] { return validate(); });
    m_name->setFocus();
}

// Returns -1 for anything that is not a plain whole number; zero is valid. " 12 " gives 12, while
// an empty text, "1.5" and "99999999999", which overflows an int, give -1.
int CategoryFormDialog::parseDisplayOrder(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return -1;
    // toInt would also take a sign, so "+5" and "-1" are turned away here.
    for (const QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    }
    bool ok = false;
    const int value = trimmed.toInt(&ok, 10);
    return ok ? value : -1;
}

bool CategoryFormDialog::validate()
{
    // Both fields are judged before returning, so two mistakes are shown together.
    const bool nameValid = !m_name->text().trimmed().isEmpty();
    setFieldError(m_name, nameValid ? QString() : QStringLiteral("Entrez un nom de catégorie."));
    const bool orderValid = parseDisplayOrder(m_displayOrder->text()) >= 0;
    setFieldError(m_displayOrder, orderValid ? QString() : QStringLiteral("Entrez un entier positif."));
    return nameValid && orderValid;
}

CategoryFormData CategoryFormDialog::formData() const
{
    std::optional<qint64> station;
    // Index 0 carries no id and means "no station of its own", which is returned as an empty
    // optional, as when there is no box.
    if (m_station && m_station->currentIndex() > 0)
        station = m_station->currentData().toLongLong();
    return {m_name->text().trimmed(), m_displayOrder->text().trimmed(), m_active->isChecked(), station, m_stations};
}
