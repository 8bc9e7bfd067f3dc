/*
 * Lists the products of an OnlineLibrary that pass a kind filter (downloaded, not downloaded,
 * update available, a custom collection or all) and a search text, in the order of a sort key.
 * Three vectors hold the state: m_sorted has every library row in sort order, m_rows the shown
 * library rows in view order, and m_viewRowOf maps each library row to its view row or -1. Behind
 * them sit caches built from the library rows: a search index of each product's three case-folded
 * texts with per-row matches, ranks for each of the four text roles, and per-row kind flags.
 * Library signals update these caches in place where they can and otherwise mark them stale, so
 * the next use rebuilds them. showRows compares the new shown rows with the old ones and announces
 * the difference either as runs of removed and inserted rows or as a new layout.
 */
#include "librarysortfiltermodel.h"

#include "collection.h"
#include "customcollectionsmodel.h"
#include "itemfilesmodel.h"
#include "libraryitem.h"
#include "onlinelibrary.h"

#include <QQmlEngine>
#include <QStringMatcher>

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <utility>
#include <numeric>

namespace {

// One named sort that setSortRole offers: the key text, the library role it sorts by, and the
// direction.
struct SortKey
{
    const char* key;
    int role;
    Qt::SortOrder order;
};

// setSortRole looks keys up here. "reverseInitialIndex" is the library's own order backwards,
// because rebuildOrder reverses the row numbers for InitialSortOrderRole when the order is
// descending.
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
    // The text is copied into holder, so the returned pointer stays valid only as long as the
    // caller's holder does. Names are the shown (fully decoded) forms, and the purchase date is
    // sorted as its stored text.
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
    // Callers fall back on this null: sortsBefore reads the role's value through the library's
    // data() instead.
    default:
        return nullptr;
    }
}

// Separates the fields in the folded texts; no search text holds it.
constexpr QChar FieldEnd(0);

// The wildcard pattern as a regular expression that matches anywhere: "*"
// any characters, "?" any one, "[...]" a set (a "[" without its "]" stands
// for itself); everything else stands for itself, "/" included. Within one
// field, no character the pattern stands for is a field end, so that a match
// in the folded texts of all rows never runs from one field into the next.
QString wildcardToExpression(const QString& text, bool withinField)
{
    // The field end as an escape for the pattern; FieldEnd is code 0, so this gives "\x{0}".
    const QString fieldEnd = QStringLiteral("\\x{%1}").arg(FieldEnd.unicode(), 0, 16);
    // Within a field, "any character" excludes the field end. Otherwise it is ".", which
    // DotMatchesEverythingOption (set in fromText) lets match line breaks too.
    const QString anyOne = withinField ? QStringLiteral("[^%1]").arg(fieldEnd) : QStringLiteral(".");
    QString expression;
    expression.reserve(text.size() * 2);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('*')) {
            // For example, "a*b" within a field becomes "a[^\x{0}]*b".
            expression += anyOne + QLatin1Char('*');
        } else if (c == QLatin1Char('?')) {
            expression += anyOne;
        } else if (c == QLatin1Char('[')) {
            // A "]" right after the opening (or after "^"/"!") belongs to the set.
            int end = i + 1;
            // The search for the closing "]" starts after an optional negation sign and an
            // optional leading "]". So "[]a]" is a set of "]" and "a", and "[!]x]" excludes "]"
            // and "x".
            if (end < text.size() && (text.at(end) == QLatin1Char('^') || text.at(end) == QLatin1Char('!')))
                ++end;
            if (end < text.size() && text.at(end) == QLatin1Char(']'))
                ++end;
            end = text.indexOf(QLatin1Char(']'), end);
            // With no closing bracket, the "[" becomes a literal, and the characters after it are
            // read as ordinary pattern characters.
            if (end < 0) {
                expression += QLatin1String("\\[");
                continue;
            }
            expression += QLatin1Char('[');
            int j = i + 1;
            // j is always inside the text here, because a closing "]" was found after i. Both "^"
            // and "!" negate the set.
            const bool negated = text.at(j) == QLatin1Char('^') || text.at(j) == QLatin1Char('!');
            if (negated) {
                expression += QLatin1Char('^');
                ++j;
            }
            for (; j < end; ++j) {
                const QChar member = text.at(j);
                // Only the backslash and the brackets are escaped inside the set; "-" passes
                // through, so "[a-z]" stays a range.
                if (member == QLatin1Char('\\') || member == QLatin1Char('[') || member == QLatin1Char(']'))
                    expression += QLatin1Char('\\');
                expression += member;
            }
            // A negated set within a field also excludes the field end: "[!a]" becomes
            // "[^a\x{0}]".
            if (negated && withinField)
                expression += fieldEnd;
            expression += QLatin1Char(']');
            // i now points at the "]", and the loop's increment steps past it.
            i = end;
        } else {
            // Every other character is escaped, so a "." or "+" in the search text matches only
            // itself.
            expression += QRegularExpression::escape(QString(c));
        }
    }
    return expression;
}

// Up to this many runs of rows coming or going by the user's change (a
// search, a filter kind, a collection), the views hear them one run at a
// time; beyond, a new layout, which the views show from the top.
constexpr int LiteralRuns = 8;
// A change of the library itself (a refresh page, a product's new state)
// keeps the rows the user looks at where it can: its runs are told one by
// one up to this many, each run some ten microseconds of the views' time
// (a refresh page of 500 products new to a sorted library, some 500 runs).
constexpr int LiteralRunsOfTheLibrary = 1024;

// Roles whose change never changes a product's filter kind.
bool leavesKind(const QVector<int>& roles)
{
    // A change announced with no roles may have changed any role, the kind included.
    if (roles.isEmpty())
        return false;
    return std::all_of(roles.cbegin(), roles.cend(), [](int role) {
        return role == OnlineLibrary::SelectedForSyncRole || role == OnlineLibrary::TitleRole
               || role == OnlineLibrary::PublisherRole || role == OnlineLibrary::RuleSystemRole
               || role == OnlineLibrary::ThumbURLRole || role == OnlineLibrary::CoverURLRole
               || role == OnlineLibrary::DatePurchasedRole;
    });
}

// Values of a role the proxy has no ranks for, compared as a sort by a
// role compares them: numbers and times by value, the rest as texts.
bool variantLess(const QVariant& left, const QVariant& right)
{
    // The listed types compare as doubles, so an Int 2 sorts before a Double 2.5, and a Bool
    // counts as 0 or 1.
    const auto isNumber = [](const QVariant& value) {
        switch (int(value.type())) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return true;
        default:
            return false;
        }
    };
    if (isNumber(left) && isNumber(right))
        return left.toDouble() < right.toDouble();
    if (left.type() == QVariant::DateTime && right.type() == QVariant::DateTime)
        return left.toDateTime() < right.toDateTime();
    if (left.type() == QVariant::Date && right.type() == QVariant::Date)
        return left.toDate() < right.toDate();
    // Everything else compares as text, case-sensitively. This includes mixed types such as a
    // number against a date, both converted with toString().
    return QString::compare(left.toString(), right.toString(), Qt::CaseSensitive) < 0;
}

// Case-folded one code unit at a time, as case-insensitive comparisons fold:
// the length stays, so positions match the original text. A lone surrogate
// becomes the replacement character: the patterns run over the folded texts
// without checking them first, which needs well-formed text.
void appendFolded(QString& into, const QString& text)
{
    // The target is resized once and written in place. Each input code unit gives exactly one
    // output unit, so positions in the folded text match the original.
    const int at = into.size();
    const int size = text.size();
    into.resize(at + size);
    QChar* out = into.data() + at;
    for (int i = 0; i < size; ++i) {
        const ushort code = text.at(i).unicode();
        // ASCII is folded by hand: only A to Z move, by 32.
        if (code < 0x80) {
            *out++ = QChar(code >= 'A' && code <= 'Z' ? ushort(code + ('a' - 'A')) : code);
        } else if (QChar::isSurrogate(code)) {
            // A high surrogate is kept only when a low one follows, and a low one only when a high
            // one precedes. A lone high surrogate at the end, for example, becomes U+FFFD. Paired
            // surrogates are kept unchanged, so letters outside the BMP are not folded.
            const bool paired = QChar::isHighSurrogate(code)
                                    ? i + 1 < size && QChar::isLowSurrogate(text.at(i + 1).unicode())
                                    : i > 0 && QChar::isHighSurrogate(text.at(i - 1).unicode());
            *out++ = paired ? QChar(code) : QChar(QChar::ReplacementCharacter);
        } else {
            *out++ = QChar(QChar::toCaseFolded(code));
        }
    }
}

