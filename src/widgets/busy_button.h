#pragma once

#include "widgets/app_icons.h"

#include <QPushButton>

class QVariantAnimation;

// A filled button for an action that runs for a while. Idle, it shows its icon and text; busy, a
// small spinning indicator in place of the icon and the busy text, and it cannot be pressed.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    BusyButton(AppIcon icon, const QString &text, const QString &busyText, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // The indicator turns only while the button is busy and shown.
    bool isSpinning() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void paintSpinner(qreal phase);

    AppIcon m_icon;
    QString m_idleText;
    QString m_busyText;
    bool m_busy = false;
    QVariantAnimation *m_animation;
};
