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

    // `bootstrap`: the start-up sequence (the window takes it over); `shellFactory`: the screen shown once it
    // has succeeded, after `onReady` has run.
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
