#pragma once

#include "httprequestmethod.h"
#include "remoteapitype.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class CredentialStore;
class NetworkReplyWrapper;
class QNetworkAccessManager;
class StoreNetwork;

// The store client: the login state with its credentials, and one operation
// per thing the program asks of the store. Lives on the GUI thread.
//
// Sign-in and the library paging answer through the client's own signals;
// every other operation returns its request, whose replyFinished the caller
// connects to (the request deletes itself after delivering). Ids are the
// store's opaque texts, percent-encoded into addresses; one that is not an id
// at all (isValidId) is never sent: its request fails from the event loop.
class RemoteAPI final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemoteAPI)
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY loggedInChanged)
    Q_PROPERTY(QString nameSurname READ nameSurname WRITE setNameSurname NOTIFY nameSurnameChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(bool isRefreshingLibrary READ isRefreshingLibrary NOTIFY isRefreshingLibraryChanged)

public:
    enum ContentTypeHeader
    {
        None = 0,           // no Content-Type
        Json = 1,           // "application/json"
        VndApiJson = 2,     // "application/vnd.api+json"
        FormUrlEncoded = 3  // "application/x-www-form-urlencoded"
    };
    Q_ENUM(ContentTypeHeader)

    // Names of the entries in the credential storage and the settings store.
    static const QString appKeyEntry;
    static const QString accessTokenEntry;
    static const QString jwtEntry;
    static const QString customerIdSetting;
    static const QString nameSurnameSetting;
    static const QString loginGroup;
    static const QString booksPerPageSetting;

    static const QByteArray formBoundary;

    // Credentials kept in the system's keyring.
    explicit RemoteAPI(QNetworkAccessManager* manager, QObject* parent = nullptr);
    RemoteAPI(QNetworkAccessManager* manager, std::unique_ptr<CredentialStore> credentials,
              QObject* parent = nullptr);
    ~RemoteAPI() override;

    Q_INVOKABLE void doLogin(const QString& key);
    Q_INVOKABLE void doGetKey(const QString& email, const QString& password);
    Q_INVOKABLE void validateLogin(const QString& email, const QString& password);
    Q_INVOKABLE void doLogout();

    bool loggedIn() const { return !m_appKey.isEmpty(); }
    QString nameSurname() const { return m_nameSurname; }
    void setNameSurname(const QString& nameSurname);

    // The application key in use; a renewal signs in again with it.
    QString appKey() const { return m_appKey; }
    QString customerId() const { return m_customerId; }
    QNetworkAccessManager* networkAccessManager() const;
    // The network thread that the client's requests go through (files are
    // downloaded on the application's manager).
    StoreNetwork* storeNetwork() const { return m_network.get(); }
    // Products asked for per library page: "booksPerPage", 500 by default, at least 10.
    static int booksPerPage();

    // The address of the service followed by the path, with the Authorization
    // header for the token and the Content-Type. Another type gives an empty
    // request.
    static QNetworkRequest createRequest(RemoteAPIType type, const QString& token, const QString& path,
                                         ContentTypeHeader contentType);
    // False (and no header) for an empty token or another type.
    static bool setAuthorizationHeader(RemoteAPIType type, const QString& token, QNetworkRequest& request);
    // With the current token of the type: the access token for OldApi, the JWT for NewApi.
    bool setAuthorizationHeader(RemoteAPIType type, QNetworkRequest& request) const;

    // The multipart body of the two sign-in form pages.
    static QByteArray signInForm(const QByteArray& email, const QByteArray& password);

    // How many times the user has signed out in this run.
    quint64 sessionId() const { return m_sessionId; }

    // The library paging: asks for the page and, while pages come back full,
    // for the next one. Goes ahead only when the page being requested is at
    // least page - 1, so a refresh starts from idle or from its page 1 again.
    Q_INVOKABLE void refreshLibrary(int page = 1);
    // True while a library page or title information is requested, or a
    // page is still being merged.
    bool isRefreshing() const { return m_currentPage > 0 || m_titleInfoCount > 0 || m_mergingPages; }
    // True while a library refresh runs: from its start until its
    // refreshLibraryFinished, which is still to come. Title information
    // requested outside a refresh does not count.
    bool isRefreshingLibrary() const { return m_currentPage > 0 || m_refreshEnding; }
    // The page being requested; 0 while no refresh pages.
    int currentPage() const { return m_currentPage; }
    // A receiver of titlesRefreshResult that merges pages over later turns
    // of the event loop holds the refresh's end until it has merged the last
    // one. A sign-out ends the refresh all the same.
    void setMergingPages(bool merging);
    bool mergingPages() const { return m_mergingPages; }

    NetworkReplyWrapper* getTitleInfo(const QString& productId);
    NetworkReplyWrapper* requestDownloadLink(const QByteArray& productId, const QByteArray& bundleId);
    NetworkReplyWrapper* requestLinkProgress(const QString& fileTasksId);
    NetworkReplyWrapper* requestCollections();
    NetworkReplyWrapper* requestNewCollectionId(const QString& name);
    NetworkReplyWrapper* renameCollection(const QString& id, const QString& name);
    NetworkReplyWrapper* removeCollection(const QString& id);
    NetworkReplyWrapper* addProductToCollection(const QString& listId, const QString& productId);
    NetworkReplyWrapper* removeProductFromCollection(const QString& itemId);
    NetworkReplyWrapper* requestCollectionProducts(const QString& listId);

    // A store id: opaque text, non-empty, at most MaxIdLength characters,
    // without control characters, and not a "." or ".." path segment.
    static constexpr int MaxIdLength = 255;
    static bool isValidId(const QString& id);
    // An id that is written into a JSON number: ASCII digits only, at most 18.
    static bool isNumericId(const QString& id);

signals:
    void loginSucceeded();
    // The text to show for the failure: empty when the store refused the
    // key, else the store's or the network's own failure.
    void loginFailed(QString message);
    void getKeySucceeded(QString key);
    void getKeyFailed(QString message);
    void validationLoginSucceeded();
    void validationLoginFailed(QString message);
    void nameSurnameChanged();
    void loggedInChanged();

    // One non-empty page of products, in page order within a refresh.
    void titlesRefreshResult(int page, QJsonArray products);
    // Once per refresh, after the last page (or a failure or a sign-out) and
    // after the title information requested meanwhile has come back.
    void refreshLibraryFinished(bool success);
    void isRefreshingChanged(bool isRefreshing);
    // Only a library refresh moves it, never title information alone; it turns
    // false right before refreshLibraryFinished.
    void isRefreshingLibraryChanged(bool isRefreshingLibrary);

private:
    friend class NetworkReplyWrapper;

    // A token request in flight with the key it was sent with, and the
    // requests that met a 401 and wait for its outcome.
    struct TokenRequest
    {
        QPointer<NetworkReplyWrapper> request;
        QString key;
        std::vector<QPointer<NetworkReplyWrapper>> waiting;
    };

    TokenRequest* sendTokenRequest(const QString& key);
    void onLoginReplyFinished(NetworkReplyWrapper* request, bool success, const QJsonValue& message);
    void onValidationReplyFinished(bool success, const QJsonValue& message);
    void onGetKeyReplyFinished(bool success, const QJsonValue& message);
    // Called by a request that met a 401: it is sent again (once) on the
    // outcome of one shared renewal.
    void renewToken(NetworkReplyWrapper* request);
    QByteArray currentAuthorization(RemoteAPIType type) const;
    NetworkReplyWrapper* sendSignInForm(RemoteAPIType type, const QString& path, const QByteArray& body,
                                        const QString& description, bool renewalAllowed, bool carriesCredentials);
    // A request of a store operation: the current token of the service,
    // renewal on a 401. A reply that carries credentials (a signed download
    // link) is not logged.
    NetworkReplyWrapper* send(RemoteAPIType type, HTTP::RequestMethod method, const QString& path,
                              ContentTypeHeader contentType, const QByteArray& body, const QString& description,
                              bool logHeaders = false, bool carriesCredentials = false);
    // Makes the client the owner of a request it sends.
    NetworkReplyWrapper* adopt(NetworkReplyWrapper* request);
    // The request that fails without being sent, for an id that is not one.
    static NetworkReplyWrapper* refuseInvalidId(RemoteAPIType type, HTTP::RequestMethod method, const QString& id,
                                                const QString& description);

    void onLibraryPageReplyFinished(NetworkReplyWrapper* request, bool success, const QJsonValue& message);
    void onLibraryInfoReplyFinished(NetworkReplyWrapper* request);
    // Ends the paging with its outcome; the end is announced once nothing
    // else is in flight.
    void finishPaging(bool success);
    // Announces a change of isRefreshing, and the end of a refresh when its
    // paging has ended and the last title information has come back.
    void settleRefreshing();
    void announceRefreshingLibrary();
    // Sign-out: no page may arrive any more, title information is given up.
    void stopRefreshing();

    QPointer<QNetworkAccessManager> m_manager;
    std::unique_ptr<StoreNetwork> m_network;
    std::vector<TokenRequest> m_tokenRequests;           // every token request in flight
    QString m_appKey;
    QString m_accessToken;
    QString m_jwt;
    QString m_customerId;
    QString m_nameSurname;
    std::unique_ptr<CredentialStore> m_credentials;
    quint64 m_sessionId = 0;

    // Library paging.
    int m_currentPage = 0;
    QPointer<NetworkReplyWrapper> m_pageRequest; // the one page reply that counts
    quint64 m_refreshSerial = 0;                 // raised when a refresh starts again or is stopped
    bool m_refreshEnding = false;                // the paging has ended; its outcome waits
    bool m_refreshSucceeded = false;
    bool m_mergingPages = false;                 // a receiver still merges pages (setMergingPages)
    bool m_announcedRefreshing = false;          // the value isRefreshingChanged last carried
    bool m_announcedRefreshingLibrary = false;   // the value isRefreshingLibraryChanged last carried
    int m_titleInfoCount = 0;
    std::vector<QPointer<NetworkReplyWrapper>> m_titleInfoRequests;
};
