/*
 * Runs an HTTP server on the loopback interface that imitates the store's older and newer web
 * services, its download links, update information, installers and product images, all drawn from
 * a deterministic SampleLibrary. Public StoreSimulator methods change shared state under
 * Private::mutex: accounts, tokens, file tasks, collections, injected faults and canned listings.
 * Route handlers run on the server's pool threads, read that state under the same lock and release
 * it before a body is generated or streamed. Each request passes the pre-routing step, then
 * route()'s wrapper (reply faults, the image-everywhere fault, the handler, logging), and lands in
 * the log; a timer on the owner's thread emits requestReceived for it. start() must come before
 * any serving, and stop() wakes held replies, shuts open connections and joins the listener.
 */
#include "storesimulator.h"

#include "samplecontent.h"
#include "samplerandom.h"

// The only file that sees the HTTP server library: its header is large and
// its types stay out of the simulator's interface.
#include <httplib.h>

#include <QCache>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QTimer>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{

using httplib::Request;
using httplib::Response;
using Handler = std::function<void(const Request&, Response&)>;

// The version that the update information announces until setUpdateInformation replaces it; it is
// updateVersion's initial value.
constexpr const char* ClientVersion = "3.2.4.0";
// Headers that the pre-routing step replaces keep their value under this
// prefix, for the form pages and the log (see start()).
constexpr const char* OriginalPrefix = "X-Storesim-Original-";

// Whether the current request of this server thread has been logged by its
// handler; requests that never reach one (malformed ranges, for example) are
// logged afterwards.
thread_local bool t_logged = false;

// Decodes the HTTP library's byte strings as UTF-8; request paths, parameters, matches and header
// values reach the handlers through here.
QString text(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), int(bytes.size()));
}

// The reverse direction: Qt bytes go into the std::string bodies and header values that the HTTP
// library takes.
std::string bytes(const QByteArray& array)
{
    return std::string(array.constData(), size_t(array.size()));
}

// Text is written as UTF-8, the charset the JSON and plain-text replies declare or imply.
std::string bytes(const QString& string)
{
    return bytes(string.toUtf8());
}

// An absent parameter and an empty one both give an empty string, so callers treat them alike;
// libraryPage and the list pages then fall back to their defaults.
QString param(const Request& req, const char* name)
{
    return req.has_param(name) ? text(req.get_param_value(name)) : QString();
}

// Turns a comma-separated "fields" value into a set. Empty entries are dropped, so
// "progress,,filename" gives two names, and an empty value gives an empty set, which fileTaskJson
// reads as every field.
QSet<QString> fieldSet(const QString& fields)
{
    const QStringList list = fields.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return QSet<QString>(list.begin(), list.end());
}

// The phrase used in fault bodies built by applyReplyFault; a status not listed here, such as 429,
// falls back to the generic phrase.
QString reasonPhrase(int status)
{
    switch (status) {
    case 301: return QStringLiteral("Moved Permanently");
    case 302: return QStringLiteral("Found");
    case 400: return QStringLiteral("Bad Request");
    case 401: return QStringLiteral("Unauthorized");
    case 403: return QStringLiteral("Forbidden");
    case 404: return QStringLiteral("Not Found");
    case 415: return QStringLiteral("Unsupported Media Type");
    case 422: return QStringLiteral("Unprocessable Entity");
    case 500: return QStringLiteral("Internal Server Error");
    case 502: return QStringLiteral("Bad Gateway");
    case 503: return QStringLiteral("Service Unavailable");
    default: return QStringLiteral("Error");
    }
}

// Tells the newer service's paths from the older one's, so that serviceError picks the matching
// error shape: /api/vBeta/product_lists counts as new, /api/v1/token as old.
bool isNewApi(const QString& path)
{
    return path.startsWith(QLatin1String("/api/vBeta"));
}

// Sets the status and a compact JSON body with its content type; the two overloads below only wrap
// an object or an array into a document.
void replyJson(Response& res, int status, const QJsonDocument& document)
{
    res.status = status;
    res.set_content(bytes(document.toJson(QJsonDocument::Compact)), "application/json");
}

void replyJson(Response& res, int status, const QJsonObject& object)
{
    replyJson(res, status, QJsonDocument(object));
}

void replyJson(Response& res, int status, const QJsonArray& array)
{
    replyJson(res, status, QJsonDocument(array));
}

// The gzip form of the bytes, or the zlib form ("deflate" in HTTP).
QByteArray compressed(const QByteArray& data, bool gzip)
{
    // Zero-initialised, so zalloc, zfree and opaque are null and zlib uses its default allocator.
    z_stream z{};
    // 16 added to the window size: a gzip header and trailer.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzip ? MAX_WBITS + 16 : MAX_WBITS, 8, Z_DEFAULT_STRATEGY)
        != Z_OK)
        return QByteArray();
    // deflateBound is the largest output a single Z_FINISH call can produce for this input, so one
    // deflate call below fills the buffer without a loop.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int result = deflate(&z, Z_FINISH);
    // The buffer is trimmed to what deflate wrote; any result other than Z_STREAM_END makes the
    // whole function return an empty array.
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return result == Z_STREAM_END ? out : QByteArray();
}

// The filler that pads the update information's release notes to a size.
const QByteArray& fillerLine()
{
    // One static copy for every caller; its length, 61 bytes, is the period with which the filler
    // repeats in informationPiece and gzipWithFiller.
    static const QByteArray line = "Fixed: a rare case in which the library showed an old title.\n";
    return line;
}

// The bytes of the update information from `at` on, at most 64 KiB of
// them: its text, then filler lines up to `size`.
void informationPiece(const QByteArray& text, qint64 size, qint64 at, QByteArray& chunk)
{
    const QByteArray& line = fillerLine();
    // The chunk stops at size, so the last piece is shorter: with size 100 000 and at 65 536 it
    // holds 34 464 bytes.
    chunk.resize(int(std::min<qint64>(64 * 1024, size - at)));
    for (int i = 0; i < chunk.size(); ++i) {
        const qint64 k = at + i;
        // Byte k is the text's while k lies inside it, then the filler line continued from its
        // start: with a 10-byte text, k = 10 is the line's first byte and k = 71 its first byte
        // again.
        chunk[i] = k < text.size() ? text.at(int(k)) : line.at(int((k - text.size()) % line.size()));
    }
}

// The gzip form of the text followed by filler lines up to `size` bytes,
// made without encoding all of it: the text and every stretch of whole
// filler lines are compressed apart (a full flush after each), so that a
// stretch encodes the same wherever it stands and one encoding is repeated.
// A gigabyte is made at once as a megabyte.
QByteArray gzipWithFiller(const QByteArray& text, qint64 size)
{
    const QByteArray& line = fillerLine();
    // 16 384 lines of 61 bytes make a stretch of 999 424 bytes; the filler splits into whole
    // stretches and a rest shorter than one stretch.
    const int linesPerStretch = 16 * 1024;
    const QByteArray stretch = line.repeated(linesPerStretch);
    // size must be at least the text's length; updateInformation raises size to it before calling,
    // so the filler is not negative there.
    const qint64 filler = size - text.size();
    const qint64 stretches = filler / stretch.size();
    const qint64 restSize = filler % stretch.size();
    // The rest is whole lines plus a partial one: a filler of 2 000 000 bytes gives 2 stretches (1
    // 998 848 bytes) and a rest of 1 152, that is 18 whole lines (1 098) and the first 54 bytes of
    // a line.
    const QByteArray rest = line.repeated(int(restSize / line.size())) + line.left(int(restSize % line.size()));

    // Level 9 and memory level 9 with a negative window size, so zlib writes bare deflate data;
    // nothing else in the body comes from zlib.
    z_stream z{};
    // A raw deflate stream: its gzip header and trailer are written here.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    // Feeds one input with the given flush mode and gathers the output in 64 KiB steps; a step
    // that fills the buffer completely may leave output pending, so the loop runs until a step
    // leaves room.
    const auto encode = [&z](const QByteArray& in, int flush) {
        QByteArray out;
        char buffer[64 * 1024];
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        z.avail_in = uInt(in.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, int(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
        return out;
    };
    // Magic, deflate, no flags, no time, no extra flags, a Unix system.
    QByteArray body("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    // A full flush ends on a byte boundary and clears the history, so the stretch that follows
    // cannot refer back to the text; that is what lets the same stretch encoding be appended
    // anywhere.
    body += encode(text, Z_FULL_FLUSH);
    // One stretch is encoded once and its bytes repeated: with 2 stretches the same encoded block
    // appears twice, and a gigabyte of filler costs the encoding of a single megabyte.
    if (stretches > 0)
        body += encode(stretch, Z_FULL_FLUSH).repeated(int(stretches));
    // Z_FINISH closes the stream with the final block; the rest may be empty, in which case only
    // the closing block is written.
    body += encode(rest, Z_FINISH);
    deflateEnd(&z);

    const auto crcOf = [](uLong crc, const QByteArray& bytes) {
        return crc32(crc, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size()));
    };
    // The CRC-32 of the whole uncompressed body is built without reading the filler: the text's
    // CRC, extended by the stretch's CRC once per stretch through crc32_combine, then by the rest.
    uLong crc = crcOf(crc32(0L, Z_NULL, 0), text);
    const uLong stretchCrc = crcOf(crc32(0L, Z_NULL, 0), stretch);
    // crc32_combine needs the length of the appended part, here the stretch's 999 424 bytes, to
    // shift the running CRC correctly.
    for (qint64 i = 0; i < stretches; ++i)
        crc = crc32_combine(crc, stretchCrc, stretch.size());
    crc = crcOf(crc, rest);
    // The check value and the length, modulo 2^32, least significant byte first.
    for (const quint64 value : {quint64(crc), quint64(size)}) {
        for (int shift = 0; shift < 32; shift += 8)
            body += char((value >> shift) & 0xff);
    }
    return body;
}

// The first bytes of the served installer, which make it a Debian package:
// the ar archive header and the first member, "debian-binary", holding the
// format's version.
const QByteArray& debianPackageHead()
{
    // Each header field is padded with spaces to its fixed width (16, 12, 6, 6, 8 and 10 bytes),
    // followed by the header's end marker and the member's four data bytes, which match the
    // declared size of 4.
    static const QByteArray head = QByteArrayLiteral("!<arch>\n") + QByteArray("debian-binary").leftJustified(16)
                                   + QByteArray("0").leftJustified(12) + QByteArray("0").leftJustified(6)
                                   + QByteArray("0").leftJustified(6) + QByteArray("100644").leftJustified(8)
                                   + QByteArray("4").leftJustified(10) + QByteArrayLiteral("`\n2.0\n");
    return head;
}

// The installer's byte at the offset: the package's head, then filler that
// differs from installer to installer.
char installerByte(quint64 key, qint64 offset)
{
    const QByteArray& head = debianPackageHead();
    // Past the head, a byte is the low byte of SampleRandom::mix of the key plus the offset, so it
    // depends only on the name's hash and the position; any stretch can be made on its own, which
    // the throttled and ranged providers below rely on.
    return offset < head.size() ? head.at(int(offset)) : char(SampleRandom::mix(key + quint64(offset)) & 0xff);
}

// The older service's envelope.
void oldSuccess(Response& res, const QJsonValue& message, int status = 200)
{
    // The older service's success envelope: "message" carries the payload, which may be an object,
    // an array of products or a string.
    replyJson(res, status, QJsonObject{{QStringLiteral("status"), QStringLiteral("success")}, {QStringLiteral("message"), message}});
}

void oldError(Response& res, int status, const QString& message)
{
    // Same shape with status "error"; the HTTP status is passed separately and may be 200, as
    // createApplicationKey does.
    replyJson(res, status, QJsonObject{{QStringLiteral("status"), QStringLiteral("error")}, {QStringLiteral("message"), message}});
}

// The newer service's error object.
void newError(Response& res, int status, const QString& message)
{
    // The numeric status repeats inside the body; code and id are 0 in every reply built here.
    replyJson(res, status,
              QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("status"), status},
                                                                {QStringLiteral("message"), message},
                                                                {QStringLiteral("code"), 0},
                                                                {QStringLiteral("id"), 0}}}});
}

