/*
 * The reader's render worker: a thread that owns the open PDF document and serves page requests
 * from a queue. Callers on other threads queue renders, prefetches, highlight and link requests
 * through addToQueue or requestLinkAtPoint. run takes the newest request first and dispatches it
 * through handleRequest. Rendered images go into the shared PagesCache, highlight rectangles into
 * the shared HighlightMap, and completion is reported through signals. A generation counter,
 * bumped whenever the document, the cache or the book changes, makes handlers skip requests queued
 * before the change. Nested locks are always taken in the order document, then page cache, then
 * queue.
 */
#include "pdfiumfrontcontroller.h"

#include "pagescache.h"
#include "qpdfium.h"
#include "webaddress.h"

#include <QDebug>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMetaType>
#include <QScreen>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QStringList>

#include <cmath>
#include <limits>

namespace
{

// Once the queue holds five or more requests, queueLocked drops the newest waiting render before
// it appends anything.
constexpr int MaxQueuedBeforeDrop = 4;

// Falls back to 1.5 and logs it when there is no GUI application or no primary screen, for example
// in a console run.
double detectDevicePixelRatio()
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (application && QGuiApplication::primaryScreen())
        return QGuiApplication::primaryScreen()->devicePixelRatio();
    qDebug().nospace() << "ERROR: " << "An error on actual DPI getting.";
    return 1.5;
}

// The numbers of a page id ("12_1"); a part that is not a number counts as 0.
QVector<uint16_t> pageIdNumbers(const QString& id)
{
    // A part too large for 16 bits, such as "70000", fails toUShort and also counts as 0.
    QVector<uint16_t> numbers;
    for (const QString& part : id.split(QLatin1Char(PdfiumFrontController::FIELD_SEPARATOR))) {
        bool ok = false;
        const ushort value = part.toUShort(&ok);
        if (!ok)
            qDebug().nospace() << "ERROR: " << "Convert " << part << " to number. Fix it!";
        numbers.append(ok ? value : 0);
    }
    return numbers;
}

// Prefetches count as renders, so the drop rule in queueLocked may discard either kind.
bool isRenderOperation(PageRequest::OperationCode operation)
{
    return operation == PageRequest::RenderPage || operation == PageRequest::PrefetchPage;
}

// value truncated toward zero as an int, or -1 when it is not a finite
// number that fits.
int truncatedOrInvalid(double value)
{
    // Examples: 2.9 gives 2, -0.1 gives -1, and NaN or 3e9 give -1.
    if (!std::isfinite(value) || value < 0 || value > std::numeric_limits<int>::max())
        return -1;
    return static_cast<int>(value);
}

// A copy detached under the lock: a shared copy would let the render thread
// change the data in place (it sees the copy's release only as a relaxed
// reference count) while the caller still reads it.
template<typename Container>
Container detachedCopy(std::mutex& mutex, const Container& container)
{
    std::lock_guard<std::mutex> lock(mutex);
    Container copy = container;
    // detach forces the deep copy now, while the lock is still held.
    copy.detach();
    return copy;
}

} // namespace

// A null pageCacheLock falls back to the controller's own mutex. A non-positive or non-finite
// ratio is replaced by the detected one. The default link opener hands URLs to QDesktopServices.
PdfiumFrontController::PdfiumFrontController(HighlightMap* highlightMap, std::mutex* pageCacheLock,
                                             double devicePixelRatio)
    : m_document(std::make_unique<QPdfium>())
    , m_highlightMap(highlightMap)
    , m_pageCacheMutex(pageCacheLock ? pageCacheLock : &m_ownPageCacheMutex)
    , m_linkOpener([](const QUrl& url) { QDesktopServices::openUrl(url); })
    , m_devicePixelRatio(devicePixelRatio > 0 && std::isfinite(devicePixelRatio) ? devicePixelRatio
                                                                                  : detectDevicePixelRatio())
{
    // The signals carry this type across threads.
    qRegisterMetaType<uint16_t>("uint16_t");
    // The signal is emitted on the worker loop. The queued connection runs the slot on the thread
    // that owns this object, which is not the loop.
    connect(this, &PdfiumFrontController::linkOpenRequested, this, &PdfiumFrontController::onLinkOpenRequested,
            Qt::QueuedConnection);
}

