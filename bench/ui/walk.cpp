/*
 * Drives the real screens through a fixed series of steps while two meters run: a timer inside the
 * event loop and a separate node process sending requests to the local server. The walk functions
 * name a step, act on a screen, then turn the loop by hand until the screen is ready, returning
 * false when a wait runs out. As each step ends, a callback takes the probe's new answers and
 * stores their figures in that step. The server must be up before the probe starts, and the first
 * step must be the idle one, since the report treats the front step as the baseline.
 */
#include "walk.h"

#include "common/clock.h"
#include "screens/exports/history_export_card.h"
#include "screens/exports/order_history_export_screen.h"
#include "screens/orders/order_list_model.h"
#include "screens/orders/order_list_view.h"
#include "screens/orders/orders_screen.h"
#include "screens/shell/admin_shell.h"
#include "server/local_server_runtime_service.h"
#include "widgets/data_screen.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/loading_indicator.h"
#include "widgets/product_image_tile.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Section numbers given to AdminShell::selectSection(). Orders and export are confirmed by a cast
// of the current screen; summary and products need only be some DataScreen, so check those two
// numbers by hand if the sections move.
constexpr int kWalkSectionProducts = 2;
constexpr int kWalkSectionOrders = 6;
constexpr int kWalkSectionSummary = 8;
constexpr int kWalkSectionExport = 9;
constexpr int kExportDays = 30;
// Shared by the loop pauses and the /health times; exactly 50 ms is still within the budget.
constexpr double kBudgetMs = 50;

// The longest time the event loop went without turning, step by step: a timer due every millisecond
// notes how late each of its calls comes.
class LoopPauseWatch : public QObject {
public:
    LoopPauseWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The interval of 1 ms is expected and taken off: 61 ms since the last call is a pause
            // of 60 ms, which counts once as over budget, however long it is.
            const double gap = m_sinceLast.nsecsElapsed() / 1e6 - 1;
            // Restarted before the early return, so the next gap is measured from this call in
            // either case.
            m_sinceLast.start();
            if (m_steps.empty())
                return;
            // A pause belongs to the step that is current when the timer at last fires. Work that
            // blocks right after step() is therefore charged to the new step.
            Step &step = m_steps.back();
            step.longest = std::max(step.longest, gap);
            step.overBudget += gap > kBudgetMs ? 1 : 0;
        });
    }

    struct Step {
        QString name;
        double longest = 0;
        int overBudget = 0; // pauses longer than the budget
        double slowestHealth = 0; // the slowest /health answered during the step
        int healthOverBudget = 0;
    };

    // Called with each step as it ends.
    void onStepEnd(std::function<void(Step &)> callback) { m_onStepEnd = std::move(callback); }

    // Ends the current step and opens the next; the first call also starts the timer. The callback
    // runs before push_back(), while back() is still the finished step. Adding a step can move the
    // vector's storage, so a callback must not keep the reference it receives.
    void step(const QString &name)
    {
        if (!m_timer.isActive()) {
            m_sinceLast.start();
            m_timer.start();
        }
        endStep();
        m_steps.push_back(Step {name});
    }
    // Ends the last step too, so call it once: a second call would run the callback again on the
    // same step.
    void stop()
    {
        m_timer.stop();
        endStep();
    }

    const std::vector<Step> &steps() const { return m_steps; }

private:
    void endStep()
    {
        if (!m_steps.empty() && m_onStepEnd)
            m_onStepEnd(m_steps.back());
    }

    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    std::vector<Step> m_steps;
    std::function<void(Step &)> m_onStepEnd;
};

// Another process asking the local server for /health, one new connection each time, every 20 ms
// after the previous answer; one line per answer: milliseconds and status.
class HealthProbe {
public:
    explicit HealthProbe(quint16 port)
    {
        const QString script
            = QStringLiteral("const http = require('http');"
                             "const port = Number(process.argv[1]);"
                             "function probe() {"
                             "  const start = process.hrtime.bigint();"
                             "  http.get({host: '127.0.0.1', port, path: '/health', agent: false}, (res) => {"
                             "    res.resume();"
                             "    res.on('end', () => {"
                             "      console.log(Number(process.hrtime.bigint() - start) / 1e6 + ' ' + res.statusCode);"
                             "      setTimeout(probe, 20);"
                             "    });"
                             "  }).on('error', () => { console.log('-1 0'); setTimeout(probe, 100); });"
                             "}"
                             "probe();");
        // With -e there is no script path in process.argv, so the port is argv[1]. A new request
        // is scheduled after an answer or an error, 20 ms or 100 ms later; an error prints "-1 0",
        // which take() counts as a failure.
        m_process.start(QStringLiteral("node"), {QStringLiteral("-e"), script, QString::number(port)});
        m_process.waitForStarted(5000);
    }

