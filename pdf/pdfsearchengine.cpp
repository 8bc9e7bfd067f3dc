#include "pdfsearchengine.h"

#include "pdfdocumentdatamodel.h"
#include "textsearch.h"

#include <mutex>

namespace
{

// Taken by the GUI thread while it builds a task and after the search thread
// has ended, and by a task when its count starts and when it ends.
std::mutex s_handOver;

} // namespace

SearchTask::SearchTask(const QString& searchText, PdfDocumentDataModel* model, int pageCount, CancelFlag cancelled,
                       quint64 searchId)
    : m_searchText(searchText)
    , m_model(model)
    , m_pageCount(pageCount)
    , m_cancelled(std::move(cancelled))
    , m_searchId(searchId)
{
}

void SearchTask::doSearch()
{
    std::unique_lock<std::mutex> handOver(s_handOver);
    const QString searchText = m_searchText;
    PdfDocumentDataModel* const model = m_model;
    const int pageCount = m_pageCount;
    const CancelFlag cancelled = m_cancelled;
    handOver.unlock();

    int total = 0;
    bool completed = true;
    for (int page = 0; page < pageCount; ++page) {
        if (cancelled->load()) {
            completed = false;
            break;
        }
        // One page at a time, so the GUI thread's own text needs wait for a
        // page at most, never for the whole count.
        QString text;
        {
            std::lock_guard<std::mutex> lock(model->modelMutex());
            text = model->pageText(static_cast<ushort>(page));
        }
        total += TextSearch::countHits(text, searchText);
    }
    if (completed && !cancelled->load()) {
        emit resultReady(total);
        emit countFinished(total, m_searchId);
    }
    handOver.lock();
    deleteLater();
}

PdfSearchEngine::PdfSearchEngine(PdfDocumentDataModel* model) : QObject(model), m_model(model)
{
    m_thread.setObjectName(QStringLiteral("PdfSearch"));
    model->setSearchEngine(this);
}

PdfSearchEngine::~PdfSearchEngine()
{
    stop();
}

void PdfSearchEngine::cancel()
{
    if (m_cancelled)
        m_cancelled->store(true);
}

bool PdfSearchEngine::isCancelled() const
{
    return m_cancelled && m_cancelled->load();
}

void PdfSearchEngine::stop()
{
    cancel();
    m_thread.quit();
    m_thread.wait();
    // Everything the ended thread did comes before what follows here.
    std::lock_guard<std::mutex> handOver(s_handOver);
}

void PdfSearchEngine::doSearch(const QString& searchStr)
{
    cancel();
    std::lock_guard<std::mutex> handOver(s_handOver);
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    auto* task = new SearchTask(searchStr, m_model, m_model->pageCount(), m_cancelled, ++m_searchId);
    task->moveToThread(&m_thread);
    // Connected and started by name: no connection object of ours is then
    // shared between the threads.
    connect(task, SIGNAL(countFinished(int, quint64)), this, SLOT(onCountFinished(int, quint64)));
    // A task whose count never ran (the thread stopped first) goes with the
    // thread's end.
    connect(&m_thread, SIGNAL(finished()), task, SLOT(deleteLater()));
    m_thread.start();
    QMetaObject::invokeMethod(task, "doSearch", Qt::QueuedConnection);
    emit operate();
}

void PdfSearchEngine::onCountFinished(int result, quint64 searchId)
{
    // A count that ended just before it was cancelled does not report over
    // the newer one.
    if (searchId == m_searchId && !isCancelled())
        emit searchResults(result);
}
