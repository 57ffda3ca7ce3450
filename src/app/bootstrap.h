#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class DatabaseHelper;

// The start-up sequence, strictly in this order: open (create or migrate) the database, insert the
// demonstration catalogue into an empty one, purge the expired inventory history. The first error
// ends it; the remaining steps do not run.
void runStartupSequence(DatabaseHelper &database);

// Runs the start-up sequence exactly once per object, on the event loop, and remembers its outcome.
class Bootstrap : public QObject {
    Q_OBJECT
public:
    using Steps = std::function<void()>;

    explicit Bootstrap(Steps steps, QObject *parent = nullptr);

    // Schedules the sequence on the first call; later calls change nothing.
    void start();

    bool isStarted() const { return m_started; }
    bool isFinished() const { return m_finished; }
    // The error's text when the sequence failed.
    const std::optional<QString> &error() const { return m_error; }

Q_SIGNALS:
    void finished();

private:
    void run();

    Steps m_steps;
    bool m_started = false;
    bool m_finished = false;
    std::optional<QString> m_error;
};
