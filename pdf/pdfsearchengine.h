#pragma once

#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

class PdfDocumentDataModel;

// One count of the hits of a text over all pages, run once on the search
// thread. The cancel flag is shared with the engine, which may set it from
// the GUI thread at any time, also while this task is being deleted.
class SearchTask final : public QObject
{
    Q_OBJECT

public:
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;

    // pageCount: the model's rows when the search started; searchId tells
    // the engine which search a result belongs to.
    SearchTask(const QString& searchText, PdfDocumentDataModel* model, int pageCount, CancelFlag cancelled,
               quint64 searchId);

signals:
    void resultReady(int result);
    void countFinished(int result, quint64 searchId);

public slots:
    // Counts, one page under the model lock at a time; ends without a result
    // once cancelled. Deletes the task afterwards.
    void doSearch();

private:
    const QString m_searchText;
    PdfDocumentDataModel* const m_model;
    const int m_pageCount;
    const CancelFlag m_cancelled;
    const quint64 m_searchId;
};

// Counts the hits of a text on a thread of its own and reports the total of
// the newest search; a new search, a new file and shutdown cancel a running
// count. The context object "pdfSearchEngine".
//
// Tasks are started and report back through Qt's queued calls. What a task
// reads is handed over, and what it did is handed back at its end, under one
// standard mutex, so the thread sanitizer sees the order that Qt's own event
// queues keep.
class PdfSearchEngine final : public QObject
{
    Q_OBJECT

public:
    // model also becomes the parent.
    explicit PdfSearchEngine(PdfDocumentDataModel* model);
    ~PdfSearchEngine() override;

    // Cancels the running count, if any.
    void cancel();
    // Whether the newest count was cancelled (false before any).
    bool isCancelled() const;
    // Cancels and waits for the search thread to end (before the model goes).
    void stop();

signals:
    // A count starts.
    void operate();
    void searchResults(int resultsN);

public slots:
    void doSearch(const QString& searchStr);

private slots:
    void onCountFinished(int result, quint64 searchId);

private:
    QThread m_thread;
    PdfDocumentDataModel* const m_model;
    SearchTask::CancelFlag m_cancelled;
    quint64 m_searchId = 0;
};
