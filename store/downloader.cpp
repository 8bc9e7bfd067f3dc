#include "downloader.h"

#include "applicationcontext.h"
#include "downloadmanager.h"
#include "jsonvalues.h"
#include "l10n.h"
#include "libraryfile.h"
#include "networkreplywrapper.h"
#include "remoteapi.h"
#include "storeconfig.h"
#include "streamhasher.h"
#include "utils.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QUuid>

#include <cerrno>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace {

int g_pollInterval = Downloader::defaultPollInterval;
int g_pollLimit = Downloader::defaultPollLimit;
std::function<QDateTime()> g_clock;

constexpr qint64 readBufferSize = 2 * 1024 * 1024;

const QString lastModifiedFormat = QStringLiteral("yyyy-MM-ddThh:mm:ss");
const QString logDateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// The level word and the message one blank apart, as on every other line:
// the stream puts that blank between its items itself.
QDebug info()
{
    QDebug stream = qDebug().noquote();
    stream << "INFO:";
    return stream;
}

QDebug error()
{
    QDebug stream = qDebug().noquote();
    stream << "ERROR:";
    return stream;
}

ApplicationContext* context()
{
    return ApplicationContext::instance();
}

// The start of a "bytes first-last/complete" Content-Range and its complete
// length (0 when it is "*"); false when the value has another form.
bool parseContentRange(const QByteArray& value, qint64& first, qint64& complete)
{
    const QByteArray text = value.trimmed();
    if (!text.startsWith("bytes "))
        return false;
    const QByteArray spec = text.mid(6).trimmed();
    const int dash = spec.indexOf('-');
    const int slash = spec.indexOf('/');
    if (dash <= 0 || slash <= dash)
        return false;
    bool ok = false;
    first = spec.left(dash).toLongLong(&ok);
    if (!ok)
        return false;
    const QByteArray total = spec.mid(slash + 1);
    if (total == "*") {
        complete = 0;
        return true;
    }
    complete = total.toLongLong(&ok);
    return ok;
}

// Whether an unsatisfiable-range answer ("bytes */complete") says that the
// file ends exactly where the resume would have begun.
bool completeAt(const QByteArray& contentRange, qint64 from)
{
    const QByteArray text = contentRange.trimmed();
    if (!text.startsWith("bytes */"))
        return false;
    bool ok = false;
    const qint64 complete = text.mid(8).toLongLong(&ok);
    return ok && complete == from;
}

} // namespace

Downloader::Downloader(LibraryFile* file)
    : QObject(file)
    , m_file(file)
    , m_id(QUuid::createUuid().toString())
    , m_localFile(file->fullLocalFileName())
{
    m_pollTimer.setSingleShot(true);
    connect(&m_pollTimer, &QTimer::timeout, this, &Downloader::sendPoll);
    connect(this, &Downloader::downloadedProgress, file, &LibraryFile::onDownloadedProgress);
}

Downloader::~Downloader()
{
    // The file may already be half destroyed (this is its child): only the
    // network and the local file are let go here.
    m_pollTimer.stop();
    dropLinkRequest();
    dropTransfer();
    if (m_localFile.isOpen())
        m_localFile.close();
}

void Downloader::setPollInterval(int milliseconds)
{
    g_pollInterval = milliseconds;
}

void Downloader::setPollLimit(int polls)
{
    g_pollLimit = polls;
}

void Downloader::setClock(std::function<QDateTime()> clock)
{
    g_clock = std::move(clock);
}

QDateTime Downloader::now()
{
    return g_clock ? g_clock() : QDateTime::currentDateTime();
}

