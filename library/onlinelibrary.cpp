#include "onlinelibrary.h"

#include "applicationcontext.h"
#include "cachedocument.h"
#include "cachedocumentwriter.h"
#include "cachefile.h"
#include "collection.h"
#include "downloadmanager.h"
#include "itemfilesmodel.h"
#include "jsonvalues.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "remoteapi.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFileDevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Threads that read a cache's products at most.
constexpr int MaxRanges = 3;

// Gives the heap's free pages back to the system. After a load or a save
// the heap holds tens of megabytes freed at once (the document, the copy
// written), which the allocator would otherwise keep for the process.
void releaseFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Runs work(range, first, last) over [0, count) in up to MaxRanges ranges of
// at least minPerRange items, the first range on the calling thread and each
// other on a thread of its own; returns when all have ended.
void inRanges(int count, int minPerRange, const std::function<void(int, int, int)>& work)
{
    const int ranges = qBound(1, count / minPerRange, MaxRanges);
    const int perRange = (count + ranges - 1) / ranges;
    std::vector<std::future<void>> others;
    for (int r = 1; r < ranges; ++r) {
        const int first = r * perRange;
        const int last = qMin(count, first + perRange);
        others.push_back(std::async(std::launch::async, [&work, r, first, last] { work(r, first, last); }));
    }
    work(0, 0, qMin(count, perRange));
    for (auto& range : others)
        range.get();
}

// An error line: "ERROR: " and then its items separated by blanks, with one
// blank after the level word as on every other line.
QDebug errorLine()
{
    QDebug line = qDebug();
    // Switching the blanks on writes the one blank after the level word.
    line.nospace() << "ERROR:";
    line.space();
    return line;
}

} // namespace

OnlineLibrary::OnlineLibrary(ModelFormat format, QObject* parent)
    : QAbstractListModel(parent)
    , m_format(format)
{
    m_sliceTimer.setSingleShot(true);
    m_sliceTimer.setInterval(0);
    connect(&m_sliceTimer, &QTimer::timeout, this, &OnlineLibrary::mergeNextSlice);
    connect(this, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        const int before = m_updatedItemsCount;
        countRows(first, last, +1);
        updateSelectionSummary();
        announceUpdatedItems(before);
    });
    connect(this, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        m_countBeforeRemoval = m_updatedItemsCount;
        countRows(first, last, -1);
    });
    connect(this, &QAbstractItemModel::rowsRemoved, this, [this] {
        updateSelectionSummary();
        announceUpdatedItems(m_countBeforeRemoval);
    });
    connect(this, &QAbstractItemModel::modelReset, this, [this] {
        const int before = m_updatedItemsCount;
        recount();
        if (m_bulkSelection)
            return; // the bulk change announces its summary itself
        updateSelectionSummary();
        announceUpdatedItems(before);
    });
}

OnlineLibrary::~OnlineLibrary()
{
    waitForSave();
    // Pages still to merge go with the library; the refresh they belong to is
    // not told, as the program is ending or its client goes too.
    m_sliceTimer.stop();
    m_pendingPages.clear();
    m_pageEnd = {};
    for (const auto& item : qAsConst(m_items))
        disconnectLibraryItem(item.data());
    m_refreshSnapshot.clear();
    m_rowIndex.clear();
    m_items.clear();
}

int OnlineLibrary::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_items.size();
}

QVariant OnlineLibrary::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    if (row < 0 || row >= m_items.size())
        return QVariant();
    LibraryItem* item = m_items.at(row).data();
    switch (role) {
    case Qt::InitialSortOrderRole:
        return row;
    case TitleRole:
        return item->shownTitle();
    case PublisherRole:
        return item->shownPublisher();
    case ThumbURLRole:
        return item->thumbURL();
    case CoverURLRole:
        return item->coverURL();
    case RuleSystemRole:
        return item->shownRuleSystem();
    case FilesModelRole:
        return QVariant::fromValue(item->filesModel());
    case TitleBadgeRole:
        return QVariant::fromValue(item->titleBadge());
    case DatePurchasedRole:
        return item->datePurchased();
    case SelectedForSyncRole:
        return item->selectedForSync();
    case DownloadedDateRole:
        return item->downloadedDateFormated();
    case LastModifiedRole:
        return item->lastModifiedFormated();
    case LibraryItemObjectRole:
        // The library owns its products: a scene that gets one from an
        // invokable (get) must not hand it to the QML engine's collector.
        QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
        return QVariant::fromValue(item);
    case ProductIdRole:
        return item->productId();
    default:
        return QVariant();
    }
}

bool OnlineLibrary::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int row = index.row();
    if (role != SelectedForSyncRole || row < 0 || row >= m_items.size())
        return false;
    m_items.at(row)->setSelectedForSync(value.toBool());
    emit dataChanged(index, index, {SelectedForSyncRole});
    return true;
}

