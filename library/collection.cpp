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

const char* const pendingObjectNameProperty = "pendingObjectName";
const char* const pendingAddOfProductProperty = "pendingAddOfProduct";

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
    if (!requestProducts || !m_api || m_id.isEmpty())
        return;
    m_productsRequest = m_api->requestCollectionProducts(m_id);
    if (m_productsRequest)
        connect(m_productsRequest, &NetworkReplyWrapper::replyFinished, this, &Collection::onProductsListRequested);
}

Collection::~Collection()
{
    if (NetworkReplyWrapper* request = m_productsRequest.data()) {
        disconnect(request, nullptr, this, nullptr);
        request->abort();
        request->deleteLater();
    }
    // Pending additions and removals go on at the store; their replies only
    // lose their receiver.
}

void Collection::declareQML()
{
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
    const QJsonValue id = object.value(productListIdKey);
    if (!id.isString() && !id.isDouble())
        return nullptr;
    if (!object.contains(nameKey))
        return nullptr;
    const QJsonValue members = object.value(itemCountKey);
    // The store's id, read exactly also when it is sent as a number.
    return new Collection(requestProducts, api, JsonValues::toId(id), object.value(nameKey).toString(),
                          members.isArray() ? fromJsonArray(members.toArray()) : QHash<QString, QString>(), parent);
}

QJsonObject Collection::toJson() const
{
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
        if (!productId.isEmpty() && !listItemId.isEmpty())
            products.insert(productId, listItemId);
    }
    return products;
}

QJsonArray Collection::toJsonArray(const QHash<QString, QString>& products)
{
    QJsonArray array;
    for (auto it = products.constBegin(); it != products.constEnd(); ++it)
        array.append(QJsonObject{{productIdKey, it.key()}, {productListItemIdKey, it.value()}});
    return array;
}

QString Collection::extractError(const QJsonValue& value)
{
    const QJsonValue error = value.toObject().value(QStringLiteral("error"));
    if (!error.isObject())
        return QString();
    return JsonValues::toText(error.toObject().value(QStringLiteral("message")));
}

QString Collection::failureReason(const QJsonValue& value)
{
    const QString why = extractError(value);
    return why.isEmpty() ? L10n().unknownError() : why;
}

// --- rename ----------------------------------------------------------------------

void Collection::setName(const QString& name)
{
    if (m_id.isEmpty() || !m_api || name.isEmpty() || name == m_name)
        return;
    NetworkReplyWrapper* request = m_api->renameCollection(m_id, name);
    if (!request)
        return;
    connect(request, &NetworkReplyWrapper::replyFinished, this, &Collection::onRenamed);
}

void Collection::onRenamed(bool success, const QJsonValue& value)
{
    if (!sender())
        return;
    if (!success) {
        emit renamingFailed(failureReason(value));
        return;
    }
    if (!value.isObject())
        return;
    const QString name = value.toObject().value(nameKey).toString();
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
}

// --- members ---------------------------------------------------------------------

void Collection::onProductsListRequested(bool success, const QJsonValue& value)
{
    if (sender() == m_productsRequest.data())
        m_productsRequest = nullptr;
    if (!success) {
        qDebug().nospace() << "ERROR: " << "WebAPI: unable to request products list for collection: " << value;
        return;
    }
    if (!value.isArray())
        return;
    // Members are added or get their new list-item id; none is removed.
    const int before = m_products.size();
    const QHash<QString, QString> listed = fromJsonArray(value.toArray());
    for (auto it = listed.constBegin(); it != listed.constEnd(); ++it)
        m_products.insert(it.key(), it.value());
    if (m_products.size() != before)
        emit productsCountChanged();
}

bool Collection::addProduct(const QString& productId)
{
    return scheduleRequest(productId, true, QString());
}

bool Collection::addProduct(const LibraryItem* product)
{
    return product && addProduct(product->productId());
}

bool Collection::removeProduct(const QString& productId)
{
    const auto member = m_products.constFind(productId);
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
    return found != pending.constEnd() && !found.value().isNull();
}

bool Collection::scheduleRequest(const QString& productId, bool add, const QString& listItemId)
{
    if (m_id.isEmpty() || productId.isEmpty())
        return false;
    if (m_products.contains(productId) == add)
        return false;
    PendingRequests& same = add ? m_pendingAdditions : m_pendingRemovals;
    PendingRequests& opposite = add ? m_pendingRemovals : m_pendingAdditions;
    if (isPending(same, productId))
        return false;
    // The membership has changed under an opposite request (a member list
    // arrived meanwhile): that request no longer means anything.
    dropReply(productId, opposite, true);
    if (!m_api)
        return false;

    NetworkReplyWrapper* request =
        add ? m_api->addProductToCollection(m_id, productId) : m_api->removeProductFromCollection(listItemId);
    if (!request)
        return false;
    request->setProperty(pendingObjectNameProperty, productId);
    request->setProperty(pendingAddOfProductProperty, add);
    connect(request, &NetworkReplyWrapper::replyFinished, this, &Collection::onProductWasAddedOrRemoved);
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
        request->deleteLater();
    }
    pending.erase(found);
}

void Collection::onProductWasAddedOrRemoved(bool success, const QJsonValue& value)
{
    QObject* request = sender();
    if (!request)
        return;
    const QString productId = request->property(pendingObjectNameProperty).toString();
    if (productId.isEmpty())
        return;
    const bool add = request->property(pendingAddOfProductProperty).toBool();
    // The pending state ends with every reply, whatever it says.
    dropReply(productId, add ? m_pendingAdditions : m_pendingRemovals, false);

    if (!success) {
        const QString why = failureReason(value);
        if (add)
            emit productAddingFailed(productId, why);
        else
            emit productRemovalFailed(productId, why);
        return;
    }
    if (!add) {
        m_products.remove(productId);
        emit productsCountChanged();
        return;
    }
    const QString listItemId =
        value.isObject() ? JsonValues::toId(value.toObject().value(productListItemIdKey)) : QString();
    if (listItemId.isEmpty()) {
        // Without its list-item id the product could never be removed again:
        // it stays out, and the user learns that the addition did not take.
        emit productAddingFailed(productId, L10n().unknownError());
        return;
    }
    m_products.insert(productId, listItemId);
    emit productsCountChanged();
}
