// The store simulator under concurrent clients: requests from several threads
// at once while the test thread changes tokens and reads the log, and a stop
// in the middle of running transfers. The clients are the HTTP library's own
// (no Qt threads), so that the thread sanitizer sees every synchronisation.

#include "samplecontent.h"
#include "teststore.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

// Six clients running six rounds each; every round makes one product list, so the test expects
// Clients * Rounds (36) new collections.
constexpr int Clients = 6;
constexpr int Rounds = 6;

// Parses the body as JSON and returns its "message" object, or an empty object when the body is
// not a JSON object; result must hold a response, since it is dereferenced.
QJsonObject message(const httplib::Result& result)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object().value("message").toObject();
}

// One client's work; counts its requests and its failures.
struct Client
{
    // Picks the client's first product and goes into the list names, which keeps them distinct
    // across clients.
    int index = 0;
    quint16 port = 0;
    std::string key;
    std::string customer;
    // Both tables belong to the test thread and are only read here, by every client at once; they
    // must outlive run().
    const QVector<SampleProduct>* products = nullptr;
    const QHash<QString, QString>* checksums = nullptr; // product id + bundle id -> MD5
    // Every request passes through call(), retries and downloads included, so the sum over all
    // clients can be checked against the simulator's request log.
    int requests = 0;
    // One label per failed step; the test passes only when every client's list stays empty.
    QStringList failures;

    httplib::Result call(const std::function<httplib::Result()>& request)
    {
        ++requests;
        return request();
    }

    void run()
    {
        // One client object per thread and keep-alive, so a client sends all its requests over the
        // same connection where it can.
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        // As Qt's client does: a body written after its headers must not wait
        // for their acknowledgement (tokens expire every few milliseconds here).
        client.set_tcp_nodelay(true);
        // The access token is sent as a Bearer header to the v1 routes; the jwt goes bare to the
        // vBeta routes.
        std::string access;
        std::string jwt;
        // On failure it records "token" and leaves the old tokens in place, so the next request is
        // likely refused again and renewed again.
        const auto signIn = [&] {
            const auto token = call([&] {
                return client.Post("/api/v1/token", {{"Authorization", "Bearer " + key}}, "", "application/json");
            });
            if (!token || token->status != 200) {
                failures << QStringLiteral("token");
                return;
            }
            access = message(token).value("access_token").toString().toStdString();
            jwt = message(token).value("jwt").toString().toStdString();
        };
        // A request, renewed when its token expired (the test thread expires
        // them all the time).
        const auto renewing = [&](const std::function<httplib::Result()>& request) {
            httplib::Result result = call(request);
            // Up to 20 renewals, each adding a token request and a retry to the count; it stops at
            // the first answer that is not 401, or when no response came.
            for (int attempt = 0; attempt < 20 && result && result->status == 401; ++attempt) {
                signIn();
                result = call(request);
            }
            return result;
        };
        signIn();
        for (int round = 0; round < Rounds; ++round) {
            // Spreads the clients over the products: with 8 products, client 2 in round 3 takes
            // product 5.
            const SampleProduct& product = products->at((index + round) % products->size());
            // The request lambdas capture access and jwt by reference, so a retry after signIn()
            // carries the new token.
            const auto page = renewing([&] {
                return client.Get(("/api/v1/customers/" + customer + "/products?page=1&per_page=4").c_str(),
                                  {{"Authorization", "Bearer " + access}});
            });
            if (!page || page->status != 200)
                failures << QStringLiteral("page %1 %2").arg(page ? page->status : -1).arg(int(page.error()));

            // Cycles through the product's files, one per round.
            const SampleFile& file = product.files.at(round % product.files.size());
            const std::string form =
                "products_id=" + product.productId.toStdString() + "&bundle_id=" + std::to_string(file.bundleId);
            const auto task = renewing([&] {
                return client.Post("/api/v1/file_tasks", {{"Authorization", "Bearer " + access}}, form,
                                   "application/x-www-form-urlencoded");
            });
            if (!task || task->status != 200) {
                failures << QStringLiteral("task %1 %2").arg(task ? task->status : -1).arg(int(task.error()));
                continue;
            }
            const QUrl link(message(task).value("download_url").toString());
            // Only the path of the link is requested, against the same local port; the fully
            // encoded form keeps its escapes intact.
            const std::string path = link.path(QUrl::FullyEncoded).toStdString();
            // The download carries no Authorization header and is not renewed.
            const auto body = call([&] { return client.Get(path.c_str()); });
            // Same key as the test thread's table: product id, '/', bundle id.
            const QString expected = checksums->value(product.productId + '/' + QString::number(file.bundleId));
            // Fails when no response came, the status is not 200, or the hex MD5 of the body
            // differs from the expected one.
            if (!body || body->status != 200
                || QCryptographicHash::hash(QByteArray::fromStdString(body->body), QCryptographicHash::Md5).toHex()
                    != expected.toLatin1())
                failures << QStringLiteral("download");

            const std::string name = "Client " + std::to_string(index) + " round " + std::to_string(round);
            const auto list = renewing([&] {
                // The vBeta routes answer 201 on creation.
                return client.Post("/api/vBeta/product_lists", {{"Authorization", jwt}}, "{\"name\":\"" + name + "\"}",
                                   "application/json");
            });
            if (!list || list->status != 201) {
                failures << QStringLiteral("list");
                // Without a list there is no id for the item step, so the rest of the round is
                // skipped.
                continue;
            }
            // The list id is read from the top level of the body, not from "message".
            const std::string listId = QJsonDocument::fromJson(QByteArray::fromStdString(list->body))
                                           .object()
                                           .value("productListId")
                                           .toString()
                                           .toStdString();
            const auto item = renewing([&] {
                return client.Post("/api/vBeta/product_list_items", {{"Authorization", jwt}},
                                   "{\"productId\":" + product.productId.toStdString() + ", \"productListId\":" + listId
                                       + "}",
                                   "application/json");
            });
            if (!item || item->status != 201)
                failures << QStringLiteral("item");
        }
    }
};

} // namespace

class TstStoreSimulatorConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void concurrentClients();
    void stopDuringTransfers();
};

// Six clients run their rounds while the test thread keeps expiring tokens, reading the log and
// collections and re-setting file faults; afterwards no client may have failed, the log and the
// requestReceived signals must each match the requests made one for one, and one collection must
// have been added per round.
void TstStoreSimulatorConcurrency::concurrentClients()
{
    TestStore store(TestStore::smallLibrary(8));
    QVERIFY(store.isRunning());
    // Created before any client starts, so every announcement is caught.
    QSignalSpy announced(&store.simulator(), &StoreSimulator::requestReceived);
    const QVector<SampleProduct> products = store->products();
    // Built before the threads start; from then on it is only read.
    QHash<QString, QString> checksums;
    for (const SampleProduct& product : products) {
        for (const SampleFile& file : product.files)
            checksums.insert(product.productId + '/' + QString::number(file.bundleId),
                             store->fileChecksum(product.productId, file.bundleId));
    }
    // Baseline for the final count of new lists.
    const int collectionsBefore = store->collections().size();

    // Sized once: each thread holds a reference into the vector, so it must not grow while they
    // run.
    std::vector<Client> clients(Clients);
    std::vector<std::thread> threads;
    // Counts down as each thread ends; the test thread's loop runs until it reaches zero.
    std::atomic<int> running{Clients};
    for (int i = 0; i < Clients; ++i) {
        Client& client = clients[size_t(i)];
        client.index = i;
        client.port = store->port();
        client.key = store->demoAccount().applicationKey.toStdString();
        client.customer = store->demoAccount().customerId.toStdString();
        client.products = &products;
        client.checksums = &checksums;
        threads.emplace_back([&client, &running] {
            client.run();
            --running;
        });
    }
    // Meanwhile: tokens expire, the log is read, faults come and go.
    int expiries = 0;
    // Every fifth pass both token kinds expire, forcing 401s and renewals; each pass also reads
    // the log and collections and re-sets the last product's faults, so these race with the
    // clients' requests.
    while (running > 0) {
        if (++expiries % 5 == 0) {
            store->expireAccessTokens();
            store->expireJwts();
        }
        store->requestLog();
        store->collections();
        FileFaults faults;
        faults.pollsBeforeComplete = 0;
        store->setFileFaults(products.last().productId, -1, faults);
        // Lets the test thread handle its events for 2 ms between passes.
        QTest::qWait(2);
    }
    // The loop has already seen every thread finish; join also makes the clients' counts and
    // failures visible to this thread.
    for (std::thread& thread : threads)
        thread.join();

    int requests = 0;
    for (const Client& client : clients) {
        QVERIFY2(client.failures.isEmpty(), qPrintable(client.failures.join(", ")));
        requests += client.requests;
    }
    // Exactly one log entry per request made: none lost and none doubled under concurrency.
    QCOMPARE(store->requestLog().size(), requests);
    // Retried, since the announcements may reach the spy after the log is complete.
    QTRY_COMPARE(announced.size(), requests);
    // One new collection per created list: 36.
    QCOMPARE(store->collections().size(), collectionsBefore + Clients * Rounds);
}

