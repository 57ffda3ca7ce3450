// The manager's screens at the scale of a busy venue, offscreen, in the real shell at 1280x800:
//
//   bench_ui [orders|products|walk] [folder]
//   bench_ui seed <folder>
//
// orders (the default): "Commandes" on 20 000 orders of 3 lines; the time from the tap to the first
// painted cards, the time a change of filter takes to paint again, the cost of scrolling and the
// process's memory (RSS). products: "Produits" on 500 products with 40 KB photos; the time to the
// first painted list, scrolling and memory. walk: both data sets, the local server on, and the scripted
// walk of walk.h (the longest event-loop pauses, /health timed from another process). The database file goes into a new
// folder under `folder` (default: the temporary folder). seed writes both data sets into <folder>/servora.db and stops:
// the busy venue to look at with tools/ui-snapshot (SERVORA_DATA_DIR=<folder>, --now 2026-06-30T22:00).
#include "app/application_root.h"
#include "database/database_helper.h"
#include "database/database_readers.h"
#include "order_seed.h"
#include "product_seed.h"
#include "screens/orders/order_list_model.h"
#include "screens/orders/order_list_view.h"
#include "screens/orders/orders_screen.h"
#include "screens/shell/admin_shell.h"
#include "services/order_service.h"
#include "walk.h"
#include "widgets/loading_indicator.h"
#include "widgets/product_image_tile.h"
#include "widgets/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int kSectionProducts = 2;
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

// Notes the first paint of a widget of the shown screen once the screen holds its content.
class PaintWatch : public QObject {
public:
    PaintWatch(AdminShell &shell, std::function<bool(QWidget *)> ready)
        : m_shell(shell)
        , m_ready(std::move(ready))
    {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (painted || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        QWidget *screen = m_shell.currentScreen();
        auto *widget = static_cast<QWidget *>(watched);
        if (screen && (widget == screen || screen->isAncestorOf(widget)) && m_ready(screen))
            painted = true;
        return false;
    }

private:
    AdminShell &m_shell;
    std::function<bool(QWidget *)> m_ready;
};

bool loadingShown(QWidget *screen)
{
    const auto indicators = screen->findChildren<LoadingIndicator *>();
    return std::any_of(indicators.cbegin(), indicators.cend(), [](QWidget *w) { return w->isVisible(); });
}

// The scrolling area of the screen with the longest content.
QAbstractScrollArea *mainScrollArea(QWidget *screen)
{
    QAbstractScrollArea *best = nullptr;
    for (QAbstractScrollArea *area : screen->findChildren<QAbstractScrollArea *>()) {
        if (area->isVisible() && (!best || area->verticalScrollBar()->maximum() > best->verticalScrollBar()->maximum()))
            best = area;
    }
    return best;
}

struct ScrollFigures {
    double median = 0;
    double slowest = 0;
    double jump = 0;
};

// Each frame moves the content by three steps and paints it at once; then a jump to the end and a
// page back.
ScrollFigures scroll(QAbstractScrollArea *area)
{
    ScrollFigures figures;
    if (!area)
        return figures;
    QScrollBar *bar = area->verticalScrollBar();
    std::vector<double> frames;
    for (int frame = 0; frame < kScrollFrames; ++frame) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(bar->value() + 3 * bar->singleStep());
        area->viewport()->repaint();
        frames.push_back(timer.nsecsElapsed() / 1e6);
    }
    QElapsedTimer jump;
    jump.start();
    bar->setValue(bar->maximum());
    area->viewport()->repaint();
    bar->setValue(bar->value() - bar->pageStep());
    area->viewport()->repaint();
    figures.jump = jump.nsecsElapsed() / 1e6;
    std::sort(frames.begin(), frames.end());
    figures.median = frames[frames.size() / 2];
    figures.slowest = frames.back();
    return figures;
}

