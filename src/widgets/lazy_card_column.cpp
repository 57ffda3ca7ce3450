#include "widgets/lazy_card_column.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

// Height filled before the page has been laid out (a tall window).
constexpr int kFirstFillHeight = 1200;
// Time one slice may spend creating cards (at least one is created): a card with its photo tile and chips
// takes a few milliseconds to build.
constexpr qint64 kSliceMs = 4;

} // namespace

LazyCardColumn::LazyCardColumn(int spacing, QWidget *parent)
    : QWidget(parent)
    , m_spacing(spacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LazyCardColumn::setItems(int count, Factory factory)
{
    qDeleteAll(m_widgets);
    m_factory = std::move(factory);
    m_widgets = QVector<QWidget *>(count, nullptr);
    m_heights = QVector<int>(count, -1);
    m_estimated = false;
    fill(Pace::AllAtOnce);
    updateGeometry();
}

QList<QWidget *> LazyCardColumn::createdWidgets() const
{
    QList<QWidget *> created;
    for (QWidget *widget : m_widgets) {
        if (widget)
            created.append(widget);
    }
    return created;
}

int LazyCardColumn::heightOf(int index) const
{
    const int measured = m_heights.value(index, -1);
    return measured >= 0 ? measured : m_estimate;
}

int LazyCardColumn::offsetOf(int index) const
{
    int y = 0;
    for (int i = 0; i < index; ++i)
        y += heightOf(i) + m_spacing;
    return y;
}

int LazyCardColumn::totalHeight() const
{
    return m_widgets.isEmpty() ? 0 : offsetOf(int(m_widgets.size())) - m_spacing;
}

int LazyCardColumn::heightForWidth(int) const
{
    return totalHeight();
}

QSize LazyCardColumn::sizeHint() const
{
    return {400, totalHeight()};
}

QSize LazyCardColumn::minimumSizeHint() const
{
    return {0, totalHeight()};
}

int LazyCardColumn::measure(QWidget *card, int width) const
{
    const int height = card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
    return qMax(height, card->minimumSizeHint().height());
}

void LazyCardColumn::watchScrollArea()
{
    if (m_scroll)
        return;
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
            m_scroll = scroll;
            m_viewport = scroll->viewport();
            connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fill(); });
            scroll->viewport()->installEventFilter(this);
            return;
        }
    }
}

void LazyCardColumn::fill(Pace pace)
{
    if (m_filling || !m_factory || m_widgets.isEmpty())
        return;
    m_filling = true;
    const int width = this->width() > 0 ? this->width() : 600;

    // The visible part in this widget's coordinates, and a band with a screenful of margin below and half
    // above; before the page is laid out, a tall window's worth.
    QRect view(0, 0, width, kFirstFillHeight);
    QRect band = view;
    if (m_scroll && m_scroll->viewport()->height() > 0 && isVisible()) {
        QWidget *viewport = m_scroll->viewport();
        view = QRect(mapFrom(viewport, QPoint(0, 0)), viewport->size());
        band = view.adjusted(0, -view.height() / 2, 0, view.height());
    }

    QElapsedTimer slice;
    slice.start();
    int created = 0;
    bool sliceOver = false;
    bool changed = false;
    int shiftAbove = 0;
    // What is seen first, then the margins.
    for (const QRect &area : {view, band}) {
        int y = 0;
        for (int i = 0; i < m_widgets.size() && !sliceOver; ++i) {
            if (y > area.bottom())
                break;
            if (!m_widgets.at(i) && y + heightOf(i) >= area.top()) {
                if (pace == Pace::InSlices && created > 0 && slice.elapsed() >= kSliceMs) {
                    sliceOver = true;
                    break;
                }
                QWidget *card = m_factory(i, this);
                card->setParent(this);
                m_widgets[i] = card;
                ++created;
                const int measured = measure(card, width);
                if (!m_estimated) {
                    m_estimate = measured;
                    m_estimated = true;
                }
                // A card that grows above the view pushes what is seen: keep it in place.
                if (y < band.top() + band.height() / 3)
                    shiftAbove += measured - heightOf(i);
                changed = changed || measured != heightOf(i);
                m_heights[i] = measured;
                card->setGeometry(0, y, width, measured);
                card->show();
            }
            y += heightOf(i) + m_spacing;
        }
    }
    if (changed)
        updateGeometry();
    place();
    if (shiftAbove != 0 && m_scroll && m_scroll->verticalScrollBar()->value() > 0) {
        // The page grows at once (keeping its width: the cards need not wrap again) so that the bar
        // can reach the shifted position.
        QWidget *page = m_scroll->widget();
        const int pageHeight
            = page->hasHeightForWidth() ? page->heightForWidth(page->width()) : page->sizeHint().height();
        page->resize(page->width(), qMax(pageHeight, m_scroll->viewport()->height()));
        QScrollBar *bar = m_scroll->verticalScrollBar();
        bar->setValue(bar->value() + shiftAbove);
    }
    m_filling = false;
    if (sliceOver && !m_fillQueued) {
        m_fillQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_fillQueued = false;
            fill();
        });
    }
}

void LazyCardColumn::place()
{
    int y = 0;
    for (int i = 0; i < m_widgets.size(); ++i) {
        if (QWidget *card = m_widgets.at(i))
            card->setGeometry(0, y, width(), heightOf(i));
        y += heightOf(i) + m_spacing;
    }
}

QWidget *LazyCardColumn::ensureVisible(int index)
{
    if (index < 0 || index >= m_widgets.size())
        return nullptr;
    if (m_scroll && m_scroll->widget()) {
        const QPoint top = mapTo(m_scroll->widget(), QPoint(0, offsetOf(index)));
        m_scroll->ensureVisible(0, top.y(), 0, 0);
    }
    if (!m_widgets.at(index)) {
        // Not reached by scrolling (no scroll area, or not laid out yet): create the cards up to it.
        QWidget *card = m_factory(index, this);
        card->setParent(this);
        m_widgets[index] = card;
        m_heights[index] = measure(card, width() > 0 ? width() : 600);
        if (!m_estimated) {
            m_estimate = m_heights.at(index);
            m_estimated = true;
        }
        card->show();
        updateGeometry();
        place();
    }
    fill();
    return m_widgets.at(index);
}

void LazyCardColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // New width: the cards wrap differently. A new height alone (cards measured as they come) changes
    // nothing in them, and measuring hundreds of cards again would hold the loop.
    bool changed = false;
    for (int i = 0; event->size().width() != event->oldSize().width() && i < m_widgets.size(); ++i) {
        if (QWidget *card = m_widgets.at(i)) {
            const int measured = measure(card, width());
            changed = changed || measured != m_heights.at(i);
            m_heights[i] = measured;
        }
    }
    if (changed)
        updateGeometry();
    place();
    fill();
}

void LazyCardColumn::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchScrollArea();
    // The screen opening: what it shows at once.
    fill(Pace::AllAtOnce);
}

bool LazyCardColumn::eventFilter(QObject *watched, QEvent *event)
{
    // Compared as a plain widget: while the scroll area is being destroyed its viewport still sends
    // events, and the area is no longer a QScrollArea.
    if (event->type() == QEvent::Resize && m_viewport && watched == m_viewport.data())
        fill();
    return QWidget::eventFilter(watched, event);
}