QString Downloader::loggableUrl(const QUrl& url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QJsonValue Downloader::loggableReply(const QJsonValue& message) const
{
    QJsonObject object = message.toObject();
    const QJsonValue url = object.value(QLatin1String("download_url"));
    if (!message.isObject() || !url.isString())
        return message;
    object.insert(QStringLiteral("download_url"), loggableUrl(QUrl(url.toString())));
    return object;
}

void Downloader::start()
{
    info() << QStringLiteral("Downloader %1: File downloading started. File: %2").arg(m_id, m_file->serverFileName());
    // One file never has two link chains or two transfers.
    stopActivity();

    // The place is taken now: when the library folder changed since the
    // partial data was written, the file starts again in its new place.
    const QString target = m_file->fullLocalFileName();
    if (m_localFile.fileName() != target) {
        info() << QStringLiteral("Downloader %1: Target changed; downloading from the start. File: %2. Target: %3")
                      .arg(m_id, m_file->serverFileName(), target);
        if (m_file->downloadedSize() > 0 || m_expectedSize > 0)
            QFile::remove(m_localFile.fileName());
        m_localFile.setFileName(target);
        discardWrittenData(false);
    }

    // The address's age counts from its arrival: a link request since, paused
    // or failed, does not make it any younger.
    const bool linkFresh = m_linkTime.isValid() && m_linkTime.secsTo(now()) <= linkLifetime;
    if (m_file->downloadedSize() > 0 && m_downloadUrl.isValid() && linkFresh) {
        m_linkReused = true;
        resume();
    } else {
        requestLink();
    }
}

void Downloader::pause()
{
    info() << QStringLiteral("Downloader %1: File downloading paused. File: %2").arg(m_id, m_file->serverFileName());
    stopActivity();
}

void Downloader::cancel()
{
    m_pollTimer.stop();
    if (m_transfer) {
        info() << QStringLiteral("Downloader %1: File downloading cancelled. File: %2")
                      .arg(m_id, m_file->serverFileName());
        dropTransfer();
    }
    if (m_linkRequest) {
        info() << QStringLiteral("Downloader %1: Download link retrieving cancelled. File: %2.")
                      .arg(m_id, m_file->serverFileName())
               << " Reply: " << m_linkRequest.data();
        dropLinkRequest();
    }
    if (m_localFile.isOpen())
        m_localFile.close();
    if (m_localFile.exists())
        m_localFile.remove();
    m_expectedSize = 0;
    m_hasher.reset();
    m_id = QUuid::createUuid().toString();
}

void Downloader::stopActivity()
{
    m_pollTimer.stop();
    dropLinkRequest();
    dropTransfer();
    if (m_localFile.isOpen()) {
        m_file->setDownloadedSize(m_localFile.pos());
        m_localFile.close();
    }
    // A resumed transfer hashes the whole file again at its end.
    m_hasher.reset();
}

void Downloader::dropTransfer()
{
    if (!m_transfer)
        return;
    QNetworkReply* reply = m_transfer;
    m_transfer = nullptr;
    // Deaf first: the abort reports nothing to this downloader. Aborted from
    // the event loop, since this may run inside one of the reply's signals.
    disconnect(reply, nullptr, this, nullptr);
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    reply->deleteLater();
}

void Downloader::dropLinkRequest()
{
    if (!m_linkRequest)
        return;
    NetworkReplyWrapper* request = m_linkRequest;
    m_linkRequest = nullptr;
    disconnect(request, nullptr, this, nullptr);
    request->abort();
}

void Downloader::discardWrittenData(bool truncate)
{
    m_file->setDownloadedSize(0);
    m_file->setDlSize(0);
    m_expectedSize = 0;
    m_hasher.reset();
    if (!truncate)
        return;
    if (m_localFile.isOpen())
        m_localFile.resize(0);
    else if (m_localFile.exists())
        QFile::resize(m_localFile.fileName(), 0);
}

void Downloader::fail(const QString& message)
{
    m_file->setErrorMessage(message);
    fail();
}

void Downloader::fail()
{
    stopActivity();
    // Nothing of this downloader is touched after the request: the manager
    // starts other files and runs its signals' handlers inside it.
    if (DownloadManager* manager = context() ? context()->downloadManager() : nullptr)
        manager->addFileInState(m_file, LibraryFile::DownloadError);
    else
        m_file->setStatus(LibraryFile::DownloadError);
}

void Downloader::requestLink()
{
    info() << QStringLiteral("Downloader %1: Download link requested. File: %2").arg(m_id, m_file->serverFileName());
    m_pollCount = 0;
    m_linkReused = false;
    RemoteAPI* api = context() ? context()->remoteAPI() : nullptr;
    if (!api) {
        error() << QStringLiteral("Downloader %1: No store client to ask for a download link. File: %2")
                       .arg(m_id, m_file->serverFileName());
        return;
    }
    NetworkReplyWrapper* request =
        api->requestDownloadLink(m_file->productID(), QByteArray::number(m_file->bundleId()));
    m_linkRequest = request;
    connect(request, &NetworkReplyWrapper::replyFinished, this, &Downloader::onRequestDownloadLinkFinished);
}

void Downloader::onRequestDownloadLinkFinished(bool success, QJsonValue message)
{
    m_linkRequest = nullptr;
    const QString name = m_file->serverFileName();
    if (!success) {
        error() << QStringLiteral("Downloader %1: Download link wasn't received. File: %2. Message: ").arg(m_id, name)
                << loggableReply(message);
        fail(L10n().failedToGetDownloadUrl().arg(name));
        return;
    }
    info() << QStringLiteral("Downloader %1: Download link received. File: %2. Message: ").arg(m_id, name)
           << loggableReply(message);
    const QJsonObject reply = message.toObject();
    const QJsonArray checksums = reply.value(QLatin1String("checksums")).toArray();
    if (!checksums.isEmpty())
        Utils::updateLibraryFileHashes(checksums, m_file);
    // A new task: its address replaces the old one, even when it comes only
    // with a later poll.
    m_downloadUrl = QUrl();
    if (!takeDownloadUrl(reply)) {
        fail(L10n().failedToGetDownloadUrl().arg(name));
        return;
    }
    // Read exactly, also when the store sends it as a number.
    m_fileTaskId = JsonValues::toId(reply.value(QLatin1String("file_tasks_id")));
    const QDateTime lastModified =
        QDateTime::fromString(reply.value(QLatin1String("last_modified")).toString().left(19), lastModifiedFormat);
    if (m_file->downloadedSize() > 0 && m_serverLastModified.isValid() && m_serverLastModified != lastModified) {
        info() << QStringLiteral(
                      "Downloader %1: Will download from the start as Last modified: server: %3 <> current: %4. File: %2")
                      .arg(m_id, name, lastModified.toString(logDateFormat),
                           m_serverLastModified.toString(logDateFormat));
        discardWrittenData(false);
        if (m_localFile.exists())
            m_localFile.remove();
    }
    m_serverLastModified = lastModified;
    evaluateProgress(reply);
}

bool Downloader::takeDownloadUrl(const QJsonObject& reply)
{
    const QString text = reply.value(QLatin1String("download_url")).toString();
    if (text.isEmpty())
        return true;
    const QUrl url(text);
    // The transfer carries no credentials, but it must not reach local files
    // or leave the encrypted road to a host other than the loopback one.
    if (!StoreConfig::isAllowedRemoteUrl(url)) {
        error() << QStringLiteral("Downloader %1: Download link refused: only https, or http on loopback. File: %2. URL: %3")
                       .arg(m_id, m_file->serverFileName(), loggableUrl(url));
        return false;
    }
    if (url != m_downloadUrl) {
        m_downloadUrl = url;
        m_linkTime = now();
    }
    return true;
}

void Downloader::evaluateProgress(const QJsonObject& reply)
{
    if (reply.value(QLatin1String("progress")).toString() == QLatin1String("Complete")) {
        onLinkReady();
        return;
    }
    if (m_pollCount < g_pollLimit) {
        ++m_pollCount;
        info() << QStringLiteral("Downloader %1: Waiting for download link response; attempt: %3. File: %2")
                      .arg(m_id, m_file->serverFileName())
                      .arg(m_pollCount);
        m_pollTimer.start(g_pollInterval);
        return;
    }
    fail(L10n().failedToGetDownloadUrl().arg(m_file->serverFileName()));
}

void Downloader::sendPoll()
{
    if (m_file->status() != LibraryFile::Downloading)
        return;
    RemoteAPI* api = context() ? context()->remoteAPI() : nullptr;
    if (!api)
        return;
    NetworkReplyWrapper* request = api->requestLinkProgress(m_fileTaskId);
    m_linkRequest = request;
    connect(request, &NetworkReplyWrapper::replyFinished, this, &Downloader::onRequestLinkProgressFinished);
}

void Downloader::onRequestLinkProgressFinished(bool success, QJsonValue message)
{
    m_linkRequest = nullptr;
    const QString name = m_file->serverFileName();
    if (!success) {
        error() << QStringLiteral("Downloader %1: Download link progress wasn't received. File: %2. Message: ")
                       .arg(m_id, name)
                << loggableReply(message);
        fail(L10n().failedToGetDownloadUrl().arg(name));
        return;
    }
    info() << QStringLiteral("Downloader %1: Download link progress received. File: %2. Message: ").arg(m_id, name)
           << loggableReply(message);
    const QJsonObject reply = message.toObject();
    const QJsonArray checksums = reply.value(QLatin1String("checksums")).toArray();
    if (!checksums.isEmpty())
        Utils::updateLibraryFileHashes(checksums, m_file);
    // The store may give the address only once the link is ready.
    if (!takeDownloadUrl(reply)) {
        fail(L10n().failedToGetDownloadUrl().arg(name));
        return;
    }
    evaluateProgress(reply);
}

void Downloader::onLinkReady()
{
    if (m_file->status() != LibraryFile::Downloading)
        return;
    if (!m_downloadUrl.isValid() || m_downloadUrl.isEmpty()) {
        error() << QStringLiteral("Downloader %1: The ready link has no download address. File: %2")
                       .arg(m_id, m_file->serverFileName());
        fail(L10n().failedToGetDownloadUrl().arg(m_file->serverFileName()));
        return;
    }
    if (m_file->downloadedSize() > 0) {
        resume();
        return;
    }
    if (m_localFile.exists() && m_localFile.size() > m_file->totalSize())
        m_localFile.remove();
    startTransfer(0);
}

void Downloader::resume()
{
    const qint64 written = m_file->downloadedSize();
    const QFileInfo partial(m_localFile.fileName());
    if (!partial.exists() || partial.size() < written) {
        info() << QStringLiteral("Downloader %1: The partial file is missing or shorter than the data written; "
                                 "downloading from the start. File: %2")
                      .arg(m_id, m_file->serverFileName());
        discardWrittenData(false);
        startTransfer(0);
        return;
    }
    startTransfer(written);
}

void Downloader::startTransfer(qint64 from)
{
    QNetworkRequest request(m_downloadUrl);
    m_requestedFrom = from;
    if (from > 0) {
        const QByteArray range = "bytes=" + QByteArray::number(from) + '-';
        request.setRawHeader("Range", range);
        QDebug stream = info();
        stream << QStringLiteral("Downloader %1: File downloading resumed. File: %2. RangeHeader: ")
                      .arg(m_id, m_file->serverFileName());
        stream.quote() << range;
    }
    download(request);
}

void Downloader::download(QNetworkRequest request)
{
    QNetworkAccessManager* manager = context() ? context()->networkAccessManager() : nullptr;
    if (!manager) {
        fail(L10n().failedToGetDownloadUrl().arg(m_file->serverFileName()));
        return;
    }
    // Byte offsets must be those of the file itself, not of a compressed
    // form; a redirect is a failure; a stalled connection must not hold a
    // download slot for ever.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(NetworkReplyWrapper::transferTimeout());
    m_replyAccepted = false;
    m_lastPerMille = -1;
    QNetworkReply* reply = manager->get(request);
    // Received data waits in the reply only up to this much: a busy GUI
    // thread slows the connection down instead of filling the memory.
    reply->setReadBufferSize(readBufferSize);
    m_transfer = reply;
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    connect(reply, &QNetworkReply::finished, this, &Downloader::proceedDownloadFinished);
    connect(reply, &QNetworkReply::downloadProgress, this, &Downloader::onDownloadProgress);
    connect(reply, &QNetworkReply::readyRead, this, &Downloader::onDownloadReadyRead);
    connect(reply, &QNetworkReply::errorOccurred, this, &Downloader::setError);
}

QString Downloader::transferErrorText(const QNetworkReply* reply) const
{
    if (!reply || reply->error() == QNetworkReply::NoError)
        return L10n().failedToGetDownloadUrl().arg(m_file->serverFileName());
    // The network's texts name the address, query and all.
    QString text = reply->errorString();
    const QString loggable = loggableUrl(m_downloadUrl);
    text.replace(m_downloadUrl.toString(), loggable);
    text.replace(QString::fromLatin1(m_downloadUrl.toEncoded()), loggable);
    return text;
}

void Downloader::setError(QNetworkReply::NetworkError code)
{
    Q_UNUSED(code)
    error() << QStringLiteral("Downloader %1: File downloading error. File: %2. URL: %3")
                   .arg(m_id, m_file->serverFileName(), loggableUrl(m_downloadUrl));
    // The failure is reported once, when the reply has finished.
    m_file->setErrorMessage(transferErrorText(m_transfer));
}

bool Downloader::acceptReply()
{
    if (m_replyAccepted)
        return true;
    const QVariant statusAttribute = m_transfer->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid())
        return false; // no answer yet, or none at all: the reply's end reports it
    const int status = statusAttribute.toInt();
    bool accepted = false;
    if (m_requestedFrom > 0 && status == 206) {
        qint64 first = -1;
        qint64 complete = 0;
        accepted = parseContentRange(m_transfer->rawHeader("Content-Range"), first, complete)
                   && first == m_requestedFrom;
    } else if (status == 200) {
        if (m_requestedFrom > 0) {
            // The server sends the whole file: it is written from its start.
            info() << QStringLiteral("Downloader %1: The server sent the whole file; downloading from the start. "
                                     "File: %2")
                          .arg(m_id, m_file->serverFileName());
            discardWrittenData(false);
            m_requestedFrom = 0;
        }
        accepted = true;
    }
    if (m_requestedFrom > 0 && status == 416 && completeAt(m_transfer->rawHeader("Content-Range"), m_requestedFrom)) {
        // Everything had been written before (the last stop came after the
        // last byte): there is nothing after it, and the file is checked.
        info() << QStringLiteral("Downloader %1: The file was complete on disk; checking it. File: %2")
                      .arg(m_id, m_file->serverFileName());
        dropTransfer();
        if (QFileInfo(m_localFile.fileName()).size() > m_requestedFrom)
            QFile::resize(m_localFile.fileName(), m_requestedFrom);
        m_expectedSize = m_requestedFrom;
        if (m_file->dlSize() == 0)
            m_file->setDlSize(m_requestedFrom);
        finishLocalFile(m_requestedFrom);
        return false;
    }
    const bool linkRefused = status == 401 || status == 403 || status == 404 || status == 410;
    if (!accepted && m_linkReused && linkRefused) {
        // The link was given before: the store may have let it go (a restart
        // forgets its tasks). A new one is asked for once; the data written
        // so far stays for the resume.
        info() << QStringLiteral("Downloader %1: The earlier download link was refused; asking for a new one. "
                                 "File: %2. Status: %3")
                      .arg(m_id, m_file->serverFileName())
                      .arg(status);
        stopActivity();
        m_downloadUrl = QUrl();
        requestLink();
        return false;
    }
    if (!accepted) {
        error() << QStringLiteral("Downloader %1: File downloading refused. File: %2. Status: %3. Range from: %4")
                       .arg(m_id, m_file->serverFileName())
                       .arg(status)
                       .arg(m_requestedFrom);
        // Said with the status: the reply is marked failed only when it
        // finishes, and this may be its first data.
        const QString reason = m_transfer->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        const QString message =
            L10n().fileDownloadingRefused().arg(m_file->serverFileName(), QString::number(status), reason);
        // A resume the server cannot answer starts from byte 0 next time;
        // nothing of this reply reaches the file.
        if (m_requestedFrom > 0)
            discardWrittenData(false);
        fail(message);
        return false;
    }
    m_replyAccepted = true;
    return prepareLocalFile();
}

