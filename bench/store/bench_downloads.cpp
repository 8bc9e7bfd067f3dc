// Download speed and scheduling cost, against the store simulator on loopback.
//
// 1. 1 GiB in ten files of 10 to 200 MiB, three at a time, checksums
//    verified: the client's wall time against curl fetching the same links
//    three at a time and md5sum over each file (goal: within 1.25 times),
//    each run three times in turn, the faster run of each counting; and the
//    process's resident memory while the client downloads (goal: flat,
//    nothing holds a whole file).
// 2. 2,000 small files queued at once: the CPU time of queueing them and of
//    taking each through start and end (no transfer: the library folder
//    cannot be made), goal under 1 s in all.
// 3. The same 2,000 files of 16 KiB downloaded for real, three at a time:
//    the client asks for each link, downloads, verifies and records each
//    file; curl --parallel --parallel-max 3 fetches the same files from the
//    same simulator in one process, transfers only. Each runs three times in
//    turn, the faster run of each counting (goal: the client within 10 times
//    curl's time). Where the client's time per file goes is printed beside.
//
// Ends with one line naming each goal met or missed; exits non-zero when one
// was missed.
//
//     bench_downloads [folder in which to download; default: the temp folder] [large | small]

#include "benchfigures.h"
#include "benchgoals.h"
#include "downloadtestbed.h"
#include "networkreplywrapper.h"
#include "teststore.h"
#include "warningsonly.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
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

#include <ctime>
#include <sys/resource.h>

