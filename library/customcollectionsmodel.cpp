/*
 * Lists the signed-in account's collections as rows of Collection objects. The rows are filled
 * from the cache file at start and from the store's collections list after each successful library
 * refresh. A change of sign-in wipes the cache, the rows and the requests still waiting. Creation
 * and removal are only asked of the store, and the rows change when a successful reply arrives.
 * Collections adopted through insert get this model as parent and C++ ownership, and their signals
 * come out as row changes or failure signals that carry the collection id. Each accepted list
 * reply is written to the cache, and a failed save is announced once until a later save succeeds.
 */
#include "customcollectionsmodel.h"

#include "cachefile.h"
#include "collection.h"
#include "networkreplywrapper.h"
#include "remoteapi.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QSet>
#include <QStringList>

namespace {

// Dynamic property that carries the collection id on a removal request, because the reply handler
// has only sender() to go by.
const char* const pendingObjectIdProperty = "pendingObjectId";

} // namespace

CustomCollectionsModel::CustomCollectionsModel(ModelFormat format, RemoteAPI* api, QObject* parent)
    : QAbstractListModel(parent)
    , m_format(format)
    , m_api(api)
{
    if (m_api) {
        connect(m_api, &RemoteAPI::refreshLibraryFinished, this, &CustomCollectionsModel::onRefreshLibraryFinished);
        connect(m_api, &RemoteAPI::loggedInChanged, this, &CustomCollectionsModel::onLoggedInChanged);
    }
    // The cache is read only for a signed-in account. The list itself is asked for after a
    // successful refresh or a change of sign-in.
    if (signedIn())
        loadLocal();
}

CustomCollectionsModel::~CustomCollectionsModel()
{
    // The list request is dropped and the client disconnected first, so no reply or sign-in change
    // reaches the model while it is torn down. writeLocal runs before clear, which would empty the
    // rows it writes.
    if (NetworkReplyWrapper* request = m_listRequest.data())
        dropRequest(request);
    if (m_api)
        disconnect(m_api, nullptr, this, nullptr);
    // Whoever would tell the user of a failure may be gone at this point,
    // as the program ends: the last save is only logged.
    writeLocal();
    clear();
}

bool CustomCollectionsModel::signedIn() const
{
    return m_api && m_api->loggedIn();
}

int CustomCollectionsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_collections.size();
}