// Chooses the error shape from the path, for handlers and faults that serve both services.
void serviceError(Response& res, const QString& path, int status, const QString& message)
{
    if (isNewApi(path))
        newError(res, status, message);
    else
        oldError(res, status, message);
}

void replyNoContent(Response& res)
{
    // Status alone with no body; the two removal routes use it.
    res.status = 204;
}

QByteArray base64Url(const QByteArray& data)
{
    // JWT parts use the URL-safe alphabet without padding, as the token format requires.
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Draws bytes/4 32-bit words from the global generator and hex-encodes them: randomHex(20) gives
// 40 hex digits. The callers here pass 16, 20 and 32, multiples of four, so each byte is filled.
QString randomHex(int bytes)
{
    QByteArray random(bytes, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(random.data()), bytes / 4);
    return QString::fromLatin1(random.toHex());
}

// Reads a request held in memory, so that multipart bodies are taken apart
// by the HTTP library's own parser after their raw bytes were logged.
class MemoryStream final : public httplib::Stream
{
public:
    // Serves the given bytes once: each read copies from the current position onward, and at the
    // end is_readable turns false and read returns 0.
    explicit MemoryStream(std::string input) : m_input(std::move(input)) {}
    bool is_readable() const override { return m_position < m_input.size(); }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override
    {
        const size_t n = std::min(size, m_input.size() - m_position);
        std::copy_n(m_input.data() + m_position, n, ptr);
        m_position += n;
        return ssize_t(n);
    }
    // Writes are discarded but reported as complete, so the parser's reply to this request goes
    // nowhere.
    ssize_t write(const char*, size_t size) override { return ssize_t(size); }
    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        // The stream has no socket (socket() gives INVALID_SOCKET), so fixed endpoints answer the
        // library's questions about it.
        ip = "127.0.0.1";
        port = 0;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        ip = "127.0.0.1";
        port = 0;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

private:
    std::string m_input;
    size_t m_position = 0;
};

// A server that is never bound: its one catch-all POST route only copies the parsed parts, which
// turns process_request into a stand-alone multipart parser.
class FormParser final : public httplib::Server
{
public:
    FormParser()
    {
        // req.files holds the multipart parts by name; the handler leaves the response untouched
        // because nothing reads it.
        Post(".*", [this](const Request& req, Response&) { m_fields = req.files; });
    }

    httplib::MultipartFormDataMap parse(const std::string& contentType, const std::string& body)
    {
        // Wraps the body in a complete request with the client's original multipart type, and so
        // its boundary, plus an exact Content-Length, so the library reads the whole body and
        // splits it into parts.
        MemoryStream stream("POST /form HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + contentType
                            + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n"
                            + body);
        bool closed = false;
        process_request(stream, true, closed, [](Request&) {});
        // A new parser is made for each form, so a body the route never receives leaves m_fields
        // empty and the caller gets no fields.
        return m_fields;
    }

private:
    httplib::MultipartFormDataMap m_fields;
};

// Closes the server's side of every connection to the port, so that threads
// waiting on idle keep-alive connections end at once when the server stops.
void shutDownConnections(quint16 port)
{
    // Walks this process's descriptor directory under /proc, which Linux provides; where it cannot
    // be opened, nothing is shut down.
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return;
    // The directory stream has its own descriptor, which also shows up in the listing and is
    // skipped.
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        bool ok = false;
        // Entries that are not numbers, such as "." and "..", fail the conversion and are skipped.
        const int fd = QByteArray(entry->d_name).toInt(&ok);
        if (!ok || fd == own)
            continue;
        sockaddr_in local{};
        socklen_t length = sizeof local;
        // Only IPv4 sockets whose local end is the loopback address on the simulator's port count;
        // other descriptors fail getsockname or the comparison.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET
            || ntohs(local.sin_port) != port || local.sin_addr.s_addr != htonl(INADDR_LOOPBACK))
            continue;
        sockaddr_in peer{};
        length = sizeof peer;
        // The listening socket has no peer, so getpeername fails and it stays open; only accepted
        // connections are shut down in both directions.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0)
            ::shutdown(fd, SHUT_RDWR);
    }
    closedir(dir);
}

// A file task as createFileTask issues it: its decimal id, the product and file indexes into the
// library, and the polls left until Complete.
struct FileTask
{
    QString id;
    int product = 0;
    int file = 0;
    // With 2, the creation reply and the first two polls say Processing and the third says
    // Complete; the download link already works after the second poll, when the count has reached
    // 0.
    int pollsLeft = 0; // -1: never complete
};

using FileKey = QPair<QString, qint64>;

// A numeric id as the store may send it: a JSON number, or its text.
QJsonValue idAsStored(const QString& id, bool asNumber)
{
    // As a number the id passes through double, which holds integers exactly up to 2^53.
    return asNumber ? QJsonValue(double(id.toLongLong())) : QJsonValue(id);
}

} // namespace

// Linear, case-insensitive search over the logged headers; the first header with that name wins,
// and a missing one gives an empty array, which hasHeader tells apart from an empty value.
QByteArray StoreRequest::header(const QByteArray& name) const
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

bool StoreRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Parses the logged raw query, decoded as UTF-8, into name and value pairs for the tests.
QUrlQuery StoreRequest::queryItems() const
{
    return QUrlQuery(QString::fromUtf8(query));
}

struct StoreSimulator::Private
{
    // The library is generated here from the options; later changes to it, through publishUpdate,
    // happen under mutex.
    explicit Private(StoreSimulator* owner, const SampleLibrary::Options& options) : q(owner), library(options) {}

    void setUpRoutes();
    void route(const char* method, const char* pattern, Handler handler);
    bool applyReplyFault(const Request& req, Response& res);
    void record(const Request& req, const Response& res);
    void announce();
    QString olderServiceCustomer(const Request& req);
    QString newerServiceCustomer(const Request& req);
    StoreTokens issueTokensLocked(const StoreAccount& account);
    const StoreAccount* accountByKey(const QString& key) const;
    const StoreAccount* accountByEmail(const QString& email) const;
    FileFaults faultsFor(int product, int file) const;
    void computeChecksums(qint64 firstProduct, qint64 endProduct, qint64 bundleId = -1);
    QJsonObject fileTaskJson(const FileTask& task, const QSet<QString>& fields) const;
    // Reads the port atomically and needs no lock; while stopped it gives port 0.
    QString siteUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port.load()); }
    static QMap<QString, QByteArray> formFields(const Request& req);

    // The routes.
    void tokenRequest(const Request& req, Response& res);
    void validateLogin(const Request& req, Response& res);
    void createApplicationKey(const Request& req, Response& res);
    void libraryPage(const Request& req, Response& res);
    void titleInformation(const Request& req, Response& res);
    void createFileTask(const Request& req, Response& res);
    void fileTaskProgress(const Request& req, Response& res);
    void download(const Request& req, Response& res);
    void productLists(const Request& req, Response& res);
    void createProductList(const Request& req, Response& res);
    void renameProductList(const Request& req, Response& res);
    void removeProductList(const Request& req, Response& res);
    void productListItems(const Request& req, Response& res);
    void addProductListItem(const Request& req, Response& res);
    void removeProductListItem(const Request& req, Response& res);
    void updateInformation(const Request& req, Response& res);
    void installer(const Request& req, Response& res);
    void image(const Request& req, Response& res);
    void imageScript(const Request& req, Response& res);
    void sendImage(const QString& productId, bool thumbnail, Response& res);
    void home(const Request& req, Response& res);

    // Back pointer used to emit requestReceived from announce().
    StoreSimulator* q;

    // Guards everything up to the server; never held while a body is
    // generated or sent. (Standard mutexes: the thread sanitizer sees them.)
    mutable std::mutex mutex;
    // Read by handlers under mutex; computeChecksums copies products out of it so that hashing
    // runs unlocked.
    SampleLibrary library;
    QList<StoreAccount> accounts;
    QHash<QString, QString> accessTokens; // token -> customer id
    QHash<QString, QString> jwts;         // JWT -> customer id
    // Raised for each JWT and written as its jti, so two tokens issued to one customer in the same
    // second still differ.
    quint64 tokenSerial = 0;
    // The HMAC-SHA256 key for the JWTs this simulator issues; incoming JWTs are checked against
    // the jwts table, not by verifying the signature.
    QByteArray jwtSecret;
    // Keyed by task id; forgetFileTasks clears it, after which outstanding download links and
    // progress polls get 404.
    QHash<QString, FileTask> tasks;
    // forgetFileTasks does not reset it, so the id of a forgotten task is not handed out again.
    qint64 nextTaskId = 7000001;
    // Keyed by product id and bundle id, so faults stay attached to a file whatever its index.
    QHash<FileKey, FileFaults> fileFaults;
    ImageFaults imageFaults;
    // Searched in order; the first matching fault answers one request and is removed.
    QList<ReplyFault> replyFaults;
    // Held replies: how many wait, and a count raised at every release.
    std::condition_variable heldReleased;
    // releases acts as a generation count: a held reply waits until it differs from the value seen
    // when it began waiting, so a release wakes the replies held before it, not later ones.
    int held = 0;
    quint64 releases = 0;
    QList<StoreCollection> collections;
    // When set, the library page serves slices of listedProducts verbatim in place of the
    // generated library.
    bool hasListedProducts = false;
    // Switches customer and task ids in the older service's replies between JSON numbers and
    // strings.
    bool idsAsNumbers = false;
    QJsonArray listedProducts;
    // Canned collections and items replace the real ones in the listing replies only; creating,
    // renaming and removing still act on collections.
    bool hasListedCollections = false;
    QJsonArray listedCollections;
    bool hasListedCollectionItems = false;
    QJsonArray listedCollectionItems;
    // The constructor's three collections take the first ids, 8101 to 8103; later lists continue
    // from there.
    qint64 nextListId = 8101;
    qint64 nextItemId = 550001;
    QString updateVersion = QString::fromLatin1(ClientVersion);
    QString releaseNotes = QStringLiteral("<p>Faster downloads and a clearer library view.</p>");
    // When non-empty, it is served in place of the text built from version and release notes.
    QByteArray updateInformationText;
    InstallerOptions installerOptions;
    UpdateInformationOptions updateInformationOptions;
    // Counted by the streaming providers on the pool threads without the mutex, hence atomics.
    std::atomic<int> wholeInformationTransfers{0};
    std::atomic<int> abandonedInformationTransfers{0};
    std::atomic<qint64> informationBytes{0};
    std::atomic<int> wholeInstallerTransfers{0};
    std::atomic<int> abandonedInstallerTransfers{0};
    std::atomic<qint64> installerBytes{0};
    QList<StoreRequest> log;
    // Filled by record() on the pool threads and emptied by announce() on the owner's thread.
    QList<StoreRequest> unannounced; // logged, requestReceived not yet emitted

    // A lock of its own for the image cache, so image generation never touches the main mutex.
    std::mutex imageMutex;
    // Each entry costs its PNG's byte count, so up to 32 MiB of images are kept and the least
    // recently used ones go first beyond that.
    QCache<QString, QByteArray> images{32 * 1024 * 1024};
    std::atomic<int> wholeImageTransfers{0};
    std::atomic<int> abandonedImageTransfers{0};

    // Announces the logged requests on the simulator's thread. A timer there
    // rather than events posted by the server's threads: the hand-over then
    // happens under `mutex` alone.
    QTimer announcer;
    // Created by start() and destroyed by stop(); its existence tells whether the simulator is
    // started.
    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    // Becomes ready when listen_after_bind returns; start() and stop() poll it.
    std::future<void> listenerDone;
    // Checked by streaming loops and by held replies; stop() sets it under mutex so a reply about
    // to wait cannot miss it.
    std::atomic<bool> stopping{false};
    // The bound port, 0 while stopped; atomic so that siteUrl can read it without the mutex.
    std::atomic<int> port{0};
};

// Uses the default library options.
StoreSimulator::StoreSimulator(QObject* parent) : StoreSimulator(SampleLibrary::Options(), parent) {}

