/*
 * Serves cached page images to the scene's image engine and keeps per-book state for each open
 * book, handing every render, highlight, link and text request to the PDFium worker thread. Each
 * book has its own page cache, and the active one is given to the worker, which renders into it
 * under the page-cache mutex. Highlight rectangles live in a map guarded by the worker's document
 * mutex. A miss in checkTheImage queues a render, a highlight request and a prefetch of the next
 * page, and the worker's ready signal flows back through aPageIsReady to the model. setFilename
 * writes the path into whichever book is active, so the book is switched to before its file is
 * set.
 */
#include "pdfimageprovider.h"

#include "pageid.h"
#include "pagescache.h"
#include "pdfdocumentdatamodel.h"
#include "textsearch.h"

#include <QDebug>
#include <QFileInfo>
#include <QStandardItem>
#include <QStandardItemModel>

#include <cmath>
#include <limits>

namespace
{

// Outline titles are shown as one line; longer ones are cut.
constexpr int MaxContentTitleLength = 1024;
// A cached image narrower than this share of the cell's device pixels counts as too blurry and is
// rendered again.
constexpr double AcceptedWidthShare = 0.8;

// The value as a whole number from 0 to 65535 (a fraction is truncated), or
// -1 when it is no such number.
int unsignedNumber(const QVariant& value)
{
    bool ok = false;
    // Goes through double so a scene value such as 312.7 is accepted and truncated to 312, while
    // NaN, infinity, negatives and values over 65535 all give -1.
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < 0 || number > std::numeric_limits<uint16_t>::max())
        return -1;
    return static_cast<int>(number);
}

// Recurses through every level of the outline, not only the top rows.
void capTitles(QStandardItem* item)
{
    if (item->text().size() > MaxContentTitleLength)
        item->setText(item->text().left(MaxContentTitleLength));
    for (int row = 0; row < item->rowCount(); ++row)
        capTitles(item->child(row));
}

} // namespace

BookState::BookState() : pagesCache(std::make_shared<PagesCache>())
{
}

PdfImageProvider::PdfImageProvider(double devicePixelRatio)
    : QQuickImageProvider(QQuickImageProvider::Image)
    , m_activeBook(std::make_shared<BookState>())
    , m_worker(std::make_unique<PdfiumFrontController>(&m_highlights, &m_pageCacheMutex, devicePixelRatio))
    , m_cacheByteLimit(PagesCache::DefaultByteLimit)
{
    // Re-emitted as this provider's own signal, which the model listens to.
    connect(m_worker.get(), &PdfiumFrontController::aPageIsReady, this, &PdfImageProvider::aPageIsReady,
            Qt::QueuedConnection);
    // A report found before the tool tip was taken down is dropped.
    connect(
        m_worker.get(), &PdfiumFrontController::linkReady, this,
        [this](const QString& address, quint64 epoch) {
            // A link report carrying an older epoch is dropped here.
            if (epoch == m_worker->linkEpoch())
                linkReady(address);
        },
        Qt::QueuedConnection);
    // Gives the worker the placeholder book's cache, so renders have a target before any book is
    // switched to.
    activateCache();
}

PdfImageProvider::~PdfImageProvider()
{
    // The model's count reads pages through this provider: it ends first.
    if (m_model)
        m_model->forgetProvider();
    m_worker->stopAndWait();
}

QImage PdfImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    qDebug().nospace() << "PdfImageProvider requestImage: " << id;
    QImage result;
    {
        // The cache is read under the lock only, and the render is queued after it is released.
        std::lock_guard<std::mutex> lock(m_pageCacheMutex);
        if (m_activeBook->pagesCache->contains(id))
            result = m_activeBook->pagesCache->image(id);
    }
    // Evicted since the model offered it: rendered again and announced.
    if (result.isNull())
        m_worker->addToQueue(PageRequest(PageRequest::RenderPage, id, requestedSize));
    // A miss reports an empty size along with the null image.
    if (size)
        *size = result.size();
    return result;
}

bool PdfImageProvider::checkTheImage(const QString& id)
{
    {
        std::lock_guard<std::mutex> lock(m_pageCacheMutex);
        const PagesCache& cache = *m_activeBook->pagesCache;
        // A cached image that is too narrow, for example after the cells were widened, counts as
        // missing and is rendered again.
        if (cache.contains(id) && cache.image(id).width() >= m_minimumAcceptedWidth)
            return true;
    }
    m_worker->addToQueue(PageRequest(PageRequest::RenderPage, id, QSize(-1, -1)));
    // Highlights are requested along with every render, so a new image shows the current search
    // hits.
    makeTheHighlightings(id);
    prefetchNextPage(id);
    return false;
}

