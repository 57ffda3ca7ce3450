#pragma once

#include <QFrame>

#include <exception>

class QLabel;
class QTimer;

// The transient message at the bottom of the window: plain for a success, in the error colour for
// a failure. One bar per window; a new message replaces the one showing. It stays long enough to be
// read (and to be read out by a screen reader), then hides by itself; a click dismisses it.
class MessageBar : public QFrame {
    Q_OBJECT
public:
    enum class Kind { Success, Error };
    static constexpr int kDurationMs = 5000;

    // Shows the text on the window of the given widget.
    static MessageBar *showSuccess(QWidget *context, const QString &text);
    static MessageBar *showError(QWidget *context, const QString &text);
    // The error's text as people read it ("Bad state: ..." for a business refusal).
    static MessageBar *showError(QWidget *context, const std::exception &error);
    // The bar of the window holding the widget, or null when none was ever shown there.
    static MessageBar *of(QWidget *context);

    QString text() const;
    Kind kind() const { return m_kind; }
    bool isShowing() const { return isVisible(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    explicit MessageBar(QWidget *window);
    static MessageBar *show(QWidget *context, Kind kind, const QString &text);
    void place();

    Kind m_kind = Kind::Success;
    QLabel *m_label;
    QTimer *m_timer;
};
