#pragma once

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class QCryptographicHash;

// The MD5 of data handed over in order, computed while the data is still
// being written: a download's checksum is ready when its last byte is. The
// first bytes are hashed at once on the caller's thread, so that a small
// file needs no thread of its own; beyond them the hashing moves to a thread
// of its own and never holds up the GUI thread, which writes the data. The
// pieces are shared, not copied.
class StreamHasher final
{
public:
    StreamHasher();
    // Stops the thread; what is still queued is dropped.
    ~StreamHasher();
    StreamHasher(const StreamHasher&) = delete;
    StreamHasher& operator=(const StreamHasher&) = delete;

    // Hashes or queues the next piece. Waits while more than the queue limit
    // is pending, so that a slow hash cannot fill the memory.
    void addData(const QByteArray& piece);
    // Bytes handed over so far.
    qint64 size() const { return m_size; }
    // The hash of everything handed over (lower-case hexadecimal), once the
    // queue has been worked off.
    QByteArray result();

    // Hashed on the caller's thread: a few hundred microseconds at most.
    static constexpr qint64 inlineLimit = 256 * 1024;
    static constexpr qint64 queueLimit = 4 * 1024 * 1024;

    // Whether the hashing has moved to its own thread (for tests).
    bool threaded() const { return m_worker.joinable(); }

private:
    void run();

    qint64 m_size = 0; // caller's thread only
    // The caller's until the thread starts, then the thread's.
    std::unique_ptr<QCryptographicHash> m_hash;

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
