#pragma once

#include "libraryfiltertype.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QString>
#include <QVector>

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
class LibrarySortFilterModel final : public QSortFilterProxyModel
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
    QHash<int, QByteArray> roleNames() const override;
    void setSourceModel(QAbstractItemModel* model) override;

    QByteArray sortRole() const { return m_sortRole; }
    // One of the keys "purchasedNewest", "purchasedOldest", "titleAZ",
    // "titleZA", "publisherAZ", "publisherZA", "ruleSystemAZ", "ruleSystemZA",
    // "reverseInitialIndex"; the empty key shows the library's order; any
    // other text sorts by the role of that name in the current order.
    void setSortRole(const QByteArray& key);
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

    // Whether the search text matches a text as the filter matches it: the
    // text anywhere, in any letter case, "?" for any one character, "*" for
    // any characters and "[...]" for a set.
    static bool searchMatches(const QString& searchText, const QString& text);

public slots:
    void updateFilteredSelected();

signals:
    void isAllFilteredSelectedChanged();
    void isAnyFilteredSelectedChanged();
    void filterStringChanged();
    void customCollectionFilterChanged();
    void filterTypeChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& sourceLeft, const QModelIndex& sourceRight) const override;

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
        bool wildcard = false;

        bool matches(const QString& text) const;
        static SearchPattern fromText(const QString& text);
    };

    // The ranks of every row under each text role, kept for each role
    // once made, so that going back to an earlier sort key sorts at once.
    struct Ranks
    {
        QVector<int> ofRow;
        bool stale = true;
    };

    // Products are scattered in memory; the filter and the sort over a
    // large library run over compact copies instead: the case-folded texts
    // of every library row, and the rank of every row under each sort role.
    // A change of the library marks them stale; until they are rebuilt, rows
    // are read from the products themselves.
    void markLibraryChanged();
    void onSourceDataChanged(const QModelIndex& first, const QModelIndex& last, const QVector<int>& roles);
    void onSourceReset();
    void rebuildSearchIndex();
    void rebuildMatches();
    void rebuildRanks(int role);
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

    void sortBy(int role, Qt::SortOrder order);
    void setSelectedOfFiltered(bool selected);
    // The collection filter goes and the kind returns to ALL.
    void dropFilteredCollection();
    void connectFilteredCollection();

    QPointer<const CustomCollectionsModel> m_collections;
    QPointer<OnlineLibrary> m_library;
    QByteArray m_sortRole;
    QString m_filterString;
    SearchPattern m_search;
    // The folded texts of all rows, fields separated by a character no text
    // holds, with each field's start (three per row, and the end).
    QString m_foldedTexts;
    QVector<int> m_fieldStarts;
    bool m_searchIndexStale = true;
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
};
