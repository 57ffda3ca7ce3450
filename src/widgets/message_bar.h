#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>

#include <exception>

class QLabel;
class QTimer;
class QToolButton;

// The message at the bottom of the window: plain for a success, in the error colour for a failure.
// One bar per window; a new message replaces the one showing. A success stays long enough to be read
// (and read out by a screen reader), then hides by itself; a failure stays until it is dismissed (its
// close button or a click on it), so that it can be read and acted on. The bar never covers
// what it speaks of: the widget given as context (unless it is a whole screen) and the control that has
// the keyboard focus; when they sit where the bar would stand, the bar moves above them, else below
// them, else to the top of the window.
class MessageBar : public QFrame {
    Q_OBJECT
public:
    enum class Kind { Success, Error };
    static constexpr int kDurationMs = 5000;

    // Shows the text on the window of the given widget, the control (or card) it speaks of.
    static MessageBar *showSuccess(QWidget *context, const QString &text);
    static MessageBar *showError(QWidget *context, const QString &text);
    // The error's text as people read it ("Bad state: ..." for a business refusal).
    static MessageBar *showError(QWidget *context, const std::exception &error);
    // The bar of the window holding the widget, or null when none was ever shown there.
    static MessageBar *of(QWidget *context);

    QString text() const;
    Kind kind() const { return m_kind; }
    bool isShowing() const { return isVisible(); }
    QToolButton *closeButton() const { return m_close; }
    // Points the showing message at the control it speaks of, once that control exists (the row of a
    // list reloaded after the change); the bar moves off it.
    void setSubject(QWidget *widget);
    // Hides the bar (what its close button does).
    void dismiss();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    explicit MessageBar(QWidget *window);
    static MessageBar *show(QWidget *context, Kind kind, const QString &text);
    void place();
    void placeWhenSettled();
    // The rectangles, in the window's coordinates, that the bar must leave uncovered.
    QList<QRect> keptClear() const;

    Kind m_kind = Kind::Success;
    QLabel *m_label;
    QToolButton *m_close;
    QTimer *m_timer;
    QPointer<QWidget> m_context;
    QPointer<QWidget> m_focused;
};
