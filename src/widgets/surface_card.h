#pragma once

#include <QFrame>

// A white, flat card with rounded corners and a thin outline-variant border: the container of
// every grouped block of content. Assistive technology sees it as a grouping holding its texts
// and controls; name it (setAccessibleName) after its title so that it can be told from its
// neighbours.
class SurfaceCard : public QFrame {
    Q_OBJECT
public:
    explicit SurfaceCard(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
