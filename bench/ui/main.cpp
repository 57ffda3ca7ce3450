// The manager's screens at the scale of a busy venue, offscreen: opens the "Commandes" section of the
// real shell on 20 000 orders of 3 lines and reports the time to the first painted cards, the time a
// change of filter takes to paint again, the cost of scrolling and the process's memory (RSS).
//
//   bench_ui [folder]      the database file goes into a new folder there (default: the temp folder)
#include "database/database_helper.h"
#include "order_seed.h"
#include "screens/admin_shell.h"
#include "screens/order_list_model.h"
#include "screens/order_list_view.h"
#include "screens/orders_screen.h"
#include "services/order_service.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int kSectionOrders = 6;
constexpr int kScrollFrames = 200;

// Resident memory of this process, in MiB.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Runs the event loop until the predicate holds (or 30 s pass); the elapsed milliseconds.
double runUntil(const QElapsedTimer &since, const std::function<bool()> &done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return since.nsecsElapsed() / 1e6;
}

// Notes when the list's viewport paints while it holds cards.
class PaintWatch : public QObject {
public:
    bool painted = false;

    void watch(OrderListView *view)
    {
        m_view = view;
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_view && watched == m_view->viewport()
            && m_view->orderModel()->rowCount() > 0 && m_view->isVisible())
            painted = true;
        return false;
    }

private:
    OrderListView *m_view = nullptr;
};

OrdersScreen *ordersScreen(AdminShell &shell)
{
    return qobject_cast<OrdersScreen *>(shell.currentScreen());
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    applyTheme(application);
    QTextStream out(stdout);

    QTemporaryDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/servora-bench-XXXXXX") : QString());
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("SERVORA_BENCH_KEEP"));
    qputenv("SERVORA_DATA_DIR", dir.path().toLocal8Bit());
    QElapsedTimer seedTimer;
    seedTimer.start();
    BenchOrders::seedOrders(DatabaseHelper::instance());
    out << "seeded " << BenchOrders::kOrders << " orders x 3 lines in " << seedTimer.elapsed()
        << " ms (folder: " << dir.path() << ")\n";

    // The query alone, for comparison: what the screen waits for before it can lay cards out.
    std::vector<double> queries;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        OrderService(DatabaseHelper::instance()).listOrders();
        queries.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(queries.begin(), queries.end());

    AdminShell shell;
    shell.resize(1280, 800);
    shell.show();
    QElapsedTimer settle;
    settle.start();
    runUntil(settle, [&] { return settle.elapsed() > 300; });
    const double rssBefore = residentMiB();

    // Opening the section, as a tap in the sidebar does.
    PaintWatch watch;
    QElapsedTimer open;
    open.start();
    shell.selectSection(kSectionOrders);
    OrdersScreen *screen = ordersScreen(shell);
    bool watching = false;
    const double firstPaint = runUntil(open, [&] {
        if (!watching && screen->orderList()) {
            watch.watch(screen->orderList());
            watching = true;
        }
        return watch.painted;
    });
    const int listed = screen->orderList()->orderModel()->rowCount();
    const double rssOpen = residentMiB();

    // A change of filter: "Traitées", then back to every status.
    double filterPaint = 0;
    int servedListed = 0;
    for (int choice : {2, 0}) {
        watch.painted = false;
        QElapsedTimer change;
        change.start();
        screen->statusFilter()->setCurrentIndex(choice);
        Q_EMIT screen->statusFilter()->activated(choice);
        filterPaint = std::max(filterPaint, runUntil(change, [&] { return watch.painted && !screen->isLoading(); }));
        if (choice == 2)
            servedListed = screen->orderList()->orderModel()->rowCount();
    }

    // Scrolling: each frame moves the list by a few lines and paints it at once.
    OrderListView *view = screen->orderList();
    QScrollBar *bar = view->verticalScrollBar();
    std::vector<double> frames;
    for (int frame = 0; frame < kScrollFrames; ++frame) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(bar->value() + 3 * bar->singleStep());
        view->viewport()->repaint();
        frames.push_back(timer.nsecsElapsed() / 1e6);
    }
    // A jump to the far end of the history, then a page back.
    QElapsedTimer jump;
    jump.start();
    bar->setValue(bar->maximum());
    view->viewport()->repaint();
    bar->setValue(bar->value() - bar->pageStep());
    view->viewport()->repaint();
    const double jumpMs = jump.nsecsElapsed() / 1e6;
    std::sort(frames.begin(), frames.end());
    const double rssEnd = residentMiB();

    out << "Commandes section, window 1280x800, " << listed << " orders listed (" << servedListed
        << " with \"Traitées\")\n";
    const auto line = [&out](const QString &name, double value, const char *unit) {
        out << QStringLiteral("%1 %2 %3\n").arg(name, -52).arg(value, 9, 'f', 1).arg(QLatin1String(unit));
    };
    line(QStringLiteral("listOrders() alone, median of 3"), queries[1], "ms");
    line(QStringLiteral("open to first painted cards"), firstPaint, "ms");
    line(QStringLiteral("change of filter to painted cards (slower of 2)"), filterPaint, "ms");
    line(QStringLiteral("scroll frame, median of %1").arg(kScrollFrames), frames[frames.size() / 2], "ms");
    line(QStringLiteral("scroll frame, slowest"), frames.back(), "ms");
    line(QStringLiteral("jump to the end and a page back"), jumpMs, "ms");
    line(QStringLiteral("RSS before opening"), rssBefore, "MiB");
    line(QStringLiteral("RSS with the section open"), rssOpen, "MiB");
    line(QStringLiteral("RSS after filtering and scrolling"), rssEnd, "MiB");
    return 0;
}
