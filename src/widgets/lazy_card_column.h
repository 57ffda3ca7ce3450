#pragma once

#include <QPointer>
#include <QVector>
#include <QWidget>

#include <functional>

class QScrollArea;

// A column of cards inside a scrolling page that creates each card only when it comes near the
// visible part of the page: a list of hundreds of products opens as fast as a list of ten. Cards not
// created yet are counted at the height of the first one measured; a card is measured as soon as it
// exists, and one measured above the view keeps the view where it was. Created cards stay.
// Scrolling creates cards a slice at a time, those in view first: a jump across the list never holds
// the event loop for more than a few milliseconds, the rest come on the following turns.
class LazyCardColumn : public QWidget {
    Q_OBJECT
public:
    using Factory = std::function<QWidget *(int index, QWidget *parent)>;

    explicit LazyCardColumn(int spacing, QWidget *parent = nullptr);

    // Replaces the cards; the first ones are created at once, enough to fill a window.
    void setItems(int count, Factory factory);
    int count() const { return int(m_widgets.size()); }
    // The card at the index, or null while it is not created.
    QWidget *widgetAt(int index) const { return m_widgets.value(index); }
    // The cards created so far, in list order.
    QList<QWidget *> createdWidgets() const;
    // Creates the card if needed and scrolls the page to it.
    QWidget *ensureVisible(int index);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Pace { AllAtOnce, InSlices };

    // Creates the cards that stand in or near the visible part of the page; in slices, what is left
    // after the budget is created on the next turn of the loop.
    void fill(Pace pace = Pace::InSlices);
    void place();
    int heightOf(int index) const;
    int measure(QWidget *card, int width) const;
    int offsetOf(int index) const;
    int totalHeight() const;
    void watchScrollArea();

    int m_spacing;
    Factory m_factory;
    QVector<QWidget *> m_widgets;
    QVector<int> m_heights; // measured height of each created card, -1 for the others
    int m_estimate = 180;
    bool m_estimated = false;
    bool m_filling = false;
    bool m_fillQueued = false;
    QPointer<QScrollArea> m_scroll;
    QPointer<QWidget> m_viewport;
};
