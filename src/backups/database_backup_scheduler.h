#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <optional>

class DatabaseBackupService;
struct BackupEntry;

// When the daily copies are taken: at start-up when the newest one is more than a day old, then every
// day at a quiet hour of the night while the application runs (it may run for weeks), and in any case
// once the newest is more than two days old (a computer asleep at that hour). The newest copy is also
// checked, at start-up and then once a day: when it fails its integrity check a fresh copy is taken at
// once, whatever its age. A failed copy is tried again an hour later.
class DatabaseBackupScheduler : public QObject {
    Q_OBJECT
public:
    static constexpr int kQuietHour = 4;
    static constexpr int kCheckIntervalMs = 10 * 60 * 1000;
    // A copy found intact is checked again after this long (the disk may damage it later).
    static constexpr qint64 kRecheckAfterSecs = 24 * 3600;

    explicit DatabaseBackupScheduler(DatabaseBackupService &backups, QObject *parent = nullptr);

    // Looks at once as at start-up, then again every ten minutes.
    void start();
    // What the timer does: takes a copy when one is due, or checks the newest copy when that is due.
    void checkNow(bool atStartUp);

    // Whether a copy is due at `now`, given the time of the newest daily copy.
    static bool isDue(const QDateTime &now, const std::optional<QDateTime> &newest, bool atStartUp);

Q_SIGNALS:
    // The newest copy has been checked: "ok", or what is wrong with it (a fresh copy follows).
    void copyChecked(const QString &path, const QString &result);
    // A copy has ended: its path, or the failure's text.
    void copyFinished(const QString &path, const QString &error);

private:
    // A copy found intact, as it was then.
    struct Checked {
        QString path;
        qint64 size = 0;
        QDateTime modified;
        QDateTime checkedAt;
    };

    void takeCopy();
    void remember(const QString &path);
    bool checkedLately(const BackupEntry &newest, const QDateTime &now) const;

    DatabaseBackupService &m_backups;
    QTimer m_timer;
    std::optional<QDateTime> m_lastFailure;
    std::optional<Checked> m_checked;
    bool m_checking = false;
};
