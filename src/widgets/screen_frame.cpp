/*
 * Switches a stacked layout between a loading face, an error panel and a scrolling page. The
 * loading face lives as long as the frame, while the panel is built anew for each error and the
 * page by each newPage(). Callers build a page with newPage(), fill its layout and then call
 * showPage().
 */
#include "widgets/screen_frame.h"

#include "widgets/empty_state.h"
#include "widgets/loading_indicator.h"

#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

ScreenFrame::ScreenFrame(QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_loading(new QWidget(this))
    , m_indicator(new LoadingIndicator(44, m_loading))
{
    auto *centre = new QVBoxLayout(m_loading);
    centre->addWidget(m_indicator, 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);
}

void ScreenFrame::discard()
{
    // Resetting the pointer makes errorState() null once another face is shown.
    if (m_error) {
        m_stack->removeWidget(m_error);
        m_error->deleteLater();
        m_error = nullptr;
    }
}

void ScreenFrame::showLoading()
{
    discard();
    m_stack->setCurrentWidget(m_loading);
}

void ScreenFrame::showError(const QString &title, const QString &message, AppIcon icon)
{
    discard();
    m_error = new EmptyState(icon, title, message, this);
    m_stack->addWidget(m_error);
    m_stack->setCurrentWidget(m_error);
}

QWidget *ScreenFrame::newPage()
{
    // The former page goes with its scroll area, so pointers taken earlier from page() or
    // pageLayout() must not be kept.
    if (m_scroll) {
        m_stack->removeWidget(m_scroll);
        m_scroll->deleteLater();
    }
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_page = new QWidget(m_scroll);
    m_pageLayout = new QVBoxLayout(m_page);
    m_pageLayout->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, kPagePadding);
    m_pageLayout->setSpacing(kBlockSpacing);
    m_scroll->setWidget(m_page);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget(), which turns the page's background filling on.
    m_page->setAutoFillBackground(false);
    m_stack->addWidget(m_scroll);
    return m_page;
}

void ScreenFrame::showPage()
{
    discard();
    // Before the first newPage() there is nothing to switch to.
    if (m_scroll)
        m_stack->setCurrentWidget(m_scroll);
}

bool ScreenFrame::isLoading() const
{
    return m_stack->currentWidget() == m_loading;
}
