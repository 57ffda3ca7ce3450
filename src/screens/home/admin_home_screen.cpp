/*
 * Builds the admin landing page: the day's figures as cards, warnings when something needs
 * attention, and a short getting-started list. The constructor just stores its references; load()
 * queries the data and creates the widgets. It does all its main queries before asking the frame
 * for a new page, then fills that page from top to bottom and shows it last. The notice builders
 * also set the label pointers kept by the screen, which is why load() resets those before each
 * build.
 */
#include "screens/home/admin_home_screen.h"

#include "common/formats.h"
#include "database/database_helper.h"
#include "models/daily_summary.h"
#include "payments/silent_payment_service.h"
#include "reports/daily_summary_service.h"
#include "services/station_presence.h"
#include "services/station_service.h"
#include "widgets/card_grid.h"
#include "widgets/note_box.h"
#include "widgets/screen_frame.h"
#include "widgets/surface_card.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"
#include "widgets/total_summary_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr qreal kCardRatio = 1.5;

// A small filled circle that starts each line of the welcome card.
class Bullet : public QWidget {
public:
    static constexpr int kDiameter = Theme::kSpace2;

    explicit Bullet(QWidget *parent)
        : QWidget(parent)
    {
        // The widget is as wide as the circle but as tall as an icon, which leaves room to centre
        // the circle against a line of text.
        setFixedSize(kDiameter, Theme::kIconMd);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::primary());
        // Half the spare height goes above the circle: in a widget 20 high, a circle of 8 would
        // start at 6.
        painter.drawEllipse(QRectF(0, (Theme::kIconMd - kDiameter) / 2, kDiameter, kDiameter));
    }
};

