/*
 * Lists the library's filter choices in one flat model: first the fixed filter rows, each with a
 * product count, then every custom collection, taken from a sort model over the given collections
 * model. The fixed rows live in m_fixedRows in key order, and fixedRow() turns a filter type into
 * its row. Every structural signal of the sort model is passed on with its rows moved down by the
 * fixed rows. Changes in the online library schedule a throttled recount, and testAndSet() then
 * updates, inserts or removes single fixed rows with the matching model signals.
 */
#include "libraryfiltermodel.h"

#include "collection.h"
#include "customcollectionsmodel.h"
#include "customcollectionssortmodel.h"
#include "itemfilesmodel.h"
#include "l10n.h"
#include "libraryitem.h"
#include "onlinelibrary.h"

#include <QMetaObject>
#include <QTimer>

LibraryFilterModel::LibraryFilterModel(CustomCollectionsModel* collections, QObject* parent)
    : QAbstractListModel(parent), m_collections(new CustomCollectionsSortModel(this))
{
    m_collections->setSourceModel(collections);
    connect(m_collections, &QAbstractItemModel::rowsAboutToBeInserted, this,
            &LibraryFilterModel::onSubModelRowsAboutToBeInserted);
    connect(m_collections, &QAbstractItemModel::rowsInserted, this, &LibraryFilterModel::onSubModelRowsInserted);
    connect(m_collections, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &LibraryFilterModel::onSubModelRowsAboutToBeRemoved);
    connect(m_collections, &QAbstractItemModel::rowsRemoved, this, &LibraryFilterModel::onSubModelRowsRemoved);
    connect(m_collections, &QAbstractItemModel::rowsAboutToBeMoved, this,
            &LibraryFilterModel::onSubModelRowsAboutToBeMoved);
    connect(m_collections, &QAbstractItemModel::rowsMoved, this, &LibraryFilterModel::onSubModelRowsMoved);
    connect(m_collections, &QAbstractItemModel::modelAboutToBeReset, this, &LibraryFilterModel::beginResetModel);
    connect(m_collections, &QAbstractItemModel::modelReset, this, &LibraryFilterModel::endResetModel);
    connect(m_collections, &QAbstractItemModel::layoutAboutToBeChanged, this,
            &LibraryFilterModel::onSubModelLayoutAboutToBeChanged);
    connect(m_collections, &QAbstractItemModel::layoutChanged, this, &LibraryFilterModel::onSubModelLayoutChanged);
    connect(m_collections, &QAbstractItemModel::dataChanged, this, &LibraryFilterModel::onSubModelDataChanged);
}

LibraryFilterModel::~LibraryFilterModel()
{
    // Forwarded signals stop first, so teardown of the child sort model cannot reach this model's
    // row bookkeeping. Setting no library then drops the library connections.
    disconnect(m_collections, nullptr, this, nullptr);
    setOnlineLibrary(nullptr);
}

int LibraryFilterModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : fixedRows() + m_collections->rowCount();
}

QHash<int, QByteArray> LibraryFilterModel::roleNames() const
{
    return {
        {Qt::DisplayRole, "display"},
        {FilterTypeRole, "filterType"},
        {CollectionObjectRole, "collectionObject"},
        {ProductsCountRole, "productsCount"},
        {ModelDataRole, "modelData"},
    };
}

QString LibraryFilterModel::fixedName(LibraryFilterType::EnFilterType type) const
{
    const L10n texts;
    switch (type) {
    case LibraryFilterType::UPDATE_AVAILABLE:
        return texts.hasUpdates();
    case LibraryFilterType::ALL:
        return texts.all();
    case LibraryFilterType::DOWNLOADED:
        return texts.downloaded();
    case LibraryFilterType::NOT_DOWNLOADED:
        return texts.notDownloaded();
    case LibraryFilterType::CUSTOM_COLLECTION:
        break;
    }
    return QString();
}

QString LibraryFilterModel::label(const QString& name, int count) const
{
    if (name.isEmpty())
        return QString();
    // For example, the name "All" with 12 becomes "All (12)", and a count of 0 leaves the name
    // alone. An empty name, such as that of CUSTOM_COLLECTION, gives an empty label.
    return count >= 1 ? QStringLiteral("%1 (%2)").arg(name, QString::number(count)) : name;
}

