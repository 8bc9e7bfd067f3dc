/*
 * Sends one HTTP request to the store and turns its outcome into a single replyFinished(success,
 * message) signal, after which the wrapper deletes itself. The constructor logs and sends at once:
 * through the store network thread when RemoteAPI has one, otherwise directly through the
 * application's QNetworkAccessManager. Replies come back through onNetworkReply() or
 * onReplyFinished(), and both end in judge(), which reads the status and body by API type. A 401
 * may hold the wrapper while the token is renewed, after which onRefreshTokenSuccess() sends
 * again; deliver() lets only the first result out.
 */
#include "networkreplywrapper.h"

#include "applicationcontext.h"
#include "l10n.h"
#include "remoteapi.h"
#include "storeconfig.h"
#include "storenetwork.h"
#include "tcplowdelay.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

// The timeout of every request that sets none of its own.
int g_transferTimeout = NetworkReplyWrapper::defaultTransferTimeout;

const QByteArray authorizationHeader = QByteArrayLiteral("Authorization");

// User name and password in a configured address never reach the log.
QString loggable(const QUrl& url)
{
    return url.toString(QUrl::RemoveUserInfo);
}

// Low delay for the connected sockets, once for all the requests with a body
// made in this turn of the event loop (checking a collection for many
// products makes a thousand): the manager starts none of them before the
// turn ends, and the scan is queued ahead of their starts, so it sees every
// connection they can be sent on, at least those a scan at each request
// would have seen.
void enableLowDelayBeforeTheseStart()
{
    static std::atomic<bool> queued{false};
    QCoreApplication* application = QCoreApplication::instance();
    // Off the main thread, or with no application, there is no turn of the main event loop to
    // batch against, so the sockets are set at once.
    if (!application || application->thread() != QThread::currentThread()) {
        TcpLowDelay::enableOnConnectedSockets();
        return;
    }
    // The first request with a body in a turn queues the scan; later ones in the same turn find
    // the flag set and return. The queued call clears the flag before it scans, so a request made
    // after that queues a new scan.
    if (queued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        application,
        [] {
            queued = false;
            TcpLowDelay::enableOnConnectedSockets();
        },
        Qt::QueuedConnection);
}

} // namespace

NetworkReplyWrapper::NetworkReplyWrapper(RemoteAPIType type, const QNetworkRequest& request,
                                         HTTP::RequestMethod method, const QByteArray& body,
                                         const QString& description, bool renewalAllowed, bool logHeaders,
                                         Options options)
    : m_type(type),
      m_method(method),
      m_body(body),
      m_description(description),
      m_logHeaders(logHeaders),
      m_renewalAllowed(renewalAllowed),
      m_carriesCredentials(options.testFlag(CarriesCredentials)),
      m_request(request),
      m_withoutAuthorization(options.testFlag(WithoutAuthorization))
{
    ApplicationContext* context = ApplicationContext::instance();
    // Remembers the session the request belongs to; judge() compares it before asking for a
    // renewed token.
    if (RemoteAPI* api = context ? context->remoteAPI() : nullptr)
        m_session = api->sessionId();
    doRequest();
}

NetworkReplyWrapper::NetworkReplyWrapper(RemoteAPIType type, const QNetworkRequest& request,
                                         HTTP::RequestMethod method, const QString& description,
                                         bool renewalAllowed, bool logHeaders, Options options)
    : NetworkReplyWrapper(type, request, method, QByteArray(), description, renewalAllowed, logHeaders, options)
{
}

// Builds a wrapper that sends nothing, for refused() to report a failure through the usual signal.
NetworkReplyWrapper::NetworkReplyWrapper(RemoteAPIType type, HTTP::RequestMethod method, const QString& description)
    : m_type(type),
      m_method(method),
      m_description(description),
      m_logHeaders(false),
      m_renewalAllowed(false),
      m_carriesCredentials(false),
      m_withoutAuthorization(true)
{
}

NetworkReplyWrapper::~NetworkReplyWrapper()
{
    dropInFlight();
}

