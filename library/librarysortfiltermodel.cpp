#include "librarysortfiltermodel.h"

#include "collection.h"
#include "customcollectionsmodel.h"
#include "itemfilesmodel.h"
#include "libraryitem.h"
#include "onlinelibrary.h"

#include <QQmlEngine>
#include <QSignalBlocker>
#include <QStringMatcher>

#include <algorithm>
#include <numeric>

namespace {

struct SortKey
{
    const char* key;
    int role;
    Qt::SortOrder order;
};

const SortKey SortKeys[] = {
    {"purchasedNewest", OnlineLibrary::DatePurchasedRole, Qt::DescendingOrder},
    {"purchasedOldest", OnlineLibrary::DatePurchasedRole, Qt::AscendingOrder},
    {"titleAZ", OnlineLibrary::TitleRole, Qt::AscendingOrder},
    {"titleZA", OnlineLibrary::TitleRole, Qt::DescendingOrder},
    {"publisherAZ", OnlineLibrary::PublisherRole, Qt::AscendingOrder},
    {"publisherZA", OnlineLibrary::PublisherRole, Qt::DescendingOrder},
    {"ruleSystemAZ", OnlineLibrary::RuleSystemRole, Qt::AscendingOrder},
    {"ruleSystemZA", OnlineLibrary::RuleSystemRole, Qt::DescendingOrder},
    {"reverseInitialIndex", Qt::InitialSortOrderRole, Qt::DescendingOrder},
};

// A product's text of a text role the proxy sorts by; null for other roles.
const QString* sortText(const LibraryItem& item, int role, QString& holder)
{
    switch (role) {
    case OnlineLibrary::TitleRole:
        holder = item.shownTitle();
        return &holder;
    case OnlineLibrary::PublisherRole:
        holder = item.shownPublisher();
        return &holder;
    case OnlineLibrary::RuleSystemRole:
        holder = item.shownRuleSystem();
        return &holder;
    case OnlineLibrary::DatePurchasedRole:
        holder = item.datePurchased();
        return &holder;
    default:
        return nullptr;
    }
}

// The wildcard pattern as a regular expression that matches anywhere: "*"
// any characters, "?" any one, "[...]" a set (a "[" without its "]" stands
// for itself); everything else stands for itself, "/" included.
QString wildcardToExpression(const QString& text)
{
    QString expression;
    expression.reserve(text.size() * 2);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('*')) {
            expression += QLatin1String(".*");
        } else if (c == QLatin1Char('?')) {
            expression += QLatin1Char('.');
        } else if (c == QLatin1Char('[')) {
            // A "]" right after the opening (or after "^"/"!") belongs to the set.
            int end = i + 1;
            if (end < text.size() && (text.at(end) == QLatin1Char('^') || text.at(end) == QLatin1Char('!')))
                ++end;
            if (end < text.size() && text.at(end) == QLatin1Char(']'))
                ++end;
            end = text.indexOf(QLatin1Char(']'), end);
            if (end < 0) {
                expression += QLatin1String("\\[");
                continue;
            }
            expression += QLatin1Char('[');
            int j = i + 1;
            if (text.at(j) == QLatin1Char('^') || text.at(j) == QLatin1Char('!')) {
                expression += QLatin1Char('^');
                ++j;
            }
            for (; j < end; ++j) {
                const QChar member = text.at(j);
                if (member == QLatin1Char('\\') || member == QLatin1Char('[') || member == QLatin1Char(']'))
                    expression += QLatin1Char('\\');
                expression += member;
            }
            expression += QLatin1Char(']');
            i = end;
        } else {
            expression += QRegularExpression::escape(QString(c));
        }
    }
    return expression;
}

// Above this many rows coming or going, a new search text lays the view out
// anew instead of moving rows one run at a time.
constexpr int ManyChangedRows = 256;

// Separates the fields in the folded texts; no search text holds it.
constexpr QChar FieldEnd(0);

