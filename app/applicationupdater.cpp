#include "applicationupdater.h"

#include "applicationcontext.h"
#include "contentdecoder.h"
#include "l10n.h"
#include "logger.h"
#include "storeconfig.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QVector>

namespace {

// More hops than any sound server setup needs; a loop ends here.
constexpr int MaxRedirects = 10;

// What the network layer holds of the update information before it is read.
constexpr qint64 InformationReadBufferSize = 64 * 1024;
// And of the installer before it is written.
constexpr qint64 InstallerReadBufferSize = 1024 * 1024;

#ifdef Q_OS_MACOS
const QLatin1String InstallerExtension(".dmg");
// The opened disk image replaces the running program.
constexpr bool QuitAfterLaunch = true;
#else
const QLatin1String InstallerExtension(".deb");
// The system's opener reports success whether or not anything handles the
// package: the program goes on and says where the installer is.
constexpr bool QuitAfterLaunch = false;
#endif

// The ar archive's header and its first member's header: enough to tell a
// Debian package from whatever else a server may answer with.
constexpr int InstallerHeadSize = 8 + 60;

// Whether the installer's first bytes are those of a Debian package: an ar
// archive whose first member is "debian-binary". An error page that a
// server answers with "200 OK" is none, and must not reach the system's
// opener under the installer's name.
bool isInstallerHead(const QByteArray& head)
{
#ifdef Q_OS_MACOS
    // A disk image is known by its last bytes, not its first; the system's
    // opener refuses anything else.
    Q_UNUSED(head)
    return true;
#else
    if (head.size() < InstallerHeadSize || !head.startsWith("!<arch>\n"))
        return false;
    // The name field is padded with blanks; GNU ar ends a name with "/".
    QByteArray name = head.mid(8, 16);
    while (name.endsWith(' '))
        name.chop(1);
    if (name.endsWith('/'))
        name.chop(1);
    return name == "debian-binary" && head.mid(66, 2) == "`\n";
#endif
}

bool isHttpStatusOk(int status)
{
    return status >= 200 && status <= 299;
}

int httpStatus(QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QNetworkRequest request(const QUrl& url)
{
    QNetworkRequest request(url);
    // Every hop is checked here before it is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

// An address as the log may show it: a signed download link carries its
// credential in the query, a configured one may carry a user and password.
QString loggable(const QUrl& url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// The update information as the log may show it: its installer address
// (the third line) without what may carry a credential, and all of it cut
// as every reply in the log is.
QByteArray loggableInformation(const QByteArray& body)
{
    const int second = body.indexOf('\n');
    const int third = second < 0 ? -1 : body.indexOf('\n', second + 1);
    if (third < 0)
        return Logger::loggableText(body);
    const int end = body.indexOf('\n', third + 1);
    QByteArray line = body.mid(third + 1, end < 0 ? -1 : end - third - 1);
    const bool cr = line.endsWith('\r');
    const QUrl url(QString::fromUtf8(line.trimmed()));
    if (url.isValid() && (url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty()))
        line = loggable(url).toUtf8() + (cr ? "\r" : "");
    return Logger::loggableText(body.left(third + 1) + line + (end < 0 ? QByteArray() : body.mid(end)));
}

// Digits and dots only: the version becomes part of a file name.
bool isVersionText(const QString& version)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,7}$"));
    return pattern.match(version).hasMatch();
}

} // namespace

bool versionUpdatedCheck(const QStringList& current, const QStringList& offered, int from)
{
    for (int i = std::max(0, from); i < current.size(); ++i) {
        const int offeredPart = offered.value(i).toInt(); // not a number or missing: 0
        const int currentPart = current.at(i).toInt();
        if (offeredPart != currentPart)
            return offeredPart > currentPart;
    }
    return false;
}

ApplicationUpdater::ApplicationUpdater(QObject* parent)
    : QObject(parent)
{
}

ApplicationUpdater::~ApplicationUpdater()
{
    stopDownload();
}

void ApplicationUpdater::initializeWithObject(QObject* dialog)
{
    if (m_dialog)
        m_dialog->disconnect(this);
    m_dialog = dialog;
    if (!dialog)
        return;
    // The dialog is a QML item: its signals are reached by signature.
    connect(dialog, SIGNAL(yes()), this, SLOT(onYesClicked()));
    connect(dialog, SIGNAL(no()), this, SLOT(onNoClicked()));
    connect(dialog, SIGNAL(cancel()), this, SLOT(onCancelClicked()));
}

void ApplicationUpdater::setChecking(bool checking)
{
    if (checking == m_checking)
        return;
    m_checking = checking;
    emit checkingChanged();
}

void ApplicationUpdater::setDownloading(bool downloading)
{
    if (downloading == m_downloading)
        return;
    m_downloading = downloading;
    emit downloadingChanged();
}

void ApplicationUpdater::setProgress(int progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    emit progressChanged();
}

void ApplicationUpdater::setFailure(const QString& failure)
{
    if (failure == m_failure)
        return;
    m_failure = failure;
    emit failureChanged();
}

QNetworkAccessManager* ApplicationUpdater::network()
{
    if (ApplicationContext* context = ApplicationContext::instance()) {
        if (QNetworkAccessManager* shared = context->networkAccessManager())
            return shared;
    }
    if (!m_ownNetwork)
        m_ownNetwork = new QNetworkAccessManager(this);
    return m_ownNetwork;
}

void ApplicationUpdater::callDialog(const char* function)
{
    if (m_dialog)
        QMetaObject::invokeMethod(m_dialog, function);
}

// Checking.

void ApplicationUpdater::checkUpdates(bool notifyNoUpdates)
{
    if (m_checking)
        return;
    m_notifyNoUpdates = notifyNoUpdates;
    qDebug().noquote().nospace() << "INFO: " << "ApplicationUpdater: Check updates";

    const QUrl url = StoreConfig::updateUrl();
    setChecking(true);
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        qDebug() << path;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            qDebug().noquote().nospace() << "ERROR: " << "ApplicationUpdater: Cannot read " << path;
            setChecking(false);
            return;
        }
        // One byte more than the bound tells a larger file (or a device
        // without end) without reading the rest of it.
        const QByteArray body = file.read(maxInformationSize + 1);
        if (body.size() > maxInformationSize) {
            refuseInformation(nullptr,
                              QStringLiteral("update information of more than %1 bytes").arg(maxInformationSize));
            return;
        }
        handleInformation(QString::fromUtf8(body));
        return;
    }
    requestInformation(url, 0);
}

