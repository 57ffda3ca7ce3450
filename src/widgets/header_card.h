#pragma once

#include "widgets/surface_card.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// The head of a screen: a large title, a muted line below it, actions at the right of the title
// (a "Nouvelle ..." button) and, below, any further rows (filters, chips). Framed as a card, or
// plain on the page background.
class HeaderCard : public SurfaceCard {
    Q_OBJECT
public:
    enum class Style { Card, Plain };

    HeaderCard(const QString &title, const QString &subtitle, QWidget *parent = nullptr, Style style = Style::Card);

    // A control at the right of the title (in adding order); below the texts when the width is short.
    void addAction(QWidget *action);
    // A row of content below the texts.
    void addRow(QWidget *row);
    QVBoxLayout *bodyLayout() const { return m_body; }

    QString title() const;
    QString subtitle() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeActions();

    Style m_style;
    QLabel *m_title;
    QLabel *m_subtitle;
    QWidget *m_actions;
    QHBoxLayout *m_actionRow;
    QHBoxLayout *m_top;
    QVBoxLayout *m_texts;
    QVBoxLayout *m_body;
    bool m_actionsBelow = false;
};
