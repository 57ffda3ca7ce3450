#pragma once

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

// A few threads for the work that would hold the event loop too long: reads of a large history,
// decoding pictures. A job runs on a worker and its answer comes back on the loop thread, through a
// context object: once the context is gone the answer is dropped, never delivered. A job touches no
// widget and no object living on the loop; it gets what it needs by value and answers by value.
//
// run() and stop() are called on the thread the pool was created on (the loop's).
class WorkerPool {
public:
    using Failed = std::function<void(const std::exception &)>;

    // Makes a job wait on its worker until released (tests: an answer made to arrive late).
    class Hold {
    public:
        void release();

    private:
        friend class WorkerPool;
        void wait();

        std::mutex m_mutex;
        std::condition_variable m_released;
        bool m_open = false;
    };

    explicit WorkerPool(int threadCount = 2);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    int threadCount() const { return m_threadCount; }

    // Runs `work(worker)` on a worker (`worker` numbers the thread, from 0), then on the loop
    // `done(result)`, or `failed(error)` when `work` threw, provided `context` still exists. Jobs start
    // in the order they were given. Nothing runs once the pool has stopped.
    template <typename T>
    void run(QObject *context, std::function<T(int)> work, std::function<void(T)> done, Failed failed);

    // Jobs given and not answered on the loop yet (delivered or dropped).
    int pendingCount() const { return m_pending; }

    // The next job given waits on its worker until the hold is released (or the pool stops).
    std::shared_ptr<Hold> holdNextJob();

    // Drops the jobs not started, waits for those running and ends the threads; answers still on
    // their way are dropped. The pool runs nothing more.
    void stop();
    bool isStopped() const { return m_stopped; }

private:
    struct Job {
        std::function<void(int)> work;
        std::shared_ptr<Hold> hold;
    };

    void post(std::function<void(int)> work);
    // Queues `answer` to run on the loop thread.
    void deliver(std::function<void()> reply);
    void workerLoop(int worker);
    static void answer(const std::exception_ptr &error, const Failed &failed);

    const int m_threadCount;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    std::vector<std::thread> m_threads;
    std::vector<std::shared_ptr<Hold>> m_holds;
    std::shared_ptr<Hold> m_nextHold;
    bool m_stopping = false;
    // Loop thread only.
    bool m_stopped = false;
    int m_pending = 0;
    // Lives on the loop thread; answers are queued to it.
    std::unique_ptr<QObject> m_receiver;
};

template <typename T>
void WorkerPool::run(QObject *context, std::function<T(int)> work, std::function<void(T)> done, Failed failed)
{
    if (m_stopped)
        return;
    ++m_pending;
    post([this, guard = QPointer<QObject>(context), work = std::move(work), done = std::move(done),
             failed = std::move(failed)](int worker) mutable {
        auto result = std::make_shared<std::optional<T>>();
        std::exception_ptr error;
        try {
            result->emplace(work(worker));
        } catch (...) {
            error = std::current_exception();
        }
        deliver([this, guard = std::move(guard), done = std::move(done), failed = std::move(failed), result, error] {
            --m_pending;
            if (!guard)
                return;
            if (error)
                answer(error, failed);
            else
                done(std::move(**result));
        });
    });
}