// Where a part of a pattern ("?" any one character, every other character
// itself) that starts at a position of a folded text ends; -1 when it does
// not match there. A "?" takes a surrogate pair whole.
int partEndAt(const QChar* text, int size, int at, const QString& part)
{
    // The parts were folded in fromText and the text is folded too, so an exact comparison here is
    // a case-insensitive match.
    for (const QChar c : part) {
        if (at >= size)
            return -1;
        if (c == QLatin1Char('?'))
            at += text[at].isHighSurrogate() && at + 1 < size && text[at + 1].isLowSurrogate() ? 2 : 1;
        else if (text[at++] != c)
            return -1;
    }
    return at;
}

// Whether a folded text holds the parts of a pattern in this order (a "*"
// between each two): each part is taken where it ends first, which leaves
// the most room to the next ones.
bool holdsParts(const QChar* text, int size, const QVector<QString>& parts)
{
    // Each part must start at or after the position where the previous part ended.
    int from = 0;
    for (const QString& part : parts) {
        int end = -1;
        // Start positions are tried from left to right until the part matches at one of them.
        for (int at = from; at < size && end < 0; ++at) {
            // For a part that starts with a literal, the search jumps straight to the next place
            // that character stands. If it stands nowhere further on, no start can match, and
            // neither can the pattern.
            if (part.at(0) != QLatin1Char('?')) {
                // The next place its first character stands.
                const QChar* found = std::find(text + at, text + size, part.at(0));
                if (found == text + size)
                    return false;
                at = int(found - text);
            } else if (at > from && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate()) {
                continue;
            }
            end = partEndAt(text, size, at, part);
        }
        // Example: the parts "ab" and "c" over "xabyc": "ab" is found at 1 and ends at 3, then "c"
        // is found at 4, so the text holds the parts.
        if (end < 0)
            return false;
        from = end;
    }
    return true;
}

// The first place from a position on where the folded texts hold a short
// needle (not empty); -1 for none. A search reads the texts of all products
// at each keystroke: the needle's first character is looked for eight code
// units at a time, and only where it stands is the rest compared.
int findFolded(const QString& texts, const QString& needle, int from)
{
    // The needle must not be empty; rebuildMatches answers an empty needle itself and hands
    // needles longer than three units to QStringMatcher.
    const ushort* const text = texts.utf16();
    const ushort* const wanted = needle.utf16();
    const int size = texts.size();
    const int length = needle.size();
    // The last start at which the needle still fits. It is negative when the needle is longer than
    // the texts, and then both loops are skipped and the result is -1.
    const int lastStart = size - length;
    // Compares from the needle's second code unit on; the first one has already matched.
    const auto holdsAt = [&](int at) { return std::equal(wanted + 1, wanted + length, text + at + 1); };
    int at = std::max(0, from);
#ifdef __SSE2__
    // The first code unit copied into all eight 16-bit lanes.
    const __m128i first = _mm_set1_epi16(short(wanted[0]));
    // Whole blocks of eight units are read only while they lie inside the texts and a match could
    // still start in them.
    for (; at + 8 <= size && at <= lastStart; at += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        // Two bits for each code unit equal to the first character.
        for (uint found = uint(_mm_movemask_epi8(_mm_cmpeq_epi16(units, first))); found; found &= found - 1) {
            const int candidate = at + qCountTrailingZeroBits(found) / 2;
            found &= found - 1;
            // Positions late in the block may lie past the last start where the needle fits.
            if (candidate <= lastStart && holdsAt(candidate))
                return candidate;
        }
    }
#endif
    // The units left after the last whole block, or all of them without SSE2, are compared one by
    // one.
    for (; at <= lastStart; ++at) {
        if (text[at] == wanted[0] && holdsAt(at))
            return at;
    }
    return -1;
}

} // namespace

// Makes the filter kinds available to QML as the type LibraryFilter in module LibraryFilterType
// 1.0.
void LibraryFilterType::declareQML()
{
    qmlRegisterType<LibraryFilterType>("LibraryFilterType", 1, 0, "LibraryFilter");
}

// Tests one text. Plain searches use a case-insensitive contains; wildcard searches use the
// pattern built without field ends, since a single text holds no field end.
bool LibrarySortFilterModel::SearchPattern::matches(const QString& text) const
{
    if (!wildcard)
        return text.contains(plain, Qt::CaseInsensitive);
    return pattern.match(text).hasMatch();
}

LibrarySortFilterModel::SearchPattern LibrarySortFilterModel::SearchPattern::fromText(const QString& text)
{
    // A "[" alone makes the search a wildcard one even when it has no closing "]"; the pattern
    // then takes the bracket literally.
    SearchPattern search;
    search.wildcard = text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'))
                      || text.contains(QLatin1Char('['));
    // An empty search text gives an empty plain text, which every text contains.
    if (!search.wildcard) {
        search.plain = text;
        return search;
    }
    // Without a character set, the parts between the stars are matched by
    // hand over the folded texts, as the plain search matches them.
    if (!text.contains(QLatin1Char('['))) {
        // Empty parts are skipped, so "**a*" gives the single part "a". A text of stars alone
        // gives no parts, and rebuildMatches then finds it through matchesEmpty.
        for (const QString& part : text.split(QLatin1Char('*'), Qt::SkipEmptyParts)) {
            QString folded;
            appendFolded(folded, part);
            search.parts.append(folded);
        }
    }
    // The pattern is case-insensitive, so it matches the raw texts in matches() and also the
    // lower-case folded texts in rebuildMatches.
    const auto options = QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;
    search.pattern = QRegularExpression(wildcardToExpression(text, false), options);
    search.pattern.optimize();
    search.withinField = QRegularExpression(wildcardToExpression(text, true), options);
    search.withinField.optimize();
    // For example, "*" becomes ".*", which matches the empty text; "[" alone becomes "\[", which
    // does not.
    search.matchesEmpty = search.pattern.match(QString()).hasMatch();
    return search;
}

// Builds the pattern anew on each call. An empty search text matches every text.
bool LibrarySortFilterModel::searchMatches(const QString& searchText, const QString& text)
{
    return searchText.isEmpty() || SearchPattern::fromText(searchText).matches(text);
}

// The proxy starts with no library. The selection summary follows each new search text, and the
// collections model's removals and resets let the proxy drop the filtered collection or follow it
// again. The initial sort is by purchase date, newest first.
LibrarySortFilterModel::LibrarySortFilterModel(const CustomCollectionsModel* collections)
    : QAbstractProxyModel(nullptr), m_collections(collections)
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

// A flat list of one column over the shown rows.
QModelIndex LibrarySortFilterModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || column != 0 || row < 0 || row >= m_rows.size())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex LibrarySortFilterModel::parent(const QModelIndex& child) const
{
    Q_UNUSED(child)
    return QModelIndex();
}

int LibrarySortFilterModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int LibrarySortFilterModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

bool LibrarySortFilterModel::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_rows.isEmpty();
}

// A view row maps to the library row stored at its place in m_rows.
QModelIndex LibrarySortFilterModel::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!m_library || !proxyIndex.isValid() || proxyIndex.model() != this || proxyIndex.row() >= m_rows.size())
        return QModelIndex();
    return m_library->index(m_rows.at(proxyIndex.row()), proxyIndex.column());
}

// A library row maps through m_viewRowOf; a hidden row gives an invalid index.
QModelIndex LibrarySortFilterModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!m_library || !sourceIndex.isValid() || sourceIndex.model() != m_library.data()
        || sourceIndex.row() >= m_viewRowOf.size())
        return QModelIndex();
    const int row = m_viewRowOf.at(sourceIndex.row());
    return row < 0 ? QModelIndex() : index(row, sourceIndex.column());
}

// The library's role names, so QML reads the same names through the proxy, and get() and
// setSortRole resolve names here.
QHash<int, QByteArray> LibrarySortFilterModel::roleNames() const
{
    const QAbstractItemModel* source = sourceModel();
    return source ? source->roleNames() : QHash<int, QByteArray>();
}

