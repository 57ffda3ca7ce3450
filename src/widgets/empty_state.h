#pragma once

#include "widgets/app_icons.h"

#include <QWidget>

class QLabel;

// A centred block: a large icon in the primary colour, a bold title and a muted message. What a
// screen shows for an empty list or a failed load.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(AppIcon icon, const QString &title, const QString &message, QWidget *parent = nullptr);

    AppIcon icon() const { return m_icon; }
    QString title() const;
    QString message() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    AppIcon m_icon;
    QWidget *m_block;
    QLabel *m_title;
    QLabel *m_message;
};