StoreSimulator::StoreSimulator(const SampleLibrary::Options& library, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>(this, library))
{
    // Registered so that requestReceived can carry a StoreRequest across queued connections.
    qRegisterMetaType<StoreRequest>();
    // The JWT key is the SHA-256 of random hex digits, fresh for each simulator.
    d->jwtSecret = QCryptographicHash::hash(randomHex(32).toLatin1(), QCryptographicHash::Sha256);

    // The first account: demoAccount returns it, and addAccount derives later customer ids from
    // its id.
    StoreAccount demo;
    demo.email = QStringLiteral("demo@tamarindhall.test");
    demo.password = QStringLiteral("tamarind-demo");
    demo.applicationKey = QStringLiteral("d3m0a9f1c4e8b2d7a6f0c3e9b1d5a8f2");
    demo.customerId = QStringLiteral("48151");
    demo.firstName = QStringLiteral("Zoë");
    demo.lastName = QStringLiteral("Marchetti-Ørsted");
    d->accounts.append(demo);

    // A few collections over the first products.
    const struct
    {
        const char* name;
        QVector<int> members;
    } lists[] = {
        {"Favourites", {0, 2, 4}},
        {"Campaign «Nordlicht»", {1, 3}},
        {"To print & bind", {5}},
    };
    // Members past the library's size are skipped, so a small library gets shorter collections:
    // with 3 products the first holds products 0 and 2, the second product 1, and the third none.
    for (const auto& list : lists) {
        StoreCollection collection;
        collection.id = QString::number(d->nextListId++);
        collection.name = QString::fromUtf8(list.name);
        // Item ids are drawn only for the members kept, so they stay consecutive.
        for (const int member : list.members) {
            if (member < d->library.productCount())
                collection.items.append({d->library.product(member).productId, QString::number(d->nextItemId++)});
        }
        d->collections.append(collection);
    }
}

StoreSimulator::~StoreSimulator()
{
    // Stops the server before d goes away, so no pool thread or provider still reaches into
    // Private.
    stop();
}

bool StoreSimulator::start(quint16 port)
{
    // A second start while running does nothing and reports success, whatever port it was given.
    if (d->server)
        return true;
    d->stopping = false;
    // A fresh server for each start: the options, handlers and routes are installed anew below.
    d->server = std::make_unique<httplib::Server>();
    httplib::Server& server = *d->server;
    // Enough threads for several clients with their six connections each and
    // a few slow transfers.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // Headers and body leave in separate writes; without this the body would
    // wait for the client's delayed acknowledgement of the headers.
    server.set_tcp_nodelay(true);
    // Up to 1000 requests per connection; an idle connection closes after 5 seconds.
    server.set_keep_alive_max_count(1000);
    server.set_keep_alive_timeout(5);
    // A port another simulator listens on is taken: the library's default
    // would share it (SO_REUSEPORT) and split the clients between the two.
    server.set_socket_options([](socket_t sock) {
        // Only SO_REUSEADDR: a quick restart may bind a port whose old connections are still
        // closing, yet a port in active use stays taken.
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // Runs for every request before routing; returning Unhandled lets routing continue with the
    // changed request.
    server.set_pre_routing_handler([](const Request& req, Response&) {
        // The request object is the server's own, not a constant: the
        // handlers below change how it is read.
        auto& request = const_cast<Request&>(req);
        // Replies go out uncompressed, so that byte counts and lengths are
        // those of the bodies tests compare.
        if (request.has_header("Accept-Encoding")) {
            const std::string accepted = request.get_header_value("Accept-Encoding");
            // Removing it keeps the HTTP library from compressing the reply; the client's value is
            // kept under OriginalPrefix, and record() logs it under its own name.
            request.headers.erase("Accept-Encoding");
            request.headers.emplace(std::string(OriginalPrefix) + "Accept-Encoding", accepted);
        }
        // Multipart bodies are read as raw bytes, for the log; the form pages
        // have them parsed afterwards.
        if (request.is_multipart_form_data()) {
            const std::string type = request.get_header_value("Content-Type");
            // Shown as a plain octet stream, the body stays raw in req.body rather than being
            // split into parts; formFields parses it later with the saved type.
            request.headers.erase("Content-Type");
            request.headers.emplace("Content-Type", "application/octet-stream");
            request.headers.emplace(std::string(OriginalPrefix) + "Content-Type", type);
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The logger runs after each reply: a request already recorded by route()'s wrapper set
    // t_logged, anything else is recorded here, and the flag is cleared for the thread's next
    // request.
    server.set_logger([this](const Request& req, const Response& res) {
        if (!t_logged)
            d->record(req, res);
        t_logged = false;
    });
    d->setUpRoutes();
    // Every 5 ms the owner's thread emits requestReceived for newly logged requests.
    d->announcer.setInterval(5);
    // With this as context the slot runs on the simulator's own thread, not on a server thread.
    QObject::connect(&d->announcer, &QTimer::timeout, this, [this] { d->announce(); });

    // Port 0 asks for any free port; bind_to_any_port gives the chosen port or a non-positive
    // value on failure.
    int bound = port;
    if (port == 0)
        bound = server.bind_to_any_port("127.0.0.1");
    else if (!server.bind_to_port("127.0.0.1", port))
        bound = -1;
    if (bound <= 0) {
        // A failed bind drops the server, so a later start() can try again.
        d->server.reset();
        return false;
    }
    d->port = bound;

    std::promise<void> done;
    d->listenerDone = done.get_future();
    // The listener thread only runs the accept loop; requests are handled on the pool's threads.
    d->listener = std::thread([this, done = std::move(done)]() mutable {
        // A client that goes away mid-reply must not raise SIGPIPE in the
        // whole process; the server's threads inherit this mask.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        d->server->listen_after_bind();
        // Fulfilled whenever listening ends, normally or because it failed, which ends the wait
        // below and stop()'s loop.
        done.set_value();
    });
    // stop() only works on a server that has begun listening.
    while (!d->server->is_running()
           && d->listenerDone.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    }
    // The announcer starts only after the server runs or the listener has given up.
    d->announcer.start();
    // False when the listener ended before the server began running.
    return d->server->is_running();
}

void StoreSimulator::stop()
{
    // Stopping a simulator that was never started, or twice, does nothing.
    if (!d->server)
        return;
    {
        std::unique_lock<std::mutex> lock(d->mutex);
        // Set under the mutex, so a held reply between checking its predicate and starting to wait
        // cannot miss the notification that follows.
        d->stopping = true;
    }
    d->heldReleased.notify_all();
    // Ends the accept loop; idle keep-alive connections would still keep pool threads reading,
    // hence the loop below.
    d->server->stop();
    // Every 20 ms until the listener finishes, open connections to the port are shut down, so
    // threads blocked reading them return.
    while (d->listenerDone.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        shutDownConnections(quint16(d->port.load()));
    d->listener.join();
    d->server.reset();
    // Port 0 tells siteUrl and port() that nothing is listening.
    d->port = 0;
    d->announcer.stop();
    // Drops the timeout connection that start() made, so a later start() does not connect it twice
    // and announce each request twice.
    d->announcer.disconnect();
    // A last announcement delivers requests logged just before the stop.
    d->announce();
}

bool StoreSimulator::isRunning() const
{
    return d->server && d->server->is_running();
}

quint16 StoreSimulator::port() const
{
    return quint16(d->port.load());
}

QUrl StoreSimulator::baseUrl() const
{
    return QUrl(d->siteUrl());
}

QUrl StoreSimulator::url(const QString& pathAndQuery) const
{
    return QUrl(d->siteUrl() + pathAndQuery);
}

StoreAccount StoreSimulator::demoAccount() const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    // A copy taken under the lock, since addAccount may append at the same time.
    return d->accounts.first();
}

StoreAccount StoreSimulator::addAccount(const QString& email, const QString& password, const QString& firstName,
                                        const QString& lastName)
{
    std::unique_lock<std::mutex> lock(d->mutex);
    StoreAccount account;
    account.email = email;
    account.password = password;
    // A random key of 32 hex digits from 16 random bytes.
    account.applicationKey = randomHex(16);
    // Customer ids step by 17 from the first account's: the second account gets 48168, the third
    // 48185.
    account.customerId = QString::number(48151 + d->accounts.size() * 17);
    account.firstName = firstName;
    account.lastName = lastName;
    d->accounts.append(account);
    return account;
}

StoreTokens StoreSimulator::issueTokens(const QString& applicationKey)
{
    std::unique_lock<std::mutex> lock(d->mutex);
    const StoreAccount* account = d->accountByKey(applicationKey);
    // An unknown or empty key gives default-constructed tokens.
    return account ? d->issueTokensLocked(*account) : StoreTokens();
}

void StoreSimulator::expireAccessTokens()
{
    std::unique_lock<std::mutex> lock(d->mutex);
    // Every issued access token stops working at once; older-service requests then get 401 until a
    // new token is requested.
    d->accessTokens.clear();
}

void StoreSimulator::expireJwts()
{
    std::unique_lock<std::mutex> lock(d->mutex);
    // Same for the newer service: every JWT is forgotten and its requests get 401.
    d->jwts.clear();
}

void StoreSimulator::forgetFileTasks()
{
    std::unique_lock<std::mutex> lock(d->mutex);
    d->tasks.clear();
}

SampleLibrary::Options StoreSimulator::libraryOptions() const
{
    return d->library.options();
}

QJsonObject StoreSimulator::productJson(int index) const
{
    // Read before locking; siteUrl needs only the atomic port.
    const QString site = d->siteUrl();
    std::unique_lock<std::mutex> lock(d->mutex);
    // An index out of range gives an empty object.
    if (index < 0 || index >= d->library.productCount())
        return QJsonObject();
    return d->library.productJson(index, site);
}

void StoreSimulator::setListedProducts(const QJsonArray& products)
{
    std::unique_lock<std::mutex> lock(d->mutex);
    d->hasListedProducts = true;
    // From now on the library page returns slices of this array, whatever the generated library
    // holds.
    d->listedProducts = products;
}

void StoreSimulator::setIdsAsNumbers(bool numbers)
{
    std::unique_lock<std::mutex> lock(d->mutex);
    d->idsAsNumbers = numbers;
}

void StoreSimulator::clearListedProducts()
{
    std::unique_lock<std::mutex> lock(d->mutex);
    d->hasListedProducts = false;
    // The generated library is listed again.
    d->listedProducts = QJsonArray();
}

void StoreSimulator::setListedCollections(const QJsonArray& lists)
{
    std::unique_lock<std::mutex> lock(d->mutex);
    d->hasListedCollections = true;
    d->listedCollections = lists;
}

void StoreSimulator::setListedCollectionItems(const QJsonArray& items)
{
    std::unique_lock<std::mutex> lock(d->mutex);
    d->hasListedCollectionItems = true;
    d->listedCollectionItems = items;
}

void StoreSimulator::clearListedCollections()
{
    std::unique_lock<std::mutex> lock(d->mutex);
    d->hasListedCollections = false;
    d->listedCollections = QJsonArray();
    d->hasListedCollectionItems = false;
    d->listedCollectionItems = QJsonArray();
}

QVector<SampleProduct> StoreSimulator::products() const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    // A copy, consistent with the lock held.
    return d->library.products();
}

SampleProduct StoreSimulator::product(const QString& productId) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    const int index = d->library.indexOf(productId);
    return index < 0 ? SampleProduct() : d->library.product(index);
}

QByteArray StoreSimulator::fileContent(const QString& productId, qint64 bundleId) const
{
    // product() takes the lock only briefly; the content is generated from the copy without it, so
    // a large file does not block the server.
    const SampleProduct p = product(productId);
    const int file = p.indexOfBundle(bundleId);
    // An unknown product or bundle gives an empty array.
    return file < 0 ? QByteArray() : SampleContent::bytes(p, p.files.at(file));
}

QString StoreSimulator::fileChecksum(const QString& productId, qint64 bundleId) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    const int index = d->library.indexOf(productId);
    const int file = index < 0 ? -1 : d->library.product(index).indexOfBundle(bundleId);
    // An unknown product or bundle gives an empty string.
    return file < 0 ? QString() : d->library.checksum(index, file);
}

bool StoreSimulator::publishUpdate(const QString& productId, qint64 bundleId)
{
    std::unique_lock<std::mutex> lock(d->mutex);
    const int index = d->library.indexOf(productId);
    const int file = index < 0 ? -1 : d->library.product(index).indexOfBundle(bundleId);
    // False when the product or the bundle is unknown; nothing changes then.
    if (file < 0)
        return false;
    d->library.publishUpdate(index, file);
    return true;
}

void StoreSimulator::setFileFaults(const QString& productId, qint64 bundleId, const FileFaults& faults)
{
    std::unique_lock<std::mutex> lock(d->mutex);
    // Replaces any faults set earlier for the same file.
    d->fileFaults.insert(FileKey(productId, bundleId), faults);
}

void StoreSimulator::clearFileFaults()
{
    std::unique_lock<std::mutex> lock(d->mutex);
    d->fileFaults.clear();
}

void StoreSimulator::setImageFaults(const ImageFaults& faults)
{
    std::unique_lock<std::mutex> lock(d->mutex);
    d->imageFaults = faults;
}

ImageTransfers StoreSimulator::imageTransfers() const
{
    ImageTransfers transfers;
    // The two counters are read one after the other without the lock.
    transfers.whole = d->wholeImageTransfers;
    transfers.abandoned = d->abandonedImageTransfers;
    return transfers;
}

void StoreSimulator::injectReplyFault(const ReplyFault& fault)
{
    std::unique_lock<std::mutex> lock(d->mutex);
    // Faults are tried in the order they were injected.
    d->replyFaults.append(fault);
}

void StoreSimulator::failNextRequest(int status, ReplyFault::Body body, const QString& pathPrefix)
{
    ReplyFault fault;
    fault.status = status;
    fault.body = body;
    // pathPrefix limits the fault to requests whose path begins with it.
    fault.pathPrefix = pathPrefix;
    injectReplyFault(fault);
}

void StoreSimulator::redirectNextRequest(const QByteArray& location, const QString& pathPrefix, int status)
{
    ReplyFault fault;
    fault.status = status;
    // Status and a Location header with an empty body; a following request is left to the client.
    fault.body = ReplyFault::Body::Empty;
    fault.location = location;
    fault.pathPrefix = pathPrefix;
    injectReplyFault(fault);
}

int StoreSimulator::heldReplies() const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    // How many handler threads are blocked in applyReplyFault right now; a test can wait for this
    // to rise before releasing them.
    return d->held;
}

void StoreSimulator::releaseHeldReplies()
{
    {
        std::unique_lock<std::mutex> lock(d->mutex);
        // Raising the count wakes each reply held so far; replies held afterwards wait for the
        // next release.
        ++d->releases;
    }
    d->heldReleased.notify_all();
}

void StoreSimulator::clearReplyFaults()
{
    std::unique_lock<std::mutex> lock(d->mutex);
    d->replyFaults.clear();
}

QList<StoreCollection> StoreSimulator::collections() const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    return d->collections;
}

