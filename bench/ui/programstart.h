#pragma once

// The program as a user starts it, for the start benchmarks: its own
// process, started from the built binary with a profile of its own (settings,
// a library cache of the sample library, its covers served by the store
// simulator), signed in through credentials in a keyring of a private D-Bus
// session, so that its start reads the keyring and asks the single-instance
// guard as it always does. The frame probe (frameprobe.cpp, loaded with
// LD_PRELOAD) reports the first presented frame in which the list shows rows,
// the memory once the program has settled, and quits the program.
//
// A bare Qt Quick program showing a list of as many rows (the benchmark
// binary started with --bare-list) is measured the same way, as the
// reference of what any Qt Quick program on this machine needs.

#include "benchfigures.h"
#include "keychaincredentialstore.h"
#include "remoteapi.h"
#include "samplecache.h"
#include "teststore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlContext>
#include <QQuickView>
#include <QSettings>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QVector>

#include <ctime>
#include <functional>
#include <memory>

namespace ProgramStart {

inline qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// What one start gave; a figure below 0 was not reported.
struct Run
{
    double firstRowsMs = -1; // process start to the first presented frame with rows
    int rows = 0;            // rows of the list in that frame
    int drawn = 0;           // delegates drawn in it
    double residentMiB = -1; // once settled
    double peakMiB = -1;
    double longestStallMs = -1; // GUI thread, from the first rows to settled
    int stalls = 0;
    int exitCode = -1;
    QStringList otherOutput; // what else the program printed on standard error
    // The program's own marks of its start (TAMARINDHALL_START_TRACE set):
    // ms from the process start, and what was reached.
    QVector<QPair<double, QString>> marks;
};

// Starts program with arguments and the probe, hands each line it writes on
// its error channel, split into words, to take, and waits for it to end.
// Lines take leaves (it returns false) go to otherOutput. startedNs is the
// monotonic time just before the start. Returns the exit code, -1 after a
// crash or when it was killed at the timeout.
using LineTaker = std::function<bool(const QList<QByteArray>& words, const QByteArray& line)>;
inline int runProbed(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                     int timeoutMs, qint64& startedNs, const LineTaker& take, QStringList& otherOutput)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // Its log lines on the console go nowhere, as for a start from the desktop.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    startedNs = monotonicNs();
    process.start(program, arguments);
    if (!process.waitForStarted(30000)) {
        otherOutput << QStringLiteral("did not start: ") + process.errorString();
        return -1;
    }
    QElapsedTimer waited;
    waited.start();
    QByteArray pending;
    const auto readLines = [&] {
        pending += process.readAllStandardError();
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (!take(line.split(' '), line) && !line.isEmpty())
                otherOutput << QString::fromLocal8Bit(line);
        }
    };
    while (process.state() != QProcess::NotRunning && waited.elapsed() < timeoutMs) {
        process.waitForReadyRead(100);
        readLines();
    }
    if (process.state() != QProcess::NotRunning) {
        otherOutput << QStringLiteral("did not end in %1 s; killed").arg(timeoutMs / 1000);
        process.kill();
        process.waitForFinished(10000);
    }
    readLines();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Starts program with arguments and the probe, and waits for it to end.
inline Run runOnce(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                   int timeoutMs = 120000)
{
    Run run;
    qint64 started = 0;
    const auto take = [&](const QList<QByteArray>& words, const QByteArray& line) {
        if (words.value(0) == "starttrace") {
            const int what = line.indexOf(' ', line.indexOf(' ') + 1);
            run.marks.append({double(words.value(1).toLongLong() - started) / 1e6,
                              QString::fromUtf8(what > 0 ? line.mid(what + 1) : QByteArray())});
            return true;
        }
        if (words.value(0) != "frameprobe")
            return false;
        if (words.value(1) == "rows") {
            run.firstRowsMs = double(words.value(2).toLongLong() - started) / 1e6;
            run.rows = words.value(3).toInt();
            run.drawn = words.value(4).toInt();
        } else if (words.value(1) == "memory") {
            run.residentMiB = words.value(2).toDouble() / 1024.0;
            run.peakMiB = words.value(3).toDouble() / 1024.0;
        } else if (words.value(1) == "stall") {
            run.longestStallMs = words.value(2).toDouble();
            run.stalls = words.value(3).toInt();
        }
        return true;
    };
    run.exitCode = runProbed(program, arguments, environment, timeoutMs, started, take, run.otherOutput);
    return run;
}

