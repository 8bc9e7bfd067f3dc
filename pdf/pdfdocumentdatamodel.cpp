/*
 * Serves one row per page to the reader's grid through three roles, and runs hit navigation for
 * the text search over page texts read lazily through the image provider. A row's image address
 * comes from the provider's cache check, which also queues a render when the image is missing or
 * too narrow. The model learns of finished renders through a queued signal and re-signals that
 * row's address. The search string, page and position are set from the scene and read back by
 * textRangeSet when the provider builds highlight requests.
 */
#include "pdfdocumentdatamodel.h"

#include "pageid.h"
#include "pdfimageprovider.h"
#include "pdfsearchengine.h"
#include "textsearch.h"

#include <atomic>

namespace
{

const QString ImageAddressPrefix = QStringLiteral("image://pdf/");

// Every read of the highlight role anywhere gives a new value, so a scene
// binding sees a change each time the role is signalled.
std::atomic<quint64> s_highlightCounter{0};

} // namespace

PdfDocumentDataModel::PdfDocumentDataModel(PdfImageProvider* provider, QObject* parent)
    : QAbstractListModel(parent), m_provider(provider)
{
    if (m_provider) {
        // The provider keeps this pointer to read the search state when it builds highlight
        // ranges.
        m_provider->setModel(this);
        // Queued, because the signal is relayed from the render worker's thread and the row must
        // be re-signalled on the GUI thread.
        connect(m_provider, &PdfImageProvider::aPageIsReady, this, &PdfDocumentDataModel::updateThePage,
                Qt::QueuedConnection);
    }
}

PdfDocumentDataModel::~PdfDocumentDataModel()
{
    // The count reads this model's texts: it ends before anything here goes.
    if (m_searchEngine)
        m_searchEngine->stop();
    if (m_provider)
        m_provider->setModel(nullptr);
}

int PdfDocumentDataModel::rowCount(const QModelIndex& parent) const
{
    // A list: rows have no children, or a tree view would recurse forever.
    return parent.isValid() ? 0 : m_rowCount;
}

QVariant PdfDocumentDataModel::data(const QModelIndex& index, int role) const
{
    // The bound check guards against a stale index from a view after a reset shrank the rows.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rowCount)
        return QVariant();
    switch (role) {
    case PageLinkRole: {
        const QString id = makePageId(index.row());
        // checkTheImage is not a pure query: on a miss it queues a render, highlights and a
        // prefetch, so reading this role starts the work that later fills it.
        return m_provider && m_provider->checkTheImage(id) ? ImageAddressPrefix + id : QString();
    }
    case PageNumberRole:
        return makePageId(index.row());
    case HighlightFlagRole:
        return QString::number(s_highlightCounter++);
    default:
        return QVariant();
    }
}

QVariant PdfDocumentDataModel::headerData(int, Qt::Orientation, int role) const
{
    if (role == Qt::DisplayRole)
        return QStringLiteral("Remove the header!");
    return QVariant();
}

QHash<int, QByteArray> PdfDocumentDataModel::roleNames() const
{
    return {{PageLinkRole, "pageLink"}, {PageNumberRole, "pageNumber"}, {HighlightFlagRole, "highlightFlag"}};
}

void PdfDocumentDataModel::updateModel()
{
    // A reset, not a layout change: the number of rows changes.
    beginResetModel();
    // Without a provider the grid is empty.
    m_rowCount = m_provider ? m_provider->pageCount() : 0;
    endResetModel();
}

int PdfDocumentDataModel::pageCount() const
{
    return m_rowCount;
}

void PdfDocumentDataModel::setSearchString(const QVariant& text, const QVariant& page)
{
    m_searchString = text.toString();
    bool ok = false;
    // A page that is not a number leaves the current search page unchanged, so the text alone can
    // be updated.
    const int number = page.toInt(&ok);
    if (ok)
        m_currentSearchPage = number;
}

void PdfDocumentDataModel::clearCache()
{
    clearTexts();
    m_searchString.clear();
    m_currentSearchPage = 0;
    // -1 means no hit is current yet, so the next forward step takes the first hit on the page.
    m_currentSearchPosition = -1;
}

void PdfDocumentDataModel::clearTexts()
{
    std::lock_guard<std::mutex> lock(m_modelMutex);
    m_pageTexts.clear();
}

void PdfDocumentDataModel::fileIsBeingSet()
{
    cancelSearch();
    // The search is cancelled before the texts go, so the count is not mid-read when they are
    // cleared.
    clearTexts();
}

void PdfDocumentDataModel::cancelSearch()
{
    if (m_searchEngine)
        m_searchEngine->cancel();
}

void PdfDocumentDataModel::forgetProvider()
{
    if (m_searchEngine)
        m_searchEngine->stop();
    m_provider = nullptr;
}

void PdfDocumentDataModel::setSearchEngine(PdfSearchEngine* engine)
{
    m_searchEngine = engine;
}

QString PdfDocumentDataModel::makePageId(int row)
{
    return PageId::make(row);
}

