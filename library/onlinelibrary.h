#pragma once

#include "cachedocument.h"
#include "libraryitem.h"
#include "modelformat.h"

#include <QAbstractListModel>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QPointer>
#include <QSharedPointer>
#include <QTimer>
#include <QVector>

#include <atomic>
#include <deque>
#include <functional>
#include <future>

class Collection;
class LibraryItem;
class QThread;
class RemoteAPI;
struct FolderScannerInfo;

// The list model of all purchased products, their owner and the owner of the
// library cache file. Products are held through shared pointers and have the
// model as their QObject parent.
class OnlineLibrary final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OnlineLibrary)
    Q_PROPERTY(bool noneSelected READ noneSelected WRITE setNoneSelected NOTIFY selectedForSyncUpdated)
    Q_PROPERTY(bool anyItemUpdateAvailable READ anyItemUpdateAvailable NOTIFY anyItemUpdateAvailableChanged)

public:
    enum Roles {
        TitleRole = Qt::UserRole + 1,
        PublisherRole,
        ThumbURLRole,
        CoverURLRole,
        RuleSystemRole,
        FilesModelRole,
        TitleBadgeRole,
        DatePurchasedRole,
        SelectedForSyncRole,
        DownloadedDateRole,
        LastModifiedRole,
        LibraryItemObjectRole,
        ProductIdRole,
    };

    explicit OnlineLibrary(ModelFormat format, QObject* parent = nullptr);
    ~OnlineLibrary() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE int filesCount(int row) const;
    Q_INVOKABLE void selectAll();
    // Writes the selection of these rows, as setData of each would, but
    // announces the rows and the summary once: one change over the span of
    // the rows written, then the summary.
    void setSelectedForSync(const QList<int>& rows, bool selected);
    Q_INVOKABLE int indexByLibraryItem(const LibraryItem* item) const;
    Q_INVOKABLE QVariant get(int row, const QByteArray& role) const;

    LibraryItem* libraryItem(int row) const;
    // False without a collection or for a row out of range.
    bool hasProductInCollection(int row, const Collection* collection) const;
    bool isAnyFileDownloaded(int row) const;
    bool isAnyFileNotDownloaded(int row) const;
    bool isAnyFileUpdateAvailable(int row) const;
    qint64 calcSizeOfNotDownloadedItems() const;
    qint64 calcSizeOfSelectedNotDownloadedItems() const;
    void prepareFilesHashMap(FolderScannerInfo& info) const;

    // Reads and decodes the cache file on a worker thread and makes its
    // products and files there, for the next load() to take over: the
    // program starts it while its scenes are built.
    void startLoading();

    void clear();
    // The cache file in the application-data folder; empty when there is no
    // application to give that folder.
    QString libraryFilePath() const;
    void deleteRows(QList<int> rows);
    void deleteRow(int row);
    void connectLibraryitem(LibraryItem* item);
    // What a listed product tells the library of itself.
    enum class ItemChange { FilesInfo, RulesInfo, Badge, DownloadedDate, SelectedForSync, UpdateAvailable };
    void onItemChanged(LibraryItem* item, ItemChange change);
    // Gives the product the folder its names lead to, or, when another listed
    // product's files already take that folder, a folder of its own (the
    // title's folder with the product id appended). Called whenever the
    // product's names may have changed; a folder once given stays, so that
    // files on disk are found where they were written.
    void claimFolder(LibraryItem* item);

    ModelFormat modelFormat() const { return m_format; }
    bool libraryEmpty() const { return m_libraryEmpty; }
    // The last load() found a cache it could not read (it logged why).
    bool cacheUnreadable() const { return m_cacheUnreadable; }
    // The last load() found no cache file at all.
    bool cacheMissing() const { return m_cacheMissing; }
    // A save in the background was asked for and not waited for since.
    bool savePending() const { return m_pendingSave.valid(); }
    // How a save in the background is run: by default at once, on a thread
    // of its own. A test gives its own, to decide when each save runs.
    using SaveLauncher = std::function<std::future<void>(std::packaged_task<void()> save)>;
    void setSaveLauncher(SaveLauncher launcher) { m_saveLauncher = std::move(launcher); }
    // The library holds part of a first refresh only: the products that the
    // next refresh adds are not new to the user.
    void markIncomplete();
    bool allSelected() const { return m_allSelected; }
    bool noneSelected() const { return m_noneSelected; }
    void setNoneSelected(bool noneSelected);
    int updatedItemsCount() const { return m_updatedItemsCount; }
    // The listed products selected for sync; already current when
    // selectedForSyncMayUpdated is emitted.
    int selectedCount() const { return m_selectedCount; }
    bool anyItemUpdateAvailable() const { return m_updatedItemsCount > 0; }
    // Products of a refresh page merged per turn of the event loop.
    static constexpr int DefaultRefreshSlice = 100;
    void setRefreshSlice(int products) { m_refreshSlice = qMax(1, products); }
    // Refresh pages wait to be merged, whole or in part.
    bool mergingPages() const { return !m_pendingPages.empty(); }

