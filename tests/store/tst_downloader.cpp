/*
 * Runs the file downloader against a store simulator that TestStore starts, through a
 * DownloadTestBed that holds the download manager and its settings. init gives each test function
 * a new temporary folder, store and bed, and replaces the downloader's poll interval and clock;
 * cleanup removes them in reverse order and puts the defaults back. A test queues a file, waits
 * until it is Downloaded or DownloadError, then checks its status and error message, the failures
 * m_failures caught, the bytes on disk and the store's request log. downloadCutShort leaves a
 * partial file for the resume tests, and sentTransfers keeps the HTTP layer's repeat of that cut
 * request out of the counts.
 */
#include "downloadtestbed.h"
#include "messagecapture.h"
#include "teststore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QTranslator>

#include <algorithm>
#include <memory>

#include <unistd.h>

namespace {

using Status = LibraryFile::Status;

// The file-task polls in the request log and the ids of the tasks they asked about.
QList<StoreRequest> polls(StoreSimulator& store)
{
    QList<StoreRequest> result;
    // The trailing slash keeps this to addresses that name a task; the link requests to the bare
    // collection address are counted by linkRequests instead.
    for (const StoreRequest& request : store.requests(QStringLiteral("/api/v1/file_tasks/")))
        result.append(request);
    return result;
}

QSet<QString> polledTasks(StoreSimulator& store)
{
    QSet<QString> ids;
    // The task id is the last path segment, so "/api/v1/file_tasks/17" gives "17"; the set holds
    // each task once, however often it was polled.
    for (const StoreRequest& request : polls(store))
        ids.insert(request.path.section(QLatin1Char('/'), -1));
    return ids;
}

int linkRequests(StoreSimulator& store)
{
    int count = 0;
    // The prefix also matches every poll address, so only the POSTs count as link requests.
    for (const StoreRequest& request : store.requests(QStringLiteral("/api/v1/file_tasks")))
        count += request.method == "POST" ? 1 : 0;
    return count;
}

QList<StoreRequest> transfers(StoreSimulator& store)
{
    return store.requests(QStringLiteral("/downloads/"));
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, so a content comparison fails instead of the
    // helper ending the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isFinal(const LibraryFile* file)
{
    // The two states in which a download has ended; finish() waits for either of them.
    return file->status() == LibraryFile::Downloaded || file->status() == LibraryFile::DownloadError;
}

} // namespace

// Lets FileFaults be a column type of the data-driven rows, as in completeDownload_data.
Q_DECLARE_METATYPE(FileFaults)

// The file downloader against the store simulator: link requests and polls,
// transfers with resume, status and checksum checks, pause and cancel.
class tst_Downloader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void completeDownload_data();
    void completeDownload();
    void pollLimitEndsInError();
    void interruptedTransferResumes_data();
    void interruptedTransferResumes();
    void hostileNamesStillDownload_data();
    void hostileNamesStillDownload();
    void refusedEarlierLinkIsAskedForAgainOnce_data();
    void refusedEarlierLinkIsAskedForAgainOnce();
    void removedFolderEndsTheDownloadAtOnce_data();
    void removedFolderEndsTheDownloadAtOnce();
    void linkAgeCountsFromItsArrival_data();
    void linkAgeCountsFromItsArrival();
    void refusedReplyWritesNothing_data();
    void refusedReplyWritesNothing();
    void refusalIsSaidInTheUsersLanguage_data();
    void refusalIsSaidInTheUsersLanguage();
    void misplacedRangeIsRefused();
    void fileCompleteOnDiskIsChecked_data();
    void fileCompleteOnDiskIsChecked();
    void checksumMismatchStartsOverOnRetry_data();
    void checksumMismatchStartsOverOnRetry();
    void emptyChecksumListIsAnError();
    void pauseOrCancelStopsTheChain_data();
    void pauseOrCancelStopsTheChain();
    void unsafeLinkIsRefused_data();
    void unsafeLinkIsRefused();
    void localFileFailures_data();
    void localFileFailures();

private:
    // Adds product number product to the bed after edit has had its say on the product's JSON, and
    // returns the file that DownloadTestBed::file takes from it.
    LibraryFile* addFile(int product = 0, const std::function<void(QJsonObject&)>& edit = {});
    // Putting the file into Queued through the manager starts its download; the tests also use it
    // as the user's retry.
    void queue(LibraryFile* file) { m_bed->manager()->addFileInState(file, LibraryFile::Queued); }
    // False when waitFor gives up before the file reaches a final state, so callers wrap it in
    // QVERIFY.
    bool finish(LibraryFile* file) { return DownloadTestBed::waitFor([file] { return isFinal(file); }); }
    // Queues the file again on a clean request log: the download starts over
    // (one transfer, no Range) and leaves the file's content at the path.
    void retryStartsOverAndSucceeds(LibraryFile* file, const QString& path);
    // Queues the file with its first transfer dropped after 20,000 bytes and
    // waits until that download has ended.
    bool downloadCutShort(LibraryFile* file);
    // The transfers in the request log that the downloader asked for. After a
    // cut, Qt's HTTP layer may send the cut request once more on its own, with
    // no Range, and at any time: the download has failed by then and nothing
    // reads that reply, but the request reaches the store, after a test has
    // cleared the log or armed a fault. It is left out here, and faults meant
    // for a resume ask for its Range.
    QList<StoreRequest> sentTransfers() const;
    // Sends that repeat now, as late as it can come, and waits for its end.
    bool repeatCutRequest();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<DownloadTestBed> m_bed;
    // Records each downloadFailedForItem: argument 0 is the item and argument 1 the message, as
    // read at 676 and 1186.
    std::unique_ptr<QSignalSpy> m_failures;
    // The clock handed to Downloader reads m_clockBase plus m_clockOffset seconds, so a test ages
    // a link by setting the offset, with no waiting.
    QDateTime m_clockBase;
    qint64 m_clockOffset = 0;
    // Also what sentTransfers compares against; it stays empty in tests that cut nothing, and then
    // no transfer is left out.
    QString m_cutAddress; // the path of the transfer downloadCutShort() cut
};

void tst_Downloader::initTestCase()
{
    // The expected messages are the English texts, so a failure here would make every message
    // comparison meaningless.
    QVERIFY(installEnglishTexts());
    // Registered so that m_failures can keep the item argument and value<LibraryItem*>() can read
    // it back at 1186.
    qRegisterMetaType<LibraryItem*>();
}

