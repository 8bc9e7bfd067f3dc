#pragma once

#include "samplelibrary.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

// One request as the simulator received it, for tests to assert on.
struct StoreRequest
{
    QByteArray method;
    QByteArray target; // the request target as sent: path and query, undecoded
    QString path;      // the decoded path, without the query
    QByteArray query;  // the query as sent, without "?"
    QList<QPair<QByteArray, QByteArray>> headers; // names as sent
    QByteArray body;
    int status = 0; // the status of the simulator's reply

    // The first header of that name (case-insensitive); empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    QUrlQuery queryItems() const;
};
Q_DECLARE_METATYPE(StoreRequest)

struct StoreAccount
{
    QString email;
    QString password;
    QString applicationKey;
    QString customerId;
    QString firstName;
    QString lastName;
};

// What a successful token request hands out.
struct StoreTokens
{
    QString accessToken; // older service: "Authorization: Bearer <accessToken>"
    QString jwt;         // newer service: "Authorization: <jwt>"
    QString customerId;

    bool isValid() const { return !accessToken.isEmpty(); }
};

// Faults of one file: of its file tasks and of its transfers.
struct FileFaults
{
    // Progress polls answered with something other than "Complete" before
    // one that is; a task with polls left is also not complete when created.
    // -1: never complete.
    int pollsBeforeComplete = 0;
    // A transfer ends by closing the connection after this many body bytes
    // (the headers promised more). -1: never.
    qint64 dropAfterBytes = -1;
    // The whole file with 200, whatever the Range header asked.
    bool ignoreRange = false;
    // A range is answered (206) from this many bytes before the start asked
    // for, as a server that misreads ranges would; its Content-Range says so.
    qint64 rangeShift = 0;
    // Chunked transfer: no Content-Length, so the size is unknown until the end.
    bool noContentLength = false;
    // One byte of the served content differs: its MD5 is not the listed one.
    bool wrongContent = false;
    // "checksums": [] in the listings and file tasks.
    bool emptyChecksums = false;
    // At most this many body bytes a second; 0: unthrottled.
    qint64 bytesPerSecond = 0;
    // How many transfers the transfer faults above (drop, range, length,
    // content, throttle) apply to; -1: every one.
    int transfers = -1;
    // The transfer faults apply only to transfers that ask for a range (a
    // resume), and only those count against `transfers`.
    bool rangedOnly = false;
    // File-task replies give "download_url" only once the task is complete.
    bool linkOnlyWhenComplete = false;
    // The "download_url" of file tasks starts with this ("scheme://host:port")
    // instead of the simulator's own address; empty: its own.
    QString linkOrigin;
    // A query the "download_url" carries (a signed link's token); the
    // download itself does not read it.
    QString linkQuery;
};

// Faults of the cover and thumbnail images.
struct ImageFaults
{
    // An image transfer ends by closing the connection after this many body
    // bytes (the headers promised the whole image). -1: never.
    qint64 dropAfterBytes = -1;
    // The status the images come with, their body still the image: an error
    // status as servers give that show a picture on their error pages.
    int status = 200;
    // Every GET, whatever its path (the home page's included), is answered
    // with the first product's cover, as a server that maps any address to an
    // image would.
    bool everyPath = false;
    // At most this many body bytes a second; 0: unthrottled.
    qint64 bytesPerSecond = 0;
};

// Transfers that went out in pieces: how many were sent whole, and how many
// the simulator gave up because the client had closed the connection.
struct StreamedTransfers
{
    int whole = 0;
    int abandoned = 0;
    // The body bytes that the connections took, as they went over the wire,
    // of the update information and installer transfers (not counted for
    // images).
    qint64 bytes = 0;
};

// The image transfers that went out in pieces (throttled or cut by a fault).
// Unthrottled images go out at once and are not counted.
using ImageTransfers = StreamedTransfers;

// A reply that replaces the own reply of one coming request.
struct ReplyFault
{
    enum class Body
    {
        Json,  // the service's error object
        Empty, // no body at all
        Html,  // an HTML error page
        JsonArray, // a JSON array where an object belongs
        SuccessObject, // the older service's success, its "message" an object where a list belongs
    };