class Report {
public:
    explicit Report(QTextStream &out)
        : m_out(out)
    {
    }
    void line(const QString &name, double value, const char *unit)
    {
        m_out << QStringLiteral("%1 %2 %3\n").arg(name, -52).arg(value, 9, 'f', 1).arg(QLatin1String(unit));
    }
    void scrolling(const ScrollFigures &figures)
    {
        line(QStringLiteral("scroll frame, median of %1").arg(kScrollFrames), figures.median, "ms");
        line(QStringLiteral("scroll frame, slowest"), figures.slowest, "ms");
        line(QStringLiteral("jump to the end and a page back"), figures.jump, "ms");
    }

private:
    QTextStream &m_out;
};

int benchOrders(AdminShell &shell, DatabaseHelper &database, QTextStream &out)
{
    // The query alone, for comparison: what the screen waits for before it can lay cards out.
    std::vector<double> queries;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        OrderService(database).listOrders();
        queries.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(queries.begin(), queries.end());
    const double rssBefore = residentMiB();

    const auto cardsShown = [](QWidget *screen) {
        auto *orders = qobject_cast<OrdersScreen *>(screen);
        return orders && orders->orderList() && orders->orderList()->isVisible()
            && orders->orderList()->orderModel()->rowCount() > 0;
    };
    double firstPaint = 0;
    {
        PaintWatch watch(shell, cardsShown);
        QElapsedTimer open;
        open.start();
        shell.selectSection(kSectionOrders); // as a tap in the sidebar does
        firstPaint = runUntil(open, [&] { return watch.painted; });
    }
    auto *screen = qobject_cast<OrdersScreen *>(shell.currentScreen());
    if (!screen || !screen->orderList()) {
        out << "the orders screen did not open\n";
        return 1;
    }
    const int listed = screen->orderList()->orderModel()->rowCount();
    const double rssOpen = residentMiB();

    // A change of filter: "Traitées", then back to every status.
    double filterPaint = 0;
    int servedListed = 0;
    for (int choice : {2, 0}) {
        PaintWatch watch(shell, cardsShown);
        QElapsedTimer change;
        change.start();
        screen->statusFilter()->setCurrentIndex(choice);
        Q_EMIT screen->statusFilter()->activated(choice);
        filterPaint = std::max(filterPaint, runUntil(change, [&] { return watch.painted && !screen->isLoading(); }));
        if (choice == 2)
            servedListed = screen->orderList()->orderModel()->rowCount();
    }
    const ScrollFigures scrolling = scroll(screen->orderList());

    out << "Commandes section, window 1280x800, " << listed << " orders listed (" << servedListed
        << " with \"Traitées\")\n";
    Report report(out);
    report.line(QStringLiteral("listOrders() alone, median of 3"), queries[1], "ms");
    report.line(QStringLiteral("open to first painted cards"), firstPaint, "ms");
    report.line(QStringLiteral("change of filter to painted cards (slower of 2)"), filterPaint, "ms");
    report.scrolling(scrolling);
    report.line(QStringLiteral("RSS before opening"), rssBefore, "MiB");
    report.line(QStringLiteral("RSS with the section open"), rssOpen, "MiB");
    report.line(QStringLiteral("RSS after filtering and scrolling"), residentMiB(), "MiB");
    return 0;
}

