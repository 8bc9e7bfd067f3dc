#pragma once

#include "customcollectionssortmodel.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QVector>

class Collection;
class CollectionProductsSource;
class CustomCollectionsModel;

// The check list of the collection button: the collections in name order,
// each with the check state of the current products source against it (all,
// some or none of its products in the collection) and a busy mark while a
// request for one of them is in flight. Ticks become add and removal
// requests of the collection; a busy collection ignores them until the
// replies are in.
class ManageCollectionsModel final : public CustomCollectionsSortModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManageCollectionsModel)

public:
    enum Roles {
        SelectionStateRole = Qt::UserRole + 4, // 260, a Qt::CheckState
        ToggleStateRole,                       // 261, write-only
        HasNetworkIOStateRole,                 // 262
    };

    explicit ManageCollectionsModel(CustomCollectionsModel* collections, QObject* parent = nullptr);
    ~ManageCollectionsModel() override;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QHash<int, QByteArray> roleNames() const override;
    void setSourceModel(QAbstractItemModel* source) override;

    void setProductsSource(const CollectionProductsSource* source);
    const CollectionProductsSource* productsSource() const;

    // The role of a name; -1 for an empty or unknown name.
    Q_INVOKABLE int roleType(const QByteArray& roleName) const;

    Qt::CheckState collectionState(const QModelIndex& index) const;
    bool hasNetworkIOState(const QModelIndex& index) const;
    // Adds (or removes) every product of the source to (from) the
    // collection of the row; true when at least one request was sent.
    bool addSelectedProductsToCollection(const QModelIndex& index, bool add);
    Collection* collectionAt(const QModelIndex& index) const;

    // The roles of every refresh this model announces.
    static const QVector<int> _defaultRoles;

signals:
    void productsSourceChanged();

private slots:
    void emitDataChangedForAllCollections();
    void onSourceModelDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                  const QVector<int>& roles);
    void onCollectionProductAddingOrRemovalFailed(const QString& collectionId, const QString& productId,
                                                  const QString& why);

private:
    bool isOwnIndex(const QModelIndex& index) const;

    QPointer<const CollectionProductsSource> m_productsSource;
    QList<QMetaObject::Connection> m_sourceConnections;
};