QVariant CustomCollectionsModel::data(const QModelIndex& index, int role) const
{
    // An index past the rows, or in another column, gives an invalid QVariant.
    if (!index.isValid() || index.column() != 0 || index.row() < 0 || index.row() >= m_collections.size())
        return QVariant();
    Collection* collection = m_collections.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case ModelDataRole:
        return collection->name();
    case ProductsCountRole:
        return collection->productsCount();
    case CollectionObjectRole:
        return QVariant::fromValue(collection);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> CustomCollectionsModel::roleNames() const
{
    // Only these three names reach QML. The display role gets no name here, so scenes read the
    // name as modelData.
    return {
        {ProductsCountRole, "productsCount"},
        {ModelDataRole, "modelData"},
        {CollectionObjectRole, "collectionObject"},
    };
}

Collection* CustomCollectionsModel::collectionById(const QString& collectionId) const
{
    // An empty id gives nullptr without a search. Otherwise the first row with the id wins, found
    // by a linear walk.
    if (collectionId.isEmpty())
        return nullptr;
    for (Collection* collection : m_collections) {
        if (collection->id() == collectionId)
            return collection;
    }
    return nullptr;
}

Collection* CustomCollectionsModel::collectionAt(int row) const
{
    return row >= 0 && row < m_collections.size() ? m_collections.at(row) : nullptr;
}

// --- the collections list ------------------------------------------------------

void CustomCollectionsModel::sync()
{
    // Only the newest list request is answered: an earlier one is detached and aborted, even when
    // the account is now signed out.
    if (NetworkReplyWrapper* earlier = m_listRequest.data()) {
        m_listRequest = nullptr;
        dropRequest(earlier);
    }
    if (!signedIn())
        return;
    // The client may give no request. Then nothing waits, and the rows stay as they are.
    m_listRequest = m_api->requestCollections();
    if (m_listRequest)
        connect(m_listRequest, &NetworkReplyWrapper::replyFinished, this,
                &CustomCollectionsModel::onCollectionsListRequestFinished);
}

void CustomCollectionsModel::onRefreshLibraryFinished(bool success)
{
    // A failed refresh leaves the rows and the cache as they are.
    if (success)
        sync();
}

void CustomCollectionsModel::onCollectionsListRequestFinished(bool success, const QJsonValue& message)
{
    // Only the reply of the request held in m_listRequest counts. A reply from any other sender
    // leaves everything as it is.
    if (!m_listRequest || sender() != m_listRequest.data())
        return;
    m_listRequest = nullptr;

    // A failed or malformed reply changes neither the rows nor the cache.
    if (!success) {
        qDebug().nospace() << "ERROR: " << "WebAPI: failed to request collections list: " << message;
        return;
    }
    if (!message.isArray()) {
        qDebug().nospace() << "ERROR: " << "WebAPI: collections list has wrong format: " << message;
        return;
    }

    const QJsonArray lists = message.toArray();
    if (m_collections.isEmpty()) {
        // Nothing here that anyone could hold: one reset fills the model.
        beginResetModel();
        m_collections.reserve(lists.size());
        for (const QJsonValue& element : lists) {
            // requestProducts is true, so each new collection asks for its members at once.
            // Entries that fromJson rejects are logged and skipped.
            Collection* collection = Collection::fromJson(m_api, element.toObject(), true);
            if (collection)
                append(collection);
            else
                qDebug().nospace() << "ERROR: " << "WebAPI: collection has wrong format: " << element;
        }
        endResetModel();
    } else {
        updateFromList(lists);
    }
    // Saved after either path, so the cache follows the rows the reply produced.
    saveLocal();
}

void CustomCollectionsModel::updateFromList(const QJsonArray& lists)
{
    // The dialogs, the filter box and the library's filter hold collection
    // objects: a collection the store lists again stays the same object, and
    // only the rows that come, go or move are announced as such.
    QHash<QString, Collection*> present;
    // Walking backwards, an earlier row overwrites a later one of the same id. Example: rows A and
    // B both with id x leave A in present. B then counts as gone.
    for (auto it = m_collections.crbegin(); it != m_collections.crend(); ++it)
        present.insert((*it)->id(), *it); // the first row of an id wins
    QList<Collection*> listed;
    QList<QPair<Collection*, QJsonObject>> relisted;
    QSet<Collection*> kept;
    for (const QJsonValue& element : lists) {
        const QJsonObject object = element.toObject();
        QString id;
        if (!Collection::readId(object, &id)) {
            qDebug().nospace() << "ERROR: " << "WebAPI: collection has wrong format: " << element;
            continue;
        }
        // take() removes the id, so a second listing of the same id in one reply makes a new
        // collection instead of reusing the row.
        if (Collection* known = present.take(id)) {
            listed << known;
            relisted << qMakePair(known, object);
            kept.insert(known);
        } else {
            // readId succeeded, and readId fails whenever fromJson would give nothing, so this is
            // not null.
            listed << Collection::fromJson(m_api, object, true);
        }
    }

    // Gone from the store: the rows leave, the last first so that the rows
    // before keep their numbers.
    for (int last = m_collections.size() - 1; last >= 0; --last) {
        if (kept.contains(m_collections.at(last)))
            continue;
        int first = last;
        while (first > 0 && !kept.contains(m_collections.at(first - 1)))
            --first;
        // The ids are gathered before release and announced after endRemoveRows, so listeners see
        // a model that no longer has those rows.
        QStringList gone;
        beginRemoveRows(QModelIndex(), first, last);
        for (int row = first; row <= last; ++row) {
            gone << m_collections.at(row)->id();
            release(m_collections.at(row));
        }
        m_collections.erase(m_collections.begin() + first, m_collections.begin() + last + 1);
        endRemoveRows();
        for (const QString& id : qAsConst(gone))
            emit collectionRemoved(id);
        last = first;
    }

    // Kept collections take their new name and members now. Their own signals become dataChanged
    // for whatever row they hold at that moment, found by emitRowChanged.
    for (const auto& update : qAsConst(relisted))
        update.first->updateFromListing(update.second);

    // The rows in the list's order: known collections move to their place,
    // new ones come in where the list has them.
    for (int row = 0; row < listed.size(); ++row) {
        Collection* wanted = listed.at(row);
        if (row < m_collections.size() && m_collections.at(row) == wanted)
            continue;
        if (kept.contains(wanted)) {
            const int from = m_collections.indexOf(wanted, row);
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), row);
            m_collections.move(from, row);
            endMoveRows();
            continue;
        }
        int last = row;
        while (last + 1 < listed.size() && !kept.contains(listed.at(last + 1)))
            ++last;
        beginInsertRows(QModelIndex(), row, last);
        // insert adopts each new collection but announces nothing. The surrounding begin and end
        // calls do the announcing.
        for (int at = row; at <= last; ++at)
            insert(at, listed.at(at));
        endInsertRows();
        row = last;
    }
}

