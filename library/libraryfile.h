#pragma once

#include "cachedocument.h"
#include "replacedcopy.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class CacheDocumentWriter;
class Downloader;
class LibraryItem;

// One downloadable file of a purchased product: the store's record of it, its
// local copy in the library folder, the download progress and its state. The
// product's file list owns it; the download manager queues it and changes its
// state; its downloader (a child) fills it.
class LibraryFile final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibraryFile)

public:
    enum Status {
        Remote = 0,
        Local = 1,
        Downloaded = 2,
        UpdateAvailable = 3,
        Queued = 4,
        Downloading = 5,
        DownloadPaused = 6,
        DownloadError = 7,
    };
    Q_ENUM(Status)

private:
    // Every property but downloadProgress is written to the library cache.
    Q_PROPERTY(QString localDir READ localDir WRITE setLocalDir NOTIFY localDirChanged)
    Q_PROPERTY(Status status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(QString serverFileName READ serverFileName WRITE setServerFileName)
    Q_PROPERTY(QString localFileName READ localFileName WRITE setLocalFileName NOTIFY localFileNameChanged)
    Q_PROPERTY(QString localFileHash READ localFileHash WRITE setLocalFileHash)
    Q_PROPERTY(int bundleId READ bundleId WRITE setBundleId)
    Q_PROPERTY(double downloadProgress READ downloadProgressValue WRITE setDownloadProgress STORED false)
    Q_PROPERTY(qint64 downloadedSize READ downloadedSize WRITE setDownloadedSize)
    Q_PROPERTY(qint64 totalSize READ totalSize WRITE setTotalSize)
    Q_PROPERTY(qint64 dlSize READ dlSize WRITE setDlSize)
    Q_PROPERTY(QDateTime lastModified READ lastModified WRITE setLastModified)
    Q_PROPERTY(QDateTime localLastModified READ localLastModified WRITE setLocalLastModified)
    Q_PROPERTY(QString errorMessage READ errorMessage WRITE assignErrorMessage)
    Q_PROPERTY(QString hashesMap READ hashesMap WRITE setHashesMap)

public:
    explicit LibraryFile(LibraryItem* item);
    ~LibraryFile() override;

    static void declareQML();

    // The name rule for every part of a local path: each UTF-16 code unit that
    // is not an ASCII letter, a decimal digit, white space, "-", "_" or "."
    // becomes "_", and a name that is then "." or ".." has its dots replaced
    // too, so that no path built from store data leaves the library folder.
    // A name is also shortened to what file systems take (fitFileName).
    static QString sanitizeFileNamePart(const QString& name);
    // Longest name a file system takes, in UTF-8 bytes.
    static constexpr int maxNameBytes = 255;
    static constexpr int maxExtensionLength = 16;
    // name followed by suffix, the name shortened (keeping its extension)
    // so that the whole takes at most maxNameBytes in UTF-8.
    static QString fitFileName(const QString& name, const QString& suffix = QString());

    LibraryItem* libraryItem() const { return m_item; }
    // The file no longer belongs to its product (it left the product's list).
    void detachFromLibraryItem();
    // The product's files model lists the file and hears of its state and
    // progress first, by a direct call (two connections per file cost more
    // memory than the file's own data in a large library).
    void setListed(bool listed) { m_listed = listed; }

    QString localDir() const { return m_localDir; }
    void setLocalDir(const QString& localDir);
    Status status() const { return m_status; }
    void setStatus(Status status);
    QString serverFileName() const { return m_serverFileName; }
    void setServerFileName(const QString& name);
    QString localFileName() const { return m_localFileName; }
    void setLocalFileName(const QString& name);
    QString localFileHash() const { return m_localFileHash; }
    void setLocalFileHash(const QString& hash);
    int bundleId() const { return m_bundleId; }
    void setBundleId(int bundleId);
    double downloadProgressValue() const { return m_downloadProgress; }
    void setDownloadProgress(double progress);
    qint64 downloadedSize() const { return m_downloadedSize; }
    void setDownloadedSize(qint64 size);
    qint64 totalSize() const { return m_totalSize; }
    void setTotalSize(qint64 size);
    qint64 dlSize() const { return m_dlSize; }
    void setDlSize(qint64 size);
    QDateTime lastModified() const { return m_lastModified.get(); }
    void setLastModified(const QDateTime& lastModified);
    QDateTime localLastModified() const { return m_localLastModified.get(); }
    void setLocalLastModified(const QDateTime& localLastModified);
    QString errorMessage() const { return m_errorMessage; }
    void setErrorMessage(const QString& message);
    QString hashesMap() const;
    void setHashesMap(const QString& text);
    // The text form of a checksum map.
    static QString hashesText(const QMap<QString, QDateTime>& map);

    QMap<QString, QDateTime> cryptographicHashesMap() const;
    // The checksums of cryptographicHashesMap() alone, in its order: their
    // dates are not read, which spares parsing thousands of them (a folder
    // scan over the whole library needs only the checksums).
    QStringList cryptographicHashes() const;
    void setCryptographicHashesMap(const QMap<QString, QDateTime>& hashes);

    // The product's id as bytes and its purchase date (the download queue's order key).
    QByteArray productID() const;
    QVariant datePurchased() const;

    // Paths: the publisher's and the title's folder, and the full path of the
    // local copy; the found path, when a scan recorded one, wins for opening,
    // renaming and deleting the copy.
    QString subdirToDownloadFile() const;
    Q_INVOKABLE QString fullLocalFileName() const;
    QString fullServerFileName() const;
    QString localFilePath() const;
    void setLocalFilePath(const QString& path);
    void resetLocalFile();
    // The name of the local copy inside the title's folder: the sanitised
    // local or server name, numbered when an earlier file of the same product
    // already takes that name.
    QString localNameOnDisk() const;

    // A folder scan found this file's content; false when the copy found is
    // an older version than the one the file records.
    bool update(int status, const QString& localDir, const QString& localFileName, const QString& hash);
    void stopSync();
    void pauseBeforeExitApp();

    QJsonValue serialize() const;
    // What the cache keeps of the file, copied on the file's own thread, so
    // that its record can be written on any other.
    struct CacheSnapshot
    {
        QString localDir;
        Status status = Remote;
        QString serverFileName;
        QString localFileName;
        QString localFileHash;
        int bundleId = 0;
        qint64 downloadedSize = 0;
        qint64 totalSize = 0;
        qint64 dlSize = 0;
        // The dates, or their text as read from the cache, packed, when they
        // were not asked for since: texts are made as they are written, so
        // that a copy of a large library does not take one per date.
        QDateTime lastModified;
        quint64 lastModifiedText = 0;
        QDateTime localLastModified;
        quint64 localLastModifiedText = 0;
        QString errorMessage;
        QByteArray hashesRead;           // the text read from the cache, as UTF-8, when it is its own text form
        bool hashesPacked = false;       // (packed as LibraryFile keeps it when this is set),
        QString hashesText;              // or the text form,
        QMap<QString, QDateTime> hashes; // or, when it is still to be made, the map it is made from
        QJsonObject extras;
    };
    CacheSnapshot cacheSnapshot() const;
    // The record serialize() gives, written into a cache document.
    static void writeCacheRecord(const CacheSnapshot& file, CacheDocumentWriter& writer);
    void writeCacheRecord(CacheDocumentWriter& writer) const;
    // The members of the record beyond the stored properties.
    QJsonObject extraRecordMembers() const;
    void deserialize(const QJsonValue& record);
    // The same, from a record of a cache document (an object).
    void readCacheRecord(const CacheDocument& document, int record);
    // readCacheRecord in steps: the record is read on any thread (the file's
    // own); once the product's folder is settled, an interrupted download's
    // partial file is looked for (any thread); the state the record holds is
    // taken last, on the thread of the download manager.
    void readCacheContent(const CacheDocument& document, int record);
    void checkPartialFile();
    void settleCacheRecord();

    // The user's actions on the file. Each acts only in the states it is
    // offered for and logs a refusal in any other; state changes go through
    // the download manager.
    // Queues the file and, outside a sync, fetches the product's file list again.
    Q_INVOKABLE void startDownload();
    Q_INVOKABLE void pauseDownload();
    Q_INVOKABLE void resumeDownload();
    // Gives up the download and its partial file.
    Q_INVOKABLE void cancelDownload();
    // Deletes the local copy, after the user's confirmation when the settings ask for it.
    Q_INVOKABLE void askAndDeleteFile();
    // Applies the update policy to a file whose update is available.
    Q_INVOKABLE void updateDownload();
    // The two policies: the old copy is kept under a numbered ".old-NNN"
    // name, or replaced by the update once the update is verified.
    void updateRenameDownload();
    void updateReplaceDownload();
    // Moves the old copy to the first free numbered name beside it; true when
    // there is no copy or it was moved.
    bool renameOldFileIfExists();
    // Where the old copy waits while the update that replaces it downloads;
    // empty when no update replaces it.
    QString replacedCopyPath() const { return m_replacedCopy ? m_replacedCopy->hiddenPath : QString(); }
    // The file leaves the library for good, its download stopped: an old
    // copy still waiting for its update goes back to its place.
    void putBackReplacedCopy();

signals:
    void localDirChanged(QString localDir);
    void statusChanged(LibraryFile* file);
    void downloadProgress(LibraryFile* file);
    void localFileNameChanged();

public slots:
    void onDownloadedProgress(double fraction);
    void openInDefaultViewer();
    // Deletes the local copy (permanently or to the Trash as the settings
    // say); also what the delete confirmation's acceptance reaches.
    void deleteFile();

private slots:
    void openPdfFile();
    void onReplacingStatusChanged();

private:
    void assignErrorMessage(const QString& message);
    void emitStatusChanged();
    void emitDownloadProgress();
    Downloader* liveDownloader() const;
    void requestState(Status status);
    void enterDownloading();

    // File actions.
    void openInSystemViewer();
    void waitForViewerChoice();
    void stopWaitingForViewerChoice();
    void logRefused(const char* action) const;
    void reportGeneralError(const QString& message) const;
    void resetTransferSizes();
    QStringList managedFolders() const;
    bool isManagedCopy(const QString& path, const QStringList& extraFolders = QStringList()) const;
    // Moves the file at path to the first free numbered name beside
    // nameSource; the new path, or empty when it could not be moved.
    QString moveToNumberedName(const QString& path, const QString& nameSource);
    bool setAsideForReplacement(const QString& path);
    void settleReplacedCopy();
    ReplacedCopy takeReplacedCopy();
    void discardReplacedCopy();
    void restoreReplacedCopy();
    void readReplacedCopy(const QJsonObject& record);
    void writeReplacedCopy(QJsonObject& record) const;

    LibraryItem* m_item;
    bool m_listed = false;
    // The state read by readCacheContent until it is settled (-1: none).
    qint8 m_stateToSettle = -1;
    mutable bool m_hashesPacked = false; // m_pendingHashes is packed (fills the padding here)
    QPointer<Downloader> m_downloader;
    // Counts entries into Downloading, so that a failure posted by one entry
    // is not applied to a later one.
    quint64 m_downloadingEntries = 0;
    QString m_localDir;
    Status m_status = Remote;
    QString m_serverFileName;
    QString m_localFileName;
    QString m_localFileHash;
    int m_bundleId = 0;
    double m_downloadProgress = 0;
    qint64 m_downloadedSize = 0;
    qint64 m_totalSize = 0;
    qint64 m_dlSize = 0;
    // A date of the cache is read when it is first asked for.
    class CachedDateTime
    {
    public:
        void setText(const CacheDocument::Value& value);
        void set(const QDateTime& value);
        const QDateTime& get() const;
        // The text read, packed, while it has not been asked for; 0 after.
        quint64 pendingText() const { return m_pending; }

    private:
        mutable QDateTime m_value;
        // The digits of the text read, packed (0: none): the text itself
        // would take a heap block per date.
        mutable quint64 m_pending = 0;
    };
    CachedDateTime m_lastModified;
    CachedDateTime m_localLastModified;
    QString m_errorMessage;
    QString m_foundPath;
    // Only while an update replaces the file's copy (null otherwise).
    std::unique_ptr<ReplacedCopy> m_replacedCopy;
    // The checksum map. Texts read from the cache are merged into it only
    // when the map is first needed: most files of a large library are never
    // scanned or downloaded between two saves, and their text is written back
    // as it was read.
    void mergePendingHashes() const;
    mutable QMap<QString, QDateTime> m_hashes;
    mutable QByteArray m_pendingHashes; // UTF-8 or packed, null when none waits
    // The text that waits, as UTF-8.
    QByteArray pendingHashes() const;
    mutable QString m_hashesText; // the map's text form, empty until computed
};
