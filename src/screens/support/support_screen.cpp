/*
 * Lays out a fixed page once, in the constructor: an introduction, then three contact cards, one
 * under the other in a scaffold supplied by `ScreenFrame`. The texts are written here, while the
 * e-mail address and the telephone number come from two functions outside the class. Nothing is
 * loaded or refreshed afterwards.
 */
#include "screens/support/support_screen.h"

#include "screens/support/support_contact.h"
#include "screens/support/support_info_card.h"
#include "widgets/note_box.h"
#include "widgets/screen_frame.h"
#include "widgets/surface_card.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Builds the top card and leaves its placement to the caller. The heading and its explanation
// stand directly in the card, the reminder in a note box below them.
QWidget *introductionCard(QWidget *parent)
{
    auto *card = new SurfaceCard(parent);
    card->setAccessibleName(QStringLiteral("Support"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(Theme::kCardPadding);
    column->setSpacing(0);
    column->addWidget(textLabel(
        QStringLiteral("Support"), Theme::font(Theme::kFontDisplay, QFont::ExtraBold), Theme::onSurface(), card));
    column->addSpacing(Theme::kSpace2);
    column->addWidget(textLabel(QStringLiteral("Retrouvez ici les bons contacts pour signaler un bug, demander une "
                                               "version plus avancée, ou échanger directement avec le support."),
        Theme::font(Theme::kFontBodyLarge), Theme::onSurfaceVariant(), card));
    column->addSpacing(Theme::kSpace6);

    auto *note = new NoteBox(card);
    auto *row = new QHBoxLayout;
    row->setSpacing(Theme::kSpace4);
    auto *icon = new QLabel(note);
    icon->setPixmap(
        AppIcons::pixmap(AppIcon::SupportAgent, Theme::kIconXl, Theme::primary(), card->devicePixelRatioF()));
    icon->setFixedSize(Theme::kIconXl, Theme::kIconXl);
    row->addWidget(icon, 0, Qt::AlignTop);
    // The stretch of 1 gives the text all the width that the fixed-size icon leaves.
    row->addWidget(textLabel(QStringLiteral("Utilisez cette page comme mémo rapide pour orienter votre équipe vers le "
                                            "bon canal selon le besoin."),
                       Theme::font(Theme::kFontBody, QFont::Medium), Theme::onSurface(), note),
        1);
    note->contentLayout()->addLayout(row);
    column->addWidget(note);
    return card;
}

} // namespace

SupportScreen::SupportScreen(QWidget *parent)
    : QWidget(parent)
{
    auto *frame = new ScreenFrame(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    // The frame is used in a set order: newPage() first, then pageLayout() to fill that page, and
    // showPage() once it is complete.
    QWidget *page = frame->newPage();
    QVBoxLayout *column = frame->pageLayout();

    column->addWidget(introductionCard(page));
    // Read once, as the bug card and the upgrade card both show it.
    const QString email = emailAddress();
    const QString subject = QStringLiteral("Objet recommandé");
    // Labels need not be unique: the second card uses this one for two lines.
    const QString module = QStringLiteral("Module disponible");
    // The order here is the order on the page and in infoCards(). The cards have 2, 4 and 1 lines,
    // so the page holds seven value labels.
    m_cards = {
        new SupportInfoCard(AppIcon::BugReport, QStringLiteral("Vous voulez informer d'un bug ?"),
            {{QStringLiteral("Envoyez un email à"), email}, {subject, QStringLiteral("Bug : Servora")}}, page),
        new SupportInfoCard(AppIcon::Rocket,
            QStringLiteral(
                "Vous voulez utiliser les fonctionnalités avancées non présentes dans la version gratuite ?"),
            {{module, QStringLiteral("Mobile banking")},
                {module, QStringLiteral("Dashboard plus complet concernant les ventes")},
                {QStringLiteral("Contacter"), email}, {subject, QStringLiteral("Upgrade Request : Servora")}},
            page),
        new SupportInfoCard(AppIcon::Phone, QStringLiteral("Discuter directement avec le support"),
            {{QStringLiteral("Téléphone"), phoneNumber()}}, page),
    };
    for (SupportInfoCard *card : m_cards)
        column->addWidget(card);
    // Takes the spare height, so the cards stay together at the top of a tall window.
    column->addStretch(1);
    frame->showPage();
}

// Static, like phoneNumber(), so the contact can be read without building the page.
QString SupportScreen::emailAddress()
{
    return supportEmailAddress();
}

QString SupportScreen::phoneNumber()
{
    return supportPhoneNumber();
}
