#include "pagescache.h"

#include "qpdfiumpage.h"

void PagesCache::emplace(const QString& id, const QPdfiumPage& page, double scale)
{
    store(id, page.image(scale));
}

void PagesCache::store(const QString& id, const QImage& image)
{
    m_order.removeOne(id);
    while (m_order.size() >= Capacity)
        m_images.remove(m_order.takeFirst());
    m_order.append(id);
    m_images.insert(id, image);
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

void PagesCache::clear()
{
    m_images.clear();
    m_order.clear();
}
