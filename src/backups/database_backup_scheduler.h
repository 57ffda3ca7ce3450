#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <optional>

class DatabaseBackupService;

// When the daily copies are taken: at start-up when the newest one is more than a day old, then every
// day at a quiet hour of the night while the application runs (it may run for weeks), and in any case
// once the newest is more than two days old (a computer asleep at that hour). A failed copy is tried
// again an hour later.
class DatabaseBackupScheduler : public QObject {
    Q_OBJECT
public:
    static constexpr int kQuietHour = 4;
    static constexpr int kCheckIntervalMs = 10 * 60 * 1000;

    explicit DatabaseBackupScheduler(DatabaseBackupService &backups, QObject *parent = nullptr);

    // Takes a copy now if one is due at start-up, then looks again every ten minutes.
    void start();

    // Whether a copy is due at `now`, given the newest daily copy.
    static bool isDue(const QDateTime &now, const std::optional<QDateTime> &newest, bool atStartUp);

Q_SIGNALS:
    // A copy has ended: its path, or the failure's text.
    void copyFinished(const QString &path, const QString &error);

private:
    void checkNow(bool atStartUp);

    DatabaseBackupService &m_backups;
    QTimer m_timer;
    std::optional<QDateTime> m_lastFailure;
};