void LibrarySortFilterModel::setSourceModel(QAbstractItemModel* model)
{
    // The whole change is one reset. Only an OnlineLibrary is followed: for any other model the
    // cast gives null and the proxy shows no rows.
    beginResetModel();
    // Nothing shown while the base class announces the new library.
    m_sorted.clear();
    m_rows.clear();
    m_viewRowOf.clear();
    // The former library no longer reaches this proxy.
    if (m_library)
        disconnect(m_library, nullptr, this, nullptr);
    m_library = qobject_cast<OnlineLibrary*>(model);
    // The search index, the ranks and the kind flags all describe the former library.
    markLibraryChanged();
    m_kindsStale = true;
    QAbstractProxyModel::setSourceModel(model);
    if (m_library) {
        connect(m_library, &QAbstractItemModel::modelAboutToBeReset, this,
                &LibrarySortFilterModel::onSourceAboutToBeReset);
        connect(m_library, &QAbstractItemModel::modelReset, this, &LibrarySortFilterModel::onSourceReset);
        connect(m_library, &QAbstractItemModel::dataChanged, this, &LibrarySortFilterModel::onSourceDataChanged);
        connect(m_library, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                &LibrarySortFilterModel::onSourceRowsAboutToBeRemoved);
        connect(m_library, &QAbstractItemModel::rowsRemoved, this, &LibrarySortFilterModel::onSourceRowsRemoved);
        connect(m_library, &QAbstractItemModel::rowsInserted, this, &LibrarySortFilterModel::onSourceRowsInserted);
        // Moves and layout changes are both handled as resets, because the caches are indexed by
        // library row.
        connect(m_library, &QAbstractItemModel::rowsAboutToBeMoved, this,
                &LibrarySortFilterModel::onSourceLayoutAboutToBeChanged);
        connect(m_library, &QAbstractItemModel::rowsMoved, this, &LibrarySortFilterModel::onSourceLayoutChanged);
        connect(m_library, &QAbstractItemModel::layoutAboutToBeChanged, this,
                &LibrarySortFilterModel::onSourceLayoutAboutToBeChanged);
        connect(m_library, &QAbstractItemModel::layoutChanged, this, &LibrarySortFilterModel::onSourceLayoutChanged);
        // The library pointer is guarded and nulls itself; the proxy then empties in a reset of
        // its own.
        connect(m_library, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_sorted.clear();
            m_rows.clear();
            m_viewRowOf.clear();
            endResetModel();
        });
        connect(m_library, &OnlineLibrary::selectedForSyncMayUpdated, this,
                &LibrarySortFilterModel::updateFilteredSelected);
    }
    // The order, the shown rows and their map are all built inside the reset.
    rebuildOrder();
    m_rows = passingRows();
    mapViewRows();
    endResetModel();
}

// Keys named in SortKeys choose both the role and the direction. Any other key is looked up as a
// role name and keeps the current direction, with -1 for an unknown name.
void LibrarySortFilterModel::setSortRole(const QByteArray& key)
{
    m_sortRole = key;
    if (key.isEmpty()) {
        // The library's order; the role stays for a later order.
        if (m_sortColumn >= 0) {
            m_sortColumn = -1;
            resort();
        }
        return;
    }
    for (const SortKey& known : SortKeys) {
        if (key == known.key) {
            sortBy(known.role, known.order);
            return;
        }
    }
    sortBy(roleNames().key(key, -1), m_sortOrder);
}

// Also turns sorting on when the proxy was in library order.
void LibrarySortFilterModel::setSortOrder(Qt::SortOrder order)
{
    if (m_sortColumn == 0 && m_sortOrder == order)
        return;
    m_sortColumn = 0;
    m_sortOrder = order;
    resort();
}

// The roles that keep ranks; they must be the same roles that ranksOf handles.
bool LibrarySortFilterModel::isTextRole(int role)
{
    return role == OnlineLibrary::TitleRole || role == OnlineLibrary::PublisherRole
           || role == OnlineLibrary::RuleSystemRole || role == OnlineLibrary::DatePurchasedRole;
}

// The search index and every role's ranks are copies of the library rows, and all of them need
// rebuilding.
void LibrarySortFilterModel::markLibraryChanged()
{
    m_searchIndexStale = true;
    for (Ranks& ranks : m_ranks)
        ranks.stale = true;
}

// Shares the const overload's mapping.
LibrarySortFilterModel::Ranks* LibrarySortFilterModel::ranksOf(int role)
{
    return const_cast<Ranks*>(static_cast<const LibrarySortFilterModel*>(this)->ranksOf(role));
}

// A fixed slot for each text role. onSourceRowsInserted maps slots back to roles in the same
// order, so both places must change together.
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

// m_copiedRows serves the search index and the ranks alike. It is kept in step while any of them
// is valid, and copyRows takes it anew when one is rebuilt after all were stale.
bool LibrarySortFilterModel::anyCopyValid() const
{
    return !m_searchIndexStale
           || std::any_of(std::begin(m_ranks), std::end(m_ranks), [](const Ranks& ranks) { return !ranks.stale; });
}

// Brings each cache up to date for the changed rows, moves rows whose sort text now stands out of
// order, shows or hides rows whose filter result changed, and forwards the change to the rows in
// view.
void LibrarySortFilterModel::onSourceDataChanged(const QModelIndex& first, const QModelIndex& last,
                                                 const QVector<int>& roles)
{
    if (!m_library || !first.isValid() || !last.isValid())
        return;
    const auto touches = [&roles](int role) { return roles.isEmpty() || roles.contains(role); };
    const int top = first.row();
    // Rows past those the proxy knows are ignored.
    const int bottom = std::min(last.row(), int(m_viewRowOf.size()) - 1);
    if (top > bottom)
        return;
    // The search index checks the rows' texts when next asked; the ranks
    // let go of the rows whose text changed.
    const bool textChanged = touches(OnlineLibrary::TitleRole) || touches(OnlineLibrary::PublisherRole)
                             || touches(OnlineLibrary::RuleSystemRole);
    // A stale index is rebuilt in full anyway, so only a valid one is flagged. ensureSearchIndex
    // compares the flagged rows with their stored texts.
    if (textChanged && !m_searchIndexStale) {
        for (int row = top; row <= bottom && row < m_textChanged.size(); ++row)
            m_textChanged[row] = 1;
        m_anyTextChanged = true;
    }
    for (const int role : {OnlineLibrary::TitleRole, OnlineLibrary::PublisherRole, OnlineLibrary::RuleSystemRole,
                           OnlineLibrary::DatePurchasedRole}) {
        Ranks& ranks = *ranksOf(role);
        if (!touches(role) || ranks.stale)
            continue;
        // When the role is not the current sort, the rows are only marked suspect and settleRanks
        // checks them at the next sort by that role.
        if (m_sortColumn < 0 || role != m_role) {
            // Checked at the next sort by the role.
            for (int row = top; row <= bottom && row < ranks.suspect.size(); ++row)
                ranks.suspect[row] = 1;
            ranks.anySuspect = true;
            continue;
        }
        // The current sort role is checked at once, because the order test below reads its ranks.
        for (int row = top; row <= bottom && row < ranks.keys.size(); ++row)
            recheckRank(ranks, role, row);
    }
    // The kind flags are recomputed unless every changed role leaves the kind alone.
    if (!m_kindsStale && !leavesKind(roles)) {
        for (int row = top; row <= bottom; ++row)
            m_kinds[row] = passesKind(row) ? 1 : 0;
    }

    // A row whose sort text changed may stand out of order: if so, the
    // changed rows take their places anew.
    bool reordered = false;
    // The InitialSortOrderRole order is made of row numbers, which no data change moves.
    if (m_sortColumn >= 0 && m_role != Qt::InitialSortOrderRole && touches(m_role)) {
        // The inverse of m_sorted: each library row's place in the order.
        QVector<int> placeOf(m_sorted.size());
        for (int at = 0; at < m_sorted.size(); ++at)
            placeOf[m_sorted.at(at)] = at;
        for (int row = top; row <= bottom && !reordered; ++row) {
            const int at = placeOf.at(row);
            // A row is out of order if it sorts before its predecessor or its successor sorts
            // before it.
            reordered = (at > 0 && sortsBefore(row, m_sorted.at(at - 1)))
                        || (at + 1 < m_sorted.size() && sortsBefore(m_sorted.at(at + 1), row));
        }
        if (reordered) {
            const int changed = bottom - top + 1;
            // When more than an eighth of the library changed, a full sort is used. With 1000
            // rows, 125 changed rows are merged back in and 126 cause a full sort.
            if (changed > m_sorted.size() / 8) {
                rebuildOrder();
            } else {
                m_sorted.erase(std::remove_if(m_sorted.begin(), m_sorted.end(),
                                              [top, bottom](int row) { return row >= top && row <= bottom; }),
                               m_sorted.end());
                // The changed library rows, top to bottom, taken out above and merged back in by
                // sortsBefore.
                QVector<int> moved(changed);
                std::iota(moved.begin(), moved.end(), top);
                placeInOrder(moved);
            }
        }
    }

    // The whole library's shown rows are gathered only when a row comes or
    // goes or the order changed: a selection of a thousand clicks is a
    // thousand of these changes.
    bool shownChanged = false;
    // Stops at the first changed row whose filter result differs from whether it is shown.
    for (int row = top; row <= bottom && !shownChanged; ++row)
        shownChanged = passes(row) != (m_viewRowOf.at(row) >= 0);
    if (reordered || shownChanged) {
        // The shown set is the current one with the changed rows replaced by their new result.
        // rowsShown puts it in the possibly new order, and showRows announces it as a change of
        // the library.
        QVector<char> shown(m_viewRowOf.size());
        for (int row = 0; row < m_viewRowOf.size(); ++row)
            shown[row] = m_viewRowOf.at(row) >= 0 ? 1 : 0;
        for (int row = top; row <= bottom; ++row)
            shown[row] = passes(row) ? 1 : 0;
        showRows(rowsShown(shown));
    }

    // The span of view rows of the changed products, read after showRows. It may also take in
    // unchanged rows that lie between them.
    int firstShown = -1;
    int lastShown = -1;
    for (int row = top; row <= bottom; ++row) {
        const int viewRow = m_viewRowOf.at(row);
        if (viewRow < 0)
            continue;
        firstShown = firstShown < 0 ? viewRow : std::min(firstShown, viewRow);
        lastShown = std::max(lastShown, viewRow);
    }
    if (firstShown >= 0)
        emit dataChanged(index(firstShown, 0), index(lastShown, 0), roles);
}