void tst_Downloader::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_store = std::make_unique<TestStore>(TestStore::smallLibrary(6));
    QVERIFY(m_store->isRunning());
    m_bed = std::make_unique<DownloadTestBed>(m_store->simulator(), m_dir->path());
    // Made after the bed, since it watches the manager the bed owns.
    m_failures = std::make_unique<QSignalSpy>(m_bed->manager(), &DownloadManager::downloadFailedForItem);
    // Polls a hundred times faster than the product; the clock stands still
    // unless a test moves it.
    Downloader::setPollInterval(10);
    m_clockBase = QDateTime::currentDateTime();
    m_clockOffset = 0;
    m_cutAddress.clear();
    // The base is taken once, so time stands still between steps unless m_clockOffset changes.
    Downloader::setClock([this] { return m_clockBase.addSecs(m_clockOffset); });
}

void tst_Downloader::cleanup()
{
    // The spy goes first, since its manager belongs to the bed; the bed then goes before the store
    // it talks to and the folder it writes in.
    m_failures.reset();
    m_bed.reset();
    m_store.reset();
    m_dir.reset();
    // These three are static and outlive the test function: a test that changed the interval or
    // limit would otherwise leak its value into the next, and the clock lambda captures this.
    Downloader::setPollInterval(Downloader::defaultPollInterval);
    Downloader::setPollLimit(Downloader::defaultPollLimit);
    Downloader::setClock(nullptr);
}

bool tst_Downloader::downloadCutShort(LibraryFile* file)
{
    FileFaults cut;
    // 20,000 bytes and then the connection is dropped, for one transfer only, so the retry meets
    // an unfaulted store.
    cut.dropAfterBytes = 20000;
    cut.transfers = 1;
    m_store->simulator().setFileFaults(file->libraryItem()->productId(), file->bundleId(), cut);
    queue(file);
    // A wait that times out makes the caller's QVERIFY fail rather than reading the log of an
    // unfinished download.
    if (!finish(file))
        return false;
    const QList<StoreRequest> sent = transfers(m_store->simulator());
    if (sent.isEmpty())
        return false;
    // The last transfer is the one that was cut, since it was the only one this download made.
    m_cutAddress = sent.last().path;
    return true;
}

bool tst_Downloader::repeatCutRequest()
{
    // With no cut in this test there is nothing to repeat, and the caller's QVERIFY fails.
    if (m_cutAddress.isEmpty())
        return false;
    QUrl address = m_store->simulator().baseUrl();
    address.setPath(m_cutAddress);
    // A separate manager, so the downloader's connections and replies are untouched; the reply is
    // deleted when this returns.
    QNetworkAccessManager network;
    // A plain GET with no Range header, which is how sentTransfers recognises the repeat.
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(address)));
    return DownloadTestBed::waitFor([&reply] { return reply->isFinished(); });
}

QList<StoreRequest> tst_Downloader::sentTransfers() const
{
    QList<StoreRequest> sent = transfers(m_store->simulator());
    sent.erase(std::remove_if(sent.begin(), sent.end(),
                              [this](const StoreRequest& request) {
                                  // Only a request to the cut address without a Range is dropped;
                                  // a real resume to that address carries a Range and stays
                                  // counted.
                                  return !m_cutAddress.isEmpty() && request.path == m_cutAddress
                                         && !request.hasHeader("Range");
                              }),
               sent.end());
    return sent;
}

void tst_Downloader::retryStartsOverAndSucceeds(LibraryFile* file, const QString& path)
{
    StoreSimulator& store = m_store->simulator();
    // From here the log holds only the retry's requests, so exactly one transfer means no extra
    // attempt was made.
    store.clearRequestLog();
    queue(file);
    QVERIFY(finish(file));
    QCOMPARE(file->status(), LibraryFile::Downloaded);
    const QList<StoreRequest> sent = sentTransfers();
    QCOMPARE(sent.size(), 1);
    // No Range: the retry took nothing from the earlier partial file.
    QVERIFY(!sent.first().hasHeader("Range"));
    QCOMPARE(readAll(path), m_bed->content(file));
}

LibraryFile* tst_Downloader::addFile(int product, const std::function<void(QJsonObject&)>& edit)
{
    return DownloadTestBed::file(m_bed->addProduct(product, edit));
}

void tst_Downloader::completeDownload_data()
{
    QTest::addColumn<FileFaults>("faults");
    QTest::addColumn<int>("polls");
    QTest::addColumn<bool>("taskIdAsNumber");

    FileFaults faults;
    // The polls column is the number of polls expected: with the link ready at once none is made.
    QTest::newRow("link ready at once") << faults << 0 << false;
    faults.pollsBeforeComplete = 3;
    // The fourth poll gets "Complete".
    QTest::newRow("link ready after three polls") << faults << 4 << false;
    // faults still asks for three polls before completion, so four polls are expected here too.
    QTest::newRow("file task id sent as a number") << faults << 4 << true;
    faults.linkOnlyWhenComplete = true;
    // Added to the three polls before completion, so the address appears only in the fourth reply.
    QTest::newRow("address only in the poll that completes") << faults << 4 << false;
    faults = FileFaults();
    faults.noContentLength = true;
    // The transfer has no Content-Length, and the file must still end complete and checked.
    QTest::newRow("reply without a total size") << faults << 0 << false;
    faults = FileFaults();
    faults.pollsBeforeComplete = 1;
    faults.linkQuery = QStringLiteral("signature=S3CR3T-T0KEN&expires=99");
    // One poll before completion gives two polls; the query carries a token that must never reach
    // the log.
    QTest::newRow("signed link") << faults << 2 << false;
}

void tst_Downloader::completeDownload()
{
    QFETCH(FileFaults, faults);
    QFETCH(int, polls);
    QFETCH(bool, taskIdAsNumber);

    // Applies to every reply of this test's store, which init makes anew, so nothing has to be
    // reset.
    m_store->simulator().setIdsAsNumbers(taskIdAsNumber);
    LibraryFile* file = addFile();
    m_store->simulator().setFileFaults(file->libraryItem()->productId(), file->bundleId(), faults);
    // Made before queueing, so a count of 1 means the signal came once for this single download.
    QSignalSpy finished(m_bed->manager(), &DownloadManager::allDownloadsFinished);
    MessageCapture log;

    queue(file);
    QVERIFY(finish(file));

    QCOMPARE(file->status(), LibraryFile::Downloaded);
    QCOMPARE(m_failures->count(), 0);
    QCOMPARE(finished.count(), 1);
    const QString path = file->fullLocalFileName();
    QCOMPARE(DownloadTestBed::md5Of(path), m_bed->checksum(file));
    // The file on disk has exactly the sample's size, so nothing was appended or cut off.
    QCOMPARE(QFileInfo(path).size(), m_bed->sampleFile(file).targetSize);
    QCOMPARE(file->localFileHash(), m_bed->checksum(file));
    // Progress is 1.0 exactly once the file is done.
    QCOMPARE(file->downloadProgressValue(), 1.0);
    // The store's time from the link reply, read as its first 19 characters.
    const QString storeTime = SampleLibrary::storeDateTime(m_bed->sampleFile(file).lastModified);
    QCOMPARE(file->lastModified(), QDateTime::fromString(storeTime.left(19), QStringLiteral("yyyy-MM-ddThh:mm:ss")));

    StoreSimulator& store = m_store->simulator();
    // One link request, then as many polls as the row asks for and one transfer from byte 0.
    QCOMPARE(linkRequests(store), 1);
    QCOMPARE(::polls(store).size(), polls);
    QCOMPARE(transfers(store).size(), 1);
    QVERIFY(!transfers(store).first().hasHeader("Range"));
    QVERIFY(log.contains(QStringLiteral("File's hash matches")));
    // A signed link's token never reaches the log.
    QVERIFY(!log.contains(QStringLiteral("S3CR3T")));
}