public slots:
    void downloadAll();
    void downloadSelected();
    void deselectAll();
    void onUpdatedItemsChanged(bool isUpdateAvailable);
    void save();
    // The same, the library copied here and written on a worker: the GUI
    // thread does not wait for the encoding and the file. Any save or clear
    // that follows waits for it first, and so does the destructor.
    void saveInBackground();
    // Returns once a save in the background has ended.
    void waitForSave();
    // Reads the cache into the library in one model reset; the reading and
    // the products are made by the worker startLoading began, when it was
    // called: the GUI thread then only takes the files' states (the download
    // queue) and lists the products.
    void load();
    // One page of a library refresh: known products are updated, new ones
    // appended, known products that the store lists without files removed.
    // A page is merged a slice of products per turn of the event loop, the
    // first slice at once, and the pages in the order they came; the store
    // client's refresh counts as running until the last slice is in. A page
    // that lists an id twice is merged in one go. Page 1 (a refresh that
    // starts again), a sign-out and clear() drop what is left to merge.
    void onTitlesRefreshResult(int page, const QJsonArray& array);
    // The folder scan after a refresh has ended: closes the refresh and
    // writes the cache.
    void onTitlesRefreshFinished();
    // A refresh has ended, with a scan to follow or not: the library counts
    // as empty or not from now on, and the refresh's snapshot is let go.
    void closeRefresh();

signals:
    void selectedForSyncUpdated();
    void selectedForSyncMayUpdated();
    void anyItemUpdateAvailableChanged();
    // A save could not write the cache (the old one stays) after the last
    // one that did (or after the start): told once, not at every save that
    // fails the same way. Every failure is logged. Emitted on the library's
    // thread, also for a save in the background.
    void cacheSaveFailed();

private slots:
    void onItemBadgeUpdated(LibraryItem* item);
    void onItemFilesUpdated(LibraryItem* item);
    void onItemTitleInfoUpdated(LibraryItem* item);
    void onItemRulesUpdated(LibraryItem* item);
    void onSelectedForSyncChanged();

