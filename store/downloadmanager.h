#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class LibraryFile;
class LibraryItem;

// The one place where a library file's download state changes: it keeps the
// download queue (newest purchase first, equal dates in the order queued)
// and the set of running downloads, starts queued files while a user is
// signed in and fewer than the configured number run, and keeps its counters
// and signals consistent before it sets a file's new state. GUI thread only;
// every operation tolerates being re-entered from the handlers of its own
// signals and from the downloads it starts.
class DownloadManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadManager)
    Q_PROPERTY(int downloadsRemain READ downloadsRemain NOTIFY downloadsRemainChanged)
    Q_PROPERTY(int syncingProgress READ syncingProgress NOTIFY syncingProgressChanged)

public:
    explicit DownloadManager(QObject* parent = nullptr);
    ~DownloadManager() override;

    // Applies a change of the file's state; state is a LibraryFile::Status.
    void addFileInState(LibraryFile* file, int state);
    // Starts the head of the queue (files gone meanwhile are dropped).
    void downloadNextFromQueue();
    // Starts queued files while a user is signed in and fewer than the
    // configured number run.
    void pickDownloadsFromQueue();
    // Stops every queued and running download: a running file with a partial
    // file is paused, every other one goes back to Remote.
    void stopSync();
    void pauseAll();
    // At quit: queued files stay Queued, running ones pause and stay
    // Downloading, so that the library cache queues both again at the next start.
    void prepareToExitApplication();

    // While the queue is held (the library's load at start), queued files
    // wait in the order queued, none starts and the count is not announced;
    // the release puts the queue in its order once, announces it and starts
    // files. Queueing thousands of files thus costs no search nor start each.
    void holdQueue();
    void releaseQueue();
    bool isQueueHeld() const { return m_queueHeld; }

    bool isAnyFileDowloading() const;
    // Running plus queued files.
    int downloadsRemain() const;
    // Per cent of the pending bytes received, or -1 while nothing runs;
    // brought up to date at most every progressIntervalMs.
    int syncingProgress() const;
    static constexpr int progressIntervalMs = 100;

signals:
    // The active set and the queue have both become empty as a file left Downloading.
    void allDownloadsFinished();
    void downloadsRemainChanged();
    void syncingProgressChanged();
    // A file left Downloading for DownloadError: its product and its message.
    void downloadFailedForItem(LibraryItem* libraryItem, QString errorMessage);

private slots:
    void updateSyncingProgress();
    void recomputeSyncingProgress();

private:
    bool userSignedIn() const;
    int simultaneousDownloads() const;
    void drainQueue();
    void announceRemaining();
    void enqueue(LibraryFile* file);
    void removeFromQueue(LibraryFile* file);
    void trackProgress(LibraryFile* file);
    void untrackProgress(LibraryFile* file);

    // A queued file with its purchase date as it was queued: the queue's
    // order needs no file, so that a file destroyed while queued needs no
    // watching (a connection each would cost thousands of queued files
    // megabytes); its entry is dropped when it reaches the head.
    struct QueueEntry
    {
        QPointer<LibraryFile> file;
        QString key;
        bool caseless = false; // the key has no letters: its plain text order is its order
    };
    // The order of the keys: above 0 when left's is the newer purchase.
    static int compare(const QueueEntry& left, const QueueEntry& right);
    // Puts the queue in its order (a stable sort by compare()).
    void sortQueue();

    QList<LibraryFile*> m_active; // in the order started
    QList<QueueEntry> m_queue;
    int m_announcedRemaining = 0;
    qint64 m_doneBytes = 0;
    qint64 m_totalBytes = 0;
    bool m_syncingProgressPending = false;
    QElapsedTimer m_progressComputed;
    bool m_queueHeld = false;
    // The file whose local copy is being deleted as it leaves DownloadError:
    // the deletion's own request for Remote is a plain change.
    LibraryFile* m_clearingError = nullptr;
};
