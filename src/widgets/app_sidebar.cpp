/*
 * Paints the administration sidebar: a gradient panel with a title above a scrolling list whose
 * rows are all drawn by one widget. A tap or Enter only reports the row through a callback that
 * emits entrySelected; the highlight moves when setSelectedIndex() is called, which starts the
 * slide without emitting anything. Hit tests, row drawing and accessible rectangles share one row
 * geometry, so they agree. As the rows are not widgets, a factory installed with the first sidebar
 * supplies the accessible list and its entries, which act through the same callback as mouse and
 * keyboard.
 */
#include "widgets/app_sidebar.h"

#include "widgets/theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <functional>

namespace {

constexpr int kRowHeight = Theme::kSidebarRowHeight;
constexpr int kRowSpacing = Theme::kSidebarRowSpacing;
constexpr int kSideMargin = 16;
constexpr int kRowRadius = 14;
constexpr int kSidebarIconSize = 22;
constexpr int kIconInset = 16;
constexpr int kLabelGap = 14;
constexpr int kListPadding = Theme::kSidebarListPadding;
constexpr int kBadgeHeight = 22;
constexpr int kBadgePadding = 8;

// Mixes each channel, alpha included, in a straight line: amount 0 gives from, 1 gives to, and
// values outside that range are clamped to it.
QColor blend(const QColor &from, const QColor &to, qreal amount)
{
    amount = qBound(0.0, amount, 1.0);
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * amount,
        from.greenF() + (to.greenF() - from.greenF()) * amount, from.blueF() + (to.blueF() - from.blueF()) * amount,
        from.alphaF() + (to.alphaF() - from.alphaF()) * amount);
}

} // namespace

// The rows of the sidebar, painted in one widget so that the highlight can travel between them.
class SidebarEntryList : public QWidget {
public:
    // selectedIndex has to be a valid row, as it is not checked here the way select() does. The
    // highlight starts on that row without a slide.
    SidebarEntryList(
        const QList<AdminSection> &sections, int selectedIndex, std::function<void(int)> onTap, QWidget *parent)
        : QWidget(parent)
        , m_sections(sections)
        , m_selected(selectedIndex)
        , m_focusIndex(selectedIndex)
        , m_onTap(std::move(onTap))
        , m_highlightY(rowRect(selectedIndex).y())
        , m_animation(new QVariantAnimation(this))
    {
        // Without tracking, move events would arrive only while a button is held and the hover
        // tint would not follow the pointer.
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(Theme::font(Theme::kFontBodyLarge, QFont::Bold));
        // Keeps the scroll area from squeezing the list into a short window: below this height it
        // scrolls.
        setMinimumHeight(contentHeight());
        m_animation->setDuration(Theme::kAnimationMs);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_highlightY = value.toReal();
            update();
        });
    }

    int selected() const { return m_selected; }
    int count() const { return int(m_sections.size()); }
    int focusIndex() const { return m_focusIndex; }
    QString label(int index) const { return m_sections.at(index).label; }
    int badge(int index) const { return m_badges.value(index); }

    // Ignores unknown rows and repeats. An unset row reads as 0, so setting 0 there does nothing;
    // a count of 0 later hides the badge.
    void setBadge(int index, int count)
    {
        if (index < 0 || index >= this->count() || m_badges.value(index) == count)
            return;
        m_badges.insert(index, count);
        update();
    }

    // What a tap on the row does, for keyboard and assistive technology alike.
    void activate(int index)
    {
        if (index >= 0 && index < count())
            m_onTap(index);
    }

    // Puts the keyboard focus on the row (without choosing it).
    void focusRow(int index)
    {
        if (index < 0 || index >= count())
            return;
        m_focusIndex = index;
        // Set before setFocus(), because focusInEvent() keeps the flag as it is for
        // OtherFocusReason.
        m_keyboardFocus = true;
        setFocus(Qt::OtherFocusReason);
        // Needed when the list already had the focus and no focusInEvent() comes. It has to follow
        // setFocus(), as announce() drops focus events while the list has no focus.
        announce(QAccessible::Focus, index);
        update();
    }

    // Gives -1 for the side margins, the padding and the gaps between rows.
    int indexAt(const QPoint &point) const
    {
        for (int i = 0; i < count(); ++i) {
            if (rowRect(i).contains(point))
                return i;
        }
        return -1;
    }

    // Moves the selection, and the keyboard position with it, without calling m_onTap, so the
    // owner may call it while handling a tap.
    void select(int index)
    {
        if (index < 0 || index >= count() || index == m_selected)
            return;
        m_selected = index;
        m_focusIndex = index;
        announce(QAccessible::Selection, index);
        m_animation->stop();
        // Starts from where the highlight is drawn now, so a second choice during a slide carries
        // on from there instead of jumping back to a row.
        m_animation->setStartValue(m_highlightY);
        m_animation->setEndValue(qreal(rowRect(index).y()));
        if (isVisible()) {
            m_animation->start();
        } else {
            m_highlightY = rowRect(index).y();
            update();
        }
    }

    QRect rowRect(int index) const
    {
        return {kSideMargin, kListPadding + index * (kRowHeight + kRowSpacing), qMax(0, width() - 2 * kSideMargin),
            kRowHeight};
    }

    QSize sizeHint() const override { return {AppSidebar::kWidth, contentHeight()}; }

