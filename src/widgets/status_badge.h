#pragma once

#include <QColor>
#include <QWidget>

// A small pill whose label and colours tell a status at a glance (green good, red refused or off,
// amber waiting or expired, purple technical error, grey anything else).
class StatusBadge : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString label;
        QColor background;
        QColor foreground;
    };

    explicit StatusBadge(const QString &status, QWidget *parent = nullptr);

    // The fixed mapping, exact and case-sensitive; any other value is its own label, in grey.
    static Look lookFor(const QString &status);

    QString status() const { return m_status; }
    void setStatus(const QString &status);
    QString text() const { return m_look.label; }
    QColor background() const { return m_look.background; }
    QColor foreground() const { return m_look.foreground; }
    // The label as painted at the current width (cut with an ellipsis only when squeezed).
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_status;
    Look m_look;
};
