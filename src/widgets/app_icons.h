#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

// The application's icons, all of one rounded line style (round caps and joins on a 24-unit grid).
enum class AppIcon {
    Dashboard,
    Category,
    Lunch,
    Inventory,
    Table,
    QrCode,
    Receipt,
    LineChart,
    Download,
    VerifiedUser,
    SupportAgent,
    Payments,
    PendingActions,
    TaskDone,
    ErrorOutline,
    Info,
    Menu,
    Close,
    Add,
    Check,
    Edit,
    Delete,
    Search,
    Refresh,
    Calendar,
    Image,
    Print,
    Link,
    Copy,
    Inbox,
    Hourglass,
    MoreVert,
    FilterList,
    CalendarToday,
    EventAvailable,
    Warning,
    TrendingUp,
    Folder,
    Email,
    Phone,
    PlayArrow,
    Stop,
    Key,
    Schedule,
    Wifi,
    Visibility,
    Remove,
    CloudDone,
    CloudOff,
    Tune,
    Settings,
    Checklist,
    BugReport,
    Rocket,
    PictureAsPdf,
    Lan,
    SwapVert,
};

class AppIcons {
public:
    // Paints the icon scaled into the square centred in the rectangle.
    static void paint(QPainter &painter, AppIcon icon, const QRectF &rect, const QColor &color);
    // A pixmap of size × size logical pixels at the given device pixel ratio.
    static QPixmap pixmap(AppIcon icon, int size, const QColor &color, qreal devicePixelRatio = 2.0);
    static QIcon icon(AppIcon icon, const QColor &color, int size = 24);
};