QString PdfDocumentDataModel::pageText(ushort page)
{
    const auto cached = m_pageTexts.constFind(page);
    if (cached != m_pageTexts.constEnd())
        return cached.value();
    // An empty text is returned but not stored, so the page is read again once a document is
    // ready.
    if (!m_provider || !m_provider->ready())
        return QString(); // not kept: the document is not open yet
    const QString text = m_provider->rawPageText(page);
    m_pageTexts.insert(page, text);
    return text;
}

std::mutex& PdfDocumentDataModel::modelMutex()
{
    return m_modelMutex;
}

QString PdfDocumentDataModel::lockedPageText(ushort page)
{
    std::lock_guard<std::mutex> lock(m_modelMutex);
    return pageText(page);
}

QPdfiumPage::TextRangeSet PdfDocumentDataModel::textRangeSet(ushort page)
{
    QPdfiumPage::TextRangeSet ranges;
    // A current page of -1 turns highlighting off even while a search string is set.
    if (m_searchString.isEmpty() || m_currentSearchPage == -1)
        return ranges;
    const QString text = lockedPageText(page);
    const bool currentPage = page == m_currentSearchPage;
    for (const TextSearch::Hit& hit : TextSearch::findHits(text, m_searchString)) {
        // Range fields are 16-bit: a hit beyond them cannot be drawn.
        if (hit.start > 0xFFFF || hit.count > 0xFFFF)
            break;
        // Only the hit at the current navigation position on the current page gets marker 1, so it
        // can be drawn apart from the others.
        const uint32_t marker = currentPage && hit.start == m_currentSearchPosition ? 1 : 0;
        ranges.insert({static_cast<uint16_t>(hit.start), static_cast<uint16_t>(hit.count), marker});
    }
    return ranges;
}

QString PdfDocumentDataModel::searchString() const
{
    return m_searchString;
}

int PdfDocumentDataModel::currentSearchPage() const
{
    return m_currentSearchPage;
}

int PdfDocumentDataModel::currentSearchPosition() const
{
    return m_currentSearchPosition;
}

QVariantMap PdfDocumentDataModel::pointTheNextResult()
{
    return pointTheResult(Direction::Forward);
}

QVariantMap PdfDocumentDataModel::pointThePreviousResult()
{
    return pointTheResult(Direction::Backward);
}

QVariantMap PdfDocumentDataModel::pointTheResult(Direction direction)
{
    const auto onlyPage = [this] { return QVariantMap{{QStringLiteral("currentPage"), m_currentSearchPage}}; };
    // Nothing to search: the position is reset so a later step starts from the top of the page.
    if (m_currentSearchPage == -1 || m_rowCount <= 0 || m_searchString.isEmpty()) {
        m_currentSearchPosition = -1;
        return onlyPage();
    }
    // A page outside the rows (a smaller book opened after a larger one)
    // would never come round again.
    if (m_currentSearchPage < 0 || m_currentSearchPage >= m_rowCount) {
        m_currentSearchPage = 0;
        m_currentSearchPosition = -1;
    }
    // The loop ends when it comes back round to this page, so a search with no hits anywhere
    // visits each page exactly once.
    const int startPage = m_currentSearchPage;
    do {
        const QString text = lockedPageText(static_cast<ushort>(m_currentSearchPage));
        const QVector<TextSearch::Hit> hits = TextSearch::findHits(text, m_searchString);
        const TextSearch::Hit* found = nullptr;
        if (direction == Direction::Forward) {
            for (const TextSearch::Hit& hit : hits) {
                // Forward takes the first hit past the current position; from -1 that is the
                // page's first hit.
                if (hit.start > m_currentSearchPosition) {
                    found = &hit;
                    break;
                }
            }
        } else {
            for (auto hit = hits.crbegin(); hit != hits.crend(); ++hit) {
                // Backward from -1 takes the page's last hit; otherwise the nearest hit before the
                // current position.
                if (m_currentSearchPosition == -1 || hit->start < m_currentSearchPosition) {
                    found = &*hit;
                    break;
                }
            }
        }
        if (found) {
            m_currentSearchPosition = found->start;
            if (!m_provider)
                return onlyPage();
            return m_provider->pointCurrentSearchPosition(static_cast<uint16_t>(m_currentSearchPage),
                                                          found->start, found->count);
        }
        // Moving to another page starts it from -1, which picks its first hit going forward and
        // its last going backward.
        m_currentSearchPosition = -1;
        if (direction == Direction::Forward)
            m_currentSearchPage = (m_currentSearchPage + 1) % m_rowCount;
        else
            m_currentSearchPage = (m_currentSearchPage + m_rowCount - 1) % m_rowCount;
    } while (m_currentSearchPage != startPage);
    // Reached only when no page, the start page included, had a hit in the search direction.
    return onlyPage();
}

void PdfDocumentDataModel::updateThePage(uint16_t page)
{
    // Drops a late signal for a page of a larger book opened before this one.
    if (page >= m_rowCount)
        return;
    const QModelIndex row = index(page);
    emit dataChanged(row, row, {PageLinkRole});
}

void PdfDocumentDataModel::updateTheHighlightings(uint16_t page)
{
    if (page >= m_rowCount)
        return;
    const QModelIndex row = index(page);
    emit dataChanged(row, row, {HighlightFlagRole});
}
