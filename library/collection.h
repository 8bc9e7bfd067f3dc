#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class LibraryItem;
class NetworkReplyWrapper;
class RemoteAPI;

// One of the user's collections: a named list of purchased products that the
// store keeps as a product list whose members are list items. Nothing changes
// here before the store confirms it: a rename, an addition or a removal is
// sent first, and the record changes when the reply arrives. While an
// addition or removal is in flight, the product's state says so (a busy mark
// in the scenes); the state ends with every reply.
//
// Its JSON form {"productListId", "name", "itemCount": [{"productId",
// "productListItemId"}]} is the one of the collections cache and is also
// read from the store's product-list objects. Ids are the store's exact text.
// Not final: the QML type derives from it.
class Collection : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Collection)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(int productsCount READ productsCount NOTIFY productsCountChanged)
    Q_PROPERTY(QString id READ id CONSTANT)

public:
    // Values of productState().
    enum ProductState {
        NotInCollection = 0,
        InCollection = 1,
        AdditionPending = 2,
        RemovalPending = 3,
    };

    explicit Collection(QObject* parent = nullptr);
    // With requestProducts, a live client and an id, asks for its member list at once.
    Collection(bool requestProducts, RemoteAPI* api, const QString& id, const QString& name,
               const QHash<QString, QString>& products, QObject* parent = nullptr);
    ~Collection() override;

    // The metatypes "Collection*" and "const Collection*" and the QML type
    // "Collection" 1.0; once per process.
    static void declareQML();

    // A new collection, or nullptr without a "productListId" that is text or
    // a number, or without a "name".
    static Collection* fromJson(RemoteAPI* api, const QJsonObject& object, bool requestProducts,
                                QObject* parent = nullptr);
    // The id of a product-list object; false when fromJson would give no
    // collection for it.
    static bool readId(const QJsonObject& object, QString* id);
    QJsonObject toJson() const;
    // Members from an "itemCount" array: pairs with both ids non-empty.
    static QHash<QString, QString> fromJsonArray(const QJsonArray& array);
    static QJsonArray toJsonArray(const QHash<QString, QString>& products);
    // The "message" of a failed reply's "error" object; empty when it has none.
    static QString extractError(const QJsonValue& value);
    // The text a failure reports: the store's message, or the general text
    // when the reply carries none.
    static QString failureReason(const QJsonValue& value);

    QString id() const { return m_id; }
    QString name() const { return m_name; }
    int productsCount() const { return m_products.size(); }
    // Product id to the store's list-item id of its membership.
    QHash<QString, QString> products() const { return m_products; }

    // Asks the store to rename the collection; the name changes with the
    // reply. A name of nothing but white space counts as empty: nothing is sent.
    Q_INVOKABLE void setName(const QString& name);
    // The store listed this collection again (the same id): the name is the
    // listed one, the members too when the listing carries them; then the
    // member list is asked for again, and its reply says which products are
    // members now.
    void updateFromListing(const QJsonObject& object);
    // True when a request was sent.
    Q_INVOKABLE bool addProduct(const QString& productId);
    bool addProduct(const LibraryItem* product);
    Q_INVOKABLE bool removeProduct(const QString& productId);
    bool removeProduct(const LibraryItem* product);
    Q_INVOKABLE bool containsProduct(const QString& productId) const;
    bool containsProduct(const LibraryItem* product) const;
    // A ProductState: a pending addition first, then a pending removal, then membership.
    Q_INVOKABLE int productState(const QString& productId) const;
    int productState(const LibraryItem* product) const;

signals:
    void nameChanged();
    // The members changed (also when their number stays). A burst of replies
    // to additions and removals is announced once, with the last reply of
    // the collection's requests in flight.
    void productsCountChanged();
    // why is never empty.
    void renamingFailed(QString why);
    void productAddingFailed(QString productId, QString why);
    void productRemovalFailed(QString productId, QString why);

private slots:
    void onProductsListRequested(bool success, const QJsonValue& value);
    void onRenamed(bool success, const QJsonValue& value);

private:
    using PendingRequests = QHash<QString, QPointer<NetworkReplyWrapper>>;

    // Asks the store for the member list; with replace, its reply sets the
    // members instead of adding to them.
    void requestMembers(bool replace);
    void dropProductsRequest();
    // The members become the listed ones, except products whose membership
    // the collection's own requests decide (in flight, or answered since
    // the member list was asked for). True when the members changed.
    bool replaceMembers(const QHash<QString, QString>& listed);
    // A reply to one of this collection's requests changed the product's
    // membership.
    void noteOwnChange(const QString& productId);
    // Announces a change of the members once no addition or removal of
    // this collection is in flight any more.
    void announceMembersWhenSettled();
    bool hasRequestsInFlight();
    bool scheduleRequest(const QString& productId, bool add, const QString& listItemId);
    // The reply to an addition or removal; the request carries the product
    // and the kind.
    void onProductWasAddedOrRemoved(QObject* request, bool success, const QJsonValue& value);
    // Forgets the product's request of that kind: disconnected from this
    // collection, aborted when asked, released.
    void dropReply(const QString& productId, PendingRequests& pending, bool abort);
    // A request that still lives is pending; one gone without a reply is not.
    static bool isPending(const PendingRequests& pending, const QString& productId);

    QPointer<RemoteAPI> m_api;
    QString m_id;
    QString m_name;
    QHash<QString, QString> m_products;
    QPointer<NetworkReplyWrapper> m_productsRequest;
    PendingRequests m_pendingAdditions;
    PendingRequests m_pendingRemovals;
    // Products whose membership a reply to this collection's own request
    // changed since the member list was last asked for: a member list
    // served before that change must not undo it.
    QSet<QString> m_changedSinceProductsRequest;
    // A change of the members waits for the last reply in flight.
    bool m_membersChangeHeld = false;
};

Q_DECLARE_METATYPE(const Collection*)