QVariant LibraryFilterModel::data(const QModelIndex& index, int role) const
{
    if (index.row() < 0 || index.column() < 0 || !index.model())
        return QVariant();
    const int row = index.row();
    if (row < fixedRows()) {
        // The row-th fixed entry in key order, the same order fixedRow() counts in.
        const auto entry = std::next(m_fixedRows.cbegin(), row);
        switch (role) {
        case Qt::DisplayRole:
        case ModelDataRole:
            return label(fixedName(entry.key()), entry.value());
        case FilterTypeRole:
            return int(entry.key());
        case ProductsCountRole:
            return entry.value();
        default:
            return QVariant();
        }
    }
    // Collection rows come after the fixed rows, so their row in the sort model is shifted back by
    // that count.
    const QModelIndex sub = m_collections->index(row - fixedRows(), 0);
    if (!sub.isValid())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case ModelDataRole:
        return label(sub.data(Qt::DisplayRole).toString(), sub.data(CustomCollectionsModel::ProductsCountRole).toInt());
    case FilterTypeRole:
        return int(LibraryFilterType::CUSTOM_COLLECTION);
    case CollectionObjectRole:
        return sub.data(CustomCollectionsModel::CollectionObjectRole);
    case ProductsCountRole:
        return sub.data(CustomCollectionsModel::ProductsCountRole).toInt();
    default:
        return QVariant();
    }
}

void LibraryFilterModel::setOnlineLibrary(const OnlineLibrary* library)
{
    // The same library keeps its rows and acknowledgment and emits no reset.
    if (library == m_library.data())
        return;
    beginResetModel();
    if (m_library)
        disconnect(m_library, nullptr, this, nullptr);
    // Also the rows of a library that went away meanwhile.
    m_fixedRows.clear();
    // A new library starts with its updates not acknowledged.
    setAcknowledged(false);
    m_library = library;
    if (library) {
        // Inside the reset the map is filled silently: views read it afresh at endResetModel.
        updateFromOnlineLibrary(false);
        // Every kind of change only schedules a recount, so a burst of signals costs one pass over
        // the library.
        connect(library, &QAbstractItemModel::rowsInserted, this,
                &LibraryFilterModel::onOnlineLibraryRowsCountChanged);
        connect(library, &QAbstractItemModel::rowsRemoved, this, &LibraryFilterModel::onOnlineLibraryRowsCountChanged);
        connect(library, &QAbstractItemModel::dataChanged, this, &LibraryFilterModel::onOnlineLibraryDataChanged);
        connect(library, &QAbstractItemModel::modelReset, this,
                &LibraryFilterModel::updateFromOnlineLibraryAndEmitSignals);
        connect(library, &OnlineLibrary::anyItemUpdateAvailableChanged, this,
                &LibraryFilterModel::updateFromOnlineLibraryAndEmitSignals);
    }
    endResetModel();
}

void LibraryFilterModel::onOnlineLibraryRowsCountChanged()
{
    scheduleRecount();
}

void LibraryFilterModel::onOnlineLibraryDataChanged()
{
    scheduleRecount();
}

void LibraryFilterModel::updateFromOnlineLibraryAndEmitSignals()
{
    scheduleRecount();
}

void LibraryFilterModel::scheduleRecount()
{
    // At most one recount waits at a time, and later requests join it.
    if (m_recountScheduled)
        return;
    m_recountScheduled = true;
    // A model that never counted is treated as due. Otherwise the wait is the rest of the
    // interval: if the interval were 500 ms and 200 ms had passed, the timer waits 300 ms.
    const qint64 since = m_lastRecount.isValid() ? m_lastRecount.elapsed() : recountIntervalMs;
    const auto recount = [this] {
        // The flag drops before counting, so a change seen during the pass schedules the next one.
        m_recountScheduled = false;
        m_lastRecount.start();
        updateFromOnlineLibrary(true);
    };
    if (since >= recountIntervalMs)
        QMetaObject::invokeMethod(this, recount, Qt::QueuedConnection);
    else
        QTimer::singleShot(int(recountIntervalMs - since), this, recount);
}

