/*
 * Keeps rendered images in a hash and a separate list of ids in storing order, so the front of the
 * list is always the next image evicted. The byte total is kept beside them and adjusted on every
 * insert and removal. Both storing and a change of limits evict from the front.
 */
#include "pagescache.h"

#include "qpdfiumpage.h"

#include <algorithm>

void PagesCache::emplace(const QString& id, const QPdfiumPage& page, double scale)
{
    store(id, page.image(scale));
}

void PagesCache::store(const QString& id, const QImage& image)
{
    // A re-stored id first gives back its old bytes, so makeRoom weighs only the new image.
    if (m_order.removeOne(id))
        m_bytes -= m_images.take(id).sizeInBytes();
    makeRoom(image.sizeInBytes());
    m_order.append(id);
    m_images.insert(id, image);
    m_bytes += image.sizeInBytes();
}

void PagesCache::makeRoom(qint64 incomingBytes)
{
    while (m_order.size() >= countLimit())
        evictOldest();
    // Stops once floor-1 images remain, so that with the incoming one the floor holds even over
    // the byte limit; with floor 3, two old images stay however large they are.
    while (!m_order.isEmpty() && m_order.size() >= m_floor && m_bytes + incomingBytes > m_byteLimit)
        evictOldest();
}

void PagesCache::evictOldest()
{
    m_bytes -= m_images.take(m_order.takeFirst()).sizeInBytes();
}

void PagesCache::setLimits(qint64 byteLimit, int floor)
{
    m_byteLimit = std::max<qint64>(0, byteLimit);
    m_floor = std::max(1, floor);
    // No image is coming here, so these loops stop at a full countLimit and a full floor, one more
    // than makeRoom leaves.
    while (m_order.size() > countLimit())
        evictOldest();
    while (m_order.size() > m_floor && m_bytes > m_byteLimit)
        evictOldest();
}

qint64 PagesCache::byteLimit() const
{
    return m_byteLimit;
}

int PagesCache::floor() const
{
    return m_floor;
}

int PagesCache::countLimit() const
{
    return std::max(Capacity, m_floor);
}

bool PagesCache::contains(const QString& id) const
{
    return m_images.contains(id);
}

QImage PagesCache::image(const QString& id) const
{
    return m_images.value(id);
}

QList<QString> PagesCache::ids() const
{
    return m_order;
}

int PagesCache::size() const
{
    return m_order.size();
}

qint64 PagesCache::bytes() const
{
    return m_bytes;
}

void PagesCache::clear()
{
    m_images.clear();
    m_order.clear();
    m_bytes = 0;
}