bool Downloader::prepareLocalFile()
{
    if (m_localFile.isOpen())
        return true;
    const qint64 from = m_requestedFrom;
    const QVariant lengthHeader = m_transfer->header(QNetworkRequest::ContentLengthHeader);
    const qint64 length = lengthHeader.isValid() ? lengthHeader.toLongLong() : -1;
    qint64 expected = 0;
    if (from > 0) {
        qint64 first = -1;
        qint64 complete = 0;
        parseContentRange(m_transfer->rawHeader("Content-Range"), first, complete);
        expected = complete > 0 ? complete : (length >= 0 ? from + length : 0);
    } else {
        expected = length >= 0 ? length : 0;
    }
    m_expectedSize = expected;
    if (m_file->dlSize() == 0 && expected > 0)
        m_file->setDlSize(expected);

    const QString name = m_file->serverFileName();
    if (!m_localFile.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        const QFileInfo folder(m_file->localDir());
        QString message;
        if (folder.isDir() && folder.isWritable())
            message = L10n().cannotCreateFileInDirectory().arg(QFileInfo(m_file->fullServerFileName()).path(), name);
        else if (folder.isDir())
            message = L10n().doNotHavePermissionsToWriteToDirectory().arg(m_file->localDir(), name);
        else
            message = L10n().downloadDirectoryDoesNotExist().arg(m_file->localDir(), name);
        reportFileError(message, m_localFile.errorString());
        return false;
    }
    if (from == 0) {
        // A fresh file takes its full size before the first byte (a stale
        // longer file is cut to it); with no size announced it starts empty
        // and the checksum alone judges it.
        if (!m_localFile.resize(expected)) {
            reportFileError(L10n().fileAllocationError().arg(name), m_localFile.errorString());
            return false;
        }
        if (!allocate(expected)) {
            reportFileError(L10n().fileAllocationError().arg(name), qt_error_string(errno));
            return false;
        }
        m_hasher = std::make_unique<StreamHasher>();
    } else if (!m_localFile.seek(from)) {
        reportFileError(L10n().unknownFileError().arg(name), m_localFile.errorString());
        return false;
    }
    return true;
}

