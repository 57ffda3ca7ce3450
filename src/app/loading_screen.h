#pragma once

#include <QWidget>

class QVariantAnimation;

// An otherwise empty page with a centred, turning circular progress indicator.
class LoadingScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoadingScreen(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_rotation;
};