QHash<int, QByteArray> OnlineLibrary::roleNames() const
{
    return {
        {TitleRole, "title"},
        {PublisherRole, "publisher"},
        {ThumbURLRole, "thumbURL"},
        {CoverURLRole, "coverURL"},
        {RuleSystemRole, "ruleSystem"},
        {FilesModelRole, "filesModel"},
        {TitleBadgeRole, "titleBadge"},
        {DatePurchasedRole, "datePurchased"},
        {SelectedForSyncRole, "selectedForSync"},
        {DownloadedDateRole, "downloadedDate"},
        {LastModifiedRole, "lastModified"},
        {LibraryItemObjectRole, "libraryItemObject"},
        {ProductIdRole, "productId"},
    };
}

int OnlineLibrary::filesCount(int row) const
{
    const LibraryItem* item = libraryItem(row);
    return item ? item->filesModel()->count() : 0;
}

int OnlineLibrary::indexByLibraryItem(const LibraryItem* item) const
{
    return m_rowIndex.value(item, -1);
}

QVariant OnlineLibrary::get(int row, const QByteArray& role) const
{
    return data(index(row), roleNames().key(role, -1));
}

LibraryItem* OnlineLibrary::libraryItem(int row) const
{
    return row >= 0 && row < m_items.size() ? m_items.at(row).data() : nullptr;
}

bool OnlineLibrary::isAnyFileDownloaded(int row) const
{
    const LibraryItem* item = libraryItem(row);
    return item && item->filesModel()->anyFileDownloaded();
}

bool OnlineLibrary::isAnyFileNotDownloaded(int row) const
{
    const LibraryItem* item = libraryItem(row);
    return item && item->filesModel()->anyFileNotDownloaded();
}

bool OnlineLibrary::isAnyFileUpdateAvailable(int row) const
{
    const LibraryItem* item = libraryItem(row);
    return item && item->filesModel()->anyFileUpdateAvailable();
}

bool OnlineLibrary::hasProductInCollection(int row, const Collection* collection) const
{
    return collection && collection->containsProduct(libraryItem(row));
}

qint64 OnlineLibrary::calcSizeOfNotDownloadedItems() const
{
    qint64 total = 0;
    for (const auto& item : m_items)
        total += item->filesModel()->totalSizeOfNotDownloaded();
    return total;
}

qint64 OnlineLibrary::calcSizeOfSelectedNotDownloadedItems() const
{
    qint64 total = 0;
    for (const auto& item : m_items) {
        if (item->selectedForSync())
            total += item->filesModel()->totalSizeOfNotDownloaded();
    }
    return total;
}

void OnlineLibrary::prepareFilesHashMap(FolderScannerInfo& info) const
{
    for (const auto& item : m_items)
        item->filesModel()->prepareFilesHashMap(info);
}

void OnlineLibrary::downloadAll()
{
    const auto items = m_items;
    for (const auto& item : items)
        item->filesModel()->downloadAll();
}

void OnlineLibrary::downloadSelected()
{
    const auto items = m_items;
    for (const auto& item : items) {
        if (item->selectedForSync())
            item->filesModel()->downloadAll();
    }
}

void OnlineLibrary::selectAll()
{
    setAllSelected(true);
}

void OnlineLibrary::deselectAll()
{
    setAllSelected(false);
}

void OnlineLibrary::setAllSelected(bool selected)
{
    // One change over the span of the rows that changed: a reset would make
    // the proxy sort and filter the whole library again and the views build
    // every delegate anew, for what is mostly a single product (a search
    // keystroke drops the selection).
    int first = m_items.size();
    int last = -1;
    m_bulkSelection = true;
    for (int row = 0; row < m_items.size(); ++row) {
        LibraryItem* item = m_items.at(row).data();
        if (item->selectedForSync() == selected)
            continue;
        item->setSelectedForSync(selected);
        first = qMin(first, row);
        last = row;
    }
    m_bulkSelection = false;
    if (last < 0)
        return;
    emit dataChanged(index(first), index(last), {SelectedForSyncRole});
    emit selectedForSyncMayUpdated();
    updateSelectionSummary();
}

void OnlineLibrary::setSelectedForSync(const QList<int>& rows, bool selected)
{
    int first = m_items.size();
    int last = -1;
    m_bulkSelection = true;
    for (const int row : rows) {
        if (row < 0 || row >= m_items.size())
            continue;
        m_items.at(row)->setSelectedForSync(selected);
        first = qMin(first, row);
        last = qMax(last, row);
    }
    m_bulkSelection = false;
    if (last < 0)
        return;
    emit dataChanged(index(first), index(last), {SelectedForSyncRole});
    emit selectedForSyncMayUpdated();
    updateSelectionSummary();
}

void OnlineLibrary::setNoneSelected(bool noneSelected)
{
    if (noneSelected == m_noneSelected)
        return;
    m_noneSelected = noneSelected;
    emit selectedForSyncUpdated();
}