// Case-folded one code unit at a time, as case-insensitive comparisons fold:
// the length stays, so positions match the original text.
void appendFolded(QString& into, const QString& text)
{
    const int at = into.size();
    into.resize(at + text.size());
    QChar* out = into.data() + at;
    for (const QChar c : text)
        *out++ = QChar(QChar::toCaseFolded(c.unicode()));
}

} // namespace

void LibraryFilterType::declareQML()
{
    qmlRegisterType<LibraryFilterType>("LibraryFilterType", 1, 0, "LibraryFilter");
}

bool LibrarySortFilterModel::SearchPattern::matches(const QString& text) const
{
    if (!wildcard)
        return text.contains(plain, Qt::CaseInsensitive);
    return pattern.match(text).hasMatch();
}

LibrarySortFilterModel::SearchPattern LibrarySortFilterModel::SearchPattern::fromText(const QString& text)
{
    SearchPattern search;
    search.wildcard = text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'))
                      || text.contains(QLatin1Char('['));
    if (!search.wildcard) {
        search.plain = text;
        return search;
    }
    search.pattern = QRegularExpression(wildcardToExpression(text), QRegularExpression::CaseInsensitiveOption
                                                                        | QRegularExpression::DotMatchesEverythingOption);
    search.pattern.optimize();
    return search;
}

bool LibrarySortFilterModel::searchMatches(const QString& searchText, const QString& text)
{
    return searchText.isEmpty() || SearchPattern::fromText(searchText).matches(text);
}

LibrarySortFilterModel::LibrarySortFilterModel(const CustomCollectionsModel* collections)
    : QSortFilterProxyModel(nullptr), m_collections(collections)
{
    connect(this, &LibrarySortFilterModel::filterStringChanged, this, &LibrarySortFilterModel::updateFilteredSelected);
    if (collections) {
        connect(collections, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                &LibrarySortFilterModel::onCustomCollectionsRowsAboutToBeRemoved);
        connect(collections, &QAbstractItemModel::modelReset, this,
                &LibrarySortFilterModel::onCustomCollectionsModelReset);
    }
    sortBy(OnlineLibrary::DatePurchasedRole, Qt::DescendingOrder);
}

LibrarySortFilterModel::~LibrarySortFilterModel() = default;

QModelIndex LibrarySortFilterModel::index(int row, int column, const QModelIndex& parent) const
{
    return QSortFilterProxyModel::index(row, column, parent);
}

QHash<int, QByteArray> LibrarySortFilterModel::roleNames() const
{
    const QAbstractItemModel* source = sourceModel();
    return source ? source->roleNames() : QHash<int, QByteArray>();
}