void StoreSimulator::setUpdateInformation(const QString& version, const QString& releaseNotes)
{
    std::unique_lock<std::mutex> lock(d->mutex);
    d->updateVersion = version;
    d->releaseNotes = releaseNotes;
}

void StoreSimulator::setUpdateInformationText(const QByteArray& text)
{
    std::unique_lock<std::mutex> lock(d->mutex);
    d->updateInformationText = text;
}

QUrl StoreSimulator::updateInformationUrl() const
{
    // The path matches the update information route for the Linux platform.
    return url(QStringLiteral("/library-client/current-version-linux.txt"));
}

void StoreSimulator::setUpdateInformationOptions(const UpdateInformationOptions& options)
{
    std::unique_lock<std::mutex> lock(d->mutex);
    d->updateInformationOptions = options;
}

StreamedTransfers StoreSimulator::updateInformationTransfers() const
{
    StreamedTransfers transfers;
    transfers.whole = d->wholeInformationTransfers;
    transfers.abandoned = d->abandonedInformationTransfers;
    transfers.bytes = d->informationBytes;
    return transfers;
}

StreamedTransfers StoreSimulator::installerTransfers() const
{
    StreamedTransfers transfers;
    transfers.whole = d->wholeInstallerTransfers;
    transfers.abandoned = d->abandonedInstallerTransfers;
    transfers.bytes = d->installerBytes;
    return transfers;
}

QUrl StoreSimulator::installerUrl(const QString& version) const
{
    // The name here picks the route's .deb form; the filler bytes depend on the whole name.
    return url(QStringLiteral("/library-client/Tamarindhall-%1.deb").arg(version));
}

void StoreSimulator::setInstallerOptions(const InstallerOptions& options)
{
    std::unique_lock<std::mutex> lock(d->mutex);
    d->installerOptions = options;
}

QList<StoreRequest> StoreSimulator::requestLog() const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    return d->log;
}

QList<StoreRequest> StoreSimulator::requests(const QString& pathPrefix) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    QList<StoreRequest> matching;
    for (const StoreRequest& request : d->log) {
        // Matches the decoded path, without the query.
        if (request.path.startsWith(pathPrefix))
            matching.append(request);
    }
    return matching;
}

void StoreSimulator::clearRequestLog()
{
    std::unique_lock<std::mutex> lock(d->mutex);
    d->log.clear();
}

// --- serving -----------------------------------------------------------------

void StoreSimulator::Private::route(const char* method, const char* pattern, Handler handler)
{
    // Every route is wrapped: reply faults and the image fault come first, then the handler, then
    // the log entry.
    const bool get = std::string(method) == "GET";
    Handler wrapped = [this, get, handler = std::move(handler)](const Request& req, Response& res) {
        // Cleared before the handler, so the flag speaks only of this request on this pool thread.
        t_logged = false;
        // A matching reply fault answers in place of the handler.
        if (!applyReplyFault(req, res)) {
            std::unique_lock<std::mutex> lock(mutex);
            // With imageFaults.everyPath, every GET not taken by a reply fault gets the first
            // product's cover instead of its own answer; the values are read under the lock, and
            // sendImage takes the lock again itself.
            const bool imageEverywhere = get && imageFaults.everyPath && library.productCount() > 0;
            const QString firstProduct = imageEverywhere ? library.product(0).productId : QString();
            lock.unlock();
            if (imageEverywhere)
                sendImage(firstProduct, false, res);
            else
                handler(req, res);
        }
        // Only the download answers a range, and it does so itself; the HTTP
        // library would otherwise cut any other body to the range and send
        // the part under the full status.
        const_cast<Request&>(req).ranges.clear();
        // Logged here, after the handler but before a content provider streams the body, so the
        // entry never waits for a slow transfer; t_logged keeps the logger from logging it again.
        record(req, res);
        t_logged = true;
    };
    // Routes are tried in the order registered, so the catch-all patterns added last in
    // setUpRoutes only answer what nothing else matched.
    const std::string verb = method;
    if (verb == "GET")
        server->Get(pattern, wrapped);
    else if (verb == "POST")
        server->Post(pattern, wrapped);
    else if (verb == "PATCH")
        server->Patch(pattern, wrapped);
    else if (verb == "PUT")
        server->Put(pattern, wrapped);
    else if (verb == "DELETE")
        server->Delete(pattern, wrapped);
}

void StoreSimulator::Private::setUpRoutes()
{
    // Adapts a member function into a Handler bound to this Private.
    const auto bind = [this](void (Private::*member)(const Request&, Response&)) {
        return [this, member](const Request& req, Response& res) { (this->*member)(req, res); };
    };
    route("POST", "/api/v1/token", bind(&Private::tokenRequest));
    // matches[1] is the customer id in the path, which must be the token's own customer.
    route("GET", R"(/api/v1/customers/([^/]+)/products)", bind(&Private::libraryPage));
    route("GET", R"(/api/v1/products/([^/]+))", bind(&Private::titleInformation));
    route("POST", "/api/v1/file_tasks", bind(&Private::createFileTask));
    route("GET", R"(/api/v1/file_tasks/([^/]+))", bind(&Private::fileTaskProgress));
    route("GET", "/api/vBeta/product_lists", bind(&Private::productLists));
    route("POST", "/api/vBeta/product_lists", bind(&Private::createProductList));
    route("PATCH", R"(/api/vBeta/product_lists/([^/]+))", bind(&Private::renameProductList));
    route("DELETE", R"(/api/vBeta/product_lists/([^/]+))", bind(&Private::removeProductList));
    route("GET", "/api/vBeta/product_list_items", bind(&Private::productListItems));
    route("POST", "/api/vBeta/product_list_items", bind(&Private::addProductListItem));
    route("DELETE", R"(/api/vBeta/product_list_items/([^/]+))", bind(&Private::removeProductListItem));
    route("POST", "/validate_login_credentials.php", bind(&Private::validateLogin));
    route("POST", "/create_account_app.php", bind(&Private::createApplicationKey));
    // matches[1] is the task id; the file name after it is not checked.
    route("GET", R"(/downloads/([^/]+)/(.+))", bind(&Private::download));
    // matches[1] is the platform, which picks the installer's extension in the text.
    route("GET", "/library-client/current-version-(osx|linux)\\.txt", bind(&Private::updateInformation));
    route("GET", R"(/library-client/([^/]+\.(dmg|deb)))", bind(&Private::installer));
    // matches[1] is the product id and matches[2] picks the thumbnail or the full cover.
    route("GET", R"(/images/products/([^/]+)/(cover-fullsize|thumbnail-100)\.png)", bind(&Private::image));
    route("GET", "/images/cover", bind(&Private::imageScript));
    // Patterns must match the whole path, so this one answers only the root.
    route("GET", "/", bind(&Private::home));
    // The error shape follows the path, so unknown /api/vBeta paths get the newer error object and
    // everything else the older envelope.
    const auto notFound = [](const Request& req, Response& res) {
        serviceError(res, text(req.path), 404, QStringLiteral("No such resource"));
    };
    // Still wrapped by route(), so requests to unknown paths can be faulted and are logged.
    for (const char* method : {"GET", "POST", "PATCH", "PUT", "DELETE"})
        route(method, ".*", notFound);
}

bool StoreSimulator::Private::applyReplyFault(const Request& req, Response& res)
{
    const QString path = text(req.path);
    // A fault matches when the path starts with its prefix, the named header is present with any
    // value, and each listed query item has exactly that value; other parameters may be present
    // too.
    const auto matches = [&path, &req](const ReplyFault& f) {
        if (!path.startsWith(f.pathPrefix))
            return false;
        if (!f.header.isEmpty() && !req.has_header(f.header.constData()))
            return false;
        for (const auto& item : f.queryItems) {
            const std::string name = item.first.toStdString();
            if (!req.has_param(name.c_str()) || param(req, name.c_str()) != item.second)
                return false;
        }
        return true;
    };
    ReplyFault fault;
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The first match is taken and removed under the lock, so two concurrent requests never
        // consume the same fault.
        const auto found = std::find_if(replyFaults.begin(), replyFaults.end(), matches);
        if (found == replyFaults.end())
            return false;
        fault = *found;
        replyFaults.erase(found);
        if (fault.held) {
            ++held;
            const quint64 release = releases;
            // Waits with the mutex released, so other requests and test calls proceed; it returns
            // on the next releaseHeldReplies or on stop.
            heldReleased.wait(lock, [this, release] { return releases != release || stopping; });
            --held;
        }
    }
    res.status = fault.status;
    // A redirect fault sets Location whatever body it asks for.
    if (!fault.location.isEmpty())
        res.set_header("Location", bytes(fault.location));
    switch (fault.body) {
    case ReplyFault::Body::Json:
        // Uses the service's own error shape with the reason phrase as message: a 503 on
        // /api/v1/token gives {"status":"error","message":"Service Unavailable"}.
        serviceError(res, path, fault.status, reasonPhrase(fault.status));
        break;
    case ReplyFault::Body::Html:
        res.set_content(bytes(QStringLiteral("<html><body><h1>%1 %2</h1></body></html>")
                                  .arg(fault.status)
                                  .arg(reasonPhrase(fault.status))),
                        "text/html");
        break;
    case ReplyFault::Body::Empty:
        break;
    case ReplyFault::Body::JsonArray:
        // A bare array holding the reason phrase, for clients that expect an object.
        replyJson(res, fault.status, QJsonArray{reasonPhrase(fault.status)});
        break;
    case ReplyFault::Body::SuccessObject:
        // A well-formed success envelope with an empty product list, sent under whatever status
        // the fault has.
        replyJson(res, fault.status,
                  QJsonObject{{QStringLiteral("status"), QStringLiteral("success")},
                              {QStringLiteral("message"), QJsonObject{{QStringLiteral("products"), QJsonArray()}}}});
        break;
    }
    return true;
}

