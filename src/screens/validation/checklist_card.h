#pragma once

#include "widgets/titled_card.h"

// "Checklist manuelle": the checks to make by hand on the printed codes and the phones.
class ChecklistCard : public TitledCard {
    Q_OBJECT
public:
    explicit ChecklistCard(QWidget *parent = nullptr);
};