void LibrarySortFilterModel::setSourceModel(QAbstractItemModel* model)
{
    if (m_library)
        disconnect(m_library, nullptr, this, nullptr);
    m_library = qobject_cast<OnlineLibrary*>(model);
    markLibraryChanged();
    // Connected before the base class connects its own reactions, so that
    // the copies are stale, or rebuilt, before it filters and sorts again.
    if (m_library) {
        const auto changed = [this] { markLibraryChanged(); };
        connect(m_library, &QAbstractItemModel::modelReset, this, &LibrarySortFilterModel::onSourceReset);
        connect(m_library, &QAbstractItemModel::dataChanged, this, &LibrarySortFilterModel::onSourceDataChanged);
        connect(m_library, &QAbstractItemModel::rowsAboutToBeInserted, this, changed);
        connect(m_library, &QAbstractItemModel::rowsInserted, this, changed);
        connect(m_library, &QAbstractItemModel::rowsAboutToBeRemoved, this, changed);
        connect(m_library, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(m_library, &QAbstractItemModel::rowsMoved, this, changed);
        connect(m_library, &QAbstractItemModel::layoutChanged, this, changed);
    }
    QSortFilterProxyModel::setSourceModel(model);
    if (m_library) {
        connect(m_library, &OnlineLibrary::selectedForSyncMayUpdated, this,
                &LibrarySortFilterModel::updateFilteredSelected);
    }
}

void LibrarySortFilterModel::setSortRole(const QByteArray& key)
{
    m_sortRole = key;
    if (key.isEmpty()) {
        QSortFilterProxyModel::sort(-1, sortOrder());
        return;
    }
    for (const SortKey& known : SortKeys) {
        if (key == known.key) {
            sortBy(known.role, known.order);
            return;
        }
    }
    sortBy(roleNames().key(key, -1), sortOrder());
}

void LibrarySortFilterModel::setSortOrder(Qt::SortOrder order)
{
    QSortFilterProxyModel::sort(0, order);
}

bool LibrarySortFilterModel::isTextRole(int role)
{
    return role == OnlineLibrary::TitleRole || role == OnlineLibrary::PublisherRole
           || role == OnlineLibrary::RuleSystemRole || role == OnlineLibrary::DatePurchasedRole;
}

void LibrarySortFilterModel::markLibraryChanged()
{
    m_searchIndexStale = true;
    for (Ranks& ranks : m_ranks)
        ranks.stale = true;
}

LibrarySortFilterModel::Ranks* LibrarySortFilterModel::ranksOf(int role)
{
    return const_cast<Ranks*>(static_cast<const LibrarySortFilterModel*>(this)->ranksOf(role));
}

const LibrarySortFilterModel::Ranks* LibrarySortFilterModel::ranksOf(int role) const
{
    switch (role) {
    case OnlineLibrary::TitleRole:
        return &m_ranks[0];
    case OnlineLibrary::PublisherRole:
        return &m_ranks[1];
    case OnlineLibrary::RuleSystemRole:
        return &m_ranks[2];
    case OnlineLibrary::DatePurchasedRole:
        return &m_ranks[3];
    default:
        return nullptr;
    }
}

bool LibrarySortFilterModel::anyCopyValid() const
{
    return !m_searchIndexStale
           || std::any_of(std::begin(m_ranks), std::end(m_ranks), [](const Ranks& ranks) { return !ranks.stale; });
}

void LibrarySortFilterModel::onSourceDataChanged(const QModelIndex& first, const QModelIndex& last,
                                                 const QVector<int>& roles)
{
    Q_UNUSED(first)
    Q_UNUSED(last)
    const auto touches = [&roles](int role) { return roles.isEmpty() || roles.contains(role); };
    if (touches(OnlineLibrary::TitleRole) || touches(OnlineLibrary::PublisherRole)
        || touches(OnlineLibrary::RuleSystemRole))
        m_searchIndexStale = true;
    for (const int role : {OnlineLibrary::TitleRole, OnlineLibrary::PublisherRole, OnlineLibrary::RuleSystemRole,
                           OnlineLibrary::DatePurchasedRole}) {
        if (touches(role))
            ranksOf(role)->stale = true;
    }
}

void LibrarySortFilterModel::onSourceReset()
{
    // A reset may bring back the same products in the same rows: the
    // copies still hold then.
    if (!sameRowsAsCopied())
        markLibraryChanged();
    // The ranks are made anew for the sort role only, as they were before
    // ranks were kept per role; the others wait until a sort asks for them.
    for (Ranks& ranks : m_ranks)
        ranks.stale = true;
    // The base class sorts and filters every row right after this.
    const int role = QSortFilterProxyModel::sortRole();
    if (sortColumn() >= 0 && isTextRole(role))
        rebuildRanks(role);
    if (!m_filterString.isEmpty())
        rebuildMatches();
}

bool LibrarySortFilterModel::sameRowsAsCopied() const
{
    const int rows = m_library ? m_library->rowCount() : 0;
    if (rows != m_copiedRows.size())
        return false;
    for (int row = 0; row < rows; ++row) {
        if (m_library->libraryItem(row) != m_copiedRows.at(row))
            return false;
    }
    return true;
}

void LibrarySortFilterModel::copyRows()
{
    const int rows = m_library ? m_library->rowCount() : 0;
    m_copiedRows.resize(rows);
    for (int row = 0; row < rows; ++row)
        m_copiedRows[row] = m_library->libraryItem(row);
}

void LibrarySortFilterModel::rebuildSearchIndex()
{
    m_foldedTexts.clear();
    m_fieldStarts.clear();
    const int rows = m_library ? m_library->rowCount() : 0;
    m_fieldStarts.reserve(rows * 3 + 1);
    for (int row = 0; row < rows; ++row) {
        const LibraryItem* item = m_library->libraryItem(row);
        for (const QString& text : {item->shownTitle(), item->shownPublisher(), item->shownRuleSystem()}) {
            m_fieldStarts.append(m_foldedTexts.size());
            appendFolded(m_foldedTexts, text);
            m_foldedTexts.append(FieldEnd);
        }
    }
    m_fieldStarts.append(m_foldedTexts.size());
    if (!anyCopyValid())
        copyRows();
    m_searchIndexStale = false;
}

void LibrarySortFilterModel::rebuildMatches()
{
    if (m_searchIndexStale)
        rebuildSearchIndex();
    const int rows = (m_fieldStarts.size() - 1) / 3;
    m_matches.fill(false, rows);
    if (m_search.wildcard) {
        for (int row = 0; row < rows; ++row) {
            for (int field = row * 3; field < row * 3 + 3 && !m_matches.at(row); ++field) {
                const int start = m_fieldStarts.at(field);
                const QStringRef text(&m_foldedTexts, start, m_fieldStarts.at(field + 1) - start - 1);
                m_matches[row] = m_search.pattern.match(text).hasMatch();
            }
        }
        return;
    }
    // One pass over all texts; a hit marks its row, and the search goes on
    // at the next row.
    QString needle;
    appendFolded(needle, m_search.plain);
    const QStringMatcher matcher(needle, Qt::CaseSensitive);
    int from = 0;
    for (;;) {
        const int at = matcher.indexIn(m_foldedTexts, from);
        if (at < 0)
            break;
        const int field = int(std::upper_bound(m_fieldStarts.cbegin(), m_fieldStarts.cend(), at)
                              - m_fieldStarts.cbegin())
                          - 1;
        const int row = field / 3;
        m_matches[row] = true;
        from = m_fieldStarts.at(row * 3 + 3);
    }
}

bool LibrarySortFilterModel::rowMatchesSearch(int sourceRow) const
{
    if (!m_searchIndexStale && sourceRow < m_matches.size())
        return m_matches.at(sourceRow);
    const LibraryItem* item = m_library->libraryItem(sourceRow);
    return item
           && (m_search.matches(item->shownTitle()) || m_search.matches(item->shownPublisher())
               || m_search.matches(item->shownRuleSystem()));
}

void LibrarySortFilterModel::rebuildRanks(int role)
{
    const int rows = m_library ? m_library->rowCount() : 0;
    QVector<QString> keys(rows);
    for (int row = 0; row < rows; ++row) {
        QString holder;
        keys[row] = *sortText(*m_library->libraryItem(row), role, holder);
    }
    std::vector<int> order(static_cast<size_t>(rows));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&keys](int a, int b) { return QString::compare(keys.at(a), keys.at(b), Qt::CaseSensitive) < 0; });
    // Equal texts share their rank, so that ties keep the library's order in
    // either direction.
    Ranks& ranks = *ranksOf(role);
    ranks.ofRow.resize(rows);
    int rank = 0;
    for (int i = 0; i < rows; ++i) {
        if (i > 0 && keys.at(order[size_t(i)]) != keys.at(order[size_t(i - 1)]))
            ++rank;
        ranks.ofRow[order[size_t(i)]] = rank;
    }
    if (!anyCopyValid())
        copyRows();
    ranks.stale = false;
}

