/*
 * Lists the given tables with the client link of each, as text that can be selected. The
 * constructor fixes the set of tables and creates empty link labels; refresh() then fills them
 * from the runtime and must be called again when the address changes. The card does not follow
 * later changes to the tables, whose tokens it keeps from construction.
 */
#include "screens/validation/test_links_card.h"

#include "server/local_server_runtime_service.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QVBoxLayout>

TestLinksCard::TestLinksCard(const QList<AppTable> &tables, QWidget *parent)
    : TitledCard(QStringLiteral("Liens de test"), parent)
{
    if (tables.isEmpty())
        column()->addWidget(textLabel(QStringLiteral("Aucune table active à tester pour le moment."),
            Theme::font(Theme::kFontBody), Theme::onSurfaceVariant(), this));
    for (const AppTable &table : tables) {
        auto *entry = new QWidget(this);
        entry->setAccessibleName(table.name);
        auto *lines = new QVBoxLayout(entry);
        lines->setContentsMargins(0, Theme::kSpace1, 0, Theme::kSpace1);
        lines->setSpacing(Theme::kSpaceHalf);
        lines->addWidget(
            textLabel(table.name, Theme::font(Theme::kFontBodyLarge, QFont::Bold), Theme::onSurface(), entry));
        QLabel *uri = textLabel(QString(), Theme::font(Theme::kFontBody), Theme::onSurfaceVariant(), entry);
        uri->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        uri->setCursor(Qt::IBeamCursor);
        lines->addWidget(uri);
        column()->addWidget(entry);
        // Pairs the token with its label, so refresh() can rebuild the link without the table.
        m_links.append({table.qrToken, uri});
    }
}

void TestLinksCard::refresh(const LocalServerRuntimeService &runtime)
{
    for (TestLink &link : m_links) {
        const std::optional<QUrl> uri = runtime.buildClientUri(link.qrToken);
        // The label stays visible without an address and says that the server is not configured.
        link.uri->setText(uri ? uri->toString(QUrl::FullyEncoded) : QStringLiteral("Serveur non configure"));
    }
}

QList<QLabel *> TestLinksCard::links() const
{
    QList<QLabel *> labels;
    for (const TestLink &link : m_links)
        labels.append(link.uri);
    return labels;
}
