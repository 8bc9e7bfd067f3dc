/*
 * Sorts the collections list by name without regard to case and, among equal names, by product
 * count, fewer first. The order is set in lessThan. The count is not the sort role, so a slot on
 * the collections model's dataChanged invalidates the order when a row whose count changed shares
 * its name with another row.
 */
#include "customcollectionssortmodel.h"

#include "customcollectionsmodel.h"

CustomCollectionsSortModel::CustomCollectionsSortModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    setSortRole(Qt::DisplayRole);
    setDynamicSortFilter(true);
    setSortCaseSensitivity(Qt::CaseInsensitive);
}

CustomCollectionsSortModel::~CustomCollectionsSortModel() = default;

void CustomCollectionsSortModel::setSourceModel(QAbstractItemModel* source)
{
    // The connection to the previous source goes first, so its count changes no longer reach this
    // proxy.
    disconnect(m_sourceDataChanged);
    const bool changed = source != sourceModel();
    QSortFilterProxyModel::setSourceModel(source);
    // Sorting is switched on only for a new source; setting the same source again keeps the
    // current order.
    if (changed)
        sort(0, Qt::AscendingOrder);
    // Only a collections model is watched, since the namesake check reads its roles.
    if (auto* collections = qobject_cast<CustomCollectionsModel*>(source)) {
        m_sourceDataChanged = connect(collections, &QAbstractItemModel::dataChanged, this,
                                      &CustomCollectionsSortModel::onSourceDataChanged);
    }
}

bool CustomCollectionsSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // The base comparison orders the names case-insensitively. When it answers "not less", the
    // names are either greater or equal, and only equal ones go on to the count.
    if (QSortFilterProxyModel::lessThan(left, right))
        return true;
    const QString leftName = left.data(Qt::DisplayRole).toString();
    const QString rightName = right.data(Qt::DisplayRole).toString();
    if (QString::compare(leftName, rightName, Qt::CaseInsensitive) != 0)
        return false;
    // Example: "Art" with 2 products sorts before "art" with 5.
    return left.data(CustomCollectionsModel::ProductsCountRole).toInt()
           < right.data(CustomCollectionsModel::ProductsCountRole).toInt();
}

void CustomCollectionsSortModel::onSourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                                     const QVector<int>& roles)
{
    // The name is re-sorted by the dynamic sorting. A member count orders
    // only collections of the same name: the order is worked out again when
    // a changed collection has a namesake.
    if (!roles.contains(CustomCollectionsModel::ProductsCountRole))
        return;
    const QAbstractItemModel* source = sourceModel();
    const int rows = source->rowCount();
    // Example: rows "Art" and "art"; the count of "Art" changes, the other row matches its name,
    // and the whole order is worked out again. A changed name with no namesake leaves the order
    // alone.
    for (int changed = topLeft.row(); changed <= bottomRight.row(); ++changed) {
        const QString name = source->index(changed, 0).data(Qt::DisplayRole).toString();
        for (int row = 0; row < rows; ++row) {
            if (row != changed
                && QString::compare(source->index(row, 0).data(Qt::DisplayRole).toString(), name,
                                    Qt::CaseInsensitive)
                       == 0) {
                invalidate();
                return;
            }
        }
    }
}