void StoreSimulator::Private::record(const Request& req, const Response& res)
{
    StoreRequest entry;
    entry.method = QByteArray::fromStdString(req.method);
    entry.target = QByteArray::fromStdString(req.target);
    entry.path = text(req.path);
    // The query is the raw part after the first '?', still percent-encoded.
    const int question = entry.target.indexOf('?');
    if (question >= 0)
        entry.query = entry.target.mid(question + 1);
    const QByteArray prefix(OriginalPrefix);
    // First collects the names of headers that pre-routing moved aside; their replaced values are
    // then skipped and the saved originals logged under their own names, so the log shows what the
    // client sent, such as a multipart Content-Type with its boundary.
    QList<QByteArray> replaced;
    for (const auto& header : req.headers) {
        const QByteArray name = QByteArray::fromStdString(header.first);
        if (name.startsWith(prefix))
            replaced.append(name.mid(prefix.size()).toLower());
    }
    for (const auto& header : req.headers) {
        QByteArray name = QByteArray::fromStdString(header.first);
        // The server's own notes about the connection are no headers.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT"
            || replaced.contains(name.toLower()))
            continue;
        if (name.startsWith(prefix))
            name = name.mid(prefix.size());
        entry.headers.append({name, QByteArray::fromStdString(header.second)});
    }
    entry.body = QByteArray::fromStdString(req.body);
    // A status the handler never set is logged as 200.
    entry.status = res.status < 0 ? 200 : res.status;
    // The lock covers only the two appends; the entry is built without it.
    std::unique_lock<std::mutex> lock(mutex);
    log.append(entry);
    unannounced.append(entry);
}

void StoreSimulator::Private::announce()
{
    std::unique_lock<std::mutex> lock(mutex);
    // Takes the pending entries in one swap, then emits without the lock, so slots may call back
    // into the simulator, requestLog for example, without deadlock.
    const QList<StoreRequest> requests = std::exchange(unannounced, {});
    lock.unlock();
    for (const StoreRequest& request : requests)
        emit q->requestReceived(request);
}

const StoreAccount* StoreSimulator::Private::accountByKey(const QString& key) const
{
    for (const StoreAccount& account : accounts) {
        // An empty key matches no account.
        if (!key.isEmpty() && account.applicationKey == key)
            return &account;
    }
    return nullptr;
}

const StoreAccount* StoreSimulator::Private::accountByEmail(const QString& email) const
{
    for (const StoreAccount& account : accounts) {
        if (account.email.compare(email.trimmed(), Qt::CaseInsensitive) == 0)
            return &account;
    }
    return nullptr;
}

// The caller holds mutex; the new tokens go into both tables.
StoreTokens StoreSimulator::Private::issueTokensLocked(const StoreAccount& account)
{
    StoreTokens tokens;
    tokens.customerId = account.customerId;
    tokens.accessToken = randomHex(20);
    const QByteArray header = base64Url(R"({"alg":"HS256","typ":"JWT"})");
    // The payload names the customer, the issue time in seconds and a serial number.
    const QByteArray payload = base64Url(QJsonDocument(QJsonObject{
                                             {QStringLiteral("sub"), account.customerId},
                                             {QStringLiteral("iat"), double(QDateTime::currentSecsSinceEpoch())},
                                             {QStringLiteral("jti"), double(++tokenSerial)},
                                         })
                                             .toJson(QJsonDocument::Compact));
    // HMAC-SHA256 over "header.payload" with the simulator's key, as the HS256 header announces.
    const QByteArray signature =
        QMessageAuthenticationCode::hash(header + '.' + payload, jwtSecret, QCryptographicHash::Sha256);
    tokens.jwt = QString::fromLatin1(header + '.' + payload + '.' + base64Url(signature));
    // Both tokens stay valid until the matching expire call; signing in again adds new tokens
    // without revoking earlier ones.
    accessTokens.insert(tokens.accessToken, account.customerId);
    jwts.insert(tokens.jwt, account.customerId);
    return tokens;
}

QString StoreSimulator::Private::olderServiceCustomer(const Request& req)
{
    // Only the "Bearer " scheme, case-sensitive; the seven characters after it must start an
    // access token that was issued and not expired. An empty result means unauthorized.
    const QString authorization = text(req.get_header_value("Authorization"));
    if (!authorization.startsWith(QLatin1String("Bearer ")))
        return QString();
    std::unique_lock<std::mutex> lock(mutex);
    return accessTokens.value(authorization.mid(7));
}

QString StoreSimulator::Private::newerServiceCustomer(const Request& req)
{
    // The newer service takes the JWT alone, without a scheme.
    const QString authorization = text(req.get_header_value("Authorization"));
    std::unique_lock<std::mutex> lock(mutex);
    // The whole header value is the key, so a JWT sent with a "Bearer " prefix is unknown.
    return jwts.value(authorization);
}

QMap<QString, QByteArray> StoreSimulator::Private::formFields(const Request& req)
{
    QMap<QString, QByteArray> fields;
    // Present only when pre-routing saw a multipart body; otherwise the form is empty.
    const std::string type = req.get_header_value(std::string(OriginalPrefix) + "Content-Type");
    if (type.empty())
        return fields;
    FormParser parser;
    // Parts with the same name replace earlier ones in the map.
    for (const auto& field : parser.parse(type, req.body))
        fields.insert(text(field.first), QByteArray::fromStdString(field.second.content));
    return fields;
}

FileFaults StoreSimulator::Private::faultsFor(int product, int file) const
{
    const SampleProduct& p = library.product(product);
    // A file without faults gets default-constructed FileFaults; callers hold mutex.
    return fileFaults.value(FileKey(p.productId, p.files.at(file).bundleId));
}

// Computes the checksums (contents' MD5) of products before a listing takes
// the lock, so that other requests do not wait while large files are hashed.
void StoreSimulator::Private::computeChecksums(qint64 firstProduct, qint64 endProduct, qint64 bundleId)
{
    // Inexact checksums need no contents, so nothing is hashed.
    if (!library.options().exactChecksums)
        return;
    QVector<SampleProduct> products;
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The range is clamped to the library: an unknown product passes -1 and -1 and selects
        // nothing, and so does a page past the end.
        for (qint64 i = std::max<qint64>(firstProduct, 0); i < std::min<qint64>(endProduct, library.productCount()); ++i)
            products.append(library.product(int(i)));
    }
    // The copies are hashed without the lock; digest's result is discarded here, because the aim
    // is that the listing which follows finds the digests already computed.
    for (const SampleProduct& product : qAsConst(products)) {
        for (const SampleFile& file : product.files) {
            // A bundle id of -1 hashes every file of the products; a file task hashes only its own
            // file.
            if (bundleId < 0 || file.bundleId == bundleId)
                SampleContent::digest(product, file);
        }
    }
}

void StoreSimulator::Private::tokenRequest(const Request& req, Response& res)
{
    const QString authorization = text(req.get_header_value("Authorization"));
    std::unique_lock<std::mutex> lock(mutex);
    // The application key travels as a Bearer token on this route.
    const StoreAccount* account =
        authorization.startsWith(QLatin1String("Bearer ")) ? accountByKey(authorization.mid(7)) : nullptr;
    if (!account) {
        lock.unlock();
        oldError(res, 401, QStringLiteral("Invalid application key"));
        return;
    }
    // Copied because the pointer refers into accounts, which addAccount may change once the lock
    // is released.
    const StoreAccount signedIn = *account;
    const StoreTokens tokens = issueTokensLocked(signedIn);
    // Read under the lock together with the tokens, so the reply uses one consistent setting.
    const bool numbers = idsAsNumbers;
    lock.unlock();
    oldSuccess(res, QJsonObject{
                        {QStringLiteral("access_token"), tokens.accessToken},
                        {QStringLiteral("jwt"), tokens.jwt},
                        {QStringLiteral("customers_id"), idAsStored(signedIn.customerId, numbers)},
                        {QStringLiteral("first_name"), signedIn.firstName},
                        {QStringLiteral("last_name"), signedIn.lastName},
                    });
}

void StoreSimulator::Private::validateLogin(const Request& req, Response& res)
{
    // This page reads its form as Latin-1.
    const QMap<QString, QByteArray> form = formFields(req);
    // Latin-1 decoding: an address or password sent as UTF-8 with non-ASCII letters decodes
    // differently and fails the comparison.
    const QString email = QString::fromLatin1(form.value(QStringLiteral("email_address")));
    const QString password = QString::fromLatin1(form.value(QStringLiteral("password")));
    bool valid = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        const StoreAccount* account = accountByEmail(email);
        // An empty password is never valid, even against an account whose password is empty.
        valid = account && !password.isEmpty() && account->password == password;
    }
    // Always status 200 with a four-element array; the second element is the verdict and the
    // fourth reports that the account is not locked.
    replyJson(res, 200, QJsonArray{QStringLiteral("password"), valid, QStringLiteral("Locked"), false});
}

void StoreSimulator::Private::createApplicationKey(const Request& req, Response& res)
{
    // This page reads its form as UTF-8.
    const QMap<QString, QByteArray> form = formFields(req);
    const QString email = QString::fromUtf8(form.value(QStringLiteral("email_address")));
    const QString password = QString::fromUtf8(form.value(QStringLiteral("password")));
    QString key;
    {
        std::unique_lock<std::mutex> lock(mutex);
        const StoreAccount* account = accountByEmail(email);
        if (account && !password.isEmpty() && account->password == password)
            key = account->applicationKey;
    }
    // Wrong credentials are reported in the error envelope but with status 200.
    if (key.isEmpty())
        oldError(res, 200, QStringLiteral("The e-mail address or the password is not correct."));
    else
        oldSuccess(res, QJsonObject{{QStringLiteral("key"), key}});
}

void StoreSimulator::Private::libraryPage(const Request& req, Response& res)
{
    const QString customer = olderServiceCustomer(req);
    if (customer.isEmpty())
        return oldError(res, 401, QStringLiteral("Unauthorized"));
    // 403 when the path names a customer other than the token's.
    if (text(req.matches[1].str()) != customer)
        return oldError(res, 403, QStringLiteral("This library belongs to another customer."));
    bool pageOk = true;
    bool perPageOk = true;
    const QString pageText = param(req, "page");
    const QString perPageText = param(req, "per_page");
    // Defaults are page 1 and 25 per page; a value that is not a number or is below 1 gives 400.
    const int page = pageText.isEmpty() ? 1 : pageText.toInt(&pageOk);
    const int perPage = perPageText.isEmpty() ? 25 : perPageText.toInt(&perPageOk);
    if (!pageOk || !perPageOk || page < 1 || perPage < 1)
        return oldError(res, 400, QStringLiteral("Invalid page or page size."));
    const SampleLibrary::Selection selection =
        SampleLibrary::Selection::fromQuery(param(req, "fields"), param(req, "embed"));
    const QString site = siteUrl();
    // Page 3 with 25 per page starts at product 50; 64-bit arithmetic keeps large page numbers
    // from overflowing.
    const qint64 first = qint64(page - 1) * perPage;
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (hasListedProducts) {
            QJsonArray products;
            // A page past the end gives an empty array, not an error.
            const qint64 end = std::min<qint64>(first + perPage, listedProducts.size());
            for (qint64 i = first; i < end; ++i)
                products.append(listedProducts.at(int(i)));
            lock.unlock();
            return oldSuccess(res, products);
        }
    }
    // This page's products are hashed before the lock is taken for the listing.
    computeChecksums(first, first + perPage);

    std::unique_lock<std::mutex> lock(mutex);
    QJsonArray products;
    const qint64 end = std::min<qint64>(first + perPage, library.productCount());
    for (qint64 i = first; i < end; ++i) {
        QJsonObject object = library.productJson(int(i), site, selection);
        // The selection may leave the files out; only files present in the object get the
        // emptyChecksums fault.
        if (object.contains(QStringLiteral("files"))) {
            QJsonArray files = object.value(QStringLiteral("files")).toArray();
            for (int f = 0; f < files.size(); ++f) {
                if (faultsFor(int(i), f).emptyChecksums) {
                    QJsonObject file = files.at(f).toObject();
                    file.insert(QStringLiteral("checksums"), QJsonArray());
                    files.replace(f, file);
                }
            }
            object.insert(QStringLiteral("files"), files);
        }
        products.append(object);
    }
    lock.unlock();
    oldSuccess(res, products);
}

