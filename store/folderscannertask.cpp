#include "folderscannertask.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QVector>

#include <memory>
#include <mutex>
#include <vector>

FolderScannerTask::FolderScannerTask(const FolderScannerTaskData& data, quint64 scan)
    : m_data(data)
    , m_scan(scan)
{
}

FolderScannerTask::~FolderScannerTask() = default;

bool FolderScannerTask::isRunning() const
{
    const std::shared_lock<std::shared_mutex> locker(m_runningLock);
    return m_running;
}

bool FolderScannerTask::isCancelled() const
{
    const std::shared_lock<std::shared_mutex> locker(m_cancelledLock);
    return m_cancelled;
}

void FolderScannerTask::cancel()
{
    const std::lock_guard<std::shared_mutex> locker(m_cancelledLock);
    m_cancelled = true;
}

void FolderScannerTask::setRunning(bool running)
{
    const std::lock_guard<std::shared_mutex> locker(m_runningLock);
    m_running = running;
}

void FolderScannerTask::execute()
{
    searchFilesInFolderByHash();
}

bool FolderScannerTask::searchFilesInFolderByHash()
{
    // A task runs once; the cancelled flag starts false and is not reset
    // here, so a cancel that comes before the thread gets this far still
    // stops the scan.
    setRunning(true);
    emit scanningStarted(m_scan);
    emit scanningProgress(m_scan, 0);

    const FolderScannerInfo& info = m_data.folderScannerInfo();
    const QString folder = m_data.folder();

    QVector<Candidate> candidates;
    const qint64 total = info.filesByHash.isEmpty() ? 0 : walk(info, folder, candidates);

    qint64 hashed = 0;
    for (const Candidate& candidate : qAsConst(candidates)) {
        if (isCancelled())
            break;
        const QString hash = md5Of(candidate.path);
        if (isCancelled())
            break;
        if (!hash.isEmpty()) {
            const auto files = info.filesByHash.values(hash);
            for (const QPointer<LibraryFile>& file : files) {
                if (isCancelled())
                    break;
                FolderScannerReport report;
                report.scan = m_scan;
                report.file = file;
                report.folder = folder;
                report.path = candidate.path;
                report.fileName = candidate.fileName;
                report.hash = hash;
                report.lastModified = candidate.lastModified;
                emit fileFound(report);
            }
        }
        hashed += candidate.size;
        emit scanningProgress(m_scan, total > 0 ? hashed * 100.0 / total : 100.0);
    }

    // The input names every file of the library: freed here, on this thread,
    // and not where the task is deleted.
    m_data = FolderScannerTaskData(FolderScannerInfo(), folder);
    m_block = QByteArray();
    emit scanningProgress(m_scan, 100);
    setRunning(false);
    if (isCancelled())
        emit scanningCanceled(m_scan);
    else
        emit scanningFinished(m_scan);
    return true;
}

qint64 FolderScannerTask::walk(const FolderScannerInfo& info, const QString& folder, QVector<Candidate>& candidates)
{
    // The walk gives cleaned absolute paths; the recorded ones are made the
    // same way so that a doubled or trailing separator still matches.
    QHash<QString, QPair<QPointer<LibraryFile>, QDateTime>> known;
    known.reserve(info.downloadedFilesByPath.size());
    for (auto it = info.downloadedFilesByPath.cbegin(); it != info.downloadedFilesByPath.cend(); ++it)
        known.insert(QDir::cleanPath(it.key()), it.value());

    // Depth first, each folder's entries in the order the folder lists them
    // and a sub-folder's before the entries after it, as QDirIterator walks;
    // a folder at a time, since it enters either every hidden folder or none.
    const QDir::Filters filters = QDir::Files | QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    struct Level
    {
        std::unique_ptr<QDirIterator> entries;
        // Where the folder lies under the scanned one, with a closing "/"
        // (empty at the top): as the walk reached it, and in fact (the walk's
        // path for a folder outside the scanned one). A folder that the walk
        // first reaches through a link is walked there only, yet the hidden
        // entries where it lies in fact are the library's all the same.
        QString path;
        QString realPath;
    };
    // Real paths of the folders entered: links are followed, but lead into a
    // folder only once and never round in a loop.
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    const QString realFolderPrefix =
        realFolder.endsWith(QLatin1Char('/')) ? realFolder : realFolder + QLatin1Char('/');
    QSet<QString> entered{realFolder};
    // A hidden entry is walked only where the library puts it.
    const auto libraryPutsItThere = [&info](const Level& level, const QString& name) {
        return info.hiddenPaths.contains(level.path + name)
               || (level.realPath != level.path && info.hiddenPaths.contains(level.realPath + name));
    };
    std::vector<Level> levels;
    levels.push_back({std::make_unique<QDirIterator>(folder, filters), QString(), QString()});
    qint64 total = 0;
    while (!levels.empty() && !isCancelled()) {
        Level& level = levels.back();
        if (!level.entries->hasNext()) {
            levels.pop_back();
            continue;
        }
        level.entries->next();
        const QFileInfo entry = level.entries->fileInfo();
        const QString name = entry.fileName();
        if (name.startsWith(QLatin1Char('.')) && !libraryPutsItThere(level, name))
            continue;
        if (entry.isDir()) {
            const QString real = entry.canonicalFilePath();
            if (!real.isEmpty() && !entered.contains(real)) {
                entered.insert(real);
                const QString path = level.path + name + QLatin1Char('/');
                const QString realPath = real.startsWith(realFolderPrefix)
                                             ? real.mid(realFolderPrefix.size()) + QLatin1Char('/')
                                             : path;
                levels.push_back({std::make_unique<QDirIterator>(entry.filePath(), filters), path, realPath});
            }
            continue;
        }
        // Also keeps FIFOs and devices, which report no size, from being opened.
        const qint64 size = entry.size();
        if (size <= 1)
            continue;
        const QString path = entry.absoluteFilePath();
        const QDateTime modified = entry.lastModified();
        const auto found = known.constFind(path);
        if (found != known.cend()) {
            const QDateTime& recorded = found->second;
            if (recorded.isValid() && recorded == modified)
                continue;
            if (!recorded.isValid()) {
                FolderScannerReport report;
                report.scan = m_scan;
                report.file = found->first;
                report.folder = folder;
                report.path = path;
                report.fileName = name;
                report.lastModified = modified;
                emit localLastModifiedFound(report);
            }
        }
        candidates.append({path, name, size, modified});
        total += size;
    }
    return total;
}

QString FolderScannerTask::md5Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QString();
    if (m_block.size() != blockSize)
        m_block.resize(blockSize);
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (;;) {
        // Checked between blocks too: a multi-gigabyte file must not hold up
        // a sign-out or a quit that waits for this thread.
        if (isCancelled())
            return QString();
        const qint64 read = file.read(m_block.data(), blockSize);
        if (read < 0)
            return QString();
        if (read == 0)
            break;
        hash.addData(m_block.constData(), static_cast<int>(read));
    }
    return QString::fromLatin1(hash.result().toHex());
}
