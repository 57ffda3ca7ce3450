#pragma once

#include "widgets/app_icons.h"

#include <QList>
#include <QWidget>

class QButtonGroup;
class QPushButton;

// A row of joined segments of which exactly one is selected ("Ajouter" | "Retirer"). Each segment is
// a checkable button of an exclusive group: assistive technology sees toggle buttons named by their
// text, reporting which one is checked, and pressing one selects it.
class SegmentedButtons : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedButtons(QWidget *parent = nullptr);

    // Adds a segment at the right end; the first one added starts selected.
    QPushButton *addSegment(AppIcon icon, const QString &text);
    QPushButton *segment(int index) const { return m_segments.value(index); }
    int count() const { return int(m_segments.size()); }

    int currentIndex() const;
    void setCurrentIndex(int index);

Q_SIGNALS:
    void currentIndexChanged(int index);

private:
    void restyle();

    QButtonGroup *m_group;
    QList<QPushButton *> m_segments;
};
