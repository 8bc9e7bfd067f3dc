#pragma once

#include "pagerequest.h"
#include "pdfdocumentproperties.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QThread>
#include <QUrl>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class PagesCache;
class QPdfium;
class QStandardItemModel;

// The reader's render worker: a thread that owns the open document, takes page
// requests from a queue (newest first, one at a time), renders pages into the
// active book's page cache, computes search highlights and reports the web
// link under the mouse. Other threads ask it for page texts, hit positions and
// cell sizes synchronously, under its document lock, so the engine is never
// entered by two threads at once.
//
// Locks, always taken in this order, and no thread waits for an earlier one
// while holding a later one:
//   1. the page list model's lock (its page texts; not here)
//   2. the document lock: the document and every engine call, page count, cell
//      sizes, the highlight map, the document generation (with 4)
//   3. the page-cache lock (the owner's): the active page cache and the
//      pointer to it
//   4. the queue lock: the queue, the pending hover request, the id sets,
//      the document generation (with 2) and the wake-up
// The locks are standard mutexes so that the thread sanitizer sees them.
class PdfiumFrontController final : public QThread
{
    Q_OBJECT

public:
    static constexpr char FIELD_SEPARATOR = '_';
    // Link addresses longer than this (bytes, UTF-8) are never opened.
    static constexpr int MaxOpenedLinkBytes = 8 * 1024;

    using HighlightMap = QMap<ushort, QList<QVariant>>;
    using LinkOpener = std::function<void(const QUrl&)>;
    using RequestHook = std::function<void(const PageRequest&)>;

    // highlightMap: the owner's, guarded by the document lock here.
    // pageCacheLock: the owner's page-cache lock; null uses a lock of our own.
    // devicePixelRatio: 0 takes the primary screen's.
    explicit PdfiumFrontController(HighlightMap* highlightMap, std::mutex* pageCacheLock = nullptr,
                                   double devicePixelRatio = 0);
    ~PdfiumFrontController() override;

    // Any thread.
    void addToQueue(const PageRequest& request);
    // GUI thread: only the newest hover position is ever handled.
    void requestLinkAtPoint(uint16_t page, const QPointF& point);
    // The web address of the link at point (fractions of the page from its
    // top-left corner); empty when none.
    QString getLinkAtPoint(uint16_t page, const QPointF& point);
    QString pageText(int index);

    // GUI thread: empties the queue and the id sets.
    void clearCache();
    // GUI thread: stops the thread, empties the queue and deletes the document.
    void closeCurrentBook();
    // GUI thread: sets running and starts the thread (nothing when it runs).
    void startThread();
    // GUI thread: stops the thread and waits for the render in progress; the
    // caller must hold none of the locks above.
    void stopAndWait();

    // Makes cache the one renders go into. Requests queued or taken before
    // are dropped unrendered: their page ids meant another book's pages.
    // Takes the document, page-cache and queue locks: call it holding none.
    void setPagesCache(std::shared_ptr<PagesCache> cache);

    // Under the document lock, walks the outline into model; false when no
    // valid document is open. The model is filled after the lock is released,
    // so its signals may reach code that asks the worker again.
    bool fillContentModel(QStandardItemModel* model);

    // The highlight of one text rectangle (points, from the page's top-left
    // corner) as fractions of the page; the current hit's x has
    // CurrentHitOffset added, which tells the scene to draw it apart.
    static constexpr double CurrentHitOffset = 1000;
    static QRectF highlightRect(const QRectF& textRect, double pageWidth, double pageHeight, bool current);

    // The document lock, for owners that guard the highlight map with it.
    std::mutex& documentMutex();

    double devicePixelRatio() const;
    uint16_t pageCount();
    uint16_t cellWidth();

    // Replaces how a web address is opened (the system's handler by default);
    // called on the GUI thread, which is also where the opener runs.
    void setLinkOpener(LinkOpener opener);
    // An absolute http or https address with a host, or a mailto address, of
    // at most MaxOpenedLinkBytes.
    static bool isSafeLinkAddress(const QString& address, QUrl* url = nullptr);

