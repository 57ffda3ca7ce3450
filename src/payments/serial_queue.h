#pragma once

#include <QObject>

#include <coroutine>
#include <deque>
#include <utility>

// Runs coroutines one at a time, in the order in which they asked for their turn. A task holds its turn
// (a Turn) until it ends, however it ends, so a failing task never blocks the next one:
//
//     QCoro::Task<int> Service::operation() {
//         const SerialQueue::Turn turn = co_await m_queue.nextTurn();
//         co_return co_await body();
//     }
//
// The turn is taken when the operation is called (QCoro tasks start eagerly), so submission order is
// call order. A task already holding the turn calls the bodies of other operations directly: asking the
// queue again from inside would wait for itself forever.
class SerialQueue {
public:
    class Turn {
    public:
        explicit Turn(SerialQueue *queue)
            : m_queue(queue)
        {
        }
        Turn(Turn &&other) noexcept
            : m_queue(std::exchange(other.m_queue, nullptr))
        {
        }
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        Turn &operator=(Turn &&) = delete;
        ~Turn()
        {
            if (m_queue)
                m_queue->release();
        }

    private:
        SerialQueue *m_queue;
    };

    class TurnAwaiter {
    public:
        explicit TurnAwaiter(SerialQueue &queue)
            : m_queue(queue)
        {
        }
        bool await_ready() noexcept;
        void await_suspend(std::coroutine_handle<> waiting);
        Turn await_resume() noexcept { return Turn(&m_queue); }

    private:
        SerialQueue &m_queue;
    };

    SerialQueue() = default;
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    // Resumes the caller once every task that asked before it has finished.
    TurnAwaiter nextTurn() { return TurnAwaiter(*this); }

    bool isBusy() const { return m_busy; }
    std::size_t waitingCount() const { return m_waiting.size(); }

private:
    void release();

    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiting;
    // Hands the turn over from the event loop, so a long run of tasks that finish without suspending
    // does not nest one inside the other on the stack.
    QObject m_context;
};