void tst_Downloader::pollLimitEndsInError()
{
    // One millisecond per poll, so the hundred polls pass quickly.
    Downloader::setPollInterval(1);
    LibraryFile* file = addFile();
    FileFaults faults;
    // With -1 the task is not reported complete before the poll limit runs out.
    faults.pollsBeforeComplete = -1;
    m_store->simulator().setFileFaults(file->libraryItem()->productId(), file->bundleId(), faults);

    queue(file);
    QVERIFY(finish(file));

    QCOMPARE(file->status(), LibraryFile::DownloadError);
    QCOMPARE(file->errorMessage(), QStringLiteral("Failed to get download URL for ") + file->serverFileName());
    QCOMPARE(m_failures->count(), 1);
    // The signal carries the same message the file shows.
    QCOMPARE(m_failures->first().at(1).toString(), file->errorMessage());
    // A hundred polls follow the link request, and not one more.
    QCOMPARE(polls(m_store->simulator()).size(), Downloader::defaultPollLimit);
    QCOMPARE(linkRequests(m_store->simulator()), 1);
    // With no link, no transfer reaches the store.
    QCOMPARE(transfers(m_store->simulator()).size(), 0);
}

void tst_Downloader::interruptedTransferResumes_data()
{
    QTest::addColumn<QString>("situation");
    // The link arrived at second 0 of the clock, so this is the offset at the retry.
    QTest::addColumn<qint64>("linkAge");      // seconds since the link request at the retry
    QTest::addColumn<int>("linkRequests");    // in all
    QTest::addColumn<bool>("resumed");        // the retry asks for the rest only

    // 7199 and 7200 seconds bracket the limit: a link younger than 7200 s is reused, one of 7200 s
    // is replaced before the resume.
    QTest::newRow("link of 7199 s reused") << "" << qint64(7199) << 1 << true;
    QTest::newRow("link of 7200 s replaced first") << "" << qint64(7200) << 2 << true;
    // With the partial file gone or shorter than recorded, the same link serves a download from
    // byte 0.
    QTest::newRow("partial file gone") << "partial gone" << qint64(0) << 1 << false;
    QTest::newRow("partial file shorter") << "partial shorter" << qint64(0) << 1 << false;
    // resumed stays true because the request asks for the rest; the store answers with the whole
    // file and the result must still be complete.
    QTest::newRow("resume answered with the whole file") << "range ignored" << qint64(0) << 1 << true;
    // Two link requests in all: the download starts over in the new folder on a new link.
    QTest::newRow("library folder changed") << "folder changed" << qint64(0) << 2 << false;
    // An updated file needs a new link and a download from byte 0, even at the age where the old
    // link would be replaced anyway.
    QTest::newRow("file changed on the server") << "file updated" << qint64(7200) << 2 << false;
}

void tst_Downloader::interruptedTransferResumes()
{
    QFETCH(QString, situation);
    QFETCH(qint64, linkAge);
    QFETCH(int, linkRequests);
    QFETCH(bool, resumed);

    StoreSimulator& store = m_store->simulator();
    LibraryFile* file = addFile();
    const QString productId = file->libraryItem()->productId();
    QVERIFY(downloadCutShort(file));
    QCOMPARE(file->status(), LibraryFile::DownloadError);
    QCOMPARE(m_failures->count(), 1);
    QVERIFY(!file->errorMessage().isEmpty());
    // The bytes the cut transfer wrote; a resume must ask for exactly this offset.
    const qint64 written = file->downloadedSize();
    QVERIFY(written > 0);
    const QString firstPath = file->fullLocalFileName();
    // The partial file holds the first written bytes of the true content.
    QCOMPARE(readAll(firstPath).left(int(written)), m_bed->content(file).left(int(written)));

    if (situation == QLatin1String("partial gone")) {
        QVERIFY(QFile::remove(firstPath));
    } else if (situation == QLatin1String("partial shorter")) {
        // Half of the recorded size: the file on disk no longer matches what the download counted.
        QVERIFY(QFile::resize(firstPath, written / 2));
    } else if (situation == QLatin1String("range ignored")) {
        FileFaults whole;
        whole.ignoreRange = true;
        whole.transfers = 1;
        // The fault meets only a request with a Range, that is the resume, and only once.
        whole.rangedOnly = true;
        store.setFileFaults(productId, file->bundleId(), whole);
    } else if (situation == QLatin1String("folder changed")) {
        const QString other = m_dir->path() + QStringLiteral("/Elsewhere");
        QVERIFY(QDir().mkpath(other));
        // The file's earlier folder stays where it was; the retry must leave it and download into
        // the new one.
        m_bed->settings()->setLibraryDirectory(other);
    } else if (situation == QLatin1String("file updated")) {
        QVERIFY(store.publishUpdate(productId, file->bundleId()));
    }
    m_clockOffset = linkAge;
    // Cleared after the cut, so the counts below are the retry's own.
    store.clearRequestLog();

    queue(file); // the user's retry
    QVERIFY(finish(file));
    QCOMPARE(file->status(), LibraryFile::Downloaded);
    // Still the one failure of the cut: the retry did not fail.
    QCOMPARE(m_failures->count(), 1);

    // A retry from byte 0 on the cut transfer's own address looks like the
    // HTTP layer's repeat of the cut request: only there is every transfer counted.
    const bool sameAsCut = !resumed && linkRequests == 1;
    const QList<StoreRequest> retry = sameAsCut ? transfers(store) : sentTransfers();
    QCOMPARE(retry.size(), 1);
    if (resumed)
        QCOMPARE(retry.first().header("Range"), "bytes=" + QByteArray::number(written) + '-');
    else
        QVERIFY(!retry.first().hasHeader("Range"));
    // The first attempt's link request was cleared from the log, hence the + 1: the row of 7200 s
    // expects one new request in the log, two in all.
    QCOMPARE(::linkRequests(store) + 1, linkRequests);

    const QString path = file->fullLocalFileName();
    QCOMPARE(readAll(path), m_bed->content(file));
    QCOMPARE(DownloadTestBed::md5Of(path), m_bed->checksum(file));
    if (situation == QLatin1String("folder changed")) {
        QVERIFY(path != firstPath);
        // The partial file in the old folder is removed once the download moves.
        QVERIFY(!QFile::exists(firstPath));
    }
}