void LibrarySortFilterModel::sortBy(int role, Qt::SortOrder order)
{
    if (isTextRole(role) && ranksOf(role)->stale)
        rebuildRanks(role);
    if (QSortFilterProxyModel::sortRole() == role) {
        QSortFilterProxyModel::sort(0, order);
        return;
    }
    // The base class sorts at each step that changes the role or the order,
    // and announces each as a layout change on which the views rebind every
    // delegate. So: back to the library's order (cheap), then the role,
    // unannounced; then the one sort by the new role, which announces the
    // rows' new order.
    {
        const QSignalBlocker quiet(this);
        QSortFilterProxyModel::sort(-1, order);
        QSortFilterProxyModel::setSortRole(role);
    }
    QSortFilterProxyModel::sort(0, order);
}

void LibrarySortFilterModel::setFilterString(const QString& text)
{
    m_filterString = text;
    const QVector<bool> before = m_matches;
    const bool allBefore = m_search.plain.isEmpty() && !m_search.wildcard;
    m_search = SearchPattern::fromText(text);
    if (!text.isEmpty())
        rebuildMatches();
    // The base class removes and inserts rows one run at a time, each run
    // costing a pass over the view: many scattered changes cost far less
    // as one new layout (the sort then compares ranks).
    int changes = 0;
    const int rows = m_library ? m_library->rowCount() : 0;
    if (m_searchIndexStale || rows != m_matches.size()) {
        changes = rows;
    } else {
        for (int row = 0; row < rows; ++row) {
            const bool was = allBefore || (row < before.size() && before.at(row));
            const bool is = text.isEmpty() || m_matches.at(row);
            changes += was != is ? 1 : 0;
        }
    }
    if (changes > ManyChangedRows) {
        // The new layout sorts every row in view again: by ranks, also when
        // a change of the library (a refresh adding products) left them
        // stale, rather than by the products' own texts.
        const int role = QSortFilterProxyModel::sortRole();
        if (sortColumn() >= 0 && isTextRole(role) && ranksOf(role)->stale)
            rebuildRanks(role);
        invalidate();
    } else {
        invalidateFilter();
    }
    emit filterStringChanged();
}

