/*
 * Runs the load cycle of a screen: indicator, load(), then the page or the error panel, and
 * loaded() at the end. m_generation numbers the loads and serves as the ticket of a background
 * read, so an answer whose ticket is out of date is ignored. m_awaiting tells run() and
 * finishRead() whether a read is still pending, in which case finish() is left to its answer.
 */
#include "widgets/data_screen.h"

#include "common/errors.h"
#include "widgets/empty_state.h"
#include "widgets/screen_frame.h"
#include "widgets/surface_card.h"
#include "widgets/theme.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

DataScreen::DataScreen(QWidget *parent)
    : QWidget(parent)
    , m_frame(new ScreenFrame(this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_frame);
    // load() is pure virtual here, but reload() calls it from a zero timer, after the subclass's
    // constructor has returned to the event loop.
    reload();
}

bool DataScreen::isLoading() const
{
    return m_frame->isLoading();
}

EmptyState *DataScreen::errorState() const
{
    return m_frame->errorState();
}

void DataScreen::reload()
{
    m_frame->showLoading();
    const int generation = ++m_generation;
    // Two calls in a row may take numbers 3 and 4: the first timer finds 4 in m_generation and
    // does nothing, the second runs.
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation)
            run();
    });
}

void DataScreen::refresh()
{
    // Outdates a waiting reload() and reads still under way.
    ++m_generation;
    run();
}

void DataScreen::run()
{
    m_scrollBefore = m_frame->scrollArea();
    m_scrolledBefore = m_scrollBefore ? m_scrollBefore->verticalScrollBar()->value() : 0;
    m_awaiting = false;
    try {
        load();
    } catch (const std::exception &error) {
        m_awaiting = false;
        fail(error);
        return;
    }
    if (!m_awaiting)
        finish();
}

int DataScreen::awaitRead()
{
    m_awaiting = true;
    return m_generation;
}

void DataScreen::finishRead(int ticket, const std::function<void()> &show)
{
    // The answer to a load that another has replaced since: never shown.
    if (ticket != m_generation)
        return;
    // Cleared before show(), which may start the next read of the same load and set it again.
    m_awaiting = false;
    try {
        show();
    } catch (const std::exception &error) {
        m_awaiting = false;
        fail(error);
        return;
    }
    if (!m_awaiting)
        finish();
}

void DataScreen::failRead(int ticket, const std::exception &error)
{
    if (ticket != m_generation)
        return;
    m_awaiting = false;
    fail(error);
}

void DataScreen::fail(const std::exception &error)
{
    forgetPage();
    m_frame->showError(loadErrorTitle(), describeError(error));
    Q_EMIT loaded();
}

void DataScreen::finish()
{
    // A page read again stays where the user was, once its new content is laid out.
    QPointer<QScrollArea> scroll = m_frame->scrollArea();
    const int scrolled = m_scrolledBefore;
    // Restores the position only in a scroll area that replaced the earlier one.
    if (scrolled > 0 && scroll && scroll != m_scrollBefore) {
        QTimer::singleShot(0, scroll, [scroll, scrolled] { scroll->verticalScrollBar()->setValue(scrolled); });
    }
    Q_EMIT loaded();
}

EmptyState *DataScreen::addEmptyCard(AppIcon icon, const QString &title, const QString &message)
{
    QWidget *page = m_frame->page();
    auto *card = new SurfaceCard(page);
    card->setAccessibleName(title);
    auto *inside = new QVBoxLayout(card);
    inside->setContentsMargins(Theme::kEmptyCardPadding);
    auto *state = new EmptyState(icon, title, message, card);
    inside->addWidget(state);
    m_frame->pageLayout()->addWidget(card);
    return state;
}