// A row whose sort text changed keeps its new text as key, and loses its rank to -1 while counting
// as unranked, so settleRanks can place it. An unchanged text keeps its rank. The library and the
// row must exist.
void LibrarySortFilterModel::recheckRank(Ranks& ranks, int role, int row) const
{
    QString holder;
    const QString& text = *sortText(*m_library->libraryItem(row), role, holder);
    if (text == ranks.keys.at(row))
        return;
    ranks.keys[row] = text;
    if (ranks.ofRow.at(row) >= 0) {
        ranks.ofRow[row] = -1;
        ++ranks.unranked;
    }
}

// Ends a reset that a caller began. The kind flags are recomputed lazily by passes(), and the
// order and shown rows are built anew.
void LibrarySortFilterModel::endResetWithRowsAnew()
{
    m_kindsStale = true;
    rebuildOrder();
    m_rows = passingRows();
    mapViewRows();
    endResetModel();
}

void LibrarySortFilterModel::onSourceAboutToBeReset()
{
    beginResetModel();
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
    endResetWithRowsAnew();
}

// Row numbers no longer hold after a move or layout change, so the proxy resets, as in
// onSourceReset.
void LibrarySortFilterModel::onSourceLayoutAboutToBeChanged()
{
    beginResetModel();
}

// Unlike a reset, a layout change never keeps the copies.
void LibrarySortFilterModel::onSourceLayoutChanged()
{
    markLibraryChanged();
    endResetWithRowsAnew();
}

// The rows are taken out of the view before the library removes them, while the views can still
// read them. The removal counts as a change of the library.
void LibrarySortFilterModel::onSourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    Q_UNUSED(parent)
    // The view lets the rows go while the library still holds them.
    QVector<int> rows;
    rows.reserve(m_rows.size());
    for (const int row : qAsConst(m_rows)) {
        if (row < first || row > last)
            rows.append(row);
    }
    if (rows.size() != m_rows.size())
        showRows(rows);
}

// Every cache shrinks in step with the library, or goes stale when it does not cover the removed
// rows.
void LibrarySortFilterModel::onSourceRowsRemoved(const QModelIndex& parent, int first, int last)
{
    Q_UNUSED(parent)
    const int count = last - first + 1;
    if (anyCopyValid() && last < m_copiedRows.size())
        m_copiedRows.remove(first, count);
    // The index holds three fields per row and must hold all of the removed rows' fields.
    if (!m_searchIndexStale && (last + 1) * 3 <= m_fieldStarts.size()) {
        for (int field = first * 3; field < (last + 1) * 3; ++field)
            m_garbage += m_fieldEnds.at(field) - m_fieldStarts.at(field) + 1;
        m_fieldStarts.remove(first * 3, count * 3);
        m_fieldEnds.remove(first * 3, count * 3);
        m_fieldTexts.remove(first * 3, count * 3);
        m_textChanged.remove(first, count);
        if (last < m_matches.size())
            m_matches.remove(first, count);
        // Texts of removed rows stay in the index, skipped, until they
        // make half of it.
        if (m_garbage * 2 > m_foldedTexts.size())
            m_searchIndexStale = true;
    } else {
        m_searchIndexStale = true;
    }
    for (Ranks& ranks : m_ranks) {
        // Ranks that are stale, or too short to hold the removed rows, are rebuilt at the next
        // sort.
        if (ranks.stale || last >= ranks.ofRow.size()) {
            ranks.stale = true;
            continue;
        }
        // The unranked count drops by the removed rows that had no rank.
        ranks.unranked -= int(std::count(ranks.ofRow.cbegin() + first, ranks.ofRow.cbegin() + last + 1, -1));
        ranks.ofRow.remove(first, count);
        ranks.keys.remove(first, count);
        ranks.suspect.remove(first, count);
    }
    // Drops the removed rows and renumbers the later ones: removing rows 3 to 4 turns row 7 into
    // 5.
    const auto shift = [first, last, count](QVector<int>& rows) {
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [first, last](int row) { return row >= first && row <= last; }),
                   rows.end());
        for (int& row : rows) {
            if (row > last)
                row -= count;
        }
    };
    shift(m_sorted);
    shift(m_rows);
    if (!m_kindsStale && last < m_kinds.size())
        m_kinds.remove(first, count);
    else
        m_kindsStale = true;
    // m_rows already lost the removed rows in onSourceRowsAboutToBeRemoved, so this only rebuilds
    // the map at the new size.
    mapViewRows();
}

// Every cache takes the new rows; the rows are then merged into the order and those that pass are
// shown.
void LibrarySortFilterModel::onSourceRowsInserted(const QModelIndex& parent, int first, int last)
{
    Q_UNUSED(parent)
    const int count = last - first + 1;
    // The copies take the new rows: texts appended to the search index (a
    // refresh adds rows at the end), ranks to come at the next sort.
    if (anyCopyValid() && first <= m_copiedRows.size()) {
        m_copiedRows.insert(first, count, nullptr);
        for (int row = first; row <= last; ++row)
            m_copiedRows[row] = m_library->libraryItem(row);
    }
    // The index grows in place only when the rows come at its end, that is, when first times three
    // equals the field count; otherwise it goes stale. The new rows' matches are computed at once.
    if (!m_searchIndexStale && first * 3 == m_fieldStarts.size()) {
        for (int row = first; row <= last; ++row)
            appendRowTexts(row);
        m_textChanged.insert(first, count, 0);
        m_matches.resize(first);
        // With no search text the match is false; passes() reads no match then.
        for (int row = first; row <= last; ++row)
            m_matches.append(!m_filterString.isEmpty() && rowMatchesSearch(row));
    } else {
        m_searchIndexStale = true;
    }
    for (Ranks& ranks : m_ranks) {
        // New rows start unranked, with their keys taken now, and settleRanks places them at the
        // next sort.
        if (ranks.stale || first > ranks.ofRow.size()) {
            ranks.stale = true;
            continue;
        }
        ranks.ofRow.insert(first, count, -1);
        ranks.keys.insert(first, count, QString());
        ranks.suspect.insert(first, count, 0);
        ranks.unranked += count;
        // The slot back to its role, in ranksOf's order.
        const int role = int(&ranks - m_ranks) == 0   ? OnlineLibrary::TitleRole
                         : int(&ranks - m_ranks) == 1 ? OnlineLibrary::PublisherRole
                         : int(&ranks - m_ranks) == 2 ? OnlineLibrary::RuleSystemRole
                                                      : OnlineLibrary::DatePurchasedRole;
        for (int row = first; row <= last; ++row) {
            QString holder;
            ranks.keys[row] = *sortText(*m_library->libraryItem(row), role, holder);
        }
    }
    // Rows at or after first move up by count, before the new ones are placed: inserting 2 rows at
    // 5 turns row 5 into 7.
    for (QVector<int>* rows : {&m_sorted, &m_rows}) {
        for (int& row : *rows) {
            if (row >= first)
                row += count;
        }
    }
    if (!m_kindsStale && first <= m_kinds.size()) {
        m_kinds.insert(first, count, 0);
        for (int row = first; row <= last; ++row)
            m_kinds[row] = passesKind(row) ? 1 : 0;
    } else {
        m_kindsStale = true;
    }
    // Mapped first so that m_viewRowOf has the new size, with the new rows at -1, not shown.
    mapViewRows();
    // The new rows are merged into m_sorted by sortsBefore.
    QVector<int> added(count);
    std::iota(added.begin(), added.end(), first);
    placeInOrder(added);
    // The shown set is the current one plus the new rows that pass; showRows announces them as
    // runs of insertions.
    QVector<char> shown(m_viewRowOf.size());
    for (int row = 0; row < m_viewRowOf.size(); ++row)
        shown[row] = m_viewRowOf.at(row) >= 0 ? 1 : 0;
    for (int row = first; row <= last; ++row)
        shown[row] = passes(row) ? 1 : 0;
    showRows(rowsShown(shown));
}

