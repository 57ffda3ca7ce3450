#pragma once

#include <QWidget>

class QVariantAnimation;

// A circular, indeterminate progress indicator in the primary colour. It spins only while shown.
class LoadingIndicator : public QWidget {
    Q_OBJECT
public:
    explicit LoadingIndicator(int diameter = 40, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    bool isSpinning() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    qreal m_phase = 0; // 0..1 over one revolution cycle
    QVariantAnimation *m_animation;
};