void tst_Downloader::hostileNamesStillDownload_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("localName"); // empty: the file name under the name rule

    // An empty localName checks only the length and character rules below, not the name itself.
    QTest::newRow("10,000-character title") << QString(10000, 'T') << "a.pdf" << "";
    // 296 characters plus ".pdf" make 300; the expected 251 plus ".pdf" make 255, the limit
    // checked at 802.
    QTest::newRow("300-character file name") << "T" << QString(296, 'f') + ".pdf" << QString(251, 'f') + ".pdf";
    // Each control character in the file name, the line feed and the escape, becomes '_'.
    QTest::newRow("control characters") << "T\r\nitle\t" << "a\nb\x1b.pdf" << "a_b_.pdf";
    // "<bundle>" stands for the bundle id, filled in at 791: with an empty file name the server
    // file name is that number.
    QTest::newRow("empty file name") << "T" << "" << "<bundle>";
}

void tst_Downloader::hostileNamesStillDownload()
{
    QFETCH(QString, title);
    QFETCH(QString, fileName);
    QFETCH(QString, localName);

    // The store's copy of the product gets the title and the first file's name, so both reach the
    // client.
    LibraryFile* file = addFile(0, [&](QJsonObject& product) {
        product.insert("products_name", title);
        QJsonArray files = product.value("files").toArray();
        QJsonObject first = files.at(0).toObject();
        first.insert("filename", fileName);
        files.replace(0, first);
        product.insert("files", files);
    });
    // The title is also set on the item itself.
    file->libraryItem()->setTitle(title);
    if (localName == QLatin1String("<bundle>")) {
        localName = QString::number(file->bundleId());
        QCOMPARE(file->serverFileName(), localName);
    }
    queue(file);
    QVERIFY(finish(file));
    QCOMPARE(file->status(), LibraryFile::Downloaded);

    const QString path = file->fullLocalFileName();
    QCOMPARE(readAll(path), m_bed->content(file));
    const QString relative = QDir(m_dir->path()).relativeFilePath(path);
    // Every path component below the temporary folder, the title's folder included, is at most 255
    // bytes in UTF-8 and holds no control character.
    for (const QString& part : relative.split('/')) {
        QVERIFY2(part.toUtf8().size() <= 255, qPrintable(part.left(40)));
        for (const QChar c : part)
            QVERIFY(c.category() != QChar::Other_Control);
    }
    if (!localName.isEmpty())
        QCOMPARE(QFileInfo(path).fileName(), localName);
}

void tst_Downloader::refusedEarlierLinkIsAskedForAgainOnce_data()
{
    QTest::addColumn<bool>("newLinkRefused");
    QTest::newRow("the new link works") << false;
    QTest::newRow("the new link is refused too") << true;
}

void tst_Downloader::refusedEarlierLinkIsAskedForAgainOnce()
{
    QFETCH(bool, newLinkRefused);

    StoreSimulator& store = m_store->simulator();
    LibraryFile* file = addFile();
    QVERIFY(downloadCutShort(file));
    QCOMPARE(file->status(), LibraryFile::DownloadError);
    const qint64 written = file->downloadedSize();
    QVERIFY(written > 0);

    // Cleared after the cut, so two transfers below means the old link and the new one, nothing
    // more.
    store.clearRequestLog();
    if (newLinkRefused) {
        // Both the earlier link and the new one are refused.
        ReplyFault refused;
        refused.status = 404;
        refused.pathPrefix = QStringLiteral("/downloads/");
        // Only ranged requests meet the fault; with two of them queued, both the resume on the
        // earlier link and the one on the new link get 404.
        refused.header = "Range";
        store.injectReplyFault(refused);
        store.injectReplyFault(refused);
    } else {
        // The store restarts: the link it gave is no longer known.
        store.forgetFileTasks();
    }
    queue(file); // the user's retry, on the link of the first attempt
    QVERIFY(finish(file));

    const QList<StoreRequest> sent = sentTransfers();
    // The first transfer tries the first attempt's link, the second uses the link asked for after
    // its refusal.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).header("Range"), "bytes=" + QByteArray::number(written) + '-');
    // The log was cleared after the cut, so this counts only the new request: one, not more.
    QCOMPARE(::linkRequests(store), 1); // asked for again once, not more
    if (newLinkRefused) {
        QCOMPARE(file->status(), LibraryFile::DownloadError);
        QVERIFY2(file->errorMessage().contains(QStringLiteral("404")), qPrintable(file->errorMessage()));
        // The cut's failure and this one.
        QCOMPARE(m_failures->count(), 2);
        return;
    }
    QCOMPARE(file->status(), LibraryFile::Downloaded);
    QCOMPARE(m_failures->count(), 1);
    // The new link resumes where the data ends.
    QCOMPARE(sent.at(1).header("Range"), "bytes=" + QByteArray::number(written) + '-');
    QCOMPARE(readAll(file->fullLocalFileName()), m_bed->content(file));
}

void tst_Downloader::removedFolderEndsTheDownloadAtOnce_data()
{
    QTest::addColumn<bool>("wholeLibrary");
    QTest::newRow("the library folder") << true;
    QTest::newRow("the title's folder") << false;
}