    // Answer times in milliseconds, and the requests that failed.
    struct Answers {
        std::vector<double> times;
        int failures = 0;

        void add(const Answers &more)
        {
            times.insert(times.end(), more.times.begin(), more.times.end());
            failures += more.failures;
        }
    };

    struct Figures {
        int answers = 0;
        int failures = 0;
        int overBudget = 0;
        double median = 0;
        double slowest = 0;
    };

    // Works on its own copy because it sorts. For an even count the median is the upper of the two
    // middle values: times of 2, 3, 5 and 60 ms give a median of 5, a slowest of 60 and one over
    // budget. Without answers the times stay at zero, while failures are still reported.
    static Figures figuresOf(Answers answers)
    {
        std::vector<double> &times = answers.times;
        std::sort(times.begin(), times.end());
        Figures figures;
        figures.failures = answers.failures;
        figures.answers = int(times.size());
        if (!times.empty()) {
            figures.median = times[times.size() / 2];
            figures.slowest = times.back();
            figures.overBudget = int(std::count_if(times.begin(), times.end(), [](double t) { return t > kBudgetMs; }));
        }
        return figures;
    }

    // The answers received since the last call.
    Answers take()
    {
        Answers answers;
        for (const QByteArray &line : m_process.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.trimmed().split(' ');
            // Skips the empty piece that split() leaves after the last line break.
            if (fields.size() != 2)
                continue;
            const double ms = fields.at(0).toDouble();
            // Answers with a status other than 200 are failures as well, and their times are kept
            // out of the median: "3.2 200" adds 3.2 ms, "4.1 503" adds one failure.
            if (ms < 0 || fields.at(1) != "200")
                ++answers.failures;
            else
                answers.times.push_back(ms);
        }
        return answers;
    }

    // Reads once the process has ended, so lines it wrote before the kill are still collected.
    Answers stop()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
        return take();
    }

private:
    QProcess m_process;
};

// Turns the event loop until `done` holds (30 s at most).
bool turnUntil(const std::function<bool()> &done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        // Checked between turns, so a handler that blocks can carry the wait past 30 s.
        if (limit.elapsed() > 30000)
            return false;
        // Returns as soon as nothing is pending, so `done` is asked again without a sleep. The
        // pause timer also fires from these turns, which is why waits must go through here rather
        // than block the thread.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A short moment of turning the loop, as between two gestures.
void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    turnUntil([&] { return timer.elapsed() >= ms; });
}

// False for a null screen or one that is not a DataScreen, so waiting on such a screen lasts until
// the limit of turnUntil().
bool loaded(QWidget *screen)
{
    auto *data = qobject_cast<DataScreen *>(screen);
    return data && !data->isLoading();
}

// As a hand does: a few turns of the wheel (a quarter of a page each, one per turn of the loop),
// the scroll bar dragged to the end, then the wheel again, upwards.
void scrollToEnd(QAbstractScrollArea *area)
{
    if (!area)
        return;
    QScrollBar *bar = area->verticalScrollBar();
    const auto wheel = [bar](int direction) {
        for (int turn = 0; turn < 60; ++turn) {
            // At least one unit, so a small page step still moves the bar; QScrollBar keeps the
            // value within its range at both ends.
            bar->setValue(bar->value() + direction * std::max(1, bar->pageStep() / 4));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    };
    wheel(1);
    const int maximum = bar->maximum();
    for (int part = 1; part <= 8; ++part) {
        // Divides what remains by the parts left, giving equal moves: from 0 to 800 the bar goes
        // to 100, 200 and so on up to 800. Dividing by 9 - part makes the last divisor 1, so no
        // remainder is lost.
        bar->setValue(bar->value() + (maximum - bar->value()) / (9 - part));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // The maximum is read again, as it may have changed while events were handled during the drag.
    bar->setValue(bar->maximum());
    settle(50);
    wheel(-1);
    settle(50);
}

// Picks the visible area with the greatest vertical range; a tie keeps the first. The result is
// null when none is visible, which scrollToEnd() accepts.
QAbstractScrollArea *longestScrollArea(QWidget *screen)
{
    QAbstractScrollArea *best = nullptr;
    for (QAbstractScrollArea *area : screen->findChildren<QAbstractScrollArea *>()) {
        if (area->isVisible() && (!best || area->verticalScrollBar()->maximum() > best->verticalScrollBar()->maximum()))
            best = area;
    }
    return best;
}

// Without `match`, the first visible top-level widget of type T is returned. Null means not shown
// yet, so callers poll it through turnUntil().
template <typename T> T *visibleTopLevel(const std::function<bool(T *)> &match = nullptr)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *found = qobject_cast<T *>(widget);
        if (found && found->isVisible() && (!match || match(found)))
            return found;
    }
    return nullptr;
}