    // The first request whose decoded path starts with this; empty: any.
    QString pathPrefix;
    // And whose query has these items with these values (a later library
    // page, for instance); empty: any query.
    QList<QPair<QString, QString>> queryItems;
    // And that carries this header (a resume's "Range", for instance);
    // empty: any request.
    QByteArray header;
    int status = 500;
    Body body = Body::Json;
    // The Location header (a redirect when the status is 3xx).
    QByteArray location;
    // The reply waits until releaseHeldReplies() (or stop()): a reply that
    // arrives only after the client has moved on (signed out, signed in
    // again).
    bool held = false;
};

// How the simulator serves the client's installer: by default a Debian
// package of `size` bytes (the ar archive header and its first member,
// "debian-binary", then filler bytes), for either address.
struct InstallerOptions
{
    qint64 size = 512 * 1024; // 0: an empty body with 200
    // Chunked transfer: no Content-Length, so the size is unknown until the end.
    bool noContentLength = false;
    // At most this many body bytes a second; 0: unthrottled.
    qint64 bytesPerSecond = 0;
    // The body gzip-encoded ("Content-Encoding: gzip"), its Content-Length
    // that of the encoded bytes, as a server or proxy that compresses does.
    bool gzip = false;
    // The body deflate-encoded ("Content-Encoding: deflate": the zlib format).
    bool deflate = false;
    // The connection closes after this many body bytes, the whole length
    // announced. -1: never.
    qint64 dropAfterBytes = -1;
    // The body ends cleanly after this many of its bytes (encoded bytes when
    // encoded), as though that were all of it: a chunked body with its last
    // chunk, or a Content-Length of that many bytes. -1: never.
    qint64 endAfterBytes = -1;
    // When not empty, served with 200 and `contentType` in place of the
    // package, as a server that answers with its own page does.
    QByteArray body;
    QByteArray contentType;
    // With `body`: the Content-Encoding it is served with, whatever its bytes
    // are (a damaged compressed stream, an encoding nobody asked for).
    QByteArray contentEncoding;
};

// How the simulator serves the update information beyond its text.
struct UpdateInformationOptions
{
    // The whole body is this many bytes: filler lines of release notes follow
    // the notes, sent in pieces as they are made (counted in
    // updateInformationTransfers()). 0, or no more than the text: the text
    // alone, at once.
    qint64 size = 0;
    // Chunked transfer: no Content-Length, so the size is unknown until the end.
    bool noContentLength = false;
    // The body gzip-encoded ("Content-Encoding: gzip"): `size` counts the
    // bytes before encoding; a gigabyte is a megabyte on the wire, made at
    // once, that a client finds waiting in its connection.
    bool gzip = false;
    // Only this many body bytes follow the headers, which announce the whole
    // body; the connection then stays open, one more byte going out every
    // quarter of a second, until the client closes it or the simulator
    // stops. Not with `gzip`. -1: the whole body.
    qint64 holdAfterBytes = -1;
};

// A product list (collection) of the newer service.
struct StoreCollection
{
    QString id;
    QString name;
    QList<QPair<QString, QString>> items; // product id, list-item id
};

// The store's services on one loopback address: the web site's sign-in form
// pages, the older REST service under "/api/v1", the newer one under
// "/api/vBeta", file downloads, cover images (each product's under its own
// path, and through one script, "/images/cover?product=<id>&size=thumbnail",
// the product and size in the query) and the update information with its
// installer. It serves a SampleLibrary to a demo account.
//
// Requests are served on threads of the HTTP server. start() and stop()
// belong to the simulator's own thread; every other member function may be
// called from any thread.
//
//     StoreSimulator store;
//     QVERIFY(store.start());
//     qputenv("TAMARINDHALL_SITE_URL", store.baseUrl().toEncoded());
//     ... the client works against store.baseUrl() ...
//     QCOMPARE(store.requests("/api/v1/token").size(), 1);
class StoreSimulator final : public QObject
{
    Q_OBJECT

public:
    explicit StoreSimulator(QObject* parent = nullptr);
    explicit StoreSimulator(const SampleLibrary::Options& library, QObject* parent = nullptr);
    ~StoreSimulator() override;
    Q_DISABLE_COPY_MOVE(StoreSimulator)

    // Listens on 127.0.0.1 (port 0: any free port). False when the port
    // cannot be bound.
    bool start(quint16 port = 0);
    // Closes every connection, transfers included; returns when all ended.
    void stop();
    bool isRunning() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>", without a trailing "/".
    QUrl baseUrl() const;
    // baseUrl() followed by the path.
    QUrl url(const QString& pathAndQuery) const;

