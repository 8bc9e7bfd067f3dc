/*
 * A proxy over the custom collections that shows, for each collection, whether the products of a
 * products source are all, some or none in it, and lets the views add or remove them by checking a
 * row. data answers the check, selection and network roles from the collection and the source's
 * product ids; setData turns a check or a toggle into addProduct or removeProduct calls for every
 * id. The views hear of changes as dataChanged of the default roles: when the source changes, when
 * a collection's product count changes in the collections model, and when an addition or removal
 * fails.
 */
#include "managecollectionsmodel.h"

#include "collection.h"
#include "collectionproductssource.h"
#include "customcollectionsmodel.h"

// The roles a change of membership or of pending state touches; ToggleStateRole is left out
// because data never gives it a value.
const QVector<int> ManageCollectionsModel::_defaultRoles{ManageCollectionsModel::SelectionStateRole,
                                                         ManageCollectionsModel::HasNetworkIOStateRole,
                                                         Qt::CheckStateRole};

ManageCollectionsModel::ManageCollectionsModel(CustomCollectionsModel* collections, QObject* parent)
    : CustomCollectionsSortModel(parent)
{
    setSourceModel(collections);
}

ManageCollectionsModel::~ManageCollectionsModel()
{
    // Drops the connection to the products source so that its changed signal no longer reaches
    // this model.
    if (m_productsSource)
        disconnect(m_productsSource, nullptr, this, nullptr);
}

QHash<int, QByteArray> ManageCollectionsModel::roleNames() const
{
    QHash<int, QByteArray> names = CustomCollectionsSortModel::roleNames();
    names.insert(SelectionStateRole, "selectionState");
    names.insert(ToggleStateRole, "toggleState");
    names.insert(HasNetworkIOStateRole, "hasNetworkIOState");
    return names;
}

int ManageCollectionsModel::roleType(const QByteArray& roleName) const
{
    if (roleName.isEmpty())
        return -1;
    // An empty or unknown name gives -1, through the default of key.
    return roleNames().key(roleName, -1);
}

void ManageCollectionsModel::setSourceModel(QAbstractItemModel* source)
{
    // Every connection to the earlier source goes first, so that a switched source leaves no
    // signals behind; the failure signals are connected only when the source is a
    // CustomCollectionsModel.
    for (const QMetaObject::Connection& connection : qAsConst(m_sourceConnections))
        disconnect(connection);
    m_sourceConnections.clear();
    CustomCollectionsSortModel::setSourceModel(source);
    if (!source)
        return;
    m_sourceConnections << connect(source, &QAbstractItemModel::dataChanged, this,
                                   &ManageCollectionsModel::onSourceModelDataChanged);
    if (auto* collections = qobject_cast<CustomCollectionsModel*>(source)) {
        m_sourceConnections << connect(collections, &CustomCollectionsModel::collectionProductAddingFailed, this,
                                       &ManageCollectionsModel::onCollectionProductAddingOrRemovalFailed);
        m_sourceConnections << connect(collections, &CustomCollectionsModel::collectionProductRemovalFailed, this,
                                       &ManageCollectionsModel::onCollectionProductAddingOrRemovalFailed);
    }
}

void ManageCollectionsModel::setProductsSource(const CollectionProductsSource* source)
{
    // Setting the same source does nothing; any other source changes the state of every
    // collection, so every row announces its default roles.
    if (source == m_productsSource.data())
        return;
    if (m_productsSource)
        disconnect(m_productsSource, nullptr, this, nullptr);
    m_productsSource = source;
    if (source) {
        connect(source, &CollectionProductsSource::changed, this,
                &ManageCollectionsModel::emitDataChangedForAllCollections);
    }
    emitDataChangedForAllCollections();
    emit productsSourceChanged();
}

const CollectionProductsSource* ManageCollectionsModel::productsSource() const
{
    return m_productsSource.data();
}

bool ManageCollectionsModel::isOwnIndex(const QModelIndex& index) const
{
    // Only indexes of this model get the roles answered here; all others fall through to the base
    // model.
    return index.row() >= 0 && index.column() >= 0 && index.model() == this;
}

Collection* ManageCollectionsModel::collectionAt(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    return CustomCollectionsSortModel::data(index, CustomCollectionsModel::CollectionObjectRole).value<Collection*>();
}

