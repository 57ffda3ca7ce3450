#pragma once

#include <QWidget>

class ProgressTrack;
class QLabel;

// A label (bold) at the left and a value at the right, above a rounded bar filled to a fraction
// (clamped to 0..1). Assistive technology sees one node named by the label, holding the texts and
// the bar.
class BarRow : public QWidget {
    Q_OBJECT
public:
    BarRow(const QString &label, const QString &value, qreal fraction, QWidget *parent = nullptr);

    QString label() const;
    QString value() const;
    qreal fraction() const;

private:
    QLabel *m_label;
    QLabel *m_value;
    ProgressTrack *m_bar;
};
