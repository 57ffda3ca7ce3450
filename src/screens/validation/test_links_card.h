#pragma once

#include "models/app_table.h"
#include "widgets/titled_card.h"

#include <QList>

class LocalServerRuntimeService;
class QLabel;

// "Liens de test": the customer link of every active table, in name order, on the address the
// server's links use.
class TestLinksCard : public TitledCard {
    Q_OBJECT
public:
    TestLinksCard(const QList<AppTable> &tables, QWidget *parent = nullptr);

    // Redraws the links for the runtime's address.
    void refresh(const LocalServerRuntimeService &runtime);
    QList<QLabel *> links() const;

private:
    struct TestLink {
        QString qrToken;
        QLabel *uri = nullptr;
    };
    QList<TestLink> m_links;
};
