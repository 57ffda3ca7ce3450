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

    // The real start-up sequence and the real shell.
    explicit ServoraApp(QWidget *parent = nullptr);
    // Tests hand in their own start-up and shell.
    ServoraApp(Bootstrap *bootstrap, ShellFactory shellFactory, QWidget *parent = nullptr);

    QWidget *currentScreen() const;
    Bootstrap *bootstrap() const { return m_bootstrap; }

private:
    void showOutcome();

    Bootstrap *m_bootstrap;
    ShellFactory m_shellFactory;
    QStackedWidget *m_stack;
};
