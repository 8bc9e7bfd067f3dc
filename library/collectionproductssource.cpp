/*
 * Keeps sets of product ids that change only through addProduct and removeProduct, which skip
 * empty ids and changes that change nothing, so each changed() marks a real change. The
 * single-product kind replaces what it holds in one step. The library kind follows a sorted,
 * filtered view: populateAll rebuilds the set on a source swap, a reset or a non-sort layout
 * change, and the row slots patch it for changed selections, inserted rows and rows about to go.
 * The selection role name, cached by populateAll, gates every row read.
 */
#include "collectionproductssource.h"

#include "libraryitem.h"
#include "librarysortfiltermodel.h"
#include "onlinelibrary.h"

#include <QAbstractProxyModel>

CollectionProductsSource::CollectionProductsSource(QObject* parent) : QObject(parent) {}

CollectionProductsSource::~CollectionProductsSource() = default;

void CollectionProductsSource::addProduct(const QString& productId)
{
    // Skipping empty and already held ids keeps changed() to real changes: adding "a" twice emits
    // once.
    if (productId.isEmpty() || m_productIds.contains(productId))
        return;
    m_productIds.insert(productId);
    emit changed();
}

void CollectionProductsSource::addProduct(const LibraryItem* product)
{
    if (product)
        addProduct(product->productId());
}

void CollectionProductsSource::removeProduct(const QString& productId)
{
    // QSet::remove reports whether the id was there, so removing an absent id emits nothing.
    if (productId.isEmpty() || !m_productIds.remove(productId))
        return;
    emit changed();
}

void CollectionProductsSource::removeProduct(const LibraryItem* product)
{
    if (product)
        removeProduct(product->productId());
}

void CollectionProductsSource::removeAllProducts()
{
    if (m_productIds.isEmpty())
        return;
    m_productIds.clear();
    emit changed();
}

CollectionSingleProductSource::CollectionSingleProductSource(QObject* parent) : CollectionProductsSource(parent) {}

CollectionSingleProductSource::~CollectionSingleProductSource() = default;

void CollectionSingleProductSource::setProductId(const QString& productId)
{
    // Going from "a" to "b" emits changed() twice, once for the emptying and once for the
    // addition. Setting "a" while it is held also emits twice. An empty id on an empty set emits
    // nothing.
    removeAllProducts();
    addProduct(productId);
}

void CollectionSingleProductSource::resetProductId()
{
    setProductId(QString());
}

CollectionOnlineLibraryProductsSource::CollectionOnlineLibraryProductsSource(const LibrarySortFilterModel* view,
                                                                             QObject* parent)
    : CollectionProductsSource(parent), m_view(view)
{
    if (view) {
        // After a swap of the source model every row may be another product, so the set is
        // rebuilt.
        connect(view, &QAbstractProxyModel::sourceModelChanged, this,
                &CollectionOnlineLibraryProductsSource::populateAll);
        connect(view, &QAbstractItemModel::modelReset, this, &CollectionOnlineLibraryProductsSource::populateAll);
        // A sort only re-orders the rows shown: nothing to follow. Any other
        // layout change shows other rows.
        connect(view, &QAbstractItemModel::layoutChanged, this,
                [this](const QList<QPersistentModelIndex>&, QAbstractItemModel::LayoutChangeHint hint) {
                    if (hint != QAbstractItemModel::VerticalSortHint)
                        populateAll();
                });
        connect(view, &QAbstractItemModel::dataChanged, this, &CollectionOnlineLibraryProductsSource::onDataChanged);
        connect(view, &QAbstractItemModel::rowsInserted, this, &CollectionOnlineLibraryProductsSource::onRowsInserted);
        connect(view, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                &CollectionOnlineLibraryProductsSource::onRowsAboutToBeRemoved);
    }
    populateAll();
}

CollectionOnlineLibraryProductsSource::~CollectionOnlineLibraryProductsSource()
{
    // Cuts the view's connections, the lambda's included, while this object is still whole, so no
    // view signal runs a slot during destruction.
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
}

LibraryItem* CollectionOnlineLibraryProductsSource::itemAt(const QModelIndex& index) const
{
    if (!m_view || !index.isValid())
        return nullptr;
    // The product object travels in the row's data under the library's object role.
    return m_view->data(index, OnlineLibrary::LibraryItemObjectRole).value<LibraryItem*>();
}

bool CollectionOnlineLibraryProductsSource::isSelectedAt(const QModelIndex& index) const
{
    // The row's selection role: the product object is asked for only where
    // one is needed, as a pass over the whole library follows every row.
    if (!m_view || !index.isValid() || m_selectionRoleName.isEmpty())
        return false;
    return m_view->data(index, OnlineLibrary::SelectedForSyncRole).toBool();
}

void CollectionOnlineLibraryProductsSource::populateAll()
{
    removeAllProducts();
    if (!m_view)
        return;
    // Cached for isSelectedAt. A view whose roles lack the selection role leaves the set empty,
    // and no row is ever read as selected.
    m_selectionRoleName = m_view->roleNames().value(OnlineLibrary::SelectedForSyncRole);
    if (m_selectionRoleName.isEmpty())
        return;
    // Over the library's own rows the selection is read on the product, and
    // the view is asked only whether it shows a selected one: a pass through
    // the view would map and read every row of a large library.
    if (const auto* library = qobject_cast<const OnlineLibrary*>(m_view->sourceModel())) {
        for (int row = 0; row < library->rowCount(); ++row) {
            const LibraryItem* item = library->libraryItem(row);
            // mapFromSource gives an invalid index for a row the view filters out, so a selected
            // but hidden product stays out.
            if (item && item->selectedForSync() && m_view->mapFromSource(library->index(row, 0)).isValid())
                addProduct(item);
        }
        return;
    }
    // The set was just emptied, so unselected rows need no removal. An empty view gives the range
    // 0 to -1, and the loop does not run.
    followRows(0, m_view->rowCount() - 1, false);
}

void CollectionOnlineLibraryProductsSource::onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                                          const QVector<int>& roles)
{
    if (!m_view || !roles.contains(OnlineLibrary::SelectedForSyncRole))
        return;
    // Example: a change over rows 3 to 5 in which row 4 was deselected. The products of rows 3 and
    // 5 are added, which the set ignores when they are already held, and row 4's product is
    // removed.
    followRows(topLeft.row(), bottomRight.row(), true);
}

void CollectionOnlineLibraryProductsSource::onRowsInserted(const QModelIndex& parent, int first, int last)
{
    Q_UNUSED(parent)
    if (m_view)
        followRows(first, last, false);
}

void CollectionOnlineLibraryProductsSource::onRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    Q_UNUSED(parent)
    if (!m_view)
        return;
    // Runs before the rows go, while their indexes and products can still be read. Only selected
    // rows can have their products in the set.
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_view->index(row, 0);
        if (isSelectedAt(index))
            removeProduct(itemAt(index));
    }
}

void CollectionOnlineLibraryProductsSource::followRows(int first, int last, bool removeUnselected)
{
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_view->index(row, 0);
        if (isSelectedAt(index))
            addProduct(itemAt(index));
        else if (removeUnselected)
            removeProduct(itemAt(index));
    }
}
