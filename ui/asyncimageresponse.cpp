#include "asyncimageresponse.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QQuickTextureFactory>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QThreadStorage>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

// What a decoding on the pool shares with its response, which may be
// cancelled and deleted before the decoding ends.
struct AsyncImageResponse::Decoding
{
    // Guards response: the response clears it when it goes, and the pool
    // hands its result over only while holding the lock. No other lock is
    // taken while it is held. (A standard mutex: the thread sanitizer sees it.)
    std::mutex mutex;
    AsyncImageResponse* response = nullptr;
    std::atomic<bool> cancelled{false};
};

// One image to read or decode on the pool.
struct AsyncImageResponse::DecodeJob
{
    std::shared_ptr<Decoding> decoding;
    QString file;          // the cache file to read; empty: the downloaded bytes
    QByteArray downloaded; // empty with no file: the placeholder
    QSize requestedSize;
    QString storeAt; // where downloaded bytes go once they prove to be an image
};

// The jobs waiting for the pool. Handed over under a standard mutex rather
// than in the pool's own closures, so that the thread sanitizer sees it.
struct AsyncImageResponse::DecodeQueue
{
    // At exit, after the pool has ended: the pool's last use of the jobs is
    // ordered before their end through the lock, where the sanitizer sees it.
    ~DecodeQueue() { const std::lock_guard<std::mutex> lock(mutex); }

    std::mutex mutex; // guards jobs; no other lock is taken while it is held
    std::vector<DecodeJob> jobs;
};

namespace {

// The cache folder's own names: the covers' folder, and the mark that the
// files of the earlier naming are gone.
const QLatin1String CoversFolder("covers");
const QLatin1String EarlierCoversRemovedMark(".earlier-covers-removed");

// A cover of the present naming (the address's hash), or the temporary file
// that one is written to before it takes its name.
bool isPresentCoverName(const QString& name)
{
    static const QRegularExpression present(QStringLiteral("^[0-9a-f]{64}(\\.[A-Za-z0-9]{6})?$"));
    return present.match(name).hasMatch();
}

// Reading and decoding for the image threads of every engine: a few threads,
// so that the covers of a screen decode side by side without taking every core.
class DecoderPool : public QThreadPool
{
public:
    DecoderPool() { setMaxThreadCount(qBound(2, QThread::idealThreadCount() / 2, 4)); }
};
Q_GLOBAL_STATIC(DecoderPool, decoderPool)

QImage readImage(QIODevice* device, const QSize& requestedSize, bool enlarge)
{
    QImageReader reader(device);
    const QSize size = reader.size();
    if (size.isValid()) {
        const QSize decoded = AsyncImageResponse::decodedSize(size, requestedSize, enlarge);
        if (decoded != size)
            reader.setScaledSize(decoded);
    }
    return reader.read();
}

// Written under a temporary name and renamed when complete: a file at the
// cache path is always a whole image. A failure leaves nothing on disk.
void store(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).path()))
        return;
    QSaveFile file(path);
    // Flushed before the commit: a failed flush inside the commit (a full
    // disk) would still rename an empty file into the cache.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush())
        file.commit();
}

} // namespace

AsyncImageResponse::AsyncImageResponse(const QUrl& address, const QString& cacheFolder, const QSize& requestedSize)
    : m_requestedSize(requestedSize), m_decoding(std::make_shared<Decoding>())
{
    m_decoding->response = this;
    const QString scheme = address.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        // Addresses come from the store's data: nothing else (a local file, a
        // resource) is read through them.
        qDebug().nospace() << "ERROR: " << "AsyncImage: Address refused, not http or https: "
                           << address.toDisplayString();
        decodeLater(QString(), QByteArray());
        return;
    }

    m_cachePath = cachePath(cacheFolder, address);
    if (!m_cachePath.isEmpty() && QFileInfo(m_cachePath).isFile())
        decodeLater(m_cachePath, QByteArray());
    else
        download(address);
}

AsyncImageResponse::~AsyncImageResponse()
{
    {
        const std::lock_guard<std::mutex> lock(m_decoding->mutex);
        m_decoding->response = nullptr;
    }
    m_decoding->cancelled = true;
    // Only when the thread ends with the download still running.
    stopDownload();
}

QQuickTextureFactory* AsyncImageResponse::textureFactory() const
{
    return QQuickTextureFactory::textureFactoryForImage(m_image);
}

void AsyncImageResponse::cancel()
{
    m_decoding->cancelled = true;
    stopDownload();
    // The engine deletes a response only once it has finished.
    if (!m_finished)
        finishLater();
}

QString AsyncImageResponse::cachePath(const QString& cacheFolder, const QUrl& address)
{
    if (cacheFolder.isEmpty() || !address.isValid())
        return QString();
    QUrl key = address.adjusted(QUrl::RemoveFragment);
    // "http://host:80/a" and "http://host/a" are one image.
    const int defaultPort = key.scheme() == QLatin1String("https") ? 443 : 80;
    if (key.port() == defaultPort)
        key.setPort(-1);
    const QByteArray name = QCryptographicHash::hash(key.toEncoded(), QCryptographicHash::Sha256).toHex();
    return QDir::cleanPath(cacheFolder) + QLatin1Char('/') + CoversFolder + QLatin1Char('/')
           + QString::fromLatin1(name);
}

