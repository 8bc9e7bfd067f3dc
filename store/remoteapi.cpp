#include "remoteapi.h"

#include "credentialstore.h"
#include "keychaincredentialstore.h"
#include "l10n.h"
#include "networkreplywrapper.h"
#include "storeconfig.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSettings>

const QString RemoteAPI::appKeyEntry = QStringLiteral("login/appKey");
const QString RemoteAPI::accessTokenEntry = QStringLiteral("login/access_token");
const QString RemoteAPI::jwtEntry = QStringLiteral("login/jwt_access_token");
const QString RemoteAPI::customerIdSetting = QStringLiteral("login/customers_id");
const QString RemoteAPI::nameSurnameSetting = QStringLiteral("login/name_surname");
const QString RemoteAPI::loginGroup = QStringLiteral("login");
const QString RemoteAPI::booksPerPageSetting = QStringLiteral("booksPerPage");
const QByteArray RemoteAPI::formBoundary = QByteArrayLiteral("TAMARINDHALL1Q2W8E3R4T5Y");

namespace {

int g_booksPerPage = 500;

const QString tokenPath = QStringLiteral("/token?fields=first_name,last_name,customers_id,jwt");

// A member that is no JSON string reads as empty text.
QString stringMember(const QJsonObject& object, const QString& name)
{
    return object.value(name).toString();
}

} // namespace

RemoteAPI::RemoteAPI(QNetworkAccessManager* manager, QObject* parent)
    : RemoteAPI(manager, std::make_unique<KeychainCredentialStore>(), parent)
{
}

RemoteAPI::RemoteAPI(QNetworkAccessManager* manager, std::unique_ptr<CredentialStore> credentials, QObject* parent)
    : QObject(parent), m_manager(manager), m_credentials(std::move(credentials))
{
    m_jwt = m_credentials->read(jwtEntry);
    m_accessToken = m_credentials->read(accessTokenEntry);
    QSettings settings;
    m_customerId = settings.value(customerIdSetting).toString();
    m_nameSurname = settings.value(nameSurnameSetting).toString();
    m_appKey = m_credentials->read(appKeyEntry);

    g_booksPerPage = qMax(10, settings.value(booksPerPageSetting, 500).toInt());

    // A complete stored login sends nothing: the stored tokens serve until a
    // service answers 401.
    if (!m_appKey.isEmpty() && (m_jwt.isEmpty() || m_accessToken.isEmpty()))
        doLogin(m_appKey);
}

RemoteAPI::~RemoteAPI()
{
    // Requests still waiting for a renewal would wait for ever.
    for (TokenRequest& token : m_tokenRequests) {
        for (const QPointer<NetworkReplyWrapper>& waiting : token.waiting) {
            if (waiting)
                waiting->deleteLater();
        }
    }
}

void RemoteAPI::setNameSurname(const QString& nameSurname)
{
    if (m_nameSurname == nameSurname)
        return;
    m_nameSurname = nameSurname;
    emit nameSurnameChanged();
}

QNetworkAccessManager* RemoteAPI::networkAccessManager() const
{
    return m_manager.data();
}

int RemoteAPI::booksPerPage()
{
    return g_booksPerPage;
}

QNetworkRequest RemoteAPI::createRequest(RemoteAPIType type, const QString& token, const QString& path,
                                         ContentTypeHeader contentType)
{
    QUrl base;
    switch (type) {
    case NewApi:
        base = StoreConfig::joined(StoreConfig::apiUrl(), QStringLiteral("/api/vBeta"));
        break;
    case OldApi:
        base = StoreConfig::joined(StoreConfig::siteUrl(), QStringLiteral("/api/v1"));
        break;
    default:
        return QNetworkRequest();
    }

    QString address = base.toString();
    if (!path.startsWith(QLatin1Char('/')) && !address.endsWith(QLatin1Char('/')))
        address += QLatin1Char('/');
    address += path;
    QNetworkRequest request(QUrl(address, QUrl::TolerantMode));

    if (!setAuthorizationHeader(type, token, request))
        qDebug().nospace() << "WARNING: " << "Unauthorized access to " << request.url().toString(QUrl::RemoveUserInfo);

    switch (contentType) {
    case None:
        break;
    case Json:
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        break;
    case VndApiJson:
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/vnd.api+json"));
        break;
    case FormUrlEncoded:
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
        break;
    }
    if (type == NewApi && (contentType == Json || contentType == VndApiJson))
        request.setRawHeader(QByteArrayLiteral("accept"), QByteArrayLiteral("application/json"));
    return request;
}

bool RemoteAPI::setAuthorizationHeader(RemoteAPIType type, const QString& token, QNetworkRequest& request)
{
    if (token.isEmpty())
        return false;
    switch (type) {
    case OldApi:
        request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + token.toLatin1());
        return true;
    case NewApi:
        request.setRawHeader(QByteArrayLiteral("Authorization"), token.toLatin1());
        return true;
    }
    return false;
}

