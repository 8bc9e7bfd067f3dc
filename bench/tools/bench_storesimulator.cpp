// The store simulator's speed as a client sees it, over loopback with a
// QNetworkAccessManager: the pages of a library of 20,000 products, the first
// and later pages of the default library (whose checksums are the contents'
// MD5), and file transfers. Prints its figures; it has no goals, and says so
// in its last line. Exits non-zero when a listing comes back incomplete.
//
//     bench_storesimulator [products]

#include "benchgoals.h"
#include "storesimulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextStream>

#include <algorithm>

namespace
{

const QString LibraryQuery = QStringLiteral(
    "include_archived=0&fields=products_name,cover_url_fullsize,date_purchased,products_filesize,publishers_name,"
    "products_thumbnail100&embed=files.filename,files.last_modified,files.checksums,files.raw_filesize_bytes,"
    "filters.filters_name,filters.filters_id,filters.parent_id");

QTextStream out(stdout);

// Holds one reply's body and the wall time from sending the request until the body was read.
struct Fetched
{
    QByteArray body;
    qint64 milliseconds = 0;
};

// Blocks in a local event loop until the reply finishes. Neither the HTTP status nor network
// errors are looked at, so a failed reply yields whatever body it holds, usually an empty one.
Fetched fetch(QNetworkAccessManager& network, const QUrl& url, const QByteArray& authorization = QByteArray(),
              const QByteArray& verb = "GET", const QByteArray& body = QByteArray())
{
    QNetworkRequest request(url);
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    // The file task request sends key=value pairs, so a POST is marked as form-encoded; a GET
    // sends no body.
    if (verb == "POST")
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QElapsedTimer timer;
    timer.start();
    QNetworkReply* reply = verb == "POST" ? network.post(request, body) : network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Braced initialisers run left to right, so readAll() happens before elapsed() and the time
    // includes reading the body.
    Fetched fetched{reply->readAll(), timer.elapsed()};
    reply->deleteLater();
    return fetched;
}

// Every page of the library; returns the products received.
int pages(QNetworkAccessManager& network, StoreSimulator& store, const QString& label)
{
    // Fresh tokens for each listing, so both passes over a library authorise the same way.
    const StoreTokens tokens = store.issueTokens(store.demoAccount().applicationKey);
    const QByteArray authorization = "Bearer " + tokens.accessToken.toLatin1();
    QVector<qint64> times;
    qint64 bytes = 0;
    int products = 0;
    for (int page = 1;; ++page) {
        const Fetched fetched =
            fetch(network,
                  store.url(QStringLiteral("/api/v1/customers/%1/products?page=%2&per_page=500&")
                                .arg(tokens.customerId)
                                .arg(page)
                            + LibraryQuery),
                  authorization);
        // The products on a page are the entries of its "message" array; a body that is not a JSON
        // object counts as 0.
        const int count = QJsonDocument::fromJson(fetched.body).object().value("message").toArray().size();
        times.append(fetched.milliseconds);
        bytes += fetched.body.size();
        products += count;
        // A page shorter than 500 is the last. With 20,000 products, pages 1 to 40 are full and
        // page 41 comes back empty, so 41 pages are timed and 41 × 500 is never assumed.
        if (count < 500)
            break;
    }
    qint64 total = 0;
    for (const qint64 time : qAsConst(times))
        total += time;
    QVector<qint64> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    // The median is sorted.at(size / 2), the upper middle for an even count: with 41 pages it is
    // index 20. times.first() always exists because the loop runs at least once.
    out << label << ": " << products << " products in " << times.size() << " pages of 500, " << total << " ms ("
        << "first page " << times.first() << " ms, median " << sorted.at(sorted.size() / 2) << " ms, slowest "
        << sorted.last() << " ms), " << QString::number(bytes / 1048576.0, 'f', 1) << " MiB of JSON\n";
    out.flush();
    return products;
}

// Asks the file task endpoint for a link to the product's first file, then downloads that link
// without an Authorization header, as fetch() sends none when given an empty value.
void transfer(QNetworkAccessManager& network, StoreSimulator& store, const SampleProduct& product, const QString& label)
{
    const StoreTokens tokens = store.issueTokens(store.demoAccount().applicationKey);
    const Fetched task = fetch(network, store.url(QStringLiteral("/api/v1/file_tasks")),
                               "Bearer " + tokens.accessToken.toLatin1(), "POST",
                               "products_id=" + product.productId.toLatin1()
                                   + "&bundle_id=" + QByteArray::number(product.files.first().bundleId));
    const QUrl link(
        QJsonDocument::fromJson(task.body).object().value("message").toObject().value("download_url").toString());
    const Fetched file = fetch(network, link);
    // The rate divides by at least 1 ms, so a transfer that finishes within the timer's resolution
    // does not divide by zero.
    out << label << ": " << QString::number(file.body.size() / 1048576.0, 'f', 1) << " MiB in " << file.milliseconds
        << " ms (" << QString::number(file.body.size() / 1048576.0 / std::max<qint64>(file.milliseconds, 1) * 1000, 'f', 0)
        << " MiB/s)\n";
    out.flush();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // A first argument that is not a number gives 0 products.
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    QNetworkAccessManager network;
    bool complete = true;

    {
        SampleLibrary::Options options;
        options.productCount = count;
        // Unlike the default library below, this one is not asked for exact checksums.
        options.exactChecksums = false;
        options.longTitles = true;
        QElapsedTimer timer;
        timer.start();
        // The timer spans the simulator's construction, which generates the library.
        StoreSimulator store(options);
        out << "Library of " << count << " products generated in " << timer.elapsed() << " ms\n";
        store.start();
        complete = pages(network, store, QStringLiteral("Large library")) == count;
        // pages() comes before && complete, so the second listing still runs and prints after the
        // first came back short.
        complete = pages(network, store, QStringLiteral("Large library again")) == count && complete;
    }
    {
        StoreSimulator store;
        store.start();
        const QVector<SampleProduct> products = store.products();
        complete = pages(network, store, QStringLiteral("Default library, checksums computed")) == products.size()
                   && complete;
        complete = pages(network, store, QStringLiteral("Default library again")) == products.size() && complete;
        // The largest product is chosen by its first file's target size, the same file transfer()
        // asks for.
        const auto largest = std::max_element(products.begin(), products.end(), [](const auto& a, const auto& b) {
            return a.files.first().targetSize < b.files.first().targetSize;
        });
        transfer(network, store, *largest, QStringLiteral("Largest file"));
        transfer(network, store, products.first(), QStringLiteral("Small file"));
    }
    if (!complete)
        out << "A listing came back incomplete" << Qt::endl;
    // No goals are judged here, so the result comes from finish() alone; it is replaced by 1 when
    // any listing was short.
    const int result = BenchGoals().finish(out);
    return complete ? result : 1;
}
