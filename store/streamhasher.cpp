/*
 * Computes an MD5 over pieces handed in order, hashing them on the caller's thread until the
 * running total passes inlineLimit. At that point a worker thread starts, and later pieces reach
 * it through a mutex-guarded queue. result() sets m_finishing and waits until the worker has
 * drained the queue and published m_result. The destructor sets m_stopping and joins, so anything
 * still queued is dropped.
 */
#include "streamhasher.h"

#include <QCryptographicHash>

StreamHasher::StreamHasher()
    : m_hash(std::make_unique<QCryptographicHash>(QCryptographicHash::Md5))
{
}

StreamHasher::~StreamHasher()
{
    if (!m_worker.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_worker.join();
}

void StreamHasher::addData(const QByteArray& piece)
{
    if (piece.isEmpty())
        return;
    m_size += piece.size();
    if (!m_worker.joinable()) {
        // Example: pieces of 200 KiB and then 100 KiB. The second brings m_size to 300 KiB, past
        // the 256 KiB limit, so it goes to the new worker, which continues the hash already
        // holding the first 200 KiB.
        if (m_size <= inlineLimit) {
            m_hash->addData(piece);
            return;
        }
        m_worker = std::thread([this] { run(); });
    }
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Waits only while more than queueLimit bytes are queued, so the queue can exceed the
        // limit by one piece.
        m_progress.wait(lock, [this] { return m_queued <= queueLimit; });
        m_queue.push_back(piece);
        m_queued += piece.size();
    }
    m_wake.notify_one();
}

QByteArray StreamHasher::result()
{
    if (!m_worker.joinable())
        return m_hash->result().toHex();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finishing = true;
    m_wake.notify_one();
    m_progress.wait(lock, [this] { return m_done; });
    return m_result;
}

void StreamHasher::run()
{
    QCryptographicHash& hash = *m_hash;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_finishing || !m_queue.empty(); });
        if (m_stopping)
            return;
        if (m_queue.empty()) {
            // Finishing, and everything is hashed.
            m_result = hash.result().toHex();
            m_done = true;
            m_progress.notify_all();
            return;
        }
        const QByteArray piece = std::move(m_queue.front());
        m_queue.pop_front();
        // Unlocked while hashing, so that addData can queue the next piece meanwhile.
        lock.unlock();
        hash.addData(piece);
        lock.lock();
        m_queued -= piece.size();
        m_progress.notify_all();
    }
}