void CustomCollectionsModel::onLoggedInChanged()
{
    // Whoever signed out or in, nothing of the previous account stays: not
    // its cache, not its collections, not the answers still to come for it.
    const QString path = libraryFilePath();
    // An empty path means there is no cache to remove. Until the reply to sync arrives, the model
    // stays empty.
    if (!path.isEmpty())
        QFile::remove(path);
    dropAccountRequests();
    clear();
    if (signedIn())
        sync();
}

// --- creating and removing ---------------------------------------------------------

bool CustomCollectionsModel::addNewCollection(const QString& collectionName)
{
    // The store refuses a name of nothing but white space; asking is pointless.
    if (!m_api || collectionName.trimmed().isEmpty())
        return false;
    // A true result means only that the request went out. The row comes with a successful reply.
    NetworkReplyWrapper* request = m_api->requestNewCollectionId(collectionName);
    if (!request)
        return false;
    // Kept so that a change of sign-in can detach the request.
    m_changeRequests.append(request);
    connect(request, &NetworkReplyWrapper::replyFinished, this,
            &CustomCollectionsModel::onNewCollectonIdRequestFinished);
    return true;
}

void CustomCollectionsModel::onNewCollectonIdRequestFinished(bool success, const QJsonValue& message)
{
    // The request leaves the list whatever its outcome.
    m_changeRequests.removeAll(qobject_cast<NetworkReplyWrapper*>(sender()));
    if (!success) {
        const QString why = Collection::extractError(message);
        if (why.isEmpty())
            qDebug().nospace() << "ERROR: " << "WebAPI: New collection has wrong format of error response: "
                               << message;
        // Emitted even when the error has no message. failureReason then supplies the general
        // text, so the signal never carries an empty reason.
        emit collectionAddingFailed(Collection::failureReason(message));
        return;
    }
    // A malformed success is only logged: no failure signal follows.
    if (!message.isObject()) {
        qDebug().nospace() << "ERROR: " << "WebAPI: New collection has wrong format: " << message;
        return;
    }
    // requestProducts is false, so the new collection does not ask the store for members.
    Collection* collection = Collection::fromJson(m_api, message.toObject(), false);
    if (!collection) {
        qDebug().nospace() << "ERROR: " << "WebAPI: New collection response is wrong: " << message;
        return;
    }
    const int row = m_collections.size();
    beginInsertRows(QModelIndex(), row, row);
    append(collection);
    endInsertRows();
    // Emitted after endInsertRows, so the row exists when listeners look it up by id.
    emit collectionAdded(collection->id());
}

bool CustomCollectionsModel::removeCollection(Collection* collection)
{
    if (!collection || !m_api)
        return false;
    // The row stays until the store confirms the removal.
    NetworkReplyWrapper* request = m_api->removeCollection(collection->id());
    if (!request)
        return false;
    request->setProperty(pendingObjectIdProperty, collection->id());
    m_changeRequests.append(request);
    connect(request, &NetworkReplyWrapper::replyFinished, this, &CustomCollectionsModel::onCollectonRemovalFinished);
    return true;
}