// The bare reference: a window of the program's default size with a list of
// count rows of text from a C++ model, nothing else.
inline int runBareList(int argc, char** argv, int count)
{
    QGuiApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QGuiApplication app(argc, argv);
    QStringList titles;
    titles.reserve(count);
    for (int i = 0; i < count; ++i)
        titles << QStringLiteral("Product %1 of the library, with a title of a usual length").arg(i + 1);
    QStringListModel model(titles);
    QQuickView view;
    view.rootContext()->setContextProperty(QStringLiteral("titles"), &model);
    QTemporaryDir folder;
    const QString scene = folder.filePath(QStringLiteral("BareList.qml"));
    QFile file(scene);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("import QtQuick 2.15\n"
               "ListView {\n"
               "    objectName: \"libraryListView\"\n"
               "    model: titles\n"
               "    delegate: Text { width: ListView.view.width; height: 40; text: model.display }\n"
               "}\n");
    file.close();
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl::fromLocalFile(scene));
    view.resize(920, 700);
    view.show();
    return app.exec();
}

// The program's folders (home, data, settings, cache and temporary files)
// inside profile, in environment, the program's, and for this process (the
// keyring it starts), except the temporary folder: this process makes the
// next run's profile there after this one is gone. The single-instance guard's
// keys derive from the temporary folder: a program that another run on this
// machine started (the same user) must not turn this one away.
inline void useProfileFolders(const QTemporaryDir& profile, QProcessEnvironment& environment)
{
    const QMap<QString, QString> folders{
        {QStringLiteral("HOME"), profile.path()},
        {QStringLiteral("XDG_DATA_HOME"), profile.filePath(QStringLiteral("data"))},
        {QStringLiteral("XDG_CONFIG_HOME"), profile.filePath(QStringLiteral("config"))},
        {QStringLiteral("XDG_CACHE_HOME"), profile.filePath(QStringLiteral("cache"))},
        {QStringLiteral("TMPDIR"), profile.filePath(QStringLiteral("tmp"))},
    };
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        QDir().mkpath(it.value());
        if (it.key() != QLatin1String("TMPDIR"))
            qputenv(it.key().toLocal8Bit(), it.value().toLocal8Bit());
        environment.insert(it.key(), it.value());
    }
}

// A private D-Bus session with an unlocked throw-away keyring, for as long
// as the object lives.
class KeyringSession
{
public:
    explicit KeyringSession(const QString& folder)
    {
        m_bus.setProcessChannelMode(QProcess::SeparateChannels);
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted(10000))
            return;
        QElapsedTimer waited;
        waited.start();
        while (!m_bus.canReadLine() && waited.elapsed() < 10000)
            m_bus.waitForReadyRead(100);
        m_address = QString::fromUtf8(m_bus.readLine().trimmed());
        if (m_address.isEmpty())
            return;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), folder);
        m_keyring.setProcessEnvironment(environment);
        m_keyring.setProcessChannelMode(QProcess::SeparateChannels);
        // A password on standard input creates and unlocks the login keyring;
        // the command returns once the daemon serves the session, and the
        // daemon ends with the session's bus.
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                        {QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        if (!m_keyring.waitForStarted(10000))
            return;
        m_keyring.write("throwaway");
        m_keyring.closeWriteChannel();
        m_keyring.waitForFinished(20000);
        // Before the keyring owns its name, a request would have the bus
        // start another daemon, whose keyring is locked.
        QElapsedTimer registered;
        registered.start();
        while (!serviceRegistered(environment) && registered.elapsed() < 20000)
            QThread::msleep(100);
        m_ready = serviceRegistered(environment);
    }
    ~KeyringSession()
    {
        for (QProcess* process : {&m_keyring, &m_bus}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished(5000);
        }
    }
    KeyringSession(const KeyringSession&) = delete;
    KeyringSession& operator=(const KeyringSession&) = delete;

    QString address() const { return m_ready ? m_address : QString(); }

