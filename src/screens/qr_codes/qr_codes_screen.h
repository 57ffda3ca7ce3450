#pragma once

#include "documents/qr_pdf_service.h"
#include "models/app_table.h"
#include "models/local_server_config.h"
#include "server/local_server_config_service.h"
#include "server/qr_code_service.h"

#include <QList>
#include <QWidget>

#include <optional>

class DatabaseHelper;
class QComboBox;
class QLabel;
class QPushButton;
class ScreenFrame;

// The "QR Codes" section: the QR code and link of every active table on the address the manager picks
// among the computer's addresses, the service (waiters') link with its QR code, and the tables' QR-code
// PDF to preview and print or to save. The chosen address is not stored: each visit starts on the
// configuration's first address. The screen does not start the server.
class QrCodesScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kQrCodeSize = 180;
    static constexpr int kQrCodeMargin = 10;
    static constexpr int kCardMaxWidth = 360;
    static constexpr qreal kCardAspectRatio = 0.9;
    static constexpr int kCardSpacing = 16;

    explicit QrCodesScreen(QWidget *parent = nullptr);
    QrCodesScreen(DatabaseHelper &database, LocalServerConfigService config, QWidget *parent = nullptr);
    ~QrCodesScreen() override;

    bool isLoading() const;
    ScreenFrame *frame() const { return m_frame; }
    // The address the links use: the one chosen, else the configuration's host.
    QString hostInUse() const;

    // The page's live parts (null, or empty, before the page is shown or when there is no active table).
    QComboBox *hostChoice() const { return m_hostChoice; }
    QPushButton *previewButton() const { return m_previewButton; }
    QPushButton *exportButton() const { return m_exportButton; }
    QLabel *serviceLink() const { return m_serviceLink; }
    QLabel *serviceQrCode() const { return m_serviceQrCode; }
    struct TableCard {
        AppTable table;
        QWidget *card = nullptr;
        QLabel *qrCode = nullptr;
        QLabel *link = nullptr;
        QLabel *caption = nullptr;
    };
    const QList<TableCard> &tableCards() const { return m_cards; }

Q_SIGNALS:
    // The load has ended, with the page, the empty state or the error panel.
    void loaded();
    // A PDF action has ended and its message shows (not emitted once the screen is left).
    void pdfActionFinished();

private:
    enum class PdfAction { Preview, Export };

    void load();
    void buildPage();
    QWidget *publicationCard(QWidget *page);
    QWidget *tableCard(const AppTable &table, QWidget *parent);
    // Redraws every link, QR code and caption for the address in use.
    void refreshLinks();
    void showQrCode(QLabel *label, const QString &text);
    void runPdfAction(PdfAction action);

    DatabaseHelper &m_database;
    LocalServerConfigService m_configService;
    QrCodeService m_qrCodes;
    QrPdfService m_pdf;
    std::optional<LocalServerConfig> m_config;
    QList<AppTable> m_tables;
    std::optional<QString> m_selectedHost;
    bool m_leaving = false;

    ScreenFrame *m_frame;
    QComboBox *m_hostChoice = nullptr;
    QPushButton *m_previewButton = nullptr;
    QPushButton *m_exportButton = nullptr;
    QLabel *m_serviceLink = nullptr;
    QLabel *m_serviceQrCode = nullptr;
    QList<TableCard> m_cards;
};
