/*
 * Holds a product's files as a list model and keeps them in step with the store, the cache and the
 * download manager. deserializeFromWeb merges a store reply into the list by server file name. The
 * cache readers rebuild the list and then settle each file's state, either at once or later
 * through settleCacheRecords. Status and progress callbacks from the files recompute the aggregate
 * flags, which signal only when they change, and emit row changes except while m_resetting marks a
 * reset. The list owns its files and releases them from the download manager and the product when
 * they leave it.
 */
#include "itemfilesmodel.h"

#include "cachedocument.h"

#include "applicationcontext.h"
#include "cachedocumentwriter.h"
#include "downloadmanager.h"
#include "folderscannerinfo.h"
#include "jsonvalues.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "utils.h"

#include <QQmlEngine>
#include <QDebug>
#include <QFileInfo>
#include <QJsonObject>
#include <QSet>

namespace {
// Null when there is no application context; callers then act on the file directly.
DownloadManager* downloadManager()
{
    ApplicationContext* context = ApplicationContext::instance();
    return context ? context->downloadManager() : nullptr;
}

// With a manager, the state change goes through it so its queue tracks the file; without one, the
// status is set on the file itself.
void requestState(LibraryFile* file, LibraryFile::Status status)
{
    if (DownloadManager* manager = downloadManager())
        manager->addFileInState(file, status);
    else
        file->setStatus(status);
}

// Returns the name as it is if its case-folded form is unused; otherwise it tries numbered forms
// before the last dot. With "Map.pdf" taken it tries "Map-2.pdf", then "Map-3.pdf". A name whose
// only dot is its first character, such as ".notes", has no extension and becomes ".notes-2".
QString numberedName(const QString& name, const QSet<QString>& used)
{
    if (!used.contains(name.toCaseFolded()))
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = LibraryFile::fitFileName(base, QLatin1Char('-') + QString::number(n) + extension);
        if (!used.contains(candidate.toCaseFolded()))
            return candidate;
    }
}

QString plainLocalName(const LibraryFile* file)
{
    return LibraryFile::sanitizeFileNamePart(file->localFileName().isEmpty() ? file->serverFileName()
                                                                             : file->localFileName());
}
} // namespace

// The model is a child of its product.
ItemFilesModel::ItemFilesModel(LibraryItem* item)
    : QAbstractListModel(item)
    , m_item(item)
{
}

ItemFilesModel::~ItemFilesModel()
{
    // The list is emptied before the files are released, so any callback during the release finds
    // no row for them.
    const auto files = m_files;
    m_files.clear();
    for (LibraryFile* file : files) {
        file->setListed(false);
        // false: a pause is asked only while the manager still has downloads, and a set-aside copy
        // stays for the cache.
        releaseFile(file, false);
        delete file;
    }
}

int ItemFilesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_files.size();
}

