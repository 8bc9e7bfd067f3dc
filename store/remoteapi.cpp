#include "remoteapi.h"

#include "applicationcontext.h"
#include "credentialstore.h"
#include "jsonvalues.h"
#include "keychaincredentialstore.h"
#include "l10n.h"
#include "libraryerrortype.h"
#include "networkreplywrapper.h"
#include "storeconfig.h"
#include "storenetwork.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <utility>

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

const QString libraryPath = QStringLiteral(
    "/customers/%1/products?page=%2&per_page=%3&include_archived=0"
    "&fields=products_name,cover_url_fullsize,date_purchased,products_filesize,publishers_name,products_thumbnail100"
    "&embed=files.filename,files.last_modified,files.checksums,files.raw_filesize_bytes,filters.filters_name,"
    "filters.filters_id,filters.parent_id");
const QString fileTaskFields = QStringLiteral("last_modified,download_url,file_tasks_id,progress,checksums");

// What a failed sign-in with a key shows: nothing of its own (the sign-in
// says "wrong key") when the store refused the key; otherwise the store's or
// the network's own failure text, so that a user without network is not told
// that a valid key is wrong.
QString loginFailureText(int status, const QJsonValue& message)
{
    if (status == 401 || status == 403)
        return QString();
    QString text = message.toString();
    const QJsonObject object = message.toObject();
    if (text.isEmpty())
        text = object.value(QLatin1String("message")).toString();
    if (text.isEmpty())
        text = object.value(QLatin1String("error")).toObject().value(QLatin1String("message")).toString();
    return text.isEmpty() ? L10n().invalidServerResponse() : text;
}