// Joins the thread before the members it uses (document, queue, cache) are destroyed.
PdfiumFrontController::~PdfiumFrontController()
{
    stopAndWait();
}

void PdfiumFrontController::run()
{
    // Sleeps until the controller is stopped, a request is queued or a hover is pending. A stop
    // wins over any work still waiting.
    while (true) {
        PageRequest request;
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            m_wakeUp.wait(lock, [this] {
                return !m_running || !m_queue.isEmpty() || m_pendingHover.operation == PageRequest::HoverLink;
            });
            if (!m_running)
                break;
            if (!m_queue.isEmpty()) {
                // Newest first: the page the user just scrolled to is rendered before older
                // requests.
                request = m_queue.takeLast();
            } else {
                // The hover slot is served only when the queue is empty. It holds a single
                // request, so only the latest pointer position is ever looked up.
                request = m_pendingHover;
                m_pendingHover = PageRequest();
            }
        }
        // Called outside the queue lock, on the worker thread, before the request is handled.
        if (m_requestTakenHook)
            m_requestTakenHook(request);
        handleRequest(request);
    }
}

void PdfiumFrontController::addToQueue(const PageRequest& request)
{
    // The signal is emitted after the queue lock is released, so directly connected slots never
    // run while it is held.
    std::optional<uint16_t> ready;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        ready = queueLocked(request);
    }
    if (ready)
        emit aPageIsReady(*ready);
}

std::optional<uint16_t> PdfiumFrontController::queueLocked(const PageRequest& request)
{
    std::optional<uint16_t> ready;
    PageRequest queued = request;
    // The generation is stamped at queue time. Handlers compare it with the current one and skip
    // the request once loadFile, setPagesCache or closeCurrentBook has bumped it.
    queued.generation = m_generation;

    // While the user scrolls fast, the newest waiting render for another page
    // is already superseded; highlight, link and hover requests are never lost.
    if (m_queue.size() > MaxQueuedBeforeDrop && isRenderOperation(m_queue.last().operation)
        && m_queue.last().page != queued.page) {
        // Example: five requests wait, the last a render of page 7, and page 9 is queued. The
        // render of page 7 goes, and page 9's request is appended.
        const PageRequest dropped = m_queue.takeLast();
        forgetIds(dropped);
        // The scene still waits for the page. A prefetch that rendered it
        // while this render waited told nothing, so it is told now;
        // otherwise the next render of the page tells, prefetch or not.
        if (dropped.operation == PageRequest::RenderPage) {
            // QSet::remove answers whether the id was there, so a silent prefetch is announced
            // exactly once.
            if (m_silentlyRenderedIds.remove(dropped.pageId))
                ready = dropped.page;
            else
                m_droppedIds.insert(dropped.pageId);
        }
    }

    switch (queued.operation) {
    case PageRequest::Highlight:
        // The newer ranges of a page replace the older.
        for (int i = m_queue.size() - 1; i >= 0; --i) {
            if (m_queue.at(i).operation == PageRequest::Highlight && m_queue.at(i).page == queued.page)
                m_queue.remove(i);
        }
        break;
    case PageRequest::PrefetchPage:
        // Prefetches are not deduplicated. The id marks that at least one prefetch of the page
        // waits, and forgetIds removes it only with the last of them.
        m_highlightIds.insert(queued.pageId);
        break;
    case PageRequest::RenderPage:
        // The early return may still carry a page announced by the drop above.
        if (m_requestedIds.contains(queued.pageId))
            return ready; // waiting or being rendered already
        m_requestedIds.insert(queued.pageId);
        break;
    default:
        break;
    }
    m_queue.append(queued);
    // There is a single worker, so waking one waiter is enough.
    m_wakeUp.notify_one();
    return ready;
}

