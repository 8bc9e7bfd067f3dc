#pragma once

#include <QByteArray>
#include <QImage>
#include <QNetworkReply>
#include <QPointer>
#include <QQuickImageResponse>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

// One cover or thumbnail for the image provider "title": read from the disk
// cache when the address's file is there, downloaded and stored otherwise.
// Lives on the thread that created it, which must run an event loop; emits
// finished() once.
class AsyncImageResponse final : public QQuickImageResponse
{
    Q_OBJECT

public:
    // cacheFolder: where the images are kept, one file per address path.
    AsyncImageResponse(const QUrl& address, const QString& cacheFolder);
    ~AsyncImageResponse() override;
    Q_DISABLE_COPY_MOVE(AsyncImageResponse)

    QQuickTextureFactory* textureFactory() const override;
    // The image found, downloaded or put in place of a missing one.
    QImage image() const { return m_image; }

    // The cache file of the address: the folder followed by the address's
    // fully decoded path. Empty when that path, once its "." and ".."
    // segments are resolved, would not name a file inside the folder.
    static QString cachePath(const QString& cacheFolder, const QUrl& address);
    // Shown for a cover that cannot be had.
    static QImage placeholder();

private slots:
    void onReadyRead();
    void onReplyFinished();
    void onReplyError(QNetworkReply::NetworkError error);

private:
    void loadFromCache();
    void download(const QUrl& address);
    void finishLater();
    void store() const;

    // The manager of the calling thread, made at its first download and
    // deleted when the thread ends; the responses of the thread are its
    // children, so that none outlives its thread.
    static QNetworkAccessManager* threadNetworkAccessManager();

    QImage m_image;
    QByteArray m_received;
    QPointer<QNetworkReply> m_reply;
    QString m_cachePath; // empty: not read from nor written to the cache
    bool m_failed = false;
};
