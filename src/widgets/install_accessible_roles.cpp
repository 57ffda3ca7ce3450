/*
 * Tells Qt's accessibility layer which role each custom-painted widget plays.
 * installAccessibleRoles() registers one factory with Qt, which then calls it with a class name
 * and an object when an accessible interface is wanted; the factory matches the class name as
 * text, so renaming a listed class means changing its string here too.
 */
#include "widgets/install_accessible_roles.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

// An indeterminate progress indicator: a progress bar that is busy while it is shown.
class AccessibleBusyIndicator : public QAccessibleWidget {
public:
    explicit AccessibleBusyIndicator(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::ProgressBar)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Derived from visibility on each query, so no busy flag has to be kept in step with the
        // widget.
        state.busy = !state.invisible;
        return state;
    }
};

QAccessibleInterface *sharedWidgetFactory(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("SurfaceCard"))
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    if (className == QLatin1String("ElidedLabel") || className == QLatin1String("StatusBadge"))
        return new QAccessibleWidget(widget, QAccessible::StaticText);
    if (className == QLatin1String("ProductImageTile"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (className == QLatin1String("ProgressTrack"))
        return new QAccessibleWidget(widget, QAccessible::ProgressBar);
    if (className == QLatin1String("LoadingIndicator"))
        return new AccessibleBusyIndicator(widget);
    // Null means not handled here, which leaves Qt free to look for another interface.
    return nullptr;
}

} // namespace

void installAccessibleRoles()
{
    // The initialiser of a local static runs once, on the first call; later calls find it done.
    static const bool installed = [] {
        QAccessible::installFactory(sharedWidgetFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
