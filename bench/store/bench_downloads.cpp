// Download speed and scheduling cost, against the store simulator running as
// a program of its own (tamarindhall-storesim) on loopback: its threads,
// memory and request log are not the client's.
//
// The client and curl do the same work for each file: a link request (the
// file task POST, with the client's body and Authorization header), the
// transfer into a file, and a check of the file's MD5 against the listed
// checksum (the client hashes the bytes as it writes them, as it always does;
// md5sum reads curl's files back, from the page cache). curl asks every link
// first, then transfers: each large file checked right after its transfer,
// the small ones by one md5sum over all once every transfer ended; the
// client's steps overlap. Reading the links out of curl's replies is not
// timed.
// After every run of either, the benchmark itself checks every file on disk
// (size and MD5), outside the time. The simulator counts the requests each
// side made; they are printed apart.
//
// 1. 1 GiB in ten files of 10 to 200 MiB, three at a time: the client's wall
//    time against curl + md5sum (goal: within 1.25 times), and the client's
//    peak memory (VmHWM, reset before each run) over its resident memory
//    before the first run (goal: under 48 MiB more, so that no file of 60 MiB
//    or more is ever held whole, nor memory kept from run to run).
// 2. 2,000 files queued at once: the CPU time of queueing them and of taking
//    each through start and end (no transfer: the library folder cannot be
//    made), goal under 0.25 s in all.
// 3. 2,000 files of 16 KiB, three at a time: the client's wall time against
//    curl's (goal: within 3 times), with the client's GUI-thread CPU time
//    per file and where each file's time goes.
// Each comparison runs three times in turn, the order swapped every round;
// the medians count. The client writes its log as the program does by
// default (into a file in the temporary folder).
//
// Ends with one line naming each goal met or missed; exits non-zero when one
// was missed.
//
//     bench_downloads [folder in which to download; default: the temp folder] [large | small]

#include "benchfigures.h"
#include "benchgoals.h"
#include "downloadmanager.h"
#include "englishtexts.h"
#include "filemd5.h"
#include "itemfilesmodel.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "memorycredentialstore.h"
#include "networkreplywrapper.h"
#include "programlog.h"
#include "remoteapi.h"
#include "samplelibrary.h"
#include "simulatorprocess.h"
#include "testapplicationcontext.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include <ctime>