NetworkReplyWrapper* NetworkReplyWrapper::refused(RemoteAPIType type, HTTP::RequestMethod method,
                                                  const QString& description, const QString& reason)
{
    auto* wrapper = new NetworkReplyWrapper(type, method, description);
    qDebug().nospace().noquote() << "ERROR: " << "WebAPI: " << description << " request not sent: " << reason;
    // Status 0 and id 0 mark a failure found before anything was sent, as doRequest() also uses.
    wrapper->deliverLater(false, formatError(0, reason, QNetworkReply::ProtocolInvalidOperationError, 0));
    return wrapper;
}

QJsonValue NetworkReplyWrapper::formatError(int status, const QString& message, int code, int id)
{
    QJsonObject error;
    error.insert(QStringLiteral("status"), status);
    error.insert(QStringLiteral("message"), message);
    error.insert(QStringLiteral("code"), code);
    error.insert(QStringLiteral("id"), id);
    // The fields are wrapped in an "error" object, e.g. {"error": {"status": 401, "message":
    // "Unauthorized request", "code": 0, "id": 0}} for a failed renewal.
    return QJsonObject{{QStringLiteral("error"), error}};
}

int NetworkReplyWrapper::transferTimeout()
{
    return g_transferTimeout;
}

void NetworkReplyWrapper::setTransferTimeout(int milliseconds)
{
    // A value of zero or below, e.g. 0 or -5, restores defaultTransferTimeout.
    g_transferTimeout = milliseconds > 0 ? milliseconds : defaultTransferTimeout;
}

void NetworkReplyWrapper::abort()
{
    // Does nothing when no request is out, which is also the case while waiting for a renewed
    // token, or once a result has gone out.
    if (!inFlight() || m_delivered)
        return;
    dropInFlight();
    // An abort reports failure with an empty message, and deliver() schedules the wrapper's
    // deletion.
    deliver(false, QJsonValue());
}

bool NetworkReplyWrapper::inFlight() const
{
    // True while the store network holds the request (nonzero id) or a direct QNetworkReply is
    // pending.
    return m_networkId != 0 || m_reply;
}

void NetworkReplyWrapper::dropInFlight()
{
    // The network reply runs to its end and deletes itself; only its result
    // is no longer wanted.
    if (m_networkId != 0 && m_network)
        m_network->forget(m_networkId);
    m_networkId = 0;
    // Cutting the connections keeps onReplyFinished() from running for a reply that is no longer
    // wanted.
    if (m_reply)
        disconnect(m_reply, nullptr, this, nullptr);
    m_reply = nullptr;
}