void OnlineLibrary::onSelectedForSyncChanged()
{
    if (m_bulkSelection)
        return;
    emit selectedForSyncMayUpdated();
    updateSelectionSummary();
}

void OnlineLibrary::updateSelectionSummary()
{
    const bool all = m_selectedCount == m_items.size();
    const bool none = m_selectedCount == 0;
    if (all == m_allSelected && none == m_noneSelected)
        return;
    m_allSelected = all;
    m_noneSelected = none;
    emit selectedForSyncUpdated();
}

void OnlineLibrary::onUpdatedItemsChanged(bool isUpdateAvailable)
{
    m_updatedItemsCount += isUpdateAvailable ? 1 : -1;
    emit anyItemUpdateAvailableChanged();
}

void OnlineLibrary::countRows(int first, int last, int sign)
{
    for (int row = qMax(0, first); row <= last && row < m_items.size(); ++row) {
        const LibraryItem* item = m_items.at(row).data();
        if (item->selectedForSync())
            m_selectedCount += sign;
        if (item->filesModel()->hasUpdateAvailable())
            m_updatedItemsCount += sign;
    }
}

void OnlineLibrary::recount()
{
    m_selectedCount = 0;
    m_updatedItemsCount = 0;
    countRows(0, m_items.size() - 1, +1);
}

void OnlineLibrary::announceUpdatedItems(int before)
{
    if (before != m_updatedItemsCount)
        emit anyItemUpdateAvailableChanged();
}

void OnlineLibrary::connectLibraryitem(LibraryItem* item)
{
    item->setListingLibrary(this);
}

void OnlineLibrary::onItemChanged(LibraryItem* item, ItemChange change)
{
    switch (change) {
    case ItemChange::FilesInfo:
        onItemTitleInfoUpdated(item);
        break;
    case ItemChange::RulesInfo:
        onItemRulesUpdated(item);
        break;
    case ItemChange::Badge:
        onItemBadgeUpdated(item);
        break;
    case ItemChange::DownloadedDate:
        onItemFilesUpdated(item);
        break;
    case ItemChange::SelectedForSync:
        if (m_rowIndex.contains(item))
            m_selectedCount += item->selectedForSync() ? 1 : -1;
        onSelectedForSyncChanged();
        break;
    case ItemChange::UpdateAvailable:
        // Only listed products count; a product joins the count with its row.
        if (m_rowIndex.contains(item))
            onUpdatedItemsChanged(item->filesModel()->hasUpdateAvailable());
        break;
    }
}

void OnlineLibrary::disconnectLibraryItem(LibraryItem* item)
{
    if (item->listingLibrary() == this)
        item->setListingLibrary(nullptr);
}

void OnlineLibrary::emitRowChanged(LibraryItem* item, const QVector<int>& roles)
{
    const int row = m_rowIndex.value(item, -1);
    if (row < 0)
        return;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, roles);
}

void OnlineLibrary::onItemBadgeUpdated(LibraryItem* item)
{
    emitRowChanged(item, {TitleBadgeRole});
}

void OnlineLibrary::onItemFilesUpdated(LibraryItem* item)
{
    emitRowChanged(item, {FilesModelRole, PublisherRole, DownloadedDateRole});
}

void OnlineLibrary::onItemTitleInfoUpdated(LibraryItem* item)
{
    // The title information may bring new image addresses (the store moved
    // its covers): the views load them at once.
    emitRowChanged(item, {FilesModelRole, PublisherRole, DownloadedDateRole, ThumbURLRole, CoverURLRole});
}

void OnlineLibrary::onItemRulesUpdated(LibraryItem* item)
{
    emitRowChanged(item, {RuleSystemRole});
}

void OnlineLibrary::deleteRows(QList<int> rows)
{
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : qAsConst(rows))
        deleteRow(row);
}

void OnlineLibrary::deleteRow(int row)
{
    if (row < 0 || row >= m_items.size())
        return;
    releaseDownloads(m_items.at(row).data());
    beginRemoveRows(QModelIndex(), row, row);
    const QSharedPointer<LibraryItem> item = m_items.takeAt(row);
    m_rowIndex.remove(item.data());
    const auto snapshot = m_refreshSnapshot.constFind(item->productId());
    if (snapshot != m_refreshSnapshot.constEnd() && snapshot.value() == item.data())
        m_refreshSnapshot.remove(item->productId());
    for (int i = row; i < m_items.size(); ++i)
        m_rowIndex.insert(m_items.at(i).data(), i);
    disconnectLibraryItem(item.data());
    releaseFolder(item.data());
    endRemoveRows();
}