QVariant ItemFilesModel::data(const QModelIndex& index, int role) const
{
    // Only the row is checked; an invalid index has row -1 and is caught here.
    if (index.row() < 0 || index.row() >= m_files.size())
        return QVariant();
    const LibraryFile* file = m_files.at(index.row());
    switch (role) {
    case ServerFileNameRole:
        return file->serverFileName();
    case LocalFileNameRole:
        return file->localFileName();
    case LocalDirRole:
        return file->localDir();
    case FileStatusRole:
        return static_cast<int>(file->status());
    case DownloadProgressRole:
        return file->downloadProgressValue();
    case FileObjectRole:
        // The list owns its files, which have no parent: the QML engine must
        // not take one for its own when a scene gets it from an invokable.
        QQmlEngine::setObjectOwnership(const_cast<LibraryFile*>(file), QQmlEngine::CppOwnership);
        return QVariant::fromValue(const_cast<LibraryFile*>(file));
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ItemFilesModel::roleNames() const
{
    return {
        {ServerFileNameRole, "serverFileName"},
        {LocalFileNameRole, "localFileName"},
        {LocalDirRole, "localDir"},
        {FileStatusRole, "fileStatus"},
        {DownloadProgressRole, "downloadProgress"},
        {FileObjectRole, "fileObject"},
    };
}

void ItemFilesModel::deserializeFromWeb(const QJsonArray& files)
{
    // The reply is applied inside one reset, and m_resetting holds back the per-row signals the
    // files emit meanwhile.
    beginResetModel();
    m_resetting = true;
    // Every listed file starts as stale. Each one named in the reply is taken out, and those left
    // are removed below.
    QSet<LibraryFile*> stale(m_files.cbegin(), m_files.cend());
    for (const QJsonValue& element : files) {
        const QJsonObject record = element.toObject();
        QString name = record.value(QLatin1String("filename")).toString();
        if (name.isEmpty()) {
            // The store's id of the file names it instead: the file still
            // shows and downloads (its link is asked for by that id).
            const QString bundleId = JsonValues::toId(record.value(QLatin1String("bundle_id")));
            // An id of "0" counts as missing, like an empty one.
            if (bundleId.isEmpty() || bundleId == QLatin1String("0")) {
                qDebug().nospace() << "ERROR: " << "ItemFilesModel: A file without a name or an id is left out. "
                                   << "Product: " << (m_item ? m_item->productId() : QString())
                                   << ". File: " << record;
                continue;
            }
            name = bundleId;
        }
        const QDateTime date = JsonValues::toDateTime(record.value(QLatin1String("last_modified")).toString(),
                                                      QLatin1Char('T'));
        const qint64 size = JsonValues::toSize(record.value(QLatin1String("raw_filesize_bytes")));
        // Files are matched by exact server name. A name repeated in the reply finds the file its
        // first record just added, so the last record's size and date win.
        const int row = fileIndexInModel(name);
        LibraryFile* file = nullptr;
        if (row < 0) {
            file = new LibraryFile(m_item);
            file->setServerFileName(name);
            file->setLastModified(date);
            file->setTotalSize(size);
            addNewFile(file);
        } else {
            file = m_files.at(row);
            // A newer version of a downloaded file: the recorded date stays
            // that of the local copy until the update is downloaded.
            if (file->status() == LibraryFile::Downloaded && file->lastModified().isValid() && date.isValid()
                && file->lastModified() < date) {
                requestState(file, LibraryFile::UpdateAvailable);
            } else {
                file->setLastModified(date);
            }
            stale.remove(file);
            file->setTotalSize(size);
        }
        // The id is set on every file named in the reply, new or old.
        file->setBundleId(static_cast<int>(JsonValues::toInt64(record.value(QLatin1String("bundle_id")))));
        // Hashes change only when the record carries checksums; otherwise the old ones stay.
        if (record.contains(QLatin1String("checksums")))
            Utils::updateLibraryFileHashes(record.value(QLatin1String("checksums")).toArray(), file);
    }
    if (!stale.isEmpty()) {
        // The list is walked from the back, so the removals leave the rows still to visit in
        // place.
        for (int i = m_files.size() - 1; i >= 0; --i) {
            LibraryFile* file = m_files.at(i);
            if (!stale.contains(file))
                continue;
            m_files.removeAt(i);
            file->setListed(false);
            releaseFile(file, true);
            // Its local copy stays on disk; the object goes once control
            // returns to the event loop.
            file->deleteLater();
        }
    }
    // true: a change of the any-downloaded flag updates or resets the product's downloaded date.
    recomputeFlags(true);
    m_resetting = false;
    endResetModel();
    emit countChanged();
}

void ItemFilesModel::releaseFile(LibraryFile* file, bool storeDropped)
{
    // A file that leaves the list must not stay in the download queue or
    // among the running downloads: take it out, its downloader paused and its
    // partial file kept, and cut it from the product. A list that goes at
    // the exit finds the manager already emptied (its files keep their
    // states for the cache): nothing is asked then, so the exit sees no
    // download signals.
    DownloadManager* manager = downloadManager();
    const auto status = file->status();
    const bool held = status == LibraryFile::Queued || status == LibraryFile::Downloading;
    // Example: a queued file dropped by the store is paused. The same file at the exit, with the
    // manager emptied, keeps its Queued state.
    if (held && (storeDropped || (manager && manager->downloadsRemain() > 0)))
        requestState(file, LibraryFile::DownloadPaused);
    // Nothing will record an old copy set aside for an update that no longer
    // comes: it goes back now. At the exit the cache keeps it for the next run.
    if (storeDropped)
        file->putBackReplacedCopy();
    file->detachFromLibraryItem();
}

QJsonValue ItemFilesModel::serialize() const
{
    QJsonArray records;
    for (const LibraryFile* file : m_files)
        records.append(file->serialize());
    return records;
}

QVector<LibraryFile::CacheSnapshot> ItemFilesModel::cacheSnapshots() const
{
    QVector<LibraryFile::CacheSnapshot> files;
    files.reserve(m_files.size());
    for (const LibraryFile* file : m_files)
        files.append(file->cacheSnapshot());
    return files;
}

void ItemFilesModel::writeCacheRecords(CacheDocumentWriter& writer) const
{
    writer.beginArray();
    for (const LibraryFile* file : m_files)
        file->writeCacheRecord(writer);
    writer.endArray();
}

void ItemFilesModel::deserialize(const QJsonValue& array)
{
    // A value that is not an array reads as an empty one, which empties the list. The records are
    // read from array 0 of the document built from it.
    const CacheDocument document = CacheDocument::fromJson(array.isArray() ? array : QJsonArray());
    readCacheRecords(document, 0);
}

void ItemFilesModel::readCacheRecords(const CacheDocument& document, int array)
{
    readCacheRecords(document, array, true);
}

void ItemFilesModel::readCacheContent(const CacheDocument& document, int array)
{
    readCacheRecords(document, array, false);
}

// With settle false, the states stay unsettled (m_statesToSettle stays true) until
// settleCacheRecords is called.
void ItemFilesModel::readCacheRecords(const CacheDocument& document, int array, bool settle)
{
    beginResetModel();
    m_resetting = true;
    // The old files are released as at the exit (no forced pause, copies kept) and deleted before
    // the records are read.
    const auto old = m_files;
    m_files.clear();
    for (LibraryFile* file : old) {
        file->setListed(false);
        releaseFile(file, false);
        delete file;
    }
    // A negative array index reads no records and leaves the list empty.
    for (int i = 0; array >= 0 && i < document.count(array); ++i) {
        const CacheDocument::Value& element = document.at(array, i);
        if (!element.isObject())
            continue;
        // Older caches name the store's file "fileName"; "serverFileName" wins when both are present.
        const CacheDocument::Value& current = document.member(element.container, QLatin1String("serverFileName"));
        const CacheDocument::Value& name = current.type != CacheDocument::Type::Undefined
                                               ? current
                                               : document.member(element.container, QLatin1String("fileName"));
        // Elements that are not objects, and records with no name under either key, are skipped.
        if (name.toString().isEmpty())
            continue;
        auto* file = new LibraryFile(m_item);
        file->readCacheContent(document, element.container);
        addNewFile(file);
    }
    m_statesToSettle = true;
    if (settle) {
        // Partial files are checked before the states are settled.
        checkPartialFiles();
        settleFiles();
    }
    m_resetting = false;
    endResetModel();
    emit countChanged();
}

void ItemFilesModel::checkPartialFiles()
{
    for (LibraryFile* file : qAsConst(m_files))
        file->checkPartialFile();
}

void ItemFilesModel::settleCacheRecords()
{
    // Per-row signals are held back while the files settle. The previous flag is restored, so a
    // call made inside a reset leaves it set.
    const bool resetting = m_resetting;
    m_resetting = true;
    settleFiles();
    m_resetting = resetting;
}

void ItemFilesModel::settleFiles()
{
    for (LibraryFile* file : qAsConst(m_files)) {
        // The state is taken as it was before the file was listed.
        file->setListed(false);
        file->settleCacheRecord();
        file->setListed(true);
    }
    m_statesToSettle = false;
    // The downloaded date read from the cache stays as it is.
    recomputeFlags(false);
    updateAnyError();
}

void ItemFilesModel::addNewFile(LibraryFile* file)
{
    m_files.append(file);
    file->setListed(true);
}

int ItemFilesModel::fileIndexInModel(const QString& name) const
{
    // Exact, case-sensitive match; among equal names the first wins; -1 when there is none.
    for (int i = 0; i < m_files.size(); ++i) {
        if (m_files.at(i)->serverFileName() == name)
            return i;
    }
    return -1;
}

int ItemFilesModel::count() const
{
    return m_files.size();
}

LibraryFile* ItemFilesModel::libraryFile(int row) const
{
    // nullptr for a row out of range.
    return m_files.value(row, nullptr);
}

bool ItemFilesModel::anyFileDownloaded() const
{
    for (const LibraryFile* file : m_files) {
        // An update-available file still has its downloaded copy, so it counts.
        if (file->status() == LibraryFile::Downloaded || file->status() == LibraryFile::UpdateAvailable)
            return true;
    }
    return false;
}

bool ItemFilesModel::anyFileUpdateAvailable() const
{
    for (const LibraryFile* file : m_files) {
        if (file->status() == LibraryFile::UpdateAvailable)
            return true;
    }
    return false;
}

bool ItemFilesModel::anyFileNotDownloaded() const
{
    for (const LibraryFile* file : m_files) {
        // Only these four states count; a file that is downloading does not.
        switch (file->status()) {
        case LibraryFile::Remote:
        case LibraryFile::Queued:
        case LibraryFile::DownloadPaused:
        case LibraryFile::DownloadError:
            return true;
        default:
            break;
        }
    }
    return false;
}

void ItemFilesModel::downloadStates(bool& anyDownloaded, bool& anyNotDownloaded) const
{
    // One pass for both: a count over the whole library asks every product.
    anyDownloaded = false;
    anyNotDownloaded = false;
    for (const LibraryFile* file : m_files) {
        switch (file->status()) {
        case LibraryFile::Downloaded:
        case LibraryFile::UpdateAvailable:
            anyDownloaded = true;
            break;
        case LibraryFile::Remote:
        case LibraryFile::Queued:
        case LibraryFile::DownloadPaused:
        case LibraryFile::DownloadError:
            anyNotDownloaded = true;
            break;
        default:
            break;
        }
        // Both are found, so the remaining files cannot change the answer.
        if (anyDownloaded && anyNotDownloaded)
            return;
    }
}

qint64 ItemFilesModel::totalSize() const
{
    qint64 total = 0;
    for (const LibraryFile* file : m_files)
        total += file->totalSize();
    return total;
}

qint64 ItemFilesModel::totalSizeOfNotDownloaded() const
{
    qint64 total = 0;
    for (const LibraryFile* file : m_files) {
        // Each file not fully downloaded adds its remaining bytes, never less than 0. A file of
        // 100 bytes with 30 done adds 70, and one whose downloaded size passed its total adds
        // nothing. Update-available files count too.
        if (file->status() != LibraryFile::Downloaded)
            total += qMax<qint64>(0, file->totalSize() - file->downloadedSize());
    }
    return total;
}

QDateTime ItemFilesModel::lastFileDownloadDate() const
{
    // Scans from the last file, and the first file found with a local copy decides. If that copy
    // is missing the result is invalid, even when an earlier file has one.
    for (int i = m_files.size() - 1; i >= 0; --i) {
        const LibraryFile* file = m_files.at(i);
        const auto status = file->status();
        if (status == LibraryFile::Local || status == LibraryFile::Downloaded || status == LibraryFile::UpdateAvailable) {
            const QFileInfo copy(file->localFilePath());
            return copy.exists() ? copy.lastModified() : QDateTime();
        }
    }
    return QDateTime();
}

float ItemFilesModel::totalDownloadingProgress() const
{
    qint64 done = 0;
    qint64 total = 0;
    for (const LibraryFile* file : m_files) {
        // Only queued and downloading files count: 30 of 100 bytes plus 0 of 100 gives 0.15. With
        // no bytes to count the result is 0.
        if (file->status() == LibraryFile::Downloading || file->status() == LibraryFile::Queued) {
            done += file->downloadedSize();
            total += file->totalSize();
        }
    }
    return total > 0 ? float(double(done) / double(total)) : 0.0f;
}

QString ItemFilesModel::lastError() const
{
    return m_lastError;
}

void ItemFilesModel::downloadAll()
{
    // The loop runs over a copy, so changes to the list during the state requests do not disturb
    // it.
    const auto files = m_files;
    for (LibraryFile* file : files) {
        switch (file->status()) {
        case LibraryFile::UpdateAvailable:
            file->updateDownload();
            break;
        case LibraryFile::Downloaded:
        case LibraryFile::Downloading:
        case LibraryFile::Queued:
            break;
        default:
            // Every other state, paused and failed ones included, is queued through the manager.
            requestState(file, LibraryFile::Queued);
            break;
        }
    }
}

void ItemFilesModel::updateAll()
{
    const auto files = m_files;
    for (LibraryFile* file : files) {
        if (file->status() == LibraryFile::UpdateAvailable)
            file->updateDownload();
    }
}

void ItemFilesModel::openOneFile()
{
    // Opens the first file in list order that has a downloaded copy; nothing happens when none
    // has.
    for (LibraryFile* file : qAsConst(m_files)) {
        if (file->status() == LibraryFile::UpdateAvailable || file->status() == LibraryFile::Downloaded) {
            file->openInDefaultViewer();
            return;
        }
    }
}

void ItemFilesModel::prepareFilesHashMap(FolderScannerInfo& info) const
{
    // The names with a leading dot that the listed files have in the title folder.
    QStringList hiddenNames;
    const auto addHiddenName = [&hiddenNames](const QString& name) {
        if (name.startsWith(QLatin1Char('.')) && !hiddenNames.contains(name))
            hiddenNames.append(name);
    };
    bool anyListed = false;
    for (LibraryFile* file : m_files) {
        const QStringList hashes = file->cryptographicHashes();
        bool listed = false;
        for (const QString& hash : hashes) {
            // An empty checksum would match every file that cannot be read.
            if (hash.isEmpty())
                continue;
            info.filesByHash.insert(hash, QPointer<LibraryFile>(file));
            listed = true;
        }
        // A file without a usable checksum cannot be matched, so it adds no path and no hidden
        // name.
        if (!listed)
            continue;
        anyListed = true;
        // Only downloaded files are recorded by full local path, with the copy's modification
        // time.
        if (file->status() == LibraryFile::Downloaded)
            info.downloadedFilesByPath.insert(file->fullLocalFileName(),
                                              qMakePair(QPointer<LibraryFile>(file), file->localLastModified()));
        // The name rule keeps a leading dot and never makes one: only a name
        // that starts with one is worked out (the name on disk looks at every
        // file of the product).
        const QString localName = file->localFileName();
        if ((localName.isEmpty() ? file->serverFileName() : localName).startsWith(QLatin1Char('.')))
            addHiddenName(file->localNameOnDisk());
        // Where a download put it before a scan found it under another name.
        if (!localName.isEmpty() && file->serverFileName().startsWith(QLatin1Char('.')))
            addHiddenName(LibraryFile::sanitizeFileNamePart(file->serverFileName()));
    }
    // Without any checksummed file, or without a product, no folder paths are recorded.
    if (!anyListed || !m_item)
        return;

    // The paths under the library folder, as the file system takes them from
    // the library's folder/publisher/title/file: a publisher without a name
    // leaves its folder out.
    const QString publisher = LibraryFile::sanitizeFileNamePart(m_item->publisher());
    if (publisher.startsWith(QLatin1Char('.')))
        info.hiddenPaths.insert(publisher);
    // Example: publisher "Pub", title folder ".t" and hidden name ".n.pdf" give the hidden paths
    // "Pub/.t" and "Pub/.t/.n.pdf". With no publisher they are ".t" and ".t/.n.pdf".
    const QString publisherPrefix = publisher.isEmpty() ? QString() : publisher + QLatin1Char('/');
    const auto addTitleFolder = [&](const QString& title) {
        const QString titlePath = publisherPrefix + title;
        if (title.startsWith(QLatin1Char('.')))
            info.hiddenPaths.insert(titlePath);
        for (const QString& name : qAsConst(hiddenNames))
            info.hiddenPaths.insert(titlePath + QLatin1Char('/') + name);
    };
    const QString titleFolder = m_item->titleFolderName();
    addTitleFolder(titleFolder);
    // Copies written before the product had a folder of its own stay in the
    // title's plain folder, where the product records them as found.
    const QString plainTitleFolder = m_item->plainTitleFolderName();
    if (plainTitleFolder != titleFolder)
        addTitleFolder(plainTitleFolder);
}

void ItemFilesModel::updateDownloadAllStatus()
{
    recomputeFlags(true);
}

void ItemFilesModel::recomputeFlags(bool touchDownloadedDate)
{
    // The flags are worked out in one pass. For an empty list, downloadAllEnabled is false,
    // allFilesDownloaded is true and oneFileDownloaded is false.
    bool downloadAllEnabled = false;
    bool allFilesDownloaded = true;
    bool anyFilesDownloaded = false;
    bool anyFileIsDownloading = false;
    bool anyFileIsErrored = false;
    bool anyFileUpdateAvailable = false;
    int downloadedOrUpdatable = 0;
    for (const LibraryFile* file : qAsConst(m_files)) {
        const auto status = file->status();
        if (status != LibraryFile::Downloaded && status != LibraryFile::Downloading && status != LibraryFile::Queued)
            downloadAllEnabled = true;
        // An update-available file counts as downloaded for allFilesDownloaded and
        // oneFileDownloaded, but not for anyFilesDownloaded below.
        if (status == LibraryFile::Downloaded || status == LibraryFile::UpdateAvailable)
            ++downloadedOrUpdatable;
        else
            allFilesDownloaded = false;
        if (status == LibraryFile::Downloaded)
            anyFilesDownloaded = true;
        if (status == LibraryFile::Downloading || status == LibraryFile::Queued)
            anyFileIsDownloading = true;
        if (status == LibraryFile::DownloadError)
            anyFileIsErrored = true;
        if (status == LibraryFile::UpdateAvailable)
            anyFileUpdateAvailable = true;
    }
    const bool oneFileDownloaded = downloadedOrUpdatable == 1;

    if (m_downloadAllEnabled != downloadAllEnabled) {
        m_downloadAllEnabled = downloadAllEnabled;
        emit downloadAllEnabledChanged();
    }
    if (m_allFilesDownloaded != allFilesDownloaded) {
        m_allFilesDownloaded = allFilesDownloaded;
        emit allFilesDownloadedChanged();
    }
    if (m_anyFilesDownloaded != anyFilesDownloaded) {
        m_anyFilesDownloaded = anyFilesDownloaded;
        // Only a change of anyFilesDownloaded touches the product's downloaded date, and only when
        // the caller asks for it.
        if (touchDownloadedDate && m_item) {
            if (anyFilesDownloaded)
                m_item->updateDownloadedDate();
            else
                m_item->resetDownloadedDate();
        }
        emit anyFilesDownloadedChanged();
    }
    if (m_anyFileIsDownloading != anyFileIsDownloading) {
        m_anyFileIsDownloading = anyFileIsDownloading;
        emit anyFileIsDownloadingChanged();
    }
    if (m_anyFileIsErrored != anyFileIsErrored) {
        m_anyFileIsErrored = anyFileIsErrored;
        emit anyFileIsErroredChanged();
    }
    if (m_anyFileUpdateAvailable != anyFileUpdateAvailable) {
        m_anyFileUpdateAvailable = anyFileUpdateAvailable;
        // The product is told before the signal goes out.
        if (m_item)
            m_item->onFilesUpdateAvailableChanged();
        emit anyFileUpdateAvailableChanged(anyFileUpdateAvailable);
    }
    if (m_oneFileDownloaded != oneFileDownloaded) {
        m_oneFileDownloaded = oneFileDownloaded;
        emit oneFileDownloadedChanged();
    }
}

void ItemFilesModel::updateAnyError()
{
    // The first errored file's message becomes the last error; when no file has errored, the
    // previous message stays.
    for (const LibraryFile* file : qAsConst(m_files)) {
        if (file->status() == LibraryFile::DownloadError) {
            m_lastError = file->errorMessage();
            emit lastErrorChanged();
            return;
        }
    }
}

QString ItemFilesModel::distinctLocalName(const LibraryFile* file) const
{
    QSet<QString> used;
    // Names are handed out in list order: each file numbers its plain name against the files
    // before it, so "a.pdf" then "A.pdf" gives "a.pdf" and "A-2.pdf". A file not in the list is
    // numbered against all of them.
    for (const LibraryFile* listed : m_files) {
        const QString name = numberedName(plainLocalName(listed), used);
        if (listed == file)
            return name;
        used.insert(name.toCaseFolded());
    }
    return numberedName(plainLocalName(file), used);
}

void ItemFilesModel::onDownloadProgress(LibraryFile* file)
{
    const int row = m_files.indexOf(file);
    // No row signal goes out for an unlisted file or during a reset; the total progress signal
    // goes out in every case.
    if (row >= 0 && !m_resetting)
        emit dataChanged(index(row), index(row), {DownloadProgressRole});
    emit totalDownloadingProgressChanged();
}

void ItemFilesModel::onStatusChanged(LibraryFile* file)
{
    // This recomputes with the date touched, so a status change may set or reset the product's
    // downloaded date.
    updateDownloadAllStatus();
    if (m_item)
        m_item->updateTitleBadge();
    if (file->status() == LibraryFile::DownloadError) {
        m_lastError = file->errorMessage();
        emit lastErrorChanged();
    }
    const int row = m_files.indexOf(file);
    if (row >= 0 && !m_resetting)
        emit dataChanged(index(row), index(row), {FileStatusRole, DownloadProgressRole});
}
