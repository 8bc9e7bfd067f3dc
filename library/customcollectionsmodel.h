#pragma once

#include "modelformat.h"

#include <QAbstractListModel>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>

class Collection;
class QJsonArray;
class NetworkReplyWrapper;
class RemoteAPI;

// The list model of the signed-in user's collections, one row per collection
// in the order of the store's last list. It mirrors the store's product
// lists: every good list reply brings the rows in line with it (a collection
// listed again keeps its object, with the listed name; new ones come in, the
// ones no longer listed leave), creations and removals take effect when the
// store confirms them, and the failures of collection requests come out as
// signals with a non-empty reason.
//
// A cache file in the application-data folder holds the collections of the
// signed-in user, so that a start shows them before the store answers. The
// collections of one account never reach another: every change of the
// sign-in state empties the model, deletes the cache and forgets the requests
// in flight.
class CustomCollectionsModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomCollectionsModel)

public:
    enum Roles {
        ProductsCountRole = Qt::UserRole + 1, // 257
        ModelDataRole,                        // 258, the name
        CollectionObjectRole,                 // 259
    };

    // Reads the cache file while a user is signed in.
    CustomCollectionsModel(ModelFormat format, RemoteAPI* api, QObject* parent = nullptr);
    // Writes the cache file while a user is signed in.
    ~CustomCollectionsModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The first collection with the id; nullptr for an empty or unknown id.
    Q_INVOKABLE Collection* collectionById(const QString& collectionId) const;
    // nullptr out of range.
    Q_INVOKABLE Collection* collectionAt(int row) const;
    // Asks the store to create a collection; true when a request was sent.
    Q_INVOKABLE bool addNewCollection(const QString& collectionName);
    // Asks the store to remove the collection; true when a request was sent.
    Q_INVOKABLE bool removeCollection(Collection* collection);

    // Writes the cache file while a user is signed in. A write that fails
    // keeps the old file and is logged.
    void saveLocal();
    // Empties the model in one reset.
    void clear();
    // Adopts a collection as its last row; callers announce the insertion.
    void append(Collection* collection);
    // The cache file: "collections.dat" or "collections.js" in the
    // application-data folder; empty without that folder.
    QString libraryFilePath() const;
    ModelFormat modelFormat() const { return m_format; }

public slots:
    // Asks the store for the collections list (only while signed in); a
    // list request still in flight is given up.
    void sync();

signals:
    void collectionAdded(QString collectionId);
    // The store no longer has it: removed from here, or no longer listed.
    void collectionRemoved(QString collectionId);
    // The failure signals; why is never empty.
    void collectionAddingFailed(QString why);
    void collectionRemovalFailed(QString collectionId, QString why);
    void collectionRenamingFailed(QString collectionId, QString why);
    void collectionProductAddingFailed(QString collectionId, QString productId, QString why);
    void collectionProductRemovalFailed(QString collectionId, QString productId, QString why);
    // A save could not write the cache (the old one stays) after the last
    // one that did (or after the start): told once, not at every save that
    // fails the same way. The save at destruction tells nobody.
    void cacheSaveFailed();

private slots:
    void onRefreshLibraryFinished(bool success);
    void onLoggedInChanged();
    void onCollectionsListRequestFinished(bool success, const QJsonValue& message);
    void onNewCollectonIdRequestFinished(bool success, const QJsonValue& message);
    void onCollectonRemovalFinished(bool success, const QJsonValue& message);
    void onCollectionNameChanged();
    void onProductsCountChanged();
    void onCollectionRenamingFailed(const QString& why);
    void onCollectionProductAddingFailed(const QString& productId, const QString& why);
    void onCollectionProductRemovalFailed(const QString& productId, const QString& why);

private:
    bool signedIn() const;
    void loadLocal();
    // False when a user is signed in and the cache could not be written.
    bool writeLocal() const;
    // A good list reply while the model holds collections.
    void updateFromList(const QJsonArray& lists);
    // Adopts a collection at the row; callers announce the insertion.
    void insert(int row, Collection* collection);
    // The collection leaves this model: disconnected, deleted later.
    void release(Collection* collection);
    // Disconnects, aborts and releases a request of this model.
    void dropRequest(NetworkReplyWrapper* request);
    // Requests whose answers belong to the account that sent them.
    void dropAccountRequests();
    void emitRowChanged(QObject* collection, const QVector<int>& roles);

    ModelFormat m_format;
    QPointer<RemoteAPI> m_api;
    QPointer<NetworkReplyWrapper> m_listRequest;
    // Creations and removals in flight.
    QList<QPointer<NetworkReplyWrapper>> m_changeRequests;
    QList<Collection*> m_collections; // children of this model
    bool m_cacheSaveFailed = false;   // the last save failed
};
