#pragma once

#include <QColor>
#include <QWidget>

// A horizontal bar with fully rounded ends, filled from the left to a fraction of its width. The
// fraction is clamped to 0..1. Assistive technology reads it as a progress bar named by its
// percentage ("67 %").
class ProgressTrack : public QWidget {
    Q_OBJECT
public:
    ProgressTrack(int thickness, const QColor &track, const QColor &fill, QWidget *parent = nullptr);

    qreal fraction() const { return m_fraction; }
    void setFraction(qreal fraction);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_thickness;
    QColor m_track;
    QColor m_fill;
    qreal m_fraction = 0;
};