void OnlineLibrary::clear()
{
    // A write under way would bring the file back after its deletion.
    waitForSave();
    // Pages still to merge would bring the products back.
    const bool merging = !m_pendingPages.empty();
    dropPendingPages(false);
    for (const auto& item : qAsConst(m_items))
        releaseDownloads(item.data());
    if (!m_items.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, m_items.size() - 1);
        for (const auto& item : qAsConst(m_items))
            disconnectLibraryItem(item.data());
        m_items.clear();
        m_refreshSnapshot.clear();
        m_rowIndex.clear();
        releaseAllFolders();
        m_libraryEmpty = true;
        endRemoveRows();
    }
    m_selectedCount = 0;
    m_updatedItemsCount = 0;
    emit anyItemUpdateAvailableChanged();
    const QString path = libraryFilePath();
    if (!path.isEmpty())
        QFile::remove(path);
    if (merging)
        holdRefreshEnd(false);
}

QString OnlineLibrary::libraryFilePath() const
{
    return CacheFile::path(QStringLiteral("library"), m_format);
}

QVector<LibraryItem::CacheSnapshot> OnlineLibrary::cacheSnapshot() const
{
    // The copy touches every product and file, most of its time spent
    // waiting for memory: helper threads copy too, while this thread, the
    // only one that changes products, copies and waits for them. The work is
    // taken a slice at a time, so that a helper the system runs late leaves
    // its share to the others instead of holding this thread.
    constexpr int PerSlice = 500;
    constexpr int MinProductsPerHelper = 4000;
    const int count = m_items.size();
    QVector<LibraryItem::CacheSnapshot> products(count);
    LibraryItem::CacheSnapshot* const copies = products.data();
    const QList<QSharedPointer<LibraryItem>>& items = m_items;
    const int slices = (count + PerSlice - 1) / PerSlice;
    std::atomic<int> next{0};
    const auto copySlices = [copies, &items, &next, slices, count] {
        for (int slice = next.fetch_add(1); slice < slices; slice = next.fetch_add(1)) {
            const int last = qMin(count, (slice + 1) * PerSlice);
            for (int i = slice * PerSlice; i < last; ++i)
                copies[i] = items.at(i)->cacheSnapshot();
        }
    };
    std::vector<std::future<void>> helpers;
    for (int h = 1; h < qBound(1, count / MinProductsPerHelper, MaxRanges); ++h)
        helpers.push_back(std::async(std::launch::async, copySlices));
    copySlices();
    for (auto& helper : helpers)
        helper.get();
    return products;
}

int OnlineLibrary::writeCache(const QString& path, ModelFormat format,
                              const QVector<LibraryItem::CacheSnapshot>& products, int sizeHint)
{
    // Written straight into the file's encoding: the same document as the
    // products' serialize() gives, without building it first, and into the
    // file as it is made (a large library is not whole in memory twice).
    CacheDocumentWriter writer(format == ModelFormat::Binary ? CacheDocumentWriter::Encoding::BinaryJson
                                                              : CacheDocumentWriter::Encoding::IndentedText);
    // Room for the pieces it is written in, or for all of a small library.
    writer.reserve(qMin(sizeHint > 0 ? sizeHint + sizeHint / 8 : 2048 * int(products.size()), 2 << 20));
    bool encoded = true;
    QString error;
    // The old cache is replaced only by a complete new one: written aside and
    // renamed over it, never truncated in place.
    const bool written = CacheFile::replace(
        path,
        [&](QIODevice& file) {
            writer.setOutput(&file);
            writer.beginArray();
            for (const LibraryItem::CacheSnapshot& product : products)
                LibraryItem::writeCacheObject(product, writer);
            writer.endArray();
            // A piece that could not be written fails the writer too.
            const auto* device = qobject_cast<const QFileDevice*>(&file);
            encoded = !writer.failed() || (device && device->error() != QFileDevice::NoError);
            return !writer.failed() && writer.finishOutput();
        },
        &error);
    if (!encoded) {
        errorLine() << "OnlineLibrary: Cannot encode the library cache; the old one is kept:" << path;
        return 0;
    }
    if (!written) {
        errorLine() << "OnlineLibrary: Cannot write the library cache" << path << error;
        return 0;
    }
    return writer.size();
}

void OnlineLibrary::waitForSave()
{
    if (m_pendingSave.valid())
        m_pendingSave.get();
}

void OnlineLibrary::save()
{
    // After a write still under way, never before it.
    waitForSave();
    const QString path = libraryFilePath();
    if (path.isEmpty())
        return;
    const quint64 save = ++m_savesAsked;
    const int size = writeCache(path, m_format, cacheSnapshot(), m_lastCacheSize);
    if (size > 0)
        m_lastCacheSize = size;
    noteSaveResult(save, size > 0);
}

void OnlineLibrary::noteSaveResult(quint64 save, bool written)
{
    if (save <= m_lastSaveNoted)
        return;
    m_lastSaveNoted = save;
    if (written) {
        m_cacheSaveFailed = false;
        return;
    }
    if (m_cacheSaveFailed)
        return;
    m_cacheSaveFailed = true;
    emit cacheSaveFailed();
}

