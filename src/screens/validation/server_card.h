#pragma once

#include "server/server_auto_start_service.h"
#include "widgets/surface_card.h"

#include <QCoroTask>

#include <memory>

class Chip;
class DatabaseHelper;
struct BackupEntry;
class LocalServerRuntimeService;
class QComboBox;
class QLabel;
class QPushButton;
class SwitchTile;

// The head of the "Validation" section: start and stop the local web server, choose the address its
// links use, read why it could not start, and whether it starts with the application. Its last line gives
// the date of the newest backup that passes its integrity check, with a warning when none is less than
// two days old.
class ServerCard : public SurfaceCard {
    Q_OBJECT
public:
    // The runtime is shared with the commands still running, which may outlive the card.
    ServerCard(std::shared_ptr<LocalServerRuntimeService> runtime, DatabaseHelper &database, QWidget *parent = nullptr);

    // Redraws what follows the runtime: the address choice, the chip, the buttons and the error box.
    void refresh();

    QComboBox *hostChoice() const { return m_hostChoice; }
    Chip *serverChip() const { return m_serverChip; }
    QPushButton *startButton() const { return m_startButton; }
    QPushButton *stopButton() const { return m_stopButton; }
    QLabel *serverError() const { return m_serverError; }
    SwitchTile *autoStartSwitch() const { return m_autoStart; }
    QLabel *backupLine() const { return m_backupLine; }
    // Whether the backup line is a warning.
    bool backupWarning() const { return m_backupWarning; }

    // A copy less than this old counts as recent.
    static constexpr qint64 kRecentBackupSecs = 2 * 24 * 3600;

Q_SIGNALS:
    // A start or stop has begun: the runtime is busy, without having said so.
    void commandStarted();
    // A start or stop has ended.
    void commandFinished();
    // The backups have been checked and the backup line says what was found.
    void backupChecked();

private:
    QWidget *controls();
    void runCommand(QCoro::Task<> command);
    void setAutoStart(bool enabled);
    void showNewestGoodBackup(const std::optional<BackupEntry> &newest);

    std::shared_ptr<LocalServerRuntimeService> m_runtime;
    ServerAutoStartService m_autoStartSetting;
    QWidget *m_hostBox = nullptr;
    QComboBox *m_hostChoice = nullptr;
    Chip *m_serverChip = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_stopButton = nullptr;
    QLabel *m_serverError = nullptr;
    SwitchTile *m_autoStart = nullptr;
    QLabel *m_backupLine = nullptr;
    bool m_backupWarning = false;
};
