/*
 * Records every address a QML engine's network managers are asked to request: watch() gives the
 * engine a factory whose managers append each request's URL to a Record, then pass the request on
 * unchanged. The Record is shared by the log, the factory and each manager through shared_ptr, and
 * its mutex guards the list, so managers made on another thread, or still alive after the log,
 * write to live memory. Factories stay in a static list until the program ends.
 */
#include "fetchlog.h"

#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>

#include <vector>

struct FetchLog::Record
{
    mutable QMutex mutex; // guards addresses; taken alone
    QStringList addresses;
};

namespace {

class RecordingNetwork final : public QNetworkAccessManager
{
public:
    RecordingNetwork(std::shared_ptr<FetchLog::Record> record, QObject* parent)
        : QNetworkAccessManager(parent)
        , m_record(std::move(record))
    {
    }

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* data) override
    {
        {
            const QMutexLocker lock(&m_record->mutex);
            // Recorded before the request is made, so a request that fails is still listed.
            m_record->addresses.append(request.url().toString());
        }
        return QNetworkAccessManager::createRequest(operation, request, data);
    }

private:
    std::shared_ptr<FetchLog::Record> m_record;
};

class RecordingFactory final : public QQmlNetworkAccessManagerFactory
{
public:
    explicit RecordingFactory(std::shared_ptr<FetchLog::Record> record) : m_record(std::move(record)) {}

    QNetworkAccessManager* create(QObject* parent) override { return new RecordingNetwork(m_record, parent); }

private:
    std::shared_ptr<FetchLog::Record> m_record;
};

// An engine may still make a network while it is destroyed: the factories
// live to the end of the test program.
std::vector<std::unique_ptr<RecordingFactory>>& factories()
{
    static std::vector<std::unique_ptr<RecordingFactory>> list;
    return list;
}

} // namespace

FetchLog::FetchLog(QObject* parent)
    : QObject(parent)
    , m_record(std::make_shared<Record>())
{
}

FetchLog* FetchLog::watch(QQmlEngine* engine)
{
    auto* log = new FetchLog(engine);
    // The engine gets the last factory pushed; watch() must come before the engine makes its first
    // network.
    factories().push_back(std::make_unique<RecordingFactory>(log->m_record));
    engine->setNetworkAccessManagerFactory(factories().back().get());
    return log;
}

QStringList FetchLog::addresses() const
{
    const QMutexLocker lock(&m_record->mutex);
    // A copy of the list, taken under the lock.
    return m_record->addresses;
}

void FetchLog::clear()
{
    const QMutexLocker lock(&m_record->mutex);
    m_record->addresses.clear();
}
