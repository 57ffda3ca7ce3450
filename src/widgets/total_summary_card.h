#pragma once

#include "widgets/app_icons.h"
#include "widgets/surface_card.h"

class CardGrid;
class ElidedLabel;
class QGridLayout;
class QLabel;

// A figure of the day on a card: the icon in a rounded primary-container square and three lines, the
// title, the value and the subtitle. The title and the subtitle wrap onto as many lines as they need, so
// that the manager always reads what the figure is; on the narrower cards the icon stands beside the
// title only, to leave them the room. The value stays on one line, shrinking before it is cut with an
// ellipsis.
class TotalSummaryCard : public SurfaceCard {
    Q_OBJECT
public:
    // The window width from which four cards stand on one row, rather than two.
    static constexpr int kFourPerRowFrom = 1100;
    static constexpr int kGridSpacing = 16;
    // The most room the ratio may add below a card's lines: two cards on a row of a narrow window would
    // otherwise stand almost 300 pixels high and push the page down.
    static constexpr int kMaxRoomBeyondContent = 24;

    // The grid these cards stand in: four per row in a wide window, else two, each `ratio` times as
    // wide as it is high, but never more than kMaxRoomBeyondContent taller than its lines need.
    static CardGrid *grid(qreal ratio, QWidget *parent);

    TotalSummaryCard(
        const QString &title, const QString &value, const QString &subtitle, AppIcon icon, QWidget *parent = nullptr);

    QString title() const;
    QString value() const;
    QString subtitle() const;
    AppIcon icon() const { return m_icon; }
    // The labels of the title and the subtitle (to check that they are read whole).
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }

    QSize sizeHint() const override;
    // The height that shows the three lines whole at that width.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Proportions for the card's width: 0 narrow, 1 regular, 2 wide (two cards on a row).
    void applyDensity(int density);

    AppIcon m_icon;
    int m_density = -1;
    QLabel *m_title;
    ElidedLabel *m_value;
    QLabel *m_subtitle;
    QLabel *m_tile;
    QWidget *m_body; // holds the lines, laid out by m_grid
    QGridLayout *m_grid;
};