bool RemoteAPI::setAuthorizationHeader(RemoteAPIType type, QNetworkRequest& request) const
{
    switch (type) {
    case OldApi:
        return setAuthorizationHeader(type, m_accessToken, request);
    case NewApi:
        return setAuthorizationHeader(type, m_jwt, request);
    }
    return false;
}

QByteArray RemoteAPI::currentAuthorization(RemoteAPIType type) const
{
    QNetworkRequest request;
    if (!setAuthorizationHeader(type, request))
        return QByteArray();
    return request.rawHeader(QByteArrayLiteral("Authorization"));
}

QByteArray RemoteAPI::signInForm(const QByteArray& email, const QByteArray& password)
{
    QByteArray body;
    const auto field = [&body](const char* name, const QByteArray& value) {
        body += "--" + formBoundary + "\r\n";
        body += QByteArrayLiteral("Content-Disposition: form-data; name=\"") + name + "\"\r\n\r\n";
        body += value + "\r\n";
    };
    field("email_address", email);
    field("password", password);
    body += "--" + formBoundary + "--\r\n";
    return body;
}

void RemoteAPI::doLogin(const QString& key)
{
    sendTokenRequest(key);
}

RemoteAPI::TokenRequest* RemoteAPI::sendTokenRequest(const QString& key)
{
    const QNetworkRequest request = createRequest(OldApi, key, tokenPath, Json);
    auto* wrapper = new NetworkReplyWrapper(OldApi, request, HTTP::POST, QByteArray(), QStringLiteral("{}"), false,
                                            false, NetworkReplyWrapper::CarriesCredentials);
    m_pendingTokenRequest = wrapper;
    m_tokenRequests.push_back(TokenRequest{wrapper, key, {}});
    connect(wrapper, &NetworkReplyWrapper::replyFinished, this,
            [this, wrapper](bool success, const QJsonValue& message) {
                onLoginReplyFinished(wrapper, success, message);
            });
    qDebug().nospace() << "INFO: " << "WebAPI: Login request: " << request.url().toString(QUrl::RemoveUserInfo);
    // The key is adopted only when the store accepts it (onLoginReplyFinished):
    // a refused key must not leave the client looking signed in.
    return &m_tokenRequests.back();
}

void RemoteAPI::onLoginReplyFinished(NetworkReplyWrapper* request, bool success, const QJsonValue& message)
{
    TokenRequest token;
    for (auto it = m_tokenRequests.begin(); it != m_tokenRequests.end(); ++it) {
        if (it->request == request) {
            token = std::move(*it);
            m_tokenRequests.erase(it);
            break;
        }
    }
    if (m_pendingTokenRequest == request)
        m_pendingTokenRequest = nullptr;

    // No key, no account: whatever the store says, nothing is adopted.
    if (success && token.key.isEmpty())
        success = false;

    if (!success) {
        qDebug().nospace() << "ERROR: " << "WebAPI: Login failed! Message: " << message;
        // A failed renewal with the key in use keeps the user signed in; a
        // refused new key leaves the login state as it was.
        emit loginFailed();
        for (const QPointer<NetworkReplyWrapper>& waiting : token.waiting) {
            if (waiting)
                waiting->onRefreshTokenFailed();
        }
        return;
    }

    const QJsonObject reply = message.toObject();
    const bool wasLoggedIn = loggedIn();
    const bool sameAccount = m_appKey == token.key;
    m_jwt = stringMember(reply, QStringLiteral("jwt"));
    m_accessToken = stringMember(reply, QStringLiteral("access_token"));
    m_customerId = stringMember(reply, QStringLiteral("customers_id"));
    m_nameSurname = stringMember(reply, QStringLiteral("first_name")) + QLatin1Char(' ')
                    + stringMember(reply, QStringLiteral("last_name"));
    m_appKey = token.key;

    m_credentials->write(accessTokenEntry, m_accessToken);
    m_credentials->write(jwtEntry, m_jwt);
    m_credentials->write(appKeyEntry, m_appKey);
    QSettings settings;
    settings.setValue(customerIdSetting, m_customerId);
    settings.setValue(nameSurnameSetting, m_nameSurname);

    emit loginSucceeded();
    emit nameSurnameChanged();
    // A renewal is not a new login: the scenes must not restart under the user.
    if (!wasLoggedIn || !sameAccount)
        emit loggedInChanged();

    for (const QPointer<NetworkReplyWrapper>& waiting : token.waiting) {
        if (waiting)
            waiting->onRefreshTokenSuccess();
    }
}

