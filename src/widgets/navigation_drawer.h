#pragma once

#include <QWidget>

class QVariantAnimation;

// A panel that slides in from the left edge over a dimmed scrim covering its parent. A tap on the
// scrim or Escape closes it.
class NavigationDrawer : public QWidget {
    Q_OBJECT
public:
    // The drawer takes ownership of the panel, whose fixed width it keeps.
    NavigationDrawer(QWidget *panel, QWidget *parent);

    bool isOpen() const { return m_open; }
    QWidget *panel() const { return m_panel; }

public Q_SLOTS:
    void open();
    void close();
    // Closes at once, without the slide (e.g. when the window grows past the compact layout).
    void closeImmediately();

Q_SIGNALS:
    void openChanged(bool open);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void animateTo(qreal progress);
    void applyProgress(qreal progress);

    QWidget *m_panel;
    QVariantAnimation *m_animation;
    qreal m_progress = 0; // 0 closed, 1 open
    bool m_open = false;
};
