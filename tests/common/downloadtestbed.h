#pragma once

// DownloadTestBed: what a download test needs around the store simulator:
// the application context (settings whose library folder lies in the given
// temporary folder, the download manager, the network), a store client
// signed in with the demo account's stored login (memory credentials, no
// keyring), and products made from the simulator's sample library the way a
// title-information reply makes them. Link `library store storesim`.
//
//     TestStore store(TestStore::smallLibrary());
//     QTemporaryDir dir;
//     DownloadTestBed bed(store.simulator(), dir.path());
//     LibraryFile* file = bed.file(bed.addProduct(0));
//     bed.manager()->addFileInState(file, LibraryFile::Queued);
//     QVERIFY(bed.waitForStatus(file, LibraryFile::Downloaded));

#include "downloader.h"
#include "filemd5.h"
#include "downloadmanager.h"
#include "itemfilesmodel.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "memorycredentialstore.h"
#include "remoteapi.h"
#include "samplelibrary.h"
#include "storesimulator.h"
#include "testapplicationcontext.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class DownloadTestBed final
{
public:
    DownloadTestBed(StoreSimulator& store, const QString& folder, bool signedIn = true)
        : m_store(store), m_context(std::make_unique<TestApplicationContext>(folder))
    {
        QHash<QString, QString> entries;
        if (signedIn) {
            const StoreAccount account = store.demoAccount();
            const StoreTokens tokens = store.issueTokens(account.applicationKey);
            entries = {{RemoteAPI::appKeyEntry, account.applicationKey},
                       {RemoteAPI::accessTokenEntry, tokens.accessToken},
                       {RemoteAPI::jwtEntry, tokens.jwt}};
        }
        m_api = std::make_unique<RemoteAPI>(m_context->networkAccessManager(),
                                            std::make_unique<MemoryCredentialStore>(entries));
        m_context->setRemoteAPI(m_api.get());
    }

    ~DownloadTestBed()
    {
        // Products (and their files and downloaders) go before the manager.
        m_items.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_context->setRemoteAPI(nullptr);
        m_api.reset();
        m_context.reset();
    }

    DownloadTestBed(const DownloadTestBed&) = delete;
    DownloadTestBed& operator=(const DownloadTestBed&) = delete;

    TestApplicationContext& context() { return *m_context; }
    DownloadManager* manager() const { return m_context->downloadManager(); }
    RemoteAPI* api() const { return m_api.get(); }
    Settings* settings() const { return m_context->settings(); }

    // The product as the store lists it now; `edit` may change the reply
    // (its "files", "date_purchased") before the product takes it.
    LibraryItem* addProduct(int index, const std::function<void(QJsonObject&)>& edit = {})
    {
        // Made once: a library of thousands of products takes a while.
        if (!m_sample)
            m_sample = std::make_unique<SampleLibrary>(m_store.libraryOptions());
        QJsonObject reply = m_sample->productJson(index, m_store.baseUrl().toString());
        if (edit)
            edit(reply);
        auto item = std::make_unique<LibraryItem>();
        item->setProductId(reply.value(QStringLiteral("products_id")).toString());
        item->setTitle(decodeHtmlEntities(reply.value(QStringLiteral("products_name")).toString()));
        item->setDatePurchased(reply.value(QStringLiteral("date_purchased")).toString());
        item->onTitleInfoReceived(true, reply);
        m_items.push_back(std::move(item));
        return m_items.back().get();
    }

    // Destroys the product and its files, as a refresh that no longer lists it does.
    void removeProduct(LibraryItem* item)
    {
        m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                     [item](const std::unique_ptr<LibraryItem>& held) { return held.get() == item; }),
                      m_items.end());
    }

    static LibraryFile* file(LibraryItem* item, int index = 0) { return item->filesModel()->libraryFile(index); }

    SampleProduct product(const LibraryItem* item) const { return m_store.product(item->productId()); }
    SampleFile sampleFile(const LibraryFile* file) const
    {
        const SampleProduct p = m_store.product(file->libraryItem()->productId());
        const int index = p.indexOfBundle(file->bundleId());
        return index < 0 ? SampleFile() : p.files.at(index);
    }
    QByteArray content(const LibraryFile* file) const
    {
        return m_store.fileContent(file->libraryItem()->productId(), file->bundleId());
    }
    QString checksum(const LibraryFile* file) const
    {
        return m_store.fileChecksum(file->libraryItem()->productId(), file->bundleId());
    }

    static QString md5Of(const QString& path) { return md5OfFile(path); }

    // Runs the event loop until the condition holds.
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(2);
        }
        return true;
    }
    static bool waitForStatus(const LibraryFile* file, LibraryFile::Status status, int timeoutMs = 20000)
    {
        return waitFor([file, status] { return file->status() == status; }, timeoutMs);
    }

private:
    StoreSimulator& m_store;
    std::unique_ptr<TestApplicationContext> m_context;
    std::unique_ptr<RemoteAPI> m_api;
    std::unique_ptr<SampleLibrary> m_sample;
    std::vector<std::unique_ptr<LibraryItem>> m_items;
};
