#pragma once

#include <QByteArray>
#include <QImage>
#include <QNetworkReply>
#include <QPointer>
#include <QQuickImageResponse>
#include <QSize>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

// One cover or thumbnail for the image provider "title": read from the disk
// cache when the address's file is there, downloaded and stored otherwise,
// and decoded at the size asked for (the file keeps the whole image). Lives
// on the thread that created it, which must run an event loop; reading and
// decoding run on a pool of their own. Emits finished() once, also when
// cancelled.
class AsyncImageResponse final : public QQuickImageResponse
{
    Q_OBJECT

public:
    // cacheFolder: where the images are kept, one file per address.
    // requestedSize: the size the image is shown at (the image's sourceSize);
    // invalid or empty: the image's own size.
    AsyncImageResponse(const QUrl& address, const QString& cacheFolder, const QSize& requestedSize = QSize());
    ~AsyncImageResponse() override;
    Q_DISABLE_COPY_MOVE(AsyncImageResponse)

    QQuickTextureFactory* textureFactory() const override;
    // The engine no longer wants the image (its item went away): a running
    // download stops, nothing more is read or decoded, and finished() follows.
    void cancel() override;
    // The image found, downloaded or put in place of a missing one.
    QImage image() const { return m_image; }

    // The cache file of the address: one file per whole address (scheme,
    // host, port, path and query; the fragment names no other image), named
    // by a hash so that no address can lead outside the folder. Empty when
    // the folder is not known.
    static QString cachePath(const QString& cacheFolder, const QUrl& address);
    // Removes, once for the folder, the cover files that an earlier version
    // kept there under each address's path: every regular file but the
    // covers of the present naming. Links and what they lead to, and
    // everything outside the folder, stay; so do folders that were not
    // emptied by it. A mark in the folder tells that it was done. Returns
    // how many files went.
    static int removeEarlierCovers(const QString& cacheFolder);
    // The size an image of imageSize is decoded at for requestedSize: the
    // requested size when the image has its proportions; otherwise the
    // smallest size in the image's proportions that covers it, so that a
    // view cropping or fitting the image has every pixel it draws. An image
    // smaller than that keeps its own size (unless enlarge: a drawing).
    static QSize decodedSize(const QSize& imageSize, const QSize& requestedSize, bool enlarge = false);
    // Shown for a cover that cannot be had, at the size asked for.
    static QImage placeholder(const QSize& requestedSize = QSize());

private slots:
    void onReadyRead();
    void onReplyFinished();
    void onReplyError(QNetworkReply::NetworkError error);
    // The pool's result, called by name from its thread.
    void onDecoded(const QImage& image);

private:
    struct Decoding;
    struct DecodeJob;
    struct DecodeQueue;

    void download(const QUrl& address);
    // Reads (the cache file) or takes (downloaded bytes) the image and
    // decodes it on the pool; the result comes back through onDecoded().
    void decodeLater(const QString& file, const QByteArray& downloaded);
    // On a thread of the pool: runs the newest job waiting.
    static void decodeNext();
    static DecodeQueue& decodeQueue();
    void stopDownload();
    void finishLater();

    // The manager of the calling thread, made at its first download and
    // deleted when the thread ends; the responses of the thread are its
    // children, so that none outlives its thread.
    static QNetworkAccessManager* threadNetworkAccessManager();

    QImage m_image;
    QByteArray m_received;
    QPointer<QNetworkReply> m_reply;
    QString m_cachePath; // empty: not read from nor written to the cache
    QSize m_requestedSize;
    std::shared_ptr<Decoding> m_decoding;
    bool m_failed = false;
    bool m_finished = false; // finished() was emitted or is on its way
};
