#pragma once

#include "httprequestmethod.h"
#include "logger.h"
#include "remoteapitype.h"

#include <QByteArray>
#include <QJsonValue>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class StoreNetwork;
struct StoreReply;

// One store request in flight. It sends its request at once, judges the reply
// by the rules of the service it went to, renews the login once when the
// service answers 401, and delivers one replyFinished(success, message);
// then it deletes itself. Callers connect to replyFinished right after
// construction (nothing can arrive before control returns to the event loop).
class NetworkReplyWrapper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkReplyWrapper)

public:
    enum Option
    {
        NoOption = 0x0,
        // The reply carries credentials (token and key requests): its body is
        // never logged.
        CarriesCredentials = 0x1,
        // The request never carries an Authorization header, not even when it
        // is sent again after a renewal (the sign-in form pages).
        WithoutAuthorization = 0x2
    };
    Q_DECLARE_FLAGS(Options, Option)

    NetworkReplyWrapper(RemoteAPIType type, const QNetworkRequest& request, HTTP::RequestMethod method,
                        const QByteArray& body, const QString& description, bool renewalAllowed, bool logHeaders,
                        Options options = NoOption);
    NetworkReplyWrapper(RemoteAPIType type, const QNetworkRequest& request, HTTP::RequestMethod method,
                        const QString& description, bool renewalAllowed, bool logHeaders, Options options = NoOption);
    ~NetworkReplyWrapper() override;

    // {"error": {"status", "message", "code", "id"}}
    static QJsonValue formatError(int status, const QString& message, int code, int id);

    // A request that is never sent (its address or body would carry a value
    // that is not what the store expects): it fails with the error object of
    // status 0 and the reason once control returns to the event loop.
    static NetworkReplyWrapper* refused(RemoteAPIType type, HTTP::RequestMethod method, const QString& description,
                                        const QString& reason);

    // Every request fails when no byte arrives for this many milliseconds:
    // a stalled connection must not hold a refresh or a download slot for ever.
    static constexpr int defaultTransferTimeout = 60000;
    // A reply body in the log, cut as every text from outside is
    // (Logger::loggableText); a library page would otherwise write its whole
    // half megabyte into the log.
    static QByteArray loggableBody(const QByteArray& body) { return Logger::loggableText(body); }
    static int transferTimeout();
    // For tests, which cannot wait a minute for a stall to be noticed.
    static void setTransferTimeout(int milliseconds);

    RemoteAPIType type() const { return m_type; }
    QNetworkRequest request() const { return m_request; }
    // The HTTP status of the last reply; 0 while none came (no answer at all,
    // not sent, aborted).
    int httpStatus() const { return m_httpStatus; }

public slots:
    // Gives up a request whose reply is still running: delivers (false, null)
    // now. Does nothing while a renewal is awaited or after delivery.
    void abort();

signals:
    void replyFinished(bool success, QJsonValue message);

private slots:
    void onReplyFinished();
    void onRefreshTokenSuccess();
    void onRefreshTokenFailed();

private:
    friend class RemoteAPI;
    friend class StoreNetwork;

    NetworkReplyWrapper(RemoteAPIType type, HTTP::RequestMethod method, const QString& description);

    void doRequest();
    QNetworkReply* sendCustomRequest(QNetworkAccessManager* manager);
    // The reply from the store client's own network thread.
    void onNetworkReply(const StoreReply& reply);
    void judge(const StoreReply& reply);
    bool inFlight() const;
    // The reply in flight is no longer listened to.
    void dropInFlight();
    void deliver(bool success, const QJsonValue& message);
    void deliverLater(bool success, const QJsonValue& message);

    RemoteAPIType m_type;
    HTTP::RequestMethod m_method;
    QByteArray m_body;
    QString m_description;
    bool m_logHeaders;
    bool m_renewalAllowed;
    bool m_carriesCredentials;
    QNetworkRequest m_request;
    // The reply while it runs: on the store client's network thread (by its
    // number there), or, without a store client, on the application's manager.
    QPointer<StoreNetwork> m_network;
    quint64 m_networkId = 0;
    QPointer<QNetworkReply> m_reply;

    bool m_withoutAuthorization;
    // The Authorization header the request last went out with; a 401 for a
    // token that has been renewed since needs no renewal of its own.
    QByteArray m_sentAuthorization;
    // The store client's sign-out count when this request was made: a request
    // made before a sign-out is never renewed, so it cannot be sent again under
    // another account.
    quint64 m_session = 0;
    bool m_waitingForRenewal = false;
    bool m_delivered = false;
    int m_httpStatus = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(NetworkReplyWrapper::Options)
