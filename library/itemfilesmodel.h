#pragma once

#include "libraryfile.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>

class CacheDocument;
class CacheDocumentWriter;
class LibraryFile;
class LibraryItem;
struct FolderScannerInfo;

// The list model and owner of one product's files, with the product-level
// flags that the tiles, rows and filters bind to (recomputed once per state
// change of any file, so that views read members instead of walking lists).
class ItemFilesModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemFilesModel)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool downloadAllEnabled MEMBER m_downloadAllEnabled NOTIFY downloadAllEnabledChanged)
    Q_PROPERTY(bool oneFileDownloaded MEMBER m_oneFileDownloaded NOTIFY oneFileDownloadedChanged)
    Q_PROPERTY(bool allFilesDownloaded MEMBER m_allFilesDownloaded NOTIFY allFilesDownloadedChanged)
    Q_PROPERTY(bool anyFilesDownloaded MEMBER m_anyFilesDownloaded NOTIFY anyFilesDownloadedChanged)
    Q_PROPERTY(bool anyFileIsDownloading MEMBER m_anyFileIsDownloading NOTIFY anyFileIsDownloadingChanged)
    Q_PROPERTY(bool anyFileIsErrored MEMBER m_anyFileIsErrored NOTIFY anyFileIsErroredChanged)
    Q_PROPERTY(bool anyFileUpdateAvailable MEMBER m_anyFileUpdateAvailable NOTIFY anyFileUpdateAvailableChanged)
    Q_PROPERTY(int contentY MEMBER m_contentY NOTIFY contentYChanged)
    Q_PROPERTY(float totalDownloadProgress READ totalDownloadingProgress NOTIFY totalDownloadingProgressChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)

public:
    enum Roles {
        ServerFileNameRole = Qt::UserRole + 1,
        LocalFileNameRole,
        LocalDirRole,
        FileStatusRole,
        DownloadProgressRole,
        FileObjectRole,
    };

    explicit ItemFilesModel(LibraryItem* item);
    ~ItemFilesModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Merge of the store's list of this product's files.
    void deserializeFromWeb(const QJsonArray& files);
    // The files' cache records, and the list replaced from such records.
    QJsonValue serialize() const;
    void writeCacheRecords(CacheDocumentWriter& writer) const;
    void deserialize(const QJsonValue& array);
    // The same, from an array of a cache document (-1 for none).
    void readCacheRecords(const CacheDocument& document, int array);
    // The same in steps (see LibraryFile::readCacheContent): the records
    // read, the partial files looked for, the states taken.
    void readCacheContent(const CacheDocument& document, int array);
    void checkPartialFiles();
    void settleCacheRecords();
    // Read by readCacheContent, the states not yet taken.
    bool statesToSettle() const { return m_statesToSettle; }
    QVector<LibraryFile::CacheSnapshot> cacheSnapshots() const;

    void addNewFile(LibraryFile* file);
    int fileIndexInModel(const QString& name) const;
    int count() const;
    LibraryFile* libraryFile(int row) const;

    bool anyFileDownloaded() const;
    bool anyFileUpdateAvailable() const;
    bool anyFileNotDownloaded() const;
    // anyFileDownloaded() and anyFileNotDownloaded() at once.
    void downloadStates(bool& anyDownloaded, bool& anyNotDownloaded) const;
    qint64 totalSize() const;
    qint64 totalSizeOfNotDownloaded() const;
    QDateTime lastFileDownloadDate() const;
    float totalDownloadingProgress() const;
    QString lastError() const;
    // The cached flag, as the library's counters read it.
    bool hasUpdateAvailable() const { return m_anyFileUpdateAvailable; }

    Q_INVOKABLE void downloadAll();
    Q_INVOKABLE void updateAll();
    Q_INVOKABLE void openOneFile();

    void prepareFilesHashMap(FolderScannerInfo& info) const;

    void updateDownloadAllStatus();
    void updateAnyError();

    // The name of a file's local copy: the sanitised local or server name,
    // numbered ("name-2.ext") when an earlier file of the list already takes
    // that name, so that two files never share one local path. A file not
    // (yet) in the list is placed after all listed ones.
    QString distinctLocalName(const LibraryFile* file) const;

    // A listed file's progress and state changed (the file calls these).
    void onDownloadProgress(LibraryFile* file);
    void onStatusChanged(LibraryFile* file);

signals:
    void countChanged();
    void downloadAllEnabledChanged();
    void oneFileDownloadedChanged();
    void allFilesDownloadedChanged();
    void anyFilesDownloadedChanged();
    void anyFileIsDownloadingChanged();
    void anyFileIsErroredChanged();
    void anyFileUpdateAvailableChanged(bool b);
    void totalDownloadingProgressChanged();
    void contentYChanged(int contentY);
    void lastErrorChanged();

private:
    void readCacheRecords(const CacheDocument& document, int array, bool settle);
    // Takes the states the files' records were read with.
    void settleFiles();
    void recomputeFlags(bool touchDownloadedDate);
    // storeDropped: the store no longer lists the file (else the list goes).
    void releaseFile(LibraryFile* file, bool storeDropped);

    LibraryItem* m_item;
    QList<LibraryFile*> m_files;
    bool m_resetting = false;
    bool m_statesToSettle = false;
    bool m_downloadAllEnabled = true;
    bool m_oneFileDownloaded = false;
    bool m_allFilesDownloaded = false;
    bool m_anyFilesDownloaded = false;
    bool m_anyFileIsDownloading = false;
    bool m_anyFileIsErrored = false;
    bool m_anyFileUpdateAvailable = false;
    int m_contentY = 0;
    QString m_lastError;
};