// True when the library holds the same product objects in the same rows as the copy. An empty
// library with an empty copy counts as the same.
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

// Three fields per row, in the order title, publisher, rule system, so field k of row r sits at
// index r*3+k. The raw text is kept for change checks, and a FieldEnd follows each folded text.
// Example: "Ab", "C" and "" appended to an empty index give starts 0, 3, 5, ends 2, 4, 5 and the
// texts "ab", FieldEnd, "c", FieldEnd, FieldEnd.
void LibrarySortFilterModel::appendRowTexts(int row)
{
    const LibraryItem* item = m_library->libraryItem(row);
    for (const QString& text : {item->shownTitle(), item->shownPublisher(), item->shownRuleSystem()}) {
        m_fieldTexts.append(text);
        m_fieldStarts.append(m_foldedTexts.size());
        appendFolded(m_foldedTexts, text);
        m_fieldEnds.append(m_foldedTexts.size());
        m_foldedTexts.append(FieldEnd);
    }
}

// Builds the index anew from every library row, with no garbage and no rows flagged changed.
void LibrarySortFilterModel::rebuildSearchIndex()
{
    m_foldedTexts.clear();
    m_fieldStarts.clear();
    m_fieldEnds.clear();
    m_fieldTexts.clear();
    m_garbage = 0;
    const int rows = m_library ? m_library->rowCount() : 0;
    m_fieldStarts.reserve(rows * 3);
    m_fieldEnds.reserve(rows * 3);
    m_fieldTexts.reserve(rows * 3);
    for (int row = 0; row < rows; ++row)
        appendRowTexts(row);
    m_textChanged.fill(0, rows);
    m_anyTextChanged = false;
    // With no other copy valid, m_copiedRows may describe an earlier library and is taken now.
    if (!anyCopyValid())
        copyRows();
    m_searchIndexStale = false;
}

// Flagged rows are compared with their stored raw texts. A single difference makes the whole index
// stale and rebuilds it; otherwise the index stays.
void LibrarySortFilterModel::ensureSearchIndex()
{
    if (!m_searchIndexStale && m_anyTextChanged) {
        // Rows announced changed (every known row of each refresh page)
        // keep their place when their texts stayed.
        for (int row = 0; row < m_textChanged.size() && !m_searchIndexStale; ++row) {
            if (!m_textChanged.at(row))
                continue;
            const LibraryItem* item = m_library->libraryItem(row);
            m_searchIndexStale = item->shownTitle() != m_fieldTexts.at(row * 3)
                                 || item->shownPublisher() != m_fieldTexts.at(row * 3 + 1)
                                 || item->shownRuleSystem() != m_fieldTexts.at(row * 3 + 2);
        }
        m_textChanged.fill(0);
        m_anyTextChanged = false;
    }
    if (m_searchIndexStale)
        rebuildSearchIndex();
}

// Computes m_matches for every row of the index against m_search. Because removed rows lose their
// field starts, the row count equals the library's.
void LibrarySortFilterModel::rebuildMatches()
{
    ensureSearchIndex();
    const int rows = m_fieldStarts.size() / 3;
    m_matches.fill(false, rows);
    if (m_search.wildcard) {
        // A pattern that matches the empty text matches every text.
        if (m_search.matchesEmpty) {
            m_matches.fill(true, rows);
            return;
        }
        // Each field is searched on its own, bounded by its start and end, so a match cannot run
        // into the next field. The fields of a row stop at the first one that matches.
        if (!m_search.parts.isEmpty()) {
            for (int row = 0; row < rows; ++row) {
                for (int field = row * 3; field < row * 3 + 3 && !m_matches.at(row); ++field) {
                    const int start = m_fieldStarts.at(field);
                    m_matches[row] = holdsParts(m_foldedTexts.constData() + start, m_fieldEnds.at(field) - start,
                                                m_search.parts);
                }
            }
            return;
        }
        // The pattern whose wildcards exclude the field end runs over all the texts at once.
        // Skipping the subject check relies on appendFolded having replaced lone surrogates.
        const QRegularExpression& pattern = m_search.withinField;
        markRowsHit([this, &pattern](int from) {
            const QRegularExpressionMatch match = pattern.match(
                m_foldedTexts, from, QRegularExpression::NormalMatch,
                QRegularExpression::DontCheckSubjectStringMatchOption);
            return match.hasMatch() ? match.capturedStart() : -1;
        });
        return;
    }
    // The needle is folded like the texts and then compared exactly.
    QString needle;
    appendFolded(needle, m_search.plain);
    if (needle.isEmpty()) {
        m_matches.fill(true, rows);
        return;
    }
    // A longer needle is found faster by skipping ahead by its length.
    if (needle.size() > 3) {
        // Case-sensitive, since both sides are already folded.
        const QStringMatcher matcher(needle, Qt::CaseSensitive);
        markRowsHit([this, &matcher](int from) { return matcher.indexIn(m_foldedTexts, from); });
        return;
    }
    // Needles of one to three code units use findFolded.
    markRowsHit([this, &needle](int from) { return findFolded(m_foldedTexts, needle, from); });
}

// nextHit(from) gives the next hit at or after from, or -1 when there is none.
void LibrarySortFilterModel::markRowsHit(const std::function<int(int)>& nextHit)
{
    // One pass over all texts; a hit marks its row, and the search goes on
    // at the next row. A hit in the text of a removed row is skipped.
    const int fields = m_fieldStarts.size();
    int from = 0;
    for (;;) {
        const int at = nextHit(from);
        if (at < 0)
            break;
        // The field whose start is the last one at or before the hit. A hit at or past that
        // field's end lies in a separator or in a removed row's garbage, and the search goes on at
        // the next field's start.
        const int field = int(std::upper_bound(m_fieldStarts.cbegin(), m_fieldStarts.cend(), at)
                              - m_fieldStarts.cbegin())
                          - 1;
        if (field < 0 || at >= m_fieldEnds.at(field)) {
            if (field + 1 >= fields)
                break;
            from = m_fieldStarts.at(field + 1);
            continue;
        }
        // After a hit, the rest of the row needs no search. Example: a hit in field 4, the
        // publisher of row 1, goes on from the start of field 6.
        const int row = field / 3;
        m_matches[row] = true;
        // The hit was in the last row, so the search is done.
        if (row * 3 + 3 >= fields)
            break;
        from = m_fieldStarts.at(row * 3 + 3);
    }
}

// The cached match is used unless the index is stale, the row lies past the matches, or the row's
// texts were announced changed. Otherwise the row's shown texts are matched directly. A missing
// product never matches.
bool LibrarySortFilterModel::rowMatchesSearch(int sourceRow) const
{
    if (!m_searchIndexStale && sourceRow < m_matches.size()
        && !(m_anyTextChanged && sourceRow < m_textChanged.size() && m_textChanged.at(sourceRow)))
        return m_matches.at(sourceRow);
    const LibraryItem* item = m_library->libraryItem(sourceRow);
    return item
           && (m_search.matches(item->shownTitle()) || m_search.matches(item->shownPublisher())
               || m_search.matches(item->shownRuleSystem()));
}