void NetworkReplyWrapper::doRequest()
{
    const QUrl url = m_request.url();
    // An empty description keeps the request line out of the log.
    if (!m_description.isEmpty()) {
        qDebug().nospace().noquote() << "INFO: " << "WebAPI: " << m_description << " request: " << loggable(url)
                                     << " Method: " << HTTP::verbose(m_method);
    }
    if (m_logHeaders) {
        const QList<QByteArray> names = m_request.rawHeaderList();
        for (const QByteArray& name : names) {
            // The Authorization header is skipped in any letter case, so the token does not reach
            // the header log.
            if (name.compare(authorizationHeader, Qt::CaseInsensitive) == 0)
                continue;
            qDebug().nospace() << "INFO: " << "RawHeader " << QString::fromLatin1(name) << " : "
                               << QString::fromLatin1(m_request.rawHeader(name));
        }
    }

    ApplicationContext* context = ApplicationContext::instance();
    QNetworkAccessManager* manager = context ? context->networkAccessManager() : nullptr;
    // Without a manager nothing can be sent, on either route; the failure reaches the caller after
    // it has connected.
    if (!manager) {
        qDebug().nospace() << "ERROR: " << "WebAPI: No network access for " << loggable(url);
        deliverLater(false, formatError(0, L10n().unknownError(), QNetworkReply::UnknownNetworkError, 0));
        return;
    }
    // Keys, tokens and passwords travel only encrypted, or to this machine.
    if (!StoreConfig::isAllowedRemoteUrl(url)) {
        qDebug().nospace() << "ERROR: " << "WebAPI: Refused to send a request to an address that is neither https "
                           << "nor on this machine: " << loggable(url);
        deliverLater(false, formatError(0, QStringLiteral("Insecure address refused: %1").arg(loggable(url)),
                                        QNetworkReply::ProtocolUnknownError, 0));
        return;
    }

    // Zero means the request set no timeout of its own, so the shared one applies; a resend after
    // renewal keeps the value set the first time.
    if (m_request.transferTimeout() == 0)
        m_request.setTransferTimeout(g_transferTimeout);
    // A redirect is a failure: following it could carry the Authorization
    // header to another address.
    m_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_sentAuthorization = m_request.rawHeader(authorizationHeader);

    // The store client's requests go through its own network thread.
    RemoteAPI* api = context->remoteAPI();
    if (StoreNetwork* network = api ? api->storeNetwork() : nullptr) {
        m_network = network;
        // The id marks the request as in flight until onNetworkReply() or dropInFlight() clears
        // it.
        m_networkId = network->send(this, m_request, m_method, m_body);
        return;
    }

    // A body leaves after the header in a write of its own: on a connection
    // kept alive from an earlier request it must not wait for the server's
    // delayed acknowledgement of the header.
    if (!m_body.isEmpty())
        enableLowDelayBeforeTheseStart();

    QNetworkReply* reply = nullptr;
    switch (m_method) {
    case HTTP::GET:
        reply = manager->get(m_request);
        break;
    case HTTP::POST:
        reply = manager->post(m_request, m_body);
        break;
    case HTTP::DELETE:
        // deleteResource() takes no body, so a DELETE with one goes out as a custom request with
        // the verb "DELETE".
        reply = m_body.isEmpty() ? manager->deleteResource(m_request) : sendCustomRequest(manager);
        break;
    case HTTP::PATCH:
        reply = sendCustomRequest(manager);
        break;
    }
    // Also reached for a method value outside the four cases, which leaves reply null.
    if (!reply) {
        deliverLater(false, formatError(0, L10n().unknownError(), QNetworkReply::ProtocolUnknownError, 0));
        return;
    }
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, &NetworkReplyWrapper::onReplyFinished);
    // Connected after the handler, so onReplyFinished() reads the reply before its deletion is
    // scheduled.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

QNetworkReply* NetworkReplyWrapper::sendCustomRequest(QNetworkAccessManager* manager)
{
    return manager->sendCustomRequest(m_request, HTTP::verbose(m_method).toLatin1(), m_body);
}

void NetworkReplyWrapper::onReplyFinished()
{
    QNetworkReply* reply = m_reply;
    // Ignores a finished signal from any reply other than the current one, for example one dropped
    // by abort().
    if (!reply || reply != sender())
        return;
    m_reply = nullptr;
    judge(StoreReply::read(reply));
}

void NetworkReplyWrapper::onNetworkReply(const StoreReply& reply)
{
    // The store network's request is over; clearing the id keeps a later dropInFlight() from
    // forgetting it again.
    m_networkId = 0;
    judge(reply);
}

