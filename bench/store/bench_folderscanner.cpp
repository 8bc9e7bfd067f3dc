// Folder scan speed. Writes 500 files of 4,000,000 bytes (2 GB in all) into
// publisher and title folders of a temporary library folder, makes a library
// whose files list their checksums, and measures:
//  - md5sum over the same files and a first scan, which hashes every file
//    (a library made afresh for each run), the same number of runs each, in
//    turn, with the order swapped every round; once with the files' pages
//    dropped from the page cache before each run (cold) and once with the
//    files just read (warm). The medians count: goal, with the warm cache,
//    the scan at least 0.9 times md5sum's throughput. The cold figures are
//    printed, not judged: there both wait on the disk, which this machine
//    shares, and the ratio swings from 0.8 to 1.2 between runs;
//  - a second scan with nothing changed, input building included (goal:
//    under 0.1 s: downloaded files known unchanged are not read).
// A cold cache drops only these files' pages (posix_fadvise DONTNEED after
// fdatasync): dropping the whole page cache needs privileges a shared
// machine does not give, and would slow everyone else's work. The share of
// the files' pages still cached is printed before each kind of run. The
// folder is deleted at the end. Prints its figures, ends with one line naming
// each goal met or missed, and exits non-zero when one was missed.
//
//     bench_folderscanner [--runs N] [folder in which to make the temporary library]

#include "benchfigures.h"
#include "benchgoals.h"
#include "folderscanner.h"
#include "itemfilesmodel.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "scantestcontext.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{

constexpr int Products = 50;
constexpr int FilesPerProduct = 10;
constexpr qint64 FileSize = 4000000;
constexpr double ScanGoal = 0.9;
// Measured at about 0.01 s: a scan that read the files again would take seconds.
constexpr qint64 SecondScanGoalNs = 100000000;

QTextStream out(stdout);

double seconds(qint64 nanoseconds)
{
    return nanoseconds / 1e9;
}

double megabytesPerSecond(qint64 bytes, qint64 nanoseconds)
{
    return bytes / 1e6 / seconds(nanoseconds);
}

// Random content, hashed as it is written.
QString writeRandomFile(const QString& path, std::mt19937_64& random)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    std::vector<quint64> block(64 * 1024 / sizeof(quint64));
    qint64 left = FileSize;
    while (left > 0) {
        for (quint64& word : block)
            word = random();
        const qint64 size = std::min<qint64>(left, qint64(block.size() * sizeof(quint64)));
        const char* data = reinterpret_cast<const char*>(block.data());
        if (file.write(data, size) != size)
            return QString();
        hash.addData(data, int(size));
        left -= size;
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Drops the files' pages from the page cache; false when one cannot be.
bool dropFromCache(const QStringList& paths)
{
    bool dropped = true;
    for (const QString& path : paths) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        if (fd < 0) {
            dropped = false;
            continue;
        }
        // Dirty pages cannot be dropped: written out first.
        dropped = ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0 && dropped;
        ::close(fd);
    }
    return dropped;
}

// The share of the files' pages in the page cache, 0 to 1; -1 when it cannot
// be told.
double cachedShare(const QStringList& paths)
{
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    qint64 pages = 0;
    qint64 cached = 0;
    std::vector<unsigned char> residency;
    for (const QString& path : paths) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        if (fd < 0)
            return -1;
        void* map = ::mmap(nullptr, size_t(FileSize), PROT_READ, MAP_SHARED, fd, 0);
        ::close(fd);
        if (map == MAP_FAILED)
            return -1;
        residency.resize(size_t((FileSize + pageSize - 1) / pageSize));
        const bool known = ::mincore(map, size_t(FileSize), residency.data()) == 0;
        ::munmap(map, size_t(FileSize));
        if (!known)
            return -1;
        pages += qint64(residency.size());
        for (unsigned char page : residency)
            cached += page & 1;
    }
    return pages > 0 ? double(cached) / double(pages) : -1;
}

