#pragma once

// CollectionTestBed: the collection models as the application wires them,
// against the store simulator (link `library store storesim samplelibrary`):
// the collections model synced with the store's collections and their
// members, the library of the store's first products (their only files in
// the given states) with its sort-and-filter view, the two products
// sources, the check list over the library's selection and the filter list.
//
//     TestStore store(TestStore::smallLibrary(8));
//     QTemporaryDir dir;
//     CollectionTestBed bed(store, dir.path());
//     QVERIFY(bed.start());

#include "collection.h"
#include "collectionproductssource.h"
#include "customcollectionsmodel.h"
#include "downloadtestbed.h"
#include "itemfilesmodel.h"
#include "libraryfile.h"
#include "libraryfiltermodel.h"
#include "libraryitem.h"
#include "librarysortfiltermodel.h"
#include "managecollectionsmodel.h"
#include "onlinelibrary.h"
#include "samplecache.h"
#include "signalwait.h"
#include "teststore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>

class CollectionTestBed final
{
public:
    CollectionTestBed(TestStore& store, const QString& folder) : m_store(store), m_folder(folder) {}

    ~CollectionTestBed()
    {
        filterList.reset();
        checkList.reset();
        single.reset();
        selection.reset();
        view.reset();
        library.reset();
        collections.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bed.reset();
    }

    CollectionTestBed(const CollectionTestBed&) = delete;
    CollectionTestBed& operator=(const CollectionTestBed&) = delete;

    // False when the collections or their members did not arrive. Without
    // waitForMembers the members are the ones the list reply carries.
    bool start(const QVector<LibraryFile::Status>& states = QVector<LibraryFile::Status>(8, LibraryFile::Remote),
               bool waitForMembers = true)
    {
        bed = std::make_unique<DownloadTestBed>(m_store.simulator(), m_folder, true);
        collections = std::make_unique<CustomCollectionsModel>(ModelFormat::Text, bed->api());
        QSignalSpy reset(collections.get(), &QAbstractItemModel::modelReset);
        collections->sync();
        if (!waitForSignals(reset, 1, WaitMs))
            return false;
        if (waitForMembers) {
            for (const StoreCollection& list : m_store->collections()) {
                const Collection* listed = collections->collectionById(list.id);
                if (!listed || !waitFor([&] { return listed->productsCount() == list.items.size(); }))
                    return false;
            }
        }

        // The order the application keeps: the check list gets its source
        // before the view gets the library.
        view = std::make_unique<LibrarySortFilterModel>(collections.get());
        view->setSortRole(QByteArray()); // the library's order
        selection = std::make_unique<CollectionOnlineLibraryProductsSource>(view.get());
        single = std::make_unique<CollectionSingleProductSource>();
        checkList = std::make_unique<ManageCollectionsModel>(collections.get());
        checkList->setProductsSource(selection.get());
        filterList = std::make_unique<LibraryFilterModel>(collections.get());

        library = std::make_unique<OnlineLibrary>(ModelFormat::Text);
        bed->context().setOnlineLibrary(library.get());
        QJsonArray products;
        for (int i = 0; i < states.size(); ++i)
            products.append(productRecord(productId(i), i, states.at(i)));
        QFile file(library->libraryFilePath());
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(SampleCache::encode(products, false));
        file.close();
        library->load();
        view->setSourceModel(library.get());
        filterList->setOnlineLibrary(library.get());
        return library->rowCount() == states.size();
    }

    QString productId(int index) const { return m_store->products().at(index).productId; }

    void select(int index, bool selected = true)
    {
        library->setData(library->index(index), selected, OnlineLibrary::SelectedForSyncRole);
    }

    // The product's only file takes the state, announced as a change of its row.
    void setFileStatus(int index, LibraryFile::Status status)
    {
        LibraryItem* product = library->libraryItem(index);
        product->filesModel()->libraryFile(0)->setStatus(status);
        // As a reply of the store's title information announces the product's row.
        product->onTitleInfoReceived(false, QJsonValue());
    }

    Collection* collection(const QString& name) const
    {
        for (int row = 0; row < collections->rowCount(); ++row) {
            if (collections->collectionAt(row)->name() == name)
                return collections->collectionAt(row);
        }
        return nullptr;
    }

    static constexpr int WaitMs = 10000;

    std::unique_ptr<DownloadTestBed> bed;
    std::unique_ptr<CustomCollectionsModel> collections;
    std::unique_ptr<OnlineLibrary> library;
    std::unique_ptr<LibrarySortFilterModel> view;
    std::unique_ptr<CollectionOnlineLibraryProductsSource> selection;
    std::unique_ptr<CollectionSingleProductSource> single;
    std::unique_ptr<ManageCollectionsModel> checkList;
    std::unique_ptr<LibraryFilterModel> filterList;

private:
    static QJsonObject productRecord(const QString& id, int index, LibraryFile::Status status)
    {
        QJsonObject file{{"serverFileName", QStringLiteral("file%1.pdf").arg(index)}, {"totalSize", 100.0}};
        if (status != LibraryFile::Remote)
            file.insert("status", int(status));
        return QJsonObject{{"productId", id},
                           {"title", QStringLiteral("Title %1").arg(index)},
                           {"publisher", "Pub"},
                           {"ruleSystem", "Fate"},
                           {"datePurchased", QStringLiteral("2024-01-%1 00:00:00").arg(10 + index)},
                           {"files", QJsonArray{file}}};
    }

    template<typename Condition>
    static bool waitFor(Condition&& condition)
    {
        const QDeadlineTimer deadline(WaitMs);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(5);
        }
        return true;
    }

    TestStore& m_store;
    QString m_folder;
};
