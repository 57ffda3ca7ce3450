/*
 * Shows orders as painted cards in a list view and gives assistive technology a tree of nodes for
 * them, since painted rows have no widgets. The view creates its own model and delegate. Card and
 * line nodes fetch texts from the model and rectangles from the view and delegate at each call, so
 * they store just a view pointer, a row and, for a text line, a line number. They are made on
 * request, registered with Qt and remembered by id in the view. Being tied to row numbers, they
 * must go before the model resets and when the view is destroyed.
 */
#include "screens/orders/order_list_view.h"

#include "screens/orders/order_card_delegate.h"
#include "screens/orders/order_list_model.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QScrollBar>
#include <QWindow>

namespace {

// In pixels, because the view scrolls per pixel; in per-item mode the same step would mean 28
// rows.
constexpr int kScrollStep = 28;

// Item rectangles are relative to the viewport, while accessibility clients expect screen
// coordinates. Mapping moves the corner and leaves the size as it is.
QRect toGlobal(const OrderListView *view, const QRect &local)
{
    return QRect(view->viewport()->mapToGlobal(local.topLeft()), local.size());
}

// One text line of a card.
class OrderLineAccessible : public QAccessibleInterface {
public:
    OrderLineAccessible(OrderListView *view, int row, int line)
        : m_view(view)
        , m_row(row)
        , m_line(line)
    {
    }

    // The view is tested first because m_view turns null once the view is destroyed. The line
    // number is not tested here: text() and rect() look it up with value(), which gives an empty
    // result when it is past the end.
    bool isValid() const override { return m_view && m_row < m_view->orderModel()->rowCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    // Goes through the view's cache, so that a line and the list hand out the same node for a
    // card.
    QAccessibleInterface *parent() const override { return m_view ? m_view->accessibleCard(m_row) : nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    void setText(QAccessible::Text, const QString &) override { }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return {};
        return m_view->orderModel()->cardText(m_row).visibleLines().value(m_line);
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // Worked out at each call, so the answer follows scrolling and resizing. The delegate's
        // textRects() and the model's visibleLines() must list the lines in the same order, as
        // m_line indexes both.
        const QRect item = m_view->visualRect(m_view->orderModel()->index(m_row));
        return toGlobal(
            m_view, m_view->cardDelegate()->textRects(item, m_view->orderModel()->cardText(m_row)).value(m_line));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        if (!isValid() || !m_view->isVisible()) {
            state.invisible = true;
            return state;
        }
        const QRect item = m_view->visualRect(m_view->orderModel()->index(m_row));
        // Judged by the whole card: a line scrolled out of view still counts as on screen while
        // some part of its card shows.
        state.offscreen = !m_view->viewport()->rect().intersects(item);
        return state;
    }

private:
    QPointer<OrderListView> m_view;
    int m_row;
    int m_line;
};

// One order card: a list item named by all its lines, holding one text node per line.
class OrderCardAccessible : public QAccessibleInterface {
public:
    OrderCardAccessible(OrderListView *view, int row)
        : m_view(view)
        , m_row(row)
    {
    }

    bool isValid() const override { return m_view && m_row < m_view->orderModel()->rowCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString &) override { }

    int childCount() const override
    {
        // A node whose row or view is gone reports no children, which also makes child() return
        // null and ends the loops below at once.
        return isValid() ? int(m_view->orderModel()->cardText(m_row).visibleLines().size()) : 0;
    }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        return m_view->accessibleLine(m_row, index);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            // Comparing pointers is enough because the view keeps one node per row and line and
            // returns that same node each time.
            if (m_view->accessibleLine(m_row, i) == child)
                return i;
        }
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            // Cannot be null: i is below childCount(), which is above zero only while the row
            // exists.
            QAccessibleInterface *line = child(i);
            if (line->rect().contains(x, y))
                return line;
        }
        return nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const QModelIndex index = m_view->orderModel()->index(m_row);
        if (t == QAccessible::Name)
            return index.data(Qt::AccessibleTextRole).toString();
        return {};
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        return toGlobal(m_view, m_view->visualRect(m_view->orderModel()->index(m_row)));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.focusable = true;
        if (!isValid() || !m_view->isVisible()) {
            state.invisible = true;
            return state;
        }
        const QModelIndex index = m_view->orderModel()->index(m_row);
        // Keyboard focus stays on the view itself, so a card counts as focused when the view has
        // the focus and the card is its current row. This must agree with focusChild() of the
        // list.
        state.focused = m_view->hasFocus() && m_view->currentIndex() == index;
        state.offscreen = !m_view->viewport()->rect().intersects(m_view->visualRect(index));
        return state;
    }