void LibrarySortFilterModel::setIsAllFilteredSelected(bool selected)
{
    if (selected == m_isAllFilteredSelected)
        return;
    m_isAllFilteredSelected = selected;
    emit isAllFilteredSelectedChanged();
}

void LibrarySortFilterModel::setIsAnyFilteredSelected(bool selected)
{
    if (selected == m_isAnyFilteredSelected)
        return;
    m_isAnyFilteredSelected = selected;
    emit isAnyFilteredSelectedChanged();
}

void LibrarySortFilterModel::setFilter(LibraryFilterType::EnFilterType kind)
{
    if (kind == m_filter)
        return;
    m_filter = kind;
    if (kind == LibraryFilterType::CUSTOM_COLLECTION)
        connectFilteredCollection();
    else
        setCustomCollectionFilter(static_cast<const Collection*>(nullptr));
    invalidateFilter();
    emit filterTypeChanged();
}

void LibrarySortFilterModel::setCustomCollectionFilter(QObject* collection)
{
    setCustomCollectionFilter(static_cast<const Collection*>(qobject_cast<Collection*>(collection)));
}

const Collection* LibrarySortFilterModel::customCollectionFilter() const
{
    return m_collection.data();
}

void LibrarySortFilterModel::setCustomCollectionFilter(const Collection* collection)
{
    if (collection == m_collection.data())
        return;
    if (m_collection)
        disconnect(m_collection, nullptr, this, nullptr);
    m_collection = collection;
    m_collectionId = collection ? collection->id() : QString();
    if (m_filter == LibraryFilterType::CUSTOM_COLLECTION) {
        connectFilteredCollection();
        invalidateFilter();
    }
    emit customCollectionFilterChanged();
}