void OnlineLibrary::saveInBackground()
{
    const QString path = libraryFilePath();
    if (path.isEmpty())
        return;
    // The library as it is now is copied here; encoding and writing it, most
    // of a save's time, go to a worker. A write still under way is not waited
    // for here but by the worker, before its own: the saves reach the file in
    // the order asked for, and the GUI thread never waits for a write.
    auto save = [this, path, format = m_format, products = cacheSnapshot(),
                 previous = std::move(m_pendingSave), number = ++m_savesAsked]() mutable {
        if (previous.valid())
            previous.get();
        const int size = writeCache(path, format, products, m_lastCacheSize);
        if (size > 0)
            m_lastCacheSize = size;
        // The copy goes now, not when the next save replaces this one.
        products = {};
        releaseFreeMemory();
        // Taken in on the library's thread; dropped if the library goes first.
        QMetaObject::invokeMethod(
            this, [this, number, written = size > 0] { noteSaveResult(number, written); }, Qt::QueuedConnection);
    };
    m_pendingSave = m_saveLauncher ? m_saveLauncher(std::packaged_task<void()>(std::move(save)))
                                   : std::async(std::launch::async, std::move(save));
}

OnlineLibrary::CacheContent OnlineLibrary::readCache(const QString& path, ModelFormat format, QThread* owner)
{
    CacheContent cache = readCache(path, format);
    if (owner)
        readProducts(cache, owner);
    return cache;
}

OnlineLibrary::CacheContent OnlineLibrary::readCache(const QString& path, ModelFormat format)
{
    CacheContent cache;
    QByteArray content;
    if (!CacheFile::read(path, content)) {
        cache.exists = !path.isEmpty() && QFileInfo::exists(path);
        return cache;
    }
    cache.opened = true;
    cache.size = content.size();
    if (format == ModelFormat::Binary) {
        // Content that is not valid binary JSON gives an empty document.
        cache.document = CacheDocument::fromBinary(content);
        return cache;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError) {
        cache.error = error.errorString();
        return cache;
    }
    content.clear();
    if (document.isArray())
        cache.document = CacheDocument::fromJson(document.array());
    return cache;
}

void OnlineLibrary::readProducts(CacheContent& cache, QThread* owner)
{
    if (cache.productsRead)
        return;
    cache.productsRead = true;
    const CacheDocument& document = cache.document;
    // A document that is not an array has no products.
    QVector<int> objects;
    for (int i = 0; document.isArray() && i < document.count(0); ++i) {
        const CacheDocument::Value& element = document.at(0, i);
        if (element.isObject())
            objects.append(element.container);
    }
    QVector<QSharedPointer<LibraryItem>> products(objects.size());
    QVector<FolderKey> folderKeys(objects.size());
    QThread* const target = owner ? owner : QThread::currentThread();
    // The products are read in ranges on threads of their own, each with
    // its own copy of the document (its texts shared per copy); each range
    // is handed to the target thread by the thread that made it.
    const auto readRange = [&objects, &products, &folderKeys, target](const CacheDocument& rangeDocument, int first,
                                                                      int last) {
        for (int i = first; i < last; ++i) {
            products[i] = QSharedPointer<LibraryItem>(new LibraryItem);
            products[i]->readCacheContent(rangeDocument, objects.at(i));
            folderKeys[i] = products[i]->folderKey();
        }
        if (QThread::currentThread() == target)
            return;
        // Files have no parent: each moves on its own; a product takes its
        // files model along.
        for (int i = first; i < last; ++i) {
            const ItemFilesModel* files = products.at(i)->filesModel();
            for (int f = 0; f < files->count(); ++f)
                files->libraryFile(f)->moveToThread(target);
            products.at(i)->moveToThread(target);
        }
    };
    constexpr int MinProductsPerRange = 2000;
    // The copies are made before any range starts: a range adds to its
    // document's shared texts.
    std::vector<CacheDocument> documents(MaxRanges, document);
    inRanges(objects.size(), MinProductsPerRange,
             [&](int range, int first, int last) { readRange(documents[range], first, last); });
    documents.clear();

    // Products claim their folders in the cache's order: of two with the
    // same folder, the one listed first keeps it. The claims start from
    // none, as the load lets every earlier claim go.
    for (int i = 0; i < products.size(); ++i)
        claimFolderIn(cache.claims, products.at(i).data(), folderKeys.at(i));
    folderKeys = {};
    // The partial files of interrupted downloads are looked for where the
    // claims put them.
    inRanges(products.size(), MinProductsPerRange, [&products](int, int first, int last) {
        for (int i = first; i < last; ++i)
            products.at(i)->checkPartialFiles();
    });
    cache.products = std::move(products);
}

void OnlineLibrary::startLoading()
{
    if (m_pendingLoad.valid())
        return;
    // The products are made on the worker too, while the scenes are built;
    // the GUI thread takes them over as they are.
    m_pendingLoad = std::async(std::launch::async, [path = libraryFilePath(), format = m_format, owner = thread()] {
        return readCache(path, format, owner);
    });
}

