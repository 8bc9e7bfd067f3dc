/*
 * Keeps one store collection's name and its members, a map from product id to the list-item id
 * that removal needs, in step with the remote API. Renames, member listings, additions and
 * removals each go out as a NetworkReplyWrapper request, and its reply handler updates the
 * collection or reports a failure. Additions and removals in flight sit in two pending maps keyed
 * by product id. Products changed locally while a member listing is in flight are remembered, so
 * that replaceMembers keeps the local state for them over the listing's older view. Own changes
 * hold back productsCountChanged until no addition or removal is pending, while a listing that
 * changes the members announces it at once.
 */
#include "collection.h"

#include "jsonvalues.h"
#include "l10n.h"
#include "libraryitem.h"
#include "networkreplywrapper.h"
#include "remoteapi.h"

#include <QDebug>
#include <QMetaType>
#include <QQmlEngine>

namespace {

// Dynamic properties set on each request, so that its reply handler can tell which product, which
// direction, which asked name or which listing mode the reply belongs to.
const char* const pendingObjectNameProperty = "pendingObjectName";
const char* const pendingAddOfProductProperty = "pendingAddOfProduct";
const char* const pendingNameProperty = "pendingName";
const char* const replaceMembersProperty = "replaceMembers";

// Keys shared by the store's replies and by toJson; itemCountKey holds the array of members, not a
// count.
const QString productListIdKey = QStringLiteral("productListId");
const QString nameKey = QStringLiteral("name");
const QString itemCountKey = QStringLiteral("itemCount");
const QString productIdKey = QStringLiteral("productId");
const QString productListItemIdKey = QStringLiteral("productListItemId");

} // namespace

Collection::Collection(QObject* parent)
    : QObject(parent)
{
}

Collection::Collection(bool requestProducts, RemoteAPI* api, const QString& id, const QString& name,
                       const QHash<QString, QString>& products, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_id(id)
    , m_name(name)
    , m_products(products)
{
    // A listing asked for here merges: the given members are kept and only added to or updated.
    if (requestProducts)
        requestMembers(false);
}

Collection::~Collection()
{
    // The member listing is aborted and disconnected, so its reply never reaches a destroyed
    // collection.
    dropProductsRequest();
    // Pending additions and removals go on at the store; their replies only
    // lose their receiver.
}

void Collection::declareQML()
{
    // Registration runs at most once, however often this is called.
    static bool declared = false;
    if (declared)
        return;
    declared = true;
    qRegisterMetaType<Collection*>("Collection*");
    qRegisterMetaType<const Collection*>("const Collection*");
    qmlRegisterType<Collection>("Collection", 1, 0, "Collection");
}

Collection* Collection::fromJson(RemoteAPI* api, const QJsonObject& object, bool requestProducts, QObject* parent)
{
    QString id;
    // An object without a usable id or without a name key gives no collection, and the caller gets
    // nullptr.
    if (!readId(object, &id))
        return nullptr;
    const QJsonValue members = object.value(itemCountKey);
    // A missing or non-array member field gives an empty member map, not a failure.
    return new Collection(requestProducts, api, id, object.value(nameKey).toString(),
                          members.isArray() ? fromJsonArray(members.toArray()) : QHash<QString, QString>(), parent);
}

bool Collection::readId(const QJsonObject& object, QString* id)
{
    const QJsonValue value = object.value(productListIdKey);
    // The name key must be present, but its value is not checked; a non-string name reads as
    // empty.
    if ((!value.isString() && !value.isDouble()) || !object.contains(nameKey))
        return false;
    // The store's id, read exactly also when it is sent as a number.
    *id = JsonValues::toId(value);
    return true;
}

void Collection::updateFromListing(const QJsonObject& object)
{
    const QString name = object.value(nameKey).toString();
    const bool renamed = name != m_name;
    m_name = name;
    const QJsonValue members = object.value(itemCountKey);
    const bool membersChanged = members.isArray() && replaceMembers(fromJsonArray(members.toArray()));
    if (renamed)
        emit nameChanged();
    if (membersChanged) {
        // A listed change is announced at once, so a held announcement of own changes is folded
        // into it.
        m_membersChangeHeld = false;
        emit productsCountChanged();
    }
    // The members stay as they are until the member list says otherwise.
    requestMembers(true);
}

QJsonObject Collection::toJson() const
{
    // Writes the keys fromJson reads, so a cached collection comes back the same:
    // {"productListId":"7","name":"A","itemCount":[{"productId":"3","productListItemId":"9"}]}.
    return QJsonObject{
        {productListIdKey, m_id},
        {nameKey, m_name},
        {itemCountKey, toJsonArray(m_products)},
    };
}

QHash<QString, QString> Collection::fromJsonArray(const QJsonArray& array)
{
    QHash<QString, QString> products;
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            continue;
        const QJsonObject item = element.toObject();
        const QString productId = JsonValues::toId(item.value(productIdKey));
        const QString listItemId = JsonValues::toId(item.value(productListItemIdKey));
        // Non-objects and elements lacking either id are skipped; a repeated product id keeps the
        // last list-item id.
        if (!productId.isEmpty() && !listItemId.isEmpty())
            products.insert(productId, listItemId);
    }
    return products;
}