namespace
{

constexpr qint64 MiB = 1024 * 1024;
const QVector<qint64> LargeSizes{200 * MiB, 10 * MiB, 150 * MiB, 75 * MiB, 120 * MiB,
                                 30 * MiB,  180 * MiB, 60 * MiB, 100 * MiB, 99 * MiB};
constexpr int SmallFiles = 2000;
constexpr qint64 SmallSize = 16 * 1024;
constexpr int Rounds = 3;
constexpr double LargeGoal = 1.25;
constexpr double SmallGoal = 10;

QTextStream out(stdout);
BenchGoals goals;

double cpuSeconds(clockid_t clock)
{
    timespec time{};
    clock_gettime(clock, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// Resident memory of the process, in MiB.
double residentMiB()
{
    const qint64 kb = statusKb("VmRSS");
    return kb < 0 ? -1 : double(kb) / 1024.0;
}

void dropFiles(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

// Runs the event loop until the manager has nothing queued or running: woken
// by the manager's signals, as the program's own event loop is (a polling
// wait would sleep between its looks and hold every reply up).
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

// Products whose publisher and title would give several of them one folder
// (the sample library repeats some) would download into one file: each
// product gets a title of its own.
LibraryFile* addDistinctProduct(DownloadTestBed& bed, int index)
{
    return DownloadTestBed::file(bed.addProduct(index, [index](QJsonObject& reply) {
        reply.insert(QStringLiteral("products_name"),
                     reply.value(QStringLiteral("products_name")).toString() + QStringLiteral(" %1").arg(index));
    }));
}

bool distinctPaths(const QList<LibraryFile*>& files)
{
    QSet<QString> paths;
    for (const LibraryFile* file : files)
        paths.insert(file->fullLocalFileName());
    return paths.size() == files.size();
}

struct ClientRun
{
    double seconds = 0;
    double cpu = 0;
    double threadCpu = 0;
    double rssBefore = 0;
    double rssPeak = 0;
    double rssAfter = 0;
    bool verified = false;
};

// The download links of every file, from file tasks made beforehand, all
// asked at once (both the client and curl fetch the same bodies; the client
// makes its own tasks).
QList<QUrl> downloadLinks(DownloadTestBed& bed, const QList<LibraryFile*>& files)
{
    QList<QUrl> links;
    for (int i = 0; i < files.size(); ++i)
        links.append(QUrl());
    int pending = files.size();
    QEventLoop loop;
    for (int i = 0; i < files.size(); ++i) {
        LibraryFile* file = files.at(i);
        NetworkReplyWrapper* request =
            bed.api()->requestDownloadLink(file->productID(), QByteArray::number(file->bundleId()));
        QObject::connect(request, &NetworkReplyWrapper::replyFinished, &loop, [&, i](bool, const QJsonValue& message) {
            links[i] = QUrl(message.toObject().value(QStringLiteral("download_url")).toString());
            if (--pending == 0)
                loop.quit();
        });
    }
    if (pending > 0)
        loop.exec();
    return links;
}

// Whether every file i in the folder carries checksum i.
bool verifyFolder(const QString& folder, const QString& pattern, const QStringList& checksums)
{
    for (int i = 0; i < checksums.size(); ++i) {
        if (DownloadTestBed::md5Of(folder + QLatin1Char('/') + pattern.arg(i)) != checksums.at(i))
            return false;
    }
    return true;
}

// curl and md5sum per file, three files at a time (the large files).
double runCurlAndMd5sum(const QList<QUrl>& links, const QStringList& checksums, const QString& folder, bool* verified)
{
    dropFiles(folder);
    QString list;
    for (int i = 0; i < links.size(); ++i)
        list += QString::fromLatin1(links.at(i).toEncoded()) + QLatin1Char(' ') + folder + QStringLiteral("/file%1\n").arg(i);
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
    const double seconds = timer.nsecsElapsed() / 1e9;
    const QString sums = QString::fromUtf8(xargs.readAllStandardOutput());
    *verified = xargs.exitCode() == 0;
    for (int i = 0; i < links.size(); ++i)
        *verified = *verified && sums.contains(checksums.at(i) + QStringLiteral("  ") + folder + QStringLiteral("/file%1").arg(i));
    dropFiles(folder);
    return seconds;
}

// One curl process fetching every link, three at a time (the small files);
// the files are checked afterwards, outside the time.
double runCurlParallel(const QList<QUrl>& links, const QStringList& checksums, const QString& folder, bool* verified)
{
    dropFiles(folder);
    const QString config = folder + QStringLiteral("/../curl-config");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    QTextStream list(&file);
    for (int i = 0; i < links.size(); ++i)
        list << "url = \"" << links.at(i).toEncoded() << "\"\noutput = \"" << folder << "/file" << i << "\"\n";
    list.flush();
    file.close();
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.setProcessChannelMode(QProcess::MergedChannels);
    curl.start(QStringLiteral("curl"), {QStringLiteral("--parallel"), QStringLiteral("--parallel-max"),
                                        QStringLiteral("3"), QStringLiteral("-s"), QStringLiteral("-f"),
                                        QStringLiteral("--config"), config});
    const bool finished = curl.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    *verified = finished && curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0
                && verifyFolder(folder, QStringLiteral("file%1"), checksums);
    dropFiles(folder);
    return seconds;
}

// Where the time of each file goes, from the downloaders' own log lines: the
// median of each stretch over the files of one run.
class StageClock
{
public:
    StageClock()
    {
        s_instance = this;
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

    // "link 1.2 ms, transfer 0.9 ms, ..." (medians per file).
    QString summary() const
    {
        static const QStringList stages{QStringLiteral("File downloading started"),
                                        QStringLiteral("Download link received"),
                                        QStringLiteral("File downloaded"), QStringLiteral("File's hash matches")};
        static const QStringList names{QStringLiteral("start to link received (file-task POST)"),
                                       QStringLiteral("link to transfer end (GET)"),
                                       QStringLiteral("transfer end to verified and recorded")};
        QStringList parts;
        for (int s = 0; s + 1 < stages.size(); ++s) {
            std::vector<double> spans;
            for (const auto& file : m_times) {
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
        static const QRegularExpression line(QStringLiteral("Downloader (\\{[^}]+\\}): ([^.]+)\\."));
        const QRegularExpressionMatch match = line.match(message);
        if (match.hasMatch() && s_instance) {
            s_instance->m_times[match.captured(1)].emplace(match.captured(2),
                                                          s_instance->m_timer.nsecsElapsed() / 1e6);
            return;
        }
        if (s_instance && s_instance->m_previous)
            s_instance->m_previous(type, context, message);
    }

    static StageClock* s_instance;
    QElapsedTimer m_timer;
    QtMessageHandler m_previous = nullptr;
    std::map<QString, std::map<QString, double>> m_times;
};

StageClock* StageClock::s_instance = nullptr;

ClientRun runClient(DownloadTestBed& bed, const QList<LibraryFile*>& files, const QString& folder,
                    QString* stages = nullptr)
{
    dropFiles(folder);
    for (LibraryFile* file : files) {
        bed.manager()->addFileInState(file, LibraryFile::Remote);
        file->setDownloadedSize(0);
        file->setDlSize(0);
    }
    ClientRun run;
    run.rssBefore = residentMiB();
    run.rssPeak = run.rssBefore;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&run] { run.rssPeak = std::max(run.rssPeak, residentMiB()); });
    sampler.start(50);
    std::unique_ptr<StageClock> clock(stages ? new StageClock : nullptr);
    const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double threadCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    QElapsedTimer timer;
    timer.start();
    for (LibraryFile* file : files)
        bed.manager()->addFileInState(file, LibraryFile::Queued);
    waitForDownloads(bed.manager());
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    run.threadCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadCpu;
    if (clock)
        *stages = clock->summary();
    clock.reset();
    sampler.stop();
    run.rssAfter = residentMiB();
    run.rssPeak = std::max(run.rssPeak, run.rssAfter);
    run.verified = std::all_of(files.begin(), files.end(), [&bed](const LibraryFile* f) {
        return f->status() == LibraryFile::Downloaded && QFileInfo(f->fullLocalFileName()).size() == f->totalSize()
               && DownloadTestBed::md5Of(f->fullLocalFileName()) == bed.checksum(f);
    });
    dropFiles(folder);
    return run;
}

struct Comparison
{
    bool curl = false; // curl could be run
    double bestCurl = 1e9;
    ClientRun best;
    QString bestStages;
    bool curlVerified = false;
    bool clientVerified = false;
    double firstResident = -1;
    double peakResident = 0;
};

bool curlAvailable();

// Curl and the client in turn, Rounds times each; the faster run of each counts.
template<typename RunCurl>
Comparison compareWithCurl(DownloadTestBed& bed, const QList<LibraryFile*>& files, const QString& curlLabel,
                           RunCurl runCurl, bool withStages)
{
    const QString library = bed.settings()->libraryDirectory();
    Comparison c;
    c.best.seconds = 1e9;
    c.curl = curlAvailable();
    c.curlVerified = c.curl;
    c.clientVerified = distinctPaths(files);
    for (int round = 0; round < Rounds; ++round) {
        if (c.curl) {
            bool verified = false;
            const double seconds = runCurl(&verified);
            c.curlVerified = c.curlVerified && verified;
            out << QStringLiteral("  %1 %2 s").arg(curlLabel + QLatin1Char(':'), -36).arg(seconds, 0, 'f', 2) << Qt::endl;
            c.bestCurl = std::min(c.bestCurl, seconds);
        }
        QString stages;
        const ClientRun run = runClient(bed, files, library, withStages ? &stages : nullptr);
        c.clientVerified = c.clientVerified && run.verified;
        out << QStringLiteral("  %1 %2 s (GUI thread %3 s CPU, process %4 s CPU; resident %5 MiB before, %6 MiB at "
                              "most, %7 MiB after)")
                   .arg(QStringLiteral("client, 3 at a time:"), -36)
                   .arg(run.seconds, 0, 'f', 2)
                   .arg(run.threadCpu, 0, 'f', 2)
                   .arg(run.cpu, 0, 'f', 2)
                   .arg(run.rssBefore, 0, 'f', 0)
                   .arg(run.rssPeak, 0, 'f', 0)
                   .arg(run.rssAfter, 0, 'f', 0)
            << Qt::endl;
        if (withStages)
            out << "    per file, medians: " << stages << Qt::endl;
        if (run.seconds < c.best.seconds) {
            c.best = run;
            c.bestStages = stages;
        }
        if (c.firstResident < 0)
            c.firstResident = run.rssBefore;
        c.peakResident = std::max(c.peakResident, run.rssPeak);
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

void largeFiles(const QString& root)
{
    SampleLibrary::Options options;
    options.productCount = LargeSizes.size();
    options.largeFiles = false;
    options.leadingFileSizes = LargeSizes;
    TestStore store(options);
    const QString folder = root + QStringLiteral("/large");
    DownloadTestBed bed(store.simulator(), folder);
    QList<LibraryFile*> files;
    QStringList checksums;
    qint64 total = 0;
    out << "Preparing " << LargeSizes.size() << " files (checksums of their contents)..." << Qt::endl;
    for (int i = 0; i < LargeSizes.size(); ++i) {
        LibraryFile* file = addDistinctProduct(bed, i);
        files.append(file);
        checksums.append(bed.checksum(file));
        total += file->totalSize();
    }
    const QList<QUrl> links = downloadLinks(bed, files);

    const QString curlFolder = root + QStringLiteral("/curl");
    const Comparison c = compareWithCurl(
        bed, files, QStringLiteral("curl + md5sum, 3 at a time"),
        [&](bool* verified) { return runCurlAndMd5sum(links, checksums, curlFolder, verified); }, false);
    const double ratio = c.best.seconds / c.bestCurl;
    // Over every run, from before the first: what the downloads added at most.
    const double growth = c.peakResident - c.firstResident;
    const bool fast = c.curl && c.curlVerified && c.clientVerified && ratio <= LargeGoal;
    out << QStringLiteral("1 GiB in %1 files (%2 MiB): client %3 s, curl + md5sum %4 s: %5x (goal at most %6x) %7")
               .arg(files.size())
               .arg(total / MiB)
               .arg(c.best.seconds, 0, 'f', 2)
               .arg(c.bestCurl, 0, 'f', 2)
               .arg(ratio, 0, 'f', 2)
               .arg(LargeGoal)
               .arg(goals.judge(QStringLiteral("large files within 1.25x of curl + md5sum"), fast))
        << Qt::endl;
    out << QStringLiteral("   throughput: client %1 MB/s, curl %2 MB/s; all verified: client %3, curl %4")
               .arg(total / 1e6 / c.best.seconds, 0, 'f', 0)
               .arg(total / 1e6 / c.bestCurl, 0, 'f', 0)
               .arg(c.clientVerified ? "yes" : "NO")
               .arg(c.curlVerified ? "yes" : "NO")
        << Qt::endl;
    out << QStringLiteral("   resident memory grew by %1 MiB at most while 3 GiB went through (largest file 200 MiB; "
                          "goal under 64 MiB): %2")
               .arg(growth, 0, 'f', 0)
               .arg(goals.judge(QStringLiteral("memory flat while downloading"), growth < 64))
        << Qt::endl;
}

void queueingCost(DownloadTestBed& bed, const QList<LibraryFile*>& files, const QString& folder)
{
    DownloadManager* manager = bed.manager();
    // Queueing and scheduling alone: the library folder cannot be made, so
    // each file goes Queued, Downloading and DownloadError without a transfer.
    const QString blocker = folder + QStringLiteral("/blocker");
    QFile(blocker).open(QIODevice::WriteOnly);
    const QString library = bed.settings()->libraryDirectory();
    bed.settings()->setLibraryDirectory(blocker + QStringLiteral("/Library"));
    double cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (LibraryFile* file : files)
        manager->addFileInState(file, LibraryFile::Queued);
    const double queueing = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu;
    cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    waitForDownloads(manager);
    const double scheduling = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu;
    const double overhead = queueing + scheduling;
    out << QStringLiteral("%1 files queued at once: queueing %2 s CPU, start and end of each %3 s CPU: %4 s in all "
                          "(goal under 1 s) %5")
               .arg(files.size())
               .arg(queueing, 0, 'f', 3)
               .arg(scheduling, 0, 'f', 3)
               .arg(overhead, 0, 'f', 3)
               .arg(goals.judge(QStringLiteral("queueing 2,000 files under 1 s of CPU"), overhead < 1.0))
        << Qt::endl;
    bed.settings()->setLibraryDirectory(library);
    QFile::remove(blocker);
}

void manySmallFiles(const QString& root)
{
    SampleLibrary::Options options;
    options.productCount = SmallFiles;
    options.largeFiles = false;
    options.leadingFileSizes = QVector<qint64>(SmallFiles, SmallSize);
    TestStore store(options);
    const QString folder = root + QStringLiteral("/small");
    DownloadTestBed bed(store.simulator(), folder);
    QList<LibraryFile*> files;
    QStringList checksums;
    for (int i = 0; i < SmallFiles; ++i) {
        files.append(addDistinctProduct(bed, i));
        checksums.append(bed.checksum(files.last()));
    }
    queueingCost(bed, files, folder);

    // The same files downloaded for real, against curl.
    const QList<QUrl> links = downloadLinks(bed, files);
    const QString curlFolder = root + QStringLiteral("/curl-small");
    const Comparison c = compareWithCurl(
        bed, files, QStringLiteral("curl --parallel --parallel-max 3"),
        [&](bool* verified) { return runCurlParallel(links, checksums, curlFolder, verified); }, true);
    const double ratio = c.best.seconds / c.bestCurl;
    const bool fast = c.curl && c.curlVerified && c.clientVerified && ratio <= SmallGoal;
    out << QStringLiteral("%1 files of %2 KiB with their links: client %3 s (%4 ms a file), curl %5 s (%6 ms a file): "
                          "%7x (goal at most %8x) %9")
               .arg(files.size())
               .arg(SmallSize / 1024)
               .arg(c.best.seconds, 0, 'f', 2)
               .arg(c.best.seconds * 1000 / files.size(), 0, 'f', 2)
               .arg(c.bestCurl, 0, 'f', 2)
               .arg(c.bestCurl * 1000 / files.size(), 0, 'f', 2)
               .arg(ratio, 0, 'f', 1)
               .arg(SmallGoal)
               .arg(goals.judge(QStringLiteral("2,000 small files within 10x of curl"), fast))
        << Qt::endl;
    out << QStringLiteral("   all verified: client %1, curl %2; the client's run: %3")
               .arg(c.clientVerified ? "yes" : "NO")
               .arg(c.curlVerified ? "yes" : "NO")
               .arg(c.bestStages)
        << Qt::endl;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The figures, not the per-file log lines.
    logWarningsOnly();
    installEnglishTexts();
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QTemporaryDir root(base + QStringLiteral("/bench_downloads-XXXXXX"));
    if (!root.isValid()) {
        out << "Cannot make a folder in " << base << Qt::endl;
        return 1;
    }
    out << "Downloads from the store simulator on loopback, into " << root.path() << Qt::endl;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (only != QLatin1String("small"))
        largeFiles(root.path());
    if (only != QLatin1String("large"))
        manySmallFiles(root.path());
    return goals.finish(out);
}