protected:
    // Layers matter: the hover tint lies under the highlight, and icons, labels and badges come
    // last so that the moving highlight never covers them.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);

        const QRectF highlight(kSideMargin, m_highlightY, width() - 2 * kSideMargin, kRowHeight);
        for (int i = 0; i < count(); ++i) {
            const QRect row = rowRect(i);
            if (i == m_hovered && i != m_selected) {
                painter.setPen(Qt::NoPen);
                // A pressed row is tinted more strongly, but just while the pointer is still over
                // it, which is when a release would count as a tap.
                painter.setBrush(QColor(255, 255, 255, m_pressed == i ? 34 : 20));
                painter.drawRoundedRect(row, kRowRadius, kRowRadius);
            }
        }

        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::amber());
        painter.drawRoundedRect(highlight, kRowRadius, kRowRadius);

        for (int i = 0; i < count(); ++i) {
            const QRect row = rowRect(i);
            // The part of the row under the travelling highlight decides its colours.
            const qreal overlap
                = qMax(0.0, qMin(highlight.bottom(), qreal(row.bottom())) - qMax(highlight.top(), qreal(row.top())));
            // A row half covered by the highlight gets ink about half way between white and the
            // on-amber colour, so colours change along with the slide.
            const QColor ink = blend(QColor(Qt::white), Theme::onAmber(), overlap / kRowHeight);
            const QRectF icon(row.x() + kIconInset, row.center().y() - kSidebarIconSize / 2.0 + 0.5, kSidebarIconSize,
                kSidebarIconSize);
            AppIcons::paint(painter, m_sections.at(i).icon, icon, ink);
            int labelRight = row.right() - 8;
            if (const int number = m_badges.value(i); number > 0) {
                // A count at the end of the row: amber on the green, green on the amber highlight.
                const QString text = QString::number(number);
                const QFontMetrics metrics(Theme::font(Theme::kFontLabel, QFont::Bold));
                // At least as wide as high, so one digit sits in a circle: text 5 pixels wide
                // gives 5 + 16 = 21, raised to 22, while 10 gives 26.
                const int width = qMax(kBadgeHeight, metrics.horizontalAdvance(text) + 2 * kBadgePadding);
                const QRectF pill(
                    row.right() - 12 - width, row.center().y() - kBadgeHeight / 2.0 + 0.5, width, kBadgeHeight);
                const bool onHighlight = overlap > kRowHeight / 2.0;
                painter.setPen(Qt::NoPen);
                painter.setBrush(onHighlight ? Theme::onAmber() : Theme::amber());
                painter.drawRoundedRect(pill, kBadgeHeight / 2.0, kBadgeHeight / 2.0);
                painter.setFont(Theme::font(Theme::kFontLabel, QFont::Bold));
                painter.setPen(onHighlight ? Theme::amber() : Theme::onAmber());
                painter.drawText(pill, Qt::AlignCenter, text);
                // The label below is measured with the widget's font, so the painter has to return
                // to it after the badge.
                painter.setFont(font());
                labelRight = int(pill.left()) - 8;
            }
            painter.setPen(ink);
            const QRect label(
                int(icon.right()) + kLabelGap, row.y(), labelRight - int(icon.right()) - kLabelGap, row.height());
            painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
                fontMetrics().elidedText(m_sections.at(i).label, Qt::ElideRight, label.width()));

            if (hasFocus() && m_keyboardFocus && i == m_focusIndex) {
                painter.setBrush(Qt::NoBrush);
                painter.setPen(QPen(i == m_selected ? Theme::onAmber() : Theme::amber(), 2));
                // Pulled in by 1 so that the 2 pixel line, centred on its path, stays inside the
                // row.
                painter.drawRoundedRect(QRectF(row).adjusted(1, 1, -1, -1), kRowRadius - 1, kRowRadius - 1);
            }
        }
    }

    void mouseMoveEvent(QMouseEvent *event) override { setHovered(indexAt(event->position().toPoint())); }

    void leaveEvent(QEvent *) override
    {
        setHovered(-1);
        m_pressed = -1;
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_pressed = indexAt(event->position().toPoint());
        // Covers a click on a list that already has the focus, where no focusInEvent() comes to
        // remove the ring.
        m_keyboardFocus = false;
        update();
    }

    // A tap needs press and release on the same row; sliding to another row before letting go
    // cancels it. The press is cleared before m_onTap runs, so whatever the receiver does finds
    // the list in a settled state.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        const int index = indexAt(event->position().toPoint());
        const bool tapped = index >= 0 && index == m_pressed;
        m_pressed = -1;
        update();
        if (tapped)
            m_onTap(index);
    }

    // Up and Down move the focus ring alone; Enter or Space then chooses that row. Other keys go
    // to the base class so that parent widgets can still react to them.
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Up:
            moveFocus(-1);
            break;
        case Qt::Key_Down:
            moveFocus(1);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            activate(m_focusIndex);
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
        }
    }

    void focusInEvent(QFocusEvent *event) override
    {
        // Tab brings the ring, a click or a return to the window does not, and OtherFocusReason
        // keeps what focusRow() has just set.
        if (event->reason() != Qt::OtherFocusReason)
            m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        update();
        QWidget::focusInEvent(event);
        // Assistive technology follows the row under the focus, not the list as a whole.
        announce(QAccessible::Focus, m_focusIndex);
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        update();
        QWidget::focusOutEvent(event);
    }

    void resizeEvent(QResizeEvent *) override
    {
        if (m_animation->state() != QAbstractAnimation::Running)
            m_highlightY = rowRect(m_selected).y();
    }

