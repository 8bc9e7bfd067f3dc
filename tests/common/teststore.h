#pragma once

// TestStore: the store simulator (tools/storesim), started in-process on
// 127.0.0.1 for one test, with the client's store addresses pointed at it.
// Link the test with `storesim`.
//
//     TestStore store;                               // the sample library of 40 products
//     TestStore store(TestStore::smallLibrary(6));   // or a small one, without large files
//     QVERIFY(store.isRunning());
//     const StoreTokens tokens = store.signIn();     // the demo account's tokens, no client sign-in
//     store->failNextRequest(401, ReplyFault::Body::Json, "/api/v1/products");
//     QVERIFY(store.waitForRequests("/api/v1/token"));
//     QCOMPARE(store->requests("/api/v1/token").first().header("Authorization"), ...);
//
// While it lives, TAMARINDHALL_SITE_URL, TAMARINDHALL_API_URL and
// TAMARINDHALL_UPDATE_URL name the simulator (the client reads them at each
// request); the destructor stops the simulator and restores them. The
// simulator's full interface (accounts, token expiry, library, file and reply
// faults, collections, the request log) is reached through `->`.

#include "storesimulator.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QTest>

class TestStore final
{
public:
    explicit TestStore(const SampleLibrary::Options& library = SampleLibrary::Options()) : m_store(library)
    {
        if (!m_store.start())
            return;
        const QByteArray site = m_store.baseUrl().toEncoded();
        setEnvironment("TAMARINDHALL_SITE_URL", site);
        setEnvironment("TAMARINDHALL_API_URL", site);
        setEnvironment("TAMARINDHALL_UPDATE_URL", m_store.updateInformationUrl().toEncoded());
    }

    ~TestStore()
    {
        m_store.stop();
        for (const Saved& saved : m_saved) {
            if (saved.wasSet)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }

    TestStore(const TestStore&) = delete;
    TestStore& operator=(const TestStore&) = delete;

    StoreSimulator* operator->() { return &m_store; }
    StoreSimulator& simulator() { return m_store; }
    bool isRunning() const { return m_store.isRunning(); }
    QUrl baseUrl() const { return m_store.baseUrl(); }

    // A library of a few products without files of tens of megabytes: quick
    // to list (every checksum is computed from the content).
    static SampleLibrary::Options smallLibrary(int products = 6)
    {
        SampleLibrary::Options options;
        options.productCount = products;
        options.largeFiles = false;
        return options;
    }

    // The demo account's tokens, as its token request would hand them out.
    StoreTokens signIn() { return m_store.issueTokens(m_store.demoAccount().applicationKey); }

    // Runs the event loop until at least `count` requests whose path starts
    // with the prefix are in the log.
    bool waitForRequests(const QString& pathPrefix, int count = 1, int timeoutMs = 10000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (m_store.requests(pathPrefix).size() < count) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(5);
        }
        return true;
    }

private:
    struct Saved
    {
        const char* name;
        bool wasSet;
        QByteArray value;
    };

    void setEnvironment(const char* name, const QByteArray& value)
    {
        m_saved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv(name, value);
    }

    StoreSimulator m_store;
    QList<Saved> m_saved;
};