    // Inspection and control for tests and diagnostics.
    QVector<PageRequest> queuedRequests();
    QSet<QString> requestedIds();
    QSet<QString> highlightIds();
    // Called on the render thread with each request it takes, before
    // handling it; set only while the thread is not running.
    void setRequestTakenHook(RequestHook hook);

public slots:
    // Opens the file, empties the queue and the active page cache.
    PdfDocumentProperties loadFile(const QString& fileName);
    // Cell width in scene units for renders; returns the cell height that
    // keeps page 0's proportions, or -1 when there is no page 0 with a size or
    // the width in device pixels does not fit 16 bits (nothing changes then).
    int setCurrentCellWidth(uint16_t width);
    // The mirror image: records the height, returns the matching width.
    int setCurrentCellHeight(uint16_t height);
    // The next hover reports its link even when it is the last one reported
    // (the tool tip was taken down meanwhile); reports made before carry an
    // older epoch.
    void forgetLink();
    quint64 linkEpoch() const;
    QVariantMap pointCurrentSearchPosition(uint16_t page, int position, int length);

signals:
    void aPageIsReady(uint16_t page);
    // The link under the hovered point, with the link epoch it was found in.
    void linkReady(const QString& address, quint64 epoch);
    void highlightingsChanged(uint16_t page);
    // Internal: carries a checked address from the render thread to the GUI
    // thread, where it is opened.
    void linkOpenRequested(const QUrl& url, QPrivateSignal);

protected:
    void run() override;

private:
    void handleRequest(const PageRequest& request);
    void renderPageRequest(const PageRequest& request);
    void linkHoverRequest(const PageRequest& request);
    void openUrlAtPoint(const PageRequest& request);
    void fillHighlightings(const PageRequest& request);
    // Under the document lock; with a stamp, an empty answer for a stale one.
    QString linkAtPointLocked(uint16_t page, const QPointF& point);
    // Under the queue lock. Answers the page to announce when a dropped
    // render leaves a page in the cache that nobody was told of.
    std::optional<uint16_t> queueLocked(const PageRequest& request);
    // Under the queue lock.
    void forgetIds(const PageRequest& request);
    void clearQueueLocked();
    void onLinkOpenRequested(const QUrl& url);
    // Both cell setters: records the given side, returns the other one.
    int setCurrentCellSide(uint16_t side, Qt::Orientation orientation);

    // Guarded by the document lock.
    std::unique_ptr<QPdfium> m_document;
    uint16_t m_cellWidth = 0;
    uint16_t m_cellHeight = 0;
    uint16_t m_pageCount = 0;
    HighlightMap* const m_highlightMap;
    // Guarded by the document and queue locks together for writing; either
    // one suffices for reading.
    quint64 m_generation = 0;
    mutable std::mutex m_documentMutex;

    // Guarded by the page-cache lock.
    std::shared_ptr<PagesCache> m_pagesCache;
    std::mutex m_ownPageCacheMutex;
    std::mutex* const m_pageCacheMutex;

    // Guarded by the queue lock.
    QVector<PageRequest> m_queue;
    PageRequest m_pendingHover;
    QSet<QString> m_requestedIds;
    QSet<QString> m_highlightIds;
    // The scene waits to be told of these pages and no render of theirs
    // waits: their renders were dropped before they were served. The next
    // render of such a page, a prefetch too, is announced.
    QSet<QString> m_droppedIds;
    // Pages a prefetch rendered, silently, while their render waited: that
    // render announces them, or its drop does.
    QSet<QString> m_silentlyRenderedIds;
    std::mutex m_queueMutex;
    std::condition_variable m_wakeUp;

    // Render thread only.
    QString m_lastLink;
    quint64 m_lastLinkEpoch = 0;

    std::atomic<quint64> m_linkEpoch{0};
    RequestHook m_requestTakenHook;

    // GUI thread only.
    LinkOpener m_linkOpener;

    const double m_devicePixelRatio;
    std::atomic<bool> m_running{true};
};