void RemoteAPI::renewToken(NetworkReplyWrapper* request)
{
    // The token has been renewed since this request went out: it is sent
    // again with the new one, which counts as its renewal.
    const QByteArray current = currentAuthorization(request->type());
    if (!request->m_withoutAuthorization && !current.isEmpty() && current != request->m_sentAuthorization) {
        request->onRefreshTokenSuccess();
        return;
    }
    // Join the renewal in flight for the key in use, else start one.
    for (TokenRequest& token : m_tokenRequests) {
        if (token.request && token.key == m_appKey) {
            token.waiting.emplace_back(request);
            return;
        }
    }
    TokenRequest* token = sendTokenRequest(m_appKey);
    token->waiting.emplace_back(request);
}

NetworkReplyWrapper* RemoteAPI::sendSignInForm(RemoteAPIType type, const QString& path, const QByteArray& body,
                                               const QString& description, bool renewalAllowed,
                                               bool carriesCredentials)
{
    QNetworkRequest request(StoreConfig::joined(StoreConfig::siteUrl(), path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("multipart/form-data; boundary=" + formBoundary));
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    NetworkReplyWrapper::Options options = NetworkReplyWrapper::WithoutAuthorization;
    if (carriesCredentials)
        options |= NetworkReplyWrapper::CarriesCredentials;
    return new NetworkReplyWrapper(type, request, HTTP::POST, body, description, renewalAllowed, false, options);
}

void RemoteAPI::validateLogin(const QString& email, const QString& password)
{
    qDebug().nospace() << "INFO: " << "WebAPI: Validate login key; email = " << email;
    // The validation page reads its form as Latin-1.
    NetworkReplyWrapper* wrapper =
        sendSignInForm(NewApi, QStringLiteral("/validate_login_credentials.php"),
                       signInForm(email.toLatin1(), password.toLatin1()), QStringLiteral("Validate Login"), true, false);
    connect(wrapper, &NetworkReplyWrapper::replyFinished, this, &RemoteAPI::onValidationReplyFinished);
}

void RemoteAPI::onValidationReplyFinished(bool success, const QJsonValue& message)
{
    const QJsonArray answer = message.toArray();
    const bool valid = success && message.isArray() && answer.size() == 4 && answer.at(0).isString()
                       && answer.at(0).toString() == QLatin1String("password") && answer.at(1).isBool()
                       && answer.at(2).isString() && answer.at(2).toString() == QLatin1String("Locked")
                       && answer.at(3).isBool();
    if (valid && answer.at(1).toBool()) {
        emit validationLoginSucceeded();
        return;
    }
    const L10n texts;
    const QString text = valid ? texts.noMatchForAccountMessage().arg(QStringLiteral("<a href=''><u>"),
                                                                      QStringLiteral("</u></a>"))
                               : texts.invalidServerResponse();
    qDebug().nospace() << "ERROR: " << "WebAPI: Login validation failed! Message: " << message;
    emit validationLoginFailed(text);
}

void RemoteAPI::doGetKey(const QString& email, const QString& password)
{
    qDebug().nospace() << "INFO: " << "WebAPI: Get login key; email = " << email;
    NetworkReplyWrapper* wrapper =
        sendSignInForm(OldApi, QStringLiteral("/create_account_app.php"),
                       signInForm(email.toUtf8(), password.toUtf8()), QStringLiteral("{}"), false, true);
    connect(wrapper, &NetworkReplyWrapper::replyFinished, this, &RemoteAPI::onGetKeyReplyFinished);
}

void RemoteAPI::onGetKeyReplyFinished(bool success, const QJsonValue& message)
{
    qDebug() << success;
    if (success) {
        emit getKeySucceeded(message.toObject().value(QStringLiteral("key")).toVariant().toString());
        return;
    }
    qDebug().nospace() << "ERROR: " << "WebAPI: Get key failed! Message: " << message;
    emit getKeyFailed(message.toString());
}

void RemoteAPI::doLogout()
{
    std::vector<TokenRequest> tokenRequests;
    tokenRequests.swap(m_tokenRequests);
    m_pendingTokenRequest = nullptr;
    std::vector<QPointer<NetworkReplyWrapper>> waiting;
    for (TokenRequest& token : tokenRequests) {
        if (token.request) {
            // Its outcome must reach nobody: neither signal is raised.
            disconnect(token.request, nullptr, this, nullptr);
            token.request->abort();
        }
        waiting.insert(waiting.end(), token.waiting.begin(), token.waiting.end());
    }
    ++m_sessionId;

    QSettings settings;
    settings.remove(loginGroup);
    m_credentials->remove(appKeyEntry);
    m_credentials->remove(accessTokenEntry);
    m_credentials->remove(jwtEntry);

    m_nameSurname.clear();
    m_appKey.clear();
    // Nothing of the account may be used by a later request.
    m_accessToken.clear();
    m_jwt.clear();
    m_customerId.clear();

    emit nameSurnameChanged();
    emit loggedInChanged();

    // Requests that waited for a renewal end here, so none of them is sent
    // again under the next account.
    for (const QPointer<NetworkReplyWrapper>& request : waiting) {
        if (request)
            request->onRefreshTokenFailed();
    }
}
