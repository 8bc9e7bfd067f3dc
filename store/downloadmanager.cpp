#include "downloadmanager.h"

#include "applicationcontext.h"
#include "libraryfile.h"
#include "remoteapi.h"
#include "settings.h"


#include <QStringView>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <vector>

namespace {

// Purchase dates are the store's texts, most significant field first, so text
// order is date order; identical texts are equal, others compare without
// regard to letter case, unless neither has a letter (see isCaseless()). A
// file without a product has an empty key, lower than any date.
int compareKeys(QStringView left, bool leftCaseless, QStringView right, bool rightCaseless)
{
    if (leftCaseless && rightCaseless)
        return left.compare(right, Qt::CaseSensitive);
    if (left == right)
        return 0;
    return left.compare(right, Qt::CaseInsensitive);
}

// A key of ASCII characters that are no letters (a store date is) compares
// to another such key as its plain text does: letter case plays no part.
bool isCaseless(const QString& key)
{
    return std::all_of(key.cbegin(), key.cend(), [](QChar c) {
        const ushort u = c.unicode();
        return u < 0x80 && !((u | 0x20) >= 'a' && (u | 0x20) <= 'z');
    });
}


} // namespace

DownloadManager::DownloadManager(QObject* parent)
    : QObject(parent)
{
}

DownloadManager::~DownloadManager() = default;

bool DownloadManager::userSignedIn() const
{
    ApplicationContext* context = ApplicationContext::instance();
    return context && context->remoteAPI() && context->remoteAPI()->loggedIn();
}

int DownloadManager::simultaneousDownloads() const
{
    ApplicationContext* context = ApplicationContext::instance();
    return context && context->settings() ? context->settings()->simultaneousDownloads() : 3;
}

void DownloadManager::addFileInState(LibraryFile* file, int state)
{
    if (!file)
        return;
    const LibraryFile::Status from = file->status();
    const auto to = static_cast<LibraryFile::Status>(state);
    if (from == to)
        return;

    if (to == LibraryFile::Downloading) {
        if (from == LibraryFile::Queued)
            removeFromQueue(file);
        if (!m_active.contains(file))
            m_active.append(file);
        file->setStatus(LibraryFile::Downloading);
        trackProgress(file);
        announceRemaining();
        updateSyncingProgress();
        return;
    }

    if (to == LibraryFile::Queued) {
        // A running file is never also queued; nothing asks for this.
        if (from == LibraryFile::Downloading)
            return;
        enqueue(file);
        file->setStatus(LibraryFile::Queued);
        drainQueue();
        announceRemaining();
        updateSyncingProgress();
        return;
    }

    if (to == LibraryFile::Downloaded && from == LibraryFile::DownloadError)
        return;

    if (from == LibraryFile::Downloading) {
        m_active.removeOne(file);
        untrackProgress(file);
        if (to != LibraryFile::Downloaded)
            m_totalBytes -= qint64(double(file->totalSize()) * file->downloadProgressValue());
        if (to == LibraryFile::DownloadError)
            emit downloadFailedForItem(file->libraryItem(), file->errorMessage());
        drainQueue();
        announceRemaining();
        if (m_active.isEmpty() && m_queue.isEmpty())
            emit allDownloadsFinished();
        // Set last: the signals above and the downloads just started see the
        // file still Downloading.
        file->setStatus(to);
        updateSyncingProgress();
        return;
    }

    if (from == LibraryFile::Queued) {
        removeFromQueue(file);
        announceRemaining();
        file->setStatus(to);
        updateSyncingProgress();
        return;
    }

    // What a failed download left behind goes first; the deletion's own
    // request for Remote comes back here and is a plain change.
    if (from == LibraryFile::DownloadError && file != m_clearingError) {
        m_clearingError = file;
        file->deleteFile();
        m_clearingError = nullptr;
    }
    file->setStatus(to);
    updateSyncingProgress();
}

void DownloadManager::enqueue(LibraryFile* file)
{
    QueueEntry entry{QPointer<LibraryFile>(file), file->datePurchased().toString(), false};
    entry.caseless = isCaseless(entry.key);
    if (m_queueHeld) {
        // Put in order by the release.
        m_queue.append(std::move(entry));
        return;
    }
    // The queue is sorted newest first: the new entry goes before the first
    // entry with a lower key, after every entry with a higher or equal one.
    const auto at = std::partition_point(m_queue.begin(), m_queue.end(), [&entry](const QueueEntry& queued) {
        return compare(queued, entry) >= 0;
    });
    m_queue.insert(at, std::move(entry));
}

int DownloadManager::compare(const QueueEntry& left, const QueueEntry& right)
{
    return compareKeys(left.key, left.caseless, right.key, right.caseless);
}

void DownloadManager::sortQueue()
{
    // The keys are sorted apart, side by side, and the entries then put in
    // their order by swapping their places: sorting the entries themselves
    // would copy each file's guard and key many times over.
    struct Key
    {
        QStringView text;
        bool caseless;
        int at;
    };
    const int count = m_queue.size();
    std::vector<Key> keys;
    keys.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QueueEntry& entry = m_queue.at(i);
        keys.push_back({QStringView(entry.key), entry.caseless, i});
    }
    // The order of compare(), of keys.
    const auto newer = [](const Key& a, const Key& b) {
        return compareKeys(a.text, a.caseless, b.text, b.caseless) > 0;
    };
    if (std::is_sorted(keys.cbegin(), keys.cend(), newer))
        return;
    std::stable_sort(keys.begin(), keys.end(), newer);
    // Place i takes the entry at keys[i].at: each cycle of the permutation
    // is followed once.
    std::vector<bool> placed(count, false);
    for (int i = 0; i < count; ++i) {
        int place = i;
        while (!placed[place]) {
            placed[place] = true;
            const int from = keys[place].at;
            if (from == i)
                break;
            m_queue.swapItemsAt(place, from);
            place = from;
        }
    }
}

