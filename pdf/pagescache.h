#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

class QPdfiumPage;

// The rendered page images of the active book, by page id; the oldest stored
// goes first. Bounded in count (Capacity) and in bytes, but never below the
// floor, the number of images the scene needs at once (the visible pages and
// the prefetched next one): evicting below it would render the visible pages
// over and over. Guarded by its owner's page-cache lock.
class PagesCache
{
public:
    static constexpr int Capacity = 21;
    static constexpr qint64 DefaultByteLimit = 384LL * 1024 * 1024;

    // Renders the page at scale and stores it under id.
    void emplace(const QString& id, const QPdfiumPage& page, double scale);
    // Stores an image rendered already, so the lock need not be held while
    // rendering. An id stored again moves to the newest place.
    void store(const QString& id, const QImage& image);

    // byteLimit: the images' bytes together; floor: the fewest images kept
    // whatever their size. The count bound is max(Capacity, floor). Evicts
    // at once what no longer fits.
    void setLimits(qint64 byteLimit, int floor);
    qint64 byteLimit() const;
    int floor() const;
    int countLimit() const;

    bool contains(const QString& id) const;
    QImage image(const QString& id) const;
    QList<QString> ids() const;
    int size() const;
    qint64 bytes() const;
    void clear();

private:
    void evictOldest();
    // Evicts the oldest until one more image of incomingBytes fits.
    void makeRoom(qint64 incomingBytes);

    QHash<QString, QImage> m_images;
    QList<QString> m_order;
    qint64 m_bytes = 0;
    qint64 m_byteLimit = DefaultByteLimit;
    int m_floor = 1;
};