void LibraryFilterModel::updateFromOnlineLibrary(bool emitSignals)
{
    if (!m_library)
        return;
    const OnlineLibrary& library = *m_library;
    const int products = library.rowCount();
    int downloaded = 0;
    int notDownloaded = 0;
    // A product with files of both kinds counts toward both DOWNLOADED and NOT_DOWNLOADED, so the
    // two may add up to more than the product count.
    for (int row = 0; row < products; ++row) {
        const LibraryItem* item = library.libraryItem(row);
        if (!item)
            continue;
        bool anyDownloaded = false;
        bool anyNotDownloaded = false;
        item->filesModel()->downloadStates(anyDownloaded, anyNotDownloaded);
        downloaded += anyDownloaded ? 1 : 0;
        notDownloaded += anyNotDownloaded ? 1 : 0;
    }
    // Rows change one type at a time, and each call computes its row from the map as the earlier
    // calls left it.
    testAndSet(LibraryFilterType::UPDATE_AVAILABLE, library.updatedItemsCount(), emitSignals);
    testAndSet(LibraryFilterType::ALL, products, emitSignals);
    testAndSet(LibraryFilterType::DOWNLOADED, downloaded, emitSignals);
    testAndSet(LibraryFilterType::NOT_DOWNLOADED, notDownloaded, emitSignals);
}

int LibraryFilterModel::fixedRow(LibraryFilterType::EnFilterType type) const
{
    int row = 0;
    // Counts the present keys below the type, which is the row the type has or would take. With
    // two such keys it returns 2.
    for (auto it = m_fixedRows.cbegin(); it != m_fixedRows.cend() && it.key() < type; ++it)
        ++row;
    return row;
}

void LibraryFilterModel::testAndSet(LibraryFilterType::EnFilterType type, int count, bool emitSignals)
{
    // ALL is always shown, even at zero, and every other filter only while its count is not zero.
    const bool present = type == LibraryFilterType::ALL || count != 0;
    const bool hasRow = m_fixedRows.contains(type);
    if (!emitSignals) {
        if (present)
            m_fixedRows.insert(type, count);
        else
            m_fixedRows.remove(type);
        return;
    }
    // Taken before the map changes: for an insertion it is where the new key will go, and for a
    // removal the row it still holds.
    const int row = fixedRow(type);
    if (present && hasRow) {
        if (m_fixedRows.value(type) == count)
            return;
        m_fixedRows.insert(type, count);
        const QModelIndex at = index(row, 0);
        // The display changes too, since the label carries the count.
        emit dataChanged(at, at, {Qt::DisplayRole, ProductsCountRole});
    } else if (present) {
        beginInsertRows(QModelIndex(), row, row);
        m_fixedRows.insert(type, count);
        endInsertRows();
        emit itemInserted(row);
        // The acknowledgment answer depends on whether this row exists, so its arrival or removal
        // announces a change.
        if (type == LibraryFilterType::UPDATE_AVAILABLE)
            emit updatesWasAcknowledgedChanged();
    } else if (hasRow) {
        beginRemoveRows(QModelIndex(), row, row);
        m_fixedRows.remove(type);
        endRemoveRows();
        emit itemRemoved(row);
        if (type == LibraryFilterType::UPDATE_AVAILABLE)
            emit updatesWasAcknowledgedChanged();
    }
}

bool LibraryFilterModel::updatesWasAcknowledged() const
{
    // With no update row there is nothing to acknowledge, so the answer is true.
    return !m_fixedRows.contains(LibraryFilterType::UPDATE_AVAILABLE) || m_updatesAcknowledged;
}

void LibraryFilterModel::setUpdatesWasAcknowledged()
{
    if (m_fixedRows.contains(LibraryFilterType::UPDATE_AVAILABLE))
        setAcknowledged(true);
}

void LibraryFilterModel::setAcknowledged(bool acknowledged)
{
    if (acknowledged == m_updatesAcknowledged)
        return;
    m_updatesAcknowledged = acknowledged;
    if (m_fixedRows.contains(LibraryFilterType::UPDATE_AVAILABLE)) {
        const QModelIndex at = index(fixedRow(LibraryFilterType::UPDATE_AVAILABLE), 0);
        // No roles are given, so views refresh every role of the update row.
        emit dataChanged(at, at);
    }
    emit updatesWasAcknowledgedChanged();
}

Collection* LibraryFilterModel::customCollectionAt(int row) const
{
    const int collectionRow = row - fixedRows();
    // Fixed rows and rows past the end give nullptr.
    if (collectionRow < 0 || collectionRow >= m_collections->rowCount())
        return nullptr;
    return m_collections->index(collectionRow, 0).data(CustomCollectionsModel::CollectionObjectRole).value<Collection*>();
}

Collection* LibraryFilterModel::customCollection(int row) const
{
    return customCollectionAt(row);
}

