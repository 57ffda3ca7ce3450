#pragma once

#include <QWidget>

class QLabel;

// Fills the window when start-up failed: an error icon, "Initialisation impossible" and the error's
// text. No button: the application must be restarted.
class ErrorScreen : public QWidget {
    Q_OBJECT
public:
    explicit ErrorScreen(const QString &errorText, QWidget *parent = nullptr);

    QString errorText() const;

private:
    QLabel *m_message;
};
