#include "storenetwork.h"

#include "networkreplywrapper.h"
#include "tcplowdelay.h"

#include <QNetworkAccessManager>

#include <algorithm>
#include <mutex>
#include <utility>

// The manager and the replies, on the thread.
class StoreNetworkWorker final : public QObject
{
    Q_OBJECT

public:
    explicit StoreNetworkWorker(StoreNetwork* network)
        : m_network(network)
    {
    }

    ~StoreNetworkWorker() override
    {
        // After the last call the GUI thread made to this object (under the
        // lock): ordered so for the thread sanitizer, which cannot see Qt's
        // own event queue and thread end.
        std::lock_guard<std::mutex> lock(m_network->m_mutex);
    }

public slots:
    void takeJobs()
    {
        std::vector<StoreNetwork::Job> jobs;
        {
            std::lock_guard<std::mutex> lock(m_network->m_mutex);
            jobs.swap(m_network->m_outbox);
        }
        if (!m_manager)
            m_manager = new QNetworkAccessManager(this);
        // Low delay for the connected sockets once for all the requests with a
        // body in this batch (see TcpLowDelay): the manager starts none of
        // them before this turn ends, and the scan is queued ahead of their
        // starts.
        const bool anyBody =
            std::any_of(jobs.cbegin(), jobs.cend(), [](const StoreNetwork::Job& job) { return !job.body.isEmpty(); });
        if (anyBody)
            QMetaObject::invokeMethod(this, [] { TcpLowDelay::enableOnConnectedSockets(); }, Qt::QueuedConnection);
        for (const StoreNetwork::Job& job : jobs) {
            QNetworkReply* reply = StoreReply::send(m_manager, job.request, job.method, job.body);
            if (!reply) {
                StoreReply failed;
                failed.method = job.method;
                failed.error = QNetworkReply::ProtocolUnknownError;
                failed.url = job.request.url();
                m_network->handBack(job.id, std::move(failed));
                continue;
            }
            const quint64 id = job.id;
            const HTTP::RequestMethod method = job.method;
            connect(reply, &QNetworkReply::finished, this, [this, reply, id, method] {
                StoreReply read = StoreReply::read(reply);
                read.method = method;
                reply->deleteLater();
                m_network->handBack(id, std::move(read));
            });
        }
    }

private:
    StoreNetwork* m_network; // outlives the thread
    QNetworkAccessManager* m_manager = nullptr; // child
};

StoreReply StoreReply::read(QNetworkReply* reply)
{
    StoreReply read;
    read.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    read.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    // All of it is buffered now. Read as much as there is: readAll() would
    // first take a block of 16 KiB for every reply, mostly a few bytes long.
    // A reply aborted by its transfer timeout is closed: nothing to read.
    while (reply->isOpen() && reply->bytesAvailable() > 0)
        read.body += reply->read(reply->bytesAvailable());
    read.error = reply->error();
    read.errorText = reply->errorString();
    read.url = reply->url();
    if (read.status >= 200 && read.status <= 299 && read.error == QNetworkReply::NoError) {
        read.document = QJsonDocument::fromJson(read.body);
        read.parsed = true;
    }
    return read;
}

QNetworkReply* StoreReply::send(QNetworkAccessManager* manager, const QNetworkRequest& request,
                                HTTP::RequestMethod method, const QByteArray& body)
{
    switch (method) {
    case HTTP::GET:
        return manager->get(request);
    case HTTP::POST:
        return manager->post(request, body);
    case HTTP::DELETE:
        if (body.isEmpty())
            return manager->deleteResource(request);
        break;
    case HTTP::PATCH:
        break;
    }
    return manager->sendCustomRequest(request, HTTP::verbose(method).toLatin1(), body);
}

StoreNetwork::StoreNetwork(QObject* parent)
    : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("Store requests"));
}

StoreNetwork::~StoreNetwork()
{
    // The worker goes with the thread's end, on the thread, and its manager
    // with it: the replies still in flight are given up.
    if (m_thread.isRunning()) {
        m_thread.quit();
        m_thread.wait();
    }
    // After the thread's last call to this object (under the lock), as the
    // worker's end is.
    std::lock_guard<std::mutex> lock(m_mutex);
}

quint64 StoreNetwork::send(NetworkReplyWrapper* request, const QNetworkRequest& networkRequest,
                           HTTP::RequestMethod method, const QByteArray& body)
{
    if (!m_worker) {
        m_worker = new StoreNetworkWorker(this);
        m_worker->moveToThread(&m_thread);
        connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_thread.start();
    }
    const quint64 id = ++m_lastId;
    m_waiting.insert(id, request);
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool wake = m_outbox.empty();
    m_outbox.push_back(Job{id, networkRequest, method, body});
    // One hand-over for all the requests made before the thread takes them.
    // Called by name: the call carries nothing but its receiver.
    if (wake)
        QMetaObject::invokeMethod(m_worker, "takeJobs", Qt::QueuedConnection);
    return id;
}

void StoreNetwork::forget(quint64 id)
{
    m_waiting.remove(id);
}

void StoreNetwork::handBack(quint64 id, StoreReply reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool wake = m_inbox.empty();
    m_inbox.emplace_back(id, std::move(reply));
    // One wake-up of the GUI thread for all the replies that finish before
    // it takes them.
    if (wake)
        QMetaObject::invokeMethod(this, "takeReplies", Qt::QueuedConnection);
}

void StoreNetwork::takeReplies()
{
    std::vector<std::pair<quint64, StoreReply>> replies;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        replies.swap(m_inbox);
    }
    // Each reply goes to its request by its number: a request that a reply
    // before it gave up or deleted is found gone.
    for (const auto& [id, reply] : replies) {
        const QPointer<NetworkReplyWrapper> request = m_waiting.take(id);
        emit replyArrived(HTTP::verbose(reply.method), reply.url);
        if (request)
            request->onNetworkReply(reply);
    }
}

#include "storenetwork.moc"
