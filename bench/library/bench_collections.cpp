// What the collections cost the client in a large library: opening the
// library's filter box (the filter list counts the library and every row is
// read, as the box's rows read them) and checking a collection for a large
// selection in the collection button's list (the check list sends one add
// request per product, and every reply refreshes the row, read again as an
// open list reads it, until the last reply is in).
//
//     bench_collections [--products N] [--collections N] [--selected N] [--runs N] [--list-closed]
//
// Defaults: 20,000 products, 50 collections holding 400 products each, 1,000
// selected products. The figures are CPU time of the GUI thread, where the
// client's models run and its requests are made and judged; the store
// client's network thread (Qt's own work for each request and reply) and the
// store simulator, which lives, logs and serves on threads of its own, are
// not counted: the wall time of the check judges them. Each figure is the
// median of the runs (3 by default). The check is measured with the
// collection button's list open (every row it is told about is read again),
// or with --list-closed without it; its wall time, from the click to the
// last reply handled, is judged too.

#include "benchfigures.h"
#include "benchgoals.h"
#include "collection.h"
#include "collectionproductssource.h"
#include "customcollectionsmodel.h"
#include "libraryfiltermodel.h"
#include "librarysortfiltermodel.h"
#include "managecollectionsmodel.h"
#include "memorycredentialstore.h"
#include "onlinelibrary.h"
#include "remoteapi.h"
#include "samplecache.h"
#include "storesimulator.h"
#include "testapplicationcontext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <ctime>
#include <memory>
#include <vector>

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void discardMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

// A figure's name, padded so that the figures stand in one column.
QString label(const QString& name)
{
    return name.leftJustified(50);
}

