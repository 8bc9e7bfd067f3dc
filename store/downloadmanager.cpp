#include "downloadmanager.h"

#include "applicationcontext.h"
#include "libraryfile.h"
#include "remoteapi.h"
#include "settings.h"

#include <algorithm>

DownloadManager::DownloadManager(QObject* parent)
    : QObject(parent)
{
}

DownloadManager::~DownloadManager() = default;

bool DownloadManager::userSignedIn() const
{
    // Queued files wait while nobody is signed in.
    ApplicationContext* context = ApplicationContext::instance();
    return context && context->remoteAPI() && context->remoteAPI()->loggedIn();
}

void DownloadManager::addFileInState(LibraryFile* file, int state)
{
    if (!file)
        return;
    const auto from = file->status();
    const auto to = static_cast<LibraryFile::Status>(state);
    if (from == to)
        return;

    if (to == LibraryFile::Downloading) {
        if (from == LibraryFile::Queued)
            removeFromQueue(file);
        m_active.insert(file);
        file->setStatus(LibraryFile::Downloading);
        connect(file, &LibraryFile::downloadProgress, this, &DownloadManager::updateSyncingProgress,
                Qt::UniqueConnection);
        announceRemaining();
        updateSyncingProgress();
        return;
    }
    if (to == LibraryFile::Queued) {
        if (from == LibraryFile::Downloading) {
            m_active.remove(file);
            disconnect(file, &LibraryFile::downloadProgress, this, &DownloadManager::updateSyncingProgress);
        }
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
        m_active.remove(file);
        disconnect(file, &LibraryFile::downloadProgress, this, &DownloadManager::updateSyncingProgress);
        if (to == LibraryFile::DownloadError)
            emit downloadFailedForItem(file->libraryItem(), file->errorMessage());
        drainQueue();
        announceRemaining();
        if (m_active.isEmpty() && m_queue.isEmpty())
            emit allDownloadsFinished();
        file->setStatus(to);
        updateSyncingProgress();
        return;
    }
    if (from == LibraryFile::Queued) {
        removeFromQueue(file);
        announceRemaining();
    }
    file->setStatus(to);
    updateSyncingProgress();
}

void DownloadManager::enqueue(LibraryFile* file)
{
    // Newest purchase first; equal dates keep the order in which they came.
    const QVariant key = file->datePurchased();
    const auto at = std::upper_bound(m_queue.begin(), m_queue.end(), key,
                                     [](const QVariant& k, const QPointer<LibraryFile>& queued) {
                                         // A file deleted while queued sorts last; the head skips it.
                                         return !queued
                                                || queued->datePurchased().toString().compare(k.toString(),
                                                                                              Qt::CaseInsensitive)
                                                       < 0;
                                     });
    m_queue.insert(at, QPointer<LibraryFile>(file));
}

void DownloadManager::removeFromQueue(LibraryFile* file)
{
    for (int i = 0; i < m_queue.size(); ++i) {
        if (m_queue.at(i) == file) {
            m_queue.removeAt(i);
            return;
        }
    }
}

void DownloadManager::drainQueue()
{
    if (!userSignedIn())
        return;
    pickDownloadsFromQueue();
}

void DownloadManager::downloadNextFromQueue()
{
    while (!m_queue.isEmpty()) {
        const QPointer<LibraryFile> head = m_queue.first();
        if (head) {
            addFileInState(head, LibraryFile::Downloading);
            return;
        }
        m_queue.removeFirst();
    }
}

void DownloadManager::pickDownloadsFromQueue()
{
    ApplicationContext* context = ApplicationContext::instance();
    const int limit = context && context->settings() ? context->settings()->simultaneousDownloads() : 3;
    while (userSignedIn() && m_active.size() < limit && !m_queue.isEmpty())
        downloadNextFromQueue();
}

void DownloadManager::stopSync()
{
    const auto queue = m_queue;
    for (const QPointer<LibraryFile>& file : queue) {
        if (file)
            file->stopSync();
    }
    const auto active = m_active;
    for (LibraryFile* file : active)
        file->stopSync();
    m_queue.clear();
    m_active.clear();
    updateSyncingProgress();
}

void DownloadManager::pauseAll()
{
    stopSync();
}

void DownloadManager::prepareToExitApplication()
{
    m_queue.clear();
    const auto active = m_active;
    for (LibraryFile* file : active)
        file->pauseBeforeExitApp();
    m_active.clear();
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
    return -1;
}

void DownloadManager::announceRemaining()
{
    const int remaining = downloadsRemain();
    if (remaining == m_announcedRemaining)
        return;
    m_announcedRemaining = remaining;
    emit downloadsRemainChanged();
}

void DownloadManager::updateSyncingProgress()
{
}