void CustomCollectionsModel::onCollectonRemovalFinished(bool success, const QJsonValue& message)
{
    QObject* request = sender();
    // Without a sender, as in a direct call, there is no request to read the id from.
    if (!request)
        return;
    m_changeRequests.removeAll(qobject_cast<NetworkReplyWrapper*>(request));
    const QString id = request->property(pendingObjectIdProperty).toString();
    if (id.isEmpty())
        return;
    // On failure the row stays, and the signal names the collection by id.
    if (!success) {
        if (Collection::extractError(message).isEmpty())
            qDebug().nospace() << "ERROR: " << "WebAPI: Removal collection has wrong format of error response: "
                               << message;
        emit collectionRemovalFailed(id, Collection::failureReason(message));
        return;
    }
    // Only the first row with the id goes. If a list update has already removed it, nothing is
    // emitted.
    for (int row = 0; row < m_collections.size(); ++row) {
        Collection* collection = m_collections.at(row);
        if (collection->id() != id)
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        m_collections.removeAt(row);
        release(collection);
        endRemoveRows();
        emit collectionRemoved(id);
        return;
    }
}

// --- adopting and releasing --------------------------------------------------------

void CustomCollectionsModel::append(Collection* collection)
{
    // Like insert, announces no row. Callers wrap it in beginInsertRows and endInsertRows, or in a
    // reset.
    insert(m_collections.size(), collection);
}

void CustomCollectionsModel::insert(int row, Collection* collection)
{
    if (!collection)
        return;
    // The model becomes the parent, so collections it adopts live no longer than the model.
    // release undoes these connections.
    collection->setParent(this);
    // The scenes get collections from invokable methods and roles; the
    // engine must never take them for its own.
    QQmlEngine::setObjectOwnership(collection, QQmlEngine::CppOwnership);
    connect(collection, &Collection::nameChanged, this, &CustomCollectionsModel::onCollectionNameChanged);
    connect(collection, &Collection::productsCountChanged, this, &CustomCollectionsModel::onProductsCountChanged);
    connect(collection, &Collection::renamingFailed, this, &CustomCollectionsModel::onCollectionRenamingFailed);
    connect(collection, &Collection::productAddingFailed, this,
            &CustomCollectionsModel::onCollectionProductAddingFailed);
    connect(collection, &Collection::productRemovalFailed, this,
            &CustomCollectionsModel::onCollectionProductRemovalFailed);
    m_collections.insert(row, collection);
}

void CustomCollectionsModel::release(Collection* collection)
{
    // Disconnecting first keeps signals the collection emits before its deletion, such as late
    // replies, from reaching the model. deleteLater waits for the event loop, so code still
    // holding the collection does not see it freed.
    disconnect(collection, nullptr, this, nullptr);
    collection->deleteLater();
}

void CustomCollectionsModel::clear()
{
    // An empty model emits no reset.
    if (m_collections.isEmpty())
        return;
    beginResetModel();
    for (Collection* collection : qAsConst(m_collections))
        release(collection);
    m_collections.clear();
    endResetModel();
}

void CustomCollectionsModel::dropRequest(NetworkReplyWrapper* request)
{
    // Disconnecting before abort keeps any reply that the abort causes from reaching a handler.
    disconnect(request, nullptr, this, nullptr);
    request->abort();
    request->deleteLater();
}

void CustomCollectionsModel::dropAccountRequests()
{
    if (NetworkReplyWrapper* list = m_listRequest.data()) {
        m_listRequest = nullptr;
        dropRequest(list);
    }
    // The list is copied and cleared before the loop, so m_changeRequests is empty whatever the
    // loop does.
    const QList<QPointer<NetworkReplyWrapper>> changes = m_changeRequests;
    m_changeRequests.clear();
    for (const QPointer<NetworkReplyWrapper>& request : changes) {
        // Still sent to the store, but its answer no longer concerns this model.
        if (request)
            disconnect(request, nullptr, this, nullptr);
    }
}

