#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

// A rounded coloured box with a figure (large, bold) above its label, both in the text colour.
// Assistive technology sees one node named by the label, holding the two texts.
class StatPill : public QWidget {
    Q_OBJECT
public:
    StatPill(const QString &label, const QString &value, const QColor &background, const QColor &foreground,
        QWidget *parent = nullptr);

    QString label() const;
    QString value() const;
    QColor background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_background;
    QLabel *m_value;
    QLabel *m_label;
};