void tst_Downloader::removedFolderEndsTheDownloadAtOnce()
{
    QFETCH(bool, wholeLibrary);

    LibraryFile* file = addFile();
    FileFaults slow;
    // The transfer takes about ten seconds.
    slow.bytesPerSecond = std::max<qint64>(1000, m_bed->sampleFile(file).targetSize / 10);
    m_store->simulator().setFileFaults(file->libraryItem()->productId(), file->bundleId(), slow);
    queue(file);
    // Data has arrived, so the file and its folders exist when they are removed.
    QTRY_VERIFY(file->downloadedSize() > 0);
    const QString path = file->fullLocalFileName();
    // Either the whole library folder or only the folder the file lies in.
    const QString folder = wholeLibrary ? file->localDir() : QFileInfo(path).path();
    QVERIFY(QDir(folder).removeRecursively());
    QElapsedTimer elapsed;
    elapsed.start();

    QVERIFY(finish(file));
    // The transfer would run about ten seconds; the end must come within two of the removal.
    QVERIFY2(elapsed.elapsed() < 2000, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(file->status(), LibraryFile::DownloadError);
    QCOMPARE(file->errorMessage(), QStringLiteral("Download directory %1 does not exist for %2")
                                       .arg(folder, file->serverFileName()));
    QCOMPARE(m_failures->count(), 1);
    // Nothing made the folder again.
    QVERIFY(!QFileInfo::exists(folder));
}

void tst_Downloader::linkAgeCountsFromItsArrival_data()
{
    // Either way a link request falls between the cut and the successful retry, at second 7200.
    QTest::addColumn<bool>("paused"); // the link request in between is paused, else it fails

    QTest::newRow("failed link request in between") << false;
    QTest::newRow("paused link request in between") << true;
}

void tst_Downloader::linkAgeCountsFromItsArrival()
{
    QFETCH(bool, paused);

    StoreSimulator& store = m_store->simulator();
    LibraryFile* file = addFile();
    // The cut's link is the only one at this point, so its first transfer gives the old address.
    QVERIFY(downloadCutShort(file)); // its address arrived at second 0
    const qint64 written = file->downloadedSize();
    QVERIFY(written > 0);
    const QString oldAddress = transfers(store).first().path;

    // At 7200 s the address has expired: a new link is asked for, and that
    // request fails or is paused.
    m_clockOffset = 7200;
    store.clearRequestLog();
    if (paused) {
        queue(file);
        // Queueing starts the download at once, so the pause meets the link request on its way.
        QCOMPARE(file->status(), LibraryFile::Downloading);
        m_bed->manager()->addFileInState(file, LibraryFile::DownloadPaused);
        QCOMPARE(file->status(), LibraryFile::DownloadPaused);
    } else {
        // The failure is limited to the link request address, so only that request gets the 500.
        store.failNextRequest(500, ReplyFault::Body::Json, QStringLiteral("/api/v1/file_tasks"));
        queue(file);
        QVERIFY(finish(file));
        QCOMPARE(file->status(), LibraryFile::DownloadError);
    }
    // The link request really reached the store, paused or failed, before the counts are read.
    QVERIFY(m_store->waitForRequests(QStringLiteral("/api/v1/file_tasks")));
    // No transfer went to the old address at 7200 s: it was already too old.
    QCOMPARE(sentTransfers().size(), 0);

    // A little later the old address is no younger: a new link comes first.
    m_clockOffset = 7300;
    store.clearRequestLog();
    queue(file);
    QVERIFY(finish(file));
    QCOMPARE(file->status(), LibraryFile::Downloaded);
    // At 7300 s the old link is 7300 s old, counted from its arrival at 0; counted from the
    // request at 7200 it would be only 100 s and reused, and no new link request would appear.
    QCOMPARE(::linkRequests(store), 1);
    const QList<StoreRequest> sent = sentTransfers();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().header("Range"), "bytes=" + QByteArray::number(written) + '-');
    // The resume goes to the new link's address, from the offset the cut left.
    QVERIFY(sent.first().path != oldAddress);
    QCOMPARE(DownloadTestBed::md5Of(file->fullLocalFileName()), m_bed->checksum(file));
}

void tst_Downloader::refusedReplyWritesNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("body");
    QTest::addColumn<QByteArray>("location");
    // A resume row first leaves a partial file with downloadCutShort and sends the faulted request
    // with a Range.
    QTest::addColumn<bool>("resume"); // a partial file waits for its rest
    QTest::addColumn<QByteArray>("reason");

    const int html = int(ReplyFault::Body::Html);
    const int json = int(ReplyFault::Body::Json);
    QTest::newRow("500 to a fresh transfer") << 500 << html << QByteArray() << false
                                             << QByteArray("Internal Server Error");
    QTest::newRow("404 to a fresh transfer") << 404 << json << QByteArray() << false << QByteArray("Not Found");
    // A redirect counts as a refusal too: its Location is not followed.
    QTest::newRow("redirect of a fresh transfer") << 302 << html << QByteArray("/downloads/elsewhere") << false
                                                  << QByteArray("Found");
    QTest::newRow("503 to a resume") << 503 << html << QByteArray() << true << QByteArray("Service Unavailable");
    QTest::newRow("redirect of a resume") << 307 << html << QByteArray("/downloads/elsewhere") << true
                                          << QByteArray("Temporary Redirect");
    // A resume past the store's end of file is refused with 416.
    QTest::newRow("416 to a resume") << 416 << json << QByteArray() << true << QByteArray("Range Not Satisfiable");
}

void tst_Downloader::refusedReplyWritesNothing()
{
    QFETCH(int, status);
    QFETCH(int, body);
    QFETCH(QByteArray, location);
    QFETCH(bool, resume);
    QFETCH(QByteArray, reason);

    StoreSimulator& store = m_store->simulator();
    LibraryFile* file = addFile();
    // The file's place in the library folder, which it takes when it starts.
    file->setLocalDir(m_bed->settings()->libraryDirectory());
    const QString path = file->fullLocalFileName();
    QByteArray before;
    if (resume) {
        QVERIFY(downloadCutShort(file));
        QVERIFY(file->downloadedSize() > 0);
        before = readAll(path);
        // Cleared after the cut, so the single failure below is the refusal.
        m_failures->clear();
    }

    ReplyFault fault;
    fault.pathPrefix = QStringLiteral("/downloads/");
    fault.status = status;
    fault.body = static_cast<ReplyFault::Body>(body);
    fault.location = location;
    // For a resume only the ranged request meets the fault; the repeat of the cut request, sent
    // without a Range, passes it.
    if (resume)
        fault.header = "Range";
    store.injectReplyFault(fault);
    store.clearRequestLog();
    // The HTTP layer's repeat of the cut request, at its worst moment: after
    // the fault is armed and the log cleared. It meets neither.
    if (resume)
        QVERIFY(repeatCutRequest());

    queue(file);
    QVERIFY(finish(file));
    QCOMPARE(file->status(), LibraryFile::DownloadError);
    QCOMPARE(m_failures->count(), 1);
    // The link was obtained: the refusal is reported with its status.
    QCOMPARE(file->errorMessage(), QStringLiteral("File downloading refused. File: %1. Status: %2 (%3)")
                                       .arg(file->serverFileName())
                                       .arg(status)
                                       .arg(QString::fromLatin1(reason)));
    QCOMPARE(m_failures->first().at(1).toString(), file->errorMessage());
    // The repeat is left out, so one transfer is the downloader's own request.
    QCOMPARE(sentTransfers().size(), 1);
    QCOMPARE(sentTransfers().first().hasHeader("Range"), resume);
    // Not a byte of the refused reply reached the file.
    if (resume)
        QCOMPARE(readAll(path), before);
    else
        QVERIFY(!QFile::exists(path));
    // Zero even when the earlier partial file stays on disk, so the retry starts from byte 0, as
    // retryStartsOverAndSucceeds checks.
    QCOMPARE(file->downloadedSize(), qint64(0));

    // The retry starts from byte 0 and succeeds.
    retryStartsOverAndSucceeds(file, path);
}