// --- changes of one collection -------------------------------------------------------

void CustomCollectionsModel::emitRowChanged(QObject* collection, const QVector<int>& roles)
{
    // A collection that is not among the rows, or a sender that is not a collection, gives no
    // signal.
    const int row = m_collections.indexOf(qobject_cast<Collection*>(collection));
    if (row < 0)
        return;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, roles);
}

void CustomCollectionsModel::onCollectionNameChanged()
{
    // Both roles, because data serves the name under each.
    emitRowChanged(sender(), {Qt::DisplayRole, ModelDataRole});
}

void CustomCollectionsModel::onProductsCountChanged()
{
    emitRowChanged(sender(), {ProductsCountRole});
}

void CustomCollectionsModel::onCollectionRenamingFailed(const QString& why)
{
    // The collection's signals carry no id, so it is added from the sender. A sender that is not a
    // collection is ignored.
    if (auto* collection = qobject_cast<Collection*>(sender()))
        emit collectionRenamingFailed(collection->id(), why);
}

void CustomCollectionsModel::onCollectionProductAddingFailed(const QString& productId, const QString& why)
{
    if (auto* collection = qobject_cast<Collection*>(sender()))
        emit collectionProductAddingFailed(collection->id(), productId, why);
}

void CustomCollectionsModel::onCollectionProductRemovalFailed(const QString& productId, const QString& why)
{
    if (auto* collection = qobject_cast<Collection*>(sender()))
        emit collectionProductRemovalFailed(collection->id(), productId, why);
}

// --- the cache file ----------------------------------------------------------------

QString CustomCollectionsModel::libraryFilePath() const
{
    // An empty path means no cache: writeLocal counts it as success, and onLoggedInChanged removes
    // nothing.
    return CacheFile::path(QStringLiteral("collections"), m_format);
}

void CustomCollectionsModel::loadLocal()
{
    QByteArray content;
    // A file that cannot be read leaves the rows untouched and emits no reset.
    if (!CacheFile::read(libraryFilePath(), content))
        return;

    // A file that cannot be parsed gives an empty document, so no collection.
    const QJsonArray lists = CacheFile::parse(content, m_format).array();
    beginResetModel();
    for (const QJsonValue& element : lists) {
        // Each cached collection asks the store for its members at once, because requestProducts
        // is true.
        if (Collection* collection = Collection::fromJson(m_api, element.toObject(), true))
            append(collection);
    }
    endResetModel();
}

void CustomCollectionsModel::saveLocal()
{
    // Example: fail, fail, succeed, fail emits cacheSaveFailed at the first and fourth saves.
    if (writeLocal()) {
        m_cacheSaveFailed = false;
        return;
    }
    if (m_cacheSaveFailed)
        return;
    m_cacheSaveFailed = true;
    emit cacheSaveFailed();
}

bool CustomCollectionsModel::writeLocal() const
{
    // When signed out, or without a path, nothing is written, and this counts as success, so
    // saveLocal announces no failure.
    if (!signedIn())
        return true;
    const QString path = libraryFilePath();
    if (path.isEmpty())
        return true;
    QJsonArray lists;
    for (const Collection* collection : m_collections)
        lists.append(collection->toJson());
    const QJsonDocument document(lists);
    QByteArray content;
    // The binary format uses the deprecated binary JSON form, so its warning is silenced around
    // that call only. Otherwise the file is indented JSON text.
    if (m_format == ModelFormat::Binary) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        content = document.toBinaryData();
        QT_WARNING_POP
    } else {
        content = document.toJson(QJsonDocument::Indented);
    }
    QString error;
    // CacheFile::replace fills error for the log when it fails.
    if (CacheFile::replace(path, content, &error))
        return true;
    qDebug().nospace() << "ERROR: " << "CustomCollectionsModel: Cannot write the collections cache " << path << " "
                       << error;
    return false;
}
