#pragma once

#include "widgets/titled_card.h"

#include <QUrl>

#include <optional>

class LocalServerRuntimeService;
class QLabel;
class QPushButton;
class QrLinkView;

// "Liens sécurisés": the waiters' and the cashier's links with their QR codes, each with the button
// that renews its token (after a confirmation), so that links already shared stop working. A link
// shows only while the server's configuration is loaded.
class StaffLinksCard : public TitledCard {
    Q_OBJECT
public:
    enum Link { Service, Cashier };

    explicit StaffLinksCard(LocalServerRuntimeService &runtime, QWidget *parent = nullptr);

    // Redraws both links for the runtime's address and tokens; the buttons wait while it is busy.
    void refresh();

    QLabel *link(Link which) const;
    QLabel *qrCode(Link which) const;

private:
    struct Section {
        QWidget *box = nullptr;
        QrLinkView *view = nullptr;
        QPushButton *renew = nullptr;
    };

    void refreshSection(Section &section, const std::optional<QUrl> &uri);
    void renewToken(Link which);

    LocalServerRuntimeService &m_runtime;
    Section m_sections[2];
};
