#pragma once

#include "widgets/surface_card.h"

class QLabel;
class QVBoxLayout;

// A card with a bold title above a block of content; named by its title for assistive technology.
class SummaryPanel : public SurfaceCard {
    Q_OBJECT
public:
    explicit SummaryPanel(const QString &title, QWidget *parent = nullptr);

    QString title() const;
    // Where the content goes, below the title.
    QVBoxLayout *contentLayout() const { return m_content; }

private:
    QLabel *m_title;
    QVBoxLayout *m_content;
};
