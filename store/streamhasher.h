#pragma once

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// The MD5 of data handed over in order, computed on a thread of its own while
// the data is still being written: a download's checksum is ready when its
// last byte is, and hashing never holds up the GUI thread, which writes the
// data. The pieces are shared, not copied.
class StreamHasher final
{
public:
    StreamHasher();
    // Stops the thread; what is still queued is dropped.
    ~StreamHasher();
    StreamHasher(const StreamHasher&) = delete;
    StreamHasher& operator=(const StreamHasher&) = delete;

    // Queues the next piece. Waits while more than the queue limit is
    // pending, so that a slow hash cannot fill the memory.
    void addData(const QByteArray& piece);
    // Bytes handed over so far.
    qint64 size() const { return m_size; }
    // The hash of everything handed over (lower-case hexadecimal), once the
    // queue has been worked off.
    QByteArray result();

    static constexpr qint64 queueLimit = 4 * 1024 * 1024;

private:
    void run();

    qint64 m_size = 0; // GUI thread only

    // Guards the queue, its size, the result and the two flags; one lock, not
    // nested in any other.
    std::mutex m_mutex;
    std::condition_variable m_wake;     // the worker: work or an end
    std::condition_variable m_progress; // the caller: room in the queue, or the result
    std::deque<QByteArray> m_queue;
    qint64 m_queued = 0;
    bool m_finishing = false;
    bool m_stopping = false;
    bool m_done = false;
    QByteArray m_result;
    std::thread m_worker;
};