void StoreSimulator::Private::titleInformation(const Request& req, Response& res)
{
    if (olderServiceCustomer(req).isEmpty())
        return oldError(res, 401, QStringLiteral("Unauthorized"));
    const QString site = siteUrl();
    const QString productId = text(req.matches[1].str());
    {
        std::unique_lock<std::mutex> lock(mutex);
        const int index = library.indexOf(productId);
        lock.unlock();
        // For an unknown product, computeChecksums(-1, -1) hashes nothing and the 404 follows
        // below.
        computeChecksums(index, index < 0 ? index : index + 1);
    }
    std::unique_lock<std::mutex> lock(mutex);
    // Looked up again because the lock was dropped while hashing.
    const int index = library.indexOf(productId);
    if (index < 0) {
        lock.unlock();
        return oldError(res, 404, QStringLiteral("Product not found."));
    }
    // The full selection: this page has no "fields" or "embed" queries.
    QJsonObject object = library.productJson(index, site);
    QJsonArray files = object.value(QStringLiteral("files")).toArray();
    for (int f = 0; f < files.size(); ++f) {
        if (faultsFor(index, f).emptyChecksums) {
            QJsonObject file = files.at(f).toObject();
            file.insert(QStringLiteral("checksums"), QJsonArray());
            files.replace(f, file);
        }
    }
    object.insert(QStringLiteral("files"), files);
    lock.unlock();
    oldSuccess(res, object);
}

QJsonObject StoreSimulator::Private::fileTaskJson(const FileTask& task, const QSet<QString>& fields) const
{
    const SampleProduct& p = library.product(task.product);
    const SampleFile& f = p.files.at(task.file);
    // An empty fields set means every field.
    const auto wanted = [&fields](const char* field) {
        return fields.isEmpty() || fields.contains(QLatin1String(field));
    };
    // The id is included whatever fields were asked for.
    QJsonObject object{{QStringLiteral("file_tasks_id"), idAsStored(task.id, idsAsNumbers)}};
    if (wanted("progress"))
        object.insert(QStringLiteral("progress"), task.pollsLeft == 0 ? QStringLiteral("Complete") : QStringLiteral("Processing"));
    const FileFaults faults = faultsFor(task.product, task.file);
    // With linkOnlyWhenComplete, the link is withheld until the task completes.
    if (wanted("download_url") && (task.pollsLeft == 0 || !faults.linkOnlyWhenComplete)) {
        // The file name is percent-encoded into the path: a space becomes %20.
        const QString name = QString::fromLatin1(QUrl::toPercentEncoding(f.fileName));
        // linkOrigin replaces scheme, host and port, sending the client to another server;
        // linkQuery is appended as given.
        QString url = (faults.linkOrigin.isEmpty() ? siteUrl() : faults.linkOrigin)
            + QStringLiteral("/downloads/%1/%2").arg(task.id, name);
        if (!faults.linkQuery.isEmpty())
            url += QLatin1Char('?') + faults.linkQuery;
        object.insert(QStringLiteral("download_url"), url);
    }
    if (wanted("last_modified"))
        object.insert(QStringLiteral("last_modified"), SampleLibrary::storeDateTime(f.lastModified));
    if (wanted("checksums")) {
        const bool empty = faults.emptyChecksums;
        // With emptyChecksums the array is present but empty.
        object.insert(QStringLiteral("checksums"), empty ? QJsonArray() : library.checksumsJson(task.product, task.file));
    }
    if (wanted("filename"))
        object.insert(QStringLiteral("filename"), f.fileName);
    return object;
}

void StoreSimulator::Private::createFileTask(const Request& req, Response& res)
{
    if (olderServiceCustomer(req).isEmpty())
        return oldError(res, 401, QStringLiteral("Unauthorized"));
    // Only the media type before any ';' counts, so "application/x-www-form-urlencoded;
    // charset=UTF-8" passes.
    if (text(req.get_header_value("Content-Type")).section(QLatin1Char(';'), 0, 0).trimmed()
        != QLatin1String("application/x-www-form-urlencoded"))
        return oldError(res, 415, QStringLiteral("The form must be application/x-www-form-urlencoded."));
    const QString productId = param(req, "products_id");
    bool bundleOk = false;
    // A bundle id that is not a number leaves bundleOk false, which skips hashing and ends in 404
    // below.
    const qint64 bundleId = param(req, "bundle_id").toLongLong(&bundleOk);
    const QSet<QString> fields = fieldSet(param(req, "fields"));
    {
        std::unique_lock<std::mutex> lock(mutex);
        const int index = library.indexOf(productId);
        lock.unlock();
        if (bundleOk)
            computeChecksums(index, index < 0 ? index : index + 1, bundleId);
    }

    std::unique_lock<std::mutex> lock(mutex);
    const int index = library.indexOf(productId);
    // The product must exist and hold a file with that bundle id.
    const int file = index < 0 || !bundleOk ? -1 : library.product(index).indexOfBundle(bundleId);
    if (file < 0) {
        lock.unlock();
        return oldError(res, 404, QStringLiteral("No such file for this product."));
    }
    FileTask task;
    // Ids run upward from 7000001.
    task.id = QString::number(nextTaskId++);
    task.product = index;
    task.file = file;
    // The file's pollsBeforeComplete: 0 completes at once and -1 never.
    task.pollsLeft = faultsFor(index, file).pollsBeforeComplete;
    tasks.insert(task.id, task);
    const QJsonObject message = fileTaskJson(task, fields);
    lock.unlock();
    oldSuccess(res, message);
}

void StoreSimulator::Private::fileTaskProgress(const Request& req, Response& res)
{
    if (olderServiceCustomer(req).isEmpty())
        return oldError(res, 401, QStringLiteral("Unauthorized"));
    const QSet<QString> fields = fieldSet(param(req, "fields"));
    std::unique_lock<std::mutex> lock(mutex);
    const auto found = tasks.find(text(req.matches[1].str()));
    if (found == tasks.end()) {
        lock.unlock();
        return oldError(res, 404, QStringLiteral("No such file task."));
    }
    FileTask& task = *found;
    // The task completes after the poll that finds no polls left.
    const FileTask answered = task;
    // A task with -1 polls left keeps that value and never completes.
    if (task.pollsLeft > 0)
        --task.pollsLeft;
    // The reply shows the state before this poll's decrement.
    const QJsonObject message = fileTaskJson(answered, fields);
    lock.unlock();
    oldSuccess(res, message);
}

namespace
{

// One transfer of a file body: the stretch asked for and the faults that
// apply to it.
struct Transfer
{
    // Copies of the product and the file, so the provider can run after the lock is released and
    // after a publishUpdate.
    SampleProduct product;
    SampleFile file;
    qint64 size = 0;
    qint64 from = 0;
    qint64 length = 0;
    FileFaults faults;
};

// Writes the transfer's stretch of the content through `write` (the HTTP
// library's sink). False when the connection is to be dropped: the client
// went away, the simulator stops, or a fault cuts it.
bool streamTransfer(const Transfer& t, const std::function<bool(const char*, size_t)>& write,
                    const std::atomic<bool>& stopping)
{
    using Clock = std::chrono::steady_clock;
    // wrongContent flips one byte, the middle one of the whole content: a 1000-byte file has byte
    // 500 flipped, and only ranges holding it carry the change.
    const qint64 flipAt = t.faults.wrongContent ? t.size / 2 : -1;
    const qint64 end = t.from + t.length;
    // Throttled transfers write a twentieth of the rate at a time (100 000 B/s gives 5000-byte
    // slices); unthrottled ones write up to 1 MiB.
    const qint64 slice = t.faults.bytesPerSecond > 0 ? std::max<qint64>(1, t.faults.bytesPerSecond / 20) : 1 << 20;
    const Clock::time_point started = Clock::now();
    qint64 position = 0; // in the whole content
    qint64 sent = 0;     // body bytes of this transfer
    bool cut = false;
    QByteArray copy;

    const auto send = [&](const char* data, qint64 size) {
        for (qint64 done = 0; done < size;) {
            qint64 n = std::min(slice, size - done);
            // dropAfterBytes counts this transfer's body bytes: with 1000, a 4096-byte slice is
            // cut to 1000 and the connection dropped; when 1000 bytes are already out, nothing
            // more is written.
            if (t.faults.dropAfterBytes >= 0 && sent + n >= t.faults.dropAfterBytes) {
                n = t.faults.dropAfterBytes - sent;
                cut = true;
            }
            if (n > 0 && !write(data + done, size_t(n)))
                return false;
            sent += n;
            done += n;
            if (cut || stopping)
                return false;
            if (t.faults.bytesPerSecond > 0) {
                // Paced against the start: after sent bytes the transfer may not be ahead of sent
                // divided by the rate, and it sleeps at most 20 ms at a time so that stopping is
                // noticed.
                const auto due = started + std::chrono::microseconds(sent * 1000000 / t.faults.bytesPerSecond);
                while (Clock::now() < due) {
                    if (stopping)
                        return false;
                    std::this_thread::sleep_for(std::min<Clock::duration>(due - Clock::now(), std::chrono::milliseconds(20)));
                }
            }
        }
        return true;
    };

    bool complete = false;
    // The callback gets the content in consecutive pieces tracked by position, forwards only their
    // overlap with the range, and returns false once the range's end is reached or sending fails.
    SampleContent::write(t.product, t.file, [&](const char* data, qint64 size) {
        const qint64 begin = std::max(position, t.from);
        const qint64 stop = std::min(position + size, end);
        if (begin < stop) {
            const char* piece = data + (begin - position);
            if (flipAt >= begin && flipAt < stop) {
                // The data handed in is constant, so the flip is made in a copy of the overlap.
                copy = QByteArray(piece, int(stop - begin));
                copy[int(flipAt - begin)] = char(copy.at(int(flipAt - begin)) ^ 0x5a);
                piece = copy.constData();
            }
            if (!send(piece, stop - begin))
                return false;
        }
        position += size;
        if (position >= end) {
            complete = true;
            return false;
        }
        return true;
    });
    // True only when the whole range went out without a cut; false makes the HTTP library abandon
    // the connection.
    return complete && !cut;
}

} // namespace