private:
    // One gap fewer than rows: three rows give three heights, two gaps and the padding twice. The
    // qMax keeps an empty list from subtracting a gap.
    int contentHeight() const { return 2 * kListPadding + count() * kRowHeight + qMax(0, count() - 1) * kRowSpacing; }

    // Reports a change for one row: the child number sent here is the index that
    // SidebarListAccessible::child() takes, so both have to count rows alike.
    void announce(QAccessible::Event type, int index)
    {
        if (type == QAccessible::Focus && !hasFocus())
            return;
        QAccessibleEvent event(this, type);
        event.setChild(index);
        QAccessible::updateAccessibility(&event);
    }

    // Moves arrive far more often than the row changes, so only a change repaints.
    void setHovered(int index)
    {
        if (index != m_hovered) {
            m_hovered = index;
            update();
        }
    }

    void moveFocus(int step)
    {
        m_keyboardFocus = true;
        m_focusIndex = qBound(0, m_focusIndex + step, count() - 1);
        announce(QAccessible::Focus, m_focusIndex);
        update();
    }

    QList<AdminSection> m_sections;
    int m_selected;
    // Row the keyboard acts on; arrow keys move it away from m_selected until a selection brings
    // them together.
    int m_focusIndex;
    int m_hovered = -1;
    QHash<int, int> m_badges; // the counts shown at the end of rows
    int m_pressed = -1;
    bool m_keyboardFocus = false;
    std::function<void(int)> m_onTap;
    // Top of the painted highlight, between two rows while a slide runs.
    qreal m_highlightY;
    QVariantAnimation *m_animation;
};

