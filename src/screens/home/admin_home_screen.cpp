#include "screens/home/admin_home_screen.h"

#include "common/errors.h"
#include "common/formats.h"
#include "database/database_helper.h"
#include "models/daily_summary.h"
#include "reports/daily_summary_service.h"
#include "widgets/empty_state.h"
#include "widgets/loading_indicator.h"
#include "widgets/summary_card_grid.h"
#include "widgets/surface_card.h"
#include "widgets/theme.h"
#include "widgets/total_summary_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kPagePadding = 32;
constexpr qreal kCardRatio = 1.5;

QLabel *makeLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A small filled circle that starts each line of the welcome card.
class Bullet : public QWidget {
public:
    explicit Bullet(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(8, 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::primary());
        painter.drawEllipse(QRectF(0, 6, 8, 8));
    }
};

QWidget *welcomeCard(QWidget *parent)
{
    auto *card = new SurfaceCard(parent);
    card->setAccessibleName(QStringLiteral("Bienvenue dans servora"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(28, 24, 28, 26);
    column->setSpacing(12);
    column->addWidget(
        makeLabel(QStringLiteral("Bienvenue dans servora"), Theme::font(18, QFont::Bold), Theme::onSurface(), card));
    column->addSpacing(2);
    const QStringList lines = {
        QStringLiteral("Pour commencer : créez des catégories"),
        QStringLiteral("Créez des produits à l'intérieur des catégories"),
        QStringLiteral("Faites l'inventaire de vos stocks"),
        QStringLiteral("Démarrez le serveur dans \"Validation\""),
        QStringLiteral("Générez les QR à imprimer sur vos tables, et les divers liens d'accès"),
    };
    for (const QString &text : lines) {
        auto *row = new QHBoxLayout;
        row->setSpacing(14);
        row->addWidget(new Bullet(card), 0, Qt::AlignTop);
        row->addWidget(makeLabel(text, Theme::font(14, QFont::Medium), Theme::onSurface(), card), 1);
        column->addLayout(row);
    }
    return card;
}

} // namespace

AdminHomeScreen::AdminHomeScreen(QWidget *parent)
    : AdminHomeScreen(DatabaseHelper::instance(), parent)
{
}

AdminHomeScreen::AdminHomeScreen(DatabaseHelper &database, QWidget *parent)
    : QWidget(parent)
    , m_database(database)
    , m_stack(new QStackedLayout(this))
    , m_indicator(new LoadingIndicator(44, this))
{
    auto *loading = new QWidget(this);
    auto *centre = new QVBoxLayout(loading);
    centre->addWidget(m_indicator, 0, Qt::AlignCenter);
    m_stack->addWidget(loading);

    // Query on the next turn of the event loop so that the indicator can be painted first.
    QTimer::singleShot(0, this, &AdminHomeScreen::load);
}

bool AdminHomeScreen::isLoading() const
{
    return m_stack->currentIndex() == 0;
}

int AdminHomeScreen::cardColumns() const
{
    return m_grid ? m_grid->columns() : 0;
}

void AdminHomeScreen::load()
{
    try {
        const DailySummary summary = DailySummaryService(m_database).getSummaryForToday();
        showSummary(summary);
    } catch (const std::exception &error) {
        showError(describeError(error));
    }
    Q_EMIT loaded();
}

void AdminHomeScreen::showError(const QString &text)
{
    m_error = new EmptyState(AppIcon::ErrorOutline, QStringLiteral("Erreur de chargement"), text, this);
    m_stack->addWidget(m_error);
    m_stack->setCurrentWidget(m_error);
}

void AdminHomeScreen::showSummary(const DailySummary &summary)
{
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *page = new QWidget(scroll);
    page->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, kPagePadding);
    column->setSpacing(0);

    column->addWidget(
        makeLabel(QStringLiteral("Vue d'ensemble"), Theme::font(30, QFont::ExtraBold), Theme::onSurface(), page));
    column->addSpacing(8);
    column->addWidget(makeLabel(QStringLiteral("Base admin pour le MVP local-first. Les données sont préparées pour "
                                               "catégories, stock, commandes, QR et résumé."),
        Theme::font(15), Theme::onSurfaceVariant(), page));
    column->addSpacing(28);

    m_grid = new SummaryCardGrid(kCardRatio, page);
    const auto count = [](qint64 value) {
        return QString::number(value);
    };
    m_cards = {
        new TotalSummaryCard(QStringLiteral("Commandes du jour"), count(summary.paidOrderCount),
            QStringLiteral("Commandes payées enregistrées aujourd'hui"), AppIcon::Receipt),
        new TotalSummaryCard(QStringLiteral("Total encaisse"), formatMoney(summary.totalRevenue),
            QStringLiteral("Total des commandes confirmées"), AppIcon::Payments),
        new TotalSummaryCard(QStringLiteral("En attente"), count(summary.pendingCount),
            QStringLiteral("Commandes à servir"), AppIcon::PendingActions),
        new TotalSummaryCard(QStringLiteral("Traitées"), count(summary.servedCount),
            QStringLiteral("Commandes marquées comme servies"), AppIcon::TaskDone),
    };
    for (TotalSummaryCard *card : m_cards)
        m_grid->addCard(card);
    column->addWidget(m_grid);
    column->addSpacing(24);
    column->addWidget(welcomeCard(page));
    column->addStretch(1);

    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    m_stack->addWidget(scroll);
    m_stack->setCurrentWidget(scroll);
}
