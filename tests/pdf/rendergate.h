#pragma once

#include "pagerequest.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <chrono>
#include <condition_variable>
#include <mutex>

// Set as the render worker's request-taken hook, parks the render thread on
// each request it takes while closed, so a test can act while the thread is
// "busy" without relying on timing. Keeps every request taken.
class Gate
{
public:
    static constexpr int TimeoutMs = 30000;

    void onTaken(const PageRequest& request)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_taken.append(request);
        m_changed.notify_all();
        if (!m_closed)
            return;
        ++m_parked;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_closed || m_steps > 0; });
        if (m_closed)
            --m_steps;
        --m_parked;
    }

    void close()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }

    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = false;
        m_changed.notify_all();
    }

    // Lets the parked request go on, and parks the thread on the next one
    // it takes; true once it has taken that one (the count of requests taken
    // reaches count) and parked.
    bool step(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_steps;
        m_changed.notify_all();
        return m_changed.wait_for(lock, std::chrono::milliseconds(TimeoutMs),
                                  [this, count] { return m_taken.size() >= count && m_steps == 0 && m_parked > 0; });
    }

    bool waitParked()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(TimeoutMs), [this] { return m_parked > 0; });
    }

    int takenCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_taken.size();
    }

    QVector<PageRequest> taken()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_taken;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QVector<PageRequest> m_taken;
    bool m_closed = false;
    int m_parked = 0;
    int m_steps = 0;
};

// "R3 P4 H3 O0": each request's operation (render, prefetch, highlight, open
// link) and page, oldest first.
inline QString describe(const QVector<PageRequest>& requests)
{
    QStringList parts;
    for (const PageRequest& request : requests) {
        const char letter = request.operation == PageRequest::RenderPage     ? 'R'
                            : request.operation == PageRequest::PrefetchPage ? 'P'
                            : request.operation == PageRequest::Highlight    ? 'H'
                                                                             : 'O';
        parts << QString(QLatin1Char(letter)) + QString::number(request.page);
    }
    return parts.join(' ');
}