void PdfImageProvider::prefetchNextPage(const QString& id)
{
    // The cast wraps page 65535 round to 0, which the check below rejects.
    const uint16_t next = static_cast<uint16_t>(pageNumberFromLink(id) + 1);
    if (next == 0 || next >= m_pageCount)
        return;
    // Built even when the image is cached: makeTextRange also drops stale highlights of a page
    // with no hits.
    Ranges ranges = makeTextRange(next);
    // A cached next page needs no prefetch, so its ranges go unused.
    if (!isPageImageCached(PageId::make(next)))
        m_worker->addToQueue(PageRequest(PageRequest::PrefetchPage, std::move(ranges), next));
}

bool PdfImageProvider::isPageImageCached(const QString& id)
{
    std::lock_guard<std::mutex> lock(m_pageCacheMutex);
    return m_activeBook->pagesCache->contains(id);
}

bool PdfImageProvider::switchToBook(const QString& bookPath)
{
    qDebug().nospace() << "switchToBook: " << bookPath;
    // A link tool tip belongs to the book it was found in.
    clearTooltip();
    if (m_model)
        m_model->cancelSearch();
    // Clears the cache of the book being left, since m_activeBook still points to it here.
    clearPagesCache();
    for (const std::shared_ptr<BookState>& book : m_openBooks) {
        if (book->path == bookPath) {
            qDebug() << "Cached book";
            m_activeBook = book;
            activateCache();
            // false: the book was open already, and its document is not loaded again here.
            return false;
        }
    }
    qDebug() << "New book";
    auto book = std::make_shared<BookState>();
    book->path = bookPath;
    m_activeBook = book;
    // Only a new book drops the highlight map and the worker's cache; a book already open keeps
    // them.
    clearHighlightingsCache();
    m_worker->clearCache();
    activateCache();
    m_openBooks.push_back(book);
    // true tells the caller that the file still has to be loaded, through setFilename.
    return true;
}

void PdfImageProvider::activateCache()
{
    {
        std::lock_guard<std::mutex> lock(m_pageCacheMutex);
        // Limits are set per cache, so a book made active again picks up the current visible count
        // and byte limit.
        applyCacheLimits(*m_activeBook->pagesCache);
    }
    // Under the document lock, with the queue emptied: no render taken for
    // the book left can land in this cache.
    m_worker->setPagesCache(m_activeBook->pagesCache);
}

void PdfImageProvider::applyCacheLimits(PagesCache& cache) const
{
    // The floor is the visible pages plus the prefetched ones, so a full screen never evicts its
    // own images.
    cache.setLimits(m_cacheByteLimit, m_visiblePages + PrefetchedPages);
}

QString PdfImageProvider::getActiveBookPath() const
{
    return m_activeBook->path;
}

QString PdfImageProvider::getActiveBookName() const
{
    return m_activeBook->path.isEmpty() ? QString() : QFileInfo(m_activeBook->path).fileName();
}

QString PdfImageProvider::getBookPath(const QString& bookName) const
{
    for (const std::shared_ptr<BookState>& book : m_openBooks) {
        if (QFileInfo(book->path).fileName() == bookName)
            return book->path;
    }
    return QString();
}

bool PdfImageProvider::isOpenBook(const QString& path) const
{
    for (const std::shared_ptr<BookState>& book : m_openBooks) {
        if (book->path == path)
            return true;
    }
    return false;
}

bool PdfImageProvider::closeActiveBook()
{
    // The placeholder book and a book whose file failed to open are not closable.
    if (m_activeBook->path.isEmpty() || !isOpenBook(m_activeBook->path))
        return false;
    if (m_model)
        m_model->cancelSearch();
    m_worker->closeCurrentBook();
    clearTooltip();
    // Removes the active book by identity, not by path.
    m_openBooks.remove_if([this](const std::shared_ptr<BookState>& book) { return book == m_activeBook; });
    if (m_openBooks.empty()) {
        // No document is left to render from: the scene lists no page.
        m_pageCount = 0;
        m_ready = false;
        emit readyChanged(false);
        return false;
    }
    // The first book still open becomes active; the caller gets true and has to bring its document
    // back.
    m_activeBook = m_openBooks.front();
    activateCache();
    return true;
}

void PdfImageProvider::setCurrentPage(int index, const QString& bookPath)
{
    // A call for a book that is no longer active is ignored, so a late report cannot move the
    // wrong book's page.
    if (!m_activeBook->path.isEmpty() && m_activeBook->path == bookPath) {
        qDebug().nospace() << "setCurrentPage: " << index;
        m_activeBook->currentPage = index;
    } else {
        qDebug() << "setCurrentPage: m_bookState is null or path changed";
    }
}

