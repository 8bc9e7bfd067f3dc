/*
 * Turns each image request into an AsyncImageResponse that works on one cache folder, fixed when
 * the provider is made; the default constructor takes that folder from the application context and
 * clears earlier covers in the thread pool.
 */
#include "imageprovider.h"

#include "applicationcontext.h"
#include "asyncimageresponse.h"

#include <QThreadPool>
#include <QUrl>

namespace {

QString contextCacheFolder()
{
    const ApplicationContext* context = ApplicationContext::instance();
    // Without an application context the folder stays empty.
    return context ? context->appDataFolder() + QStringLiteral("/cache") : QString();
}

} // namespace

ImageProvider::ImageProvider() : ImageProvider(contextCacheFolder())
{
    // Off the GUI thread: the earlier naming may have left thousands of files.
    QThreadPool::globalInstance()->start([folder = m_cacheFolder] { AsyncImageResponse::removeEarlierCovers(folder); });
}

ImageProvider::ImageProvider(const QString& cacheFolder) : m_cacheFolder(cacheFolder) {}

QQuickImageResponse* ImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    return new AsyncImageResponse(QUrl(id), m_cacheFolder, requestedSize);
}