private:
    QPointer<OrderListView> m_view;
    int m_row;
};

// The list itself: its children are the cards, in list order.
class OrderListAccessible : public QAccessibleWidget {
public:
    explicit OrderListAccessible(OrderListView *view)
        : QAccessibleWidget(view, QAccessible::List)
    {
    }

    // The cast holds because orderListFactory() builds this class for order list views alone.
    OrderListView *view() const { return static_cast<OrderListView *>(widget()); }

    // Counting rows replaces the child widgets that QAccessibleWidget would report, such as the
    // viewport, with the cards.
    int childCount() const override { return view()->orderModel()->rowCount(); }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        return view()->accessibleCard(index);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Turns away null and other kinds of node before the loop, which would otherwise create
        // card nodes while searching for something that cannot be there.
        if (!child || child->role() != QAccessible::ListItem)
            return -1;
        for (int row = 0; row < childCount(); ++row) {
            if (view()->accessibleCard(row) == child)
                return row;
        }
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The point arrives in screen coordinates, but indexAt() wants viewport ones. Between or
        // below the cards the index is invalid and the result is null.
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? view()->accessibleCard(index.row()) : nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        return view()->hasFocus() && current.isValid() ? view()->accessibleCard(current.row()) : nullptr;
    }
};

// Qt offers each factory the class name of the object it needs an interface for. Returning null
// for other classes lets Qt go on to other factories.
QAccessibleInterface *orderListFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("OrderListView") && object && object->isWidgetType())
        return new OrderListAccessible(static_cast<OrderListView *>(object));
    return nullptr;
}

} // namespace

OrderListView::OrderListView(QWidget *parent)
    : QListView(parent)
    , m_model(new OrderListModel(this))
    , m_delegate(new OrderCardDelegate(this))
{
    // A function-local static runs its initialiser once, so the factory is installed with the
    // first view and shared by later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(orderListFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    setModel(m_model);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lays the items out again whenever the view is resized.
    setResizeMode(QListView::Adjust);
    setMouseTracking(false);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(kScrollStep);
    setAccessibleName(QStringLiteral("Commandes"));

    // The signal comes before the rows change, while the nodes still match them. Only a reset is
    // handled: a model that inserted or removed single rows would leave nodes pointing at the
    // wrong orders.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &OrderListView::dropAccessibleNodes);
}

OrderListView::~OrderListView()
{
    // The nodes have no QObject that Qt could watch, so they do not disappear with the view and
    // have to be deleted while the two hashes still exist.
    dropAccessibleNodes();
}

QAccessibleInterface *OrderListView::accessibleCard(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return nullptr;
    // The hash holds ids rather than pointers; Qt owns the registered interface and finds it again
    // by its id.
    auto found = m_cardNodes.constFind(row);
    if (found == m_cardNodes.cend())
        found = m_cardNodes.insert(row, QAccessible::registerAccessibleInterface(new OrderCardAccessible(this, row)));
    return QAccessible::accessibleInterface(*found);
}

QAccessibleInterface *OrderListView::accessibleLine(int row, int line)
{
    if (row < 0 || row >= m_model->rowCount() || line < 0)
        return nullptr;
    const quint64 key = (quint64(quint32(row)) << 32) | quint32(line);
    auto found = m_lineNodes.constFind(key);
    if (found == m_lineNodes.cend())
        found = m_lineNodes.insert(
            key, QAccessible::registerAccessibleInterface(new OrderLineAccessible(this, row, line)));
    return QAccessible::accessibleInterface(*found);
}

void OrderListView::dropAccessibleNodes()
{
    for (const QAccessible::Id id : std::as_const(m_lineNodes))
        QAccessible::deleteAccessibleInterface(id);
    for (const QAccessible::Id id : std::as_const(m_cardNodes))
        QAccessible::deleteAccessibleInterface(id);
    // Forgetting the ids makes the next request build a new node instead of looking up a deleted
    // one.
    m_lineNodes.clear();
    m_cardNodes.clear();
}
