#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

class LibraryFile;
class LibraryItem;

// The one place where a library file's download state changes: it keeps the
// download queue (newest purchase first) and the set of running downloads.
// This version keeps the queue rules only as far as the library model needs
// them; the transfers themselves and the byte accounting are completed with
// the download engine.
class DownloadManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadManager)
    Q_PROPERTY(int downloadsRemain READ downloadsRemain NOTIFY downloadsRemainChanged)
    Q_PROPERTY(int syncingProgress READ syncingProgress NOTIFY syncingProgressChanged)

public:
    explicit DownloadManager(QObject* parent = nullptr);
    ~DownloadManager() override;

    // state is a LibraryFile::Status.
    void addFileInState(LibraryFile* file, int state);
    void downloadNextFromQueue();
    void pickDownloadsFromQueue();
    void stopSync();
    void pauseAll();
    void prepareToExitApplication();

    bool isAnyFileDowloading() const;
    int downloadsRemain() const;
    int syncingProgress() const;

signals:
    void allDownloadsFinished();
    void downloadsRemainChanged();
    void syncingProgressChanged();
    void downloadFailedForItem(LibraryItem* libraryItem, QString errorMessage);

private slots:
    void updateSyncingProgress();

private:
    bool userSignedIn() const;
    void drainQueue();
    void announceRemaining();
    void removeFromQueue(LibraryFile* file);
    void enqueue(LibraryFile* file);

    QSet<LibraryFile*> m_active;
    QList<QPointer<LibraryFile>> m_queue;
    int m_announcedRemaining = 0;
};