// Builds the ranks from each row's current sort text.
void LibrarySortFilterModel::rebuildRanks(int role)
{
    const int rows = m_library ? m_library->rowCount() : 0;
    Ranks& ranks = *ranksOf(role);
    QVector<QString>& keys = ranks.keys;
    keys.resize(rows);
    for (int row = 0; row < rows; ++row) {
        QString holder;
        keys[row] = *sortText(*m_library->libraryItem(row), role, holder);
    }
    // Sorted by the texts' first code units held beside the rows, so that
    // most comparisons read no text.
    struct Entry
    {
        quint64 head;
        quint64 next;
        int row;
    };
    // Packs four code units into 64 bits, the first one highest and missing units as 0: "Ab" gives
    // 0x0041006200000000 as head. Comparing packs orders texts as a case-sensitive code-unit
    // comparison does, and equal packs fall back to the full texts.
    const auto pack = [](const QString& text, int from) {
        quint64 packed = 0;
        for (int i = from; i < from + 4; ++i)
            packed = (packed << 16) | (i < text.size() ? text.at(i).unicode() : 0u);
        return packed;
    };
    std::vector<Entry> order(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row)
        order[size_t(row)] = {pack(keys.at(row), 0), pack(keys.at(row), 4), row};
    const auto compare = [&keys](const Entry& a, const Entry& b) {
        if (a.head != b.head)
            return a.head < b.head ? -1 : 1;
        if (a.next != b.next)
            return a.next < b.next ? -1 : 1;
        return QString::compare(keys.at(a.row), keys.at(b.row), Qt::CaseSensitive);
    };
    // Ties go by row, so equal texts stay in library order.
    std::sort(order.begin(), order.end(), [&compare](const Entry& a, const Entry& b) {
        const int result = compare(a, b);
        return result != 0 ? result < 0 : a.row < b.row;
    });
    // Equal texts share their rank, so that ties keep the library's order in
    // either direction.
    ranks.ofRow.resize(rows);
    int rank = 0;
    for (int i = 0; i < rows; ++i) {
        if (i > 0 && compare(order[size_t(i)], order[size_t(i - 1)]) != 0)
            ++rank;
        ranks.ofRow[order[size_t(i)].row] = rank;
    }
    ranks.unranked = 0;
    ranks.suspect.fill(0, rows);
    ranks.anySuspect = false;
    if (!anyCopyValid())
        copyRows();
    ranks.stale = false;
}

// Brings one role's ranks up to date before a sort by that role.
void LibrarySortFilterModel::settleRanks(int role)
{
    Ranks& ranks = *ranksOf(role);
    const int rows = ranks.ofRow.size();
    // Ranks that no longer cover every library row are rebuilt.
    if (rows != (m_library ? m_library->rowCount() : 0))
        ranks.stale = true;
    if (!ranks.stale && ranks.anySuspect) {
        // Rows announced changed lose their rank only when their text did.
        for (int row = 0; row < rows; ++row) {
            if (ranks.suspect.at(row))
                recheckRank(ranks, role, row);
        }
        ranks.suspect.fill(0);
        ranks.anySuspect = false;
    }
    // A full rebuild is used when ranks are stale or more than a quarter of the rows are unranked:
    // with 100 rows, 26 unranked rows cause a rebuild and 25 are merged.
    if (ranks.stale || ranks.unranked * 4 > rows) {
        rebuildRanks(role);
        return;
    }
    if (ranks.unranked == 0)
        return;
    // The ranked rows in their order (ranks are below the row count),
    // the new ones placed among them by their texts; then ranks anew.
    const QVector<int> before = ranks.ofRow;
    const int highest = *std::max_element(before.cbegin(), before.cend());
    QVector<int> starts(highest + 2, 0);
    QVector<int> unranked;
    unranked.reserve(ranks.unranked);
    for (int row = 0; row < rows; ++row) {
        if (before.at(row) >= 0)
            ++starts[before.at(row) + 1];
        else
            unranked.append(row);
    }
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    QVector<int> ranked(rows - unranked.size());
    for (int row = 0; row < rows; ++row) {
        if (before.at(row) >= 0)
            ranked[starts[before.at(row)]++] = row;
    }
    const QVector<QString>& keys = ranks.keys;
    // Orders by key text, then by row. The ranked rows are already in this order, since rows of
    // one rank share their text and follow row order.
    const auto less = [&keys](int a, int b) {
        const int order = QString::compare(keys.at(a), keys.at(b), Qt::CaseSensitive);
        return order != 0 ? order < 0 : a < b;
    };
    std::sort(unranked.begin(), unranked.end(), less);
    QVector<int> merged;
    merged.reserve(rows);
    auto from = ranked.cbegin();
    // The unranked rows are sorted, so each one is placed at the first ranked row that does not
    // come before it, searching on from the previous place.
    for (const int row : qAsConst(unranked)) {
        const auto at = std::lower_bound(from, ranked.cend(), row, less);
        std::copy(from, at, std::back_inserter(merged));
        merged.append(row);
        from = at;
    }
    std::copy(from, ranked.cend(), std::back_inserter(merged));
    // Ranks are given anew. Two neighbours share a rank when both had the same former rank, or,
    // when either is new, when their keys are equal.
    int rank = 0;
    for (int i = 0; i < merged.size(); ++i) {
        const int row = merged.at(i);
        if (i > 0) {
            const int previous = merged.at(i - 1);
            const bool same = before.at(row) >= 0 && before.at(previous) >= 0 ? before.at(row) == before.at(previous)
                                                                               : keys.at(row) == keys.at(previous);
            if (!same)
                ++rank;
        }
        ranks.ofRow[row] = rank;
    }
    ranks.unranked = 0;
}

// A product passes its kind only when it also has at least one file; a missing product never
// passes.
bool LibrarySortFilterModel::passesKind(int sourceRow) const
{
    const LibraryItem* item = m_library ? m_library->libraryItem(sourceRow) : nullptr;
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
        // The library answers collection membership by row.
        if (!m_library->hasProductInCollection(sourceRow, m_collection.data()))
            return false;
        break;
    case LibraryFilterType::ALL:
        break;
    }
    return files->count() > 0;
}

void LibrarySortFilterModel::rebuildKinds()
{
    const int rows = m_library ? m_library->rowCount() : 0;
    m_kinds.resize(rows);
    for (int row = 0; row < rows; ++row)
        m_kinds[row] = passesKind(row) ? 1 : 0;
    m_kindsStale = false;
}

// The kind flags are rebuilt when needed; then the search decides, and an empty search lets every
// row through.
bool LibrarySortFilterModel::passes(int sourceRow)
{
    if (m_kindsStale)
        rebuildKinds();
    if (sourceRow >= m_kinds.size() || !m_kinds.at(sourceRow))
        return false;
    return m_filterString.isEmpty() || rowMatchesSearch(sourceRow);
}

// A strict order, used by the merges and by the order checks in onSourceDataChanged.
bool LibrarySortFilterModel::sortsBefore(int left, int right) const
{
    if (left == right)
        return false;
    const bool ascending = m_sortOrder == Qt::AscendingOrder;
    // Without a sort, library order.
    if (m_sortColumn < 0)
        return left < right;
    if (m_role == Qt::InitialSortOrderRole)
        return ascending ? left < right : left > right;
    // Equal values keep the library's order in either direction.
    const auto ordered = [ascending, left, right](int order) {
        if (order == 0)
            return left < right;
        return ascending ? order < 0 : order > 0;
    };
    const Ranks* ranks = ranksOf(m_role);
    // While the ranks are valid and cover both rows, their ranks decide, or their key texts when
    // either row is unranked; recheckRank keeps the keys current.
    if (ranks && !ranks->stale && left < ranks->ofRow.size() && right < ranks->ofRow.size()) {
        const int leftRank = ranks->ofRow.at(left);
        const int rightRank = ranks->ofRow.at(right);
        if (leftRank >= 0 && rightRank >= 0)
            return ordered(leftRank - rightRank);
        return ordered(QString::compare(ranks->keys.at(left), ranks->keys.at(right), Qt::CaseSensitive));
    }
    // Without usable ranks, the texts are read from the products themselves.
    const LibraryItem* leftItem = m_library ? m_library->libraryItem(left) : nullptr;
    const LibraryItem* rightItem = m_library ? m_library->libraryItem(right) : nullptr;
    QString leftHolder;
    QString rightHolder;
    const QString* leftText = leftItem ? sortText(*leftItem, m_role, leftHolder) : nullptr;
    const QString* rightText = rightItem ? sortText(*rightItem, m_role, rightHolder) : nullptr;
    if (leftText && rightText)
        return ordered(QString::compare(*leftText, *rightText, Qt::CaseSensitive));
    if (!m_library)
        return left < right;
    // Other roles are read through the library's data(). Values equal both ways keep library order
    // in either direction.
    const QVariant leftValue = m_library->data(m_library->index(left), m_role);
    const QVariant rightValue = m_library->data(m_library->index(right), m_role);
    if (variantLess(leftValue, rightValue))
        return ordered(-1);
    if (variantLess(rightValue, leftValue))
        return ordered(1);
    return left < right;
}