private:
    static bool serviceRegistered(const QProcessEnvironment& environment)
    {
        QProcess ask;
        ask.setProcessEnvironment(environment);
        ask.start(QStringLiteral("dbus-send"),
                  {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.DBus"),
                   QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                   QStringLiteral("string:org.freedesktop.secrets")});
        return ask.waitForFinished(5000) && ask.readAllStandardOutput().contains("boolean true");
    }

    QProcess m_bus;
    QProcess m_keyring;
    QString m_address;
    bool m_ready = false;
};

// The profile of a signed-in user whose library cache holds count products.
class SignedInProfile
{
public:
    // Call before anything in this process uses D-Bus or the settings.
    explicit SignedInProfile(int count)
        : m_store(SampleCache::options(count))
    {
        if (!m_profile.isValid() || !m_store.isRunning()) {
            m_error = QStringLiteral("no profile folder or the store simulator did not start");
            return;
        }
        m_environment = QProcessEnvironment::systemEnvironment();
        useProfileFolders(m_profile, m_environment);
        // The simulator's addresses (set by TestStore in this process).
        for (const char* name : {"TAMARINDHALL_SITE_URL", "TAMARINDHALL_API_URL", "TAMARINDHALL_UPDATE_URL"})
            m_environment.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
        m_keyring = std::make_unique<KeyringSession>(m_profile.filePath(QStringLiteral("keyring")));
        if (m_keyring->address().isEmpty()) {
            m_error = QStringLiteral("no private D-Bus session (dbus-daemon and gnome-keyring-daemon are needed)");
            return;
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_keyring->address().toLocal8Bit());
        m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_keyring->address());

        // The program's names, from which its settings and folders derive.
        const QString ownName = QCoreApplication::applicationName();
        QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
        QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
        const StoreAccount account = m_store->demoAccount();
        const StoreTokens tokens = m_store->issueTokens(account.applicationKey);
        {
            QSettings settings;
            settings.setValue(RemoteAPI::customerIdSetting, tokens.customerId);
            settings.setValue(QStringLiteral("libraryDirectory"), m_profile.filePath(QStringLiteral("Library")));
        }
        if (!writeCredentials(account.applicationKey, tokens))
            return;
        writeCache(count);
        QCoreApplication::setApplicationName(ownName);
    }

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QProcessEnvironment environment() const { return m_environment; }
    QString cachePath() const { return m_cachePath; }
    TestStore& store() { return m_store; }

private:
    bool writeCredentials(const QString& applicationKey, const StoreTokens& tokens)
    {
        const QList<QPair<QString, QString>> entries{{RemoteAPI::appKeyEntry, applicationKey},
                                                     {RemoteAPI::accessTokenEntry, tokens.accessToken},
                                                     {RemoteAPI::jwtEntry, tokens.jwt}};
        // The keyring comes up in the background: tried until it keeps them.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 20000) {
            KeychainCredentialStore keyring(QStringLiteral("Tamarindhall"));
            for (const auto& entry : entries)
                keyring.write(entry.first, entry.second);
            keyring.waitForPendingJobs();
            if (keyring.read(RemoteAPI::jwtEntry) == tokens.jwt)
                return true;
            QThread::msleep(200);
        }
        m_error = QStringLiteral("the keyring did not keep the credentials");
        return false;
    }

    void writeCache(int count)
    {
        const QString dataFolder = m_profile.filePath(QStringLiteral("data/Veltranor/Tamarindhall"));
        QDir().mkpath(dataFolder);
        QJsonArray products = SampleCache::products(count, m_profile.filePath(QStringLiteral("Library")));
        SampleCache::serveCoversFrom(products, m_store.baseUrl().toString());
        m_cachePath = dataFolder + QStringLiteral("/library.dat");
        QFile cache(m_cachePath);
        if (!cache.open(QIODevice::WriteOnly) || cache.write(SampleCache::encode(products, true)) <= 0)
            m_error = QStringLiteral("cannot write the library cache");
    }

    QTemporaryDir m_profile;
    TestStore m_store;
    std::unique_ptr<KeyringSession> m_keyring;
    QProcessEnvironment m_environment;
    QString m_cachePath;
    QString m_error;
};

} // namespace ProgramStart
