#pragma once

#include "documents/qr_pdf_service.h"
#include "models/app_table.h"
#include "models/local_server_config.h"
#include "screens/shared/qr_link_view.h"
#include "server/local_server_config_service.h"
#include "server/qr_code_service.h"
#include "widgets/data_screen.h"
#include "widgets/theme.h"

#include <QList>

#include <optional>

class DatabaseHelper;
class QComboBox;
class QLabel;
class QPushButton;

// The "QR Codes" section: the QR code and link of every active table on the address the manager picks
// among the computer's addresses, the service (waiters') link with its QR code, and the tables' QR-code
// PDF to preview and print or to save. The chosen address is not stored: each visit starts on the
// configuration's first address. The screen does not start the server.
class QrCodesScreen : public DataScreen {
    Q_OBJECT
public:
    static constexpr int kQrCodeSize = QrLinkView::kCodeSize;
    static constexpr int kCardMaxWidth = 360;
    static constexpr qreal kCardAspectRatio = 0.9;
    static constexpr int kCardSpacing = Theme::kSpace4;

    QrCodesScreen(DatabaseHelper &database, LocalServerConfigService config, QWidget *parent = nullptr);
    ~QrCodesScreen() override;

    // The address the links use: the one chosen, else the configuration's host.
    QString hostInUse() const;

    // The page's live parts (null, or empty, before the page is shown or when there is no active table).
    QComboBox *hostChoice() const { return m_hostChoice; }
    QPushButton *previewButton() const { return m_previewButton; }
    QPushButton *exportButton() const { return m_exportButton; }
    QLabel *serviceLink() const { return m_serviceLink ? m_serviceLink->linkLabel() : nullptr; }
    QLabel *serviceQrCode() const { return m_serviceLink ? m_serviceLink->codeLabel() : nullptr; }
    struct TableCard {
        AppTable table;
        QWidget *card = nullptr;
        QrLinkView *view = nullptr;
        QLabel *qrCode = nullptr;
        QLabel *link = nullptr;
        QLabel *caption = nullptr;
    };
    const QList<TableCard> &tableCards() const { return m_cards; }

Q_SIGNALS:
    // A PDF action has ended and its message shows (not emitted once the screen is left).
    void pdfActionFinished();

private:
    enum class PdfAction { Preview, Export };

    void load() override;
    QString loadErrorTitle() const override;
    QWidget *publicationCard(QWidget *page);
    QWidget *tableCard(const AppTable &table, QWidget *parent);
    // Redraws every link, QR code and caption for the address in use.
    void refreshLinks();
    void runPdfAction(PdfAction action);

    DatabaseHelper &m_database;
    LocalServerConfigService m_configService;
    QrCodeService m_qrCodes;
    QrPdfService m_pdf;
    std::optional<LocalServerConfig> m_config;
    QList<AppTable> m_tables;
    std::optional<QString> m_selectedHost;
    bool m_leaving = false;

    QComboBox *m_hostChoice = nullptr;
    QPushButton *m_previewButton = nullptr;
    QPushButton *m_exportButton = nullptr;
    QrLinkView *m_serviceLink = nullptr;
    QList<TableCard> m_cards;
};