qint64 runMd5sum(const QStringList& paths)
{
    QElapsedTimer timer;
    timer.start();
    QProcess md5sum;
    md5sum.setStandardOutputFile(QProcess::nullDevice());
    md5sum.start(QStringLiteral("md5sum"), paths);
    if (!md5sum.waitForFinished(-1) || md5sum.exitStatus() != QProcess::NormalExit || md5sum.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed();
}

// A library of one product per title folder whose files list the checksums,
// none of them found yet, as the program knows the library before its first
// scan.
struct Library
{
    std::vector<std::unique_ptr<LibraryItem>> items;
    std::vector<LibraryFile*> files;

    explicit Library(const QStringList& checksums)
    {
        for (int p = 0; p < Products; ++p) {
            auto item = std::make_unique<LibraryItem>();
            item->setPublisher(QStringLiteral("Publisher %1").arg(p % 7));
            item->setTitle(QStringLiteral("Title %1").arg(p));
            item->setProductId(QString::number(5000 + p));
            for (int f = 0; f < FilesPerProduct; ++f) {
                auto* file = new LibraryFile(item.get());
                file->setServerFileName(QStringLiteral("Part %1.pdf").arg(f));
                file->setCryptographicHashesMap(
                    {{checksums.at(p * FilesPerProduct + f), QDateTime(QDate(2024, 1, 1), QTime(0, 0))}});
                item->filesModel()->addNewFile(file);
                files.push_back(file);
            }
            items.push_back(std::move(item));
        }
    }

    int found() const
    {
        int count = 0;
        for (const LibraryFile* file : files)
            count += file->status() == LibraryFile::Downloaded && !file->localLastModified().isNull() ? 1 : 0;
        return count;
    }
};

// Builds the input as the application object does and waits for the scan's end.
qint64 runScan(FolderScanner& scanner, const Library& library, const QString& folder, qint64* inputNanoseconds)
{
    QElapsedTimer timer;
    timer.start();
    FolderScannerInfo info;
    for (const auto& item : library.items)
        item->filesModel()->prepareFilesHashMap(info);
    *inputNanoseconds = timer.nsecsElapsed();

    QEventLoop loop;
    bool started = false;
    const auto connection = QObject::connect(&scanner, &FolderScanner::scanningChanged, &loop, [&] {
        if (scanner.scanning())
            started = true;
        else if (started)
            loop.quit();
    });
    scanner.run(info, folder, false);
    loop.exec();
    QObject::disconnect(connection);
    return timer.nsecsElapsed();
}

QString secondsList(const std::vector<qint64>& runs, int decimals = 2)
{
    QStringList texts;
    for (const qint64 run : runs)
        texts.append(QString::number(seconds(run), 'f', decimals));
    return texts.join(QStringLiteral(", "));
}

qint64 medianOf(const std::vector<qint64>& runs)
{
    return qint64(median(std::vector<double>(runs.begin(), runs.end())));
}

QString percent(double share)
{
    return share < 0 ? QStringLiteral("unknown") : QString::number(share * 100, 'f', 0) + QLatin1Char('%');
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The scanner's log lines would drown the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    QStringList arguments = app.arguments().mid(1);
    const int runs = std::max(1, argument(arguments, QStringLiteral("--runs"), 3));
    const int runsAt = arguments.indexOf(QStringLiteral("--runs"));
    if (runsAt >= 0)
        arguments.erase(arguments.begin() + runsAt, arguments.begin() + std::min(runsAt + 2, int(arguments.size())));
    const QString base = arguments.isEmpty() ? QDir::tempPath() : arguments.first();
    QTemporaryDir dir(base + QStringLiteral("/bench_folderscanner-XXXXXX"));
    if (!dir.isValid()) {
        out << "cannot make a folder in " << base << "\n";
        return 1;
    }
    ScanTestContext context(dir.path());
    const QString library = context.settings()->libraryDirectory();

    out << "writing " << Products * FilesPerProduct << " files of " << FileSize << " bytes into " << library << "\n";
    out.flush();
    std::mt19937_64 random(20240601);
    QStringList paths;
    QStringList checksums;
    for (int p = 0; p < Products; ++p) {
        const QString folder = library + QLatin1Char('/') + QStringLiteral("Publisher %1/Title %2").arg(p % 7).arg(p);
        QDir().mkpath(folder);
        for (int f = 0; f < FilesPerProduct; ++f) {
            const QString path = folder + QLatin1Char('/') + QStringLiteral("Part %1.pdf").arg(f);
            const QString checksum = writeRandomFile(path, random);
            if (checksum.isEmpty()) {
                out << "cannot write " << path << "\n";
                return 1;
            }
            paths.append(path);
            checksums.append(checksum);
        }
    }
    const qint64 bytes = qint64(paths.size()) * FileSize;

    BenchGoals goals;
    FolderScanner scanner;
    bool everyFileFound = true;
    bool dropped = true;
    bool md5sumFailed = false;
    std::unique_ptr<Library> last;
    for (const bool cold : {true, false}) {
        std::vector<qint64> md5sumRuns;
        std::vector<qint64> scanRuns;
        double leastCached = 1;
        double mostCached = 0;
        const auto prepare = [&] {
            if (cold)
                dropped = dropFromCache(paths) && dropped;
            const double share = cachedShare(paths);
            leastCached = std::min(leastCached, share);
            mostCached = std::max(mostCached, share);
        };
        if (!cold)
            runMd5sum(paths); // every file read once, so that each warm run finds them cached
        for (int round = 0; round < runs; ++round) {
            // The order swaps every round: neither always comes after the other.
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == (round % 2 == 0)) {
                    prepare();
                    const qint64 time = runMd5sum(paths);
                    md5sumFailed = md5sumFailed || time < 0;
                    md5sumRuns.push_back(time);
                } else {
                    last = std::make_unique<Library>(checksums);
                    prepare();
                    qint64 input = 0;
                    scanRuns.push_back(runScan(scanner, *last, library, &input));
                    everyFileFound = everyFileFound && last->found() == paths.size();
                }
            }
        }
        if (md5sumFailed) {
            out << "md5sum failed\n";
            return 1;
        }
        const qint64 md5sum = medianOf(md5sumRuns);
        const qint64 scan = medianOf(scanRuns);
        const double ratio = double(md5sum) / double(scan);
        const QString label = cold ? QStringLiteral("cold cache") : QStringLiteral("warm cache");
        out << QStringLiteral("%1 (files' pages cached before a run: %2 to %3):\n")
                   .arg(label, percent(leastCached), percent(mostCached));
        out << QStringLiteral("  md5sum:     %1 s; median %2 MB/s\n")
                   .arg(secondsList(md5sumRuns))
                   .arg(megabytesPerSecond(bytes, md5sum), 0, 'f', 0);
        out << QStringLiteral("  first scan: %1 s; median %2 MB/s = %3 x md5sum")
                   .arg(secondsList(scanRuns))
                   .arg(megabytesPerSecond(bytes, scan), 0, 'f', 0)
                   .arg(ratio, 0, 'f', 2);
        if (cold)
            out << " (not judged: the disk decides)\n";
        else
            out << QStringLiteral(" (goal >= %1): %2\n")
                       .arg(ScanGoal, 0, 'f', 2)
                       .arg(goals.judge(QStringLiteral("first scan at least 0.9x md5sum, warm cache"),
                                        ratio >= ScanGoal));
    }
    if (!dropped)
        out << "(some files' pages could not be dropped from the cache)\n";
    out << QStringLiteral("files: %1, bytes: %2, every file recognised by every first scan: %3\n")
               .arg(paths.size())
               .arg(bytes)
               .arg(goals.judge(QStringLiteral("every file recognised"), everyFileFound));

    std::vector<qint64> secondRuns;
    qint64 secondInput = 0;
    for (int run = 0; run < runs; ++run)
        secondRuns.push_back(runScan(scanner, *last, library, &secondInput));
    const qint64 second = medianOf(secondRuns);
    out << QStringLiteral("second scan (nothing changed): %1 s, median %2 s, of which building the input %3 s "
                          "(goal < %4 s): %5\n")
               .arg(secondsList(secondRuns, 3))
               .arg(seconds(second), 0, 'f', 3)
               .arg(seconds(secondInput), 0, 'f', 3)
               .arg(seconds(SecondScanGoalNs), 0, 'f', 1)
               .arg(goals.judge(QStringLiteral("second scan under 0.1 s"), second < SecondScanGoalNs));
    return goals.finish(out);
}