void DownloadManager::removeFromQueue(LibraryFile* file)
{
    const auto at =
        std::find_if(m_queue.begin(), m_queue.end(), [file](const QueueEntry& queued) { return queued.file == file; });
    if (at != m_queue.end())
        m_queue.erase(at);
}

void DownloadManager::holdQueue()
{
    m_queueHeld = true;
}

void DownloadManager::releaseQueue()
{
    if (!m_queueHeld)
        return;
    m_queueHeld = false;
    // Newest first, equal dates in the order queued, as if every file had
    // been inserted in its place when it was queued. A queue already in that
    // order (a store that lists its newest purchases first) is only checked.
    sortQueue();
    drainQueue();
    announceRemaining();
    updateSyncingProgress();
}

void DownloadManager::drainQueue()
{
    if (!m_queueHeld && userSignedIn())
        pickDownloadsFromQueue();
}

void DownloadManager::downloadNextFromQueue()
{
    while (!m_queue.isEmpty()) {
        LibraryFile* head = m_queue.first().file;
        if (head && head->status() == LibraryFile::Queued) {
            addFileInState(head, LibraryFile::Downloading);
            return;
        }
        // Gone, or given another state behind the manager's back (a folder
        // scan found it): its entry is dropped, it does not start.
        m_queue.removeFirst();
    }
}

void DownloadManager::pickDownloadsFromQueue()
{
    // Each round either starts the head or drops it, so this ends.
    while (!m_queueHeld && userSignedIn() && m_active.size() < simultaneousDownloads() && !m_queue.isEmpty())
        downloadNextFromQueue();
}

void DownloadManager::stopSync()
{
    const QList<QueueEntry> queued = m_queue;
    const QList<LibraryFile*> active = m_active;
    m_queue.clear();
    m_active.clear();
    for (const QueueEntry& entry : queued) {
        if (entry.file)
            entry.file->stopSync();
    }
    for (LibraryFile* file : active) {
        untrackProgress(file);
        file->stopSync();
    }
    m_totalBytes = 0;
    updateSyncingProgress();
    // The views bound to the count must see it drop.
    announceRemaining();
}

void DownloadManager::pauseAll()
{
    stopSync();
}

void DownloadManager::prepareToExitApplication()
{
    const QList<LibraryFile*> active = m_active;
    m_queue.clear();
    m_active.clear();
    for (LibraryFile* file : active)
        file->pauseBeforeExitApp();
}

bool DownloadManager::isAnyFileDowloading() const
{
    return !m_active.isEmpty();
}

int DownloadManager::downloadsRemain() const
{
    return m_active.size() + m_queue.size();
}

int DownloadManager::syncingProgress() const
{
    if (m_active.isEmpty() || m_totalBytes <= 0)
        return -1;
    return int(m_doneBytes * 100 / m_totalBytes);
}

void DownloadManager::announceRemaining()
{
    if (m_queueHeld)
        return; // the release announces
    const int remaining = downloadsRemain();
    if (remaining == m_announcedRemaining)
        return;
    m_announcedRemaining = remaining;
    emit downloadsRemainChanged();
}

void DownloadManager::trackProgress(LibraryFile* file)
{
    connect(file, &LibraryFile::downloadProgress, this, &DownloadManager::updateSyncingProgress, Qt::UniqueConnection);
}

void DownloadManager::untrackProgress(LibraryFile* file)
{
    disconnect(file, &LibraryFile::downloadProgress, this, &DownloadManager::updateSyncingProgress);
}

void DownloadManager::updateSyncingProgress()
{
    // The sum walks the whole queue: done once per turn of the event loop, so
    // that queueing thousands of files (a cache load, a sync) stays linear,
    // and while downloads keep reporting (many small files ending one after
    // another) at most once per progressIntervalMs, so that they do not keep
    // the GUI thread busy.
    if (m_syncingProgressPending)
        return;
    m_syncingProgressPending = true;
    const qint64 since = m_progressComputed.isValid() ? m_progressComputed.elapsed() : progressIntervalMs;
    if (since >= progressIntervalMs)
        QMetaObject::invokeMethod(this, &DownloadManager::recomputeSyncingProgress, Qt::QueuedConnection);
    else
        QTimer::singleShot(int(progressIntervalMs - since), this, &DownloadManager::recomputeSyncingProgress);
}

void DownloadManager::recomputeSyncingProgress()
{
    m_syncingProgressPending = false;
    m_progressComputed.start();
    qint64 sum = 0;
    qint64 done = 0;
    const auto add = [&sum, &done](const LibraryFile* file) {
        sum += file->totalSize();
        done += qint64(double(file->totalSize()) * file->downloadProgressValue());
    };
    for (const LibraryFile* file : qAsConst(m_active))
        add(file);
    for (const QueueEntry& entry : qAsConst(m_queue)) {
        if (entry.file)
            add(entry.file);
    }
    if (sum == m_totalBytes && done == m_doneBytes)
        return;
    if (sum > m_totalBytes)
        m_totalBytes = sum;
    m_doneBytes = done;
    emit syncingProgressChanged();
}