void OnlineLibrary::load()
{
    loadCache();
    releaseFreeMemory();
}

void OnlineLibrary::loadCache()
{
    m_cacheUnreadable = false;
    m_cacheMissing = false;
    const QString path = libraryFilePath();
    CacheContent cache = m_pendingLoad.valid() ? m_pendingLoad.get() : readCache(path, m_format);
    if (!cache.opened) {
        // No cache yet is no failure; one that is there but does not open is.
        if (!path.isEmpty() && cache.exists) {
            m_cacheUnreadable = true;
            errorLine() << "OnlineLibrary: Cannot open the library cache" << path;
        } else {
            m_cacheMissing = !path.isEmpty();
        }
        return;
    }
    m_lastCacheSize = cache.size;

    // Binary content that is not valid gives an empty library; text that does
    // not parse leaves the library as it is.
    if (!cache.error.isNull()) {
        m_cacheUnreadable = true;
        errorLine() << "OnlineLibrary: Cannot read the library cache" << path << cache.error;
        return;
    }
    if (!cache.document.isArray()) {
        m_cacheUnreadable = true;
        errorLine() << "OnlineLibrary: Cannot read the library cache" << path
                    << (m_format == ModelFormat::Binary ? "not a valid binary document" : "not a list of products");
    }

    readProducts(cache, nullptr);

    beginResetModel();
    for (const auto& item : qAsConst(m_items))
        disconnectLibraryItem(item.data());
    m_items.clear();
    m_rowIndex.clear();
    m_refreshSnapshot.clear();
    m_folders = std::move(cache.claims);
    m_items.reserve(cache.products.size());
    m_rowIndex.reserve(cache.products.size());
    m_loading = true;
    for (const auto& item : qAsConst(cache.products)) {
        item->setParent(this);
        connectLibraryitem(item.data());
        // The files' states join the download manager in the cache's order.
        item->settleCacheContent();
        m_rowIndex.insert(item.data(), m_items.size());
        m_items.append(item);
    }
    cache.products.clear();
    m_loading = false;
    m_libraryEmpty = m_items.isEmpty();
    endResetModel();
}

namespace {

// Pages, title information and scan ends that arrive after a sign-out must
// not bring the account's library back, in the list or in the cache.
bool userSignedOut()
{
    ApplicationContext* context = ApplicationContext::instance();
    RemoteAPI* api = context ? context->remoteAPI() : nullptr;
    return api && !api->loggedIn();
}

} // namespace

// A product that leaves the library takes its files out of the download
// queue and the running downloads first (partial files are kept), and an
// old copy set aside for an update that no longer comes goes back: nothing
// would record it once the product is gone.
void OnlineLibrary::releaseDownloads(const LibraryItem* item)
{
    ApplicationContext* context = ApplicationContext::instance();
    DownloadManager* manager = context ? context->downloadManager() : nullptr;
    const ItemFilesModel* files = item->filesModel();
    for (int i = 0; i < files->count(); ++i) {
        LibraryFile* file = files->libraryFile(i);
        if (file->status() == LibraryFile::Queued || file->status() == LibraryFile::Downloading) {
            if (manager)
                manager->addFileInState(file, LibraryFile::DownloadPaused);
            else
                file->setStatus(LibraryFile::DownloadPaused);
        }
        file->putBackReplacedCopy();
    }
}

void OnlineLibrary::onTitlesRefreshResult(int page, const QJsonArray& array)
{
    if (userSignedOut())
        return;

    if (page == 1) {
        // A refresh that starts again: the earlier one's pages no longer count.
        dropPendingPages(true);
        for (const auto& item : qAsConst(m_items))
            m_refreshSnapshot.insert(item->productId(), item.data());
    }

    PendingPage pending;
    pending.array = array;
    pending.ids.reserve(array.size());
    QSet<QString> seen;
    seen.reserve(array.size());
    for (const QJsonValue& element : array) {
        // An id the store sends as a number is read digit for digit.
        const QString id = JsonValues::toId(element.toObject().value(QLatin1String("products_id")));
        if (RemoteAPI::isValidId(id) && !pending.whole) {
            const int before = seen.size();
            seen.insert(id);
            pending.whole = seen.size() == before;
        }
        pending.ids.append(id);
    }
    m_pendingPages.push_back(std::move(pending));
    if (m_pendingPages.size() == 1)
        mergeNextSlice();
}

