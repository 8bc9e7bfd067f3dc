#pragma once

#include "libraryfiltertype.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QPersistentModelIndex>
#include <QPointer>

class Collection;
class CustomCollectionsModel;
class CustomCollectionsSortModel;
class OnlineLibrary;

// The rows of the library's filter box: first the fixed filters that apply
// to the library now, each with its number of products (updates available,
// all, downloaded, not downloaded; "all" is always there, the others while
// their count is not 0), then the user's collections in name order with
// their member counts.
//
// The counts follow the library: any change of its rows asks for a recount,
// and the recount runs once, when control returns to the event loop, however
// many products changed in between. A recount walks every product: while
// changes keep coming (downloads ending one after another), they run at most
// once per recountIntervalMs.
//
// It also keeps the updates-acknowledged flag: whether the user has picked
// the update filter since the library was set.
class LibraryFilterModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibraryFilterModel)
    Q_PROPERTY(bool updatesWasAcknowledged READ updatesWasAcknowledged NOTIFY updatesWasAcknowledgedChanged)

public:
    enum Roles {
        FilterTypeRole = Qt::UserRole + 1, // 257
        CollectionObjectRole,              // 258
        ProductsCountRole,                 // 259
        ModelDataRole,                     // 260
    };

    static constexpr int recountIntervalMs = 250;

    explicit LibraryFilterModel(CustomCollectionsModel* collections, QObject* parent = nullptr);
    ~LibraryFilterModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setOnlineLibrary(const OnlineLibrary* library);

    // True when there is no update row, else whether the user has picked it.
    bool updatesWasAcknowledged() const;
    // Only while the update row exists; stays set until the next library.
    Q_INVOKABLE void setUpdatesWasAcknowledged();
    // The collection of a collection row; nullptr for a fixed row or out of range.
    Q_INVOKABLE Collection* customCollectionAt(int row) const;
    Q_INVOKABLE Collection* customCollection(int row) const;
    // The row of a filter: a fixed type's row, or for CUSTOM_COLLECTION the
    // row of the collection (the first collection row without one); -1 when
    // there is no such row. The filter box finds its entry again with it
    // when rows come, go or move.
    Q_INVOKABLE int filterRow(int filterType, QObject* collection) const;

    // Recounts the fixed rows now.
    void updateFromOnlineLibrary(bool emitSignals);
    void testAndSet(LibraryFilterType::EnFilterType type, int count, bool emitSignals);

signals:
    void itemInserted(int row);
    void itemRemoved(int row);
    void updatesWasAcknowledgedChanged();

private slots:
    void onOnlineLibraryRowsCountChanged();
    void onOnlineLibraryDataChanged();
    void updateFromOnlineLibraryAndEmitSignals();

    void onSubModelDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles);
    void onSubModelLayoutAboutToBeChanged(const QList<QPersistentModelIndex>& parents,
                                          QAbstractItemModel::LayoutChangeHint hint);
    void onSubModelLayoutChanged(const QList<QPersistentModelIndex>& parents,
                                 QAbstractItemModel::LayoutChangeHint hint);
    void onSubModelRowsAboutToBeInserted(const QModelIndex& parent, int first, int last);
    void onSubModelRowsInserted();
    void onSubModelRowsAboutToBeMoved(const QModelIndex& parent, int start, int end, const QModelIndex& destination,
                                      int row);
    void onSubModelRowsMoved();
    void onSubModelRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void onSubModelRowsRemoved();

private:
    int fixedRows() const { return m_fixedRows.size(); }
    // The row a fixed type has or would have.
    int fixedRow(LibraryFilterType::EnFilterType type) const;
    QString label(const QString& name, int count) const;
    QString fixedName(LibraryFilterType::EnFilterType type) const;
    void setAcknowledged(bool acknowledged);
    // A recount with signals once control returns to the event loop, or
    // when recountIntervalMs have passed since the last one.
    void scheduleRecount();

    CustomCollectionsSortModel* m_collections; // child
    QPointer<const OnlineLibrary> m_library;
    bool m_updatesAcknowledged = false;
    QMap<LibraryFilterType::EnFilterType, int> m_fixedRows;
    bool m_recountScheduled = false;
    QElapsedTimer m_lastRecount;
    // Across a layout change of the collections: the persistent indexes of
    // this model's collection rows and where they were in the collections.
    QModelIndexList m_layoutIndexes;
    QList<QPersistentModelIndex> m_layoutSubIndexes;
};