void LibrarySortFilterModel::connectFilteredCollection()
{
    if (m_collection) {
        connect(m_collection, &Collection::productsCountChanged, this,
                &LibrarySortFilterModel::onCollectionProductsChanged, Qt::UniqueConnection);
    }
}

void LibrarySortFilterModel::onCollectionProductsChanged()
{
    invalidateFilter();
}

void LibrarySortFilterModel::onCustomCollectionsRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    Q_UNUSED(parent)
    if (!m_collection || !m_collections)
        return;
    for (int row = first; row <= last; ++row) {
        if (m_collections->collectionAt(row) == m_collection.data()) {
            dropFilteredCollection();
            return;
        }
    }
}

void LibrarySortFilterModel::onCustomCollectionsModelReset()
{
    if (!m_collections || (!m_collection && m_collectionId.isEmpty()))
        return;
    // A refilled model lists new records of the same collections: the
    // filter follows its collection by id.
    const Collection* listed = m_collections->collectionById(m_collectionId);
    if (listed == m_collection.data())
        return;
    if (listed)
        setCustomCollectionFilter(listed);
    else
        dropFilteredCollection();
}

void LibrarySortFilterModel::dropFilteredCollection()
{
    const bool kindChanges = m_filter != LibraryFilterType::ALL;
    m_filter = LibraryFilterType::ALL; // before, so that dropping the collection filters once
    setCustomCollectionFilter(static_cast<const Collection*>(nullptr));
    if (!kindChanges)
        return;
    invalidateFilter();
    emit filterTypeChanged();
}

void LibrarySortFilterModel::updateFilteredSelected()
{
    if (m_bulkSelection || !m_library)
        return;
    bool all = true;
    bool any = false;
    const int rows = rowCount();
    const int selected = m_library->selectedCount();
    if (rows == m_library->rowCount()) {
        // Every product is in view: the library keeps the count.
        setIsAllFilteredSelected(selected == rows);
        setIsAnyFilteredSelected(selected > 0);
        return;
    }
    if (selected == 0 || selected == m_library->rowCount()) {
        // None or every product selected: so are those in view, which need
        // no pass (after every search keystroke).
        setIsAllFilteredSelected(selected > 0 || rows == 0);
        setIsAnyFilteredSelected(selected > 0 && rows > 0);
        return;
    }
    for (int row = 0; row < rows && (all || !any); ++row) {
        const LibraryItem* item = m_library->libraryItem(mapToSource(index(row, 0)).row());
        const bool selected = item && item->selectedForSync();
        all = all && selected;
        any = any || selected;
    }
    setIsAllFilteredSelected(all);
    setIsAnyFilteredSelected(any);
}

void LibrarySortFilterModel::selectFiltered()
{
    setSelectedOfFiltered(true);
}

void LibrarySortFilterModel::unselectFiltered()
{
    setSelectedOfFiltered(false);
}

void LibrarySortFilterModel::setSelectedOfFiltered(bool selected)
{
    if (!m_library)
        return;
    // The library rows first: a write may move or hide its row (a sort or
    // filter that reads the selection). One write of them all: a change
    // announced per row would filter, sort and summarise once per row.
    const int rows = rowCount();
    QList<int> targets;
    targets.reserve(rows);
    for (int row = 0; row < rows; ++row)
        targets.append(mapToSource(index(row, 0)).row());
    m_bulkSelection = true;
    m_library->setSelectedForSync(targets, selected);
    m_bulkSelection = false;

    updateFilteredSelected();
    // No new layout of the whole view: the library announced the rows it
    // changed, and the proxy has filtered and sorted those again already.
    // Also for an empty view, where the summary says "all" of nothing.
    setIsAllFilteredSelected(selected);
}

