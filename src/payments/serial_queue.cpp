#include "payments/serial_queue.h"

#include <QMetaObject>

bool SerialQueue::TurnAwaiter::await_ready() noexcept
{
    if (m_queue.m_busy)
        return false;
    m_queue.m_busy = true;
    return true;
}

void SerialQueue::TurnAwaiter::await_suspend(std::coroutine_handle<> waiting)
{
    m_queue.m_waiting.push_back(waiting);
}

void SerialQueue::release()
{
    if (m_waiting.empty()) {
        m_busy = false;
        return;
    }
    // The turn passes straight to the next task: m_busy stays set, nobody can overtake it.
    const std::coroutine_handle<> next = m_waiting.front();
    m_waiting.pop_front();
    QMetaObject::invokeMethod(
        &m_context, [next] { next.resume(); }, Qt::QueuedConnection);
}
