#pragma once

#include <QQuickAsyncImageProvider>
#include <QString>

// The image provider "title": a scene asks for "image://title/" followed by
// an image's web address and gets the image from the disk cache under the
// application-data folder, or downloaded into it. The QML engine owns it and
// calls it on its image-loading thread; it cancels the requests of items that
// went away, which stops their downloads.
class ImageProvider final : public QQuickAsyncImageProvider
{
public:
    // The cache folder under the application context's data folder; to be
    // made on the GUI thread, where the context may be asked. The cover files
    // an earlier version kept there are removed in the background, once
    // (AsyncImageResponse::removeEarlierCovers()).
    ImageProvider();
    explicit ImageProvider(const QString& cacheFolder);

    // The image comes decoded at the requested size (the image's sourceSize),
    // see AsyncImageResponse::decodedSize(); the disk keeps the whole image.
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    QString cacheFolder() const { return m_cacheFolder; }

private:
    const QString m_cacheFolder;
};