void NetworkReplyWrapper::judge(const StoreReply& reply)
{
    const int status = reply.status;
    m_httpStatus = status;
    const QString& reason = reply.reason;
    const QByteArray& body = reply.body;
    const QNetworkReply::NetworkError error = reply.error;

    {
        QDebug line = qDebug().nospace().noquote();
        line << "INFO: ";
        if (m_description.isEmpty())
            line << "Network: Reply received. ";
        else
            line << "Network: Reply for " << m_description.toLower() << " request received. ";
        line << "Status: " << status << " (" << reason << "). ";
        // The body of a request that carries credentials stays out of the log.
        if (!m_carriesCredentials)
            line << "Reply: " << loggableBody(body) << ". ";
        line << "RequestURL: " << loggable(reply.url) << ". ";
        if (error != QNetworkReply::NoError)
            line << "Error: " << error;
    }

    // A transport error after a 2xx status line (a stall, a dropped
    // connection) leaves the body cut short: that is a failure too.
    if (status >= 200 && status <= 299 && error == QNetworkReply::NoError) {
        // Uses the document the store network parsed already when there is one; otherwise the body
        // is parsed here.
        const QJsonDocument document = reply.parsed ? reply.document : QJsonDocument::fromJson(body);
        switch (m_type) {
        case OldApi:
            if (document.isObject()) {
                const QJsonObject object = document.object();
                // OldApi replies count as success only when "status" is "success"; the "message"
                // value is passed on either way, and a body that is not an object fails with an
                // empty value.
                const bool success = object.value(QStringLiteral("status")).toVariant().toString()
                                     == QLatin1String("success");
                deliver(success, object.value(QStringLiteral("message")));
            } else {
                deliver(false, QJsonValue());
            }
            return;
        case NewApi:
            // NewApi takes every 2xx as success; a body that is neither array nor object, such as
            // an empty one, gives an empty message.
            if (document.isArray())
                deliver(true, document.array());
            else if (document.isObject())
                deliver(true, document.object());
            else
                deliver(true, QJsonValue());
            return;
        }
        // Reached only for a type outside both cases.
        deliver(false, QJsonValue());
        return;
    }

    if (status == 401 && m_renewalAllowed) {
        qDebug().nospace() << "WARNING: " << "Network: Unauthorized request! Renovate token";
        ApplicationContext* context = ApplicationContext::instance();
        RemoteAPI* api = context ? context->remoteAPI() : nullptr;
        // When the session has changed since the request was built, no renewal is asked for and
        // the request fails as unauthorized.
        if (!api || api->sessionId() != m_session) {
            onRefreshTokenFailed();
            return;
        }
        m_waitingForRenewal = true;
        // The flag lets onRefreshTokenSuccess() resend only a request that is waiting for this
        // renewal; the wrapper stays undelivered meanwhile.
        api->renewToken(this);
        return;
    }

    QJsonValue message;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // A JSON error body from the server is passed on as it stands when it is an object; a JSON
    // array or scalar becomes an empty object.
    if (!body.isEmpty() && parseError.error == QJsonParseError::NoError) {
        message = document.isObject() ? document.object() : QJsonObject();
    } else {
        QString text = reply.errorText;
        if (text.isEmpty())
            text = L10n().unknownError();
        // Otherwise an error is built from the reply, e.g. status 503 with the reply's error text
        // and its network error code.
        message = formatError(status, text, int(error), 0);
    }
    deliver(false, message);
}

void NetworkReplyWrapper::onRefreshTokenSuccess()
{
    if (!m_waitingForRenewal || m_delivered)
        return;
    m_waitingForRenewal = false;
    // Renewal is allowed once: a second 401 after the resend fails instead of renewing again.
    m_renewalAllowed = false;
    // A request sent without authorization goes out again as it was; any other first gets the
    // renewed header, and fails as unauthorized when none can be set rather than going out with
    // the old one.
    if (!m_withoutAuthorization) {
        ApplicationContext* context = ApplicationContext::instance();
        RemoteAPI* api = context ? context->remoteAPI() : nullptr;
        if (!api || !api->setAuthorizationHeader(m_type, m_request)) {
            qDebug().nospace() << "ERROR: " << "Token renovation failed, attemption of unauthorized access to "
                               << loggable(m_request.url()) << ": repeated request cancelled";
            deliver(false, formatError(401, QStringLiteral("Unauthorized request"), 0, 0));
            return;
        }
    }
    // The resend reuses m_request, so the timeout and redirect policy set on the first attempt
    // carry over.
    doRequest();
}

void NetworkReplyWrapper::onRefreshTokenFailed()
{
    m_waitingForRenewal = false;
    deliver(false, formatError(401, QStringLiteral("Unauthorized request"), 0, 0));
}

void NetworkReplyWrapper::deliver(bool success, const QJsonValue& message)
{
    if (m_delivered)
        return;
    // Set before emitting, so nothing the receiver triggers, such as abort(), delivers a second
    // result; the deletion runs later from the event loop.
    m_delivered = true;
    emit replyFinished(success, message);
    deleteLater();
}

void NetworkReplyWrapper::deliverLater(bool success, const QJsonValue& message)
{
    // The caller connects after construction; a failure found while sending
    // must reach it from the event loop.
    QTimer::singleShot(0, this, [this, success, message]() { deliver(success, message); });
}
