// The user's actions on one library file and the update policies: the other
// half of LibraryFile, beside its state switch and paths in libraryfile.cpp.

#include "libraryfile.h"

#include "applicationcontext.h"
#include "itemfilesmodel.h"
#include "l10n.h"
#include "libraryerrortype.h"
#include "libraryitem.h"
#include "libraryitembadge.h"
#include "localfiles.h"
#include "onlinelibrary.h"
#include "settings.h"
#include "utils.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMetaMethod>
#include <QUrl>

#include <utility>

namespace {

const char* const pdfSettingsReadySignal = "thePdfSettingsReady()";
const QString replacedCopyKey = QStringLiteral("replacedCopy");
// How many hidden names are tried for an old copy that waits for its update.
constexpr int hiddenNameAttempts = 999;
constexpr int numberedNameCount = 999;

ApplicationContext* context()
{
    return ApplicationContext::instance();
}

Settings* settings()
{
    ApplicationContext* c = context();
    return c ? c->settings() : nullptr;
}

// The one file that waits for the answer to the viewer question. A new
// question replaces the previous one (the application object drops its
// dialog), and the file that asked before stops waiting: an answer given
// later, for another file, must not open it.
QPointer<LibraryFile>& viewerChoiceWaiter()
{
    static QPointer<LibraryFile> waiter;
    return waiter;
}

bool existsOrIsLink(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool canQueue(LibraryFile::Status status)
{
    return status == LibraryFile::Remote || status == LibraryFile::Local || status == LibraryFile::DownloadPaused
           || status == LibraryFile::DownloadError;
}

bool holdsLocalCopy(LibraryFile::Status status)
{
    return status == LibraryFile::Local || status == LibraryFile::Downloaded || status == LibraryFile::UpdateAvailable;
}

bool canDelete(LibraryFile::Status status)
{
    // A file in DownloadError is cleared of what its download left behind.
    return holdsLocalCopy(status) || status == LibraryFile::DownloadError;
}

bool canPause(LibraryFile::Status status)
{
    return status == LibraryFile::Queued || status == LibraryFile::Downloading;
}

bool canCancel(LibraryFile::Status status)
{
    return canPause(status) || status == LibraryFile::DownloadPaused || status == LibraryFile::DownloadError;
}

} // namespace

void LibraryFile::logRefused(const char* action) const
{
    qDebug().nospace() << "INFO: " << "LibraryFile: " << action << " refused while status is: " << m_status
                       << ". File: " << m_serverFileName;
}

void LibraryFile::reportGeneralError(const QString& message) const
{
    ApplicationContext* c = context();
    if (!c)
        return;
    const OnlineLibrary* library = c->onlineLibrary();
    const qlonglong row = library && m_item ? library->indexByLibraryItem(m_item) : -1;
    c->notifyError(LibraryErrorType::GeneralError, message, row);
}

void LibraryFile::resetTransferSizes()
{
    m_dlSize = 0;
    m_downloadProgress = 0;
    m_downloadedSize = 0;
    emitDownloadProgress();
}

QStringList LibraryFile::managedFolders() const
{
    QStringList folders;
    if (Settings* s = settings())
        folders.append(s->libraryDirectory());
    if (!m_localDir.isEmpty() && !folders.contains(m_localDir))
        folders.append(m_localDir);
    return folders;
}

bool LibraryFile::isManagedCopy(const QString& path, const QStringList& extraFolders) const
{
    if (LocalFiles::isFileInside(path, managedFolders() + extraFolders))
        return true;
    qDebug().nospace() << "ERROR: " << "LibraryFile: Refused to touch a file outside the library folder: " << path
                       << "; resolved: " << QFileInfo(path).canonicalFilePath();
    return false;
}

void LibraryFile::startDownload()
{
    if (!canQueue(m_status)) {
        logRefused("Start download");
        return;
    }
    qDebug().nospace() << "INFO: " << "LibraryFile: Added to download queue. File: " << m_serverFileName
                       << "; product ID: " << (m_item ? m_item->productId() : QString());
    if (m_item)
        m_item->setTitleBadge(LibraryItemBadge::None);
    requestState(Queued);
    ApplicationContext* c = context();
    if (m_item && !(c && c->isSyncing()))
        m_item->fetchFilesInformation();
}

void LibraryFile::resumeDownload()
{
    if (!canQueue(m_status)) {
        logRefused("Resume download");
        return;
    }
    requestState(Queued);
}

void LibraryFile::pauseDownload()
{
    if (!canPause(m_status)) {
        logRefused("Pause download");
        return;
    }
    qDebug().nospace() << "INFO: " << "LibraryFile: Download paused. File: " << fullLocalFileName();
    requestState(DownloadPaused);
}

void LibraryFile::cancelDownload()
{
    if (!canCancel(m_status)) {
        logRefused("Cancel download");
        return;
    }
    qDebug().nospace() << "INFO: " << "LibraryFile: Download cancelled. File: " << fullLocalFileName();
    const bool paused = m_status == DownloadPaused;
    const QString partial = fullLocalFileName();
    resetTransferSizes();
    requestState(Remote);
    // A download paused in an earlier run has no downloader to remove its
    // partial file with it.
    if (paused && m_status == Remote && existsOrIsLink(partial) && isManagedCopy(partial) && !QFile::remove(partial))
        qDebug().nospace() << "ERROR: " << "LibraryFile: Could not remove the partial file " << partial;
}

void LibraryFile::askAndDeleteFile()
{
    if (!canDelete(m_status)) {
        logRefused("Delete file");
        return;
    }
    Settings* s = settings();
    ApplicationContext* c = context();
    if (c && (!s || s->showDeleteConfirmation()))
        c->askDeleteConfirmation(this);
    else
        deleteFile();
}

void LibraryFile::deleteFile()
{
    // A confirmation dialog reaches this file once: its acceptance is tied to
    // the file it was opened for and to no later one.
    QObject* origin = sender();
    if (origin && origin != this) {
        const QMetaMethod signal = origin->metaObject()->method(senderSignalIndex());
        if (signal.methodSignature() == QByteArrayLiteral("accepted()"))
            disconnect(origin, signal, this, QMetaMethod());
    }
    if (!canDelete(m_status)) {
        logRefused("Delete file");
        return;
    }

    const QString path = localFilePath();
    qDebug().nospace() << "INFO: " << "LibraryFile: Delete file: " << path;
    if (!existsOrIsLink(path)) {
        requestState(Remote);
        resetLocalFile();
        return;
    }

    Settings* s = settings();
    const bool permanently = !s || s->deletePermanently();
    if (!isManagedCopy(path) || Utils::deleteFile(path, permanently) != Utils::DeleteSucceeded) {
        reportGeneralError(
            L10n().errorDeletingFileOpenedByOtherApplications().arg(QDir::toNativeSeparators(m_serverFileName)));
        qDebug().nospace() << "ERROR: "
                           << QStringLiteral("LibraryFile: Error deleting file \"%1\".")
                                  .arg(QDir::toNativeSeparators(path));
        return;
    }
    requestState(Remote);
    qDebug().nospace() << "INFO: " << "LibraryFile: File " << path << " is deleted";
    resetLocalFile();
    resetTransferSizes();
}

void LibraryFile::openInDefaultViewer()
{
    const QString path = localFilePath();
    qDebug().nospace() << "INFO: " << "LibraryFile: Open file in default viewer: " << path;
    // Only a file that holds a local copy opens; a running download's partial
    // file is not one, and is left to its download.
    if (!holdsLocalCopy(m_status)) {
        qDebug().nospace() << "ERROR: " << "LibraryFile: Could not open file while status is: " << m_status
                           << " in default viewer: " << path;
        return;
    }
    if (!existsOrIsLink(path)) {
        setErrorMessage(L10n().fileMissing());
        requestState(DownloadError);
        resetLocalFile();
        return;
    }

    QString name = m_localFileName;
    if (name.isEmpty()) {
        name = m_serverFileName;
        qDebug() << "WARNING!! LocalFilename is empty:" << m_serverFileName;
    }
    if (!name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        openInSystemViewer();
        return;
    }
    Settings* s = settings();
    if (s && s->viewerPreferenceIsDefined())
        openPdfFile();
    else
        waitForViewerChoice();
}

void LibraryFile::waitForViewerChoice()
{
    ApplicationContext* c = context();
    if (!c)
        return;
    QPointer<LibraryFile>& waiter = viewerChoiceWaiter();
    if (waiter && waiter != this)
        waiter->stopWaitingForViewerChoice();
    QObject* application = c->applicationObject();
    if (application && application->metaObject()->indexOfSignal(pdfSettingsReadySignal) >= 0) {
        // By signature: the signal belongs to the application object, which
        // this library does not know by type. One connection however often
        // the file asks.
        connect(application, SIGNAL(thePdfSettingsReady()), this, SLOT(openPdfFile()), Qt::UniqueConnection);
        waiter = this;
    }
    c->askTheViewerPreference();
}

void LibraryFile::stopWaitingForViewerChoice()
{
    ApplicationContext* c = context();
    QObject* application = c ? c->applicationObject() : nullptr;
    if (application && application->metaObject()->indexOfSignal(pdfSettingsReadySignal) >= 0)
        disconnect(application, SIGNAL(thePdfSettingsReady()), this, SLOT(openPdfFile()));
    if (viewerChoiceWaiter() == this)
        viewerChoiceWaiter().clear();
}

void LibraryFile::openPdfFile()
{
    // The answer serves one opening.
    stopWaitingForViewerChoice();
    const QString path = localFilePath();
    // The answer may come after the copy went or the file changed its state.
    if (!holdsLocalCopy(m_status) || !existsOrIsLink(path)) {
        qDebug().nospace() << "ERROR: " << "LibraryFile: Could not open file while status is: " << m_status
                           << " in the chosen viewer: " << path;
        return;
    }
    Settings* s = settings();
    ApplicationContext* c = context();
    if (c && s && s->preferTheAppInternalViewer())
        c->showDocumentInTheInternalViewer(path);
    else
        openInSystemViewer();
}

void LibraryFile::openInSystemViewer()
{
    const QString path = localFilePath();
    // Only a regular file the program keeps goes to the system, and never as
    // a program: whatever opens it must treat it as a document.
    if (!isManagedCopy(path))
        return;
    if (!LocalFiles::removeExecutePermissions(path)) {
        qDebug().nospace() << "ERROR: " << "LibraryFile: Could not clear the execute permissions of " << path;
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        qDebug().nospace() << "ERROR: " << "LibraryFile: The system could not open " << path;
}

void LibraryFile::updateDownload()
{
    Settings* s = settings();
    const Settings::UpdateBookPolicy policy = s ? s->updateBookPolicy() : Settings::AskEachTime;
    if (m_status != UpdateAvailable) {
        logRefused("Update download");
        return;
    }
    qDebug().nospace() << "INFO: " << "LibraryFile: Update download. File: " << m_serverFileName
                       << "; update policy: " << policy;
    switch (policy) {
    case Settings::AskEachTime:
        if (ApplicationContext* c = context())
            c->askActionOnUpdateFile(this);
        break;
    case Settings::RenameOldFiles:
        updateRenameDownload();
        break;
    case Settings::ReplaceOldFiles:
        updateReplaceDownload();
        break;
    }
}

void LibraryFile::updateRenameDownload()
{
    if (m_status != UpdateAvailable) {
        logRefused("Update/Rename download");
        return;
    }
    qDebug().nospace() << "INFO: " << "LibraryFile: Update/Rename download. File: " << m_serverFileName
                       << "; product ID: " << (m_item ? m_item->productId() : QString());
    if (!renameOldFileIfExists()) {
        reportGeneralError(L10n().failedToRenameFile().arg(m_serverFileName));
        return;
    }
    resetTransferSizes();
    requestState(Queued);
}

bool LibraryFile::renameOldFileIfExists()
{
    const QString path = localFilePath();
    if (!existsOrIsLink(path))
        return true;
    if (!isManagedCopy(path))
        return false;
    const QString renamed = moveToNumberedName(path, path);
    if (renamed.isEmpty())
        return false;
    // The update is downloaded to the file's own place in the library folder,
    // and that is where the file finds its copy from now on.
    m_foundPath.clear();
    return true;
}

QString LibraryFile::moveToNumberedName(const QString& path, const QString& nameSource)
{
    const QFileInfo source(nameSource);
    const QString folder = source.path() + QLatin1Char('/');
    for (int number = 1; number <= numberedNameCount; ++number) {
        const QString candidate = folder + LocalFiles::numberedOldName(source.fileName(), number);
        if (existsOrIsLink(candidate))
            continue;
        if (LocalFiles::renameWithoutReplacing(path, candidate)) {
            qDebug().nospace() << "INFO: " << "LibraryFile: Old file " << path << " renamed to " << candidate;
            return candidate;
        }
        // Taken meanwhile: the next number. Refused for another reason: no
        // other name will do better.
        if (!existsOrIsLink(candidate)) {
            qDebug().nospace() << "ERROR: " << "LibraryFile: Could not rename " << path << " to " << candidate;
            return QString();
        }
    }
    qDebug().nospace() << "ERROR: " << "LibraryFile: Every numbered name is taken for " << nameSource;
    return QString();
}

void LibraryFile::updateReplaceDownload()
{
    if (m_status != UpdateAvailable) {
        logRefused("Update/Replace download");
        return;
    }
    qDebug().nospace() << "INFO: " << "LibraryFile: Update/Replace download. File: " << m_serverFileName
                       << "; product ID: " << (m_item ? m_item->productId() : QString());
    const QString path = localFilePath();
    if (existsOrIsLink(path) && (!isManagedCopy(path) || !setAsideForReplacement(path))) {
        // The copy is still where it was, and the file still knows it there.
        reportGeneralError(L10n().failedToDeleteFile().arg(m_serverFileName));
        return;
    }
    resetTransferSizes();
    requestState(Queued);
}

bool LibraryFile::setAsideForReplacement(const QString& path)
{
    // Hidden, in the same folder (so the move is a rename on one file system,
    // and a folder scan passes it by), until the update is verified.
    const QFileInfo info(path);
    const QString stem = info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".replaced");
    QString hidden;
    for (int attempt = 1; attempt <= hiddenNameAttempts && hidden.isEmpty(); ++attempt) {
        const QString candidate = attempt == 1 ? stem : stem + QLatin1Char('-') + QString::number(attempt);
        if (existsOrIsLink(candidate))
            continue;
        if (LocalFiles::renameWithoutReplacing(path, candidate))
            hidden = candidate;
        else if (!existsOrIsLink(candidate))
            break;
    }
    if (hidden.isEmpty()) {
        qDebug().nospace() << "ERROR: " << "LibraryFile: Could not set aside the old file " << path;
        return false;
    }
    qDebug().nospace() << "INFO: " << "LibraryFile: Old file " << path << " set aside as " << hidden
                       << " until its update is downloaded";
    m_replacedCopy = std::make_unique<ReplacedCopy>(
        ReplacedCopy{hidden, path, m_localDir, m_localFileName, m_localFileHash, m_foundPath, QString()});
    // The update is downloaded to the file's own place in the library folder.
    m_foundPath.clear();
    // Before the file is queued: the queue may start it at once.
    connect(this, &LibraryFile::statusChanged, this, &LibraryFile::onReplacingStatusChanged, Qt::UniqueConnection);
    return true;
}

void LibraryFile::onReplacingStatusChanged()
{
    settleReplacedCopy();
}

void LibraryFile::settleReplacedCopy()
{
    if (!m_replacedCopy) {
        disconnect(this, &LibraryFile::statusChanged, this, &LibraryFile::onReplacingStatusChanged);
        return;
    }
    switch (m_status) {
    case Downloading:
        // Where the update is written: what is left there if it fails goes
        // before the old copy comes back.
        m_replacedCopy->target = fullLocalFileName();
        break;
    case Queued:
    case DownloadPaused:
        break;
    case Downloaded:
        discardReplacedCopy();
        break;
    default:
        restoreReplacedCopy();
        break;
    }
}

ReplacedCopy LibraryFile::takeReplacedCopy()
{
    const std::unique_ptr<ReplacedCopy> copy = std::move(m_replacedCopy);
    return copy ? *copy : ReplacedCopy();
}

void LibraryFile::discardReplacedCopy()
{
    const ReplacedCopy copy = takeReplacedCopy();
    disconnect(this, &LibraryFile::statusChanged, this, &LibraryFile::onReplacingStatusChanged);
    if (!existsOrIsLink(copy.hiddenPath))
        return;
    // For good, never to the Trash: the update has replaced it.
    if (!isManagedCopy(copy.hiddenPath, {copy.folder}) || !QFile::remove(copy.hiddenPath)) {
        qDebug().nospace() << "ERROR: " << "LibraryFile: Could not delete the replaced file " << copy.hiddenPath;
        reportGeneralError(L10n().failedToDeleteFile().arg(m_serverFileName));
        return;
    }
    qDebug().nospace() << "INFO: " << "LibraryFile: Replaced file deleted: " << copy.hiddenPath;
}

void LibraryFile::restoreReplacedCopy()
{
    const ReplacedCopy copy = takeReplacedCopy();
    disconnect(this, &LibraryFile::statusChanged, this, &LibraryFile::onReplacingStatusChanged);
    if (!existsOrIsLink(copy.hiddenPath)) {
        qDebug().nospace() << "ERROR: " << "LibraryFile: The replaced file is gone: " << copy.hiddenPath;
        return;
    }
    qDebug().nospace() << "INFO: " << "LibraryFile: Update of " << m_serverFileName
                       << " did not complete; the old file goes back to " << copy.originalPath;

    // The failed or cancelled update's leftovers give way to the old copy.
    if (!copy.target.isEmpty() && copy.target != copy.hiddenPath && existsOrIsLink(copy.target)
        && isManagedCopy(copy.target, {copy.folder}) && !QFile::remove(copy.target))
        qDebug().nospace() << "ERROR: " << "LibraryFile: Could not remove the incomplete update " << copy.target;
    if (m_status != UpdateAvailable)
        requestState(UpdateAvailable);

    QString restored = copy.originalPath;
    if (!LocalFiles::renameWithoutReplacing(copy.hiddenPath, restored)) {
        // Its place is taken: it stays beside it, under a numbered name.
        restored = moveToNumberedName(copy.hiddenPath, copy.originalPath);
        if (restored.isEmpty()) {
            reportGeneralError(L10n().failedToRenameFile().arg(m_serverFileName));
            restored = copy.hiddenPath;
        }
    }
    if (restored == copy.originalPath) {
        m_localFileName = copy.localFileName;
        m_foundPath = copy.foundPath;
    } else {
        m_localFileName = QFileInfo(restored).fileName();
        m_foundPath = restored;
    }
    m_localFileHash = copy.localFileHash;
    emit localFileNameChanged();
}

void LibraryFile::putBackReplacedCopy()
{
    if (m_replacedCopy)
        restoreReplacedCopy();
}

void LibraryFile::readReplacedCopy(const QJsonObject& record)
{
    const ReplacedCopy copy = ReplacedCopy::fromJson(record.value(replacedCopyKey));
    m_replacedCopy = copy.isValid() ? std::make_unique<ReplacedCopy>(copy) : nullptr;
    if (m_replacedCopy)
        connect(this, &LibraryFile::statusChanged, this, &LibraryFile::onReplacingStatusChanged, Qt::UniqueConnection);
}

void LibraryFile::writeReplacedCopy(QJsonObject& record) const
{
    if (m_replacedCopy)
        record.insert(replacedCopyKey, m_replacedCopy->toJson());
}
