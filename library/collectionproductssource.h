#pragma once

#include <QByteArray>
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class LibraryItem;
class LibrarySortFilterModel;

// The set of products that the collection check list measures every
// collection against and whose membership its ticks change. Ids are never
// empty; changed() follows every change of the set, once per change.
class CollectionProductsSource : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CollectionProductsSource)

public:
    explicit CollectionProductsSource(QObject* parent = nullptr);
    ~CollectionProductsSource() override;

    void addProduct(const QString& productId);
    void addProduct(const LibraryItem* product);
    void removeProduct(const QString& productId);
    void removeProduct(const LibraryItem* product);
    // Empties the set with one changed(); nothing for an empty set.
    void removeAllProducts();

    const QSet<QString>& productIds() const { return m_productIds; }
    bool isEmpty() const { return m_productIds.isEmpty(); }

signals:
    void changed();

private:
    QSet<QString> m_productIds;
};

// The one product of the product details scene.
class CollectionSingleProductSource final : public CollectionProductsSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CollectionSingleProductSource)

public:
    explicit CollectionSingleProductSource(QObject* parent = nullptr);
    ~CollectionSingleProductSource() override;

    // Empties the set, then holds the product when the id is not empty.
    Q_INVOKABLE void setProductId(const QString& productId = QString());
    Q_INVOKABLE void resetProductId();
};

// The selected products among the rows that the library view shows: a
// selected product hidden by the search text or the filter kind is not in it.
class CollectionOnlineLibraryProductsSource final : public CollectionProductsSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CollectionOnlineLibraryProductsSource)

public:
    CollectionOnlineLibraryProductsSource(const LibrarySortFilterModel* view, QObject* parent = nullptr);
    ~CollectionOnlineLibraryProductsSource() override;

    // The product of a view row; nullptr for an invalid index.
    LibraryItem* itemAt(const QModelIndex& index) const;

private slots:
    void populateAll();
    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles);
    void onRowsInserted(const QModelIndex& parent, int first, int last);
    void onRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);

private:
    bool isSelectedAt(const QModelIndex& index) const;
    // Adds or removes the product of each row as its selection says.
    void followRows(int first, int last, bool removeUnselected);

    QPointer<const LibrarySortFilterModel> m_view;
    QByteArray m_selectionRoleName;
};
