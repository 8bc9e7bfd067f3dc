#pragma once

#include "migrationdataresult.h"

#include <QObject>

#include <memory>
#include <mutex>

class DataMigration;
class QThread;
class Settings;

// Runs the data-migration step on a thread of its own, one pass at a time,
// and relays its start and end to the GUI thread.
class DataMigrationProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataMigrationProvider)

public:
    explicit DataMigrationProvider(const Settings* settings);
    // With another step than the default one (tests).
    DataMigrationProvider(const Settings* settings, std::unique_ptr<DataMigration> step);
    ~DataMigrationProvider() override;

    // Starts one pass; refused with a log line while a pass runs. Asked for
    // when a pass has just ended and its thread is still stopping, the next
    // pass starts once the thread has stopped.
    void run();

signals:
    void dataMigratingStarted();
    void dataMigratingFinished(MigrationDataResult result);

public slots:
    void onDataMigrationTaskNeeded();
    void onDataMigrationTaskEnded(MigrationDataResult result);

private:
    // The step is deleted before its thread, after the thread has stopped.
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<DataMigration> m_step;
    // Taken by the migration thread as it ends and by the destructor after
    // waiting for it: QThread::wait() synchronises through futexes that
    // ThreadSanitizer does not see, this standard mutex it does.
    std::mutex m_threadEnd;
    // The running thread's pass has ended: the thread only stops.
    bool m_passEnded = false;
    // A pass was asked for while the thread stopped.
    bool m_runWhenStopped = false;
};
