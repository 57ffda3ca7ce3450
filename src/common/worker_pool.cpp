/*
 * Runs jobs on a fixed set of threads and hands their answers back to the thread that made the
 * pool. post() queues a job under m_mutex, workerLoop() takes it out and runs it with the lock
 * released, and deliver() queues the reply to m_receiver, so the creating thread's event loop must
 * run for replies to arrive.
 */
#include "common/worker_pool.h"

#include <QMetaObject>

void WorkerPool::Hold::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
    }
    m_released.notify_all();
}

void WorkerPool::Hold::wait()
{
    std::unique_lock lock(m_mutex);
    // The predicate covers a release() that came before the wait, as well as spurious wake-ups.
    m_released.wait(lock, [this] { return m_open; });
}

WorkerPool::WorkerPool(int threadCount)
    : m_threadCount(qMax(1, threadCount))
    , m_receiver(std::make_unique<QObject>())
{
    m_threads.reserve(m_threadCount);
    for (int i = 0; i < m_threadCount; ++i)
        m_threads.emplace_back([this, i] { workerLoop(i); });
}

WorkerPool::~WorkerPool()
{
    stop();
}

std::shared_ptr<WorkerPool::Hold> WorkerPool::holdNextJob()
{
    auto hold = std::make_shared<Hold>();
    std::lock_guard lock(m_mutex);
    m_holds.push_back(hold);
    m_nextHold = hold;
    return hold;
}

void WorkerPool::post(std::function<void(int)> work)
{
    {
        std::lock_guard lock(m_mutex);
        // The exchange empties m_nextHold under the same lock, so a hold is tied to one job.
        m_queue.push_back(Job {std::move(work), std::exchange(m_nextHold, nullptr)});
    }
    m_wake.notify_one();
}

void WorkerPool::deliver(std::function<void()> reply)
{
    // The receiver outlives every worker (stop() joins them first); an answer queued to it and not run
    // when it goes is dropped with it.
    QMetaObject::invokeMethod(m_receiver.get(), std::move(reply), Qt::QueuedConnection);
}

void WorkerPool::workerLoop(int worker)
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Waited for outside m_mutex, so other workers go on taking jobs and stop() can get the
        // lock.
        if (job.hold)
            job.hold->wait();
        job.work(worker);
    }
}

void WorkerPool::answer(const std::exception_ptr &error, const Failed &failed)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        failed(failure);
    } catch (...) {
        failed(std::runtime_error("Unknown failure in a background task"));
    }
}

void WorkerPool::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    std::deque<Job> dropped;
    std::vector<std::shared_ptr<Hold>> holds;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_queue);
        holds.swap(m_holds);
        m_nextHold.reset();
    }
    m_wake.notify_all();
    // A worker still in Hold::wait() would make join() below block for ever; its job runs once the
    // hold opens.
    for (const auto &hold : holds)
        hold->release();
    for (std::thread &thread : m_threads)
        thread.join();
    m_threads.clear();
    // Answers already queued go with their receiver.
    m_receiver.reset();
}