// An id as a path segment or query value: the encoding keeps a "/", "?",
// "#" or "%" in it from changing the address.
QString encoded(const QString& id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// A numeric id as a JSON number: its digits without leading zeros. Written as
// text, not through a double, so that every digit of a long id is kept.
QByteArray jsonNumber(const QString& id)
{
    QByteArray digits = id.toLatin1();
    int zeros = 0;
    while (zeros < digits.size() - 1 && digits.at(zeros) == '0')
        ++zeros;
    return digits.mid(zeros);
}

QByteArray compactJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

RemoteAPI::RemoteAPI(QNetworkAccessManager* manager, QObject* parent)
    : RemoteAPI(manager, std::make_unique<KeychainCredentialStore>(), parent)
{
}

RemoteAPI::RemoteAPI(QNetworkAccessManager* manager, std::unique_ptr<CredentialStore> credentials, QObject* parent)
    : QObject(parent), m_manager(manager), m_network(std::make_unique<StoreNetwork>()),
      m_credentials(std::move(credentials))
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
    auto* wrapper = adopt(new NetworkReplyWrapper(OldApi, request, HTTP::POST, QByteArray(), QStringLiteral("{}"),
                                                  false, false, NetworkReplyWrapper::CarriesCredentials));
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

    // No key, no account: whatever the store says, nothing is adopted.
    const bool noKey = success && token.key.isEmpty();
    if (noKey)
        success = false;

    if (!success) {
        qDebug().nospace() << "ERROR: " << "WebAPI: Login failed! Message: " << message;
        const QString failure =
            noKey ? QString() : loginFailureText(request ? request->httpStatus() : 0, message);
        // A failed renewal with the key in use keeps the user signed in; a
        // refused new key leaves the login state as it was.
        emit loginFailed(failure);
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
    // Read exactly, also when the store sends it as a number.
    m_customerId = JsonValues::toId(reply.value(QStringLiteral("customers_id")));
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
    return adopt(new NetworkReplyWrapper(type, request, HTTP::POST, body, description, renewalAllowed, false, options));
}

void RemoteAPI::validateLogin(const QString& email, const QString& password)
{
    // The account's address stays out of the log, as the password does.
    qDebug().nospace() << "INFO: " << "WebAPI: Validate login key";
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
    qDebug().nospace() << "INFO: " << "WebAPI: Get login key";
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
    // No page of this account may reach the library any more, not even as a
    // failure (a page waiting for a renewal fails below).
    if (NetworkReplyWrapper* page = m_pageRequest.data()) {
        m_pageRequest = nullptr;
        disconnect(page, nullptr, this, nullptr);
        page->abort();
    }

    std::vector<TokenRequest> tokenRequests;
    tokenRequests.swap(m_tokenRequests);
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

    // The refresh ends only now, so that the reactions to the sign-out above
    // still find it running.
    stopRefreshing();
}

bool RemoteAPI::isValidId(const QString& id)
{
    if (id.isEmpty() || id.size() > MaxIdLength || id == QLatin1String(".") || id == QLatin1String(".."))
        return false;
    return std::none_of(id.begin(), id.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

bool RemoteAPI::isNumericId(const QString& id)
{
    if (id.isEmpty() || id.size() > 18)
        return false;
    return std::all_of(id.begin(), id.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

NetworkReplyWrapper* RemoteAPI::send(RemoteAPIType type, HTTP::RequestMethod method, const QString& path,
                                     ContentTypeHeader contentType, const QByteArray& body,
                                     const QString& description, bool logHeaders, bool carriesCredentials)
{
    const QString& token = type == OldApi ? m_accessToken : m_jwt;
    const QNetworkRequest request = createRequest(type, token, path, contentType);
    return adopt(new NetworkReplyWrapper(type, request, method, body, description, true, logHeaders,
                                         carriesCredentials ? NetworkReplyWrapper::CarriesCredentials
                                                            : NetworkReplyWrapper::NoOption));
}

NetworkReplyWrapper* RemoteAPI::adopt(NetworkReplyWrapper* request)
{
    // A request still in flight when the client goes (the program quits in
    // the middle of a refresh) goes with it instead of being left behind.
    request->setParent(this);
    return request;
}

NetworkReplyWrapper* RemoteAPI::refuseInvalidId(RemoteAPIType type, HTTP::RequestMethod method, const QString& id,
                                                const QString& description)
{
    // Ids come from the store and the cache; what is not one is not sent.
    QString shown = id.left(40);
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return NetworkReplyWrapper::refused(type, method, description, QStringLiteral("Invalid id \"%1\"").arg(shown));
}

// --- library paging ------------------------------------------------------------

void RemoteAPI::refreshLibrary(int page)
{
    if (page < 1 || m_currentPage < page - 1)
        return;
    if (page == 1) {
        // A refresh that starts again: the pages and the outcome of the
        // earlier one no longer count.
        ++m_refreshSerial;
        m_refreshEnding = false;
    }
    if (NetworkReplyWrapper* earlier = m_pageRequest.data()) {
        m_pageRequest = nullptr;
        disconnect(earlier, nullptr, this, nullptr);
        earlier->abort();
    }
    m_currentPage = page;

    const QString description = QStringLiteral("Refresh library");
    NetworkReplyWrapper* request =
        isValidId(m_customerId)
            ? send(OldApi, HTTP::GET,
                   libraryPath.arg(encoded(m_customerId), QString::number(page), QString::number(booksPerPage())), Json,
                   QByteArray(), description)
            : refuseInvalidId(OldApi, HTTP::GET, m_customerId, description);
    m_pageRequest = request;
    connect(request, &NetworkReplyWrapper::replyFinished, this,
            [this, request](bool success, const QJsonValue& message) {
                onLibraryPageReplyFinished(request, success, message);
            });
    settleRefreshing();
}

void RemoteAPI::onLibraryPageReplyFinished(NetworkReplyWrapper* request, bool success, const QJsonValue& message)
{
    if (request != m_pageRequest)
        return; // a page of a refresh that has started again since
    m_pageRequest = nullptr;

    // A page that is not a list of products is as unreadable as one that is
    // not JSON: taken for an empty last page, it would end the refresh as
    // a success.
    if (!success || !message.isArray()) {
        qDebug().nospace() << "ERROR: " << "WebAPI: Library refresh failed. Reply: " << message;
        m_currentPage = 0;
        finishPaging(false);
        if (ApplicationContext* context = ApplicationContext::instance())
            context->notifyError(LibraryErrorType::RefreshLibraryError, QString(), -1);
        return;
    }

    const int page = m_currentPage;
    const quint64 serial = m_refreshSerial;
    const QJsonArray products = message.toArray();
    {
        // The page's products are in the request's own reply line already;
        // writing them out again would cost more than merging them.
        QDebug line = qDebug().nospace();
        line << "INFO: " << "WebAPI: Library refresh succeeded. Reply: ";
        if (message.isArray())
            line << "QJsonValue(array, " << products.size() << " products)";
        else
            line << message;
    }
    if (!products.isEmpty())
        emit titlesRefreshResult(page, products);
    // A receiver may have started the refresh again or signed out.
    if (serial != m_refreshSerial || page != m_currentPage || m_pageRequest)
        return;

    if (message.isArray() && products.size() == booksPerPage()) {
        qDebug().nospace() << "INFO: " << "WebAPI: Library refresh: getting next page";
        refreshLibrary(page + 1);
        return;
    }
    m_currentPage = 0;
    finishPaging(true);
}

void RemoteAPI::finishPaging(bool success)
{
    m_refreshEnding = true;
    m_refreshSucceeded = success;
    settleRefreshing();
}

void RemoteAPI::settleRefreshing()
{
    if (isRefreshing()) {
        if (!m_announcedRefreshing) {
            m_announcedRefreshing = true;
            emit isRefreshingChanged(true);
        }
        announceRefreshingLibrary();
        return;
    }
    // The refresh ends when its paging has ended and the title information
    // requested meanwhile has come back, with the paging's outcome.
    const bool ending = std::exchange(m_refreshEnding, false);
    if (ending)
        qDebug().nospace() << "INFO: " << "WebAPI: Library refresh finished";
    if (m_announcedRefreshing) {
        m_announcedRefreshing = false;
        emit isRefreshingChanged(false);
    }
    announceRefreshingLibrary();
    if (ending)
        emit refreshLibraryFinished(m_refreshSucceeded);
}

void RemoteAPI::announceRefreshingLibrary()
{
    const bool refreshing = isRefreshingLibrary();
    if (refreshing == m_announcedRefreshingLibrary)
        return;
    m_announcedRefreshingLibrary = refreshing;
    emit isRefreshingLibraryChanged(refreshing);
}

void RemoteAPI::setMergingPages(bool merging)
{
    if (merging == m_mergingPages)
        return;
    m_mergingPages = merging;
    settleRefreshing();
}

void RemoteAPI::stopRefreshing()
{
    ++m_refreshSerial;
    // The pages still to merge no longer count: their merge stops at the sign-out.
    m_mergingPages = false;
    if (m_currentPage > 0) {
        m_currentPage = 0;
        m_refreshEnding = true;
    }
    if (m_refreshEnding)
        m_refreshSucceeded = false;
    // Title information of the account is given up: its requests fail now.
    const std::vector<QPointer<NetworkReplyWrapper>> titleInfo = m_titleInfoRequests;
    for (const QPointer<NetworkReplyWrapper>& request : titleInfo) {
        if (request)
            request->abort();
    }
    settleRefreshing();
}

// --- title information ---------------------------------------------------------

NetworkReplyWrapper* RemoteAPI::getTitleInfo(const QString& productId)
{
    const QString description = QStringLiteral("Get title info");
    NetworkReplyWrapper* request =
        isValidId(productId)
            ? send(OldApi, HTTP::GET, QStringLiteral("/products/") + encoded(productId), Json, QByteArray(),
                   description)
            : refuseInvalidId(OldApi, HTTP::GET, productId, description);
    ++m_titleInfoCount;
    m_titleInfoRequests.emplace_back(request);
    connect(request, &NetworkReplyWrapper::replyFinished, this,
            [this, request]() { onLibraryInfoReplyFinished(request); });
    settleRefreshing();
    return request;
}

void RemoteAPI::onLibraryInfoReplyFinished(NetworkReplyWrapper* request)
{
    const auto found = std::find(m_titleInfoRequests.begin(), m_titleInfoRequests.end(), request);
    if (found == m_titleInfoRequests.end())
        return;
    m_titleInfoRequests.erase(found);
    // Counted down once the caller has had the reply too: a refresh that
    // waits for this request ends only after its information is merged.
    QTimer::singleShot(0, this, [this]() {
        if (m_titleInfoCount > 0 && --m_titleInfoCount == 0)
            qDebug().nospace() << "INFO: " << "WebAPI: onLibraryInfoReplyFinished";
        settleRefreshing();
    });
}

// --- file tasks ----------------------------------------------------------------

NetworkReplyWrapper* RemoteAPI::requestDownloadLink(const QByteArray& productId, const QByteArray& bundleId)
{
    const QString description = QStringLiteral("Download link");
    // UTF-8, as the file gives them; every byte counts, a NUL included.
    const QString product = QString::fromUtf8(productId.constData(), productId.size());
    const QString bundle = QString::fromUtf8(bundleId.constData(), bundleId.size());
    if (!isValidId(product))
        return refuseInvalidId(OldApi, HTTP::POST, product, description);
    if (!isValidId(bundle))
        return refuseInvalidId(OldApi, HTTP::POST, bundle, description);
    const QByteArray body = "products_id=" + QUrl::toPercentEncoding(product) + "&bundle_id="
                            + QUrl::toPercentEncoding(bundle);
    // The reply's download link may be signed: the downloader logs it without its query.
    return send(OldApi, HTTP::POST, QStringLiteral("/file_tasks?fields=") + fileTaskFields, FormUrlEncoded, body,
                description, true, true);
}

NetworkReplyWrapper* RemoteAPI::requestLinkProgress(const QString& fileTasksId)
{
    const QString description = QStringLiteral("Download link");
    if (!isValidId(fileTasksId))
        return refuseInvalidId(OldApi, HTTP::GET, fileTasksId, description);
    return send(OldApi, HTTP::GET,
                QStringLiteral("/file_tasks/%1?fields=%2,filename").arg(encoded(fileTasksId), fileTaskFields), None,
                QByteArray(), description, false, true);
}

// --- collections -----------------------------------------------------------------

NetworkReplyWrapper* RemoteAPI::requestCollections()
{
    return send(NewApi, HTTP::GET, QStringLiteral("product_lists?page=1&pageSize=65536"), Json, QByteArray(),
                QStringLiteral("Download collections"));
}

NetworkReplyWrapper* RemoteAPI::requestNewCollectionId(const QString& name)
{
    return send(NewApi, HTTP::POST, QStringLiteral("product_lists"), Json,
                compactJson(QJsonObject{{QStringLiteral("name"), name}}), QStringLiteral("New collection ID"));
}

NetworkReplyWrapper* RemoteAPI::renameCollection(const QString& id, const QString& name)
{
    const QString description = QStringLiteral("Rename of collection");
    if (!isValidId(id))
        return refuseInvalidId(NewApi, HTTP::PATCH, id, description);
    const QJsonObject body{
        {QStringLiteral("data"),
         QJsonObject{{QStringLiteral("attributes"), QJsonObject{{QStringLiteral("name"), name}}}}}};
    return send(NewApi, HTTP::PATCH, QStringLiteral("product_lists/") + encoded(id), VndApiJson, compactJson(body),
                description);
}

NetworkReplyWrapper* RemoteAPI::removeCollection(const QString& id)
{
    const QString description = QStringLiteral("Remove collection");
    if (!isValidId(id))
        return refuseInvalidId(NewApi, HTTP::DELETE, id, description);
    return send(NewApi, HTTP::DELETE, QStringLiteral("product_lists/") + encoded(id), Json, QByteArray(),
                description);
}

NetworkReplyWrapper* RemoteAPI::addProductToCollection(const QString& listId, const QString& productId)
{
    const QString description = QStringLiteral("Add product to collection");
    if (!isNumericId(listId))
        return refuseInvalidId(NewApi, HTTP::POST, listId, description);
    if (!isNumericId(productId))
        return refuseInvalidId(NewApi, HTTP::POST, productId, description);
    // The store takes both ids as numbers, product first, in this exact form.
    const QByteArray body =
        "{\"productId\":" + jsonNumber(productId) + ", \"productListId\":" + jsonNumber(listId) + '}';
    return send(NewApi, HTTP::POST, QStringLiteral("product_list_items"), Json, body, description);
}

NetworkReplyWrapper* RemoteAPI::removeProductFromCollection(const QString& itemId)
{
    const QString description = QStringLiteral("Remove product from collection");
    if (!isValidId(itemId))
        return refuseInvalidId(NewApi, HTTP::DELETE, itemId, description);
    return send(NewApi, HTTP::DELETE, QStringLiteral("product_list_items/") + encoded(itemId), Json, QByteArray(),
                description);
}

NetworkReplyWrapper* RemoteAPI::requestCollectionProducts(const QString& listId)
{
    const QString description = QStringLiteral("Collection products");
    if (!isValidId(listId))
        return refuseInvalidId(NewApi, HTTP::GET, listId, description);
    return send(NewApi, HTTP::GET,
                QStringLiteral("/product_list_items?page=1&pageSize=65536&productListId=") + encoded(listId), Json,
                QByteArray(), description);
}