bool Downloader::allocate(qint64 size)
{
#ifdef Q_OS_LINUX
    // Reserve the blocks now, so that a full disk shows before the transfer;
    // a file system that cannot reserve keeps the file sparse.
    if (size > 0 && ::fallocate(m_localFile.handle(), 0, 0, size) != 0 && (errno == ENOSPC || errno == EFBIG))
        return false;
#else
    Q_UNUSED(size)
#endif
    return true;
}

void Downloader::reportFileError(const QString& message, const QString& systemError)
{
    error() << QStringLiteral("Downloader %1: Error writing to file. File: %2. Error: %3")
                   .arg(m_id, m_localFile.fileName(), systemError);
    m_file->setErrorMessage(message);
    // Whatever is on disk now cannot be resumed from.
    discardWrittenData(false);
    cancel();
    fail();
}

bool Downloader::placeStillThere(bool force)
{
    if (!force && m_placeChecked.isValid() && m_placeChecked.elapsed() < placeCheckInterval)
        return true;
    m_placeChecked.start();
    const QString path = m_localFile.fileName();
    if (QFileInfo::exists(path))
        return true;
    // Writing on would fill a file that nobody can reach any more, and the
    // check at the end would only say that the hash does not match.
    const QString name = m_file->serverFileName();
    const QString libraryFolder = m_file->localDir();
    const QString fileFolder = QFileInfo(path).path();
    QString message;
    if (!QFileInfo(libraryFolder).isDir())
        message = L10n().downloadDirectoryDoesNotExist().arg(libraryFolder, name);
    else if (!QFileInfo(fileFolder).isDir())
        message = L10n().downloadDirectoryDoesNotExist().arg(fileFolder, name);
    else
        message = L10n().unknownFileError().arg(name);
    error() << QStringLiteral("Downloader %1: The file is gone from its place. File: %2. Path: %3")
                   .arg(m_id, name, path);
    if (m_localFile.isOpen())
        m_localFile.close();
    discardWrittenData(false);
    fail(message);
    return false;
}

