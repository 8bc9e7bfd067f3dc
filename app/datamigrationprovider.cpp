#include "datamigrationprovider.h"

#include "datamigration.h"
#include "defaultmigration.h"

#include <QDebug>
#include <QThread>

#include <utility>

DataMigrationProvider::DataMigrationProvider(const Settings* settings)
    : DataMigrationProvider(settings, std::make_unique<DefaultMigration>())
{
}

DataMigrationProvider::DataMigrationProvider(const Settings* settings, std::unique_ptr<DataMigration> step)
    : m_thread(std::make_unique<QThread>())
    , m_step(std::move(step))
{
    // The migration keeps no settings of its own yet.
    Q_UNUSED(settings)
    qRegisterMetaType<MigrationDataResult>("MigrationDataResult");

    connect(m_thread.get(), &QThread::started, m_step.get(), &DataMigration::migrate);
    connect(m_step.get(), &DataMigration::dataMigratingFinished, this,
            &DataMigrationProvider::onDataMigrationTaskEnded);
    connect(m_step.get(), &DataMigration::dataMigratingStarted, this,
            &DataMigrationProvider::onDataMigrationTaskNeeded);
    connect(
        m_thread.get(), &QThread::finished, this, [this] { const std::lock_guard<std::mutex> mark(m_threadEnd); },
        Qt::DirectConnection);
    // Heard on this thread once the migration thread has stopped.
    connect(m_thread.get(), &QThread::finished, this, [this] {
        if (std::exchange(m_runWhenStopped, false))
            run();
    });
}

DataMigrationProvider::~DataMigrationProvider()
{
    m_thread->quit();
    m_thread->wait();
    {
        const std::lock_guard<std::mutex> mark(m_threadEnd);
    }
    m_step.reset();
    m_thread.reset();
}

void DataMigrationProvider::run()
{
    // From the first run on the step stays on the thread; moving it again is a no-op.
    m_step->moveToThread(m_thread.get());
    if (m_thread->isRunning()) {
        // A refresh that ends just after the last pass would otherwise lose
        // its pass, and the folder scan that follows a pass.
        if (m_passEnded) {
            m_runWhenStopped = true;
            return;
        }
        qDebug().noquote().nospace() << "ERROR: " << "Migration: already started.";
        return;
    }
    m_passEnded = false;
    m_thread->start(QThread::HighPriority);
}

void DataMigrationProvider::onDataMigrationTaskNeeded()
{
    emit dataMigratingStarted();
}

void DataMigrationProvider::onDataMigrationTaskEnded(MigrationDataResult result)
{
    // The thread ends; the next run() starts it again.
    m_passEnded = true;
    m_thread->quit();
    emit dataMigratingFinished(result);
}
