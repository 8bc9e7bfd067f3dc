#include "folderscanner.h"

#include "folderscannertask.h"
#include "libraryfile.h"

#include <QDebug>
#include <QDir>
#include <QThread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// A scan's input names every file of the library, and its walk leaves many
// small pieces behind: once freed they go back to the system, so that the
// program's resident memory after a scan is what the library keeps.
void releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Whether no other checksum of the file is dated later than this one. A
// checksum without a date loses against a dated one: an old version found on
// disk must never be shown as the current one.
bool isNewestChecksum(const QMap<QString, QDateTime>& hashes, const QString& hash)
{
    const QDateTime found = hashes.value(hash);
    for (auto it = hashes.cbegin(); it != hashes.cend(); ++it) {
        if (it.key() == hash || !it.value().isValid())
            continue;
        if (!found.isValid() || it.value() > found)
            return false;
    }
    return true;
}

// States in which the download manager holds the file in its queue or among
// its active downloads; a match must not change them behind its back.
bool isHeldByDownloadManager(LibraryFile::Status status)
{
    return status == LibraryFile::Queued || status == LibraryFile::Downloading
           || status == LibraryFile::DownloadPaused;
}

} // namespace

FolderScanner::FolderScanner(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<FolderScannerReport>();
}

FolderScanner::~FolderScanner()
{
    cancel();
    stopThread();
}

void FolderScanner::run(FolderScannerInfo info, const QString& folder, bool withUI)
{
    cancel();
    qDebug() << "INFO: " << "FolderScanner: Started scanning " << folder << " for known files" << "allowUI:" << withUI;

    m_folder = folder;
    setWithUI(withUI);

    stopThread();
    ++m_scan;
    m_task = std::make_unique<FolderScannerTask>(FolderScannerTaskData(std::move(info), folder), m_scan);
    m_thread = std::make_unique<QThread>();
    m_task->moveToThread(m_thread.get());

    FolderScannerTask* task = m_task.get();
    QThread* thread = m_thread.get();
    connect(thread, &QThread::started, task, &FolderScannerTask::execute);
    connect(task, &FolderScannerTask::scanningFinished, thread, &QThread::quit);
    connect(task, &FolderScannerTask::scanningStarted, this, &FolderScanner::onScanningStarted);
    connect(task, &FolderScannerTask::scanningFinished, this, &FolderScanner::onScanningFinished);
    connect(task, &FolderScannerTask::scanningCanceled, this, &FolderScanner::onScanningCanceled);
    connect(task, &FolderScannerTask::scanningProgress, this, &FolderScanner::onScanningProgress);
    connect(task, &FolderScannerTask::fileFound, this, &FolderScanner::onFileFound);
    connect(task, &FolderScannerTask::localLastModifiedFound, this, &FolderScanner::onLocalLastModifiedFound);
    connect(thread, &QThread::finished, this, [this, scan = m_scan] { cleanUp(scan); });
    connect(
        thread, &QThread::finished, this, [this] { const std::lock_guard<std::mutex> mark(m_threadEnd); },
        Qt::DirectConnection);

    // Started at the lowest priority at once: lowering it afterwards races
    // with a scan that has already ended.
    thread->start(QThread::LowestPriority);
}

void FolderScanner::cancel()
{
    // A task whose thread still runs may not have reached its walk yet, or
    // may have reports on their way; both count as running here.
    if (!m_task || !(m_task->isRunning() || (m_thread && m_thread->isRunning())))
        return;
    qDebug() << "INFO: " << "FolderScanner: Canceling scanning " << m_folder << " for known files";
    m_task->cancel();
    ++m_scan;
    waitForThread();
    m_task.reset();
    qDebug() << "INFO: " << "FolderScanner: Canceled scanning " << m_folder << " for known files";
}

void FolderScanner::stopThread()
{
    waitForThread();
    m_task.reset();
    m_thread.reset();
}

