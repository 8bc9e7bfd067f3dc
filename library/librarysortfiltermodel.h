#pragma once

#include "libraryfiltertype.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QRegularExpression>
#include <QAbstractProxyModel>
#include <QString>
#include <QVector>

#include <functional>

class Collection;
class CustomCollectionsModel;
class LibraryItem;
class OnlineLibrary;

// The library as the views show it: the products of the library list model
// ordered by a sort key, kept when they pass the filter kind (updates, all,
// downloaded, not downloaded or one collection) and match the search text in
// their title, publisher or rule system. Rows of this model are view rows,
// those of the library list model source rows.
//
// It keeps the selection summary of the rows in view and offers the
// selection actions over them. Every pass over the library is a single one:
// a search keystroke re-filters once, a sort key sorts once, and the
// selection actions write every row and then summarise once.
//
// It keeps its own mapping: every library row in the sort order, and the
// view rows as those of them that pass. A search keystroke or a new filter
// kind walks that order once, without sorting; a sort key sorts once by
// ranks. The views hear a change as the rows that came and went when they
// are few runs (for a change of the library, up to a thousand: the views
// keep the rows the user looks at); a sort as a layout change of the same
// rows, which the views rebind in place; any other change as one layout
// change of rows and count, on which the views build their delegates anew,
// so that none shows another product with what it held for the last one.
// Persistent indexes move only inside layout changes.
class LibrarySortFilterModel final : public QAbstractProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibrarySortFilterModel)
    Q_PROPERTY(QByteArray sortRole READ sortRole WRITE setSortRole STORED true)
    Q_PROPERTY(Qt::SortOrder sortOrder READ sortOrder WRITE setSortOrder STORED true)
    Q_PROPERTY(QString filterString READ filterString WRITE setFilterString NOTIFY filterStringChanged STORED true)
    Q_PROPERTY(bool isAllFilteredSelected READ isAllFilteredSelected WRITE setIsAllFilteredSelected NOTIFY
                   isAllFilteredSelectedChanged STORED true)
    Q_PROPERTY(bool isAnyFilteredSelected READ isAnyFilteredSelected WRITE setIsAnyFilteredSelected NOTIFY
                   isAnyFilteredSelectedChanged STORED true)
    Q_PROPERTY(LibraryFilterType::EnFilterType filter READ filter WRITE setFilter NOTIFY filterTypeChanged STORED true)
    Q_PROPERTY(const Collection* customCollectionFilter READ customCollectionFilter WRITE setCustomCollectionFilter
                   NOTIFY customCollectionFilterChanged STORED true)

public:
    explicit LibrarySortFilterModel(const CustomCollectionsModel* collections);
    ~LibrarySortFilterModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setSourceModel(QAbstractItemModel* model) override;

    QByteArray sortRole() const { return m_sortRole; }
    // One of the keys "purchasedNewest", "purchasedOldest", "titleAZ",
    // "titleZA", "publisherAZ", "publisherZA", "ruleSystemAZ", "ruleSystemZA",
    // "reverseInitialIndex"; the empty key shows the library's order; any
    // other text sorts by the role of that name in the current order.
    void setSortRole(const QByteArray& key);
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // Sorts by the role of the last key in this order.
    void setSortOrder(Qt::SortOrder order);

    QString filterString() const { return m_filterString; }
    // Announced also when the text stays the same: every write drops the
    // selection.
    void setFilterString(const QString& text);

    bool isAllFilteredSelected() const { return m_isAllFilteredSelected; }
    void setIsAllFilteredSelected(bool selected);
    bool isAnyFilteredSelected() const { return m_isAnyFilteredSelected; }
    void setIsAnyFilteredSelected(bool selected);

    LibraryFilterType::EnFilterType filter() const { return m_filter; }
    void setFilter(LibraryFilterType::EnFilterType kind);

    const Collection* customCollectionFilter() const;
    // The scenes set the kind first, then the collection.
    void setCustomCollectionFilter(const Collection* collection);
    // The same for the scenes, which cannot pass a pointer to a constant
    // collection; anything but a collection counts as none.
    Q_INVOKABLE void setCustomCollectionFilter(QObject* collection);

    Q_INVOKABLE int filesCount(int row) const;
    Q_INVOKABLE void deleteRows(QList<int> rows);
    // The value of the named role at a view row; invalid for an unknown name or row.
    Q_INVOKABLE QVariant get(int row, const QByteArray& role) const;
    Q_INVOKABLE void selectFiltered();
    Q_INVOKABLE void unselectFiltered();
    // The view row of the product; -1 when it is not listed or filtered out.
    Q_INVOKABLE int indexByLibraryItem(LibraryItem* item) const;
    // The library row of a view row; -1 for a row outside the view.
    Q_INVOKABLE int rowToSource(int row) const;
    Q_INVOKABLE int size() const;
    // While the rows are announced to be laid out anew: how many there will
    // be; -1 at any other time.
    int rowCountAfterLayoutChange() const { return m_rowsAfterLayoutChange; }

    // Whether the search text matches a text as the filter matches it: the
    // text anywhere, in any letter case, "?" for any one character, "*" for
    // any characters and "[...]" for a set.
    static bool searchMatches(const QString& searchText, const QString& text);