void ApplicationUpdater::requestInformation(const QUrl& url, int redirects)
{
    if (!StoreConfig::isAllowedRemoteUrl(url)) {
        qDebug().noquote().nospace() << "ERROR: " << "ApplicationUpdater: Refused address " << loggable(url);
        setChecking(false);
        return;
    }
    m_information.clear();
    m_informationReceived = 0;
    m_informationDecoder.reset();
    QNetworkRequest informationRequest = request(url);
    // Named here, the network layer leaves the body as it comes over the
    // wire: decoded here, it is never unpacked far past the bound, however
    // little of it came.
    informationRequest.setRawHeader("Accept-Encoding", "gzip, deflate");
    QNetworkReply* reply = network()->get(informationRequest);
    // Taken as it comes, the network layer holding only a piece at a time:
    // a reply past the bound is refused before much more of it is read.
    reply->setReadBufferSize(InformationReadBufferSize);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { readInformation(reply); });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { readInformation(reply); });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, url, redirects] { onInformationFinished(reply, url, redirects); });
}

bool ApplicationUpdater::readInformation(QNetworkReply* reply)
{
    const QString tooLarge = QStringLiteral("update information of more than %1 bytes").arg(maxInformationSize);
    // An announced length counts before its bytes come; an encoded body
    // unpacks to more still.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > maxInformationSize) {
        refuseInformation(reply, tooLarge);
        return false;
    }
    // One byte past the bound is enough to know.
    const QByteArray piece = reply->read(maxInformationSize + 1 - m_informationReceived);
    m_informationReceived += piece.size();
    // Only a successful reply's body is update information; another's is
    // counted and dropped.
    if (!piece.isEmpty() && isHttpStatusOk(httpStatus(reply))) {
        if (!m_informationDecoder) {
            m_informationDecoder = std::make_unique<ContentDecoder>();
            const QByteArray encoding = reply->rawHeader("Content-Encoding");
            if (!m_informationDecoder->start(encoding)) {
                refuseInformation(reply, QStringLiteral("update information in the unknown encoding ")
                                             + Logger::loggableText(QString::fromLatin1(encoding)));
                return false;
            }
        }
        if (!m_informationDecoder->decode(piece, m_information, int(maxInformationSize))) {
            refuseInformation(reply, QStringLiteral("update information not decodable after %1 bytes")
                                         .arg(m_informationReceived));
            return false;
        }
    }
    if (m_informationReceived <= maxInformationSize && m_information.size() <= maxInformationSize)
        return true;
    refuseInformation(reply, tooLarge);
    return false;
}