void OnlineLibrary::mergeNextSlice()
{
    if (m_pendingPages.empty()) {
        // The refresh's end comes a turn after the last slice, not in the same one.
        holdRefreshEnd(false);
        return;
    }
    if (userSignedOut()) {
        dropPendingPages(false);
        holdRefreshEnd(false);
        return;
    }
    // Taken off the queue before the merge, whose signals may reach code
    // that starts again or clears.
    const PendingPage page = m_pendingPages.front();
    const int first = page.next;
    const int last = page.whole ? page.array.size() : qMin(page.array.size(), first + m_refreshSlice);
    const bool pageEnds = last == page.array.size();
    if (pageEnds)
        m_pendingPages.pop_front();
    else
        m_pendingPages.front().next = last;
    mergeProducts(page, first, last, pageEnds);
    // A merge done at once ends no differently from before; one that goes on
    // holds the refresh's end, which then comes a turn after its last slice.
    if (!m_pendingPages.empty())
        holdRefreshEnd(true);
    if (!m_pendingPages.empty() || m_heldRefresh)
        m_sliceTimer.start();
}

void OnlineLibrary::mergeProducts(const PendingPage& page, int first, int last, bool pageEnds)
{
    const int countBefore = m_items.size();
    int lowestKnownRow = countBefore;
    int highestKnownRow = 0;
    bool anyKnownRow = false;
    QList<QSharedPointer<LibraryItem>> newItems;
    m_mergingPage = true;

    for (int at = first; at < last; ++at) {
        const QJsonObject product = page.array.at(at).toObject();
        const QString& id = page.ids.at(at);
        const QString name = product.value(QLatin1String("products_name")).toString();
        if (!RemoteAPI::isValidId(id)) {
            // Such a product could be neither asked about, downloaded nor collected.
            qDebug().nospace().noquote() << "WARNING: " << "Skip item without a valid product id: " << id << ":"
                                         << name;
            continue;
        }

        // A product of the snapshot is listed, or new on this page.
        LibraryItem* const inSnapshot = m_refreshSnapshot.value(id);
        const int row = inSnapshot ? m_rowIndex.value(inSnapshot, -1) : -1;
        QSharedPointer<LibraryItem> item;
        if (row >= 0) {
            item = m_items.at(row);
        } else if (inSnapshot) {
            for (const auto& added : qAsConst(newItems)) {
                if (added.data() == inSnapshot)
                    item = added;
            }
        }
        const bool known = !item.isNull();
        if (row >= 0) {
            lowestKnownRow = qMin(lowestKnownRow, row);
            highestKnownRow = qMax(highestKnownRow, row);
            anyKnownRow = true;
        }
        if (!known) {
            item.reset(new LibraryItem(this));
            item->setProductId(id);
            if (!m_libraryEmpty)
                item->setTitleBadge(LibraryItemBadge::New);
            connectLibraryitem(item.data());
            newItems.append(item);
            // An id that comes again in this refresh (the pages shifted under
            // a new purchase) merges into this product instead of making a twin.
            m_refreshSnapshot.insert(id, item.data());
        }

        item->onTitleInfoReceived(true, product);

        // A product listed without a file list has no files, whatever it held.
        const bool hasFiles =
            product.value(QLatin1String("files")).isArray() && item->filesModel()->count() > 0;
        if (hasFiles) {
            item->setTitle(decodeHtmlEntities(name));
            item->setCoverURL(product.value(QLatin1String("cover_url_fullsize")).toString());
            item->setThumbURL(product.value(QLatin1String("products_thumbnail100")).toString());
            item->setArchived(product.value(QLatin1String("is_archived")).toString().toInt());
            item->setDatePurchased(product.value(QLatin1String("date_purchased")).toString());
            item->onFiltersInfoReceived(true, product);
            if (row >= 0)
                m_pageEnd.knownItems.append(item);
        } else if (row >= 0) {
            qDebug().nospace().noquote() << "INFO: " << "Delete these items from model: " << id << ":" << name;
            m_pageEnd.toDelete.append(item);
        } else {
            // New in this refresh (also when its id came earlier on this page).
            qDebug().nospace().noquote() << "INFO: " << "Skip adding item to the model: " << id << ":" << name;
            newItems.removeOne(item);
            m_refreshSnapshot.remove(id);
            disconnectLibraryItem(item.data());
            releaseDownloads(item.data());
        }
    }

    // Known products first (their names may have changed), then the new
    // ones in page order: a new product never takes a listed one's folder.
    // Both wait for the page's end, where a page merged in one go has them.
    m_mergingPage = false;
    if (pageEnds) {
        for (const auto& item : qAsConst(m_pageEnd.knownItems))
            claimFolder(item.data());
        m_pageEnd.knownItems.clear();
    }

    if (anyKnownRow)
        emit dataChanged(index(lowestKnownRow), index(highestKnownRow), {TitleRole, ThumbURLRole, CoverURLRole});

    if (!newItems.isEmpty()) {
        beginInsertRows(QModelIndex(), countBefore, countBefore + newItems.size() - 1);
        for (const auto& item : qAsConst(newItems)) {
            m_rowIndex.insert(item.data(), m_items.size());
            m_items.append(item);
        }
        endInsertRows();
        m_pageEnd.newItems.append(newItems);
    }
    if (pageEnds)
        endPage();
}