// The caller holds the queue lock, and the request has already left the queue. A render's id is
// freed so a later render of the page can be queued again.
void PdfiumFrontController::forgetIds(const PageRequest& request)
{
    if (request.operation == PageRequest::RenderPage) {
        m_requestedIds.remove(request.pageId);
    } else if (request.operation == PageRequest::PrefetchPage) {
        for (const PageRequest& other : qAsConst(m_queue)) {
            if (other.operation == PageRequest::PrefetchPage && other.pageId == request.pageId)
                return; // another prefetch of the page still waits
        }
        m_highlightIds.remove(request.pageId);
    }
}

// Leaves the pending hover and the generation alone. Callers that change the document also reset
// the hover and bump the generation.
void PdfiumFrontController::clearQueueLocked()
{
    m_queue.clear();
    m_requestedIds.clear();
    m_highlightIds.clear();
    m_droppedIds.clear();
    m_silentlyRenderedIds.clear();
}

// Replaces any hover not yet taken rather than queuing another one.
void PdfiumFrontController::requestLinkAtPoint(uint16_t page, const QPointF& point)
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_pendingHover = PageRequest(PageRequest::HoverLink, page, point);
    m_pendingHover.generation = m_generation;
    m_wakeUp.notify_one();
}

// A prefetch fills the page's highlights before it renders, so both are ready when the scene
// reaches the page.
void PdfiumFrontController::handleRequest(const PageRequest& request)
{
    switch (request.operation) {
    case PageRequest::RenderPage:
        renderPageRequest(request);
        break;
    case PageRequest::HoverLink:
        linkHoverRequest(request);
        break;
    case PageRequest::OpenLink:
        openUrlAtPoint(request);
        break;
    case PageRequest::PrefetchPage:
        fillHighlightings(request);
        renderPageRequest(request);
        break;
    case PageRequest::Highlight:
        fillHighlightings(request);
        break;
    default:
        break;
    }
}

// Holds the document lock for the whole request and nests the page-cache lock and then the queue
// lock inside it, following the reader's lock order.
void PdfiumFrontController::renderPageRequest(const PageRequest& request)
{
    uint16_t page = 0;
    bool announce = false;
    {
        std::lock_guard<std::mutex> documentLock(m_documentMutex);
        // Queued for a document or book that is no longer open: its ids were
        // cleared with the queue, and its image would land under the wrong
        // page of another book.
        if (request.generation != m_generation)
            return;
        const QVector<uint16_t> numbers = pageIdNumbers(request.pageId);
        // value(0) yields page 0 for an id with no numbers.
        page = numbers.value(0);
        if (!m_document || page >= m_pageCount) {
            qDebug().nospace() << "ERROR: " << "requestImage: Page not valid";
            // Let a later request for the id be queued again.
            std::lock_guard<std::mutex> queueLock(m_queueMutex);
            forgetIds(request);
            return;
        }
        const QPdfiumPage pdfPage = m_document->page(page);
        // Scale choice: with no explicit size, the cell width (already in device pixels) is used,
        // e.g. a 1200-pixel cell over a 600-point page gives scale 2. With an explicit size, width
        // 300 at ratio 2 on a 600-point page gives scale 1. With no cell width yet, the device
        // ratio alone is used.
        double scale = m_devicePixelRatio;
        const double pageWidth = pdfPage.width();
        if (pageWidth > 0) {
            if (request.requestedSize.width() < 0 || request.requestedSize.height() < 0) {
                if (m_cellWidth != 0)
                    scale = m_cellWidth / pageWidth;
            } else {
                scale = m_devicePixelRatio * request.requestedSize.width() / pageWidth;
            }
        } else {
            qDebug().nospace() << "ERROR: " << "Page not valid";
        }
        // Rendered before the page-cache lock is taken, so the GUI thread's
        // cache lookups never wait for a render.
        const QImage image = pdfPage.image(scale);
        {
            std::lock_guard<std::mutex> cacheLock(*m_pageCacheMutex);
            // With no cache handed over, the image is discarded, but the request still completes
            // below.
            if (m_pagesCache)
                m_pagesCache->store(request.pageId, image);
        }
        // The queue lock is nested inside the document lock, never the other way round.
        std::lock_guard<std::mutex> queueLock(m_queueMutex);
        forgetIds(request);
        if (request.operation == PageRequest::RenderPage) {
            announce = true;
            m_droppedIds.remove(request.pageId);
            m_silentlyRenderedIds.remove(request.pageId);
        } else if (m_requestedIds.contains(request.pageId)) {
            // A render of the page waits and will tell; should it be
            // dropped, the drop tells.
            m_silentlyRenderedIds.insert(request.pageId);
        } else {
            // A prefetched page waits silently in the cache until the scene
            // asks, unless the scene asked already and its render was
            // dropped: nothing else would ever tell it, and the page would
            // stay blank.
            announce = m_droppedIds.remove(request.pageId);
        }
    }
    if (announce)
        emit aPageIsReady(page);
}

