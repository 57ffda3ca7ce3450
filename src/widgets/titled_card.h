#pragma once

#include "widgets/surface_card.h"

class QLabel;
class QVBoxLayout;

// A card of a page headed by its title, named after it for assistive technology; its content goes
// in column(), below the title.
class TitledCard : public SurfaceCard {
    Q_OBJECT
public:
    explicit TitledCard(const QString &title, QWidget *parent = nullptr);

    QString title() const;
    QVBoxLayout *column() const { return m_column; }

private:
    QLabel *m_title;
    QVBoxLayout *m_column;
};
