/*
 * Shows the loading page, then swaps it for the shell or the error page when the start-up sequence
 * ends.
 */
#include "app/servora_app.h"

#include "app/bootstrap.h"
#include "widgets/error_screen.h"
#include "widgets/loading_screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStackedWidget>

ServoraApp::ServoraApp(Bootstrap *bootstrap, ShellFactory shellFactory, ReadyHook onReady, QWidget *parent)
    : QMainWindow(parent)
    , m_bootstrap(bootstrap)
    , m_shellFactory(std::move(shellFactory))
    , m_onReady(std::move(onReady))
    , m_stack(new QStackedWidget(this))
{
    setWindowTitle(QStringLiteral("servora"));
    setObjectName(QStringLiteral("servoraWindow"));
    setMinimumSize(640, 480);
    // 1280 x 800 where the screen allows it, never larger than the screen's free area.
    QSize size(1280, 800);
    // The factor is applied first, the minimum last: 1366 x 768 free gives 1257 x 707, and 600 x
    // 400 would give 640 x 480 in spite of the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.92).expandedTo(minimumSize());
    resize(size);
    setCentralWidget(m_stack);
    m_bootstrap->setParent(this);
    m_stack->addWidget(new LoadingScreen);

    connect(m_bootstrap, &Bootstrap::finished, this, &ServoraApp::showOutcome);
    // A sequence already finished will not signal again, so its outcome is shown at once.
    if (m_bootstrap->isFinished())
        showOutcome();
    else
        m_bootstrap->start();
}

QWidget *ServoraApp::currentScreen() const
{
    return m_stack->currentWidget();
}

void ServoraApp::showOutcome()
{
    // The hook comes before the factory builds the shell, and neither runs after a failure.
    if (!m_bootstrap->error() && m_onReady)
        m_onReady(*this);
    QWidget *screen = m_bootstrap->error() ? new ErrorScreen(*m_bootstrap->error()) : m_shellFactory();
    QWidget *loading = m_stack->widget(0);
    m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
    m_stack->removeWidget(loading);
    // removeWidget does not delete the page; it goes on a later turn of the event loop.
    loading->deleteLater();
}