QWidget *welcomeCard(QWidget *parent)
{
    auto *card = new SurfaceCard(parent);
    card->setAccessibleName(QStringLiteral("Bienvenue dans servora"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(Theme::kCardPadding);
    column->setSpacing(Theme::kSpace3);
    column->addWidget(textLabel(QStringLiteral("Bienvenue dans servora"),
        Theme::font(Theme::kFontTitleSmall, QFont::Bold), Theme::onSurface(), card));
    column->addSpacing(Theme::kSpaceHalf);
    const QStringList lines = {
        QStringLiteral("Pour commencer : créez des catégories"),
        QStringLiteral("Créez des produits à l'intérieur des catégories"),
        QStringLiteral("Faites l'inventaire de vos stocks"),
        QStringLiteral("Démarrez le serveur dans \"Validation\""),
        QStringLiteral("Générez les QR à imprimer sur vos tables, et les divers liens d'accès"),
    };
    for (const QString &text : lines) {
        auto *row = new QHBoxLayout;
        row->setSpacing(Theme::kSpace4);
        // Top alignment keeps the bullet at the start of its row when the text beside it is
        // taller.
        row->addWidget(new Bullet(card), 0, Qt::AlignTop);
        row->addWidget(textLabel(text, Theme::font(Theme::kFontBody, QFont::Medium), Theme::onSurface(), card), 1);
        column->addLayout(row);
    }
    return card;
}

} // namespace

// Both services are kept as references and used on each load, so they must outlive the screen. No
// widget is created until load() runs.
AdminHomeScreen::AdminHomeScreen(DatabaseHelper &database, StationPresence &stationPresence, QWidget *parent)
    : DataScreen(parent)
    , m_database(database)
    , m_stationPresence(stationPresence)
{
}

// Gives 0 as long as load() has not built the grid.
int AdminHomeScreen::cardColumns() const
{
    return m_grid ? m_grid->columns() : 0;
}

QString AdminHomeScreen::loadErrorTitle() const
{
    return QStringLiteral("Erreur de chargement");
}

// The placeholders differ between the two wordings: the singular has its 1 written in the text, so
// %1 is the minutes, while the plural takes the count as %1 and the minutes as %2. For 3 payments
// and 10 minutes it starts "3 paiements mobiles sans réponse depuis plus de 10 min". A count of 0
// would get the plural, but load() asks for the notice only above 0.
QString AdminHomeScreen::silentNoticeText(int count, int minutes)
{
    if (count == 1)
        return QStringLiteral("1 paiement mobile sans réponse depuis plus de %1 min. Vérifiez-le dans la section "
                              "Caisse.")
            .arg(minutes);
    return QStringLiteral("%1 paiements mobiles sans réponse depuis plus de %2 min. Vérifiez-les dans la section "
                          "Caisse.")
        .arg(count)
        .arg(minutes);
}

// Besides returning the box, this stores its text label in m_silentNoticeText. The alert delay is
// read from the database at each build, so the sentence quotes the current setting.
NoteBox *AdminHomeScreen::silentNoticeBox(int silentPayments, QWidget *page)
{
    auto *notice = new NoteBox(page);
    notice->setAccessibleName(QStringLiteral("Paiements mobiles sans réponse"));
    auto *row = new QHBoxLayout;
    row->setSpacing(Theme::kSpace2);
    auto *icon = new QLabel(notice);
    // Rendering for the screen's pixel ratio keeps the icon sharp on high-density displays, while
    // its size in the layout stays 22 by 22.
    icon->setPixmap(AppIcons::pixmap(AppIcon::Warning, 22, Theme::error(), devicePixelRatioF()));
    icon->setFixedSize(22, 22);
    row->addWidget(icon, 0, Qt::AlignTop);
    m_silentNoticeText = textLabel(silentNoticeText(silentPayments, SilentPaymentService::alertMinutes(m_database)),
        Theme::font(Theme::kFontBodyLarge, QFont::DemiBold), Theme::onSurface(), notice);
    row->addWidget(m_silentNoticeText, 1);
    notice->contentLayout()->addLayout(row);
    return notice;
}

// Puts all the alerts in one label, one per line, and stores that label in m_darkScreensText.
// Called with a non-empty list, since load() skips the box otherwise.
NoteBox *AdminHomeScreen::darkScreensBox(const QStringList &alerts, QWidget *page)
{
    auto *notice = new NoteBox(page);
    notice->setAccessibleName(QStringLiteral("Écrans de préparation sans connexion"));
    auto *row = new QHBoxLayout;
    row->setSpacing(Theme::kSpace2);
    auto *icon = new QLabel(notice);
    icon->setPixmap(AppIcons::pixmap(AppIcon::Warning, 22, Theme::error(), devicePixelRatioF()));
    icon->setFixedSize(22, 22);
    row->addWidget(icon, 0, Qt::AlignTop);
    m_darkScreensText = textLabel(
        alerts.join(u'\n'), Theme::font(Theme::kFontBodyLarge, QFont::DemiBold), Theme::onSurface(), notice);
    row->addWidget(m_darkScreensText, 1);
    notice->contentLayout()->addLayout(row);
    return notice;
}

void AdminHomeScreen::load()
{
    // Deliberately outside any try block: a failure here leaves load() before a new page is
    // requested, whereas the two notice queries below are allowed to fail.
    const DailySummary summary = DailySummaryService(m_database).getSummaryForToday();
    int silentPayments = 0;
    // On failure the count keeps its initial 0, so the page is built without this notice.
    try {
        silentPayments = SilentPaymentService::silentPaymentCount(m_database);
    } catch (const std::exception &) {
        // The figures of the day matter more than the notice: the "Caisse" section tells the error.
    }
    QStringList darkScreens;
    try {
        // Stations with waiting lines are read from the database first, then the presence tracker
        // turns that list into alert texts. An exception from either step leaves the list empty
        // and the box out of the page.
        darkScreens = m_stationPresence.alertsFor(StationService(m_database).stationsWithWaitingLines());
    } catch (const std::exception &) {
        // As the notice above: the figures of the day come first.
    }
    // These labels are created only when their notice is needed. Without the reset, a reload that
    // has no notice would keep pointers to the labels of the preceding page.
    m_silentNoticeText = nullptr;
    m_darkScreensText = nullptr;
    QWidget *page = frame()->newPage();
    QVBoxLayout *column = frame()->pageLayout();
    column->setSpacing(0);

    column->addWidget(textLabel(QStringLiteral("Vue d'ensemble"), Theme::font(Theme::kFontDisplay, QFont::ExtraBold),
        Theme::onSurface(), page));
    column->addSpacing(Theme::kSpace2);
    column->addWidget(textLabel(QStringLiteral("Base admin pour le MVP local-first. Les données sont préparées pour "
                                               "catégories, stock, commandes, QR et résumé."),
        Theme::font(Theme::kFontBodyLarge), Theme::onSurfaceVariant(), page));
    column->addSpacing(Theme::kSpace6);

    // The spacing is added together with the box, so an absent notice leaves no gap above the
    // cards.
    if (silentPayments > 0) {
        column->addWidget(silentNoticeBox(silentPayments, page));
        column->addSpacing(Theme::kSpace6);
    }
    if (!darkScreens.isEmpty()) {
        column->addWidget(darkScreensBox(darkScreens, page));
        column->addSpacing(Theme::kSpace6);
    }

    m_grid = TotalSummaryCard::grid(kCardRatio, page);
    const auto count = [](qint64 value) {
        return QString::number(value);
    };
    // The list is replaced on each load, so it refers to the cards of the current page, in display
    // order.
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
    for (TotalSummaryCard *card : std::as_const(m_cards))
        m_grid->addCard(card);
    column->addWidget(m_grid);
    column->addSpacing(Theme::kSpace6);
    column->addWidget(welcomeCard(page));
    // Spare height goes below the welcome card instead of spreading the sections apart.
    column->addStretch(1);
    // Called last, once the page is complete.
    frame()->showPage();
}