void LibrarySortFilterModel::rebuildOrder()
{
    const int rows = m_library ? m_library->rowCount() : 0;
    m_sorted.resize(rows);
    std::iota(m_sorted.begin(), m_sorted.end(), 0);
    // For the library's own order, the row numbers are used, reversed when descending.
    if (m_sortColumn < 0 || m_role == Qt::InitialSortOrderRole) {
        if (m_sortColumn >= 0 && m_sortOrder == Qt::DescendingOrder)
            std::reverse(m_sorted.begin(), m_sorted.end());
        return;
    }
    if (isTextRole(m_role)) {
        settleRanks(m_role);
        // By rank, held beside the row; ties in library order.
        const QVector<int>& ranks = ranksOf(m_role)->ofRow;
        const bool descending = m_sortOrder == Qt::DescendingOrder;
        // Pairs of rank and row. A descending sort negates the rank, so ties still ascend by row.
        // Example: the ranks 0, 1, 1 of rows 0, 1, 2 sorted descending give the rows 1, 2, 0.
        std::vector<std::pair<int, int>> keyed(static_cast<size_t>(rows));
        for (int row = 0; row < rows; ++row)
            keyed[size_t(row)] = {descending ? -ranks.at(row) : ranks.at(row), row};
        std::sort(keyed.begin(), keyed.end());
        for (int at = 0; at < rows; ++at)
            m_sorted[at] = keyed[size_t(at)].second;
        return;
    }
    // Any other role: its values read once.
    QVector<QVariant> values(rows);
    for (int row = 0; row < rows; ++row)
        values[row] = m_library->data(m_library->index(row), m_role);
    const bool ascending = m_sortOrder == Qt::AscendingOrder;
    std::stable_sort(m_sorted.begin(), m_sorted.end(), [&values, ascending](int a, int b) {
        return ascending ? variantLess(values.at(a), values.at(b)) : variantLess(values.at(b), values.at(a));
    });
}

// The given rows must not be in m_sorted, and m_sorted must be in order. They are sorted, then
// each one is put before the first listed row that does not sort before it.
void LibrarySortFilterModel::placeInOrder(QVector<int> rows)
{
    std::sort(rows.begin(), rows.end(), [this](int a, int b) { return sortsBefore(a, b); });
    QVector<int> merged;
    merged.reserve(m_sorted.size() + rows.size());
    auto from = m_sorted.cbegin();
    for (const int row : qAsConst(rows)) {
        const auto at = std::lower_bound(from, m_sorted.cend(), row,
                                         [this](int listed, int placed) { return sortsBefore(listed, placed); });
        std::copy(from, at, std::back_inserter(merged));
        merged.append(row);
        from = at;
    }
    std::copy(from, m_sorted.cend(), std::back_inserter(merged));
    m_sorted = std::move(merged);
}

// The rows that pass, in sort order. The matches are refreshed first if the index or some texts
// changed.
QVector<int> LibrarySortFilterModel::passingRows()
{
    if (!m_filterString.isEmpty() && (m_searchIndexStale || m_anyTextChanged))
        rebuildMatches();
    QVector<int> rows;
    rows.reserve(m_sorted.size());
    for (const int row : qAsConst(m_sorted)) {
        if (passes(row))
            rows.append(row);
    }
    return rows;
}

// The flags are indexed by library row and read in sort order.
QVector<int> LibrarySortFilterModel::rowsShown(const QVector<char>& shown) const
{
    QVector<int> rows;
    rows.reserve(m_sorted.size());
    for (const int row : qAsConst(m_sorted)) {
        if (row < shown.size() && shown.at(row))
            rows.append(row);
    }
    return rows;
}

// The inverse of m_rows, sized to the library. Shown rows past the library's end are left out.
void LibrarySortFilterModel::mapViewRows()
{
    const int rows = m_library ? m_library->rowCount() : 0;
    m_viewRowOf.fill(-1, rows);
    for (int at = 0; at < m_rows.size(); ++at) {
        if (m_rows.at(at) < rows)
            m_viewRowOf[m_rows.at(at)] = at;
    }
}

void LibrarySortFilterModel::showRows(const QVector<int>& rows, RowsChange change)
{
    if (rows == m_rows)
        return;
    // Every row given must be below the map's size, which is the library's row count.
    QVector<int> newViewRowOf(m_viewRowOf.size(), -1);
    for (int at = 0; at < rows.size(); ++at)
        newViewRowOf[rows.at(at)] = at;

    // The runs that go (in the old rows) and come (in the new ones), when
    // the rows kept keep their order.
    struct Run
    {
        int first;
        int last;
    };
    QVector<Run> removed;
    QVector<Run> inserted;
    bool reordered = false;
    int oldAt = 0;
    int newAt = 0;
    // Walks both lists together. An equal row moves both on; an old row missing from the new list
    // is removed; a new row missing from the old list is inserted; any other difference means the
    // order changed. Example: old rows 4, 7, 9 and new rows 4, 9, 2 give a removal at view row 1
    // and an insertion at view row 2.
    while (oldAt < m_rows.size() || newAt < rows.size()) {
        if (oldAt < m_rows.size() && newAt < rows.size() && m_rows.at(oldAt) == rows.at(newAt)) {
            ++oldAt;
            ++newAt;
        } else if (oldAt < m_rows.size() && newViewRowOf.at(m_rows.at(oldAt)) < 0) {
            // A removal merges into the previous run when it is adjacent in old numbering;
            // insertions merge the same way in new numbering.
            if (!removed.isEmpty() && removed.last().last == oldAt - 1)
                removed.last().last = oldAt;
            else
                removed.append({oldAt, oldAt});
            ++oldAt;
        } else if (newAt < rows.size() && m_viewRowOf.at(rows.at(newAt)) < 0) {
            if (!inserted.isEmpty() && inserted.last().last == newAt - 1)
                inserted.last().last = newAt;
            else
                inserted.append({newAt, newAt});
            ++newAt;
        } else {
            reordered = true;
            break;
        }
    }
    const int literalRuns = change == RowsChange::ByTheUser ? LiteralRuns : LiteralRunsOfTheLibrary;
    if (!reordered && removed.size() + inserted.size() <= literalRuns) {
        // Removals go from the last run back, so the old positions of earlier runs stay valid.
        // Insertions then go front to back at their new positions, after which m_rows equals rows.
        for (int run = removed.size() - 1; run >= 0; --run) {
            beginRemoveRows(QModelIndex(), removed.at(run).first, removed.at(run).last);
            m_rows.remove(removed.at(run).first, removed.at(run).last - removed.at(run).first + 1);
            endRemoveRows();
        }
        for (const Run& run : qAsConst(inserted)) {
            beginInsertRows(QModelIndex(), run.first, run.last);
            m_rows.insert(run.first, run.last - run.first + 1, 0);
            std::copy(rows.cbegin() + run.first, rows.cbegin() + run.last + 1, m_rows.begin() + run.first);
            endInsertRows();
        }
        m_viewRowOf = std::move(newViewRowOf);
        return;
    }
    // The same rows, all already shown, in another order are announced as a sort layout, which
    // keeps the views' delegates.
    if (reordered && rows.size() == m_rows.size()
        && std::all_of(rows.cbegin(), rows.cend(), [this](int row) { return m_viewRowOf.at(row) >= 0; })) {
        // The same rows in another order: a new layout, as a sort.
        layOutRows(rows, std::move(newViewRowOf), QAbstractItemModel::VerticalSortHint);
        return;
    }
    // Other products in most rows: a new layout of rows and count alike,
    // which the views take as a reset, building their delegates anew (none
    // keeps what it held for the product it showed before).
    layOutRows(rows, std::move(newViewRowOf), QAbstractItemModel::NoLayoutChangeHint);
    if (change == RowsChange::ByTheUser)
        m_laidOutAnew = true;
}