int LibraryFilterModel::filterRow(int filterType, QObject* collection) const
{
    const auto type = LibraryFilterType::EnFilterType(filterType);
    // A fixed filter that has no row at present gives -1.
    if (type != LibraryFilterType::CUSTOM_COLLECTION)
        return m_fixedRows.contains(type) ? fixedRow(type) : -1;
    const int collections = m_collections->rowCount();
    // With no collection given, the first collection row, or -1 when there are none.
    if (!collection)
        return collections > 0 ? fixedRows() : -1;
    // A linear search matched by object pointer.
    for (int row = 0; row < collections; ++row) {
        const QModelIndex at = m_collections->index(row, 0);
        if (at.data(CustomCollectionsModel::CollectionObjectRole).value<Collection*>() == collection)
            return fixedRows() + row;
    }
    return -1;
}

// The collections part, with the rows moved down by the fixed rows.

void LibraryFilterModel::onSubModelRowsAboutToBeInserted(const QModelIndex& parent, int first, int last)
{
    Q_UNUSED(parent)
    beginInsertRows(QModelIndex(), fixedRows() + first, fixedRows() + last);
}

void LibraryFilterModel::onSubModelRowsInserted()
{
    endInsertRows();
}

void LibraryFilterModel::onSubModelRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    Q_UNUSED(parent)
    beginRemoveRows(QModelIndex(), fixedRows() + first, fixedRows() + last);
}

void LibraryFilterModel::onSubModelRowsRemoved()
{
    endRemoveRows();
}

void LibraryFilterModel::onSubModelRowsAboutToBeMoved(const QModelIndex& parent, int start, int end,
                                                      const QModelIndex& destination, int row)
{
    Q_UNUSED(parent)
    Q_UNUSED(destination)
    beginMoveRows(QModelIndex(), fixedRows() + start, fixedRows() + end, QModelIndex(), fixedRows() + row);
}

void LibraryFilterModel::onSubModelRowsMoved()
{
    endMoveRows();
}

void LibraryFilterModel::onSubModelLayoutAboutToBeChanged(const QList<QPersistentModelIndex>& parents,
                                                          QAbstractItemModel::LayoutChangeHint hint)
{
    Q_UNUSED(parents)
    emit layoutAboutToBeChanged({}, hint);
    // Views that hold collection rows keep them across the re-sort.
    m_layoutIndexes.clear();
    m_layoutSubIndexes.clear();
    for (const QModelIndex& held : persistentIndexList()) {
        if (held.row() < fixedRows())
            continue;
        m_layoutIndexes << held;
        // Each held index is paired with a persistent index into the sort model, whose new row the
        // sort model sets during its own re-sort.
        m_layoutSubIndexes << QPersistentModelIndex(m_collections->index(held.row() - fixedRows(), 0));
    }
}

void LibraryFilterModel::onSubModelLayoutChanged(const QList<QPersistentModelIndex>& parents,
                                                 QAbstractItemModel::LayoutChangeHint hint)
{
    Q_UNUSED(parents)
    QModelIndexList moved;
    for (const QPersistentModelIndex& sub : qAsConst(m_layoutSubIndexes))
        moved << (sub.isValid() ? index(fixedRows() + sub.row(), 0) : QModelIndex());
    // The held indexes must be moved before layoutChanged is emitted.
    changePersistentIndexList(m_layoutIndexes, moved);
    m_layoutIndexes.clear();
    m_layoutSubIndexes.clear();
    emit layoutChanged({}, hint);
}

void LibraryFilterModel::onSubModelDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                               const QVector<int>& roles)
{
    QVector<int> mapped;
    // An empty role list means every role and passes on unchanged.
    if (!roles.isEmpty()) {
        if (roles.contains(Qt::DisplayRole))
            mapped << Qt::DisplayRole;
        if (roles.contains(CustomCollectionsModel::ProductsCountRole)) {
            // A count change also changes the display label, which contains the count.
            mapped << ProductsCountRole;
            if (!mapped.contains(Qt::DisplayRole))
                mapped << Qt::DisplayRole;
        }
        if (roles.contains(CustomCollectionsModel::CollectionObjectRole))
            mapped << CollectionObjectRole;
        // None of the roles this model shows changed, so nothing is emitted.
        if (mapped.isEmpty())
            return;
    }
    emit dataChanged(index(fixedRows() + topLeft.row(), 0), index(fixedRows() + bottomRight.row(), 0), mapped);
}