namespace
{

constexpr qint64 MiB = 1024 * 1024;
const QVector<qint64> LargeSizes{200 * MiB, 10 * MiB, 150 * MiB, 75 * MiB, 120 * MiB,
                                 30 * MiB,  180 * MiB, 60 * MiB, 100 * MiB, 99 * MiB};
constexpr int SmallFiles = 2000;
constexpr qint64 SmallSize = 16 * 1024;
constexpr int Rounds = 3;
constexpr double LargeGoal = 1.25;
constexpr double MemoryGoalMiB = 48;
constexpr double QueueingGoalSeconds = 0.25;
constexpr double SmallGoal = 3;
const QString FileTaskPath = QStringLiteral("/api/v1/file_tasks");
const QString FileTaskFields = QStringLiteral("last_modified,download_url,file_tasks_id,progress,checksums");

QTextStream out(stdout);
BenchGoals goals;

double cpuSeconds(clockid_t clock)
{
    timespec time{};
    clock_gettime(clock, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

double kbToMiB(qint64 kb)
{
    return kb < 0 ? -1 : double(kb) / 1024.0;
}

// Sets the process's peak resident memory (VmHWM) back to what it holds now;
// false when the system does not allow it.
bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

void dropFiles(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

double medianOf(const std::vector<double>& values)
{
    return median(values);
}

// The client's side: the application context with its download manager and
// network, signed in with the demo account's application key as the program
// signs in, and products made from the same sample library as the simulator
// serves (the same options give the same products, files and checksums).
class Client
{
public:
    Client(const SimulatorProcess& store, const SampleLibrary::Options& options, const QString& folder)
        : m_context(folder), m_sample(options), m_api(m_context.networkAccessManager(),
                                                      std::make_unique<MemoryCredentialStore>())
    {
        m_context.setRemoteAPI(&m_api);
        QEventLoop loop;
        QObject::connect(&m_api, &RemoteAPI::loginSucceeded, &loop, &QEventLoop::quit);
        QObject::connect(&m_api, &RemoteAPI::loginFailed, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        m_api.doLogin(store.applicationKey());
        loop.exec();
        for (int i = 0; i < m_sample.productCount(); ++i) {
            QJsonObject reply = m_sample.productJson(i, store.baseUrl().toString());
            // Products whose publisher and title would give several of them
            // one folder (the sample library repeats some) would download
            // into one file: each gets a title of its own.
            reply.insert(QStringLiteral("products_name"),
                         reply.value(QStringLiteral("products_name")).toString() + QStringLiteral(" %1").arg(i));
            auto item = std::make_unique<LibraryItem>();
            item->setProductId(reply.value(QStringLiteral("products_id")).toString());
            item->setTitle(decodeHtmlEntities(reply.value(QStringLiteral("products_name")).toString()));
            item->setDatePurchased(reply.value(QStringLiteral("date_purchased")).toString());
            item->onTitleInfoReceived(true, reply);
            m_files.append(item->filesModel()->libraryFile(0));
            m_checksums.append(m_sample.checksum(i, 0));
            m_items.push_back(std::move(item));
        }
    }
    ~Client()
    {
        // Products (and their files and downloaders) go before the manager.
        m_items.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_context.setRemoteAPI(nullptr);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool signedIn() const { return m_api.loggedIn(); }
    TestApplicationContext& context() { return m_context; }
    DownloadManager* manager() const { return m_context.downloadManager(); }
    const QList<LibraryFile*>& files() const { return m_files; }
    const QStringList& checksums() const { return m_checksums; }

    // The Authorization header of the client's link requests.
    QByteArray authorization() const
    {
        QNetworkRequest request;
        m_api.setAuthorizationHeader(OldApi, request);
        return request.rawHeader("Authorization");
    }

    // Asks every file's link once, all at once, and waits for the answers:
    // the simulator computes each checksum at the first request for it, and
    // that is no side's work.
    bool warmUp()
    {
        int pending = m_files.size();
        bool allLinks = true;
        QEventLoop loop;
        for (LibraryFile* file : m_files) {
            NetworkReplyWrapper* request =
                m_api.requestDownloadLink(file->productID(), QByteArray::number(file->bundleId()));
            QObject::connect(request, &NetworkReplyWrapper::replyFinished, &loop,
                             [&](bool success, const QJsonValue&) {
                                 allLinks = allLinks && success;
                                 if (--pending == 0)
                                     loop.quit();
                             });
        }
        if (pending > 0)
            loop.exec();
        return allLinks;
    }

private:
    TestApplicationContext m_context;
    SampleLibrary m_sample;
    RemoteAPI m_api;
    std::vector<std::unique_ptr<LibraryItem>> m_items;
    QList<LibraryFile*> m_files;
    QStringList m_checksums;
};

// Whether every file has its size and checksum on disk.
bool verifyOnDisk(const QStringList& paths, const QList<qint64>& sizes, const QStringList& checksums)
{
    for (int i = 0; i < paths.size(); ++i) {
        if (QFileInfo(paths.at(i)).size() != sizes.at(i) || md5OfFile(paths.at(i)) != checksums.at(i))
            return false;
    }
    return true;
}

// What the store saw of one run.
struct Requests
{
    int links = 0;
    int polls = 0;
    int transfers = 0;
    int other = 0;

    static Requests of(const QStringList& lines)
    {
        Requests r;
        r.links = SimulatorProcess::count(lines, QStringLiteral("POST ") + FileTaskPath + QLatin1Char(' '));
        r.polls = SimulatorProcess::count(lines, QStringLiteral("GET ") + FileTaskPath + QLatin1Char('/'));
        r.transfers = SimulatorProcess::count(lines, QStringLiteral("GET /downloads/"));
        r.other = lines.size() - r.links - r.polls - r.transfers;
        return r;
    }
    QString text() const
    {
        return QStringLiteral("%1 link requests, %2 link polls, %3 transfers, %4 other")
            .arg(links)
            .arg(polls)
            .arg(transfers)
            .arg(other);
    }
};

struct CurlRun
{
    double links = 0;     // seconds of the link requests
    double transfers = 0; // of the transfers (with md5sum per file for the large files)
    double checks = 0;    // of md5sum over every file (small files)
    bool succeeded = false;
    bool verified = false;
    Requests requests;

    double seconds() const { return links + transfers + checks; }
};

// Runs curl with a config file; its wall time in seconds, -1 when it failed.
double runCurl(const QString& config)
{
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.setProcessChannelMode(QProcess::MergedChannels);
    curl.start(QStringLiteral("curl"), {QStringLiteral("--parallel"), QStringLiteral("--parallel-max"),
                                        QStringLiteral("3"), QStringLiteral("--config"), config});
    const bool finished = curl.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    return finished && curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0 ? seconds : -1;
}

// A value for a curl config file, quoted.
QByteArray quoted(const QString& value)
{
    QByteArray text = value.toUtf8();
    text.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + text + '"';
}

// curl's run: the link requests of every file, three at a time, then the
// transfers with their checks.
CurlRun runCurlSide(Client& client, const SimulatorProcess& store, const QString& folder, bool checkEach)
{
    CurlRun run;
    dropFiles(folder);
    const QList<LibraryFile*>& files = client.files();
    const QString linkFolder = folder + QStringLiteral("/links");
    QDir().mkpath(linkFolder);
    const QString linkConfig = folder + QStringLiteral("/links.conf");
    {
        QFile config(linkConfig);
        if (!config.open(QIODevice::WriteOnly))
            return run;
        const QByteArray header =
            quoted(QStringLiteral("Authorization: ") + QString::fromLatin1(client.authorization()));
        const QString url = store.baseUrl().toString() + FileTaskPath + QStringLiteral("?fields=") + FileTaskFields;
        for (int i = 0; i < files.size(); ++i) {
            const QString body = QStringLiteral("products_id=%1&bundle_id=%2")
                                     .arg(QString::fromUtf8(QUrl::toPercentEncoding(files.at(i)->productID())))
                                     .arg(files.at(i)->bundleId());
            if (i > 0)
                config.write("next\n");
            config.write("silent\nfail\nurl = " + quoted(url) + "\nheader = " + header
                         + "\nheader = \"Content-Type: application/x-www-form-urlencoded\"\ndata = " + quoted(body)
                         + "\noutput = " + quoted(linkFolder + QStringLiteral("/%1").arg(i)) + '\n');
        }
    }
    run.links = runCurl(linkConfig);
    QList<QUrl> links;
    for (int i = 0; i < files.size(); ++i) {
        QFile reply(linkFolder + QStringLiteral("/%1").arg(i));
        reply.open(QIODevice::ReadOnly);
        links.append(QUrl(QJsonDocument::fromJson(reply.readAll())
                              .object()
                              .value(QStringLiteral("message"))
                              .toObject()
                              .value(QStringLiteral("download_url"))
                              .toString()));
    }
    QStringList paths;
    for (int i = 0; i < files.size(); ++i)
        paths.append(folder + QStringLiteral("/file%1").arg(i));
    const bool allLinks = run.links >= 0 && std::all_of(links.begin(), links.end(), [](const QUrl& link) {
                              return link.isValid() && !link.isEmpty();
                          });

    QString sums;
    if (allLinks && checkEach) {
        // curl and then md5sum for each file, three files at a time.
        QString list;
        for (int i = 0; i < links.size(); ++i)
            list += QString::fromLatin1(links.at(i).toEncoded()) + QLatin1Char(' ') + paths.at(i) + QLatin1Char('\n');
        QElapsedTimer timer;
        timer.start();
        QProcess xargs;
        xargs.start(QStringLiteral("sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("xargs -P 3 -n 2 sh -c 'curl -s -f -o \"$1\" \"$0\" && md5sum \"$1\"'")});
        xargs.waitForStarted();
        xargs.write(list.toUtf8());
        xargs.closeWriteChannel();
        xargs.waitForFinished(-1);
        run.transfers = timer.nsecsElapsed() / 1e9;
        sums = QString::fromUtf8(xargs.readAllStandardOutput());
        run.succeeded = xargs.exitStatus() == QProcess::NormalExit && xargs.exitCode() == 0;
    } else if (allLinks) {
        // One curl for every transfer, three at a time, then one md5sum over every file.
        const QString transferConfig = folder + QStringLiteral("/transfers.conf");
        QFile config(transferConfig);
        if (!config.open(QIODevice::WriteOnly))
            return run;
        config.write("silent\nfail\n");
        for (int i = 0; i < links.size(); ++i)
            config.write("url = " + quoted(QString::fromLatin1(links.at(i).toEncoded())) + "\noutput = "
                         + quoted(paths.at(i)) + '\n');
        config.close();
        run.transfers = runCurl(transferConfig);
        QElapsedTimer timer;
        timer.start();
        QProcess md5sum;
        md5sum.start(QStringLiteral("md5sum"), paths);
        md5sum.waitForFinished(-1);
        run.checks = timer.nsecsElapsed() / 1e9;
        sums = QString::fromUtf8(md5sum.readAllStandardOutput());
        run.succeeded = run.transfers >= 0 && md5sum.exitStatus() == QProcess::NormalExit && md5sum.exitCode() == 0;
    }
    // md5sum's own answers, as a script would look at them.
    for (int i = 0; i < paths.size() && run.succeeded; ++i)
        run.succeeded = sums.contains(client.checksums().at(i) + QStringLiteral("  ") + paths.at(i));
    QList<qint64> sizes;
    for (const LibraryFile* file : files)
        sizes.append(file->totalSize());
    run.verified = run.succeeded && verifyOnDisk(paths, sizes, client.checksums());
    dropFiles(folder);
    return run;
}

// Where the time of each file goes, from the downloaders' own log lines:
// each line is only noted with its time while the run lasts (the log gets it
// too), and read afterwards.
class StageClock
{
public:
    StageClock()
    {
        s_instance = this;
        m_lines.reserve(16 * 1024);
        m_timer.start();
        m_previous = qInstallMessageHandler(&StageClock::handle);
    }
    ~StageClock()
    {
        qInstallMessageHandler(m_previous);
        s_instance = nullptr;
    }
    StageClock(const StageClock&) = delete;
    StageClock& operator=(const StageClock&) = delete;

    // "start to link received 1.2 ms, ..." (medians per file).
    QString summary() const
    {
        static const QRegularExpression line(QStringLiteral("Downloader (\\{[^}]+\\}): ([^.]+)\\."));
        std::map<QString, std::map<QString, double>> times;
        for (const auto& noted : m_lines) {
            const QRegularExpressionMatch match = line.match(noted.second);
            if (match.hasMatch())
                times[match.captured(1)].emplace(match.captured(2), noted.first);
        }
        static const QStringList stages{QStringLiteral("File downloading started"),
                                        QStringLiteral("Download link received"),
                                        QStringLiteral("File downloaded"), QStringLiteral("File's hash matches")};
        static const QStringList names{QStringLiteral("start to link received (file-task POST)"),
                                       QStringLiteral("link to transfer end (GET)"),
                                       QStringLiteral("transfer end to verified and recorded")};
        QStringList parts;
        for (int s = 0; s + 1 < stages.size(); ++s) {
            std::vector<double> spans;
            for (const auto& file : times) {
                const auto from = file.second.find(stages.at(s));
                const auto to = file.second.find(stages.at(s + 1));
                if (from != file.second.end() && to != file.second.end())
                    spans.push_back(to->second - from->second);
            }
            parts.append(QStringLiteral("%1 %2 ms").arg(names.at(s)).arg(median(spans), 0, 'f', 2));
        }
        return parts.join(QStringLiteral(", "));
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_instance) {
            s_instance->m_lines.emplace_back(s_instance->m_timer.nsecsElapsed() / 1e6, message);
            if (s_instance->m_previous)
                s_instance->m_previous(type, context, message);
        }
    }

    static StageClock* s_instance;
    QElapsedTimer m_timer;
    QtMessageHandler m_previous = nullptr;
    std::vector<std::pair<double, QString>> m_lines;
};

StageClock* StageClock::s_instance = nullptr;

struct ClientRun
{
    double seconds = 0;
    double cpu = 0;
    double threadCpu = 0;
    double residentBefore = 0; // MiB
    double peak = 0;           // MiB, VmHWM at the end
    bool peakReset = false;
    bool verified = false;
    QString stages;
    Requests requests;
};

// Runs the event loop until the manager has nothing queued or running: woken
// by the manager's signals, as the program's own event loop is.
void waitForDownloads(DownloadManager* manager)
{
    if (manager->downloadsRemain() == 0)
        return;
    QEventLoop loop;
    QObject::connect(manager, &DownloadManager::downloadsRemainChanged, &loop, [&loop, manager] {
        if (manager->downloadsRemain() == 0)
            loop.quit();
    });
    QObject::connect(manager, &DownloadManager::allDownloadsFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(3600000, &loop, &QEventLoop::quit);
    loop.exec();
}

ClientRun runClientSide(Client& client, bool withStages)
{
    const QString library = client.context().settings()->libraryDirectory();
    dropFiles(library);
    const QList<LibraryFile*>& files = client.files();
    for (LibraryFile* file : files) {
        client.manager()->addFileInState(file, LibraryFile::Remote);
        file->setDownloadedSize(0);
        file->setDlSize(0);
    }
    ClientRun run;
    run.residentBefore = kbToMiB(statusKb("VmRSS"));
    run.peakReset = resetPeakMemory();
    std::unique_ptr<StageClock> clock(withStages ? new StageClock : nullptr);
    const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double threadCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    QElapsedTimer timer;
    timer.start();
    for (LibraryFile* file : files)
        client.manager()->addFileInState(file, LibraryFile::Queued);
    waitForDownloads(client.manager());
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    run.threadCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadCpu;
    run.peak = kbToMiB(statusKb("VmHWM"));
    if (clock)
        run.stages = clock->summary();
    clock.reset();
    QStringList paths;
    QList<qint64> sizes;
    bool downloaded = true;
    for (const LibraryFile* file : files) {
        paths.append(file->fullLocalFileName());
        sizes.append(file->totalSize());
        downloaded = downloaded && file->status() == LibraryFile::Downloaded;
    }
    run.verified = downloaded && QSet<QString>(paths.begin(), paths.end()).size() == paths.size()
                   && verifyOnDisk(paths, sizes, client.checksums());
    dropFiles(library);
    return run;
}

struct Comparison
{
    std::vector<CurlRun> curl;
    std::vector<ClientRun> client;
    bool curlVerified = true;
    bool clientVerified = true;

    double curlSeconds() const
    {
        std::vector<double> s;
        for (const CurlRun& run : curl)
            s.push_back(run.seconds());
        return medianOf(s);
    }
    double clientSeconds() const
    {
        std::vector<double> s;
        for (const ClientRun& run : client)
            s.push_back(run.seconds);
        return medianOf(s);
    }
    double clientThreadCpu() const
    {
        std::vector<double> s;
        for (const ClientRun& run : client)
            s.push_back(run.threadCpu);
        return medianOf(s);
    }
    // The client's median run, for its stages.
    const ClientRun& medianClient() const
    {
        std::vector<const ClientRun*> runs;
        for (const ClientRun& run : client)
            runs.push_back(&run);
        std::sort(runs.begin(), runs.end(),
                  [](const ClientRun* a, const ClientRun* b) { return a->seconds < b->seconds; });
        return *runs.at(runs.size() / 2);
    }
};

// curl and the client in turn, Rounds times each, the order swapped every round.
Comparison compare(Client& client, SimulatorProcess& store, const QString& curlFolder, bool large)
{
    Comparison c;
    store.newRequests(); // what came before
    for (int round = 0; round < Rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (round % 2 == 0)) {
                CurlRun run = runCurlSide(client, store, curlFolder, large);
                run.requests = Requests::of(store.newRequests());
                c.curlVerified = c.curlVerified && run.verified;
                out << QStringLiteral("  curl:   %1 s (links %2 s, transfers%3 %4 s%5); all verified: %6; store saw %7")
                           .arg(run.seconds(), 0, 'f', 2)
                           .arg(run.links, 0, 'f', 2)
                           .arg(large ? QStringLiteral(" + md5sum each") : QString())
                           .arg(run.transfers, 0, 'f', 2)
                           .arg(large ? QString() : QStringLiteral(", md5sum %1 s").arg(run.checks, 0, 'f', 2))
                           .arg(run.verified ? "yes" : "NO")
                           .arg(run.requests.text())
                    << Qt::endl;
                c.curl.push_back(run);
            } else {
                ClientRun run = runClientSide(client, !large);
                run.requests = Requests::of(store.newRequests());
                c.clientVerified = c.clientVerified && run.verified;
                out << QStringLiteral("  client: %1 s (GUI thread %2 s CPU, process %3 s CPU; resident %4 MiB before, "
                                      "peak %5 MiB); all verified: %6; store saw %7")
                           .arg(run.seconds, 0, 'f', 2)
                           .arg(run.threadCpu, 0, 'f', 2)
                           .arg(run.cpu, 0, 'f', 2)
                           .arg(run.residentBefore, 0, 'f', 0)
                           .arg(run.peak, 0, 'f', 0)
                           .arg(run.verified ? "yes" : "NO")
                           .arg(run.requests.text())
                    << Qt::endl;
                c.client.push_back(run);
            }
        }
    }
    return c;
}

bool curlAvailable()
{
    if (!QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty())
        return true;
    out << "curl is not installed: the goals against it cannot be judged" << Qt::endl;
    return false;
}

// The sizes as the simulator's --leading-file-sizes takes them, a run of
// equal sizes as "16384x2000".
QString sizesArgument(const QVector<qint64>& sizes)
{
    QStringList parts;
    for (int i = 0; i < sizes.size();) {
        int run = 1;
        while (i + run < sizes.size() && sizes.at(i + run) == sizes.at(i))
            ++run;
        parts.append(run > 1 ? QStringLiteral("%1x%2").arg(sizes.at(i)).arg(run) : QString::number(sizes.at(i)));
        i += run;
    }
    return parts.join(QLatin1Char(','));
}

std::unique_ptr<SimulatorProcess> startStore(const QString& folder, const SampleLibrary::Options& options)
{
    auto store = std::make_unique<SimulatorProcess>(
        QStringLiteral(TAMARINDHALL_STORESIM), folder,
        QStringList{QStringLiteral("--products"), QString::number(options.productCount),
                    QStringLiteral("--no-large-files"), QStringLiteral("--leading-file-sizes"),
                    sizesArgument(options.leadingFileSizes)});
    if (!store->isRunning()) {
        out << "The store simulator (" << TAMARINDHALL_STORESIM << ") did not start" << Qt::endl;
        return nullptr;
    }
    qputenv("TAMARINDHALL_SITE_URL", store->baseUrl().toEncoded());
    qputenv("TAMARINDHALL_API_URL", store->baseUrl().toEncoded());
    return store;
}

void largeFiles(const QString& root)
{
    SampleLibrary::Options options;
    options.productCount = LargeSizes.size();
    options.largeFiles = false;
    options.leadingFileSizes = LargeSizes;
    const QString folder = root + QStringLiteral("/large");
    QDir().mkpath(folder);
    const std::unique_ptr<SimulatorProcess> store = startStore(folder, options);
    if (!store) {
        goals.judge(QStringLiteral("large files within 1.25x of curl + md5sum"), false);
        return;
    }
    out << "Preparing " << LargeSizes.size() << " files (checksums of their contents)..." << Qt::endl;
    Client client(*store, options, folder + QStringLiteral("/client"));
    qint64 total = 0;
    for (const LibraryFile* file : client.files())
        total += file->totalSize();
    if (!client.signedIn() || !client.warmUp()) {
        out << "Could not sign in to the store simulator or ask for the links" << Qt::endl;
        goals.judge(QStringLiteral("large files within 1.25x of curl + md5sum"), false);
        return;
    }

    const bool curl = curlAvailable();
    const Comparison c = curl ? compare(client, *store, root + QStringLiteral("/curl"), true) : Comparison();
    const double clientSeconds = curl ? c.clientSeconds() : -1;
    const double curlSeconds = curl ? c.curlSeconds() : -1;
    const double ratio = clientSeconds / curlSeconds;
    const bool fast = curl && c.curlVerified && c.clientVerified && ratio <= LargeGoal;
    out << QStringLiteral("1 GiB in %1 files (%2 MiB), medians: client %3 s, curl + md5sum %4 s: %5x (goal at most "
                          "%6x) %7")
               .arg(client.files().size())
               .arg(total / MiB)
               .arg(clientSeconds, 0, 'f', 2)
               .arg(curlSeconds, 0, 'f', 2)
               .arg(ratio, 0, 'f', 2)
               .arg(LargeGoal)
               .arg(goals.judge(QStringLiteral("large files within 1.25x of curl + md5sum"), fast))
        << Qt::endl;
    if (!curl)
        return;
    out << QStringLiteral("   throughput: client %1 MB/s, curl %2 MB/s")
               .arg(total / 1e6 / clientSeconds, 0, 'f', 0)
               .arg(total / 1e6 / curlSeconds, 0, 'f', 0)
        << Qt::endl;
    // Over every run, from before the first: what the downloads added at most.
    double peak = 0;
    bool reset = true;
    QStringList before;
    for (const ClientRun& run : c.client) {
        peak = std::max(peak, run.peak);
        reset = reset && run.peakReset;
        before.append(QString::number(run.residentBefore, 'f', 0));
    }
    const double growth = peak - c.client.front().residentBefore;
    out << QStringLiteral("   resident memory before each run %1 MiB; peak (VmHWM%2) %3 MiB: %4 MiB over the first "
                          "run's start while 1 GiB went through three times (largest file 200 MiB; goal under %5 "
                          "MiB): %6")
               .arg(before.join(QStringLiteral(", ")))
               .arg(reset ? QStringLiteral(", reset before each run")
                          : QStringLiteral(" could not be reset: the process's peak since its start"))
               .arg(peak, 0, 'f', 0)
               .arg(growth, 0, 'f', 1)
               .arg(MemoryGoalMiB, 0, 'f', 0)
               .arg(goals.judge(QStringLiteral("memory flat while downloading"), reset && growth < MemoryGoalMiB))
        << Qt::endl;
}

void queueingCost(Client& client)
{
    DownloadManager* manager = client.manager();
    // Queueing and scheduling alone: the library folder cannot be made, so
    // each file goes Queued, Downloading and DownloadError without a transfer.
    Settings* settings = client.context().settings();
    const QString library = settings->libraryDirectory();
    const QString blocker = QFileInfo(library).absolutePath() + QStringLiteral("/blocker");
    QFile(blocker).open(QIODevice::WriteOnly);
    settings->setLibraryDirectory(blocker + QStringLiteral("/Library"));
    double cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (LibraryFile* file : client.files())
        manager->addFileInState(file, LibraryFile::Queued);
    const double queueing = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu;
    cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    waitForDownloads(manager);
    const double scheduling = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu;
    const double overhead = queueing + scheduling;
    out << QStringLiteral("%1 files queued at once: queueing %2 s CPU, start and end of each %3 s CPU: %4 s in all "
                          "(goal under %5 s) %6")
               .arg(client.files().size())
               .arg(queueing, 0, 'f', 3)
               .arg(scheduling, 0, 'f', 3)
               .arg(overhead, 0, 'f', 3)
               .arg(QueueingGoalSeconds)
               .arg(goals.judge(QStringLiteral("queueing 2,000 files under 0.25 s of CPU"),
                                overhead < QueueingGoalSeconds))
        << Qt::endl;
    settings->setLibraryDirectory(library);
    QFile::remove(blocker);
}

void manySmallFiles(const QString& root)
{
    SampleLibrary::Options options;
    options.productCount = SmallFiles;
    options.largeFiles = false;
    options.leadingFileSizes = QVector<qint64>(SmallFiles, SmallSize);
    const QString folder = root + QStringLiteral("/small");
    QDir().mkpath(folder);
    const std::unique_ptr<SimulatorProcess> store = startStore(folder, options);
    const QString goal = QStringLiteral("2,000 small files within 3x of curl");
    if (!store) {
        goals.judge(goal, false);
        return;
    }
    Client client(*store, options, folder + QStringLiteral("/client"));
    const bool sized = std::all_of(client.files().begin(), client.files().end(),
                                   [](const LibraryFile* f) { return f->totalSize() == SmallSize; });
    queueingCost(client);
    if (!client.signedIn() || !client.warmUp()) {
        out << "Could not sign in to the store simulator or ask for the links" << Qt::endl;
        goals.judge(goal, false);
        return;
    }

    const bool curl = curlAvailable();
    const Comparison c = curl ? compare(client, *store, root + QStringLiteral("/curl-small"), false) : Comparison();
    const double clientSeconds = curl ? c.clientSeconds() : -1;
    const double curlSeconds = curl ? c.curlSeconds() : -1;
    const double ratio = clientSeconds / curlSeconds;
    const int files = client.files().size();
    const bool fast = curl && sized && c.curlVerified && c.clientVerified && ratio <= SmallGoal;
    out << QStringLiteral("%1 files of %2 bytes%3, medians: client %4 s (%5 ms a file), curl %6 s (%7 ms a file): "
                          "%8x (goal at most %9x) %10")
               .arg(files)
               .arg(SmallSize)
               .arg(sized ? QString() : QStringLiteral(" (NOT every file has that size)"))
               .arg(clientSeconds, 0, 'f', 2)
               .arg(clientSeconds * 1000 / files, 0, 'f', 2)
               .arg(curlSeconds, 0, 'f', 2)
               .arg(curlSeconds * 1000 / files, 0, 'f', 2)
               .arg(ratio, 0, 'f', 1)
               .arg(SmallGoal)
               .arg(goals.judge(goal, fast))
        << Qt::endl;
    if (!curl)
        return;
    out << QStringLiteral("   client's GUI thread: %1 ms of CPU a file (median run); the median run's files, "
                          "medians: %2")
               .arg(c.clientThreadCpu() * 1000 / files, 0, 'f', 2)
               .arg(c.medianClient().stages)
        << Qt::endl;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    installEnglishTexts();
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QTemporaryDir root(base + QStringLiteral("/bench_downloads-XXXXXX"));
    if (!root.isValid()) {
        out << "Cannot make a folder in " << base << Qt::endl;
        return 1;
    }
    const ProgramLog log(root.path());
    out << "Downloads from the store simulator (a process of its own) on loopback, into " << root.path() << Qt::endl;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (only != QLatin1String("small"))
        largeFiles(root.path());
    if (only != QLatin1String("large"))
        manySmallFiles(root.path());
    return goals.finish(out);
}