    // Accounts. Every account sees the same library and collections.
    StoreAccount demoAccount() const;
    StoreAccount addAccount(const QString& email, const QString& password, const QString& firstName = QString(),
                            const QString& lastName = QString());
    // The tokens a token request with this key would get; invalid for an
    // unknown key. Lets tests sign in without the client's sign-in.
    StoreTokens issueTokens(const QString& applicationKey);
    // Every access token (or JWT) handed out so far is refused from now on
    // with 401; the next token request gets fresh ones.
    void expireAccessTokens();
    void expireJwts();
    // The file tasks and their download links are forgotten, as a restart of
    // the store forgets them: a link given before is answered with 404.
    void forgetFileTasks();

    // The library as it is now (publisher's updates included).
    SampleLibrary::Options libraryOptions() const;
    QVector<SampleProduct> products() const;
    // The product at the index as a library page lists it, every field included.
    QJsonObject productJson(int index) const;
    // The library pages list these product objects, paged as the library is,
    // in place of the sample library's: listings that the sample library never
    // gives (a product without files, an id sent as a number, one id twice).
    // Title information and downloads still come from the sample library.
    void setListedProducts(const QJsonArray& products);
    void clearListedProducts();
    // Ids given as JSON numbers instead of texts: "customers_id" of the
    // token reply and "file_tasks_id" of the file tasks.
    void setIdsAsNumbers(bool numbers);
    // A default-constructed product when the id is unknown.
    SampleProduct product(const QString& productId) const;
    // The file's listed content and checksum (without faults).
    QByteArray fileContent(const QString& productId, qint64 bundleId) const;
    QString fileChecksum(const QString& productId, qint64 bundleId) const;
    // A publisher replaces the file: newer "last_modified", new content,
    // new checksum.
    bool publishUpdate(const QString& productId, qint64 bundleId);

    void setFileFaults(const QString& productId, qint64 bundleId, const FileFaults& faults);
    void clearFileFaults();
    void setImageFaults(const ImageFaults& faults);
    ImageTransfers imageTransfers() const;
    // Queued; each fault replaces the reply of the first request it matches.
    void injectReplyFault(const ReplyFault& fault);
    void failNextRequest(int status, ReplyFault::Body body = ReplyFault::Body::Json,
                         const QString& pathPrefix = QString());
    void redirectNextRequest(const QByteArray& location, const QString& pathPrefix = QString(), int status = 302);
    void clearReplyFaults();
    // Replies of held faults whose requests have arrived and wait.
    int heldReplies() const;
    // Sends every held reply that waits now.
    void releaseHeldReplies();

    QList<StoreCollection> collections() const;
    // The collections listing answers with these product-list objects, and a
    // member listing of any collection with these list items, in place of
    // the store's own: shapes the store never sends (ids as numbers,
    // "itemCount" as an array, an element without id or name). Creations,
    // renames and membership changes still work on the store's own lists.
    void setListedCollections(const QJsonArray& lists);
    void setListedCollectionItems(const QJsonArray& items);
    void clearListedCollections();

    // The update information: the offered version ("3.2.4.0" by default,
    // the client's own) and the release notes. The Linux address offers a
    // ".deb" installer, the macOS one a ".dmg".
    void setUpdateInformation(const QString& version, const QString& releaseNotes);
    // The whole update information as given, in place of the one made from
    // the version and notes (lines missing, odd line ends); empty: made.
    void setUpdateInformationText(const QByteArray& text);
    QUrl updateInformationUrl() const; // the Linux address
    void setUpdateInformationOptions(const UpdateInformationOptions& options);
    StreamedTransfers updateInformationTransfers() const;
    QUrl installerUrl(const QString& version) const;
    void setInstallerOptions(const InstallerOptions& options);
    // The installer transfers that went out in pieces: those of the default
    // package, throttled or not (an installer made whole in memory, encoded
    // or cut, and a page in its place are not counted).
    StreamedTransfers installerTransfers() const;

    QList<StoreRequest> requestLog() const;
    // The logged requests whose decoded path starts with the prefix.
    QList<StoreRequest> requests(const QString& pathPrefix) const;
    void clearRequestLog();

signals:
    // Each request once its reply is decided, delivered on the simulator's
    // own thread (its event loop must run).
    void requestReceived(const StoreRequest& request);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