void ApplicationUpdater::refuseInformation(QNetworkReply* reply, const QString& why)
{
    qDebug().noquote().nospace() << "ERROR: " << "ApplicationUpdater: Invalid server response: " << why;
    m_information.clear();
    m_informationDecoder.reset();
    if (reply) {
        // Its finish must not come back here.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    setChecking(false);
}

QUrl ApplicationUpdater::allowedRedirect(const QUrl& from, QNetworkReply* reply, int redirects)
{
    // Taken as given: a relative target is not resolved and fails below.
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    // Judged by the address asked for: an encrypted road is never left.
    const bool downgrade = from.scheme().toLower() == QLatin1String("https")
                           && target.scheme().toLower() != QLatin1String("https");
    if (redirects >= MaxRedirects || downgrade || !StoreConfig::isAllowedRemoteUrl(target)) {
        qDebug().noquote().nospace() << "ERROR: " << "ApplicationUpdater: Redirect not followed: "
                                     << loggable(target);
        return QUrl();
    }
    return target;
}

void ApplicationUpdater::onInformationFinished(QNetworkReply* reply, const QUrl& url, int redirects)
{
    if (!readInformation(reply))
        return;
    reply->deleteLater();
    QByteArray information;
    information.swap(m_information);
    const int status = httpStatus(reply);
    if (status >= 301 && status <= 399 && reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid()) {
        const QUrl target = allowedRedirect(url, reply, redirects);
        if (target.isValid())
            requestInformation(target, redirects + 1);
        else
            setChecking(false);
        return;
    }
    // An error page is no update information, nor is a stream cut short.
    const bool whole = !m_informationDecoder || m_informationDecoder->complete();
    m_informationDecoder.reset();
    if (!whole)
        qDebug().noquote().nospace() << "ERROR: " << "ApplicationUpdater: Update information incomplete";
    const QByteArray body =
        reply->error() == QNetworkReply::NoError && isHttpStatusOk(status) && whole ? information : QByteArray();
    qDebug() << loggableInformation(body);
    handleInformation(QString::fromUtf8(body));
}

void ApplicationUpdater::handleInformation(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    m_version = lines.value(0).trimmed();
    m_releaseDate = QDateTime::fromString(lines.value(1), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    m_installerUrl = QUrl(lines.value(2).trimmed());
    const QString notes = lines.mid(3).join(QLatin1Char('\n')).trimmed();

    // Each line as long as the server made it: cut as the body is.
    qDebug() << "INFO: ApplicationUpdater: Update version:" << Logger::loggableText(m_version);
    qDebug() << "INFO: ApplicationUpdater: Update date:" << m_releaseDate;
    qDebug() << "INFO: ApplicationUpdater: Update download URL:" << Logger::loggableText(loggable(m_installerUrl));

    const QStringList current = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    bool newer = false;
    if (!isVersionText(m_version))
        qDebug().noquote().nospace() << "ERROR: " << "ApplicationUpdater: Not a version: "
                                     << Logger::loggableText(m_version);
    else if (!StoreConfig::isAllowedRemoteUrl(m_installerUrl))
        qDebug().noquote().nospace() << "ERROR: " << "ApplicationUpdater: Refused installer address";
    else
        newer = versionUpdatedCheck(current, m_version.split(QLatin1Char('.')), 0);

    if (newer) {
        qDebug().noquote().nospace() << "INFO: " << "ApplicationUpdater: A newer update avialable";
        // A new offer starts afresh.
        setFailure(QString());
        if (!m_installerPath.isEmpty()) {
            m_installerPath.clear();
            emit installerPathChanged();
        }
        if (m_dialog)
            m_dialog->setProperty("releaseNotes", sanitizedReleaseNotes(notes));
        callDialog("open");
    } else if (m_notifyNoUpdates) {
        qDebug().noquote().nospace() << "INFO: " << "ApplicationUpdater: No updates available";
    }
    setChecking(false);
}

// Updating.

void ApplicationUpdater::onYesClicked()
{
    qDebug().noquote().nospace() << "INFO: " << "ApplicationUpdater: Application update confirmed";
    if (m_downloading)
        return;
    setFailure(QString());
    if (!m_installerPath.isEmpty()) {
        m_installerPath.clear();
        emit installerPathChanged();
    }
    dropInstaller();
    if (!isVersionText(m_version) || !StoreConfig::isAllowedRemoteUrl(m_installerUrl)) {
        setFailure(L10n().unknownError());
        return;
    }

    // A unique name in the downloads folder, reserved now; the content
    // replaces the empty file in one step once it is complete.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QDir().mkpath(folder);
    QTemporaryFile reserved(folder + QLatin1Char('/') + QCoreApplication::applicationName() + QLatin1Char('_')
                            + m_version + QStringLiteral("_XXXXXX") + InstallerExtension);
    reserved.setAutoRemove(false);
    if (!reserved.open()) {
        setFailure(reserved.errorString());
        return;
    }
    m_installerTarget = reserved.fileName();
    reserved.close();
    m_installer = std::make_unique<QSaveFile>(m_installerTarget);
    m_installer->setDirectWriteFallback(false);
    // Each write reaches the file system at once: the first that fails (a
    // full disk) stops the download there, not a buffer's flush later.
    if (!m_installer->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QString why = m_installer->errorString();
        dropInstaller();
        setFailure(why);
        return;
    }
    m_received = 0;
    m_head.clear();
    m_decoder.reset();
    m_downloadStarted = true;

    m_progress = 0;
    emit progressChanged();
    m_downloading = true;
    emit downloadingChanged();
    requestInstaller(m_installerUrl, 0);
}

void ApplicationUpdater::requestInstaller(const QUrl& url, int redirects)
{
    QNetworkRequest installerRequest = request(url);
    // Named here, the network layer leaves the body as it comes over the
    // wire: its bytes are counted against the announced length and decoded
    // here.
    installerRequest.setRawHeader("Accept-Encoding", "gzip, deflate");
    QNetworkReply* reply = network()->get(installerRequest);
    // The network layer reads no further ahead of the file than this: a
    // download that stops (a full disk) has not taken hundreds of megabytes
    // more off the connection by then.
    reply->setReadBufferSize(InstallerReadBufferSize);
    m_installerReply = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { onInstallerData(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if (total > 0 && isHttpStatusOk(httpStatus(reply)))
            setProgress(int(received * 100 / total));
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, url, redirects] { onInstallerFinished(reply, url, redirects); });
}

void ApplicationUpdater::onInstallerData(QNetworkReply* reply)
{
    const QByteArray data = reply->readAll();
    // Only the final reply's body is the installer; a redirect's is not.
    if (!m_installer || !isHttpStatusOk(httpStatus(reply)) || data.isEmpty())
        return;
    if (!m_decoder) {
        m_decoder = std::make_unique<ContentDecoder>();
        const QByteArray encoding = reply->rawHeader("Content-Encoding");
        if (!m_decoder->start(encoding)) {
            qDebug().noquote().nospace() << "ERROR: " << "ApplicationUpdater: Unsupported content encoding "
                                         << Logger::loggableText(QString::fromLatin1(encoding));
            failDownload(L10n().invalidServerResponse());
            return;
        }
    }
    m_received += data.size();
    QByteArray decoded;
    if (!m_decoder->decode(data, decoded)) {
        qDebug().noquote().nospace() << "ERROR: " << "ApplicationUpdater: Installer not decodable after "
                                     << m_received << " bytes";
        failDownload(L10n().invalidServerResponse());
        return;
    }
    if (m_head.size() < InstallerHeadSize) {
        m_head += decoded.left(InstallerHeadSize - m_head.size());
        // Known as soon as its head is here: the rest of a page is not awaited.
        if (m_head.size() == InstallerHeadSize && !isInstallerHead(m_head)) {
            refuseInstaller(reply);
            return;
        }
    }
    if (!writeInstaller(decoded))
        failDownload(installerWriteFailure());
}

bool ApplicationUpdater::writeInstaller(const QByteArray& bytes)
{
    // A write that takes only part of the bytes (the disk filled up during
    // it) is followed by one that fails and says why.
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = m_installer->write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

QString ApplicationUpdater::installerWriteFailure() const
{
    // The file layer's word for a file system without room.
    if (m_installer->error() == QFileDevice::ResourceError)
        return L10n().notEnoughFreeSpace();
    return m_installer->errorString();
}

void ApplicationUpdater::onInstallerFinished(QNetworkReply* reply, const QUrl& url, int redirects)
{
    reply->deleteLater();
    if (reply != m_installerReply)
        return;
    m_installerReply = nullptr;
    const int status = httpStatus(reply);
    if (status >= 301 && status <= 399 && reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid()) {
        qDebug().noquote().nospace() << "INFO: " << "ApplicationUpdater: Download redirect";
        const QUrl target = allowedRedirect(url, reply, redirects);
        if (target.isValid())
            requestInstaller(target, redirects + 1);
        else
            failDownload(L10n().unknownError());
        return;
    }
    qDebug().noquote() << "INFO: ApplicationUpdater: Download finished: status:" << status << "; filename:"
                       << m_installerTarget;
    if (reply->error() == QNetworkReply::RemoteHostClosedError) {
        qDebug().noquote().nospace() << "ERROR: " << "ApplicationUpdater: Installer incomplete: "
                                     << "connection closed after " << m_received << " bytes";
        failDownload(L10n().connectionClosedEarly());
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        failDownload(reply->errorString());
        return;
    }
    if (!isHttpStatusOk(status)) {
        failDownload(QStringLiteral("HTTP %1").arg(status));
        return;
    }
    onInstallerData(reply);
    if (!m_installer)
        return; // the write failed
    // A reply may end before its announced end without any network error:
    // what came over the wire must be what was announced, and an encoded
    // body must have come to its end.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool cutShort = (length.isValid() && length.toLongLong() != m_received)
                          || (m_decoder && !m_decoder->complete());
    if (cutShort) {
        qDebug().noquote().nospace() << "ERROR: " << "ApplicationUpdater: Installer incomplete: received "
                                     << m_received << " of " << (length.isValid() ? length.toLongLong() : -1)
                                     << " bytes";
        failDownload(L10n().connectionClosedEarly());
        return;
    }
    // An empty body is no package either.
    if (!isInstallerHead(m_head)) {
        refuseInstaller(reply);
        return;
    }
    if (!m_installer->commit()) {
        failDownload(installerWriteFailure());
        return;
    }
    m_installer.reset();
    // A document to open, never a program to run.
    QFile::setPermissions(m_installerTarget, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const QString path = m_installerTarget;
    m_installerTarget.clear();
    m_downloadStarted = false;
    openInstaller(path);
}

void ApplicationUpdater::refuseInstaller(QNetworkReply* reply)
{
    // The head is logged in escaped form: what came instead tells why.
    qDebug().noquote().nospace() << "ERROR: " << "ApplicationUpdater: Not a Debian package: Content-Type "
                                 << reply->header(QNetworkRequest::ContentTypeHeader).toString() << ", begins "
                                 << QString::fromLatin1(m_head.left(32).toPercentEncoding(" !<>/=\"`"));
    failDownload(L10n().invalidServerResponse());
}

void ApplicationUpdater::openInstaller(const QString& path)
{
    setProgress(100);
    m_installerPath = path;
    emit installerPathChanged();
    setDownloading(false);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        qDebug().noquote().nospace() << "ERROR: " << "Cannot launch update file: " << path;
        return;
    }
    qDebug().noquote().nospace() << "INFO: " << "ApplicationUpdater: Installer opened: " << path;
    if (QuitAfterLaunch)
        QCoreApplication::quit();
}

void ApplicationUpdater::failDownload(const QString& why)
{
    qDebug().noquote().nospace() << "ERROR: " << "ApplicationUpdater: Download failed: " << why;
    stopDownload();
    setFailure(why.isEmpty() ? L10n().unknownError() : why);
    setDownloading(false);
}

void ApplicationUpdater::stopDownload()
{
    if (QNetworkReply* reply = m_installerReply) {
        m_installerReply = nullptr;
        // Its finish must not come back here.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    dropInstaller();
    m_downloadStarted = false;
}

void ApplicationUpdater::dropInstaller()
{
    m_installer.reset(); // an uncommitted file leaves nothing behind
    if (!m_installerTarget.isEmpty()) {
        QFile::remove(m_installerTarget);
        m_installerTarget.clear();
    }
}

// Declining.

void ApplicationUpdater::onNoClicked()
{
    callDialog("close");
}

void ApplicationUpdater::onCancelClicked()
{
    qDebug().noquote().nospace() << "INFO: " << "ApplicationUpdater: Application update declined";
    if (m_downloadStarted) {
        stopDownload();
        setDownloading(false);
    }
    callDialog("close");
}

// Release notes.

namespace {

// The tags the notes keep. Each formatting tag (and each heading and "pre")
// opens a format that the text item stacks until its close; each list
// indents its items by its depth.
enum class NotesTag
{
    Bold,
    Strong,
    Italic,
    Underline,
    Anchor,
    Heading1,
    Heading2,
    Heading3,
    Heading4,
    Heading5,
    Heading6,
    Pre,
    UnorderedList,
    OrderedList,
    Paragraph,
    ListItem,
    Break,
    Count,
    None = Count,
};

NotesTag notesTag(const QString& name)
{
    static const QHash<QString, NotesTag> tags = {
        {QStringLiteral("b"), NotesTag::Bold},           {QStringLiteral("strong"), NotesTag::Strong},
        {QStringLiteral("i"), NotesTag::Italic},         {QStringLiteral("u"), NotesTag::Underline},
        {QStringLiteral("a"), NotesTag::Anchor},         {QStringLiteral("h1"), NotesTag::Heading1},
        {QStringLiteral("h2"), NotesTag::Heading2},      {QStringLiteral("h3"), NotesTag::Heading3},
        {QStringLiteral("h4"), NotesTag::Heading4},      {QStringLiteral("h5"), NotesTag::Heading5},
        {QStringLiteral("h6"), NotesTag::Heading6},      {QStringLiteral("pre"), NotesTag::Pre},
        {QStringLiteral("ul"), NotesTag::UnorderedList}, {QStringLiteral("ol"), NotesTag::OrderedList},
        {QStringLiteral("p"), NotesTag::Paragraph},      {QStringLiteral("li"), NotesTag::ListItem},
        {QStringLiteral("br"), NotesTag::Break},
    };
    return tags.value(name, NotesTag::None);
}

bool isList(NotesTag tag)
{
    return tag == NotesTag::UnorderedList || tag == NotesTag::OrderedList;
}

// Headings and preformatted text start and end a line of their own.
bool isBlockFormat(NotesTag tag)
{
    return (tag >= NotesTag::Heading1 && tag <= NotesTag::Heading6) || tag == NotesTag::Pre;
}

// What the text item lays out of the notes: characters, line breaks, the
// indentation of list items, formats. Each costs a share of the budget;
// once it is spent the notes end with an ellipsis. The tags are written
// well nested, the closes of those left open at the end included, and the
// formats and lists no deeper than their bounds: the text item lays out a
// list item indented by six blanks for each list it is in, and keeps a copy
// of the format for each open tag.
class NotesWriter
{
public:
    // A line costs the text item more than a character: it is laid out
    // and drawn apart.
    static constexpr int lineCost = 4;
    static constexpr int formatCost = 8;

    bool full() const { return m_full; }

    // A character of text, escaped where markup would take it for its own
    // (quotes too in plain text, as its escaping always did).
    void character(QChar c, bool plain = false)
    {
        if (m_full)
            return;
        // The text item shows a run of blanks outside "pre" as one. A pair
        // of surrogates is paid for with its first half: it is never cut.
        const bool blank = c.isSpace() && m_pre == 0;
        const int cost = (blank && m_blank) || (c.isLowSurrogate() && m_pairStarted) ? 0
                         : c.isHighSurrogate()                                      ? 2
                         : c == QLatin1Char('\n') && m_pre > 0                      ? lineCost
                                                                                    : 1;
        if (!spend(cost))
            return;
        m_pairStarted = c.isHighSurrogate();
        m_blank = blank;
        if (c == QLatin1Char('<'))
            m_out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            m_out += QLatin1String("&gt;");
        else if (c == QLatin1Char('&'))
            m_out += QLatin1String("&amp;");
        else if (plain && c == QLatin1Char('"'))
            m_out += QLatin1String("&quot;");
        else
            m_out += c;
    }

    // An entity as the notes wrote it ("&amp;", "&#39;"): one character shown.
    void entity(const QString& entity)
    {
        if (m_full || !spend(1))
            return;
        m_blank = false;
        m_out += entity;
    }

    void lineBreak()
    {
        if (m_full || !spend(lineCost))
            return;
        m_blank = true;
        m_out += QLatin1String("<br>");
    }

    // A paragraph's start or end, or a list item's end: as written.
    void lineTag(const QString& tag)
    {
        if (m_full || !spend(lineCost))
            return;
        m_blank = true;
        m_out += tag;
    }

    void listItem()
    {
        // Indented by six blanks for each list, then its number or bullet.
        if (m_full || !spend(lineCost + 6 * m_lists + 8))
            return;
        m_blank = true;
        m_out += QLatin1String("<li>");
    }

    // An opening tag; `href` is the checked address of a link, empty for a
    // link that is not followed (its text stays, as plain text).
    void open(NotesTag tag, const QString& name, const QString& href = QString())
    {
        if (m_full)
            return;
        bool written = false;
        if (isList(tag)) {
            written = m_lists < ApplicationUpdater::maxNotesListDepth && spend(formatCost);
            if (written) {
                ++m_lists;
                m_out += QLatin1Char('<') + name + QLatin1Char('>');
            }
        } else if (tag != NotesTag::Anchor || !href.isEmpty()) {
            const int cost = formatCost + (isBlockFormat(tag) ? lineCost : 0) + href.size();
            written = m_formats < ApplicationUpdater::maxNotesFormatDepth && spend(cost);
            if (written) {
                ++m_formats;
                if (tag == NotesTag::Pre)
                    ++m_pre;
                if (isBlockFormat(tag))
                    m_blank = true;
                if (tag == NotesTag::Anchor)
                    m_out += QLatin1String("<a href=\"") + href.toHtmlEscaped() + QLatin1String("\">");
                else
                    m_out += QLatin1Char('<') + name + QLatin1Char('>');
            }
        }
        // Kept whether written or not: its close belongs to it.
        m_open.append({tag, name, written});
        ++m_openCount[int(tag)];
    }

    // A closing tag: it closes its own opening tag and every tag opened
    // after it; one that closes nothing is dropped.
    void close(NotesTag tag)
    {
        if (m_full || m_openCount[int(tag)] == 0)
            return;
        while (!m_open.isEmpty()) {
            const Open open = m_open.takeLast();
            --m_openCount[int(open.tag)];
            if (open.written)
                writeClose(open);
            if (open.tag == tag)
                return;
        }
    }

    // The notes, every tag closed; an ellipsis tells that they were cut.
    QString finish()
    {
        if (m_full)
            m_out += QChar(0x2026);
        while (!m_open.isEmpty()) {
            const Open open = m_open.takeLast();
            if (open.written)
                writeClose(open);
        }
        return m_out;
    }

private:
    struct Open
    {
        NotesTag tag;
        QString name;
        bool written;
    };

    bool spend(int cost)
    {
        if (cost > m_budget) {
            m_full = true;
            return false;
        }
        m_budget -= cost;
        return true;
    }

    // Closes are never refused: the notes stay well nested when cut.
    void writeClose(const Open& open)
    {
        m_out += QLatin1String("</") + open.name + QLatin1Char('>');
        m_budget -= 1;
        if (isList(open.tag)) {
            --m_lists;
            return;
        }
        --m_formats;
        if (open.tag == NotesTag::Pre)
            --m_pre;
        if (isBlockFormat(open.tag))
            m_blank = true;
    }

    QString m_out;
    int m_budget = ApplicationUpdater::maxNotesLayout - 1; // one left for the ellipsis
    bool m_full = false;
    bool m_blank = false;       // the last character shown was a blank or a line's end
    bool m_pairStarted = false; // the last character was the first half of a surrogate pair
    int m_lists = 0;            // written lists open
    int m_formats = 0;          // written formats open
    int m_pre = 0;              // written "pre" open
    QVector<Open> m_open;       // every kept tag open, written or not
    int m_openCount[int(NotesTag::Count)] = {};
};

// The entity that starts at `at` ("&amp;", "&#39;"), or an empty text when
// the "&" starts none: the text item would take whatever follows it, up to
// the next ";" or blank, for an entity's name.
QString entityAt(const QString& notes, int at)
{
    const int n = notes.size();
    const auto isNameCharacter = [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); };
    int end = at + 1;
    if (end < n && notes.at(end) == QLatin1Char('#'))
        ++end;
    // No name is longer than ten characters.
    while (end < n && end - at <= 11 && isNameCharacter(notes.at(end)))
        ++end;
    if (end == at + 1 || end >= n || notes.at(end) != QLatin1Char(';'))
        return QString();
    return notes.mid(at, end - at + 1);
}

} // namespace

QString ApplicationUpdater::sanitizedReleaseNotes(const QString& notes)
{
    NotesWriter writer;
    if (!Qt::mightBeRichText(notes)) {
        for (int i = 0; i < notes.size() && !writer.full(); ++i) {
            if (notes.at(i) == QLatin1Char('\n'))
                writer.lineBreak();
            else
                writer.character(notes.at(i), true);
        }
        return writer.finish();
    }

    // Their content is no text to show.
    static const QSet<QString> dropped = {QStringLiteral("script"), QStringLiteral("style"), QStringLiteral("head"),
                                          QStringLiteral("title")};
    static const QRegularExpression hrefPattern(
        QStringLiteral("\\bhref\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"),
        QRegularExpression::CaseInsensitiveOption);

    int i = 0;
    const int n = notes.size();
    // The first ">" after the last "<" looked at: a run of "<" without one
    // is searched once, not once for each.
    int nextClose = 0;
    while (i < n && !writer.full()) {
        const QChar c = notes.at(i);
        if (c == QLatin1Char('&')) {
            const QString entity = entityAt(notes, i);
            if (entity.isEmpty()) {
                writer.character(c);
                ++i;
            } else {
                writer.entity(entity);
                i += entity.size();
            }
            continue;
        }
        if (c != QLatin1Char('<')) {
            writer.character(c);
            ++i;
            continue;
        }
        if (notes.midRef(i, 4) == QLatin1String("<!--")) {
            const int end = notes.indexOf(QStringLiteral("-->"), i + 4);
            i = end < 0 ? n : end + 3;
            continue;
        }
        // A tag starts with a letter right after "<" or "</"; anything else is text.
        const int nameStart = notes.midRef(i + 1, 1) == QLatin1String("/") ? i + 2 : i + 1;
        if (nextClose >= 0 && nextClose <= i)
            nextClose = notes.indexOf(QLatin1Char('>'), i + 1);
        const int close = nextClose;
        if (close < 0 || nameStart >= n || !notes.at(nameStart).isLetter()) {
            writer.character(c);
            ++i;
            continue;
        }
        const QString tag = notes.mid(i + 1, close - i - 1).trimmed();
        i = close + 1;
        const bool closing = tag.startsWith(QLatin1Char('/'));
        int nameEnd = closing ? 1 : 0;
        while (nameEnd < tag.size() && tag.at(nameEnd).isLetterOrNumber())
            ++nameEnd;
        const QString name = tag.mid(closing ? 1 : 0, nameEnd - (closing ? 1 : 0)).toLower();
        if (!closing && dropped.contains(name)) {
            const int end = notes.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
            const int endClose = end < 0 ? -1 : notes.indexOf(QLatin1Char('>'), end);
            i = endClose < 0 ? n : endClose + 1;
            continue;
        }
        const NotesTag kind = notesTag(name);
        switch (kind) {
        case NotesTag::None:
            break;
        case NotesTag::Break:
            writer.lineBreak();
            break;
        case NotesTag::Paragraph:
            writer.lineTag(closing ? QStringLiteral("</p>") : QStringLiteral("<p>"));
            break;
        case NotesTag::ListItem:
            if (closing)
                writer.lineTag(QStringLiteral("</li>"));
            else
                writer.listItem();
            break;
        case NotesTag::Anchor: {
            if (closing) {
                writer.close(kind);
                break;
            }
            const QRegularExpressionMatch match = hrefPattern.match(tag);
            QString href;
            for (int group = 1; group <= 3 && href.isEmpty(); ++group)
                href = match.captured(group);
            // The entities an address in HTML carries.
            href.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
                .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            const QUrl url(href.trimmed(), QUrl::StrictMode);
            const QString scheme = url.scheme().toLower();
            const bool safe = url.isValid() && !url.host().isEmpty()
                              && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
            writer.open(kind, name, safe ? url.toString(QUrl::FullyEncoded) : QString());
            break;
        }
        default:
            if (closing)
                writer.close(kind);
            else
                writer.open(kind, name);
            break;
        }
    }
    return writer.finish();
}