// Emits only when the address differs from the last one reported, so an empty address is emitted
// once when the pointer leaves a link. After forgetLink bumps the epoch, the last address is
// forgotten and even the same link is reported again, tagged with the new epoch.
void PdfiumFrontController::linkHoverRequest(const PageRequest& request)
{
    QString address;
    {
        std::lock_guard<std::mutex> documentLock(m_documentMutex);
        if (request.generation != m_generation)
            return;
        address = linkAtPointLocked(request.page, request.point);
    }
    const quint64 epoch = m_linkEpoch;
    if (epoch != m_lastLinkEpoch) {
        m_lastLinkEpoch = epoch;
        m_lastLink.clear();
    }
    if (address != m_lastLink) {
        m_lastLink = address;
        emit linkReady(address, epoch);
    }
}

// Resolves the link under the document lock, then validates the address outside it. Only a valid
// web or mail address is passed on, through the queued signal.
void PdfiumFrontController::openUrlAtPoint(const PageRequest& request)
{
    QString address;
    {
        std::lock_guard<std::mutex> documentLock(m_documentMutex);
        if (request.generation != m_generation)
            return;
        address = linkAtPointLocked(request.page, request.point);
    }
    if (address.isEmpty())
        return;
    QUrl url;
    if (!isSafeLinkAddress(address, &url)) {
        // The address itself is the document's text and stays out of the log.
        qDebug().nospace() << "ERROR: " << "Refused to open a link that is not a web or mail address";
        return;
    }
    emit linkOpenRequested(url, QPrivateSignal());
}

void PdfiumFrontController::onLinkOpenRequested(const QUrl& url)
{
    // The fully encoded form is checked again before it reaches the opener. A null opener opens
    // nothing.
    if (m_linkOpener && isSafeLinkAddress(url.toString(QUrl::FullyEncoded)))
        m_linkOpener(url);
}

// Rejects empty addresses and those longer than MaxOpenedLinkBytes in UTF-8. It accepts what
// WebAddress::parse finds valid, or else a strictly parsed mailto URL with a path and no host. On
// success, the parsed URL goes to url when that is not null.
bool PdfiumFrontController::isSafeLinkAddress(const QString& address, QUrl* url)
{
    if (address.isEmpty() || address.toUtf8().size() > MaxOpenedLinkBytes)
        return false;
    // Web addresses are read as tolerantly as a browser reads them: real
    // links hold blanks and "|".
    QUrl parsed = WebAddress::parse(address);
    if (!parsed.isValid()) {
        parsed = QUrl(address, QUrl::StrictMode);
        if (!parsed.isValid() || parsed.scheme().toLower() != QLatin1String("mailto") || parsed.path().isEmpty()
            || !parsed.host().isEmpty())
            return false;
    }
    if (url)
        *url = parsed;
    return true;
}

void PdfiumFrontController::setLinkOpener(LinkOpener opener)
{
    m_linkOpener = std::move(opener);
}

QString PdfiumFrontController::getLinkAtPoint(uint16_t page, const QPointF& point)
{
    std::lock_guard<std::mutex> documentLock(m_documentMutex);
    return linkAtPointLocked(page, point);
}