// m_rowsAfterLayoutChange holds the new count only while layoutAboutToBeChanged is emitted and is
// -1 after it. The rows are then swapped, and the persistent indexes moved before layoutChanged.
void LibrarySortFilterModel::layOutRows(const QVector<int>& rows, QVector<int> newViewRowOf,
                                        QAbstractItemModel::LayoutChangeHint hint)
{
    m_rowsAfterLayoutChange = rows.size();
    emit layoutAboutToBeChanged({}, hint);
    m_rowsAfterLayoutChange = -1;
    const QVector<int> before = std::exchange(m_rows, rows);
    m_viewRowOf = std::move(newViewRowOf);
    followPersistentIndexes(before);
    emit layoutChanged({}, hint);
}

// Each held index follows its library row: the old view row gives the library row through before,
// and that gives the new view row. Rows no longer shown turn invalid.
void LibrarySortFilterModel::followPersistentIndexes(const QVector<int>& before)
{
    const QModelIndexList held = persistentIndexList();
    QModelIndexList to;
    to.reserve(held.size());
    for (const QModelIndex& index : held) {
        const int sourceRow = index.row() < before.size() ? before.at(index.row()) : -1;
        const int row = sourceRow >= 0 && sourceRow < m_viewRowOf.size() ? m_viewRowOf.at(sourceRow) : -1;
        to.append(row >= 0 ? createIndex(row, index.column()) : QModelIndex());
    }
    changePersistentIndexList(held, to);
}

// The filter result after a change of the library, which keeps the view in place where it can.
void LibrarySortFilterModel::refilter()
{
    showRows(passingRows(), RowsChange::ByTheLibrary);
}

// m_laidOutAnew is cleared here and set by showRows only when the user's change needed a whole new
// layout; rowsLaidOutAnew is emitted after that.
void LibrarySortFilterModel::refilterForTheUser()
{
    m_laidOutAnew = false;
    showRows(passingRows(), RowsChange::ByTheUser);
    if (std::exchange(m_laidOutAnew, false))
        emit rowsLaidOutAnew();
}

// Rebuilds everything in one reset.
void LibrarySortFilterModel::invalidate()
{
    beginResetModel();
    endResetWithRowsAnew();
}

// Only the rows already shown are reordered; the layout change is emitted even when no row moved.
void LibrarySortFilterModel::resort()
{
    rebuildOrder();
    // The rows shown stay; only their order changes.
    QVector<int> rows;
    rows.reserve(m_rows.size());
    for (const int row : qAsConst(m_sorted)) {
        if (row < m_viewRowOf.size() && m_viewRowOf.at(row) >= 0)
            rows.append(row);
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QVector<int> before = m_rows;
    m_rows = rows;
    mapViewRows();
    followPersistentIndexes(before);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void LibrarySortFilterModel::sortBy(int role, Qt::SortOrder order)
{
    // Nothing happens when the same sort is already in effect.
    if (m_sortColumn == 0 && role == m_role && order == m_sortOrder)
        return;
    m_sortColumn = 0;
    m_role = role;
    m_sortOrder = order;
    resort();
}

// The pattern is built once, and the matches are computed before refiltering. filterStringChanged
// also updates the selection summary, through the connection made in the constructor.
void LibrarySortFilterModel::setFilterString(const QString& text)
{
    m_filterString = text;
    m_search = SearchPattern::fromText(text);
    if (!text.isEmpty())
        rebuildMatches();
    refilterForTheUser();
    emit filterStringChanged();
}

// The signal goes out only when the value changes; the same holds for setIsAnyFilteredSelected.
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
    // Entering the collection kind follows the current collection's product count. Leaving it
    // drops the collection, which then does not refilter by itself since the kind is no longer
    // custom, so one refilter follows.
    if (kind == LibraryFilterType::CUSTOM_COLLECTION)
        connectFilteredCollection();
    else
        setCustomCollectionFilter(static_cast<const Collection*>(nullptr));
    m_kindsStale = true;
    refilterForTheUser();
    emit filterTypeChanged();
}

// For QML; an object that is not a Collection clears the filter.
void LibrarySortFilterModel::setCustomCollectionFilter(QObject* collection)
{
    setCustomCollectionFilter(static_cast<const Collection*>(qobject_cast<Collection*>(collection)));
}

const Collection* LibrarySortFilterModel::customCollectionFilter() const
{
    return m_collection.data();
}

// The id is kept beside the pointer so that a reset of the collections model can find the
// collection again.
void LibrarySortFilterModel::setCustomCollectionFilter(const Collection* collection)
{
    if (collection == m_collection.data())
        return;
    if (m_collection)
        disconnect(m_collection, nullptr, this, nullptr);
    m_collection = collection;
    m_collectionId = collection ? collection->id() : QString();
    // The rows are filtered anew only while the collection kind is in effect.
    if (m_filter == LibraryFilterType::CUSTOM_COLLECTION) {
        connectFilteredCollection();
        m_kindsStale = true;
        refilterForTheUser();
    }
    emit customCollectionFilterChanged();
}

void LibrarySortFilterModel::connectFilteredCollection()
{
    // UniqueConnection keeps repeated calls to one connection.
    if (m_collection) {
        connect(m_collection, &Collection::productsCountChanged, this,
                &LibrarySortFilterModel::onCollectionProductsChanged, Qt::UniqueConnection);
    }
}

// Membership changed: the kinds are recomputed and the view is filtered as a change of the
// library.
void LibrarySortFilterModel::onCollectionProductsChanged()
{
    m_kindsStale = true;
    refilter();
}

// The filter drops its collection when that collection is about to leave the collections model.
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
    // Nothing to follow without a collections model, or without a collection or its id.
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

// Returns to all products. When the kind was not already ALL, one refilter and filterTypeChanged
// follow.
void LibrarySortFilterModel::dropFilteredCollection()
{
    const bool kindChanges = m_filter != LibraryFilterType::ALL;
    m_filter = LibraryFilterType::ALL; // before, so that dropping the collection filters once
    setCustomCollectionFilter(static_cast<const Collection*>(nullptr));
    if (!kindChanges)
        return;
    m_kindsStale = true;
    refilterForTheUser();
    emit filterTypeChanged();
}

// Skipped while setSelectedOfFiltered writes, which calls it once afterwards.
void LibrarySortFilterModel::updateFilteredSelected()
{
    if (m_bulkSelection || !m_library)
        return;
    bool all = true;
    bool any = false;
    const int rows = rowCount();
    const int selected = m_library->selectedCount();
    // A view as long as the library shows every product.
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
    // The loop stops once both a selected and an unselected product have been seen, since neither
    // answer can change after that.
    for (int row = 0; row < rows && (all || !any); ++row) {
        const LibraryItem* item = m_library->libraryItem(m_rows.at(row));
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
    const QList<int> targets = m_rows.toList();
    m_bulkSelection = true;
    m_library->setSelectedForSync(targets, selected);
    m_bulkSelection = false;

    updateFilteredSelected();
    // No new layout of the whole view: the library announced the rows it
    // changed, and the proxy has filtered and sorted those again already.
    // Also for an empty view, where the summary says "all" of nothing.
    setIsAllFilteredSelected(selected);
}

// A view row out of range is passed on to the library as -1.
int LibrarySortFilterModel::filesCount(int row) const
{
    return m_library ? m_library->filesCount(rowToSource(row)) : 0;
}

void LibrarySortFilterModel::deleteRows(QList<int> rows)
{
    Q_UNUSED(rows)
}

// Reads a view row's value by role name; an unknown name becomes role -1.
QVariant LibrarySortFilterModel::get(int row, const QByteArray& role) const
{
    return data(index(row, 0), roleNames().key(role, -1));
}

// The product's view row, or -1 when the library does not list it or it is hidden.
int LibrarySortFilterModel::indexByLibraryItem(LibraryItem* item) const
{
    if (!m_library)
        return -1;
    const int sourceRow = m_library->indexByLibraryItem(item);
    if (sourceRow < 0 || sourceRow >= m_viewRowOf.size())
        return -1;
    return m_viewRowOf.at(sourceRow);
}

// -1 for a row outside the view.
int LibrarySortFilterModel::rowToSource(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return -1;
    return m_rows.at(row);
}

// The number of rows in view.
int LibrarySortFilterModel::size() const
{
    return rowCount();
}
