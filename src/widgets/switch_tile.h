#pragma once

#include <QAbstractButton>
#include <QWidget>

class QLabel;

// An on/off switch drawn as a rounded track and thumb. It is a checkable button: assistive
// technology sees a check box named by its text, with its checked state and a toggle action.
class SwitchButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchButton(const QString &accessibleText, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A row with a bold title, a muted subtitle below it and a switch at the right; a click anywhere on
// the row toggles the switch.
class SwitchTile : public QWidget {
    Q_OBJECT
public:
    SwitchTile(const QString &title, const QString &subtitle, bool checked, QWidget *parent = nullptr);

    bool isChecked() const;
    void setChecked(bool checked);
    SwitchButton *button() const { return m_switch; }
    QString title() const;
    QString subtitle() const;
    // Replaces the line under the title (hidden when empty).
    void setSubtitle(const QString &subtitle);

Q_SIGNALS:
    void toggled(bool checked);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_subtitle;
    SwitchButton *m_switch;
};