int benchProducts(AdminShell &shell, QTextStream &out)
{
    const double rssBefore = residentMiB();
    // Content is there once the loading indicator is gone and a list or a product tile shows.
    const auto productsShown = [](QWidget *screen) {
        if (loadingShown(screen))
            return false;
        const auto tiles = screen->findChildren<ProductImageTile *>();
        if (std::any_of(tiles.cbegin(), tiles.cend(), [](QWidget *w) { return w->isVisible(); }))
            return true;
        const auto views = screen->findChildren<QAbstractItemView *>();
        return std::any_of(views.cbegin(), views.cend(),
            [](QAbstractItemView *v) { return v->isVisible() && v->model() && v->model()->rowCount() > 0; });
    };
    double firstPaint = 0;
    {
        PaintWatch watch(shell, productsShown);
        QElapsedTimer open;
        open.start();
        shell.selectSection(kSectionProducts);
        firstPaint = runUntil(open, [&] { return watch.painted; });
    }
    QWidget *screen = shell.currentScreen();
    if (!screen || !productsShown(screen)) {
        out << "the products screen shows no product (not built yet?)\n";
        return 1;
    }
    const double rssOpen = residentMiB();
    const ScrollFigures scrolling = scroll(mainScrollArea(screen));

    out << "Produits section, window 1280x800, " << BenchProducts::kProducts << " products with photos\n";
    Report report(out);
    report.line(QStringLiteral("open to first painted products"), firstPaint, "ms");
    report.scrolling(scrolling);
    report.line(QStringLiteral("RSS before opening"), rssBefore, "MiB");
    report.line(QStringLiteral("RSS with the section open"), rssOpen, "MiB");
    report.line(QStringLiteral("RSS after scrolling"), residentMiB(), "MiB");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    applyTheme(application);
    QTextStream out(stdout);
    QStringList args = application.arguments().mid(1);
    if (args.value(0) == QLatin1String("seed")) {
        if (args.size() < 2) {
            QTextStream(stderr) << "usage: bench_ui seed <folder>\n";
            return 2;
        }
        qputenv("SERVORA_DATA_DIR", args.at(1).toLocal8Bit());
        DatabaseHelper database(DatabaseHelper::defaultDatabasePath());
        BenchOrders::seedOrders(database);
        BenchProducts::seedProducts(database);
        out << "seeded " << BenchOrders::kOrders << " orders and " << BenchProducts::kProducts << " products in "
            << args.at(1) << "\n";
        return 0;
    }
    const QString mode = args.value(0);
    const bool products = mode == QLatin1String("products");
    const bool walk = mode == QLatin1String("walk");
    if (products || walk || mode == QLatin1String("orders"))
        args.removeFirst();

    QTemporaryDir dir(args.isEmpty() ? QString() : args.first() + QStringLiteral("/servora-bench-XXXXXX"));
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("SERVORA_BENCH_KEEP"));
    qputenv("SERVORA_DATA_DIR", dir.path().toLocal8Bit());
    if (walk)
        qputenv("SERVORA_HTTP_PORT", "0"); // the walk's server, beside any other
    ApplicationRoot root(DatabaseHelper::defaultDatabasePath());
    DatabaseHelper &database = root.database();
    QElapsedTimer seedTimer;
    seedTimer.start();
    QDate busiestDay;
    if (walk) {
        busiestDay = BenchOrders::seedOrders(database);
        BenchProducts::seedProducts(database);
        out << "seeded " << BenchOrders::kOrders << " orders and " << BenchProducts::kProducts << " products in "
            << seedTimer.elapsed() << " ms (folder: " << dir.path() << ")\n";
    } else if (products) {
        const int imageBytes = BenchProducts::seedProducts(database);
        out << "seeded " << BenchProducts::kProducts << " products, photos of " << imageBytes / 1024
            << " KB on average, in " << seedTimer.elapsed() << " ms (folder: " << dir.path() << ")\n";
    } else {
        BenchOrders::seedOrders(database);
        out << "seeded " << BenchOrders::kOrders << " orders x 3 lines in " << seedTimer.elapsed()
            << " ms (folder: " << dir.path() << ")\n";
    }

    // As the application does: pictures are decoded on the database's workers.
    root.images().setDecodeWorkers(&database.readers().workers());
    int status = 0;
    {
        AdminShell shell(root.adminContext());
        shell.resize(1280, 800);
        shell.show();
        QElapsedTimer settle;
        settle.start();
        runUntil(settle, [&] { return settle.elapsed() > 300; });
        status = walk  ? BenchWalk::run(shell, *root.newServerRuntime(), busiestDay, out)
            : products ? benchProducts(shell, out)
                       : benchOrders(shell, database, out);
    }
    root.images().setDecodeWorkers(nullptr);
    return status;
}