void FolderScanner::waitForThread()
{
    if (!m_thread)
        return;
    m_thread->quit();
    m_thread->wait();
    const std::lock_guard<std::mutex> mark(m_threadEnd);
}

void FolderScanner::setScanning(bool scanning)
{
    if (scanning == m_scanning)
        return;
    m_scanning = scanning;
    emit scanningChanged();
}

void FolderScanner::setScanningProgress(int progress)
{
    if (progress == m_scanningProgress)
        return;
    m_scanningProgress = progress;
    emit scanningProgressChanged();
}

void FolderScanner::setWithUI(bool withUI)
{
    if (withUI == m_withUI)
        return;
    m_withUI = withUI;
    emit withUIChanged();
}

void FolderScanner::onScanningStarted(quint64 scan)
{
    if (scan != m_scan)
        return;
    m_elapsed.start();
    m_scanning = true;
    emit scanningChanged();
}

bool FolderScanner::isLastScan(quint64 scan) const
{
    return scan == m_scan || (scan + 1 == m_scan && !m_task);
}

void FolderScanner::onScanningFinished(quint64 scan)
{
    // The end of a scan that a newer one replaced is not the newer one's end.
    if (!isLastScan(scan))
        return;
    m_scanning = false;
    emit scanningChanged();
    if (m_thread)
        m_thread->quit();
    qDebug() << "INFO: " << "FolderScanner: Finished scanning " << m_folder << " for known files; took ms:"
             << m_elapsed.elapsed();
}

void FolderScanner::onScanningCanceled(quint64 scan)
{
    if (!isLastScan(scan))
        return;
    if (!m_thread || !m_thread->isRunning()) {
        m_scanning = false;
        emit scanningChanged();
    }
    qDebug() << "INFO: " << "FolderScanner: On scanning canceled ";
}

void FolderScanner::onScanningProgress(quint64 scan, double progress)
{
    if (scan != m_scan)
        return;
    setScanningProgress(static_cast<int>(progress));
}

void FolderScanner::cleanUp(quint64 scan)
{
    // A cancel or a newer scan may have come meanwhile: the thread is then
    // another scan's, or already taken care of.
    if (scan != m_scan || !m_thread || !m_thread->isFinished())
        return;
    // The reports of the scan came before its thread's end: nothing more of
    // it is to be applied, and its copy of the input goes.
    stopThread();
    releaseFreedMemory();
}

bool FolderScanner::isCurrent(const FolderScannerReport& report) const
{
    return m_task && report.scan == m_scan && !report.file.isNull();
}

void FolderScanner::onFileFound(const FolderScannerReport& report)
{
    if (!isCurrent(report))
        return;
    LibraryFile* file = report.file.data();
    if (isHeldByDownloadManager(file->status()))
        return;

    qDebug() << "Found local file: " << file->localFileName() << " hash: " << report.hash;
    const bool keepsUpdate = file->status() == LibraryFile::UpdateAvailable
                             || !isNewestChecksum(file->cryptographicHashesMap(), report.hash);
    const LibraryFile::Status status = keepsUpdate ? LibraryFile::UpdateAvailable : LibraryFile::Downloaded;
    if (!file->update(status, report.folder, report.fileName, report.hash))
        return;
    file->setLocalFilePath(report.path);
    file->setLocalFileName(report.fileName);
    file->setLocalLastModified(report.lastModified);
}

void FolderScanner::onLocalLastModifiedFound(const FolderScannerReport& report)
{
    if (!isCurrent(report))
        return;
    LibraryFile* file = report.file.data();
    // Only for the downloaded copy the input named, still without a time.
    if (file->status() != LibraryFile::Downloaded || file->localLastModified().isValid())
        return;
    if (QDir::cleanPath(file->localFilePath()) != report.path
        && QDir::cleanPath(file->fullLocalFileName()) != report.path)
        return;
    file->setLocalLastModified(report.lastModified);
}