bool Downloader::writeAvailable()
{
    if (!placeStillThere())
        return false;
    while (m_transfer->bytesAvailable() > 0) {
        // The reply's own pieces, handed on to the hasher without a copy.
        const QByteArray piece = m_transfer->read(m_transfer->bytesAvailable());
        if (piece.isEmpty())
            break;
        const qint64 at = m_localFile.pos();
        if (m_localFile.write(piece) != piece.size()) {
            const QString name = m_file->serverFileName();
            const QString message = m_localFile.error() == QFileDevice::ResourceError
                                        ? L10n().fileAllocationError().arg(name)
                                        : L10n().unknownFileError().arg(name);
            error() << QStringLiteral("Downloader %1: Error writing to file. File: %2. Error: %3")
                           .arg(m_id, m_localFile.fileName(), m_localFile.errorString());
            // What was written before the failed write stays good for a resume.
            m_localFile.seek(at);
            m_file->setDownloadedSize(at);
            fail(message);
            return false;
        }
        if (m_hasher)
            m_hasher->addData(piece);
    }
    m_file->setDownloadedSize(m_localFile.pos());
    return true;
}

void Downloader::reportProgress(qint64 position)
{
    if (m_expectedSize <= 0)
        return;
    // Whole per mille: the manager sums over every pending file at each report.
    const int perMille = int(position * 1000 / m_expectedSize);
    if (perMille == m_lastPerMille && position != m_expectedSize)
        return;
    m_lastPerMille = perMille;
    emit downloadedProgress(double(position) / double(m_expectedSize));
}

