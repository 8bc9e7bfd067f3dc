#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

class QPdfiumPage;

// The rendered page images of the active book, by page id, at most Capacity
// of them; the oldest stored goes first. Guarded by its owner's page-cache
// lock.
class PagesCache
{
public:
    static constexpr int Capacity = 21;

    // Renders the page at scale and stores it under id.
    void emplace(const QString& id, const QPdfiumPage& page, double scale);
    // Stores an image rendered already, so the lock need not be held while
    // rendering. An id stored again moves to the newest place.
    void store(const QString& id, const QImage& image);

    bool contains(const QString& id) const;
    QImage image(const QString& id) const;
    QList<QString> ids() const;
    int size() const;
    void clear();

private:
    QHash<QString, QImage> m_images;
    QList<QString> m_order;
};