void StoreSimulator::Private::download(const Request& req, Response& res)
{
    Transfer transfer;
    {
        std::unique_lock<std::mutex> lock(mutex);
        const auto found = tasks.constFind(text(req.matches[1].str()));
        // The link works only while the task exists and has no polls left.
        if (found == tasks.constEnd() || found->pollsLeft != 0) {
            lock.unlock();
            return oldError(res, 404, QStringLiteral("This download link is not valid."));
        }
        transfer.product = library.product(found->product);
        transfer.file = transfer.product.files.at(found->file);
        const auto faults = fileFaults.find(FileKey(transfer.product.productId, transfer.file.bundleId));
        // transfers says how many downloads get the faults: -1 every one, n > 0 the next n, 0
        // none; with rangedOnly only requests with a Range header take, and use up, one.
        if (faults != fileFaults.end() && faults->transfers != 0 && (!faults->rangedOnly || req.has_header("Range"))) {
            transfer.faults = *faults;
            if (faults->transfers > 0)
                --faults->transfers;
        }
    }
    // The transfer faults are those of the copy; the task faults stay.
    transfer.faults.pollsBeforeComplete = 0;
    // The exact size from the content's digest; the range arithmetic below depends on it.
    transfer.size = SampleContent::digest(transfer.product, transfer.file).size;
    transfer.length = transfer.size;

    auto& request = const_cast<Request&>(req);
    int status = 200;
    // Only a single range is answered; several ranges, or ignoreRange, give the whole file with
    // 200.
    if (request.ranges.size() == 1 && !transfer.faults.ignoreRange) {
        const qint64 first = request.ranges.front().first;
        const qint64 last = request.ranges.front().second;
        // A suffix range such as bytes=-500 arrives with first < 0 and last 500: the last 500
        // bytes, or the whole file when it is smaller.
        if (first < 0) {
            transfer.length = std::min(last, transfer.size);
            transfer.from = transfer.size - transfer.length;
        } else {
            // rangeShift starts the body early: with first 1000 and shift 10 the body starts at
            // 990, and Content-Range says so.
            transfer.from = std::max<qint64>(0, first - transfer.faults.rangeShift);
            // An open or too large end stops at the last byte: bytes=100- of a 1000-byte file
            // gives 100 to 999, 900 bytes.
            const qint64 final = last < 0 || last >= transfer.size ? transfer.size - 1 : last;
            transfer.length = final - transfer.from + 1;
        }
        // A start at or past the end gives 416 with the total size in Content-Range.
        if (transfer.from >= transfer.size || transfer.length <= 0) {
            request.ranges.clear();
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(transfer.size));
            return;
        }
        status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(transfer.from) + "-"
                                            + std::to_string(transfer.from + transfer.length - 1) + "/"
                                            + std::to_string(transfer.size));
    }
    // The range is answered here; the library must not cut the body again.
    request.ranges.clear();
    res.status = status;
    res.set_header("Accept-Ranges", "bytes");

    const std::string type = SampleContent::mimeType(transfer.file.kind).toStdString();
    const std::atomic<bool>* stop = &stopping;
    if (transfer.faults.noContentLength) {
        // Chunked, without Content-Length: the whole range in one provider call, then done().
        res.set_chunked_content_provider(type, [transfer, stop](size_t, httplib::DataSink& sink) {
            if (!streamTransfer(transfer, sink.write, *stop))
                return false;
            sink.done();
            return true;
        });
    } else {
        // Content-Length is the range's length; streamTransfer writes it all in one call, so the
        // offset goes unused.
        res.set_content_provider(size_t(transfer.length), type,
                                 [transfer, stop](size_t, size_t, httplib::DataSink& sink) {
                                     return streamTransfer(transfer, sink.write, *stop);
                                 });
    }
}

void StoreSimulator::Private::productLists(const Request& req, Response& res)
{
    if (newerServiceCustomer(req).isEmpty())
        return newError(res, 401, QStringLiteral("Unauthorized"));
    // A value that is not a number or is below 1 becomes 1: page=abc gives the first page.
    const int page = std::max(1, param(req, "page").isEmpty() ? 1 : param(req, "page").toInt());
    const int pageSize = std::max(1, param(req, "pageSize").isEmpty() ? 20 : param(req, "pageSize").toInt());
    QJsonArray lists;
    std::unique_lock<std::mutex> lock(mutex);
    // Canned lists are returned whole, without paging.
    if (hasListedCollections) {
        lists = listedCollections;
        lock.unlock();
        return replyJson(res, 200, lists);
    }
    // Page 2 of size 20 starts at collection 20; past the end the array is empty.
    const qint64 first = qint64(page - 1) * pageSize;
    for (qint64 i = first; i < std::min<qint64>(first + pageSize, collections.size()); ++i) {
        const StoreCollection& collection = collections.at(int(i));
        lists.append(QJsonObject{{QStringLiteral("productListId"), collection.id},
                                 {QStringLiteral("name"), collection.name},
                                 {QStringLiteral("itemCount"), collection.items.size()}});
    }
    lock.unlock();
    replyJson(res, 200, lists);
}

namespace
{

bool hasContentType(const Request& req, const char* type)
{
    return text(req.get_header_value("Content-Type")).section(QLatin1Char(';'), 0, 0).trimmed()
        == QLatin1String(type);
}

// An id in a JSON body: the client writes them as bare numbers.
QString idText(const QJsonValue& value)
{
    // Both 8101 and "8101" give "8101"; a fraction is truncated and anything else gives an empty
    // id, which matches no list.
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    return QString();
}

} // namespace

void StoreSimulator::Private::createProductList(const Request& req, Response& res)
{
    if (newerServiceCustomer(req).isEmpty())
        return newError(res, 401, QStringLiteral("Unauthorized"));
    if (!hasContentType(req, "application/json"))
        return newError(res, 415, QStringLiteral("Expected application/json."));
    // A body that is not a JSON object gives an empty object and so the 422 below.
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
    const QString name = body.value(QStringLiteral("name")).toString();
    if (name.trimmed().isEmpty())
        return newError(res, 422, QStringLiteral("The list needs a name."));
    std::unique_lock<std::mutex> lock(mutex);
    // Names must be unique, compared exactly, case included.
    for (const StoreCollection& collection : qAsConst(collections)) {
        if (collection.name == name) {
            lock.unlock();
            return newError(res, 422, QStringLiteral("A list with this name already exists."));
        }
    }
    StoreCollection collection;
    collection.id = QString::number(nextListId++);
    collection.name = name;
    collections.append(collection);
    lock.unlock();
    // 201 with the new list and no items.
    replyJson(res, 201,
              QJsonObject{{QStringLiteral("productListId"), collection.id},
                          {QStringLiteral("name"), collection.name},
                          {QStringLiteral("itemCount"), 0}});
}

void StoreSimulator::Private::renameProductList(const Request& req, Response& res)
{
    if (newerServiceCustomer(req).isEmpty())
        return newError(res, 401, QStringLiteral("Unauthorized"));
    // This route wants the JSON:API media type, unlike creation.
    if (!hasContentType(req, "application/vnd.api+json"))
        return newError(res, 415, QStringLiteral("Expected application/vnd.api+json."));
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
    // The name sits under data.attributes in the JSON:API body.
    const QString name = body.value(QStringLiteral("data"))
                             .toObject()
                             .value(QStringLiteral("attributes"))
                             .toObject()
                             .value(QStringLiteral("name"))
                             .toString();
    if (name.trimmed().isEmpty())
        return newError(res, 422, QStringLiteral("The list needs a name."));
    const QString id = text(req.matches[1].str());
    std::unique_lock<std::mutex> lock(mutex);
    for (StoreCollection& collection : collections) {
        if (collection.id == id) {
            collection.name = name;
            const QJsonObject reply{{QStringLiteral("productListId"), collection.id},
                                    {QStringLiteral("name"), collection.name},
                                    {QStringLiteral("itemCount"), collection.items.size()}};
            lock.unlock();
            return replyJson(res, 200, reply);
        }
    }
    lock.unlock();
    newError(res, 404, QStringLiteral("No such list."));
}

void StoreSimulator::Private::removeProductList(const Request& req, Response& res)
{
    if (newerServiceCustomer(req).isEmpty())
        return newError(res, 401, QStringLiteral("Unauthorized"));
    const QString id = text(req.matches[1].str());
    std::unique_lock<std::mutex> lock(mutex);
    for (int i = 0; i < collections.size(); ++i) {
        if (collections.at(i).id == id) {
            collections.removeAt(i);
            // The lock is released by its destructor on return.
            return replyNoContent(res);
        }
    }
    lock.unlock();
    newError(res, 404, QStringLiteral("No such list."));
}

void StoreSimulator::Private::productListItems(const Request& req, Response& res)
{
    if (newerServiceCustomer(req).isEmpty())
        return newError(res, 401, QStringLiteral("Unauthorized"));
    const QString listId = param(req, "productListId");
    // 400 when the list id is missing or empty.
    if (listId.isEmpty())
        return newError(res, 400, QStringLiteral("productListId is required."));
    const int page = std::max(1, param(req, "page").isEmpty() ? 1 : param(req, "page").toInt());
    const int pageSize = std::max(1, param(req, "pageSize").isEmpty() ? 20 : param(req, "pageSize").toInt());
    std::unique_lock<std::mutex> lock(mutex);
    // Canned items are returned whatever list was asked for.
    if (hasListedCollectionItems) {
        const QJsonArray items = listedCollectionItems;
        lock.unlock();
        return replyJson(res, 200, items);
    }
    for (const StoreCollection& collection : qAsConst(collections)) {
        if (collection.id != listId)
            continue;
        QJsonArray items;
        const qint64 first = qint64(page - 1) * pageSize;
        for (qint64 i = first; i < std::min<qint64>(first + pageSize, collection.items.size()); ++i) {
            const auto& item = collection.items.at(int(i));
            // Each item carries its own id, the product id and the list id.
            items.append(QJsonObject{{QStringLiteral("productListItemId"), item.second},
                                     {QStringLiteral("productId"), item.first},
                                     {QStringLiteral("productListId"), collection.id}});
        }
        lock.unlock();
        return replyJson(res, 200, items);
    }
    lock.unlock();
    newError(res, 404, QStringLiteral("No such list."));
}

void StoreSimulator::Private::addProductListItem(const Request& req, Response& res)
{
    if (newerServiceCustomer(req).isEmpty())
        return newError(res, 401, QStringLiteral("Unauthorized"));
    if (!hasContentType(req, "application/json"))
        return newError(res, 415, QStringLiteral("Expected application/json."));
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
    const QString productId = idText(body.value(QStringLiteral("productId")));
    const QString listId = idText(body.value(QStringLiteral("productListId")));
    std::unique_lock<std::mutex> lock(mutex);
    // The product must be in the library, checked before the list.
    if (library.indexOf(productId) < 0) {
        lock.unlock();
        return newError(res, 404, QStringLiteral("No such product in this library."));
    }
    for (StoreCollection& collection : collections) {
        if (collection.id != listId)
            continue;
        for (const auto& item : qAsConst(collection.items)) {
            // A product appears at most once in a list; a second add gives 422.
            if (item.first == productId) {
                lock.unlock();
                return newError(res, 422, QStringLiteral("The product is already in this list."));
            }
        }
        const QString itemId = QString::number(nextItemId++);
        collection.items.append({productId, itemId});
        lock.unlock();
        return replyJson(res, 201,
                         QJsonObject{{QStringLiteral("productListItemId"), itemId},
                                     {QStringLiteral("productId"), productId},
                                     {QStringLiteral("productListId"), listId}});
    }
    lock.unlock();
    newError(res, 404, QStringLiteral("No such list."));
}

void StoreSimulator::Private::removeProductListItem(const Request& req, Response& res)
{
    if (newerServiceCustomer(req).isEmpty())
        return newError(res, 401, QStringLiteral("Unauthorized"));
    const QString itemId = text(req.matches[1].str());
    std::unique_lock<std::mutex> lock(mutex);
    for (StoreCollection& collection : collections) {
        for (int i = 0; i < collection.items.size(); ++i) {
            // Item ids come from one counter for every list, so the first match is the item.
            if (collection.items.at(i).second == itemId) {
                collection.items.removeAt(i);
                return replyNoContent(res);
            }
        }
    }
    lock.unlock();
    newError(res, 404, QStringLiteral("No such list item."));
}