void Downloader::onDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    Q_UNUSED(bytesReceived)
    Q_UNUSED(bytesTotal)
    if (!m_transfer || !acceptReply() || !m_localFile.isOpen())
        return;
    reportProgress(m_localFile.pos());
}

void Downloader::onDownloadReadyRead()
{
    if (!m_transfer || !acceptReply())
        return;
    if (m_localFile.isOpen())
        writeAvailable();
}

void Downloader::proceedDownloadFinished()
{
    QNetworkReply* reply = m_transfer;
    if (!reply)
        return;
    if (!m_replyAccepted && !acceptReply()) {
        if (!m_transfer)
            return; // refused and reported
        // No answer at all (refused connection, time-out, host not found).
        m_transfer = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        fail(transferErrorText(reply));
        return;
    }
    const QString path = m_localFile.fileName();
    info() << QStringLiteral("Downloader %1: File downloaded. File: %2. Size: %3. Pos: %4")
                  .arg(m_id, path)
                  .arg(m_expectedSize)
                  .arg(m_localFile.pos());
    if (m_localFile.isOpen() && !writeAvailable())
        return;
    m_transfer = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    const qint64 position = m_localFile.pos();
    if (m_expectedSize <= 0 && reply->error() == QNetworkReply::NoError) {
        // A reply that announced no size: its end gives it.
        m_expectedSize = position;
        if (m_file->dlSize() == 0)
            m_file->setDlSize(position);
    }
    if (position != m_file->dlSize() && position != m_expectedSize) {
        error() << QStringLiteral("Downloader %1: File downloading WARNING. File: %2. Network reply: %3. Size: %4. Pos: %5")
                       .arg(m_id, path)
                       .arg(int(reply->error()))
                       .arg(m_expectedSize)
                       .arg(position);
    }
    // A connection closed before the announced end may report no error: the
    // bytes received are good and stay for a resume, but the file is not complete.
    const bool cutShort = m_expectedSize > 0 && position < m_expectedSize;
    if (reply->error() != QNetworkReply::NoError || position < 1 || cutShort) {
        error() << QStringLiteral("Downloader %1: File downloading error. File: %2. Network reply: %3. Size: %4. Pos: %5")
                       .arg(m_id, path)
                       .arg(int(reply->error()))
                       .arg(m_expectedSize)
                       .arg(position);
        if (m_file->errorMessage().isEmpty())
            m_file->setErrorMessage(L10n().unknownError());
        fail();
        return;
    }
    finishLocalFile(position);
}

