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
//    cannot be made), goal under 1 s in all; then the same number of 16 KiB
//    files downloaded for real, for the record.
//
//     bench_downloads [folder in which to download; default: the temp folder] [large | small]

#include "benchfigures.h"
#include "downloadtestbed.h"
#include "networkreplywrapper.h"
#include "teststore.h"
#include "warningsonly.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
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

QTextStream out(stdout);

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

struct ClientRun
{
    double seconds = 0;
    double cpu = 0;
    double rssBefore = 0;
    double rssPeak = 0;
    double rssAfter = 0;
    bool verified = false;
};

// The download links of every file, from file tasks made beforehand (both
// the client and curl fetch the same bodies; the client makes its own tasks).
QList<QUrl> downloadLinks(DownloadTestBed& bed, const QList<LibraryFile*>& files)
{
    QList<QUrl> links;
    for (LibraryFile* file : files) {
        NetworkReplyWrapper* request = bed.api()->requestDownloadLink(file->productID(), QByteArray::number(file->bundleId()));
        QUrl link;
        bool done = false;
        QObject::connect(request, &NetworkReplyWrapper::replyFinished, [&](bool, const QJsonValue& message) {
            link = QUrl(message.toObject().value(QStringLiteral("download_url")).toString());
            done = true;
        });
        DownloadTestBed::waitFor([&done] { return done; }, 60000);
        links.append(link);
    }
    return links;
}

double runCurl(const QList<QUrl>& links, const QStringList& checksums, const QString& folder, bool* verified)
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

ClientRun runClient(DownloadTestBed& bed, const QList<LibraryFile*>& files, const QString& folder)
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
    const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer timer;
    timer.start();
    for (LibraryFile* file : files)
        bed.manager()->addFileInState(file, LibraryFile::Queued);
    DownloadTestBed::waitFor([&files] {
        return std::all_of(files.begin(), files.end(), [](const LibraryFile* f) {
            return f->status() == LibraryFile::Downloaded || f->status() == LibraryFile::DownloadError;
        });
    }, 3600000);
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    sampler.stop();
    run.rssAfter = residentMiB();
    run.rssPeak = std::max(run.rssPeak, run.rssAfter);
    run.verified = std::all_of(files.begin(), files.end(),
                               [](const LibraryFile* f) { return f->status() == LibraryFile::Downloaded; });
    dropFiles(folder);
    return run;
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
        LibraryFile* file = DownloadTestBed::file(bed.addProduct(i));
        files.append(file);
        checksums.append(bed.checksum(file));
        total += file->totalSize();
    }
    const QList<QUrl> links = downloadLinks(bed, files);
    Downloader::setPollInterval(Downloader::defaultPollInterval);

    const QString curlFolder = root + QStringLiteral("/curl");
    const QString library = bed.settings()->libraryDirectory();
    double bestCurl = 1e9;
    ClientRun best;
    best.seconds = 1e9;
    bool curlVerified = true;
    bool clientVerified = true;
    double firstResident = -1;
    double peakResident = 0;
    for (int round = 0; round < 3; ++round) {
        bool verified = false;
        const double curl = runCurl(links, checksums, curlFolder, &verified);
        curlVerified = curlVerified && verified;
        out << QStringLiteral("  curl + md5sum, 3 at a time: %1 s").arg(curl, 0, 'f', 2) << Qt::endl;
        bestCurl = std::min(bestCurl, curl);
        const ClientRun run = runClient(bed, files, library);
        clientVerified = clientVerified && run.verified;
        out << QStringLiteral("  client, 3 at a time:        %1 s (CPU %2 s; resident %3 MiB before, %4 MiB at most, "
                              "%5 MiB after)")
                   .arg(run.seconds, 0, 'f', 2)
                   .arg(run.cpu, 0, 'f', 2)
                   .arg(run.rssBefore, 0, 'f', 0)
                   .arg(run.rssPeak, 0, 'f', 0)
                   .arg(run.rssAfter, 0, 'f', 0)
            << Qt::endl;
        if (run.seconds < best.seconds)
            best = run;
        if (firstResident < 0)
            firstResident = run.rssBefore;
        peakResident = std::max(peakResident, run.rssPeak);
    }
    const double ratio = best.seconds / bestCurl;
    // Over every run, from before the first: what the downloads added at most.
    const double growth = peakResident - firstResident;
    out << QStringLiteral("1 GiB in %1 files (%2 MiB): client %3 s, curl + md5sum %4 s: %5x (goal at most 1.25x) %6")
               .arg(files.size())
               .arg(total / MiB)
               .arg(best.seconds, 0, 'f', 2)
               .arg(bestCurl, 0, 'f', 2)
               .arg(ratio, 0, 'f', 2)
               .arg(ratio <= 1.25 ? "MET" : "MISSED")
        << Qt::endl;
    out << QStringLiteral("   throughput: client %1 MB/s, curl %2 MB/s; all verified: client %3, curl %4")
               .arg(total / 1e6 / best.seconds, 0, 'f', 0)
               .arg(total / 1e6 / bestCurl, 0, 'f', 0)
               .arg(clientVerified ? "yes" : "NO")
               .arg(curlVerified ? "yes" : "NO")
        << Qt::endl;
    out << QStringLiteral("   resident memory grew by %1 MiB at most while 3 GiB went through (largest file 200 MiB): %2")
               .arg(growth, 0, 'f', 0)
               .arg(growth < 64 ? "flat, MET" : "MISSED")
        << Qt::endl;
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
    for (int i = 0; i < SmallFiles; ++i)
        files.append(DownloadTestBed::file(bed.addProduct(i)));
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
    DownloadTestBed::waitFor([manager] { return manager->downloadsRemain() == 0; }, 600000);
    const double scheduling = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu;
    const double overhead = queueing + scheduling;
    out << QStringLiteral("%1 files queued at once: queueing %2 s CPU, start and end of each %3 s CPU: %4 s in all "
                          "(goal under 1 s) %5")
               .arg(SmallFiles)
               .arg(queueing, 0, 'f', 3)
               .arg(scheduling, 0, 'f', 3)
               .arg(overhead, 0, 'f', 3)
               .arg(overhead < 1.0 ? "MET" : "MISSED")
        << Qt::endl;

    // The same files downloaded for real.
    bed.settings()->setLibraryDirectory(library);
    for (LibraryFile* file : files)
        manager->addFileInState(file, LibraryFile::Remote);
    const double processCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    QElapsedTimer timer;
    timer.start();
    for (LibraryFile* file : files)
        manager->addFileInState(file, LibraryFile::Queued);
    DownloadTestBed::waitFor([manager] { return manager->downloadsRemain() == 0; }, 600000);
    const int downloaded = int(std::count_if(files.begin(), files.end(), [](const LibraryFile* f) {
        return f->status() == LibraryFile::Downloaded;
    }));
    out << QStringLiteral("   downloaded for real (%1 KiB each, 3 at a time): %2 of %3 verified in %4 s; client thread "
                          "%5 s CPU, process (with the simulator) %6 s CPU")
               .arg(SmallSize / 1024)
               .arg(downloaded)
               .arg(SmallFiles)
               .arg(timer.nsecsElapsed() / 1e9, 0, 'f', 2)
               .arg(cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu, 0, 'f', 2)
               .arg(cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpu, 0, 'f', 2)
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
    return 0;
}
