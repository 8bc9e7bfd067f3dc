#pragma once

#include "folderscannerinfo.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>

class FolderScannerTask;
struct FolderScannerReport;
class QThread;

// Runs one folder scan at a time on a thread of its own, publishes whether a
// scan runs and its progress in whole per cent, and applies what the scan
// finds to the library's files on the GUI thread.
class FolderScanner final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderScanner)
    Q_PROPERTY(bool scanning READ scanning WRITE setScanning NOTIFY scanningChanged)
    Q_PROPERTY(int scanningProgress READ scanningProgress WRITE setScanningProgress NOTIFY scanningProgressChanged)
    Q_PROPERTY(bool withUI READ withUI WRITE setWithUI NOTIFY withUIChanged)

public:
    explicit FolderScanner(QObject* parent = nullptr);
    ~FolderScanner() override;

    // Scans the folder for the files the input knows; a running scan is
    // cancelled first. withUI: the scan is shown to the user. The scan thread
    // frees its input as it ends: handed over, a large one is not freed on
    // this thread.
    void run(FolderScannerInfo info, const QString& folder, bool withUI);
    // Stops a running scan and waits for its thread; nothing it found after
    // this is applied.
    void cancel();

    bool scanning() const { return m_scanning; }
    void setScanning(bool scanning);
    int scanningProgress() const { return m_scanningProgress; }
    void setScanningProgress(int progress);
    bool withUI() const { return m_withUI; }
    void setWithUI(bool withUI);

signals:
    void scanningChanged();
    void scanningProgressChanged();
    void withUIChanged();

private slots:
    // Each drops what a scan other than the current one says.
    void onScanningStarted(quint64 scan);
    void onScanningFinished(quint64 scan);
    void onScanningCanceled(quint64 scan);
    void onScanningProgress(quint64 scan, double progress);
    void onFileFound(const FolderScannerReport& report);
    void onLocalLastModifiedFound(const FolderScannerReport& report);

private:
    // Once the scan's thread has ended: its task and thread go.
    void cleanUp(quint64 scan);
    bool isCurrent(const FolderScannerReport& report) const;
    // The current scan, or the one cancelled last when no scan replaced it:
    // its end is the scanner's end.
    bool isLastScan(quint64 scan) const;
    void stopThread();
    // Waits for the scan thread to end and takes its end mark.
    void waitForThread();

    QString m_folder;
    QElapsedTimer m_elapsed;
    // The task is deleted before its thread.
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<FolderScannerTask> m_task;
    // Taken by the scan thread as it ends and by this thread after waiting
    // for it: QThread::wait() synchronises through futexes that
    // ThreadSanitizer does not see, this standard mutex it does.
    std::mutex m_threadEnd;
    // Numbers the scans; reports and signals of any other scan than the
    // current one are dropped. A cancel moves it on too.
    quint64 m_scan = 0;
    bool m_scanning = false;
    int m_scanningProgress = 0;
    bool m_withUI = false;
};
