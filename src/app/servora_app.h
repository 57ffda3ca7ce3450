#pragma once

#include <QMainWindow>

#include <functional>

class Bootstrap;
class QStackedWidget;

// The application window: the loading screen while start-up runs, then the administration shell, or
// the error screen when start-up failed.
class ServoraApp : public QMainWindow {
    Q_OBJECT
public:
    using ShellFactory = std::function<QWidget *()>;
    // Runs once, when the start-up sequence has succeeded (before the shell is shown).
    using ReadyHook = std::function<void(ServoraApp &window)>;

    // The real start-up sequence and the real shell; then the daily copies of the database and the
    // start of the server with the application.
    explicit ServoraApp(QWidget *parent = nullptr);
    // Tests hand in their own start-up, shell and what follows.
    ServoraApp(Bootstrap *bootstrap, ShellFactory shellFactory, ReadyHook onReady = {}, QWidget *parent = nullptr);

    QWidget *currentScreen() const;
    Bootstrap *bootstrap() const { return m_bootstrap; }

private:
    void showOutcome();

    Bootstrap *m_bootstrap;
    ShellFactory m_shellFactory;
    ReadyHook m_onReady;
    QStackedWidget *m_stack;
};