namespace {

// One row of the sidebar as assistive technology sees it: a list item named by the section's label,
// selected when it is the current section, whose press (or select) action chooses the section.
class SidebarEntryAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SidebarEntryAccessible(SidebarEntryList *list, int index)
        : m_list(list)
        , m_index(index)
    {
    }

    // An entry may outlive the list; the guarded pointer then reads null, and text, rectangle and
    // state answer with empty or invalid values.
    bool isValid() const override { return m_list && m_index < m_list->count(); }
    // A row has no QObject of its own, which is why the entries are registered and deleted by id
    // further down.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_list.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    int index() const { return m_index; }

    QString text(QAccessible::Text type) const override
    {
        if (!isValid())
            return {};
        if (type == QAccessible::Name)
            return m_list->label(m_index);
        // The count shown at the end of the row.
        if (type == QAccessible::Value && m_list->badge(m_index) > 0)
            return QString::number(m_list->badge(m_index));
        return {};
    }
    void setText(QAccessible::Text, const QString &) override { }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect row = m_list->rowRect(m_index);
        return QRect(m_list->mapToGlobal(row.topLeft()), row.size());
    }

    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        state.selected = m_list->selected() == m_index;
        state.focused = m_list->hasFocus() && m_list->focusIndex() == m_index;
        state.invisible = !m_list->isVisible();
        if (!state.invisible) {
            const QRect row = m_list->rowRect(m_index);
            // visibleRegion() is clipped by the scroll area, so a row scrolled out of view has no
            // part in it.
            state.offscreen = m_list->visibleRegion().intersected(row).isEmpty();
        }
        return state;
    }

    // How Qt finds the actions; without this cast the entry would appear to have none.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }

    void doAction(const QString &action) override
    {
        if (!isValid())
            return;
        if (action == pressAction())
            m_list->activate(m_index);
        else if (action == setFocusAction())
            m_list->focusRow(m_index);
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<SidebarEntryList> m_list;
    int m_index;
};

// The painted rows as a list of the entries above.
class SidebarListAccessible : public QAccessibleWidget {
public:
    explicit SidebarListAccessible(SidebarEntryList *list)
        : QAccessibleWidget(list, QAccessible::List, QStringLiteral("Sections"))
    {
    }

    // Qt's registry does not know that the entries belong to this list, so they are removed here;
    // each would otherwise stay behind after the list.
    ~SidebarListAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(m_entries))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return list()->count(); }

    // Creates an entry on first request and returns the same one afterwards, so assistive
    // technology keeps a stable object and id for a row.
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        auto found = m_entries.constFind(index);
        if (found != m_entries.cend())
            return QAccessible::accessibleInterface(*found);
        auto *entry = new SidebarEntryAccessible(list(), index);
        m_entries.insert(index, QAccessible::registerAccessibleInterface(entry));
        return entry;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *entry = dynamic_cast<const SidebarEntryAccessible *>(child);
        return entry && entry->parent() == this ? entry->index() : -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const int index = list()->indexAt(list()->mapFromGlobal(QPoint(x, y)));
        return index >= 0 ? child(index) : nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        return list()->hasFocus() ? child(list()->focusIndex()) : nullptr;
    }

private:
    SidebarEntryList *list() const { return static_cast<SidebarEntryList *>(widget()); }

    mutable QHash<int, QAccessible::Id> m_entries;
};