void Downloader::finishLocalFile(qint64 size)
{
    if (!placeStillThere(true))
        return;
    const QString path = m_localFile.fileName();
    m_file->setDownloadedSize(size);
    if (m_localFile.isOpen())
        m_localFile.close();
    const QString hash = computeLocalHash();
    // Reported once the file is closed: a listener may pause or cancel.
    reportProgress(size);
    if (m_file->status() != LibraryFile::Downloading)
        return;
    m_file->setLocalFileName(QFileInfo(path).fileName());
    m_file->setLocalFileHash(hash);
    m_file->setLocalLastModified(QFileInfo(path).lastModified());
    finishVerified();
}

QString Downloader::computeLocalHash()
{
    const QString path = m_localFile.fileName();
    const std::unique_ptr<StreamHasher> hasher = std::move(m_hasher);
    if (hasher && hasher->size() == QFileInfo(path).size())
        return QString::fromLatin1(hasher->result());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

void Downloader::finishVerified()
{
    const QString name = m_file->serverFileName();
    const QString localHash = m_file->localFileHash();
    // An unverified file never counts as downloaded, not even for a moment.
    if (m_file->cryptographicHashesMap().isEmpty()) {
        info() << QStringLiteral("Downloader %1: File's server hash list is empty. File: %2. Hash: local: %3")
                      .arg(m_id, m_file->fullLocalFileName(), localHash);
        // A retry downloads it again from its start.
        discardWrittenData(false);
        fail(L10n().fileHashNotReturnedFromServer().arg(name));
        return;
    }
    if (!Utils::validateCryptographicHash(m_file)) {
        QString message = L10n().downloadErrorHashDoesNotMatch();
        if (message.contains(QLatin1String("%1")))
            message = message.arg(name);
        error() << QStringLiteral("Downloader %1: File's hash doesn't match! File: %2. Hash: local: %3 <> server: %4")
                       .arg(m_id, m_file->fullLocalFileName(), localHash, m_file->hashesMap());
        // The bytes are wrong somewhere: nothing of them stays, whether the
        // download began at byte 0 or resumed, and a retry starts from 0.
        discardWrittenData(false);
        if (m_localFile.isOpen())
            m_localFile.close();
        QFile::remove(m_localFile.fileName());
        fail(message);
        return;
    }
    const QString fullName = m_file->fullLocalFileName();
    const QString hashes = m_file->hashesMap();
    const QString id = m_id;
    m_file->setLastModified(m_serverLastModified);
    if (DownloadManager* manager = context() ? context()->downloadManager() : nullptr)
        manager->addFileInState(m_file, LibraryFile::Downloaded);
    else
        m_file->setStatus(LibraryFile::Downloaded);
    info() << QStringLiteral("Downloader %1: File's hash matches. File: %2. Hash: local: %3; server: %4")
                  .arg(id, fullName, localHash, hashes);
}