// The caller holds the document lock. PDF page space grows upward from the bottom, so y is
// flipped: the fraction 0.25 on an 800-point page gives y = 600.
QString PdfiumFrontController::linkAtPointLocked(uint16_t page, const QPointF& point)
{
    if (!m_document || page >= m_pageCount) {
        qDebug().nospace() << "ERROR: " << "getLinkAtPoint: Page not valid";
        return QString();
    }
    // Fractions outside the page (or not numbers at all) would convert to
    // nonsense or undefined values.
    if (!(point.x() >= 0 && point.x() <= 1 && point.y() >= 0 && point.y() <= 1))
        return QString();
    const QPdfiumPage pdfPage = m_document->page(page);
    const double width = pdfPage.width();
    const double height = pdfPage.height();
    const int x = truncatedOrInvalid(point.x() * width);
    const int y = truncatedOrInvalid(height - point.y() * height);
    if (x < 0 || y < 0)
        return QString();
    return pdfPage.getLinkAtPoint(QPoint(x, y));
}

// May run on the search thread. The document lock serialises it with renders and document loads.
QString PdfiumFrontController::pageText(int index)
{
    std::lock_guard<std::mutex> documentLock(m_documentMutex);
    if (!m_document || index < 0 || index >= m_pageCount) {
        qDebug().nospace() << "ERROR: " << "pageText: Page not valid";
        return QString();
    }
    return m_document->page(index).text();
}

PdfDocumentProperties PdfiumFrontController::loadFile(const QString& fileName)
{
    std::lock_guard<std::mutex> documentLock(m_documentMutex);
    m_document.reset(); // the old document goes before the new one is read
    m_document = std::make_unique<QPdfium>(fileName, QString());
    PdfDocumentProperties properties;
    properties.valid = m_document->isValid();
    properties.status = m_document->status();
    int count = properties.valid ? m_document->pageCount() : 0;
    // Example: a 70000-page file is served as 65535 pages, and every later page fails the page
    // checks.
    if (count > std::numeric_limits<uint16_t>::max()) {
        qDebug().nospace() << "ERROR: " << "Page count " << count << " clamped to "
                           << std::numeric_limits<uint16_t>::max();
        count = std::numeric_limits<uint16_t>::max();
    }
    m_pageCount = static_cast<uint16_t>(count);
    properties.pageCount = m_pageCount;
    {
        // Whatever was rendered since the cache was handed over belongs to
        // the document open then, perhaps another book's.
        std::lock_guard<std::mutex> cacheLock(*m_pageCacheMutex);
        if (m_pagesCache)
            m_pagesCache->clear();
    }
    {
        std::lock_guard<std::mutex> queueLock(m_queueMutex);
        clearQueueLocked();
        m_pendingHover = PageRequest();
        // A request that run has already taken waits for the document lock held here. When it gets
        // the lock it sees the new generation and does nothing.
        ++m_generation;
    }
    return properties;
}

// A render stores while it holds the document lock, so once the swap is done no render can put an
// old page into the new cache. The queue is cleared and the generation bumped so that requests
// made for the old cache are not served into the new one.
void PdfiumFrontController::setPagesCache(std::shared_ptr<PagesCache> cache)
{
    std::lock_guard<std::mutex> documentLock(m_documentMutex);
    {
        std::lock_guard<std::mutex> cacheLock(*m_pageCacheMutex);
        m_pagesCache = std::move(cache);
    }
    std::lock_guard<std::mutex> queueLock(m_queueMutex);
    clearQueueLocked();
    ++m_generation;
}

// Makes the next hover report its address even when it equals the last one.
void PdfiumFrontController::forgetLink()
{
    ++m_linkEpoch;
}

quint64 PdfiumFrontController::linkEpoch() const
{
    return m_linkEpoch;
}

// Drops only the waiting requests and the id sets. Cached images, the hover and the generation
// stay, and a request already taken still runs.
void PdfiumFrontController::clearCache()
{
    std::lock_guard<std::mutex> queueLock(m_queueMutex);
    clearQueueLocked();
}