// Throttles a file to 4096 bytes per second so that four concurrent downloads are still running
// when the simulator stops, then checks that each of them ends without the full file.
void TstStoreSimulatorConcurrency::stopDuringTransfers()
{
    TestStore store(TestStore::smallLibrary(1));
    const SampleProduct product = store->products().first();
    FileFaults faults;
    faults.bytesPerSecond = 4096;
    store->setFileFaults(product.productId, product.files.first().bundleId, faults);
    const StoreTokens tokens = store.signIn();
    std::vector<std::string> links;
    // The four tasks are made one after another on the test thread, before any download starts.
    for (int i = 0; i < 4; ++i) {
        httplib::Client client("127.0.0.1", store->port());
        const auto task = client.Post("/api/v1/file_tasks",
                                      {{"Authorization", "Bearer " + tokens.accessToken.toStdString()}},
                                      "products_id=" + product.productId.toStdString()
                                          + "&bundle_id=" + std::to_string(product.files.first().bundleId),
                                      "application/x-www-form-urlencoded");
        QVERIFY(task && task->status == 200);
        links.push_back(QUrl(message(task).value("download_url").toString()).path(QUrl::FullyEncoded).toStdString());
    }
    // The full size, against which each download is judged.
    const qint64 size = store->fileContent(product.productId, product.files.first().bundleId).size();
    std::atomic<int> incomplete{0};
    std::vector<std::thread> threads;
    for (const std::string& link : links) {
        // Each thread gets its own client and copies of its link and the size.
        threads.emplace_back([&store, &incomplete, link, size] {
            httplib::Client client("127.0.0.1", store->port());
            const auto body = client.Get(link.c_str());
            // Counts as incomplete when no response came or the body is shorter than the file.
            if (!body || qint64(body->body.size()) < size)
                ++incomplete;
        });
    }
    // Waits until the simulator has seen four download requests, so that the stop falls inside
    // running transfers.
    QVERIFY(store.waitForRequests(QStringLiteral("/downloads/"), 4));
    // The joins return only once each client's Get has returned, so the stop has to end the
    // transfers in progress.
    store->stop();
    for (std::thread& thread : threads)
        thread.join();
    QVERIFY(!store.isRunning());
    // All four downloads were cut short.
    QCOMPARE(incomplete.load(), 4);
}

QTEST_GUILESS_MAIN(TstStoreSimulatorConcurrency)
#include "tst_storesimulatorconcurrency.moc"
