#pragma once

#include "widgets/app_icons.h"
#include "widgets/surface_card.h"
#include "widgets/theme.h"

#include <QList>

class QLabel;
class QVBoxLayout;

// A card of the support page: an icon in a small light blue box beside a bold title, then its lines,
// each a labelled value in a beige box. Values are selectable text, to be copied with the usual
// selection gestures, keys and context menu.
class SupportInfoCard : public SurfaceCard {
    Q_OBJECT
public:
    struct Line {
        QString label;
        QString value;
    };

    static constexpr int kLineSpacing = Theme::kSpace3;
    static constexpr int kBadgeSize = 44;

    SupportInfoCard(AppIcon icon, const QString &title, const QList<Line> &lines, QWidget *parent = nullptr);

    QString title() const;
    // The value labels, in the order of the lines.
    QList<QLabel *> valueLabels() const { return m_values; }

private:
    QLabel *m_title;
    QList<QLabel *> m_values;
};
