// Folder scan speed. Writes 500 files of 4,000,000 bytes (2 GB in all) into
// publisher and title folders of a temporary library folder, makes a library
// whose files list their checksums, and measures:
//  - md5sum over the same files (twice, the faster run counts);
//  - a first scan, which hashes every file (goal: at least 0.9 times md5sum's
//    throughput);
//  - a second scan with nothing changed, input building included (goal:
//    under 1 s: downloaded files known unchanged are not read).
// The folder is deleted at the end. Prints its figures, ends with one line
// naming each goal met or missed, and exits non-zero when one was missed.
//
//     bench_folderscanner [folder in which to make the temporary library]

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

namespace
{

constexpr int Products = 50;
constexpr int FilesPerProduct = 10;
constexpr qint64 FileSize = 4000000;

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

// Builds the input as the application object does and waits for the scan's end.
qint64 runScan(FolderScanner& scanner, const std::vector<std::unique_ptr<LibraryItem>>& items, const QString& folder,
               qint64* inputNanoseconds)
{
    QElapsedTimer timer;
    timer.start();
    FolderScannerInfo info;
    for (const auto& item : items)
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The scanner's log lines would drown the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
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
    std::vector<std::unique_ptr<LibraryItem>> items;
    std::vector<LibraryFile*> files;
    QStringList paths;
    for (int p = 0; p < Products; ++p) {
        auto item = std::make_unique<LibraryItem>();
        item->setPublisher(QStringLiteral("Publisher %1").arg(p % 7));
        item->setTitle(QStringLiteral("Title %1").arg(p));
        item->setProductId(QString::number(5000 + p));
        const QString folder = library + QLatin1Char('/') + QStringLiteral("Publisher %1/Title %2").arg(p % 7).arg(p);
        QDir().mkpath(folder);
        for (int f = 0; f < FilesPerProduct; ++f) {
            const QString name = QStringLiteral("Part %1.pdf").arg(f);
            const QString path = folder + QLatin1Char('/') + name;
            const QString checksum = writeRandomFile(path, random);
            if (checksum.isEmpty()) {
                out << "cannot write " << path << "\n";
                return 1;
            }
            auto* file = new LibraryFile(item.get());
            file->setServerFileName(name);
            file->setCryptographicHashesMap({{checksum, QDateTime(QDate(2024, 1, 1), QTime(0, 0))}});
            item->filesModel()->addNewFile(file);
            files.push_back(file);
            paths.append(path);
        }
        items.push_back(std::move(item));
    }
    const qint64 bytes = qint64(paths.size()) * FileSize;

    const qint64 md5sumFirst = runMd5sum(paths);
    FolderScanner scanner;
    qint64 firstInput = 0;
    const qint64 first = runScan(scanner, items, library, &firstInput);
    const qint64 md5sumSecond = runMd5sum(paths);
    if (md5sumFirst < 0 || md5sumSecond < 0) {
        out << "md5sum failed\n";
        return 1;
    }
    int found = 0;
    for (const LibraryFile* file : files)
        found += file->status() == LibraryFile::Downloaded && !file->localLastModified().isNull() ? 1 : 0;
    qint64 secondInput = 0;
    const qint64 second = runScan(scanner, items, library, &secondInput);

    BenchGoals goals;
    const qint64 md5sum = std::min(md5sumFirst, md5sumSecond);
    const double ratio = double(md5sum) / double(first);
    out << QStringLiteral("files: %1, bytes: %2, recognised by the first scan: %3: %4\n")
               .arg(paths.size())
               .arg(bytes)
               .arg(found)
               .arg(goals.judge(QStringLiteral("every file recognised"), found == paths.size()));
    out << QStringLiteral("md5sum: %1 s and %2 s, best %3 MB/s\n")
               .arg(seconds(md5sumFirst), 0, 'f', 3)
               .arg(seconds(md5sumSecond), 0, 'f', 3)
               .arg(megabytesPerSecond(bytes, md5sum), 0, 'f', 0);
    out << QStringLiteral("first scan (every file hashed): %1 s, %2 MB/s = %3 x md5sum (goal >= 0.90): %4\n")
               .arg(seconds(first), 0, 'f', 3)
               .arg(megabytesPerSecond(bytes, first), 0, 'f', 0)
               .arg(ratio, 0, 'f', 2)
               .arg(goals.judge(QStringLiteral("first scan at least 0.9x md5sum"), ratio >= 0.9));
    out << QStringLiteral("second scan (nothing changed): %1 s, of which building the input %2 s (goal < 1 s): %3\n")
               .arg(seconds(second), 0, 'f', 3)
               .arg(seconds(secondInput), 0, 'f', 3)
               .arg(goals.judge(QStringLiteral("second scan under 1 s"), second < 1000000000));
    return goals.finish(out);
}