void StoreSimulator::Private::updateInformation(const Request& req, Response& res)
{
    std::unique_lock<std::mutex> lock(mutex);
    const QString version = updateVersion;
    const QString notes = releaseNotes;
    const QByteArray given = updateInformationText;
    const UpdateInformationOptions options = updateInformationOptions;
    lock.unlock();
    // The Linux text names the .deb installer, the other platform the .dmg.
    const QLatin1String extension(req.matches[1].str() == "linux" ? "deb" : "dmg");
    // Four lines: the version, a fixed release date, the installer's URL on this simulator for the
    // platform, and the release notes.
    const QString information = version + QLatin1Char('\n') + QStringLiteral("2024-11-05 10:00:00\n") + siteUrl()
        + QStringLiteral("/library-client/Tamarindhall-%1.%2\n").arg(version, extension) + notes + QLatin1Char('\n');
    const QByteArray text = given.isEmpty() ? information.toUtf8() : given;
    const char* const type = "text/plain; charset=utf-8";
    res.status = 200;
    // With no padding, no gzip and no hold, the text is sent whole.
    if (options.size <= text.size() && !options.gzip && options.holdAfterBytes < 0) {
        res.set_content(bytes(text), type);
        return;
    }
    // The text, then filler lines up to the size, made piece by piece: a
    // body of tens of megabytes is never held whole. Encoded, it is made
    // whole at once, a thousandth of its size.
    const qint64 size = std::max<qint64>(options.size, text.size());
    // Padding to at least the text's length: with gzip and size 0 the body is the compressed text
    // alone.
    QByteArray encoded;
    if (options.gzip) {
        encoded = gzipWithFiller(text, size);
        res.set_header("Content-Encoding", "gzip");
    }
    // Content-Length is the encoded length with gzip, the padded size otherwise.
    const qint64 length = options.gzip ? encoded.size() : size;
    // Gives the 64 KiB starting at `at`: generated text and filler for a plain body, a slice of
    // the encoded one for gzip.
    const auto piece = [text, size, encoded](qint64 at, QByteArray& chunk) {
        if (encoded.isEmpty()) {
            informationPiece(text, size, at, chunk);
            return;
        }
        chunk = encoded.mid(int(at), 64 * 1024);
    };
    // Hands the bytes to the connection; false once the client has closed it.
    const auto write = [this](httplib::DataSink& sink, const char* data, qint64 count) {
        // A failed write counts the transfer as abandoned once and stops it.
        if (count > 0 && !sink.write(data, size_t(count))) {
            ++abandonedInformationTransfers;
            return false;
        }
        informationBytes += count;
        return true;
    };
    // Holding applies only to plain bodies.
    const qint64 hold = options.gzip ? -1 : options.holdAfterBytes;
    const auto send = [this, piece, write, length, hold](qint64 offset, httplib::DataSink& sink) {
        QByteArray chunk;
        // Sends everything, or up to hold bytes: with hold 1000 this loop writes bytes 0 to 999
        // and stops.
        for (qint64 at = offset; at < length && (hold < 0 || at < hold); at += chunk.size()) {
            piece(at, chunk);
            if (hold >= 0)
                chunk.truncate(int(std::min<qint64>(chunk.size(), hold - at)));
            if (stopping || !write(sink, chunk.constData(), chunk.size()))
                return false;
        }
        if (hold < 0) {
            ++wholeInformationTransfers;
            return true;
        }
        // Held: a byte now and then, which also tells when the client has gone.
        for (qint64 at = std::max(offset, hold); at < length; ++at) {
            // Then one byte every 250 ms to the end, checking stopping every 10 ms; a failed write
            // ends the transfer as abandoned.
            for (int waited = 0; waited < 250; waited += 10) {
                if (stopping)
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            piece(at, chunk);
            if (!write(sink, chunk.constData(), 1))
                return false;
        }
        ++wholeInformationTransfers;
        return true;
    };
    // Chunked: no Content-Length, the body in one provider call, then done().
    if (options.noContentLength) {
        res.set_chunked_content_provider(type, [send](size_t offset, httplib::DataSink& sink) {
            if (!send(qint64(offset), sink))
                return false;
            sink.done();
            return true;
        });
    } else {
        // Content-Length is the full length even when the transfer is held.
        res.set_content_provider(size_t(length), type, [send](size_t offset, size_t, httplib::DataSink& sink) {
            return send(qint64(offset), sink);
        });
    }
}

void StoreSimulator::Private::installer(const Request& req, Response& res)
{
    const QByteArray name = QByteArray::fromStdString(req.matches[1].str());
    // The name's hash keys the filler, so different names get different bytes and repeated
    // requests for one name in a run get the same ones.
    const quint64 key = qHash(name);
    std::unique_lock<std::mutex> lock(mutex);
    const InstallerOptions options = installerOptions;
    lock.unlock();
    const std::string type =
        req.matches[2].str() == "deb" ? "application/vnd.debian.binary-package" : "application/x-apple-diskimage";
    res.status = 200;
    // A given body is sent verbatim with its own type and encoding, bypassing every other option.
    if (!options.body.isEmpty()) {
        if (!options.contentEncoding.isEmpty())
            res.set_header("Content-Encoding", options.contentEncoding.toStdString());
        res.set_content(bytes(options.body), options.contentType.toStdString());
        return;
    }
    // A size of 0 or less gives an empty body.
    if (options.size <= 0) {
        res.set_content("", type);
        return;
    }
    // Encoding, a dropped connection or an early end need the whole body in memory.
    if (options.gzip || options.deflate || options.dropAfterBytes >= 0 || options.endAfterBytes >= 0) {
        // Made whole in memory: an encoded body's length is known only then.
        QByteArray body(int(options.size), Qt::Uninitialized);
        // The whole body is built byte by byte from installerByte before any encoding.
        for (int i = 0; i < body.size(); ++i)
            body[i] = installerByte(key, i);
        if (options.gzip || options.deflate) {
            body = compressed(body, options.gzip);
            res.set_header("Content-Encoding", options.gzip ? "gzip" : "deflate");
        }
        // endAfterBytes shortens the body itself, so Content-Length matches it and the reply ends
        // cleanly but short.
        if (options.endAfterBytes >= 0)
            body.truncate(int(std::min<qint64>(options.endAfterBytes, body.size())));
        if (options.noContentLength) {
            res.set_chunked_content_provider(type, [body](size_t, httplib::DataSink& sink) {
                if (!body.isEmpty() && !sink.write(body.constData(), size_t(body.size())))
                    return false;
                sink.done();
                return true;
            });
            return;
        }
        // dropAfterBytes keeps the full Content-Length but stops at the cut: a 10 000-byte body
        // with cut 4000 writes bytes 0 to 3999, then returns false.
        const qint64 cut = options.dropAfterBytes;
        const auto provide = [body, cut](size_t offset, size_t length, httplib::DataSink& sink) {
            const qint64 from = qint64(offset);
            const qint64 end = cut >= 0 ? std::min(qint64(offset + length), cut) : qint64(offset + length);
            if (end > from && !sink.write(body.constData() + from, size_t(end - from)))
                return false;
            // False closes the connection before the announced end.
            return cut < 0 || qint64(offset + length) <= cut;
        };
        // The length announced is that of the body after encoding and truncation.
        res.set_content_provider(size_t(body.size()), type, provide);
        return;
    }
    // Writes the bytes from offset to end, at the throttled rate.
    const auto stream = [this, key, options](qint64 offset, qint64 end, httplib::DataSink& sink) {
        using Clock = std::chrono::steady_clock;
        // Pacing is measured from the provider call, as in streamTransfer.
        const Clock::time_point started = Clock::now();
        // Slices of a twentieth of the rate, or 64 KiB unthrottled.
        const qint64 slice = options.bytesPerSecond > 0 ? std::max<qint64>(1, options.bytesPerSecond / 20) : 64 * 1024;
        qint64 sent = 0;
        while (offset + sent < end) {
            QByteArray chunk(int(std::min(slice, end - offset - sent)), Qt::Uninitialized);
            for (int i = 0; i < chunk.size(); ++i)
                chunk[i] = installerByte(key, offset + sent + i);
            // Checked before each write, so stop() ends a long transfer within one slice.
            if (stopping)
                return false;
            if (!sink.write(chunk.constData(), size_t(chunk.size()))) {
                ++abandonedInstallerTransfers;
                return false;
            }
            // Counted as sent only after a successful write.
            installerBytes += chunk.size();
            sent += chunk.size();
            if (options.bytesPerSecond > 0) {
                const auto due = started + std::chrono::microseconds(sent * 1000000 / options.bytesPerSecond);
                while (Clock::now() < due) {
                    if (stopping)
                        return false;
                    std::this_thread::sleep_for(
                        std::min<Clock::duration>(due - Clock::now(), std::chrono::milliseconds(20)));
                }
            }
        }
        ++wholeInstallerTransfers;
        return true;
    };
    if (options.noContentLength) {
        // Chunked: the whole installer in one call, then done().
        res.set_chunked_content_provider(type, [stream, options](size_t, httplib::DataSink& sink) {
            if (!stream(0, options.size, sink))
                return false;
            sink.done();
            return true;
        });
    } else {
        // Each call streams from the offset to its end.
        res.set_content_provider(size_t(options.size), type,
                                 [stream](size_t offset, size_t length, httplib::DataSink& sink) {
                                     return stream(qint64(offset), qint64(offset + length), sink);
                                 });
    }
}

void StoreSimulator::Private::image(const Request& req, Response& res)
{
    // The path form: thumbnail-100 gives the thumbnail, cover-fullsize the cover.
    sendImage(text(req.matches[1].str()), req.matches[2].str() == "thumbnail-100", res);
}

void StoreSimulator::Private::imageScript(const Request& req, Response& res)
{
    // The query form: size=thumbnail gives the thumbnail, any other value the cover.
    sendImage(param(req, "product"), param(req, "size") == QLatin1String("thumbnail"), res);
}

void StoreSimulator::Private::sendImage(const QString& productId, bool thumbnail, Response& res)
{
    SampleProduct product;
    qint64 dropAfter = -1;
    qint64 bytesPerSecond = 0;
    int status = 200;
    {
        std::unique_lock<std::mutex> lock(mutex);
        const int index = library.indexOf(productId);
        // An unknown product gives 404 with no body.
        if (index < 0) {
            lock.unlock();
            res.status = 404;
            return;
        }
        product = library.product(index);
        // The image faults are read under the lock and applied after it is released.
        dropAfter = imageFaults.dropAfterBytes;
        bytesPerSecond = imageFaults.bytesPerSecond;
        status = imageFaults.status;
    }
    // One cache entry each for the cover and the thumbnail of a product.
    const QString key = productId + (thumbnail ? QStringLiteral("/thumbnail") : QStringLiteral("/cover"));
    QByteArray png;
    {
        std::unique_lock<std::mutex> lock(imageMutex);
        // object() returns a pointer the cache owns, so it is copied while imageMutex is held.
        if (const QByteArray* cached = images.object(key))
            png = *cached;
    }
    if (png.isEmpty()) {
        // Generated without imageMutex, so two threads may both generate a missing image; the
        // later insert replaces the earlier.
        png = SampleContent::coverImage(product, thumbnail);
        std::unique_lock<std::mutex> lock(imageMutex);
        // The cache takes ownership of the new array, with its size as cost.
        images.insert(key, new QByteArray(png), png.size());
    }
    res.status = status;
    // Without a cut inside the image and without throttling, the image goes out whole.
    if ((dropAfter < 0 || dropAfter >= png.size()) && bytesPerSecond <= 0) {
        res.set_content(bytes(png), "image/png");
        return;
    }
    // The length promised is the whole image's; a fault closes the
    // connection after the first bytes.
    const qint64 end = dropAfter >= 0 ? std::min<qint64>(dropAfter, png.size()) : png.size();
    // Writes up to end in slices with optional pacing; when end is short of the image it returns
    // false after the last byte, so a 2000-byte image with dropAfterBytes 500 sends 500 bytes
    // under a Content-Length of 2000.
    const auto send = [this, png, end, bytesPerSecond](size_t offset, size_t, httplib::DataSink& sink) {
        using Clock = std::chrono::steady_clock;
        const qint64 slice = bytesPerSecond > 0 ? std::max<qint64>(1, bytesPerSecond / 20) : png.size();
        const Clock::time_point started = Clock::now();
        qint64 sent = 0;
        for (qint64 at = qint64(offset); at < end; at += slice) {
            const qint64 n = std::min(slice, end - at);
            if (!sink.write(png.constData() + at, size_t(n))) {
                ++abandonedImageTransfers;
                return false;
            }
            sent += n;
            const qint64 dueUs = bytesPerSecond > 0 ? sent * 1000000 / bytesPerSecond : 0;
            const auto due = started + std::chrono::microseconds(dueUs);
            while (Clock::now() < due) {
                if (stopping)
                    return false;
                std::this_thread::sleep_for(
                    std::min<Clock::duration>(due - Clock::now(), std::chrono::milliseconds(20)));
            }
            if (stopping)
                return false;
        }
        // A cut image is not counted as whole.
        if (end < png.size())
            return false;
        ++wholeImageTransfers;
        return true;
    };
    res.set_content_provider(size_t(png.size()), "image/png", send);
}

void StoreSimulator::Private::home(const Request&, Response& res)
{
    res.status = 200;
    // A plain HTML page for requests to the root.
    res.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tamarindhall</title></head>"
                    "<body><h1>Tamarindhall store simulator</h1><p>The store's services for the library "
                    "client, on this address.</p></body></html>",
                    "text/html; charset=utf-8");
}
