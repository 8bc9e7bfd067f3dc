// tamarindhall-storesim: the store simulator as a program, for running the
// client against it by hand (scripts/run-client.sh) and for benchmarks.

#include "storesimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// One socket pair: the signal handler writes to end 1 and a QSocketNotifier watches end 0. Both
// ends stay -1 until socketpair() succeeds, and the handlers are installed only after that, so the
// handler never writes to -1.
int signalPipe[2] = {-1, -1};

// Installed for SIGINT and SIGTERM. It only writes one byte. The notifier on the other end then
// wakes the event loop, so app.exec() returns and store.stop() runs in normal code rather than
// inside the handler.
void onSignal(int)
{
    const char byte = 1;
    // Nothing else is safe here; the event loop reads the byte and quits.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// "16384x2000,200000": sizes, each repeated as often as its "xCOUNT" says.
bool parseFileSizes(const QString& text, QVector<qint64>* sizes)
{
    // Caps the total number of sizes across all comma-separated entries, not each entry. It is
    // checked before each append, so "1x2000000" fails without allocating.
    constexpr int MaxCount = 1000000;
    for (const QString& entry : text.split(QLatin1Char(','))) {
        bool sizeOk = false;
        bool countOk = true;
        // The text before the first 'x' is the size. For "16384x2000" that is 16384 with a count
        // of 2000; "200000" has no 'x' and counts once. An empty entry, as from a trailing comma,
        // fails toLongLong and rejects the whole list.
        const qint64 size = entry.section(QLatin1Char('x'), 0, 0).toLongLong(&sizeOk);
        // section(x, 1) takes everything after the first 'x'. So "5x2x3" yields "2x3", which fails
        // toInt, and "5x" yields an empty string, which also fails.
        const int count = entry.contains(QLatin1Char('x')) ? entry.section(QLatin1Char('x'), 1).toInt(&countOk) : 1;
        // Zero or negative counts and negative sizes are rejected. Entries already appended stay
        // in sizes on failure; the caller exits with code 2 in that case.
        if (!sizeOk || !countOk || size < 0 || count < 1 || sizes->size() + count > MaxCount)
            return false;
        // Appends count copies of size. "16384x2000,200000" gives 2001 entries: 2000 of 16384
        // followed by one of 200000.
        sizes->append(QVector<qint64>(count, size));
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // The application object must exist before parser.process(), which reads its arguments and may
    // print help and exit.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tamarindhall-storesim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The Tamarindhall store's services on 127.0.0.1, with a sample library."));
    parser.addHelpOption();
    // The default is "0". toUInt fails on a negative number, so only 0 to 65535 passes the check
    // below.
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption addressFileOption(QStringLiteral("address-file"),
                                               QStringLiteral("Write the base address into this file once listening."),
                                               QStringLiteral("file"));
    const QCommandLineOption productsOption(QStringLiteral("products"), QStringLiteral("Number of products (default 40)."),
                                            QStringLiteral("count"), QStringLiteral("40"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the sample library."),
                                        QStringLiteral("seed"), QStringLiteral("1"));
    const QCommandLineOption smallOption(QStringLiteral("no-large-files"), QStringLiteral("No files of tens of megabytes."));
    const QCommandLineOption describedOption(
        QStringLiteral("described-checksums"),
        QStringLiteral("Checksums from the file descriptions, not the contents: fast listings of large libraries, "
                       "whose downloads then fail their checksum."));
    const QCommandLineOption longTitlesOption(QStringLiteral("long-titles"), QStringLiteral("Titles of up to 200 characters."));
    const QCommandLineOption updateOption(QStringLiteral("offer-update"),
                                          QStringLiteral("Offer this client version in the update information."),
                                          QStringLiteral("version"));
    const QCommandLineOption installerPageOption(
        QStringLiteral("installer-error-page"),
        QStringLiteral("Answer the installer's address with 200 and a short HTML page instead of the package."));
    const QCommandLineOption informationSizeOption(
        QStringLiteral("update-information-size"),
        QStringLiteral("Pad the update information with filler release notes to this many bytes."),
        QStringLiteral("bytes"));
    const QCommandLineOption releaseNotesOption(
        QStringLiteral("release-notes"),
        QStringLiteral("With --offer-update: the release notes, read from this file (UTF-8) as they are."),
        QStringLiteral("file"));
    const QCommandLineOption informationGzipOption(
        QStringLiteral("update-information-gzip"),
        QStringLiteral("Send the update information gzip-encoded; with --update-information-size, that many "
                       "bytes before encoding (a gigabyte is a megabyte on the wire)."));
    const QCommandLineOption informationHoldOption(
        QStringLiteral("update-information-hold"),
        QStringLiteral("Announce the whole update information but send only this many bytes of it, then hold "
                       "the connection open, one more byte every quarter of a second."),
        QStringLiteral("bytes"));
    const QCommandLineOption installerCutOption(
        QStringLiteral("installer-cut"),
        QStringLiteral("Close the connection after this many bytes of the installer, its whole length announced."),
        QStringLiteral("bytes"));
    const QCommandLineOption throttleOption(QStringLiteral("throttle"),
                                            QStringLiteral("Serve every file at most this many bytes a second."),
                                            QStringLiteral("bytes"));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"),
                                           QStringLiteral("Print one line per request: method, path and status."));
    const QCommandLineOption sizesOption(
        QStringLiteral("leading-file-sizes"),
        QStringLiteral("Sizes in bytes of the first file of the first products, in product order, comma-separated; "
                       "SIZExCOUNT gives COUNT products that size (transfer benchmarks)."),
        QStringLiteral("sizes"));
    parser.addOptions({portOption, addressFileOption, productsOption, seedOption, smallOption, describedOption,
                       longTitlesOption, updateOption, releaseNotesOption, installerPageOption,
                       informationSizeOption, informationGzipOption, informationHoldOption, installerCutOption,
                       throttleOption, verboseOption, sizesOption});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    bool ok = false;
    // The range check matters because the value is later narrowed to quint16 for start(). Without
    // it, 65536 would silently become port 0.
    const uint port = parser.value(portOption).toUInt(&ok);
    // Argument errors return 2; failures at run time (listening, address file, signal setup)
    // return 1.
    if (!ok || port > 65535) {
        err << "Invalid port: " << parser.value(portOption) << '\n';
        return 2;
    }
    SampleLibrary::Options options;
    options.productCount = parser.value(productsOption).toInt(&ok);
    // Zero products is accepted and gives an empty library.
    if (!ok || options.productCount < 0 || options.productCount > 1000000) {
        err << "Invalid product count: " << parser.value(productsOption) << '\n';
        return 2;
    }
    options.seed = parser.value(seedOption).toULongLong(&ok);
    if (!ok) {
        err << "Invalid seed: " << parser.value(seedOption) << '\n';
        return 2;
    }
    // The two "off" flags are inverted, so large files and exact checksums are on unless the user
    // turns them off.
    options.largeFiles = !parser.isSet(smallOption);
    options.exactChecksums = !parser.isSet(describedOption);
    options.longTitles = parser.isSet(longTitlesOption);
    if (parser.isSet(sizesOption) && !parseFileSizes(parser.value(sizesOption), &options.leadingFileSizes)) {
        err << "Invalid file sizes: " << parser.value(sizesOption) << '\n';
        return 2;
    }

    // Zero means no throttling. An explicit --throttle must be positive, so 0 cannot be confused
    // with the unset case.
    qint64 bytesPerSecond = 0;
    if (parser.isSet(throttleOption)) {
        bytesPerSecond = parser.value(throttleOption).toLongLong(&ok);
        if (!ok || bytesPerSecond <= 0) {
            err << "Invalid throttle: " << parser.value(throttleOption) << '\n';
            return 2;
        }
    }

    UpdateInformationOptions information;
    if (parser.isSet(informationSizeOption)) {
        information.size = parser.value(informationSizeOption).toLongLong(&ok);
        if (!ok || information.size < 0) {
            err << "Invalid update information size: " << parser.value(informationSizeOption) << '\n';
            return 2;
        }
    }
    information.gzip = parser.isSet(informationGzipOption);
    if (parser.isSet(informationHoldOption)) {
        information.holdAfterBytes = parser.value(informationHoldOption).toLongLong(&ok);
        if (!ok || information.holdAfterBytes < 0) {
            err << "Invalid update information hold: " << parser.value(informationHoldOption) << '\n';
            return 2;
        }
    }
    // This default is only used if --offer-update is set, since setUpdateInformation() is called
    // only then.
    QString releaseNotes = QStringLiteral("<p>A newer version of the client.</p>");
    if (parser.isSet(releaseNotesOption)) {
        QFile file(parser.value(releaseNotesOption));
        if (!file.open(QIODevice::ReadOnly)) {
            err << "Cannot read the release notes " << parser.value(releaseNotesOption) << '\n';
            return 2;
        }
        // Read whole and decoded as UTF-8, with no trimming.
        releaseNotes = QString::fromUtf8(file.readAll());
    }
    InstallerOptions installer;
    if (parser.isSet(installerPageOption)) {
        // The page replaces the installer body and type. --installer-cut may still apply on top of
        // it.
        installer.body = "<html><body><h1>Not available</h1></body></html>\n";
        installer.contentType = "text/html";
    }
    if (parser.isSet(installerCutOption)) {
        installer.dropAfterBytes = parser.value(installerCutOption).toLongLong(&ok);
        if (!ok || installer.dropAfterBytes < 0) {
            err << "Invalid installer cut: " << parser.value(installerCutOption) << '\n';
            return 2;
        }
    }

    // The store is built first because the throttle needs its generated products. Every file of
    // every product gets the same rate.
    StoreSimulator store(options);
    if (bytesPerSecond > 0) {
        FileFaults slow;
        slow.bytesPerSecond = bytesPerSecond;
        for (const SampleProduct& product : store.products()) {
            for (const SampleFile& file : product.files)
                store.setFileFaults(product.productId, file.bundleId, slow);
        }
    }
    if (parser.isSet(updateOption))
        store.setUpdateInformation(parser.value(updateOption), releaseNotes);
    // Both option sets are passed even when no flag was given, so the store gets their
    // default-constructed values.
    store.setUpdateInformationOptions(information);
    store.setInstallerOptions(installer);
    if (!store.start(quint16(port))) {
        err << "Cannot listen on 127.0.0.1:" << port << '\n';
        return 1;
    }

    // Nobody reads the request log here: keep it from growing for the whole run.
    QTimer logTrimmer;
    QObject::connect(&logTrimmer, &QTimer::timeout, &store, &StoreSimulator::clearRequestLog);
    // The interval is 10000 ms.
    logTrimmer.start(10000);
    if (parser.isSet(verboseOption)) {
        // Flushing after each line lets a script reading the pipe see each request as it happens
        // rather than when the buffer fills.
        QObject::connect(&store, &StoreSimulator::requestReceived, &app, [&out](const StoreRequest& request) {
            out << request.method << ' ' << request.path << " -> " << request.status << '\n';
            out.flush();
        });
    }

    // Printed only after start() succeeded, matching the "once listening" promise of
    // --address-file.
    const QString address = store.baseUrl().toString();
    const StoreAccount demo = store.demoAccount();
    out << "Tamarindhall store simulator listening on " << address << '\n'
        << "Sample library: " << options.productCount << " products (seed " << options.seed << ")\n"
        << "Sign in with the demo account:\n"
        << "  e-mail:          " << demo.email << '\n'
        << "  password:        " << demo.password << '\n'
        << "  application key: " << demo.applicationKey << '\n';
    out.flush();

    if (parser.isSet(addressFileOption)) {
        QSaveFile file(parser.value(addressFileOption));
        // QSaveFile writes to a temporary file and commit() renames it into place. A script
        // polling for the address file therefore never reads a half-written address.
        if (!file.open(QIODevice::WriteOnly) || file.write(address.toUtf8() + '\n') < 0 || !file.commit()) {
            err << "Cannot write the address file " << parser.value(addressFileOption) << '\n';
            return 1;
        }
    }

    // A Unix socket pair serves as the self-pipe: write() is async-signal-safe, while calling
    // quit() from a handler would not be.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        err << "Cannot set up signal handling\n";
        return 1;
    }
    // Reading the pair's end 0, activated() fires once the handler's byte arrives. It is wired to
    // quit().
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    // The handlers are installed last, once the pair and the notifier exist. A signal before this
    // point ends the process the default way.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    const int result = app.exec();
    // This runs after a signal has ended the loop, so the store stops listening before the process
    // exits.
    store.stop();
    return result;
}