// Stops the thread first, so no request is in progress when the document goes. The thread stays
// stopped until startThread.
void PdfiumFrontController::closeCurrentBook()
{
    stopAndWait();
    std::lock_guard<std::mutex> documentLock(m_documentMutex);
    {
        std::lock_guard<std::mutex> queueLock(m_queueMutex);
        clearQueueLocked();
        m_pendingHover = PageRequest();
        ++m_generation;
    }
    m_document.reset();
    m_pageCount = 0;
}

// The flag is set before start, so the loop does not exit at once.
void PdfiumFrontController::startThread()
{
    m_running = true;
    start();
}

void PdfiumFrontController::stopAndWait()
{
    {
        std::lock_guard<std::mutex> queueLock(m_queueMutex);
        // Cleared under the queue lock, so the wait predicate in run cannot miss it.
        m_running = false;
        m_wakeUp.notify_all();
    }
    if (isRunning())
        wait();
    // QThread::wait synchronises through primitives the thread sanitizer
    // cannot see; the queue lock is the last thing the loop releases, so
    // taking it here makes everything the thread did visibly come first.
    std::lock_guard<std::mutex> queueLock(m_queueMutex);
}

int PdfiumFrontController::setCurrentCellWidth(uint16_t width)
{
    return setCurrentCellSide(width, Qt::Horizontal);
}

int PdfiumFrontController::setCurrentCellHeight(uint16_t height)
{
    return setCurrentCellSide(height, Qt::Vertical);
}

// Stores side times the device ratio in device pixels and returns the other side in scene units,
// from the first page's aspect. Example: width 400 at ratio 2 on a 600x800 page stores 800 and
// returns 533. It returns -1, storing nothing, when there is no document or page, the first page
// has no size, or the device side exceeds 65535.
int PdfiumFrontController::setCurrentCellSide(uint16_t side, Qt::Orientation orientation)
{
    std::lock_guard<std::mutex> documentLock(m_documentMutex);
    const int deviceSide = truncatedOrInvalid(side * m_devicePixelRatio);
    if (deviceSide < 0 || deviceSide > std::numeric_limits<uint16_t>::max() || !m_document || m_pageCount == 0)
        return -1;
    const QPdfiumPage first = m_document->page(0);
    const double pageWidth = first.width();
    const double pageHeight = first.height();
    if (!(pageWidth > 0 && pageHeight > 0))
        return -1;
    const bool horizontal = orientation == Qt::Horizontal;
    const double pageSide = horizontal ? pageWidth : pageHeight;
    const double pageOtherSide = horizontal ? pageHeight : pageWidth;
    const int otherSide = truncatedOrInvalid(side / pageSide * pageOtherSide);
    if (otherSide < 0)
        return -1;
    (horizontal ? m_cellWidth : m_cellHeight) = static_cast<uint16_t>(deviceSide);
    return otherSide;
}

// Gives the first rectangle of the hit as fractions of the page's size. Both positions are -1 when
// the text has no rectangles or the page has no size.
QVariantMap PdfiumFrontController::pointCurrentSearchPosition(uint16_t page, int position, int length)
{
    std::lock_guard<std::mutex> documentLock(m_documentMutex);
    if (!m_document || page >= m_pageCount) {
        qDebug().nospace() << "ERROR: " << "pointCurrentSearchPosition: Page not valid";
        return QVariantMap();
    }
    const QPdfiumPage pdfPage = m_document->page(page);
    const QVector<QRectF> rects = pdfPage.getTextRects(position, length);
    const double width = pdfPage.width();
    const double height = pdfPage.height();
    float x = -1;
    float y = -1;
    if (!rects.isEmpty() && width > 0 && height > 0) {
        x = static_cast<float>(rects.first().x() / width);
        y = static_cast<float>(rects.first().y() / height);
    } else {
        qDebug().nospace() << "ERROR: " << "No such text in the page. Please fix it!";
    }
    return QVariantMap{{QStringLiteral("currentPage"), int(page)},
                       {QStringLiteral("currentSearchPos"), position},
                       {QStringLiteral("xPos"), x},
                       {QStringLiteral("yPos"), y}};
}