QJsonArray Collection::toJsonArray(const QHash<QString, QString>& products)
{
    QJsonArray array;
    // The order follows the hash, not the store; fromJsonArray does not depend on it.
    for (auto it = products.constBegin(); it != products.constEnd(); ++it)
        array.append(QJsonObject{{productIdKey, it.key()}, {productListItemIdKey, it.value()}});
    return array;
}

QString Collection::extractError(const QJsonValue& value)
{
    // A reply that is not an object reads as an empty one, so only error.message can give a
    // reason.
    const QJsonValue error = value.toObject().value(QStringLiteral("error"));
    if (!error.isObject())
        return QString();
    return JsonValues::toText(error.toObject().value(QStringLiteral("message")));
}

QString Collection::failureReason(const QJsonValue& value)
{
    const QString why = extractError(value);
    // With no message in the reply, a localised generic text is given.
    return why.isEmpty() ? L10n().unknownError() : why;
}

// --- rename ----------------------------------------------------------------------

void Collection::setName(const QString& name)
{
    // Nothing is sent for a collection without an id, a blank name or the current name; m_name
    // changes only when the store confirms.
    if (m_id.isEmpty() || !m_api || name.trimmed().isEmpty() || name == m_name)
        return;
    NetworkReplyWrapper* request = m_api->renameCollection(m_id, name);
    if (!request)
        return;
    // Kept on the request for a confirming reply that does not carry the name.
    request->setProperty(pendingNameProperty, name);
    connect(request, &NetworkReplyWrapper::replyFinished, this, &Collection::onRenamed);
}

void Collection::onRenamed(bool success, const QJsonValue& value)
{
    QObject* request = sender();
    if (!request)
        return;
    if (!success) {
        emit renamingFailed(failureReason(value));
        return;
    }
    // A success whose payload is not an object changes nothing.
    if (!value.isObject())
        return;
    // The store confirmed the rename: a reply that does not say the name
    // (or says none) still means the name asked for, never an empty one.
    QString name = value.toObject().value(nameKey).toString();
    if (name.trimmed().isEmpty())
        name = request->property(pendingNameProperty).toString();
    if (name.isEmpty() || name == m_name)
        return;
    m_name = name;
    emit nameChanged();
}

// --- members ---------------------------------------------------------------------

void Collection::requestMembers(bool replace)
{
    if (!m_api || m_id.isEmpty())
        return;
    // Only one listing is kept in flight: an older one is dropped, so its stale reply cannot land
    // after the newer one.
    dropProductsRequest();
    m_productsRequest = m_api->requestCollectionProducts(m_id);
    if (!m_productsRequest)
        return;
    // Own changes are tracked afresh for each listing, since only changes made after this request
    // can be missing from its reply.
    m_changedSinceProductsRequest.clear();
    // The mode travels on the request, because the handler reads it back from the sender.
    m_productsRequest->setProperty(replaceMembersProperty, replace);
    connect(m_productsRequest, &NetworkReplyWrapper::replyFinished, this, &Collection::onProductsListRequested);
}

void Collection::dropProductsRequest()
{
    NetworkReplyWrapper* request = m_productsRequest.data();
    m_productsRequest = nullptr;
    if (!request)
        return;
    // Disconnected before the abort, so nothing the request emits afterwards reaches this
    // collection.
    disconnect(request, nullptr, this, nullptr);
    request->abort();
    request->deleteLater();
}