int LibrarySortFilterModel::filesCount(int row) const
{
    return m_library ? m_library->filesCount(rowToSource(row)) : 0;
}

void LibrarySortFilterModel::deleteRows(QList<int> rows)
{
    Q_UNUSED(rows)
}

QVariant LibrarySortFilterModel::get(int row, const QByteArray& role) const
{
    return data(index(row, 0), roleNames().key(role, -1));
}

int LibrarySortFilterModel::indexByLibraryItem(LibraryItem* item) const
{
    if (!m_library)
        return -1;
    const int sourceRow = m_library->indexByLibraryItem(item);
    if (sourceRow < 0)
        return -1;
    return mapFromSource(m_library->index(sourceRow)).row();
}

int LibrarySortFilterModel::rowToSource(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    return mapToSource(index(row, 0)).row();
}

int LibrarySortFilterModel::size() const
{
    return rowCount();
}

bool LibrarySortFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    Q_UNUSED(sourceParent)
    if (!m_library)
        return false;
    if (!m_filterString.isEmpty() && !rowMatchesSearch(sourceRow))
        return false;
    const LibraryItem* item = m_library->libraryItem(sourceRow);
    if (!item)
        return false;
    const ItemFilesModel* files = item->filesModel();
    switch (m_filter) {
    case LibraryFilterType::DOWNLOADED:
        if (!files->anyFileDownloaded())
            return false;
        break;
    case LibraryFilterType::NOT_DOWNLOADED:
        if (!files->anyFileNotDownloaded())
            return false;
        break;
    case LibraryFilterType::UPDATE_AVAILABLE:
        if (!files->anyFileUpdateAvailable())
            return false;
        break;
    case LibraryFilterType::CUSTOM_COLLECTION:
        if (!m_library->hasProductInCollection(sourceRow, m_collection.data()))
            return false;
        break;
    case LibraryFilterType::ALL:
        break;
    }
    return files->count() > 0;
}

bool LibrarySortFilterModel::lessThan(const QModelIndex& sourceLeft, const QModelIndex& sourceRight) const
{
    // Equal values keep the library's order in either direction (the
    // descending sort asks with the sides swapped).
    const auto tie = [this, &sourceLeft, &sourceRight] {
        return sortOrder() == Qt::AscendingOrder ? sourceLeft.row() < sourceRight.row()
                                                 : sourceLeft.row() > sourceRight.row();
    };
    const int role = QSortFilterProxyModel::sortRole();
    if (role == Qt::InitialSortOrderRole)
        return sourceLeft.row() < sourceRight.row();
    const Ranks* ranks = ranksOf(role);
    if (ranks && !ranks->stale && sourceLeft.row() < ranks->ofRow.size() && sourceRight.row() < ranks->ofRow.size()) {
        const int left = ranks->ofRow.at(sourceLeft.row());
        const int right = ranks->ofRow.at(sourceRight.row());
        return left != right ? left < right : tie();
    }

    // The product's own texts, compared as the base comparison compares
    // them (by code values, case-sensitively), without a variant per side.
    const LibraryItem* left = m_library ? m_library->libraryItem(sourceLeft.row()) : nullptr;
    const LibraryItem* right = m_library ? m_library->libraryItem(sourceRight.row()) : nullptr;
    QString leftHolder;
    QString rightHolder;
    const QString* leftText = left ? sortText(*left, role, leftHolder) : nullptr;
    const QString* rightText = right ? sortText(*right, role, rightHolder) : nullptr;
    if (leftText && rightText) {
        const int order = QString::compare(*leftText, *rightText, Qt::CaseSensitive);
        return order != 0 ? order < 0 : tie();
    }
    if (QSortFilterProxyModel::lessThan(sourceLeft, sourceRight))
        return true;
    if (QSortFilterProxyModel::lessThan(sourceRight, sourceLeft))
        return false;
    return tie();
}