int AsyncImageResponse::removeEarlierCovers(const QString& cacheFolder)
{
    if (cacheFolder.isEmpty())
        return 0;
    const QDir cache(QDir::cleanPath(cacheFolder));
    const QString mark = cache.filePath(EarlierCoversRemovedMark);
    if (!cache.exists() || QFileInfo::exists(mark))
        return 0;

    // The earlier naming put each image at its address's path under the
    // folder, in folders of that path: every regular file there but the
    // present covers is one of its images.
    const QString coversFolder = cache.filePath(CoversFolder);
    int removed = 0;
    int kept = 0;
    QSet<QString> emptied;
    QDirIterator files(cache.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QFileInfo file = files.fileInfo();
        if (file.isSymLink() || !file.isFile() || path == mark
            || (file.path() == coversFolder && isPresentCoverName(file.fileName())))
            continue;
        if (QFile::remove(path)) {
            ++removed;
            emptied.insert(file.path());
        } else {
            ++kept;
        }
    }
    // The folders that held them, deepest first, as far as they are empty
    // now; the cache folder and the covers' folder stay.
    QStringList folders;
    for (QString folder : qAsConst(emptied)) {
        while (folder.startsWith(cache.path() + QLatin1Char('/')) && !folders.contains(folder)) {
            folders.append(folder);
            folder = QFileInfo(folder).path();
        }
    }
    std::sort(folders.begin(), folders.end(),
              [](const QString& one, const QString& other) { return one.size() > other.size(); });
    for (const QString& folder : qAsConst(folders)) {
        if (folder != coversFolder)
            QDir().rmdir(folder);
    }

    QFile done(mark);
    done.open(QIODevice::WriteOnly);
    if (removed > 0)
        qDebug().nospace() << "INFO: " << "AsyncImage: Removed " << removed << " cover files of the earlier naming";
    if (kept > 0)
        qDebug().nospace() << "ERROR: " << "AsyncImage: Could not remove " << kept
                           << " cover files of the earlier naming";
    return removed;
}

QSize AsyncImageResponse::decodedSize(const QSize& imageSize, const QSize& requestedSize, bool enlarge)
{
    const int width = qMax(0, requestedSize.width());
    const int height = qMax(0, requestedSize.height());
    if (imageSize.isEmpty() || (width == 0 && height == 0))
        return imageSize;
    const double byWidth = double(width) / imageSize.width();
    const double byHeight = double(height) / imageSize.height();
    const double scale = qMax(byWidth, byHeight);
    if (scale == 1.0 || (scale > 1.0 && !enlarge))
        return imageSize;
    QSize size(qMax(1, qRound(imageSize.width() * scale)), qMax(1, qRound(imageSize.height() * scale)));
    // The side the scale came from has exactly the size asked for.
    if (byWidth >= byHeight)
        size.setWidth(width);
    else
        size.setHeight(height);
    return size;
}

QImage AsyncImageResponse::placeholder(const QSize& requestedSize)
{
    QFile icon(QStringLiteral(":/icons/book.svg"));
    if (!icon.open(QIODevice::ReadOnly))
        return QImage();
    return readImage(&icon, requestedSize, true);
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

void AsyncImageResponse::decodeLater(const QString& file, const QByteArray& downloaded)
{
    DecodeJob job;
    job.decoding = m_decoding;
    job.file = file;
    job.downloaded = downloaded;
    job.requestedSize = m_requestedSize;
    job.storeAt = file.isEmpty() ? m_cachePath : QString();
    {
        const std::lock_guard<std::mutex> lock(decodeQueue().mutex);
        decodeQueue().jobs.push_back(std::move(job));
    }
    decoderPool()->start(&AsyncImageResponse::decodeNext);
}

AsyncImageResponse::DecodeQueue& AsyncImageResponse::decodeQueue()
{
    static DecodeQueue queue;
    return queue;
}

void AsyncImageResponse::decodeNext()
{
    DecodeJob job;
    {
        // The newest first: in a fast scroll, the tiles in view asked last.
        const std::lock_guard<std::mutex> lock(decodeQueue().mutex);
        if (decodeQueue().jobs.empty())
            return;
        job = std::move(decodeQueue().jobs.back());
        decodeQueue().jobs.pop_back();
    }
    // A tile scrolled away before its turn costs nothing more.
    if (job.decoding->cancelled)
        return;
    QImage image;
    if (!job.file.isEmpty()) {
        QFile input(job.file);
        image = input.open(QIODevice::ReadOnly) ? readImage(&input, job.requestedSize, false)
                                                : placeholder(job.requestedSize);
    } else {
        if (!job.downloaded.isEmpty()) {
            QBuffer buffer;
            buffer.setData(job.downloaded);
            buffer.open(QIODevice::ReadOnly);
            image = readImage(&buffer, job.requestedSize, false);
        }
        if (image.isNull())
            image = placeholder(job.requestedSize); // nothing stored: the next request tries the network again
        else
            store(job.storeAt, job.downloaded);
    }
    // By name: the image travels as the queued call's argument.
    const std::lock_guard<std::mutex> lock(job.decoding->mutex);
    if (job.decoding->response)
        QMetaObject::invokeMethod(job.decoding->response, "onDecoded", Qt::QueuedConnection, Q_ARG(QImage, image));
}

void AsyncImageResponse::onDecoded(const QImage& image)
{
    if (m_finished)
        return;
    m_image = image;
    m_finished = true;
    emit finished();
}

void AsyncImageResponse::stopDownload()
{
    m_received.clear();
    if (!m_reply)
        return;
    m_reply->disconnect(this);
    m_reply->abort();
    m_reply->deleteLater();
    m_reply = nullptr;
}

void AsyncImageResponse::finishLater()
{
    m_finished = true;
    // Queued, so that the engine has connected to finished() by then and is
    // not in the middle of cancelling.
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
    QByteArray received;
    if (m_reply) {
        if (!m_failed && m_reply->error() == QNetworkReply::NoError)
            received = m_received + m_reply->readAll();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_received.clear();
    decodeLater(QString(), received);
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
