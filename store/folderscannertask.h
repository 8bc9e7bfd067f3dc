#pragma once

#include "folderscannertaskdata.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <shared_mutex>

class LibraryFile;

// What a scan thread tells the GUI thread about one library file: a copy of
// it found on disk (hash set), or the modification time of its known copy
// (hash empty). The GUI thread drops it when the scan that sent it is no
// longer current or the file is gone.
struct FolderScannerReport
{
    quint64 scan = 0;
    QPointer<LibraryFile> file;
    QString folder;
    QString path;
    QString fileName;
    QString hash;
    QDateTime lastModified;
};
Q_DECLARE_METATYPE(FolderScannerReport)

// One walk of a folder that hashes the files it has not seen unchanged and
// reports those whose MD5 a library file lists. Lives on the scan thread;
// reads only its own copy of the input and the file system.
class FolderScannerTask final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderScannerTask)

public:
    // scan numbers the task's reports and signals, so that the receiver can
    // tell those of a scan it has given up from current ones.
    explicit FolderScannerTask(const FolderScannerTaskData& data, quint64 scan = 0);
    ~FolderScannerTask() override;

    bool isRunning() const;
    bool isCancelled() const;
    // Thread-safe; the walk and the hashing stop at the next entry, file,
    // report or block of a file.
    void cancel();

    // Size of the blocks that files are read and hashed in.
    static constexpr qint64 blockSize = 1024 * 1024;

public slots:
    void execute();
    bool searchFilesInFolderByHash();

signals:
    // Each carries the scan's number.
    void scanningStarted(quint64 scan);
    void scanningCanceled(quint64 scan);
    void scanningFinished(quint64 scan);
    // Per cent of the bytes to hash, 0 to 100.
    void scanningProgress(quint64 scan, double progress);
    void fileFound(const FolderScannerReport& report);
    void localLastModifiedFound(const FolderScannerReport& report);

private:
    struct Candidate
    {
        QString path;
        QString fileName;
        qint64 size = 0;
        QDateTime lastModified;
    };

    void setRunning(bool running);
    // Lists the files to hash, in walk order; returns their total size.
    qint64 walk(const FolderScannerInfo& info, const QString& folder, QVector<Candidate>& candidates);
    // Lower-case hexadecimal MD5 of the file; empty when it cannot be read or
    // the scan is cancelled while it is read.
    QString md5Of(const QString& path);

    FolderScannerTaskData m_data;
    const quint64 m_scan;
    QByteArray m_block;

    // Read-write locks of the standard library, which ThreadSanitizer sees;
    // nothing takes them twice. Neither is held while the other is taken.
    // Guards m_running.
    mutable std::shared_mutex m_runningLock;
    bool m_running = false;
    // Guards m_cancelled.
    mutable std::shared_mutex m_cancelledLock;
    bool m_cancelled = false;
};
