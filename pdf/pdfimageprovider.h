#pragma once

#include "pagerequest.h"
#include "pdfiumfrontcontroller.h"

#include <QQuickImageProvider>
#include <QString>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

class PagesCache;
class PdfDocumentDataModel;
class QStandardItemModel;

// One open book: its page images (held only while it is the active book) and
// its reading position. A book is identified by its path.
struct BookState
{
    std::shared_ptr<PagesCache> pagesCache;
    int currentPage = 0;
    QString path;

    BookState();
};

// The reader's facade for the scenes: the context object "pdfium" and the
// image provider "pdf" ("image://pdf/<page id>"). Owns the render worker,
// keeps the open books with their reading positions and the active book's
// page cache, decides whether a cached image is sharp enough for the current
// cell and queues renders, highlight requests and a prefetch of the next page
// when it is not. Everything runs on the GUI thread except pageText and
// rawPageText (also the search thread).
//
// The page-cache lock comes third in the reader's lock order (after the page
// list model's and the worker's document lock, before the worker's queue
// lock); it is never held while a request is queued.
class PdfImageProvider final : public QObject, public QQuickImageProvider
{
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QString tooltipstr READ getTooltipstr WRITE linkReady NOTIFY tooltipChanged)
    Q_PROPERTY(bool tooltipstrReady READ getTooltipstrReady NOTIFY tooltipChanged)

public:
    using HighlightMap = PdfiumFrontController::HighlightMap;
    using Ranges = PageRequest::Ranges;

    // The next page is prefetched; the scene's visible pages and it must fit
    // in the cache together.
    static constexpr int PrefetchedPages = 1;
    static constexpr int DefaultVisiblePages = 4;

    // devicePixelRatio: 0 takes the primary screen's.
    explicit PdfImageProvider(double devicePixelRatio = 0);
    ~PdfImageProvider() override;

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    Q_INVOKABLE bool switchToBook(const QString& bookPath);
    Q_INVOKABLE QString getActiveBookPath() const;
    Q_INVOKABLE QString getActiveBookName() const;
    Q_INVOKABLE QString getBookPath(const QString& bookName) const;
    Q_INVOKABLE bool closeActiveBook();
    Q_INVOKABLE void setCurrentPage(int index, const QString& bookPath);
    Q_INVOKABLE int getPageIndex() const;
    Q_INVOKABLE int getOpenedBooksCount() const;
    Q_INVOKABLE bool ready() const;
    Q_INVOKABLE int pageCount() const;
    Q_INVOKABLE void setFilename(const QString& path);
    // The load status of the last setFilename (see PdfDocumentProperties).
    Q_INVOKABLE int loadStatus() const;
    // The page's whole text, as a scene may show it; empty while no valid
    // document is open. Any thread.
    Q_INVOKABLE QString pageText(int index);
    Q_INVOKABLE int setCurrentCellWidth(const QVariant& width);
    Q_INVOKABLE int setCurrentCellHeight(const QVariant& height);
    // How many page images the scene shows at once; the cache never holds
    // fewer than these and the prefetched page, whatever its byte limit.
    Q_INVOKABLE void setVisiblePageCount(const QVariant& count);
    Q_INVOKABLE void clearCache();
    Q_INVOKABLE void clearPagesCache();
    Q_INVOKABLE void checkTheImageVariant(const QVariant& page);
    Q_INVOKABLE void stopThePdfiumController();
    // The reader window shows again: renders go on (nothing when running).
    Q_INVOKABLE void startThePdfiumController();
    Q_INVOKABLE bool fillContentModel();
    // point: fractions of the page's width and height from its top-left corner.
    Q_INVOKABLE void requestLinkAtPoint(uint16_t page, const QPointF& point);
    Q_INVOKABLE void openLinkAtPoint(uint16_t page, const QPointF& point);
    // Takes the link tool tip down (the mouse left, the book changed); the
    // next hover shows it again.
    Q_INVOKABLE void clearTooltip();
    Q_INVOKABLE QString getTooltipstr() const;
    Q_INVOKABLE bool getTooltipstrReady() const;

    // Search highlights.
    Q_INVOKABLE QVariantList getHighlightRectangles(const QString& pageLink);
    Q_INVOKABLE void makeTheHighlightings(const QString& pageLink);
    Q_INVOKABLE void clearHighlightingsCache();
    Q_INVOKABLE void rebuildHighlightings();
    void makeTheHighlightingsUint(ushort page);
    // The page's search-hit ranges; an empty set also drops the page's
    // highlight rectangles.
    Ranges makeTextRange(ushort page);

    // True when the active book's cached image of id is wide enough for the
    // current cell; otherwise queues its render, its highlights and the
    // prefetch of the next page, and answers false.
    bool checkTheImage(const QString& id);
    // The active book's cache holds the page image of id (any width).
    Q_INVOKABLE bool isPageImageCached(const QString& id);
    // The page's text with the engine's line-end hyphen markers, for the
    // search. Any thread.
    QString rawPageText(int index);

    void setModel(PdfDocumentDataModel* model);
    void setContentModel(QStandardItemModel* model);
    QVariantMap pointCurrentSearchPosition(uint16_t page, int position, int length);
    static uint16_t pageNumberFromLink(const QString& text);

    // The cache's byte bound (tests, benchmarks); applies to every book.
    void setPageCacheByteLimit(qint64 bytes);
    uint16_t minimumAcceptedWidth() const;
    PdfiumFrontController* worker() const;
    // The active book's page cache, for inspection under the page-cache lock.
    std::shared_ptr<PagesCache> activePagesCache() const;
    std::mutex& pageCacheMutex();

signals:
    void readyChanged(bool ready);
    void aPageIsReady(uint16_t page);
    void tooltipChanged();

private slots:
    void linkReady(const QString& address);

private:
    void prefetchNextPage(const QString& id);
    // Hands the active book's cache to the worker with the current limits.
    void activateCache();
    void applyCacheLimits(PagesCache& cache) const;
    bool isOpenBook(const QString& path) const;

    mutable std::mutex m_pageCacheMutex;
    std::atomic<bool> m_ready{false};
    uint16_t m_pageCount = 0;
    int m_loadStatus = -1;
    PdfDocumentDataModel* m_model = nullptr;
    std::shared_ptr<BookState> m_activeBook;
    std::list<std::shared_ptr<BookState>> m_openBooks;
    HighlightMap m_highlights;
    std::unique_ptr<PdfiumFrontController> m_worker;
    QStandardItemModel* m_contentModel = nullptr;
    QString m_tooltip;
    uint16_t m_minimumAcceptedWidth = 0;
    qint64 m_cacheByteLimit;
    int m_visiblePages = DefaultVisiblePages;
};