bool walkOrders(AdminShell &shell, LoopPauseWatch &watch)
{
    watch.step(QStringLiteral("open Commandes (20 000 orders)"));
    shell.selectSection(kWalkSectionOrders);
    auto *screen = qobject_cast<OrdersScreen *>(shell.currentScreen());
    // The list is waited for as well as the loading flag, because scrollToEnd() would silently
    // skip a null list.
    if (!screen || !turnUntil([&] { return loaded(screen) && screen->orderList(); }))
        return false;
    settle(100);

    watch.step(QStringLiteral("status filter \"Traitées\""));
    screen->statusFilter()->setCurrentIndex(2);
    // setCurrentIndex() does not emit activated(), which QComboBox keeps for a choice by the user,
    // so it is sent by hand. The wait below relies on the screen already reporting that it is
    // loading when this returns.
    Q_EMIT screen->statusFilter()->activated(2);
    if (!turnUntil([&] { return loaded(screen); }))
        return false;
    settle(100);

    watch.step(QStringLiteral("table filter, first table"));
    screen->tableFilter()->setCurrentIndex(1);
    Q_EMIT screen->tableFilter()->activated(1);
    if (!turnUntil([&] { return loaded(screen); }))
        return false;
    settle(100);

    watch.step(QStringLiteral("back to every table, scroll to the end"));
    screen->tableFilter()->setCurrentIndex(0);
    Q_EMIT screen->tableFilter()->activated(0);
    if (!turnUntil([&] { return loaded(screen); }))
        return false;
    scrollToEnd(screen->orderList());
    return true;
}

bool walkSummary(AdminShell &shell, LoopPauseWatch &watch, QDate busiestDay)
{
    const QDateTime now = Clock::now();
    // Pinned before the section is opened, so that the summary loads with this day as the current
    // one.
    Clock::setFixed(QDateTime(busiestDay, QTime(22, 0)));
    watch.step(QStringLiteral("summary of the busiest day"));
    shell.selectSection(kWalkSectionSummary);
    const bool ok = turnUntil([&] { return loaded(shell.currentScreen()); });
    settle(200);
    // Reached after a timeout too, since `ok` is returned only afterwards; the export then starts
    // from the time read at the top.
    Clock::setFixed(now);
    return ok;
}

bool walkExport(AdminShell &shell, LoopPauseWatch &watch, const QString &folder)
{
    watch.step(QStringLiteral("export of 30 days of orders"));
    shell.selectSection(kWalkSectionExport);
    auto *screen = qobject_cast<OrderHistoryExportScreen *>(shell.currentScreen());
    if (!screen)
        return false;
    Q_EMIT screen->orderCard()->fromDateRequested();
    DatePickerDialog *picker = nullptr;
    // The predicate also stores the dialog it finds, so `picker` is not null once the wait
    // succeeds.
    if (!turnUntil([&] { return (picker = visibleTopLevel<DatePickerDialog>()) != nullptr; }))
        return false;
    // Both ends count, hence the minus one: with an end date of 30 June, going back 29 days gives
    // 1 June, which makes 30 days.
    picker->calendar()->setSelectedDate(screen->toDate().addDays(-(kExportDays - 1)));
    picker->okButton()->click();
    settle(50);

    Q_EMIT screen->orderCard()->exportRequested();
    QFileDialog *dialog = nullptr;
    if (!turnUntil([&] { return (dialog = visibleTopLevel<QFileDialog>()) != nullptr; }))
        return false;
    dialog->selectFile(folder + QStringLiteral("/historique.csv"));
    // accept() is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(dialog, "accept"); // the dialog's own check of the name, as a click on its button

    return turnUntil([&] { return !screen->orderCard()->isBusy(); });
}

bool walkProducts(AdminShell &shell, LoopPauseWatch &watch)
{
    watch.step(QStringLiteral("open Produits (500 photos), scroll to the end"));
    shell.selectSection(kWalkSectionProducts);
    QWidget *screen = shell.currentScreen();
    if (!turnUntil([&] { return loaded(screen); }))
        return false;
    settle(100);
    scrollToEnd(longestScrollArea(screen));
    // Every picture in view decoded.
    return turnUntil([&] {
        // Looked up again on each turn, so tiles created or removed meanwhile are taken into
        // account. Any state other than Loading ends the wait for a tile, and hidden tiles are
        // ignored.
        const auto tiles = screen->findChildren<ProductImageTile *>();
        return std::none_of(tiles.cbegin(), tiles.cend(), [](ProductImageTile *tile) {
            return tile->isVisible() && tile->state() == ProductImageTile::State::Loading;
        });
    });
}

} // namespace