int PdfImageProvider::getPageIndex() const
{
    return m_activeBook->currentPage;
}

int PdfImageProvider::getOpenedBooksCount() const
{
    return static_cast<int>(m_openBooks.size());
}

bool PdfImageProvider::ready() const
{
    return m_ready;
}

int PdfImageProvider::pageCount() const
{
    return m_pageCount;
}

void PdfImageProvider::setFilename(const QString& path)
{
    m_activeBook->path = path;
    m_ready = false;
    // The scene hears not-ready before the load, so it stops asking for pages of the old document.
    emit readyChanged(false);
    // The count of the book left ends, and its page texts go, before the
    // document changes.
    if (m_model)
        m_model->fileIsBeingSet();
    // The worker thread is started before loadFile, which runs on it.
    m_worker->startThread();
    // The count is zero during the load, so a row asked for meanwhile finds no page.
    m_pageCount = 0;
    const PdfDocumentProperties properties = m_worker->loadFile(path);
    m_pageCount = properties.valid ? properties.pageCount : 0;
    m_loadStatus = properties.status;
    m_ready = properties.valid;
    clearTooltip();
    // A file that did not open is no open book: closing or leaving its
    // failure never comes back to it.
    if (!m_ready)
        m_openBooks.remove_if([this](const std::shared_ptr<BookState>& book) { return book == m_activeBook; });
    // Emitted twice in total: false before the load, the outcome after it.
    emit readyChanged(m_ready);
}

int PdfImageProvider::loadStatus() const
{
    return m_loadStatus;
}

QString PdfImageProvider::pageText(int index)
{
    // The raw text feeds the search and the page-text cache, while this readable form is for
    // display.
    return TextSearch::readableText(rawPageText(index));
}

QString PdfImageProvider::rawPageText(int index)
{
    if (!m_ready)
        return QString();
    return m_worker->pageText(index);
}

int PdfImageProvider::setCurrentCellWidth(const QVariant& width)
{
    const int value = unsignedNumber(width);
    if (value < 0)
        return -1;
    const int height = m_worker->setCurrentCellWidth(static_cast<uint16_t>(value));
    // A negative height means the worker refused the width, and the accepted width stays as it
    // was; for width 300 at ratio 2 the threshold becomes 300 * 2 * 0.8 = 480 pixels.
    if (height >= 0)
        m_minimumAcceptedWidth = static_cast<uint16_t>(value * m_worker->devicePixelRatio() * AcceptedWidthShare);
    return height;
}

int PdfImageProvider::setCurrentCellHeight(const QVariant& height)
{
    const int value = unsignedNumber(height);
    if (value < 0)
        return -1;
    return m_worker->setCurrentCellHeight(static_cast<uint16_t>(value));
}

void PdfImageProvider::setVisiblePageCount(const QVariant& count)
{
    const int value = unsignedNumber(count);
    if (value < 0)
        return;
    // The count is stored before taking the lock, and the limits are applied at once, which may
    // evict.
    m_visiblePages = value;
    std::lock_guard<std::mutex> lock(m_pageCacheMutex);
    applyCacheLimits(*m_activeBook->pagesCache);
}

void PdfImageProvider::setPageCacheByteLimit(qint64 bytes)
{
    // Applied to the active cache now; other books get it when they become active.
    m_cacheByteLimit = bytes;
    std::lock_guard<std::mutex> lock(m_pageCacheMutex);
    applyCacheLimits(*m_activeBook->pagesCache);
}

void PdfImageProvider::clearCache()
{
    // The active book's page images stay; only highlights and the worker's own cache go.
    clearHighlightingsCache();
    m_worker->clearCache();
}

void PdfImageProvider::clearPagesCache()
{
    std::lock_guard<std::mutex> lock(m_pageCacheMutex);
    m_activeBook->pagesCache->clear();
}

void PdfImageProvider::checkTheImageVariant(const QVariant& page)
{
    const int value = unsignedNumber(page);
    // Invalid input is ignored, since checkTheImage would otherwise queue a render for no real
    // page.
    if (value >= 0)
        checkTheImage(PageId::make(value));
}

void PdfImageProvider::stopThePdfiumController()
{
    m_worker->stopAndWait();
}

void PdfImageProvider::startThePdfiumController()
{
    // Without a loaded document there is nothing for the thread to serve.
    if (m_ready)
        m_worker->startThread();
}

