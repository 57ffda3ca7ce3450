#pragma once

#include "widgets/titled_card.h"

#include <QList>

#include <functional>

class DatabaseHelper;
class LocalServerRuntimeService;
class QLabel;
class QPushButton;
class QrLinkView;
class QVBoxLayout;
class StationPresence;

// "Postes de préparation": each station with its screen's link and QR code, its alert minutes, whether its
// screen is connected and the fallback mark; add, rename, reorder, remove a station, make it the fallback,
// change its minutes and renew its link.
class StationsCard : public TitledCard {
    Q_OBJECT
public:
    StationsCard(DatabaseHelper &database, LocalServerRuntimeService &runtime, StationPresence &presence,
        QWidget *parent = nullptr);

    // Reads the stations again and redraws them for the runtime's address.
    void refresh();

    // Each station's connection line, in list order (tests).
    QList<QLabel *> connectionLabels() const { return m_connections; }
    QPushButton *addButton() const { return m_add; }

private:
    void addStation();
    void renameStation(qint64 id, const QString &name);
    void changeMinutes(qint64 id, int amber, int red);
    // Runs a change of the stations, then redraws, or shows its refusal.
    void change(const std::function<void()> &work, const QString &done);
    void updateConnections();
    void showConnection(QLabel *label, qint64 stationId);

    DatabaseHelper &m_database;
    LocalServerRuntimeService &m_runtime;
    StationPresence &m_presence;
    QPushButton *m_add;
    QWidget *m_list;
    QVBoxLayout *m_rows;
    QList<QLabel *> m_connections;
    QList<qint64> m_connectionIds;
};