QAccessibleInterface *sidebarAccessibleFactory(const QString &, QObject *object)
{
    // SidebarEntryList has no Q_OBJECT, so the class name and qobject_cast cannot tell it from a
    // plain QWidget. Returning null passes other objects on to Qt's other factories.
    if (auto *list = dynamic_cast<SidebarEntryList *>(object))
        return new SidebarListAccessible(list);
    return nullptr;
}

} // namespace

AppSidebar::AppSidebar(const QList<AdminSection> &sections, int selectedIndex, QWidget *parent)
    : QWidget(parent)
    , m_list(new SidebarEntryList(
          sections, selectedIndex, [this](int index) { Q_EMIT entrySelected(index); }, this))
    , m_scroll(new QScrollArea(this))
{
    static const bool accessible = [] {
        QAccessible::installFactory(sidebarAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    setFixedWidth(kWidth);
    setAutoFillBackground(false);

    auto *name = new QLabel(QStringLiteral("servora"), this);
    name->setFont(Theme::font(Theme::kSidebarNameSize, QFont::ExtraBold));
    QPalette namePalette = name->palette();
    namePalette.setColor(QPalette::WindowText, Qt::white);
    name->setPalette(namePalette);

    auto *tagline = new QLabel(QStringLiteral("Prise de commande locale-first"), this);
    tagline->setFont(Theme::font(Theme::kFontLabel, QFont::Medium));
    QPalette taglinePalette = tagline->palette();
    taglinePalette.setColor(QPalette::WindowText, Theme::sidebarAccent());
    tagline->setPalette(taglinePalette);

    m_scroll->setWidget(m_list);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea { background: transparent; }"
                       "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 46); }"
                       "QScrollBar::handle:vertical:hover { background: rgba(255, 255, 255, 80); }"));
    // Has to follow setWidget(), which turns background filling on for the widget it takes; the
    // gradient would be hidden otherwise.
    m_list->setAutoFillBackground(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Theme::kSidebarMargins);
    layout->setSpacing(0);
    auto *header = new QVBoxLayout;
    // 16 + 16 - 2 = 30 puts the title 2 pixels left of the icons, which begin 32 from the same
    // edge.
    header->setContentsMargins(kSideMargin + kIconInset - 2, 0, kSideMargin, 0);
    header->setSpacing(Theme::kSpaceHalf);
    header->addWidget(name);
    header->addWidget(tagline);
    layout->addLayout(header);
    layout->addSpacing(Theme::kSidebarHeaderGap);
    layout->addWidget(m_scroll, 1);
}

int AppSidebar::selectedIndex() const
{
    return m_list->selected();
}

void AppSidebar::setSelectedIndex(int index)
{
    m_list->select(index);
}

int AppSidebar::count() const
{
    return m_list->count();
}

// Mapping through the scroll area takes the scroll position into account, so the result can lie
// outside the visible part.
QRect AppSidebar::entryRect(int index) const
{
    const QRect row = m_list->rowRect(index);
    return QRect(m_list->mapTo(this, row.topLeft()), row.size());
}

void AppSidebar::setBadge(int index, int count)
{
    m_list->setBadge(index, count);
}

int AppSidebar::badge(int index) const
{
    return m_list->badge(index);
}

void AppSidebar::setRoundedTrailingEdge(bool rounded)
{
    m_roundedTrailingEdge = rounded;
    update();
}

void AppSidebar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, Theme::sidebar().lighter(112));
    gradient.setColorAt(1, Theme::sidebar());
    if (!m_roundedTrailingEdge) {
        painter.fillRect(rect(), gradient);
        return;
    }
    constexpr qreal radius = 24;
    QPainterPath shape;
    shape.moveTo(0, 0);
    shape.lineTo(width() - radius, 0);
    // Each corner curve spans 24 pixels both ways. The area outside it is not painted, so what
    // lies behind the sidebar shows there.
    shape.quadTo(width(), 0, width(), radius);
    shape.lineTo(width(), height() - radius);
    shape.quadTo(width(), height(), width() - radius, height());
    shape.lineTo(0, height());
    shape.closeSubpath();
    painter.fillPath(shape, gradient);
}