// Runs the event loop until the condition holds; false after the timeout.
// It sleeps while no event comes, so that waiting costs no CPU time.
template<typename Condition>
bool waitFor(Condition&& condition, int timeoutMs)
{
    QTimer wakeUp;
    wakeUp.start(100);
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The store simulator made, started, stopped and deleted on a thread of its
// own. Its request log is announced by a timer of the thread that owns it:
// on the GUI thread that work would count as the client's.
class StoreOnItsThread final
{
public:
    explicit StoreOnItsThread(const SampleLibrary::Options& options)
    {
        m_thread.start();
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        run([&] {
            m_store = std::make_unique<StoreSimulator>(options);
            m_started = m_store->start();
        });
    }

    ~StoreOnItsThread()
    {
        run([&] { m_store.reset(); });
        m_context->deleteLater(); // on its thread, as that thread ends
        m_thread.quit();
        m_thread.wait();
    }

    StoreOnItsThread(const StoreOnItsThread&) = delete;
    StoreOnItsThread& operator=(const StoreOnItsThread&) = delete;

    bool started() const { return m_started; }
    // Every member but start() and stop() may be called from any thread.
    StoreSimulator& operator*() { return *m_store; }
    StoreSimulator* operator->() { return m_store.get(); }

private:
    template<typename Function>
    void run(Function&& function)
    {
        QMetaObject::invokeMethod(m_context, std::forward<Function>(function), Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    QObject* m_context = nullptr;
    std::unique_ptr<StoreSimulator> m_store;
    bool m_started = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    QCoreApplication::setApplicationName(QStringLiteral("TamarindhallBench"));
    const QStringList arguments = app.arguments();
    const int productCount = argument(arguments, QStringLiteral("--products"), 20000);
    const int collectionCount = argument(arguments, QStringLiteral("--collections"), 50);
    const int selectedCount = qMin(argument(arguments, QStringLiteral("--selected"), 1000), productCount / 2);
    const int runs = qMax(1, argument(arguments, QStringLiteral("--runs"), 3));
    const int membersPerCollection = productCount / collectionCount;
    const bool listClosed = arguments.contains(QStringLiteral("--list-closed"));

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    qInstallMessageHandler(discardMessages);

    // The store and the library share their products.
    const SampleLibrary::Options options = SampleCache::options(productCount);
    StoreOnItsThread storeThread(options);
    if (!storeThread.started()) {
        out() << "The store simulator did not start" << Qt::endl;
        return 1;
    }
    StoreSimulator& store = *storeThread;
    qputenv("TAMARINDHALL_SITE_URL", store.baseUrl().toEncoded());
    qputenv("TAMARINDHALL_API_URL", store.baseUrl().toEncoded());

    TestApplicationContext context(dir.path());
    const StoreAccount account = store.demoAccount();
    const StoreTokens tokens = store.issueTokens(account.applicationKey);
    RemoteAPI api(context.networkAccessManager(),
                  std::make_unique<MemoryCredentialStore>(
                      QHash<QString, QString>{{RemoteAPI::appKeyEntry, account.applicationKey},
                                              {RemoteAPI::accessTokenEntry, tokens.accessToken},
                                              {RemoteAPI::jwtEntry, tokens.jwt}}));
    context.setRemoteAPI(&api);

    // The cache's queued files take their states without downloading: no
    // transfer competes with the collections for the GUI thread.
    context.dropDownloadManager();
    OnlineLibrary library(ModelFormat::Binary);
    context.setOnlineLibrary(&library);
    {
        QFile cache(library.libraryFilePath());
        if (!cache.open(QIODevice::WriteOnly))
            return 1;
        cache.write(SampleCache::encode(SampleCache::products(productCount, dir.filePath("Library"), 7), true));
    }
    library.load();
    const QVector<SampleProduct> products = store.products();
    if (library.rowCount() != productCount || products.size() != productCount) {
        out() << "The library did not load" << Qt::endl;
        return 1;
    }

    // The collections as the store lists them. The checked one is the
    // store's own first list, so that its additions are real; the others
    // hold their members as listed. The member lists asked at the sync
    // answer empty and add nothing.
    const QString checkedId = store.collections().first().id;
    QJsonArray lists;
    for (int c = 0; c < collectionCount; ++c) {
        QJsonArray members;
        for (int m = 0; m < membersPerCollection && c != 0; ++m) {
            const int index = (c * membersPerCollection + m) % productCount;
            members.append(QJsonObject{{"productId", products.at(index).productId},
                                       {"productListItemId", QString::number(500000 + c * 100000 + m)}});
        }
        lists.append(QJsonObject{{"productListId", c == 0 ? checkedId : QString::number(900000 + c)},
                                 {"name", QStringLiteral("Collection %1").arg(c, 2, 10, QLatin1Char('0'))},
                                 {"itemCount", members}});
    }
    store.setListedCollections(lists);
    store.setListedCollectionItems(QJsonArray());

    CustomCollectionsModel collections(ModelFormat::Binary, &api);
    LibrarySortFilterModel view(&collections);
    CollectionOnlineLibraryProductsSource selection(&view);
    ManageCollectionsModel checkList(&collections);
    checkList.setProductsSource(&selection);
    LibraryFilterModel filterList(&collections);
    view.setSourceModel(&library);
    filterList.setOnlineLibrary(&library);
    collections.sync();
    if (!waitFor([&] { return collections.rowCount() == collectionCount; }, 60000)) {
        out() << "The collections did not arrive" << Qt::endl;
        return 1;
    }
    // The member lists the collections asked for.
    waitFor([&] { return store.requests(QStringLiteral("/api/vBeta/product_list_items")).size() >= collectionCount; },
            60000);
    QCoreApplication::processEvents();

    // While it is open, the collection button's list reads every row it is
    // told about.
    qint64 reads = 0;
    bool listOpen = false;
    QObject::connect(&checkList, &QAbstractItemModel::dataChanged, [&](const QModelIndex& first, const QModelIndex& last) {
        if (!listOpen)
            return;
        for (int row = first.row(); row <= last.row(); ++row) {
            const QModelIndex at = checkList.index(row, 0);
            reads += at.data(ManageCollectionsModel::SelectionStateRole).toInt();
            reads += at.data(ManageCollectionsModel::HasNetworkIOStateRole).toBool() ? 1 : 0;
            reads += at.data(CustomCollectionsModel::ModelDataRole).toString().size();
        }
    });

    std::vector<double> openFilter;
    std::vector<double> selectTurn;
    std::vector<double> clickCpu;
    std::vector<double> checkCpu;
    std::vector<double> checkWall;
    bool checked = true;
    for (int run = 0; run < runs; ++run) {
        // Opening the filter box: the counts of the fixed rows, then every
        // row's text, type and count.
        double start = threadCpuMs();
        filterList.updateFromOnlineLibrary(true);
        for (int row = 0; row < filterList.rowCount(); ++row) {
            const QModelIndex at = filterList.index(row, 0);
            reads += at.data(Qt::DisplayRole).toString().size();
            reads += at.data(LibraryFilterModel::FilterTypeRole).toInt();
            reads += at.data(LibraryFilterModel::ProductsCountRole).toInt();
        }
        openFilter.push_back(threadCpuMs() - start);

        // The selection: one turn of the event loop for the clicks on the
        // products (the filter list then counts once).
        const int first = productCount / 2 + run * selectedCount % (productCount / 2);
        start = threadCpuMs();
        for (int i = 0; i < selectedCount; ++i)
            library.setData(library.index((first + i) % productCount), true, OnlineLibrary::SelectedForSyncRole);
        QCoreApplication::processEvents();
        selectTurn.push_back(threadCpuMs() - start);
        if (selection.productIds().size() != selectedCount) {
            out() << "The selection source holds " << selection.productIds().size() << " products" << Qt::endl;
            return 1;
        }

        // The tick on the checked collection's row, then its replies.
        Collection* target = collections.collectionById(checkedId);
        const int before = target->productsCount();
        int row = 0;
        while (checkList.collectionAt(checkList.index(row, 0)) != target)
            ++row;
        listOpen = !listClosed;
        QElapsedTimer wall;
        wall.start();
        start = threadCpuMs();
        checkList.setData(checkList.index(row, 0), true, ManageCollectionsModel::ToggleStateRole);
        clickCpu.push_back(threadCpuMs() - start);
        checked = waitFor([&] { return target->productsCount() == before + selectedCount; }, 120000)
                  && !checkList.hasNetworkIOState(checkList.index(row, 0)) && checked;
        checkCpu.push_back(threadCpuMs() - start);
        checkWall.push_back(double(wall.nsecsElapsed()) / 1e6);
        listOpen = false;

        library.deselectAll();
        QCoreApplication::processEvents();
    }

    const double open = median(openFilter);
    const double click = median(clickCpu);
    const double check = median(checkCpu);
    BenchGoals goals;
    out() << QStringLiteral("%1 products, %2 collections of %3 products, %4 selected; median of %5 runs (GUI thread CPU)")
                 .arg(productCount)
                 .arg(collectionCount)
                 .arg(membersPerCollection)
                 .arg(selectedCount)
                 .arg(runs)
          << Qt::endl;
    out() << (label(QStringLiteral("open the filter box (count, read rows)"))
              + QStringLiteral("%1 ms (goal < 100 ms) %2"))
                 .arg(open, 8, 'f', 1)
                 .arg(goals.judge(QStringLiteral("filter box under 100 ms"), open < 100))
          << Qt::endl;
    out() << (label(QStringLiteral("select the products (one turn)")) + QStringLiteral("%1 ms"))
                 .arg(median(selectTurn), 8, 'f', 1)
          << Qt::endl;
    const QString list = listClosed ? QStringLiteral("list closed") : QStringLiteral("list open");
    const double wall = median(checkWall);
    out() << (label(QStringLiteral("check a collection: the click")) + QStringLiteral("%1 ms")).arg(click, 8, 'f', 1)
          << Qt::endl;
    out() << (label(QStringLiteral("check a collection (%1): click and replies").arg(list))
                  + QStringLiteral("%1 ms (goal < 100 ms) %2"))
                 .arg(check, 8, 'f', 1)
                 .arg(goals.judge(QStringLiteral("checking under 100 ms (%1)").arg(list), checked && check < 100))
          << Qt::endl;
    // Most of it is the store's turn: a thousand requests over six
    // connections. A second and a half still catches requests that wait for
    // one another or for the store's delayed acknowledgements.
    out() << (label(QStringLiteral("check a collection: wall, click to last reply"))
              + QStringLiteral("%1 ms (goal < 1500 ms) %2"))
                 .arg(wall, 8, 'f', 0)
                 .arg(goals.judge(QStringLiteral("checking wall time under 1.5 s"), checked && wall < 1500))
          << Qt::endl;
    if (!checked)
        out() << "The additions did not all arrive" << Qt::endl;
    out() << "(" << reads << " values read)" << Qt::endl;
    return goals.finish(out());
}