public slots:
    void updateFilteredSelected();
    // Filters and sorts every row again, for a change the library did not
    // announce (a filtered collection gone); the views are reset.
    void invalidate();

signals:
    void isAllFilteredSelectedChanged();
    void isAnyFilteredSelectedChanged();
    void filterStringChanged();
    void customCollectionFilterChanged();
    void filterTypeChanged();
    // A new search text, filter kind or collection changed the rows shown in
    // so many places that they were announced as a new layout: the views
    // show the new rows from the top, as after a reset.
    void rowsLaidOutAnew();

private slots:
    void onCustomCollectionsRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void onCustomCollectionsModelReset();
    void onCollectionProductsChanged();

private:
    // The matcher of a search text: a plain search when it holds no
    // wildcard, else a pattern that matches anywhere.
    struct SearchPattern
    {
        QString plain;
        QRegularExpression pattern;
        // The pattern over the folded texts of all rows, matching within one field.
        QRegularExpression withinField;
        // A pattern without a character set: its folded parts between the stars.
        QVector<QString> parts;
        bool wildcard = false;
        bool matchesEmpty = false;

        bool matches(const QString& text) const;
        static SearchPattern fromText(const QString& text);
    };

    // The ranks of every row under each text role, kept for each role
    // once made, so that going back to an earlier sort key sorts at once.
    // Rows added or changed since wait unranked (-1) with their texts
    // kept, and take their places among the ranked ones at the next sort;
    // rows announced changed while another role sorts are checked then.
    struct Ranks
    {
        QVector<QString> keys;
        QVector<int> ofRow;
        int unranked = 0;
        // Rows announced changed while another role sorted.
        QVector<char> suspect;
        bool anySuspect = false;
        bool stale = true;
    };

    // Products are scattered in memory; the filter and the sort over a
    // large library run over compact copies instead: the case-folded texts
    // of every library row, and the rank of every row under each sort role.
    // A change of the library marks them stale; until they are rebuilt, rows
    // are read from the products themselves.
    void markLibraryChanged();
    void onSourceDataChanged(const QModelIndex& first, const QModelIndex& last, const QVector<int>& roles);
    void onSourceAboutToBeReset();
    void onSourceReset();
    void onSourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void onSourceRowsRemoved(const QModelIndex& parent, int first, int last);
    void onSourceRowsInserted(const QModelIndex& parent, int first, int last);
    void onSourceLayoutAboutToBeChanged();
    void onSourceLayoutChanged();
    void rebuildSearchIndex();
    void appendRowTexts(int row);
    // The index made, or checked for the rows announced changed.
    void ensureSearchIndex();
    void rebuildMatches();
    // Marks the rows whose folded texts hold a hit; nextHit gives the
    // position of the first hit from a position on, -1 for none.
    void markRowsHit(const std::function<int(int)>& nextHit);
    void rebuildRanks(int role);
    // The row loses its rank when its sort text is no longer the one ranked.
    void recheckRank(Ranks& ranks, int role, int row) const;
    void settleRanks(int role);
    // The ranks of a text role; null for other roles.
    Ranks* ranksOf(int role);
    const Ranks* ranksOf(int role) const;
    // Some copy (the search index, ranks) is up to date with the library.
    bool anyCopyValid() const;
    bool rowMatchesSearch(int sourceRow) const;
    // The copies were made for exactly the library's current products.
    bool sameRowsAsCopied() const;
    void copyRows();
    static bool isTextRole(int role);

    // Whether a library row passes the filter kind (and has files), and
    // the search.
    bool passesKind(int sourceRow) const;
    bool passes(int sourceRow);
    // The kind's verdict per library row, made for all rows when asked for
    // after a change of the kind or the rows.
    void rebuildKinds();
    // The sort's order of two library rows: ties keep the library's order.
    bool sortsBefore(int left, int right) const;
    // Every library row in the sort order, and the rows that pass from it.
    void rebuildOrder();
    // Places library rows not in the order at their places in it.
    void placeInOrder(QVector<int> rows);
    QVector<int> passingRows();
    // The rows of the order marked shown, per library row.
    QVector<int> rowsShown(const QVector<char>& shown) const;
    void mapViewRows();
    // Who changed the rows shown: the user (a search text, a filter kind, a
    // collection), or the library (its rows, a product's texts or state).
    enum class RowsChange
    {
        ByTheUser,
        ByTheLibrary,
    };
    // Makes the given rows the view's, announced as the class comment says;
    // persistent indexes follow their products.
    void showRows(const QVector<int>& rows, RowsChange change = RowsChange::ByTheLibrary);
    // The rows made the view's in one layout change, inside which the
    // persistent indexes follow their products.
    void layOutRows(const QVector<int>& rows, QVector<int> newViewRowOf, QAbstractItemModel::LayoutChangeHint hint);
    // Persistent indexes move to the rows of their products (the view rows
    // before given), or become invalid.
    void followPersistentIndexes(const QVector<int>& before);
    // Ends a reset: the filter kinds, the order and the rows shown made anew.
    void endResetWithRowsAnew();
    void refilter();
    // A refilter the user asked for: a new search text, kind or collection.
    void refilterForTheUser();
    // Sorts the rows shown anew, announced as a new layout.
    void resort();
    void sortBy(int role, Qt::SortOrder order);
    void setSelectedOfFiltered(bool selected);
    // The collection filter goes and the kind returns to ALL.
    void dropFilteredCollection();
    void connectFilteredCollection();

    QPointer<const CustomCollectionsModel> m_collections;
    // The role sorted by and its order; no sort column shows the library's
    // order (the role stays for a later order).
    int m_sortColumn = 0;
    int m_role = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    // Every library row in the sort order; the view rows' library rows; the
    // view row of each library row, -1 for those not shown.
    QVector<int> m_sorted;
    QVector<int> m_rows;
    QVector<int> m_viewRowOf;
    // Per library row: passes the filter kind (valid unless stale).
    QVector<char> m_kinds;
    bool m_kindsStale = true;
    QPointer<OnlineLibrary> m_library;
    QByteArray m_sortRole;
    QString m_filterString;
    SearchPattern m_search;
    // The folded texts of all rows, fields separated by a character no text
    // holds, with each field's start and end (three per row). Removed rows
    // leave their texts behind (counted), rows added at the end append.
    QString m_foldedTexts;
    QVector<int> m_fieldStarts;
    QVector<int> m_fieldEnds;
    // The texts the index was made of, to check a row announced changed.
    QVector<QString> m_fieldTexts;
    int m_garbage = 0;
    bool m_searchIndexStale = true;
    // Rows announced with changed texts, checked at the next search.
    QVector<char> m_textChanged;
    bool m_anyTextChanged = false;
    // Per library row: the search text matches it (valid while the index is).
    QVector<bool> m_matches;
    static constexpr int RankedRoles = 4;
    Ranks m_ranks[RankedRoles];
    QVector<const LibraryItem*> m_copiedRows;
    bool m_isAllFilteredSelected = false;
    bool m_isAnyFilteredSelected = false;
    LibraryFilterType::EnFilterType m_filter = LibraryFilterType::ALL;
    QPointer<const Collection> m_collection;
    // Kept to find the collection again when the collections model is
    // refilled with new records of the same collections.
    QString m_collectionId;
    // Set while a selection action writes its rows: each write would
    // otherwise summarise the whole view again.
    bool m_bulkSelection = false;
    // Set when the rows shown were announced as a new layout of other rows.
    bool m_laidOutAnew = false;
    int m_rowsAfterLayoutChange = -1;
};
