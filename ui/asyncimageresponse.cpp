#include "asyncimageresponse.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QQuickTextureFactory>
#include <QSaveFile>
#include <QThreadStorage>

AsyncImageResponse::AsyncImageResponse(const QUrl& address, const QString& cacheFolder)
{
    const QString scheme = address.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        // Addresses come from the store's data: nothing else (a local file, a
        // resource) is read through them.
        qDebug().nospace() << "ERROR: " << "AsyncImage: Address refused, not http or https: "
                           << address.toDisplayString();
        m_image = placeholder();
        finishLater();
        return;
    }

    m_cachePath = cachePath(cacheFolder, address);
    if (!m_cachePath.isEmpty() && QFileInfo(m_cachePath).isFile())
        loadFromCache();
    else
        download(address);
}

AsyncImageResponse::~AsyncImageResponse()
{
    // Only when the thread ends with the download still running.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

QQuickTextureFactory* AsyncImageResponse::textureFactory() const
{
    return QQuickTextureFactory::textureFactoryForImage(m_image);
}

QString AsyncImageResponse::cachePath(const QString& cacheFolder, const QUrl& address)
{
    if (cacheFolder.isEmpty())
        return QString();
    const QString path = address.path(QUrl::FullyDecoded);
    // The file system ends a name at a NUL: the file would not be the one checked.
    if (path.contains(QChar(0)))
        return QString();
    const QString folder = QDir::cleanPath(cacheFolder);
    const QString file = QDir::cleanPath(folder + QLatin1Char('/') + path);
    if (!file.startsWith(folder + QLatin1Char('/')) || file.size() == folder.size() + 1)
        return QString();
    return file;
}

QImage AsyncImageResponse::placeholder()
{
    return QImage(QStringLiteral(":/icons/book.svg"));
}

void AsyncImageResponse::loadFromCache()
{
    QFile file(m_cachePath);
    if (file.open(QIODevice::ReadOnly))
        m_image = QImage::fromData(file.readAll());
    else
        m_image = placeholder();
    finishLater();
}

void AsyncImageResponse::download(const QUrl& address)
{
    QNetworkAccessManager* manager = threadNetworkAccessManager();
    setParent(manager);
    m_reply = manager->get(QNetworkRequest(address));
    connect(m_reply, &QNetworkReply::readyRead, this, &AsyncImageResponse::onReadyRead);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &AsyncImageResponse::onReplyError);
    connect(m_reply, &QNetworkReply::finished, this, &AsyncImageResponse::onReplyFinished);
}

void AsyncImageResponse::finishLater()
{
    // Queued, so that the engine has connected to finished() by then.
    QMetaObject::invokeMethod(this, &AsyncImageResponse::finished, Qt::QueuedConnection);
}

void AsyncImageResponse::onReadyRead()
{
    if (m_reply && !m_failed)
        m_received.append(m_reply->readAll());
}

void AsyncImageResponse::onReplyError(QNetworkReply::NetworkError error)
{
    qDebug().nospace() << "ERROR: " << "AsyncImage: Reply error: " << error;
    m_failed = true;
    m_received.clear();
}

void AsyncImageResponse::onReplyFinished()
{
    if (m_reply) {
        if (!m_failed && m_reply->error() == QNetworkReply::NoError)
            m_received.append(m_reply->readAll());
        else
            m_received.clear();
        m_reply->deleteLater();
        m_reply = nullptr;
    }

    const QImage image = m_received.isEmpty() ? QImage() : QImage::fromData(m_received);
    if (image.isNull()) {
        // Nothing stored: the next request tries the network again.
        m_image = placeholder();
    } else {
        m_image = image;
        store();
    }
    m_received.clear();
    emit finished();
}

void AsyncImageResponse::store() const
{
    if (m_cachePath.isEmpty())
        return;
    // Written under a temporary name and renamed when complete: a file at the
    // cache path is always a whole image. A failure leaves the image shown
    // and nothing on disk.
    if (!QDir().mkpath(QFileInfo(m_cachePath).path()))
        return;
    QSaveFile file(m_cachePath);
    // Flushed before the commit: a failed flush inside the commit (a full
    // disk) would still rename an empty file into the cache.
    if (file.open(QIODevice::WriteOnly) && file.write(m_received) == m_received.size() && file.flush())
        file.commit();
}

QNetworkAccessManager* AsyncImageResponse::threadNetworkAccessManager()
{
    // A manager serves the thread it lives on only; the engine of each scene
    // loads its images on a thread of its own.
    static QThreadStorage<QNetworkAccessManager*> managers;
    if (!managers.hasLocalData())
        managers.setLocalData(new QNetworkAccessManager);
    return managers.localData();
}