// Null or empty ranges drop the page's entry. Every text rectangle of every range becomes a
// fraction rectangle with its range start. A non-zero marker shifts the current hit by
// CurrentHitOffset. highlightingsChanged is emitted only after an insert, outside the document
// lock; removals emit nothing.
void PdfiumFrontController::fillHighlightings(const PageRequest& request)
{
    {
        std::lock_guard<std::mutex> documentLock(m_documentMutex);
        if (request.generation != m_generation || !m_highlightMap)
            return;
        if (!request.ranges || request.ranges->empty()) {
            m_highlightMap->remove(request.page);
            return;
        }
        if (!m_document || request.page >= m_pageCount) {
            qDebug().nospace() << "ERROR: " << "fillHighlightings: Page not valid";
            return;
        }
        const QPdfiumPage pdfPage = m_document->page(request.page);
        const double width = pdfPage.width();
        const double height = pdfPage.height();
        QList<QVariant> entries;
        if (width > 0 && height > 0) {
            for (const QPdfiumPage::TextRange& range : *request.ranges) {
                for (const QRectF& rect : pdfPage.getTextRects(range.start, range.count)) {
                    const QRectF fraction = highlightRect(rect, width, height, range.marker != 0);
                    entries.append(QVariantMap{{QStringLiteral("rect"), fraction},
                                               {QStringLiteral("searchPos"), int(range.start)}});
                }
            }
        }
        if (entries.isEmpty()) {
            m_highlightMap->remove(request.page);
            return;
        }
        m_highlightMap->insert(request.page, entries);
    }
    emit highlightingsChanged(request.page);
}

// Example: a text rect at (100, 50), 20x10 on a 600x800 page gives (99/600, 48/800, 22/600,
// 12/800). The bottom edge stays where it was.
QRectF PdfiumFrontController::highlightRect(const QRectF& textRect, double pageWidth, double pageHeight,
                                            bool current)
{
    // A little larger than the text: 1 point left and right, 2 above.
    return QRectF((textRect.x() - 1) / pageWidth + (current ? CurrentHitOffset : 0),
                  (textRect.y() - 2) / pageHeight, (textRect.width() + 2) / pageWidth,
                  (textRect.height() + 2) / pageHeight);
}

// Walks the outline into a local model under the document lock. The rows move into the caller's
// model only after the lock is released, so its views never run under it. Rows are appended;
// existing ones stay.
bool PdfiumFrontController::fillContentModel(QStandardItemModel* model)
{
    if (!model)
        return false;
    QStandardItemModel walked;
    {
        std::lock_guard<std::mutex> documentLock(m_documentMutex);
        if (!m_document || !m_document->fillContentModel(&walked))
            return false;
    }
    while (walked.rowCount() > 0)
        model->appendRow(walked.takeRow(0));
    return true;
}

std::mutex& PdfiumFrontController::documentMutex()
{
    return m_documentMutex;
}

double PdfiumFrontController::devicePixelRatio() const
{
    return m_devicePixelRatio;
}

// Read under the document lock, because loadFile and closeCurrentBook write these under it.
uint16_t PdfiumFrontController::pageCount()
{
    std::lock_guard<std::mutex> documentLock(m_documentMutex);
    return m_pageCount;
}

// Device pixels, written by setCurrentCellWidth under the document lock.
uint16_t PdfiumFrontController::cellWidth()
{
    std::lock_guard<std::mutex> documentLock(m_documentMutex);
    return m_cellWidth;
}

// Snapshots taken under the queue lock; later queue changes do not show in them.
QVector<PageRequest> PdfiumFrontController::queuedRequests()
{
    return detachedCopy(m_queueMutex, m_queue);
}

QSet<QString> PdfiumFrontController::requestedIds()
{
    return detachedCopy(m_queueMutex, m_requestedIds);
}

QSet<QString> PdfiumFrontController::highlightIds()
{
    return detachedCopy(m_queueMutex, m_highlightIds);
}

// The hook runs on the worker thread for each request taken, and is stored without a lock.
void PdfiumFrontController::setRequestTakenHook(RequestHook hook)
{
    m_requestTakenHook = std::move(hook);
}
