#pragma once

#include "models/papi_settings.h"
#include "services/papi_settings_service.h"
#include "widgets/titled_card.h"

#include <QList>

class DatabaseHelper;
class QLabel;
class QPushButton;
class SwitchTile;

// "Papi (API de paiement)": what the mobile-money settings hold, the switch that offers mobile money
// to customers and the form of the settings. Settings that cannot be read show as the defaults and
// can be changed neither by the switch nor by the form: saving them would erase the stored keys.
class MobileMoneyCard : public TitledCard {
    Q_OBJECT
public:
    explicit MobileMoneyCard(DatabaseHelper &database, QWidget *parent = nullptr);

    QLabel *papiState() const { return m_state; }
    QList<QLabel *> papiStatusLines() const { return m_statusLines; }
    QLabel *papiJourney() const { return m_journey; }
    SwitchTile *mobileMoneySwitch() const { return m_mobileMoney; }
    QPushButton *papiButton() const { return m_button; }

private:
    void load();
    void refresh();
    void setMobileMoneyEnabled(bool enabled);
    void openDialog();
    void save(const PapiSettings &settings);

    PapiSettingsService m_service;
    PapiSettings m_settings;
    bool m_loaded = false;
    QLabel *m_state;
    QList<QLabel *> m_statusLines;
    QLabel *m_journey;
    SwitchTile *m_mobileMoney;
    QPushButton *m_button;
};