void Collection::onProductsListRequested(bool success, const QJsonValue& value)
{
    QObject* request = sender();
    // The current listing is cleared only when this is its reply.
    if (request == m_productsRequest.data())
        m_productsRequest = nullptr;
    if (!success) {
        qDebug().nospace() << "ERROR: " << "WebAPI: unable to request products list for collection: " << value;
        return;
    }
    if (!value.isArray())
        return;
    const QHash<QString, QString> listed = fromJsonArray(value.toArray());
    bool changed = false;
    // Without the property, or without a sender, the listing merges rather than replaces.
    if (request && request->property(replaceMembersProperty).toBool()) {
        changed = replaceMembers(listed);
    } else {
        // Members are added or get their new list-item id; none is removed.
        const int before = m_products.size();
        for (auto it = listed.constBegin(); it != listed.constEnd(); ++it)
            m_products.insert(it.key(), it.value());
        // Only growth counts here: members {A,B} and a listing {B,C} give {A,B,C}, size 2 to 3,
        // announced; a changed list-item id alone is not announced.
        changed = m_products.size() != before;
    }
    if (changed) {
        m_membersChangeHeld = false;
        emit productsCountChanged();
    }
}

bool Collection::replaceMembers(const QHash<QString, QString>& listed)
{
    // The listing is the base, but local state wins for products changed since the request or
    // still pending: e.g. A removed locally after the request went out, local {} and listing {A}
    // give {}.
    QHash<QString, QString> members = listed;
    const auto keepOwn = [&](const QString& productId) {
        const auto member = m_products.constFind(productId);
        if (member != m_products.constEnd())
            members.insert(productId, member.value());
        else
            members.remove(productId);
    };
    for (const QString& productId : qAsConst(m_changedSinceProductsRequest))
        keepOwn(productId);
    for (const PendingRequests* pending : {&m_pendingAdditions, &m_pendingRemovals}) {
        for (auto it = pending->constBegin(); it != pending->constEnd(); ++it) {
            if (it.value())
                keepOwn(it.key());
        }
    }
    // A change means a different size or any new product id; a new list-item id for the same
    // product does not count.
    bool changed = members.size() != m_products.size();
    for (auto it = members.constBegin(); !changed && it != members.constEnd(); ++it)
        changed = !m_products.contains(it.key());
    m_products = members;
    return changed;
}

void Collection::noteOwnChange(const QString& productId)
{
    // Recorded only while a listing is in flight; a later listing already reflects the change.
    if (m_productsRequest)
        m_changedSinceProductsRequest.insert(productId);
    // Held until announceMembersWhenSettled finds no addition or removal pending.
    m_membersChangeHeld = true;
}

void Collection::announceMembersWhenSettled()
{
    // Nothing held, or replies still awaited: the last reply announces instead.
    if (!m_membersChangeHeld || hasRequestsInFlight())
        return;
    m_membersChangeHeld = false;
    emit productsCountChanged();
}

bool Collection::hasRequestsInFlight()
{
    for (PendingRequests* pending : {&m_pendingAdditions, &m_pendingRemovals}) {
        // Entries whose request is gone are erased while walking; it stops at the first live one,
        // so later dead entries wait for another call.
        for (auto it = pending->begin(); it != pending->end();) {
            if (it.value())
                return true;
            // Gone without a reply: nothing to wait for.
            it = pending->erase(it);
        }
    }
    return false;
}

bool Collection::addProduct(const QString& productId)
{
    return scheduleRequest(productId, true, QString());
}

bool Collection::addProduct(const LibraryItem* product)
{
    // A null product sends nothing and gives false.
    return product && addProduct(product->productId());
}

bool Collection::removeProduct(const QString& productId)
{
    const auto member = m_products.constFind(productId);
    // Removal needs the member's list-item id, so only known members can be removed.
    if (productId.isEmpty() || member == m_products.constEnd())
        return false;
    return scheduleRequest(productId, false, member.value());
}

bool Collection::removeProduct(const LibraryItem* product)
{
    return product && removeProduct(product->productId());
}

bool Collection::containsProduct(const QString& productId) const
{
    return !productId.isEmpty() && m_products.contains(productId);
}

bool Collection::containsProduct(const LibraryItem* product) const
{
    return product && containsProduct(product->productId());
}

int Collection::productState(const QString& productId) const
{
    if (productId.isEmpty())
        return NotInCollection;
    // Pending states come before membership: a product being added reads AdditionPending while not
    // yet a member.
    if (isPending(m_pendingAdditions, productId))
        return AdditionPending;
    if (isPending(m_pendingRemovals, productId))
        return RemovalPending;
    return m_products.contains(productId) ? InCollection : NotInCollection;
}