void tst_Downloader::refusalIsSaidInTheUsersLanguage_data()
{
    QTest::addColumn<QString>("locale");
    // The status text stays in English in every language, as the HTTP reason phrase "Not Found".
    QTest::addColumn<QString>("expected"); // %1 the file's name
    QTest::newRow("English") << "en_US" << "File downloading refused. File: %1. Status: 404 (Not Found)";
    QTest::newRow("German") << "de_DE" << "Download abgelehnt. Datei: %1. Status: 404 (Not Found)";
    QTest::newRow("Spanish") << "es_ES" << "Descarga rechazada. Archivo: %1. Estado: 404 (Not Found)";
    // The French colons have a no-break space before them.
    QTest::newRow("French") << "fr_FR"
                            << QString::fromUtf8(
                                   "Téléchargement refusé. Fichier\u00a0: %1. Statut\u00a0: 404 (Not Found)");
    QTest::newRow("Italian") << "it_IT" << "Download rifiutato. File: %1. Stato: 404 (Not Found)";
    QTest::newRow("Portuguese") << "pt_PT"
                                << QString::fromUtf8("Transferência recusada. Ficheiro: %1. Estado: 404 (Not Found)");
    QTest::newRow("Russian") << "ru_RU"
                             << QString::fromUtf8("Загрузка отклонена. Файл: %1. Статус: 404 (Not Found)");
}

void tst_Downloader::refusalIsSaidInTheUsersLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QTranslator language;
    // The compiled translation in the resources for the row's locale.
    QVERIFY(language.load(QStringLiteral(":/localizations/%1.qm").arg(locale)));
    QVERIFY(QCoreApplication::installTranslator(&language));
    // Removes the translator when the function returns, even after a failed check, so later tests
    // get English texts.
    const auto uninstall = qScopeGuard([&language] { QCoreApplication::removeTranslator(&language); });

    LibraryFile* file = addFile();
    ReplyFault fault;
    fault.pathPrefix = QStringLiteral("/downloads/");
    fault.status = 404;
    m_store->simulator().injectReplyFault(fault);
    MessageCapture log;
    queue(file);
    QVERIFY(finish(file));
    QCOMPARE(file->status(), LibraryFile::DownloadError);
    QCOMPARE(file->errorMessage(), expected.arg(file->serverFileName()));

    // The downloader's lines: the level word, one blank, the message.
    QVERIFY(log.contains(QStringLiteral("INFO: Downloader {")));
    QVERIFY(log.contains(QStringLiteral("ERROR: Downloader {")));
    // Each line that names the downloader starts with one of those two level words, none with
    // another form.
    for (const QString& line : qAsConst(log.messages)) {
        if (!line.contains(QLatin1String("Downloader {")))
            continue;
        QVERIFY2(line.startsWith(QLatin1String("INFO: Downloader {"))
                     || line.startsWith(QLatin1String("ERROR: Downloader {")),
                 qPrintable(line));
    }
}

void tst_Downloader::misplacedRangeIsRefused()
{
    StoreSimulator& store = m_store->simulator();
    LibraryFile* file = addFile();
    const QString productId = file->libraryItem()->productId();
    QVERIFY(downloadCutShort(file));
    const qint64 written = file->downloadedSize();
    // Over 1000 bytes, so a shift of 1000 still lies within the written data.
    QVERIFY(written > 1000);
    const QString path = file->fullLocalFileName();
    const QByteArray before = readAll(path);

    // The rest is answered with 206, but from 1000 bytes too early.
    FileFaults shifted;
    // The 206 answer starts 1000 bytes before the asked-for offset, and only for the ranged
    // request, once.
    shifted.rangeShift = 1000;
    shifted.transfers = 1;
    shifted.rangedOnly = true;
    store.setFileFaults(productId, file->bundleId(), shifted);
    store.clearRequestLog();
    queue(file);
    QVERIFY(finish(file));
    QCOMPARE(file->status(), LibraryFile::DownloadError);
    // The cut's failure and the refused misplaced answer.
    QCOMPARE(m_failures->count(), 2);
    QCOMPARE(sentTransfers().first().header("Range"), "bytes=" + QByteArray::number(written) + '-');
    // Not a byte of the misplaced answer reached the partial file, and nothing counts as written.
    QCOMPARE(readAll(path), before);
    QCOMPARE(file->downloadedSize(), qint64(0));

    retryStartsOverAndSucceeds(file, path);
}

void tst_Downloader::fileCompleteOnDiskIsChecked_data()
{
    QTest::addColumn<bool>("intact");
    QTest::newRow("intact") << true;
    QTest::newRow("damaged") << false;
}

void tst_Downloader::fileCompleteOnDiskIsChecked()
{
    QFETCH(bool, intact);

    // Every byte was written before the last stop, but the file was not
    // checked: the resume finds nothing after its end.
    StoreSimulator& store = m_store->simulator();
    LibraryFile* file = addFile();
    file->setLocalDir(m_bed->settings()->libraryDirectory());
    const QString path = file->fullLocalFileName();
    QByteArray content = m_bed->content(file);
    // Byte 100 is changed by XOR with 0x55, so the size stays right and only the hash can tell.
    if (!intact)
        content[100] = char(content.at(100) ^ 0x55);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile partial(path);
    QVERIFY(partial.open(QIODevice::WriteOnly));
    partial.write(content);
    partial.close();
    // The download and the file are both recorded at their full size, as though the last stop came
    // right after the last byte.
    file->setDownloadedSize(content.size());
    file->setDlSize(content.size());

    queue(file);
    QVERIFY(finish(file));
    const QList<StoreRequest> sent = transfers(store);
    QCOMPARE(sent.size(), 1);
    // The resume asks for bytes from the end of the file and the store answers 416, with nothing
    // left to send.
    QCOMPARE(sent.first().header("Range"), "bytes=" + QByteArray::number(content.size()) + '-');
    QCOMPARE(sent.first().status, 416);
    // The 416 is not an error when the whole file is there: the hash check decides.
    if (intact) {
        QCOMPARE(file->status(), LibraryFile::Downloaded);
        QCOMPARE(file->localFileHash(), m_bed->checksum(file));
        QCOMPARE(m_failures->count(), 0);
        return;
    }
    QCOMPARE(file->status(), LibraryFile::DownloadError);
    QCOMPARE(file->errorMessage(), QStringLiteral("Download error: hash doesn't match."));
    // The damaged file counts as nothing written, so the retry downloads it all.
    QCOMPARE(file->downloadedSize(), qint64(0));
    retryStartsOverAndSucceeds(file, path);
}