int BenchWalk::run(AdminShell &shell, LocalServerRuntimeService &server, QDate busiestDay, QTextStream &out)
{
    // Receives the exported file and is deleted with it when run() returns.
    QTemporaryDir folder;
    QCoro::waitFor(server.startServer());
    if (!server.serverUri()) {
        out << "the local server did not start: " << server.errorMessage().value_or(QString()) << "\n";
        return 1;
    }
    HealthProbe probe(quint16(server.port()));
    settle(500); // node is up
    // Drops what was received while node was starting, so the idle figures begin from here.
    probe.take();

    // What the machine alone costs: the same figures with the loop doing nothing for 3 s.
    LoopPauseWatch watch;
    HealthProbe::Answers idle;
    HealthProbe::Answers walk;
    // take() empties the probe, so each step gets the answers received since the previous one
    // ended. The address comparison sends the first step's answers to `idle` and the others to
    // `walk`.
    watch.onStepEnd([&](LoopPauseWatch::Step &step) {
        const HealthProbe::Answers answers = probe.take();
        const HealthProbe::Figures figures = HealthProbe::figuresOf(answers);
        step.slowestHealth = figures.slowest;
        step.healthOverBudget = figures.overBudget;
        (&step == &watch.steps().front() ? idle : walk).add(answers);
    });
    watch.step(QStringLiteral("idle loop, 3 s (the machine's own noise)"));
    settle(3000);

    // The first part that fails keeps the rest from running, so the last step recorded is the one
    // named in the error message.
    const bool ok = walkOrders(shell, watch) && walkSummary(shell, watch, busiestDay)
        && walkExport(shell, watch, folder.path()) && walkProducts(shell, watch);
    settle(200);
    // The order matters: ending the last step calls probe.take(), so the probe must still exist
    // with its answers unread. The probe is then stopped before the server, or its refused
    // connections would count as failures of the walk. Answers collected by probe.stop() enter the
    // walk's total but no single step's figures.
    watch.stop();
    walk.add(probe.stop());
    QCoro::waitFor(server.stopServer());
    if (!ok) {
        out << "the walk did not finish: stopped at \"" << watch.steps().back().name << "\"\n";
        return 1;
    }

    out << "Scripted walk, window 1280x800, local server on; longest event-loop pause per step, and the slowest "
           "/health answered during it:\n";
    double longest = 0;
    int overBudget = 0;
    for (const LoopPauseWatch::Step &step : watch.steps()) {
        // The arg() calls replace markers one after the other, so a step name must not contain a
        // percent sign followed by a digit.
        out << QStringLiteral("  %1 %2 ms  (%3 over %4 ms)   /health %5 ms  (%6 over)\n")
                   .arg(step.name, -50)
                   .arg(step.longest, 8, 'f', 1)
                   .arg(step.overBudget)
                   .arg(kBudgetMs, 0, 'f', 0)
                   .arg(step.slowestHealth, 6, 'f', 1)
                   .arg(step.healthOverBudget);
        // The idle step is printed with the others but left out of the walk's totals.
        if (&step != &watch.steps().front()) {
            longest = std::max(longest, step.longest);
            overBudget += step.overBudget;
        }
    }
    out << QStringLiteral("  %1 %2 ms  (%3 over %4 ms)\n")
               .arg(QStringLiteral("the walk"), -50)
               .arg(longest, 8, 'f', 1)
               .arg(overBudget)
               .arg(kBudgetMs, 0, 'f', 0);
    const auto report = [&out](const char *phase, const HealthProbe::Figures &figures) {
        out << QStringLiteral("/health from another process, %1: %2 answers, median %3 ms, slowest %4 ms, %5 over "
                              "%6 ms, %7 failed\n")
                   .arg(QLatin1String(phase))
                   .arg(figures.answers)
                   .arg(figures.median, 0, 'f', 1)
                   .arg(figures.slowest, 0, 'f', 1)
                   .arg(figures.overBudget)
                   .arg(kBudgetMs, 0, 'f', 0)
                   .arg(figures.failures);
    };
    report("loop idle", HealthProbe::figuresOf(idle));
    report("during the walk", HealthProbe::figuresOf(walk));
    return 0;
}
