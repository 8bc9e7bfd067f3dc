#include "pdfsearchengine.h"

#include "pdfdocumentdatamodel.h"
#include "textsearch.h"

SearchTask::SearchTask(const QString& searchText, PdfDocumentDataModel* model, int pageCount, CancelFlag cancelled)
    : m_searchText(searchText), m_model(model), m_pageCount(pageCount), m_cancelled(std::move(cancelled))
{
}

void SearchTask::doSearch()
{
    int total = 0;
    bool completed = true;
    for (int page = 0; page < m_pageCount; ++page) {
        if (m_cancelled->load()) {
            completed = false;
            break;
        }
        // One page at a time, so the GUI thread's own text needs wait for a
        // page at most, never for the whole count.
        QString text;
        {
            std::lock_guard<std::mutex> lock(m_model->modelMutex());
            text = m_model->pageText(static_cast<ushort>(page));
        }
        total += TextSearch::countHits(text, m_searchText);
    }
    if (completed && !m_cancelled->load())
        emit resultReady(total);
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
}

void PdfSearchEngine::doSearch(const QString& searchStr)
{
    cancel();
    // Through the connection handle: safe even while the old task is being
    // deleted on the search thread.
    disconnect(m_operateConnection);

    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_cancelled = cancelled;
    auto* task = new SearchTask(searchStr, m_model, m_model->pageCount(), cancelled);
    task->moveToThread(&m_thread);
    // Checked again on this thread: a count that ended just before it was
    // cancelled must not report over the newer one.
    connect(task, &SearchTask::resultReady, this, [this, cancelled](int result) {
        if (!cancelled->load())
            emit searchResults(result);
    });
    // A task whose count never ran (the thread stopped first) goes with the
    // thread's end.
    connect(&m_thread, &QThread::finished, task, &QObject::deleteLater);
    m_operateConnection = connect(this, &PdfSearchEngine::operate, task, &SearchTask::doSearch);
    m_thread.start();
    emit operate();
}