void tst_Downloader::checksumMismatchStartsOverOnRetry_data()
{
    QTest::addColumn<bool>("resumed"); // the failing transfer resumed a cut one

    QTest::newRow("download from byte 0") << false;
    QTest::newRow("resumed download") << true;
}

void tst_Downloader::checksumMismatchStartsOverOnRetry()
{
    QFETCH(bool, resumed);

    StoreSimulator& store = m_store->simulator();
    LibraryFile* file = addFile();
    file->setLocalDir(m_bed->settings()->libraryDirectory());
    const QString path = file->fullLocalFileName();
    if (resumed) {
        QVERIFY(downloadCutShort(file));
        // The wrong byte lies in the part the resume fetches.
        QVERIFY(file->downloadedSize() < m_bed->sampleFile(file).targetSize / 2);
        m_failures->clear();
    }
    FileFaults wrong;
    wrong.wrongContent = true;
    wrong.transfers = 1;
    // For a resume only the ranged transfer gets wrong bytes; for a fresh row the first transfer
    // gets them.
    wrong.rangedOnly = resumed;
    store.setFileFaults(file->libraryItem()->productId(), file->bundleId(), wrong);
    store.clearRequestLog();

    queue(file);
    QVERIFY(finish(file));
    QCOMPARE(sentTransfers().size(), 1);
    QCOMPARE(sentTransfers().first().hasHeader("Range"), resumed);
    QCOMPARE(file->status(), LibraryFile::DownloadError);
    QCOMPARE(file->errorMessage(), QStringLiteral("Download error: hash doesn't match."));
    QCOMPARE(m_failures->count(), 1);
    QCOMPARE(m_failures->first().at(1).toString(), file->errorMessage());
    // The first argument names the file's own item.
    QCOMPARE(m_failures->first().at(0).value<LibraryItem*>(), file->libraryItem());
    // The wrong bytes are gone, no file is left at the copy's place, and
    // nothing counts as written.
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(file->downloadedSize(), qint64(0));
    // Both the written size and the recorded file size go back to zero.
    QCOMPARE(file->dlSize(), qint64(0));

    retryStartsOverAndSucceeds(file, path);
}

void tst_Downloader::emptyChecksumListIsAnError()
{
    // The product's first file has an empty checksum list, so the item starts with no hashes.
    LibraryFile* file = addFile(0, [](QJsonObject& reply) {
        QJsonArray files = reply.value(QStringLiteral("files")).toArray();
        QJsonObject first = files.at(0).toObject();
        first.insert(QStringLiteral("checksums"), QJsonArray());
        files.replace(0, first);
        reply.insert(QStringLiteral("files"), files);
    });
    QVERIFY(file->cryptographicHashesMap().isEmpty());
    FileFaults empty;
    // The link reply carries no checksums either, so nothing can be compared.
    empty.emptyChecksums = true;
    m_store->simulator().setFileFaults(file->libraryItem()->productId(), file->bundleId(), empty);
    QList<Status> seen;
    // Records each status change in order, so the three steps below are the whole sequence.
    connect(file, &LibraryFile::statusChanged, this, [&seen](LibraryFile* f) { seen.append(f->status()); });
    QSignalSpy finished(m_bed->manager(), &DownloadManager::allDownloadsFinished);

    queue(file);
    QVERIFY(finish(file));

    QCOMPARE(seen, (QList<Status>{LibraryFile::Queued, LibraryFile::Downloading, LibraryFile::DownloadError}));
    QCOMPARE(file->errorMessage(), QStringLiteral("File hash not returned from server for ") + file->serverFileName());
    QCOMPARE(m_failures->count(), 1);
    QCOMPARE(m_failures->first().at(1).toString(), file->errorMessage());
    QCOMPARE(finished.count(), 1);
    // Nothing stays queued after the error, and allDownloadsFinished came once.
    QCOMPARE(m_bed->manager()->downloadsRemain(), 0);
    // A retry downloads it again from its start.
    QCOMPARE(file->downloadedSize(), qint64(0));
}

void tst_Downloader::pauseOrCancelStopsTheChain_data()
{
    QTest::addColumn<QString>("trigger"); // the log line after which the file is stopped
    QTest::addColumn<int>("stopState");
    QTest::addColumn<int>("pollsBeforeComplete");
    QTest::addColumn<qint64>("throttle"); // bytes per second of the first transfer
    QTest::addColumn<bool>("resumed");

    const int paused = LibraryFile::DownloadPaused;
    const int remote = LibraryFile::Remote;
    // The chain stops right after the named log line; "first data" instead stops it when the first
    // bytes have been written.
    QTest::newRow("pause during the link request")
        << "Download link requested" << paused << 3 << qint64(0) << false;
    QTest::newRow("pause while a poll is due") << "attempt: 1." << paused << 3 << qint64(0) << false;
    QTest::newRow("cancel while a poll is due") << "attempt: 2." << remote << 3 << qint64(0) << false;
    // 200,000 bytes per second keep the first transfer running long enough to stop it during the
    // transfer.
    QTest::newRow("pause during the transfer") << "first data" << paused << 0 << qint64(200000) << true;
    // A pause keeps the partial file and resumes with a Range; a cancel back to Remote drops it,
    // and the new transfer starts at byte 0.
    QTest::newRow("cancel during the transfer") << "first data" << remote << 0 << qint64(200000) << false;
}

