#pragma once

#include "widgets/app_icons.h"

#include <QWidget>

class QLabel;

// A small rounded pill with an icon and one line of text, for a state or a summary ("Traitées •
// Terrasse"). Its text is a label of its own, so assistive technology reads it as shown.
class Chip : public QWidget {
    Q_OBJECT
public:
    Chip(AppIcon icon, const QString &text, QWidget *parent = nullptr);
    // A chip with its text only ("Prix: 2 500 MGA").
    explicit Chip(const QString &text, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    AppIcon icon() const { return m_icon; }
    void setIcon(AppIcon icon);
    // Colours of the pill and of its icon and text (the secondary container by default).
    void setColors(const QColor &background, const QColor &foreground);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshIcon();

    AppIcon m_icon;
    bool m_hasIcon = true;
    QColor m_background;
    QColor m_foreground;
    QLabel *m_iconLabel;
    QLabel *m_text;
};