private:
    // Who holds which folder (LibraryItem::folderKey), and the reverse.
    struct FolderClaims
    {
        QHash<FolderKey, LibraryItem*> owners;
        QHash<const LibraryItem*, FolderKey> claimed;
    };
    struct CacheContent
    {
        bool opened = false;
        bool exists = false; // when it did not open
        int size = 0;
        QString error; // text that does not parse
        CacheDocument document;
        // The document's products, read with their files but their states
        // not yet taken (LibraryItem::readCacheContent), in the order of the
        // document, and the folders they claimed in that order.
        bool productsRead = false;
        QVector<QSharedPointer<LibraryItem>> products;
        FolderClaims claims;
    };
    // Any thread: nothing but the file and the format.
    static CacheContent readCache(const QString& path, ModelFormat format);
    // The same, the products read too and handed to the thread owner.
    static CacheContent readCache(const QString& path, ModelFormat format, QThread* owner);
    // Any thread; the products are created on it and on helper threads, and
    // handed to owner (none: to the calling thread).
    static void readProducts(CacheContent& cache, QThread* owner);
    static void claimFolderIn(FolderClaims& claims, LibraryItem* item);
    // The same with the item's folderKey() known.
    static void claimFolderIn(FolderClaims& claims, LibraryItem* item, const FolderKey& key);
    static void releaseFolderIn(FolderClaims& claims, const LibraryItem* item);
    // load() but for the heap's free pages.
    void loadCache();
    QVector<LibraryItem::CacheSnapshot> cacheSnapshot() const;
    // Any thread; the size written, 0 when nothing was.
    static int writeCache(const QString& path, ModelFormat format, const QVector<LibraryItem::CacheSnapshot>& products,
                          int sizeHint);

    // On the library's thread: the outcome of the save asked for as number
    // `save`; one asked for earlier than a save already noted is too late to
    // count.
    void noteSaveResult(quint64 save, bool written);

    void setAllSelected(bool selected);
    void emitRowChanged(LibraryItem* item, const QVector<int>& roles);
    void disconnectLibraryItem(LibraryItem* item);
    static void releaseDownloads(const LibraryItem* item);
    // The selection summary and the update count follow the listed products
    // through counters, adjusted per inserted or removed row and recounted
    // once per reset, so bulk changes cost time linear in the library.
    void countRows(int first, int last, int sign);
    void recount();
    void updateSelectionSummary();
    void announceUpdatedItems(int before);

    void releaseFolder(const LibraryItem* item);
    void releaseAllFolders();

    // A refresh page received and not yet wholly merged.
    struct PendingPage
    {
        QJsonArray array;
        QVector<QString> ids; // of each product, as read from it
        bool whole = false;   // an id comes twice on it: merged in one turn
        int next = 0;         // the first product not merged yet
    };
    // What the end of the page being merged still does: its products claim
    // their folders (the known ones first) and the known products it lists
    // without files go, as when a page is merged in one go.
    struct PageEnd
    {
        QList<QSharedPointer<LibraryItem>> knownItems;
        QList<QSharedPointer<LibraryItem>> newItems;
        QList<QSharedPointer<LibraryItem>> toDelete;
    };
    void mergeNextSlice();
    // Merges products [first, last) of the page; its end with the last one.
    void mergeProducts(const PendingPage& page, int first, int last, bool pageEnds);
    void endPage();
    // Every page left to merge is let go; closing the page under way ends it
    // with what of it was merged.
    void dropPendingPages(bool closePage);
    void mergeAllPendingPages();
    // Holds or lets go of the store client's refresh end.
    void holdRefreshEnd(bool hold);

    ModelFormat m_format;
    FolderClaims m_folders;
    bool m_loading = false;     // the cache is being read
    bool m_mergingPage = false; // folders are claimed once the page is merged
    QList<QSharedPointer<LibraryItem>> m_items;
    QHash<const LibraryItem*, int> m_rowIndex;
    // Each product listed or new in the refresh under way, by id; every one
    // of them is held by m_items or, while its page is merged, by the page.
    QHash<QString, LibraryItem*> m_refreshSnapshot;
    std::deque<PendingPage> m_pendingPages;
    PageEnd m_pageEnd;
    int m_refreshSlice = DefaultRefreshSlice;
    QTimer m_sliceTimer;
    QPointer<RemoteAPI> m_heldRefresh; // the client whose refresh end waits for the merge
    bool m_libraryEmpty = true;
    bool m_cacheUnreadable = false;
    bool m_cacheMissing = false;
    bool m_allSelected = false;
    bool m_noneSelected = true;
    int m_updatedItemsCount = 0;
    int m_selectedCount = 0;
    bool m_bulkSelection = false;
    int m_countBeforeRemoval = 0;
    // Of the last cache read or written, to size the next one.
    std::atomic<int> m_lastCacheSize{0};
    std::future<CacheContent> m_pendingLoad;
    std::future<void> m_pendingSave;
    SaveLauncher m_saveLauncher;
    quint64 m_savesAsked = 0;
    quint64 m_lastSaveNoted = 0;
    bool m_cacheSaveFailed = false; // the last save noted failed
};