bool PdfImageProvider::fillContentModel()
{
    if (!m_contentModel) {
        qDebug().nospace() << "ERROR: " << "Initialize the model pointer first";
        return false;
    }
    // Cleared before the worker fills it, so a failed walk leaves the model empty instead of
    // stale.
    m_contentModel->clear();
    // The worker walks the outline under its document lock and fills the
    // model after releasing it.
    if (!m_worker->fillContentModel(m_contentModel))
        return false;
    capTitles(m_contentModel->invisibleRootItem());
    // An outline with no entries counts as failure, just like an error.
    return m_contentModel->rowCount() > 0;
}

void PdfImageProvider::requestLinkAtPoint(uint16_t page, const QPointF& point)
{
    // Goes straight to the worker, not through the queue, unlike opening a link.
    m_worker->requestLinkAtPoint(page, point);
}

void PdfImageProvider::openLinkAtPoint(uint16_t page, const QPointF& point)
{
    m_worker->addToQueue(PageRequest(PageRequest::OpenLink, page, point));
}

QString PdfImageProvider::getTooltipstr() const
{
    return m_tooltip;
}

bool PdfImageProvider::getTooltipstrReady() const
{
    return !m_tooltip.isEmpty();
}

void PdfImageProvider::clearTooltip()
{
    // The worker is told even when no tip is shown.
    m_worker->forgetLink();
    if (m_tooltip.isEmpty())
        return;
    m_tooltip.clear();
    emit tooltipChanged();
}

void PdfImageProvider::linkReady(const QString& address)
{
    m_tooltip = address;
    emit tooltipChanged();
}

QVariantList PdfImageProvider::getHighlightRectangles(const QString& pageLink)
{
    const ushort page = pageNumberFromLink(pageLink);
    // The highlight map is shared with the worker, which fills it under its document lock.
    std::lock_guard<std::mutex> lock(m_worker->documentMutex());
    return m_highlights.value(page);
}

void PdfImageProvider::makeTheHighlightings(const QString& pageLink)
{
    if (!pageLink.isEmpty())
        makeTheHighlightingsUint(pageNumberFromLink(pageLink));
}

void PdfImageProvider::makeTheHighlightingsUint(ushort page)
{
    m_worker->addToQueue(PageRequest(PageRequest::Highlight, makeTextRange(page), page));
}

PdfImageProvider::Ranges PdfImageProvider::makeTextRange(ushort page)
{
    Ranges ranges = Ranges::create();
    // Without a model the ranges stay empty, so the page's highlights are removed.
    if (m_model)
        *ranges = m_model->textRangeSet(page);
    // A page with no hits loses its old rectangles now, before any request reaches the worker.
    if (ranges->empty()) {
        std::lock_guard<std::mutex> lock(m_worker->documentMutex());
        m_highlights.remove(page);
    }
    return ranges;
}

void PdfImageProvider::clearHighlightingsCache()
{
    std::lock_guard<std::mutex> lock(m_worker->documentMutex());
    m_highlights.clear();
}

void PdfImageProvider::rebuildHighlightings()
{
    QList<QString> ids;
    {
        std::lock_guard<std::mutex> lock(m_pageCacheMutex);
        // Only the ids are copied under the lock; the requests are queued after it is released.
        ids = m_activeBook->pagesCache->ids();
    }
    for (const QString& id : qAsConst(ids))
        makeTheHighlightings(id);
}

void PdfImageProvider::setModel(PdfDocumentDataModel* model)
{
    if (m_model)
        disconnect(m_worker.get(), nullptr, m_model, nullptr);
    m_model = model;
    if (m_model) {
        // Queued, because the worker signals from its own thread.
        connect(m_worker.get(), &PdfiumFrontController::highlightingsChanged, m_model,
                &PdfDocumentDataModel::updateTheHighlightings, Qt::QueuedConnection);
    }
}

void PdfImageProvider::setContentModel(QStandardItemModel* model)
{
    m_contentModel = model;
}

QVariantMap PdfImageProvider::pointCurrentSearchPosition(uint16_t page, int position, int length)
{
    return m_worker->pointCurrentSearchPosition(page, position, length);
}

uint16_t PdfImageProvider::pageNumberFromLink(const QString& text)
{
    return PageId::pageNumberFromLink(text);
}

uint16_t PdfImageProvider::minimumAcceptedWidth() const
{
    return m_minimumAcceptedWidth;
}

PdfiumFrontController* PdfImageProvider::worker() const
{
    return m_worker.get();
}

std::shared_ptr<PagesCache> PdfImageProvider::activePagesCache() const
{
    // The lock guards the read of m_activeBook's cache pointer against a book switch on another
    // thread.
    std::lock_guard<std::mutex> lock(m_pageCacheMutex);
    return m_activeBook->pagesCache;
}

std::mutex& PdfImageProvider::pageCacheMutex()
{
    return m_pageCacheMutex;
}
