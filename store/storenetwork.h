#pragma once

#include "httprequestmethod.h"

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QUrl>

#include <mutex>
#include <vector>

class NetworkReplyWrapper;
class QNetworkAccessManager;
class StoreNetworkWorker;

// What the store client needs of a finished network reply, read where the
// reply lived.
struct StoreReply
{
    HTTP::RequestMethod method = HTTP::GET; // of the request
    int status = 0; // 0 without an HTTP status
    QString reason;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText; // the reply's errorString()
    QUrl url;
    // The body read as JSON where the reply was read, for a 2xx status
    // without an error: a library page is not parsed on the GUI thread.
    QJsonDocument document;
    bool parsed = false;

    // Reads the finished reply; a reply closed by its transfer timeout has no body.
    static StoreReply read(QNetworkReply* reply);
    // Sends the request by its verb on the manager: GET, POST, DELETE (a
    // custom request when it has a body) or PATCH (always custom).
    static QNetworkReply* send(QNetworkAccessManager* manager, const QNetworkRequest& request,
                               HTTP::RequestMethod method, const QByteArray& body);
};

// The store client's requests on a network access manager of their own, on a
// thread of their own. Qt's network layer does much work on the thread of its
// manager for every request and reply (setting a request up, handing its body
// to Qt's HTTP thread, a handful of queued signals back for each reply):
// checking a collection for a thousand products sends a thousand requests,
// and that work would hold up the GUI thread. Here the GUI thread hands each
// request over and gets each finished reply back once, read.
//
// Lives on the GUI thread; the manager and its replies live on the thread,
// which starts with the first request and ends (replies in flight given up)
// when this object goes.
class StoreNetwork final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreNetwork)

public:
    explicit StoreNetwork(QObject* parent = nullptr);
    ~StoreNetwork() override;

    // Sends the request; the request's onNetworkReply gets the reply from the
    // event loop, unless it is gone or forgotten by then. Returns the number
    // that forget() takes.
    quint64 send(NetworkReplyWrapper* request, const QNetworkRequest& networkRequest, HTTP::RequestMethod method,
                 const QByteArray& body);
    // The reply is no longer wanted: it runs to its end on the thread and is dropped.
    void forget(quint64 id);

signals:
    // A reply came back to the GUI thread, before its request judges it (also
    // one that nobody wants any more): the verb and address of its request.
    void replyArrived(QString verb, QUrl url);

private:
    friend class StoreNetworkWorker;

    struct Job
    {
        quint64 id;
        QNetworkRequest request;
        HTTP::RequestMethod method;
        QByteArray body;
    };

    // On the thread.
    void handBack(quint64 id, StoreReply reply);

private slots:
    // On the GUI thread.
    void takeReplies();

private:

    QThread m_thread;
    StoreNetworkWorker* m_worker = nullptr; // lives on m_thread, deleted as it ends
    quint64 m_lastId = 0;
    QHash<quint64, QPointer<NetworkReplyWrapper>> m_waiting;

    // Guards the requests handed to the thread and the replies handed back;
    // the queued call that announces them is made under it. Taken before Qt's
    // event queue locks, never after. A standard mutex, so that the thread
    // sanitizer sees the hand-over.
    std::mutex m_mutex;
    std::vector<Job> m_outbox;
    std::vector<std::pair<quint64, StoreReply>> m_inbox;
};