int Collection::productState(const LibraryItem* product) const
{
    return product ? productState(product->productId()) : NotInCollection;
}

bool Collection::isPending(const PendingRequests& pending, const QString& productId)
{
    const auto found = pending.constFind(productId);
    // An entry whose request is gone counts as not pending.
    return found != pending.constEnd() && !found.value().isNull();
}

bool Collection::scheduleRequest(const QString& productId, bool add, const QString& listItemId)
{
    if (m_id.isEmpty() || productId.isEmpty())
        return false;
    // Adding a member or removing a non-member is refused: for an add, contains true equals add
    // true.
    if (m_products.contains(productId) == add)
        return false;
    PendingRequests& same = add ? m_pendingAdditions : m_pendingRemovals;
    PendingRequests& opposite = add ? m_pendingRemovals : m_pendingAdditions;
    // A second request for the same product and direction is refused while one is pending.
    if (isPending(same, productId))
        return false;
    // The membership has changed under an opposite request (a member list
    // arrived meanwhile): that request no longer means anything.
    dropReply(productId, opposite, true);
    // The opposite request is dropped before the API check, so it is cleared even when nothing is
    // sent.
    if (!m_api)
        return false;

    NetworkReplyWrapper* request =
        add ? m_api->addProductToCollection(m_id, productId) : m_api->removeProductFromCollection(listItemId);
    if (!request)
        return false;
    // Read back by onProductWasAddedOrRemoved to find the product and direction.
    request->setProperty(pendingObjectNameProperty, productId);
    request->setProperty(pendingAddOfProductProperty, add);
    // The request is handed to the handler: asking for the sender would
    // search every request this collection has in flight, for each reply.
    connect(request, &NetworkReplyWrapper::replyFinished, this,
            [this, request](bool success, const QJsonValue& value) {
                onProductWasAddedOrRemoved(request, success, value);
            });
    // The pending map holds the request until its reply or a later opposite request drops it.
    same.insert(productId, request);
    return true;
}

void Collection::dropReply(const QString& productId, PendingRequests& pending, bool abort)
{
    if (productId.isEmpty() || pending.isEmpty())
        return;
    const auto found = pending.find(productId);
    if (found == pending.end())
        return;
    if (NetworkReplyWrapper* request = found.value().data()) {
        disconnect(request, nullptr, this, nullptr);
        if (abort)
            request->abort();
        // Deleted later, not at once: this runs from within the request's own replyFinished
        // handler.
        request->deleteLater();
    }
    // The entry goes even when its request is already gone.
    pending.erase(found);
}

void Collection::onProductWasAddedOrRemoved(QObject* request, bool success, const QJsonValue& value)
{
    if (!request)
        return;
    const QString productId = request->property(pendingObjectNameProperty).toString();
    if (productId.isEmpty())
        return;
    const bool add = request->property(pendingAddOfProductProperty).toBool();
    // The pending state ends with every reply, whatever it says.
    dropReply(productId, add ? m_pendingAdditions : m_pendingRemovals, false);

    // A failure leaves the members as they were and reports per product and direction.
    if (!success) {
        const QString why = failureReason(value);
        if (add)
            emit productAddingFailed(productId, why);
        else
            emit productRemovalFailed(productId, why);
    } else if (!add) {
        // The product leaves the members only when the store confirms its removal.
        m_products.remove(productId);
        noteOwnChange(productId);
    } else {
        // A reply that is not an object, or lacks the id, gives an empty list-item id.
        const QString listItemId =
            value.isObject() ? JsonValues::toId(value.toObject().value(productListItemIdKey)) : QString();
        if (listItemId.isEmpty()) {
            // Without its list-item id the product could never be removed
            // again: it stays out, and the user learns that the addition did
            // not take.
            emit productAddingFailed(productId, L10n().unknownError());
        } else {
            // The members grow once for a burst of additions, not at every
            // doubling on the way.
            const int wanted = m_products.size() + 1 + m_pendingAdditions.size();
            // E.g. 10 members and 5 additions still pending after this one: wanted is 16, reserved
            // once for the burst.
            if (m_products.capacity() < wanted)
                m_products.reserve(wanted);
            m_products.insert(productId, listItemId);
            noteOwnChange(productId);
        }
    }
    // Ticking a collection for many products sends a request per product:
    // every view of the collection changes once, with the last reply.
    announceMembersWhenSettled();
}
