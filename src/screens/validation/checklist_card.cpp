/*
 * Fills the card with four fixed reminders, each a row of an icon and a text, built once in the
 * constructor. Nothing is stored or ticked: the card is only read.
 */
#include "screens/validation/checklist_card.h"

#include "widgets/app_icons.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ChecklistCard::ChecklistCard(QWidget *parent)
    : TitledCard(QStringLiteral("Checklist manuelle"), parent)
{
    const QStringList lines = {
        QStringLiteral("PDF QR : vérifier que chaque table apparaît une fois, que le QR est centré et que l’URL "
                       "encodée utilise bien l’hôte sélectionné."),
        QStringLiteral("Mobile front office : vérifier les deux parcours, redirection Papi quand l’intégration est "
                       "active et écran de confirmation manuelle avec référence optionnelle quand elle est "
                       "désactivée."),
        QStringLiteral("Mobile caisse : vérifier la lisibilité des cartes et actions \"Confirmer\" / \"Refuser\"."),
        QStringLiteral("Mobile service : vérifier que seules les commandes confirmées par la caisse apparaissent "
                       "avant action \"Marquer comme servie\"."),
    };
    for (const QString &line : lines) {
        // The row starts without a parent; addLayout() below hands it to the card's column. The
        // labels belong to the card itself.
        auto *row = new QHBoxLayout;
        row->setSpacing(Theme::kSpace3);
        auto *icon = new QLabel(this);
        icon->setPixmap(AppIcons::pixmap(AppIcon::Checklist, Theme::kIconMd, Theme::primary(), devicePixelRatioF()));
        // A little taller than the pixmap, which QLabel centres vertically, so the icon drops
        // slightly towards the middle of the first line of text.
        icon->setFixedSize(Theme::kIconMd, Theme::kIconMd + Theme::kSpaceHalf);
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(textLabel(line, Theme::font(Theme::kFontBody), Theme::onSurface(), this), 1);
        column()->addLayout(row);
    }
}