void OnlineLibrary::endPage()
{
    const PageEnd page = std::exchange(m_pageEnd, {});
    for (const auto& item : page.knownItems)
        claimFolder(item.data());
    for (const auto& item : page.newItems)
        claimFolder(item.data());

    QList<int> rowsToDelete;
    for (const auto& item : page.toDelete) {
        const int row = m_rowIndex.value(item.data(), -1);
        if (row >= 0)
            rowsToDelete.append(row);
    }
    if (!rowsToDelete.isEmpty()) {
        for (int row : qAsConst(rowsToDelete))
            releaseDownloads(m_items.at(row).data());
        deleteRows(rowsToDelete);
    }
}

void OnlineLibrary::dropPendingPages(bool closePage)
{
    m_pendingPages.clear();
    m_sliceTimer.stop();
    if (closePage)
        endPage();
    else
        m_pageEnd = {};
}

void OnlineLibrary::mergeAllPendingPages()
{
    while (!m_pendingPages.empty() && !userSignedOut()) {
        const PendingPage page = m_pendingPages.front();
        m_pendingPages.pop_front();
        mergeProducts(page, page.next, page.array.size(), true);
    }
    dropPendingPages(false);
}

void OnlineLibrary::holdRefreshEnd(bool hold)
{
    if (!hold) {
        m_sliceTimer.stop();
        if (RemoteAPI* api = std::exchange(m_heldRefresh, nullptr))
            api->setMergingPages(false);
        return;
    }
    if (m_heldRefresh)
        return;
    ApplicationContext* context = ApplicationContext::instance();
    m_heldRefresh = context ? context->remoteAPI() : nullptr;
    if (m_heldRefresh)
        m_heldRefresh->setMergingPages(true);
}

void OnlineLibrary::claimFolder(LibraryItem* item)
{
    if (m_mergingPage || (!m_loading && !m_rowIndex.contains(item)))
        return;
    claimFolderIn(m_folders, item);
}

void OnlineLibrary::claimFolderIn(FolderClaims& claims, LibraryItem* item)
{
    claimFolderIn(claims, item, item->folderKey());
}

void OnlineLibrary::claimFolderIn(FolderClaims& claims, LibraryItem* item, const FolderKey& key)
{
    const auto claimed = claims.claimed.constFind(item);
    if (claimed != claims.claimed.constEnd()) {
        if (claimed.value() == key)
            return;
        releaseFolderIn(claims, item);
    }
    LibraryItem* owner = claims.owners.value(key);
    if (owner && owner != item) {
        const QString publisherFolder = LibraryFile::sanitizeFileNamePart(item->publisher()) + QLatin1Char('/');
        const QString base = item->plainTitleFolderName();
        const QString id = QLatin1Char(' ') + LibraryFile::sanitizeFileNamePart(item->productId());
        QString name = LibraryFile::fitFileName(base, id);
        for (int n = 2; claims.owners.contains(FolderKey::of(publisherFolder + name)); ++n)
            name = LibraryFile::fitFileName(base, id + QLatin1Char('-') + QString::number(n));
        item->takeOwnTitleFolder(name, owner);
        const FolderKey held = item->folderKey();
        claims.owners.insert(held, item);
        claims.claimed.insert(item, held);
        return;
    }
    claims.owners.insert(key, item);
    claims.claimed.insert(item, key);
}

void OnlineLibrary::releaseFolder(const LibraryItem* item)
{
    releaseFolderIn(m_folders, item);
}

void OnlineLibrary::releaseFolderIn(FolderClaims& claims, const LibraryItem* item)
{
    const auto claimed = claims.claimed.find(item);
    if (claimed == claims.claimed.end())
        return;
    const auto owner = claims.owners.find(claimed.value());
    if (owner != claims.owners.end() && owner.value() == item)
        claims.owners.erase(owner);
    claims.claimed.erase(claimed);
}

void OnlineLibrary::releaseAllFolders()
{
    m_folders = FolderClaims();
}

void OnlineLibrary::onTitlesRefreshFinished()
{
    if (userSignedOut())
        return;
    closeRefresh();
    saveInBackground();
}

void OnlineLibrary::markIncomplete()
{
    m_libraryEmpty = true;
}

void OnlineLibrary::closeRefresh()
{
    // Pages still waiting are merged first, as they would have been on
    // arrival; after a sign-out they are let go.
    if (!m_pendingPages.empty()) {
        mergeAllPendingPages();
        holdRefreshEnd(false);
    }
    m_libraryEmpty = m_items.isEmpty();
    // A large library's snapshot takes a while to free: at a later turn than
    // the one that merged the last page. It owns no product.
    QTimer::singleShot(0, this, [snapshot = std::exchange(m_refreshSnapshot, {})]() mutable { snapshot.clear(); });
}
