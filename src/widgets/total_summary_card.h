#pragma once

#include "widgets/app_icons.h"
#include "widgets/surface_card.h"

class CardGrid;
class ElidedLabel;
class QLabel;

// A figure of the day on a card: the icon in a rounded primary-container square beside three
// single lines (title, value, subtitle), each cut with an ellipsis when too long.
class TotalSummaryCard : public SurfaceCard {
    Q_OBJECT
public:
    // The window width from which four cards stand on one row, rather than two.
    static constexpr int kFourPerRowFrom = 1100;
    static constexpr int kGridSpacing = 16;

    // The grid these cards stand in: four per row in a wide window, else two, each `ratio` times as
    // wide as it is high.
    static CardGrid *grid(qreal ratio, QWidget *parent);

    TotalSummaryCard(
        const QString &title, const QString &value, const QString &subtitle, AppIcon icon, QWidget *parent = nullptr);

    QString title() const;
    QString value() const;
    QString subtitle() const;
    AppIcon icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Proportions for the card's size: 0 narrow, 1 regular, 2 tall.
    void applyDensity(int density);

    AppIcon m_icon;
    int m_density = -1;
    ElidedLabel *m_title;
    ElidedLabel *m_value;
    ElidedLabel *m_subtitle;
    QLabel *m_tile;
};