Qt::CheckState ManageCollectionsModel::collectionState(const QModelIndex& index) const
{
    const Collection* collection = m_productsSource ? collectionAt(index) : nullptr;
    if (!collection || m_productsSource->isEmpty())
        return Qt::Unchecked;
    // Stops at the first mixture: with source ids a and b and a collection holding only a, a sets
    // anyIn, b sets anyOut, and the row is PartiallyChecked. No collection or an empty source
    // gives Unchecked.
    bool anyIn = false;
    bool anyOut = false;
    for (const QString& productId : m_productsSource->productIds()) {
        if (collection->containsProduct(productId))
            anyIn = true;
        else
            anyOut = true;
        if (anyIn && anyOut)
            return Qt::PartiallyChecked;
    }
    return anyIn ? Qt::Checked : Qt::Unchecked;
}

bool ManageCollectionsModel::hasNetworkIOState(const QModelIndex& index) const
{
    const Collection* collection = m_productsSource ? collectionAt(index) : nullptr;
    if (!collection || m_productsSource->isEmpty())
        return false;
    for (const QString& productId : m_productsSource->productIds()) {
        // True as soon as any product of the source waits for addition to or removal from this
        // collection.
        const int state = collection->productState(productId);
        if (state == Collection::AdditionPending || state == Collection::RemovalPending)
            return true;
    }
    return false;
}

QVariant ManageCollectionsModel::data(const QModelIndex& index, int role) const
{
    if (isOwnIndex(index)) {
        switch (role) {
        case Qt::CheckStateRole:
        case SelectionStateRole:
            return int(collectionState(index));
        case ToggleStateRole:
            return QVariant();
        case HasNetworkIOStateRole:
            return hasNetworkIOState(index);
        default:
            break;
        }
    }
    return CustomCollectionsSortModel::data(index, role);
}

bool ManageCollectionsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // While any product's change is pending, check and toggle writes go to the base model instead.
    // A toggle adds every product unless all are already in, so a partially checked row becomes
    // checked.
    if ((role == Qt::CheckStateRole || role == ToggleStateRole) && !hasNetworkIOState(index)) {
        if (role == ToggleStateRole) {
            addSelectedProductsToCollection(index, collectionState(index) != Qt::Checked);
            return true;
        }
        bool converts = false;
        const int state = value.toInt(&converts);
        // A value that does not convert counts as Unchecked and removes the products;
        // PartiallyChecked falls through to the base model.
        switch (converts ? state : int(Qt::Unchecked)) {
        case Qt::Unchecked:
            return addSelectedProductsToCollection(index, false);
        case Qt::Checked:
            return addSelectedProductsToCollection(index, true);
        default:
            break;
        }
    }
    return CustomCollectionsSortModel::setData(index, value, role);
}

bool ManageCollectionsModel::addSelectedProductsToCollection(const QModelIndex& index, bool add)
{
    if (!m_productsSource || !index.isValid() || m_productsSource->isEmpty())
        return false;
    Collection* collection = collectionAt(index);
    if (!collection)
        return false;
    bool sent = false;
    // A copy: a reply cannot arrive meanwhile, but the source is not ours.
    const QSet<QString> productIds = m_productsSource->productIds();
    for (const QString& productId : productIds)
        sent = (add ? collection->addProduct(productId) : collection->removeProduct(productId)) || sent;
    if (sent)
        emit dataChanged(index, index, _defaultRoles);
    return sent;
}

void ManageCollectionsModel::emitDataChangedForAllCollections()
{
    const int rows = rowCount();
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, 0), _defaultRoles);
}

void ManageCollectionsModel::onSourceModelDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                                      const QVector<int>& roles)
{
    // Only a change of a collection's product count alters the states shown here.
    if (!roles.contains(CustomCollectionsModel::ProductsCountRole))
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        // Source rows are mapped to this model's rows; a row sorted or filtered out maps to an
        // invalid index and is skipped.
        const QModelIndex mapped = mapFromSource(sourceModel()->index(row, 0));
        if (mapped.isValid())
            emit dataChanged(mapped, mapped, _defaultRoles);
    }
}

void ManageCollectionsModel::onCollectionProductAddingOrRemovalFailed(const QString& collectionId,
                                                                      const QString& productId, const QString& why)
{
    Q_UNUSED(productId)
    Q_UNUSED(why)
    const int rows = rowCount();
    if (collectionId.isEmpty() || rows == 0)
        return;
    // Only the row of the failed collection announces the role; when no row has that id, every row
    // announces it.
    for (int row = 0; row < rows; ++row) {
        const QModelIndex at = index(row, 0);
        const Collection* collection = collectionAt(at);
        if (collection && collection->id() == collectionId) {
            emit dataChanged(at, at, {HasNetworkIOStateRole});
            return;
        }
    }
    emit dataChanged(index(0, 0), index(rows - 1, 0), {HasNetworkIOStateRole});
}
