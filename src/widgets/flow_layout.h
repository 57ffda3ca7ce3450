#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right and wraps them onto a new line when the width runs out (a row of
// controls that must stay usable in a narrow window). Items keep their size hints, bounded by their
// maximum sizes; each line is vertically centred unless another line alignment is set. Lines start
// at the left, or end at the right with setAlignment(Qt::AlignRight).
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr, int horizontalSpacing = 12, int verticalSpacing = 12);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

    // Where the items of a line stand vertically: Qt::AlignVCenter (the default), Qt::AlignTop or
    // Qt::AlignBottom (fields with a label above them line up with a button beside them).
    void setLineAlignment(Qt::Alignment alignment);

private:
    // Places (or, when dryRun, only measures) the items inside the rectangle; returns the height used.
    int arrange(const QRect &rect, bool dryRun) const;

    QList<QLayoutItem *> m_items;
    int m_horizontalSpacing;
    int m_verticalSpacing;
    Qt::Alignment m_lineAlignment = Qt::AlignVCenter;
};
