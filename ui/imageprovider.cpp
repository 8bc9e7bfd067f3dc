#include "imageprovider.h"

#include "applicationcontext.h"
#include "asyncimageresponse.h"

#include <QUrl>

namespace {

QString contextCacheFolder()
{
    const ApplicationContext* context = ApplicationContext::instance();
    return context ? context->appDataFolder() + QStringLiteral("/cache") : QString();
}

} // namespace

ImageProvider::ImageProvider() : ImageProvider(contextCacheFolder()) {}

ImageProvider::ImageProvider(const QString& cacheFolder) : m_cacheFolder(cacheFolder) {}

QQuickImageResponse* ImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    return new AsyncImageResponse(QUrl(id), m_cacheFolder, requestedSize);
}