void tst_Downloader::pauseOrCancelStopsTheChain()
{
    QFETCH(QString, trigger);
    QFETCH(int, stopState);
    QFETCH(int, pollsBeforeComplete);
    QFETCH(qint64, throttle);
    QFETCH(bool, resumed);

    // Long enough that a poll left armed by the stopped chain would fire
    // while the new one waits.
    Downloader::setPollInterval(60);
    StoreSimulator& store = m_store->simulator();
    LibraryFile* file = addFile();
    FileFaults faults;
    faults.pollsBeforeComplete = pollsBeforeComplete;
    faults.bytesPerSecond = throttle;
    faults.transfers = 1;
    store.setFileFaults(file->libraryItem()->productId(), file->bundleId(), faults);
    DownloadManager* manager = m_bed->manager();
    bool stopped = false;
    // Runs only once: a second matching log line or progress signal must not stop the new chain.
    const auto stopAndRestart = [&] {
        if (stopped)
            return;
        stopped = true;
        // Stopped and started again at once, well within a second.
        manager->addFileInState(file, stopState);
        QCOMPARE(file->status(), static_cast<Status>(stopState));
        // Cleared between stop and restart, so the counts below belong to the new chain alone.
        store.clearRequestLog();
        manager->addFileInState(file, LibraryFile::Queued);
    };
    MessageCapture log;
    QMetaObject::Connection firstData;
    if (trigger == QLatin1String("first data")) {
        // At the first progress with bytes written the handler disconnects itself and queues the
        // stop, which then runs from the event loop, not inside the progress signal.
        firstData = connect(file, &LibraryFile::downloadProgress, this, [&](LibraryFile* f) {
            if (f->downloadedSize() > 0) {
                disconnect(firstData);
                QMetaObject::invokeMethod(this, stopAndRestart, Qt::QueuedConnection);
            }
        });
    } else {
        log.whenLogged(trigger, stopAndRestart);
    }

    queue(file);
    // Waits for the stop as well, since the file must not count as finished before the chain was
    // stopped and started again.
    QVERIFY(DownloadTestBed::waitFor([&] { return stopped && isFinal(file); }));
    QCOMPARE(file->status(), LibraryFile::Downloaded);
    QCOMPARE(m_failures->count(), 0);
    QCOMPARE(DownloadTestBed::md5Of(file->fullLocalFileName()), m_bed->checksum(file));

    // After the stop only the new chain polled (one task, each poll once),
    // and one transfer ran.
    const bool newLink = trigger != QLatin1String("first data");
    QCOMPARE(polls(store).size(), newLink && pollsBeforeComplete > 0 ? pollsBeforeComplete + 1 : 0);
    QCOMPARE(polledTasks(store).size(), newLink && pollsBeforeComplete > 0 ? 1 : 0);
    const QList<StoreRequest> sent = transfers(store);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().hasHeader("Range"), resumed);
}

void tst_Downloader::unsafeLinkIsRefused_data()
{
    QTest::addColumn<QString>("origin");

    // Each origin the link may not come from: plain http to another host, a local file, and ftp
    // even on loopback.
    QTest::newRow("plain http to another host") << "http://downloads.example.com";
    QTest::newRow("local file") << "file://";
    QTest::newRow("ftp on loopback") << "ftp://127.0.0.1";
}

void tst_Downloader::unsafeLinkIsRefused()
{
    QFETCH(QString, origin);

    LibraryFile* file = addFile();
    FileFaults faults;
    // The store puts this origin in front of the address of the link it returns.
    faults.linkOrigin = origin;
    faults.linkQuery = QStringLiteral("signature=S3CR3T");
    m_store->simulator().setFileFaults(file->libraryItem()->productId(), file->bundleId(), faults);
    MessageCapture log;

    queue(file);
    QVERIFY(finish(file));
    QCOMPARE(file->status(), LibraryFile::DownloadError);
    QCOMPARE(file->errorMessage(), QStringLiteral("Failed to get download URL for ") + file->serverFileName());
    QCOMPARE(m_failures->count(), 1);
    QCOMPARE(transfers(m_store->simulator()).size(), 0);
    // No transfer was made, and no file was created at its place.
    QVERIFY(!QFile::exists(file->fullLocalFileName()));
    QVERIFY(log.contains(QStringLiteral("Download link refused")));
    // The refusal's own log line leaves out the link's signature too.
    QVERIFY(!log.contains(QStringLiteral("S3CR3T")));
}

void tst_Downloader::localFileFailures_data()
{
    QTest::addColumn<QString>("situation");
    // The placeholders are filled in at 1374 before the comparison.
    QTest::addColumn<QString>("message"); // <title>: the title's folder, <library>: the library folder, <name>: the file's

    QTest::newRow("a folder stands where the file goes")
        << "folder in the way" << "Can't create file in directory <title> for <name>";
    QTest::newRow("library folder removed meanwhile")
        << "library removed" << "Download directory <library> does not exist for <name>";
    QTest::newRow("library folder not writable")
        << "read only" << "Don't have permissions to write to directory <library> for <name>";
}

void tst_Downloader::localFileFailures()
{
    QFETCH(QString, situation);
    QFETCH(QString, message);

    // The superuser can write to a read-only folder, so that row would not fail.
    if (situation == QLatin1String("read only") && ::geteuid() == 0)
        QSKIP("Permissions do not bind the superuser.");
    LibraryFile* file = addFile();
    const QString library = m_bed->settings()->libraryDirectory();
    MessageCapture log;
    // Changed once the link is asked for: the file's folder exists by then.
    log.whenLogged(QStringLiteral("Download link requested"), [&] {
        const QString titleFolder = QFileInfo(file->fullLocalFileName()).path();
        if (situation == QLatin1String("folder in the way")) {
            // A folder made at the file's own path, so the file cannot be created there.
            QDir().mkpath(file->fullLocalFileName());
        } else if (situation == QLatin1String("library removed")) {
            QDir(library).removeRecursively();
        } else {
            // Read and enter only, for both the title's folder and the library folder.
            QFile::setPermissions(titleFolder, QFile::ReadOwner | QFile::ExeOwner);
            QFile::setPermissions(library, QFile::ReadOwner | QFile::ExeOwner);
        }
    });

    queue(file);
    QVERIFY(finish(file));
    QCOMPARE(file->status(), LibraryFile::DownloadError);
    // The title's folder, built from the library folder and the file's subfolder, as the message
    // names it.
    const QString titleFolder = library + QLatin1Char('/') + file->subdirToDownloadFile();
    message.replace(QStringLiteral("<title>"), titleFolder)
        .replace(QStringLiteral("<library>"), library)
        .replace(QStringLiteral("<name>"), file->serverFileName());
    QCOMPARE(file->errorMessage(), message);
    QCOMPARE(m_failures->count(), 1);
    // Each of the three cases logs a write failure as well as setting the message.
    QVERIFY(log.contains(QStringLiteral("Error writing to file")));
    // Write access comes back so that removing the temporary folder in cleanup can delete what
    // lies below.
    QFile::setPermissions(library, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(titleFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A main with a QCoreApplication and no GUI, which is enough for networking and timers.
QTEST_GUILESS_MAIN(tst_Downloader)
#include "tst_downloader.moc"
