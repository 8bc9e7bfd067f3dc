// The application updater against the store simulator: which offers reach the
// dialog, and how the installer is downloaded, saved and opened.

#include "../store/messagecapture.h"
#include "applicationupdater.h"
#include "englishtexts.h"
#include "fulldisk.h"
#include "processstatus.h"
#include "signalwait.h"
#include "stubapplicationcontext.h"
#include "systemopener.h"
#include "teststore.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include <sys/resource.h>

namespace {

// The update dialog as the updater sees it: its signals, the notes it is
// given, and a record of the functions called on it.
const char* const DialogQml = R"(
import QtQml 2.15
QtObject {
    signal yes()
    signal no()
    signal cancel()
    property string releaseNotes
    property var calls: []
    function open() { calls = calls.concat(["open"]) }
    function close() { calls = calls.concat(["close"]) }
}
)";

// An ar archive member: its header (name, modification time, owner, group,
// mode, size and the two closing bytes), then its content.
QByteArray arMember(const QByteArray& name, const QByteArray& content)
{
    return name.leftJustified(16) + QByteArray("0").leftJustified(12) + QByteArray("0").leftJustified(6)
           + QByteArray("0").leftJustified(6) + QByteArray("100644").leftJustified(8)
           + QByteArray::number(content.size()).leftJustified(10) + "`\n" + content;
}

// A reply that announces a length and ends after half of it without any
// network error, as a connection closed early can look to the client.
class ShortReply final : public QNetworkReply
{
public:
    // Builds the reply entirely in memory. The request, URL, GET operation and status 200 are set
    // by hand because no manager backend fills them in. The announced length is twice the body, so
    // any check that counts received bytes against Content-Length finds the download short.
    ShortReply(const QNetworkRequest& request, QObject* parent) : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        // The body is 64 KiB, so the header announces 131072 bytes while readData can hand out
        // only 65536.
        setHeader(QNetworkRequest::ContentLengthHeader, qint64(2 * m_body.size()));
        // Opened unbuffered, so every read goes straight to readData. The base class therefore
        // holds no copy of the body.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        // The zero-delay timer defers all signals until the event loop runs again. By then the
        // manager has returned the reply and the updater has connected its slots; signals emitted
        // in the constructor would reach no one.
        QTimer::singleShot(0, this, [this] {
            // The order is: headers known, data ready, progress at exactly half the announced
            // total, then finished. No error is set at any point, so the reply looks like a clean
            // end.
            emit metaDataChanged();
            emit readyRead();
            emit downloadProgress(m_body.size(), 2 * m_body.size());
            // setFinished comes before finished(), so isFinished() is already true inside any slot
            // connected to finished.
            setFinished(true);
            emit finished();
        });
    }

    // Does nothing: the whole body is already in memory and the timer will still report the end,
    // so an abort here neither stops the signals nor sets an error.
    void abort() override {}
    // What remains of the body past the read offset, plus whatever the base class reports. With
    // the device unbuffered, the remaining body is what counts.
    qint64 bytesAvailable() const override { return m_body.size() - m_read + QNetworkReply::bytesAvailable(); }

protected:
    // Copies from the current offset and advances it. Once the body is used up it returns 0 rather
    // than -1, so only the finished signal marks the end, as with a connection that simply stops.
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Reads are capped at what is left. For example, a 16384-byte read at offset 0 gets 16384;
        // at offset 65536 it gets 0.
        const qint64 n = std::min(maxSize, qint64(m_body.size()) - m_read);
        memcpy(data, m_body.constData() + m_read, size_t(n));
        m_read += n;
        return n;
    }

private:
    // A package's start: only its length tells that it is not whole.
    QByteArray m_body = ("!<arch>\n" + arMember("debian-binary", "2.0\n")).leftJustified(64 * 1024, 'x');
    // Offset of the next body byte to hand out. It only grows, and it never passes the body's
    // size.
    qint64 m_read = 0;
};

// The network as the updater meets it: every address asked for is recorded;
// the hosts of `routes` are served by the simulator, whatever the scheme
// (so that an address that must be refused would be answered if it were
// not); replies to `shortPath` end early without an error.
class RoutingNetwork final : public QNetworkAccessManager
{
public:
    // Maps a requested host to the address that answers it. Only the target's scheme, host and
    // port are used; the request's path and query are kept.
    QHash<QString, QUrl> routes;
    // Every URL in the order requested, as the updater gave it, before any routing or short reply.
    // Tests can therefore check which addresses were asked for, even ones that were redirected or
    // never served.
    QList<QUrl> asked;
    // Exact path whose requests get a ShortReply. Left empty, no request is cut short.
    QString shortPath;

protected:
    // Each request is recorded first, then either answered by a ShortReply or passed on to the
    // base manager, with its host swapped when a route matches.
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* data) override
    {
        asked.append(request.url());
        // The path must match exactly. Such a request never reaches the simulator, so the
        // simulator's request log does not count it.
        if (!shortPath.isEmpty() && request.url().path() == shortPath)
            return new ShortReply(request, this);
        QNetworkRequest routed(request);
        // A host without a route yields a default QUrl, which is invalid, so the request goes out
        // unchanged.
        const QUrl target = routes.value(request.url().host());
        if (target.isValid()) {
            QUrl url = request.url();
            url.setScheme(target.scheme());
            url.setHost(target.host());
            url.setPort(target.port());
            routed.setUrl(url);
        }
        return QNetworkAccessManager::createRequest(operation, routed, data);
    }
};

// The process's peak memory from its construction on: the high-water mark
// of its resident set, set back to the present size.
class PeakMemory final
{
public:
    // Peak-memory sampling uses Linux procfs. Writing "5" to clear_refs resets the resident-set
    // high-water mark (VmHWM) to the current resident size, so later peaks reflect only what
    // happens after construction.
    PeakMemory()
    {
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        // Counts as measured only if the file opens and the single byte is written in full. A
        // kernel that refuses the write leaves the old peak in place.
        m_measured = refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
        refs.close();
        // Baseline resident size in KiB, as statusKb reports it right after the reset.
        m_startKb = statusKb("VmRSS");
        // Also requires a positive baseline and a high-water mark within 1 MiB of it, which shows
        // the reset took effect. For example, RSS 50000 with HWM 50200 passes; an HWM still at
        // 80000 does not.
        m_measured = m_measured && m_startKb > 0 && statusKb("VmHWM") - m_startKb < 1024;
    }

    bool isMeasured() const { return m_measured; }
    // Growth of the peak above the baseline. For example, HWM 62000 against a start of 50000 gives
    // 12000 KiB.
    qint64 grownKb() const { return statusKb("VmHWM") - m_startKb; }

private:
    bool m_measured = false;
    qint64 m_startKb = 0;
};

// Gives the updater the routing network for the lifetime of a test.
class RoutingContext final : public StubApplicationContext
{
public:
    // Makes itself the application's context as soon as it is built. Each test keeps one on the
    // stack, so the updater sees this network for that test only.
    RoutingContext() { ApplicationContext::setInstance(this); }
    // Returns the member's address from a const method, which is why the network member is
    // mutable.
    QNetworkAccessManager* networkAccessManager() const override { return &network; }
    mutable RoutingNetwork network;
};

} // namespace

// Each test starts with a fresh dialog, store simulator, updater and opener built in init, and
// these are destroyed again in cleanup. No state carries over between tests except the
// process-wide settings made in initTestCase.
class TestApplicationUpdater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void versionComparison_data();
    void versionComparison();
    void offers_data();
    void offers();
    void informationEndings_data();
    void informationEndings();
    void informationSize_data();
    void informationSize();
    void compressedInformationIsUnpackedWithinTheBound_data();
    void compressedInformationIsUnpackedWithinTheBound();
    void localInformationFile_data();
    void localInformationFile();
    void aCheckWhileCheckingDoesNothing();
    void releaseNotesAreSanitised_data();
    void releaseNotesAreSanitised();
    void aChangelogIsShownAsWritten_data();
    void aChangelogIsShownAsWritten();
    void releaseNotesOfAnyShapeStayWithinBounds_data();
    void releaseNotesOfAnyShapeStayWithinBounds();
    void laterOnlyClosesTheDialog();
    void installer_data();
    void installer();
    void progressWithoutATotalStaysAtZero();
    void cancelDuringTheDownloadRemovesThePartialFile();
    void aFailedWriteStopsTheDownload_data();
    void aFailedWriteStopsTheDownload();
    void onlyADebianPackageIsKept_data();
    void onlyADebianPackageIsKept();
    void installerEndingEarlyIsRefused_data();
    void installerEndingEarlyIsRefused();
    void insecureAddressesAreRefused_data();
    void insecureAddressesAreRefused();
    void downloadLinksAreLoggedWithoutTheirQuery();

private:
    // The list of dialog functions the updater has called, in call order, read back from the QML
    // object's calls property.
    QStringList dialogCalls() const { return m_dialog->property("calls").toStringList(); }
    // Checks against the simulator offering the version, until the check ends.
    bool offer(const QString& version);
    // Hidden and system entries are listed too, so a hidden partial file left behind still counts
    // as something saved.
    QStringList downloadedFiles() const;
    // Answers the dialog's question with yes and waits until the download ends.
    void downloadAndWait();
    // The download was refused and left nothing behind.
    void verifyNothingSaved();
    // Resolved afresh on each call. It relies on HOME having been redirected in initTestCase,
    // which makes it lie under the temporary home.
    QString downloads() const { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); }
    // Everything logged, in characters: a body of megabytes must not reach the log.
    static int loggedSize(const MessageCapture& log);

    // The home of this run: each test empties its downloads folder, which
    // must never be the user's own when the test runs outside CTest.
    QTemporaryDir m_home;
    // Declared before the dialog, so the engine is destroyed after the object its component
    // created.
    QQmlEngine m_engine;
    // Created from DialogQml in init and destroyed in cleanup only after the updater it was
    // handed.
    std::unique_ptr<QObject> m_dialog;
    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<ApplicationUpdater> m_updater;
    // Receives file URLs that QDesktopServices would open, so installers are recorded in its
    // opened list instead of being launched.
    std::unique_ptr<SystemOpener> m_opener;
};

// Runs once before all tests. The home, configuration folder and application identity set here
// decide where downloads land and which version counts as current.
void TestApplicationUpdater::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Points HOME, and with it the standard Downloads location, into the temporary folder, because
    // init and cleanup delete that folder recursively.
    qputenv("HOME", m_home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/config")).toLocal8Bit());
    // Guards the recursive deletes: if the download location did not resolve inside the temporary
    // home, every test stops here.
    QVERIFY(downloads().startsWith(m_home.path() + QLatin1Char('/')));
    QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    // The running version that every offer below is compared with: 3.2.4.0.
    QCoreApplication::setApplicationVersion(QStringLiteral("3.2.4.0"));
    QVERIFY(installEnglishTexts());
}

void TestApplicationUpdater::init()
{
    QQmlComponent component(&m_engine);
    // The dialog is compiled from the inline QML with an empty URL, so nothing is loaded from
    // disk.
    component.setData(DialogQml, QUrl());
    m_dialog.reset(component.create());
    // If creation fails, the QML engine's error text becomes the failure message.
    QVERIFY2(m_dialog, qPrintable(component.errorString()));
    m_store = std::make_unique<TestStore>(TestStore::smallLibrary(1));
    QVERIFY(m_store->isRunning());
    m_updater = std::make_unique<ApplicationUpdater>();
    // The updater is handed the dialog object. The tests then drive it by invoking the dialog's
    // yes, no and cancel signals by name.
    m_updater->initializeWithObject(m_dialog.get());
    m_opener = std::make_unique<SystemOpener>();
    // From here on, file URLs opened through QDesktopServices go to the opener's open slot rather
    // than to the desktop.
    QDesktopServices::setUrlHandler("file", m_opener.get(), "open");
    // Starts each test with no Downloads folder, so any file found later was written by this test.
    QDir(downloads()).removeRecursively();
}

void TestApplicationUpdater::cleanup()
{
    // The handler is removed first, so nothing released below can open a file through the desktop.
    QDesktopServices::unsetUrlHandler("file");
    // The updater goes before the store it talks to and the dialog it was handed.
    m_updater.reset();
    m_store.reset();
    m_dialog.reset();
    m_opener.reset();
    // Removes whatever a test saved, including files left by a failed test.
    QDir(downloads()).removeRecursively();
}

bool TestApplicationUpdater::offer(const QString& version)
{
    (*m_store)->setUpdateInformation(version, QStringLiteral("<p>Notes</p>"));
    // The spy is created before the check starts, so the change to checking and the change back
    // are both caught.
    QSignalSpy ended(m_updater.get(), &ApplicationUpdater::checkingChanged);
    m_updater->checkUpdates();
    // A check that is already over when checkUpdates returns emits nothing more to wait for, so
    // the offer counts as done.
    if (!m_updater->checking())
        return true;
    // Waits for two changes, into checking and out of it, for up to ten seconds. Success also
    // requires that checking really ended.
    return waitForSignals(ended, 2, 10000) && !m_updater->checking();
}

QStringList TestApplicationUpdater::downloadedFiles() const
{
    return QDir(downloads()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

void TestApplicationUpdater::downloadAndWait()
{
    // The spy is created before the answer, so the start of the download is counted as well as its
    // end.
    QSignalSpy downloading(m_updater.get(), &ApplicationUpdater::downloadingChanged);
    // Invokes the QML signal by name, exactly as the dialog's button would.
    QMetaObject::invokeMethod(m_dialog.get(), "yes");
    // The download must start synchronously with the answer, and progress must begin at zero.
    QVERIFY(m_updater->downloading());
    QCOMPARE(m_updater->progress(), 0);
    // Two changes, into downloading and out of it, within twenty seconds.
    QVERIFY(waitForSignals(downloading, 2, 20000));
    QVERIFY(!m_updater->downloading());
}

void TestApplicationUpdater::verifyNothingSaved()
{
    // A refused download must leave a failure text, no installer path, nothing handed to the
    // opener, and an empty Downloads folder, hidden files included.
    QVERIFY(!m_updater->failure().isEmpty());
    QVERIFY(m_updater->installerPath().isEmpty());
    QVERIFY(m_opener->opened.isEmpty());
    QCOMPARE(downloadedFiles(), QStringList());
}

int TestApplicationUpdater::loggedSize(const MessageCapture& log)
{
    // Sizes are counted in UTF-16 code units of the captured messages, so a 200 KB body logged in
    // full would exceed the 32 KiB limits used below.
    int size = 0;
    for (const QString& message : log.messages)
        size += message.size();
    return size;
}

void TestApplicationUpdater::versionComparison_data()
{
    QTest::addColumn<QString>("offered");
    QTest::addColumn<bool>("newer");

    // Parts are compared as numbers: 10 > 4 makes it newer, although "10" sorts before "4" as
    // text.
    QTest::newRow("a larger number, not text") << "3.2.10.0" << true;
    QTest::newRow("minor") << "3.3.0.0" << true;
    QTest::newRow("major") << "4" << true;
    QTest::newRow("the same") << "3.2.4.0" << false;
    // Equal in the first four parts, so the fifth part decides nothing.
    QTest::newRow("a fifth part is not looked at") << "3.2.4.0.1" << false;
    QTest::newRow("older") << "2.9.9.9" << false;
    // A first part that is not a number makes the offer not newer, even though its later parts are
    // all larger.
    QTest::newRow("first part no number") << "x.9.9.9" << false;
    // Equal up to its end, so the missing part does not count as newer.
    QTest::newRow("shorter, equal so far") << "3.2.4" << false;
    QTest::newRow("one part") << "3" << false;
    QTest::newRow("empty") << "" << false;
    // Only the fourth part differs, and 1 > 0 is enough.
    QTest::newRow("last part larger") << "3.2.4.1" << true;
}

void TestApplicationUpdater::versionComparison()
{
    QFETCH(QString, offered);
    QFETCH(bool, newer);
    // Both versions are split at dots, and 0 is passed as the third argument.
    QCOMPARE(versionUpdatedCheck(QStringLiteral("3.2.4.0").split('.'), offered.split('.'), 0), newer);
}

// The same kind of comparison, but with the version served by the simulator, so it goes through
// the whole check and the dialog.
void TestApplicationUpdater::offers_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("offered");

    QTest::newRow("newer") << "3.2.10.0" << true;
    QTest::newRow("same") << "3.2.4.0" << false;
    QTest::newRow("older") << "2.9.9.9" << false;
    QTest::newRow("short, equal so far") << "3.2.4" << false;
    // Two parts are enough when the second is already larger: 3 > 2.
    QTest::newRow("short, newer") << "3.3" << true;
    // Refused although its numeric start would be newer: the version must consist of digits and
    // dots only.
    QTest::newRow("not digits and dots") << "3.3.0.0/../../evil" << false;
    QTest::newRow("a letter") << "3.3.0.0b" << false;
}

void TestApplicationUpdater::offers()
{
    QFETCH(QString, version);
    QFETCH(bool, offered);
    QVERIFY(offer(version));
    // An offered version opens the dialog exactly once; any other version never touches the
    // dialog.
    QCOMPARE(dialogCalls(), offered ? QStringList{"open"} : QStringList());
    // Release notes reach the dialog only together with an offer.
    QCOMPARE(m_dialog->property("releaseNotes").toString(), offered ? QStringLiteral("<p>Notes</p>") : QString());
    // The served version is reported even when it is not offered.
    QCOMPARE(m_updater->offeredVersion(), version);
    QVERIFY(!m_updater->checking());
}

// Each course arms one reply from the simulator for the information path before the check.
void TestApplicationUpdater::informationEndings_data()
{
    QTest::addColumn<QString>("course");
    QTest::addColumn<bool>("offered");

    QTest::newRow("not found") << "404" << false;
    QTest::newRow("server error page") << "500" << false;
    QTest::newRow("empty body") << "empty" << false;
    // A 301 to the same full address is followed, and the second request succeeds.
    QTest::newRow("redirect to an absolute address") << "redirect" << true;
    // A Location header that holds only a path is not resolved, so no offer follows.
    QTest::newRow("relative redirect is not resolved") << "relative redirect" << false;
    QTest::newRow("redirect to a remote plain http host") << "redirect to http" << false;
    // Thirty redirects are armed, more than the updater follows, so the loop cannot end on its
    // own.
    QTest::newRow("endless redirects") << "redirect loop" << false;
    QTest::newRow("CR LF line ends") << "crlf" << true;
    QTest::newRow("only a version") << "version only" << false;
    // Logged as any reply is, cut, though it has no third line to leave out.
    QTest::newRow("one line of 200 KB") << "one long line" << false;
    // A version line followed by a 200 KB second line, which leaves no separate notes line.
    QTest::newRow("two lines, the second of 200 KB") << "two lines" << false;
}

void TestApplicationUpdater::informationEndings()
{
    QFETCH(QString, course);
    QFETCH(bool, offered);
    StoreSimulator& store = m_store->simulator();
    // Faults are tied to this path, so requests elsewhere are unaffected.
    const QString path = store.updateInformationUrl().path();
    store.setUpdateInformation(QStringLiteral("3.3.0.0"), QStringLiteral("<p>Notes</p>"));
    if (course == "404")
        store.failNextRequest(404, ReplyFault::Body::Html, path);
    else if (course == "500")
        store.failNextRequest(500, ReplyFault::Body::Html, path);
    else if (course == "empty")
        store.failNextRequest(200, ReplyFault::Body::Empty, path);
    else if (course == "redirect")
        store.redirectNextRequest(store.updateInformationUrl().toEncoded(), path, 301);
    else if (course == "relative redirect")
        store.redirectNextRequest(path.toUtf8(), path);
    else if (course == "redirect to http")
        store.redirectNextRequest("http://update.example/current-version-linux.txt", path);
    else if (course == "redirect loop")
        for (int i = 0; i < 30; ++i)
            store.redirectNextRequest(store.updateInformationUrl().toEncoded(), path);
    else if (course == "crlf")
        store.setUpdateInformationText("3.3.0.0\r\n2024-11-05 10:00:00\r\n"
                                       + store.installerUrl("3.3.0.0").toEncoded() + "\r\n<p>Notes</p>\r\n");
    else if (course == "version only")
        store.setUpdateInformationText("3.3.0.0\n");
    else if (course == "one long line")
        store.setUpdateInformationText(QByteArray(200 * 1024, '3'));
    else if (course == "two lines")
        store.setUpdateInformationText("3.3.0.0\n" + QByteArray(200 * 1024, 'x'));

    // Logging is captured from before the check, so every line the check writes is counted.
    MessageCapture log;
    QSignalSpy ended(m_updater.get(), &ApplicationUpdater::checkingChanged);
    // This check must start asynchronously, so checking is true right after the call.
    m_updater->checkUpdates(true);
    QVERIFY(m_updater->checking());
    QVERIFY(waitForSignals(ended, 2, 10000));
    QVERIFY(!m_updater->checking());
    QCOMPARE(dialogCalls(), offered ? QStringList{"open"} : QStringList());
    // Even the rows with 200 KB bodies must log less than 32 KiB in total.
    QVERIFY2(loggedSize(log) < 32 * 1024, qPrintable(QString::number(loggedSize(log))));
    // Stopping after ten redirects gives eleven requests. Had the updater kept following, it would
    // have reached thirty-one.
    if (course == "redirect loop")
        QCOMPARE(store.requests(path).size(), 11); // the first request and ten redirects
    // Line ends are taken as CR LF, so the notes carry no stray carriage return.
    if (course == "crlf")
        QCOMPARE(m_dialog->property("releaseNotes").toString(), QStringLiteral("<p>Notes</p>"));
}

// Rows sized around the updater's limit for update information, with the body announced or
// chunked, sent at once or held back.
void TestApplicationUpdater::informationSize_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("chunked");
    // The body bytes that follow the headers before the simulator holds the
    // rest back (a byte trickling now and then); -1: the whole body.
    QTest::addColumn<qint64>("held");
    // "offered", "refused" (too large to be update information) or "ignored"
    // (read, but no newer version).
    QTest::addColumn<QString>("outcome");
    // How the simulator's transfer ends: "whole", "abandoned" (the client
    // closed the connection before the end), or "" (either: a body hardly
    // larger than the bound may be sent whole before the refusal; a body
    // without filler goes out at once, uncounted).
    QTest::addColumn<QString>("transfer");

    const QString version = QStringLiteral("3.3.0.0");
    // The bound is inclusive: a body of exactly this many bytes is offered, and one byte more is
    // refused.
    const qint64 bound = ApplicationUpdater::maxInformationSize;
    const qint64 large = qint64(32) * 1024 * 1024;
    // The -1 in the held column lets the whole body go out without pause.
    const qint64 whole = -1;
    QTest::newRow("200 KB of notes") << version << qint64(200 * 1024) << false << whole << "offered" << "whole";
    QTest::newRow("200 KB of notes, chunked") << version << qint64(200 * 1024) << true << whole << "offered"
                                              << "whole";
    // Exactly at the bound, the notes are still offered and shown.
    QTest::newRow("at the bound") << version << bound << false << whole << "offered" << "whole";
    QTest::newRow("one byte over, announced") << version << bound + 1 << false << whole << "refused" << "";
    QTest::newRow("one byte over, chunked") << version << bound + 1 << true << whole << "refused" << "";
    // Refused long before 32 MiB arrive, so the simulator sees the client close the connection.
    QTest::newRow("32 MB, announced") << version << large << false << whole << "refused" << "abandoned";
    QTest::newRow("32 MB, chunked") << version << large << true << whole << "refused" << "abandoned";
    // Refused on the announced length alone: the body never comes.
    QTest::newRow("one byte over announced, the body held") << version << bound + 1 << false << qint64(0)
                                                            << "refused" << "abandoned";
    // A 32 MiB length is announced, then only 1 KiB is sent, so the refusal must come from the
    // header or the first bytes.
    QTest::newRow("32 MB announced, held after 1 KB") << version << large << false << qint64(1024) << "refused"
                                                       << "abandoned";
    // The version is in the installer address too.
    QTest::newRow("a version line of 100 KB") << QString(100 * 1024, '3') << qint64(0) << false << whole << "ignored"
                                              << "";
}

void TestApplicationUpdater::informationSize()
{
    QFETCH(QString, version);
    QFETCH(qint64, size);
    QFETCH(bool, chunked);
    QFETCH(qint64, held);
    QFETCH(QString, outcome);
    QFETCH(QString, transfer);
    // Only "offered" rows expect the dialog to open; "refused" and "ignored" both expect it to
    // stay closed.
    const bool offered = outcome == "offered";
    StoreSimulator& store = m_store->simulator();
    store.setUpdateInformation(version, QStringLiteral("<p>Notes</p>"));
    // The filler size, chunked transfer and hold-back point take effect on the next
    // update-information request.
    UpdateInformationOptions options;
    options.size = size;
    options.noContentLength = chunked;
    options.holdAfterBytes = held;
    store.setUpdateInformationOptions(options);

    MessageCapture log;
    QSignalSpy ended(m_updater.get(), &ApplicationUpdater::checkingChanged);
    m_updater->checkUpdates();
    // Twenty seconds, because the held rows never finish on their own.
    QVERIFY(waitForSignals(ended, 2, 20000));
    QVERIFY(!m_updater->checking());
    QCOMPARE(dialogCalls(), offered ? QStringList{"open"} : QStringList());
    // Each line cut as any reply's: the log stays small whatever came.
    QVERIFY2(loggedSize(log) < 32 * 1024, qPrintable(QString::number(loggedSize(log))));
    // To know what the dialog should show, the same body is fetched again here, outside the
    // updater.
    if (offered) {
        // The notes as they are served, shown whole.
        QNetworkAccessManager direct;
        QNetworkReply* reply = direct.get(QNetworkRequest(store.updateInformationUrl()));
        QTRY_VERIFY(reply->isFinished());
        const QStringList lines = QString::fromUtf8(reply->readAll()).split('\n');
        delete reply;
        // The first three lines are the version, the date and the installer address, so notes
        // start at index 3.
        const QString notes = lines.mid(3).join('\n').trimmed();
        // Makes sure the compared notes really hold the filler, and not just a short text.
        QVERIFY(notes.size() > size / 2);
        QCOMPARE(m_dialog->property("releaseNotes").toString(), ApplicationUpdater::sanitizedReleaseNotes(notes));
    } else if (outcome == "refused") {
        // One line says why; nothing of the reply is logged.
        QCOMPARE(log.messages.size(), 2);
        QVERIFY(log.messages.first().contains("Check updates"));
        QVERIFY2(log.messages.last().contains("Invalid server response"), qPrintable(log.messages.last()));
        QCOMPARE(m_dialog->property("releaseNotes").toString(), QString());
    }
    if (!transfer.isEmpty()) {
        // A transfer counts as ended whether it went out whole or was abandoned.
        const auto ended = [&store] {
            const StreamedTransfers transfers = store.updateInformationTransfers();
            return transfers.whole + transfers.abandoned;
        };
        // An offer's notes were fetched once more here.
        QTRY_COMPARE_WITH_TIMEOUT(ended(), offered ? 2 : 1, 10000);
        // Exactly one abandoned transfer for "abandoned" rows, and none for "whole" rows.
        QCOMPARE(store.updateInformationTransfers().abandoned, transfer == "abandoned" ? 1 : 0);
    }
}

void TestApplicationUpdater::compressedInformationIsUnpackedWithinTheBound_data()
{
    // The size before gzip encoding, which is what the updater must hold once the body is
    // unpacked.
    QTest::addColumn<qint64>("size"); // before encoding
    QTest::addColumn<bool>("offered");

    const qint64 bound = ApplicationUpdater::maxInformationSize;
    QTest::newRow("200 KB of notes") << qint64(200 * 1024) << true;
    // Unpacked to exactly the bound, the notes are still offered.
    QTest::newRow("at the bound") << bound << true;
    QTest::newRow("one byte over") << bound + 1 << false;
    // Some 1 MB on the wire, at once.
    QTest::newRow("a gigabyte") << qint64(1024) * 1024 * 1024 << false;
}

// Update information that the server compresses is unpacked no further than
// the bound and one decoder step: a gigabyte that comes as a megabyte is
// refused without the process's memory ever holding it.
void TestApplicationUpdater::compressedInformationIsUnpackedWithinTheBound()
{
    QFETCH(qint64, size);
    QFETCH(bool, offered);
    StoreSimulator& store = m_store->simulator();
    store.setUpdateInformation(QStringLiteral("3.3.0.0"), QStringLiteral("<p>Notes</p>"));
    UpdateInformationOptions options;
    options.size = size;
    // The simulator gzips the body, so announced lengths say nothing about the unpacked size.
    options.gzip = true;
    store.setUpdateInformationOptions(options);

    MessageCapture log;
    // The memory peak is reset just before the check, so only what the check itself allocates
    // counts toward the growth.
    const PeakMemory peak;
    QSignalSpy ended(m_updater.get(), &ApplicationUpdater::checkingChanged);
    m_updater->checkUpdates();
    QVERIFY(waitForSignals(ended, 2, 20000));
    // Sampled right after the check, before the direct fetch below, which could unpack a large
    // body itself.
    const qint64 grownKb = peak.grownKb();
    QCOMPARE(dialogCalls(), offered ? QStringList{"open"} : QStringList());
    if (offered) {
        // The notes as the network layer unpacks them, shown whole.
        QNetworkAccessManager direct;
        QNetworkReply* reply = direct.get(QNetworkRequest(store.updateInformationUrl()));
        QTRY_VERIFY(reply->isFinished());
        const QByteArray body = reply->readAll();
        delete reply;
        // The network layer unpacks gzip by itself here, so the body is exactly as long as the
        // row's size.
        QCOMPARE(body.size(), int(size));
        // Everything from the fourth line on, as the updater's notes.
        const QString notes = QString::fromUtf8(body).section('\n', 3).trimmed();
        QCOMPARE(m_dialog->property("releaseNotes").toString(), ApplicationUpdater::sanitizedReleaseNotes(notes));
        return;
    }
    // The refusal must be logged exactly once, with the size it exceeded.
    QCOMPARE(log.count("Invalid server response: update information of more than"), 1);
    QCOMPARE(m_dialog->property("releaseNotes").toString(), QString());
    // The memory check is skipped only after the refusal itself has been verified.
    if (!peak.isMeasured())
        QSKIP("The peak of the process's memory cannot be set back here");
    // The bound, a decoder step, what the network layer holds: far from a gigabyte.
    QVERIFY2(grownKb < 32 * 1024, qPrintable(QStringLiteral("%1 KiB more at the peak").arg(grownKb)));
}

// Rows for update information read from a local file rather than over the network.
void TestApplicationUpdater::localInformationFile_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("filler"); // bytes of further notes
    QTest::addColumn<bool>("offered");
    const int bound = int(ApplicationUpdater::maxInformationSize);
    QTest::newRow("present") << true << 0 << true;
    QTest::newRow("missing") << false << 0 << false;
    // Filler of the full bound plus the header lines puts the file just over the bound.
    QTest::newRow("larger than any update information") << true << bound << false;
    QTest::newRow("far larger") << true << 16 * bound << false;
}

void TestApplicationUpdater::localInformationFile()
{
    QFETCH(bool, exists);
    QFETCH(int, filler);
    QFETCH(bool, offered);
    // The folder and the file are removed when the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath("current-version.txt");
    if (exists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Four lines as the updater reads them: version, date, installer address, then the notes
        // as plain text.
        file.write("3.3.0.0\n2024-11-05 10:00:00\n" + m_store->simulator().installerUrl("3.3.0.0").toEncoded()
                   + "\nFirst line\nsecond <line>\n" + QByteArray(filler, 'x'));
    }
    // The variable is restored right after checkUpdates, because a local file is read during that
    // call.
    const QByteArray saved = qgetenv("TAMARINDHALL_UPDATE_URL");
    qputenv("TAMARINDHALL_UPDATE_URL", QUrl::fromLocalFile(path).toEncoded());
    MessageCapture log;
    m_updater->checkUpdates();
    qputenv("TAMARINDHALL_UPDATE_URL", saved);
    QVERIFY(!m_updater->checking()); // read at once, and cleared when unreadable too
    QCOMPARE(dialogCalls(), offered ? QStringList{"open"} : QStringList());
    QVERIFY2(loggedSize(log) < 32 * 1024, qPrintable(QString::number(loggedSize(log))));
    // Plain notes have each newline turned into a line break and their angle brackets escaped.
    if (offered) // plain text keeps its lines and shows no markup
        QCOMPARE(m_dialog->property("releaseNotes").toString(), QStringLiteral("First line<br>second &lt;line&gt;"));
    else if (exists)
        QCOMPARE(log.count("Invalid server response"), 1);
}

void TestApplicationUpdater::aCheckWhileCheckingDoesNothing()
{
    QSignalSpy ended(m_updater.get(), &ApplicationUpdater::checkingChanged);
    // A second check started while the first is running must not send another request.
    m_updater->checkUpdates();
    m_updater->checkUpdates();
    QVERIFY(waitForSignals(ended, 2, 10000));
    // Gives a second request time to reach the simulator before the count is taken.
    QTest::qWait(50);
    QCOMPARE(m_store->simulator().requests(m_store->simulator().updateInformationUrl().path()).size(), 1);
}

// Rows that pair raw notes with exactly what the dialog is given.
void TestApplicationUpdater::releaseNotesAreSanitised_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain formatting stays") << "<p>A <b>bold</b> <i>new</i> list:</p><ul><li>One</li></ul>"
                                            << "<p>A <b>bold</b> <i>new</i> list:</p><ul><li>One</li></ul>";
    // The image is dropped, but the blanks around it stay, hence two spaces.
    QTest::newRow("images go") << "<p>Look <img src=\"file:///etc/passwd\"> here</p>" << "<p>Look  here</p>";
    QTest::newRow("remote images go") << "<img src='https://tracker.example/pixel.png'/>ok" << "ok";
    // Attributes other than a kept link's href go. A style element goes with its content, and an
    // unknown tag goes while its text stays.
    QTest::newRow("styles and attributes go")
        << "<p style=\"color:red\" class=\"x\">Red</p><style>p{}</style><font color=red>F</font>"
        << "<p>Red</p>F";
    QTest::newRow("scripts go with their content") << "<b>A</b><script>alert(1)</script>B" << "<b>A</b>B";
    QTest::newRow("https links stay") << "<a href=\"https://store.example/notes?a=1&amp;b=2\">Notes</a>"
                                      << "<a href=\"https://store.example/notes?a=1&amp;b=2\">Notes</a>";
    // A single-quoted href comes out double-quoted.
    QTest::newRow("http links stay") << "<a href='http://store.example/'>N</a>"
                                     << "<a href=\"http://store.example/\">N</a>";
    // A link with any other scheme is unwrapped: its text stays, the anchor goes.
    QTest::newRow("other schemes lose the link") << "<a href=\"file:///home\">F</a> <a href=\"javascript:x()\">J</a>"
                                                 << "F J";
    QTest::newRow("comments go") << "<p>A<!-- <img src=x> --></p>" << "<p>A</p>";
    // Brackets that start no tag are escaped, so the text item shows them as typed.
    QTest::newRow("a stray angle bracket") << "<p>1 < 2 > 0</p>" << "<p>1 &lt; 2 &gt; 0</p>";
    // The text item would take all that follows a lone "&" for an entity's name.
    QTest::newRow("a lone ampersand") << "<p>Q&A<br>R&D</p>" << "<p>Q&amp;A<br>R&amp;D</p>";
    // Named and numeric entities pass through as written.
    QTest::newRow("entities stay") << "<p>&lt;b&gt; &amp; &nbsp;&#8212;</p>" << "<p>&lt;b&gt; &amp; &nbsp;&#8212;</p>";
    // Closing the list closes the bold opened inside it; the list item gets no closing tag.
    QTest::newRow("a close closes what was opened after its own tag")
        << "<ul><li><b>One</ul>two" << "<ul><li><b>One</b></ul>two";
    // Closing tags that match nothing open are dropped.
    QTest::newRow("a close without its tag goes") << "<b>A</i></ul>B</b>" << "<b>AB</b>";
    // Tags still open at the end are closed in reverse order.
    QTest::newRow("tags left open are closed") << "<h2><a href=\"https://e.example/\">N" << "<h2><a href=\"https://e.example/\">N</a></h2>";
    // Dropping an unwrapped link also drops its closing tag, so the bold around it stays balanced.
    QTest::newRow("an unfollowed link's close goes with it")
        << "<b><a href=\"file:///x\">F</a>G</b>" << "<b>FG</b>";
}

void TestApplicationUpdater::releaseNotesAreSanitised()
{
    QFETCH(QString, notes);
    QFETCH(QString, shown);
    // Compares the sanitiser's output directly, with no network or dialog involved.
    QCOMPARE(ApplicationUpdater::sanitizedReleaseNotes(notes), shown);
}

namespace {

// A changelog as a release has it: headings, lists three deep, links, bold.
const char* const Changelog = R"(<h2>Version 3.3</h2>
<p>This release brings a faster library and a new <i>reader</i>.</p>
<h3>New</h3>
<ul>
<li><b>Reader:</b> pages turn with the arrow keys
<ul><li>Zoom keeps the page in place<ul><li>also at 200%</li><li>and on a second screen</li></ul></li></ul></li>
<li>Collections can be <u>renamed</u></li>
</ul>
<h3>Fixed</h3>
<ol><li>A title with an &amp; in it sorts right</li><li>Covers load after a restart</li></ol>
<pre>Settings &gt; Library &gt; Folder</pre>
<p>More in <a href="https://store.example/notes/3.3?lang=en&amp;full=1">the <strong>release notes</strong></a>.<br>Thank you!</p>
)";

// What the dialog's text item lays out of sanitised notes, as it would lay
// them out: each character (a run of blanks outside "pre" as one), each
// line break, and the blanks that indent a list item, six for each list it
// is in; and how deep lists and formats nest.
struct NotesLayout
{
    // False when a closing tag does not match the last open one, when something is left open, or
    // when a tag or entity has no end.
    bool wellNested = true;
    bool halfCharacter = false; // a surrogate pair cut in two
    // The deepest nesting of ul and ol seen.
    int listDepth = 0;
    // The deepest nesting of format tags not counting the lists around them.
    int formatDepth = 0;
    // Units the layout counts: characters, entities, line-breaking tags and list indentation.
    qint64 laidOut = 0;
};

// Walks the notes once, keeping a stack of the list and format tags that are open.
NotesLayout layoutOf(const QString& notes)
{
    static const QSet<QString> lists = {"ul", "ol"};
    // Any other tag, such as br, p or li, is counted as one layout unit and is not tracked for
    // nesting.
    static const QSet<QString> formats = {"b", "strong", "i", "u", "a", "h1", "h2", "h3", "h4", "h5", "h6", "pre"};
    NotesLayout layout;
    QStringList open;
    // How many lists are open right now, used for list indentation.
    int listsOpen = 0;
    // How many pre elements enclose the current position; blanks inside them are not collapsed.
    int pre = 0;
    // Whether the last unit was a blank or a tag, so a run of blanks counts once.
    bool blank = false;
    for (int i = 0; i < notes.size(); ++i) {
        const QChar c = notes.at(i);
        if (c == '<') {
            // A tag runs to the next '>'. Without one, the rest cannot be laid out, and the walk
            // stops.
            const int end = notes.indexOf('>', i);
            if (end < 0) {
                layout.wellNested = false;
                break;
            }
            const QString tag = notes.mid(i + 1, end - i - 1);
            i = end;
            const bool closing = tag.startsWith('/');
            const QString name = tag.mid(closing ? 1 : 0).section(' ', 0, 0);
            if (!lists.contains(name) && !formats.contains(name)) {
                // An opening li counts 1 plus 6 blanks per open list. For example, in three nested
                // lists it counts 19, and a br counts 1.
                layout.laidOut += name == "li" && !closing ? 1 + 6 * listsOpen : 1;
                blank = true;
                continue;
            }
            // A close must match the innermost open tag. A mismatched one is still popped, so
            // counting can go on.
            if (closing) {
                if (open.isEmpty() || open.takeLast() != name)
                    layout.wellNested = false;
            } else {
                open.append(name);
            }
            const int step = closing ? -1 : 1;
            if (lists.contains(name))
                listsOpen += step;
            if (name == "pre")
                pre += step;
            layout.listDepth = std::max(layout.listDepth, listsOpen);
            // Format depth leaves out open lists. For example, open ul, b, ul, i with two lists
            // open gives 2.
            layout.formatDepth = std::max(layout.formatDepth, int(open.size()) - listsOpen);
            continue;
        }
        if (c == '&') {
            // An entity runs to the next ';' and counts as one character. Without a ';', the walk
            // stops and the notes count as not well nested.
            i = notes.indexOf(';', i);
            if (i < 0) {
                layout.wellNested = false;
                break;
            }
            ++layout.laidOut;
            blank = false;
            continue;
        }
        // A high surrogate not followed by a low one means a cut went through a character.
        if (c.isHighSurrogate() && !(i + 1 < notes.size() && notes.at(i + 1).isLowSurrogate()))
            layout.halfCharacter = true;
        // Blanks inside pre are kept; elsewhere, a blank after a blank or a tag counts nothing.
        const bool isBlank = c.isSpace() && pre == 0;
        if (!(isBlank && blank))
            ++layout.laidOut;
        blank = isBlank;
    }
    // Anything left open at the end spoils the nesting.
    if (!open.isEmpty())
        layout.wellNested = false;
    return layout;
}

// Notes made of the unit, as many times as fit in update information.
QString filled(const QString& unit, const QString& before = QString(), const QString& after = QString())
{
    // The room keeps the result at least 200 bytes under the bound, after subtracting what comes
    // before and after in UTF-8.
    const int room = int(ApplicationUpdater::maxInformationSize) - 200 - before.toUtf8().size() - after.toUtf8().size();
    // Whole units only. For example, a 4-byte unit "<br>" with nothing around it repeats (bound -
    // 200) / 4 times.
    return before + unit.repeated(room / unit.toUtf8().size()) + after;
}

} // namespace

// A real changelog, as one copy or as forty copies in a row.
void TestApplicationUpdater::aChangelogIsShownAsWritten_data()
{
    QTest::addColumn<int>("releases");
    QTest::newRow("one release") << 1;
    // Some 28 KB: a long history, still shown whole.
    QTest::newRow("forty releases") << 40;
}

void TestApplicationUpdater::aChangelogIsShownAsWritten()
{
    QFETCH(int, releases);
    // Copies follow one another with their newlines; only the outer ends are trimmed.
    const QString notes = QString::fromUtf8(Changelog).repeated(releases).trimmed();
    const QString shown = ApplicationUpdater::sanitizedReleaseNotes(notes);
    // Every tag in the changelog is kept, so the sanitiser must change nothing.
    QCOMPARE(shown, notes);
    const NotesLayout layout = layoutOf(shown);
    QVERIFY(layout.wellNested);
    // The changelog nests ul three deep, and the count must show exactly that.
    QCOMPARE(layout.listDepth, 3);
}

void TestApplicationUpdater::releaseNotesOfAnyShapeStayWithinBounds_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<bool>("cut"); // more than the dialog lays out: the notes end with an ellipsis

    // Each unit is 9 bytes, so 25,000 units make 225,000 bytes. The check below confirms that this
    // fits in update information.
    const QString nestedItems = QStringLiteral("<ul><li>x").repeated(25000);
    QVERIFY(nestedItems.toUtf8().size() < ApplicationUpdater::maxInformationSize);
    QTest::newRow("25,000 nested list items") << nestedItems << true;
    QTest::newRow("nested ordered lists") << filled("<ol><li>1") << true;
    // Lists nested as deep as fit, then two items. The row expects no ellipsis.
    QTest::newRow("nested lists, then their items") << filled("<ul>", QString(), "<li>x<li>y") << false;
    QTest::newRow("list items in the deepest list") << filled("<li>item", "<ul><ul><ul><ul><ul><ul>") << true;
    // Bold opened as often as fits, around a single character. The row expects no ellipsis.
    QTest::newRow("nested bold") << filled("<b>", QString(), "x") << false;
    QTest::newRow("nested links") << filled("<a href=\"https://e.example/\">x") << false;
    QTest::newRow("nested headings") << filled("<h1>x") << true;
    QTest::newRow("nested preformatted lines") << filled("<pre>x\n") << true;
    QTest::newRow("nested everything") << filled("<ul><li><b><i><a href=\"https://e.example/\">x<h2>y<pre>z") << true;
    // Stray closes are dropped, which leaves little to lay out, so nothing is cut.
    QTest::newRow("closes without their tags") << filled("</b></ul></a>", "<b>x") << false;
    QTest::newRow("line breaks") << filled("<br>") << true;
    QTest::newRow("paragraph ends") << filled("</p>") << true;
    QTest::newRow("headings") << filled("<h1>x</h1>") << true;
    QTest::newRow("links") << filled("<a href=\"https://e.example/a\">l</a>") << true;
    QTest::newRow("links with long addresses")
        << filled("<a href=\"https://e.example/" + QString(2000, 'a') + "\">l</a>") << true;
    QTest::newRow("entities") << filled("&nbsp;") << true;
    QTest::newRow("lone ampersands") << filled("&", "<b>x</b>") << true;
    QTest::newRow("ampersands without an end") << filled("&xxxxxxxxxxxxxxxx", "<b>x</b>") << true;
    QTest::newRow("a word without end") << filled("x", "<b>x</b>") << true;
    QTest::newRow("plain lines") << filled("Fixed: a rare case in which the library showed an old title.\n") << true;
    QTest::newRow("plain line breaks") << filled("\n", "x") << true;
    QTest::newRow("preformatted line breaks") << filled("\n", "<pre>x") << true;
    QTest::newRow("preformatted blanks") << filled(" ", "<pre>x", "y") << true;
    // Collapsed blanks count once, so the row expects no ellipsis.
    QTest::newRow("blanks") << filled(" ", "<b>x</b>", "y") << false;
    // Each character takes two UTF-16 units, so a cut could land between them.
    QTest::newRow("characters beyond the first plane") << filled(QStringLiteral("\U0001F600"), "<b>x</b>") << true;
    QTest::newRow("beyond the first plane, a character before")
        << filled(QStringLiteral("\U0001F600"), "<b>x</b>y") << true;
}

// Whatever the notes' shape, the dialog's text item lays out no more than
// the bound and nests lists and formats no deeper than theirs.
void TestApplicationUpdater::releaseNotesOfAnyShapeStayWithinBounds()
{
    QFETCH(QString, notes);
    QFETCH(bool, cut);
    // Precondition for each row: the notes could have arrived as update information.
    QVERIFY(notes.toUtf8().size() <= ApplicationUpdater::maxInformationSize);
    const QString shown = ApplicationUpdater::sanitizedReleaseNotes(notes);
    const NotesLayout layout = layoutOf(shown);
    QVERIFY(layout.wellNested);
    QVERIFY(!layout.halfCharacter);
    QVERIFY2(layout.listDepth <= ApplicationUpdater::maxNotesListDepth, qPrintable(QString::number(layout.listDepth)));
    QVERIFY2(layout.formatDepth <= ApplicationUpdater::maxNotesFormatDepth,
             qPrintable(QString::number(layout.formatDepth)));
    QVERIFY2(layout.laidOut <= ApplicationUpdater::maxNotesLayout, qPrintable(QString::number(layout.laidOut)));
    // A cut is shown by an ellipsis at the very end, or right before the closing tags added after
    // it.
    QCOMPARE(shown.endsWith(QChar(0x2026)) || shown.contains(QString(QChar(0x2026)) + "</"), cut);
}

void TestApplicationUpdater::laterOnlyClosesTheDialog()
{
    // After an offer, the first answer is no.
    QVERIFY(offer("3.3.0.0"));
    QMetaObject::invokeMethod(m_dialog.get(), "no");
    QCOMPARE(dialogCalls(), (QStringList{"open", "close"}));
    // Cancel without having said yes also closes the dialog, a second time.
    QMetaObject::invokeMethod(m_dialog.get(), "cancel"); // cancel before agreeing only closes too
    QCOMPARE(dialogCalls(), (QStringList{"open", "close", "close"}));
    QVERIFY(!m_updater->downloading());
    QVERIFY(downloadedFiles().isEmpty());
    // The installer path was never requested.
    QCOMPARE(m_store->simulator().requests("/library-client/Tamarindhall").size(), 0);
}

// Rows for downloading the installer after the offer is accepted.
void TestApplicationUpdater::installer_data()
{
    QTest::addColumn<QString>("course");
    QTest::addColumn<bool>("saved");

    QTest::newRow("downloaded") << "complete" << true;
    QTest::newRow("through a redirect") << "redirect" << true;
    QTest::newRow("not found") << "404" << false;
    QTest::newRow("empty body") << "empty" << false;
    QTest::newRow("redirect to a remote plain http host") << "redirect to http" << false;
    // The simulator is stopped before the answer, so the installer request finds no server.
    QTest::newRow("connection dropped") << "dropped" << false;
}

void TestApplicationUpdater::installer()
{
    QFETCH(QString, course);
    QFETCH(bool, saved);
    StoreSimulator& store = m_store->simulator();
    QVERIFY(offer("3.3.0.0"));
    const QString installerPath = store.installerUrl("3.3.0.0").path();
    if (course == "redirect")
        store.redirectNextRequest(store.installerUrl("3.3.0.0").toEncoded(), installerPath);
    else if (course == "404")
        store.failNextRequest(404, ReplyFault::Body::Html, installerPath);
    else if (course == "empty") {
        InstallerOptions options;
        options.size = 0;
        store.setInstallerOptions(options);
    } else if (course == "redirect to http")
        store.redirectNextRequest("http://downloads.example/Tamarindhall.deb", installerPath);
    else if (course == "dropped")
        store.stop(); // nothing answers any more

    // Runs the whole download for every row, the failing rows included.
    downloadAndWait();
    // A failed QVERIFY inside the helper only leaves the helper, so the test must check and stop
    // here.
    if (QTest::currentTestFailed())
        return;
    if (!saved) {
        verifyNothingSaved();
        return;
    }
    QCOMPARE(m_updater->failure(), QString());
    // A finished download ends at 100 percent.
    QCOMPARE(m_updater->progress(), 100);
    const QStringList files = downloadedFiles();
    QCOMPARE(files.size(), 1);
    // The name is the application name, the version, six letters or digits, and .deb.
    QVERIFY2(QRegularExpression("^Tamarindhall_3\\.3\\.0\\.0_[A-Za-z0-9]{6}\\.deb$").match(files.first()).hasMatch(),
             qPrintable(files.first()));
    const QString path = QDir(downloads()).filePath(files.first());
    QCOMPARE(m_updater->installerPath(), path);
    // The saved file is handed to the opener exactly once.
    QCOMPARE(m_opener->opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // With default options, the simulator's installer is 512 KiB.
    QCOMPARE(file.size(), qint64(512 * 1024));
    // The installer is saved with no execute bit for anyone.
    QVERIFY(!(file.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)));
    // Nothing quits on Linux: the dialog stays to say where the installer is.
    QVERIFY(!dialogCalls().contains("close"));
}

void TestApplicationUpdater::progressWithoutATotalStaysAtZero()
{
    InstallerOptions options;
    // Without a length there is no total, so progress has nothing to divide by.
    options.noContentLength = true;
    options.size = 256 * 1024;
    // 256 KiB at 2 MiB per second takes about an eighth of a second, long enough for several
    // reads.
    options.bytesPerSecond = 2 * 1024 * 1024;
    m_store->simulator().setInstallerOptions(options);
    QVERIFY(offer("3.3.0.0"));
    QList<int> progress;
    // Records each progress value as it is announced, so values in between would show.
    connect(m_updater.get(), &ApplicationUpdater::progressChanged, this,
            [this, &progress] { progress.append(m_updater->progress()); });
    QSignalSpy downloading(m_updater.get(), &ApplicationUpdater::downloadingChanged);
    QMetaObject::invokeMethod(m_dialog.get(), "yes");
    QVERIFY(waitForSignals(downloading, 2, 20000));
    // The download must have ended before the failure text is read.
    QTRY_VERIFY(!m_updater->downloading());
    QCOMPARE(m_updater->failure(), QString());
    // Announced once at the start (0) and once at the end (100), nothing between.
    QCOMPARE(progress, (QList<int>{0, 100}));
    // One file is saved, despite the missing total.
    QCOMPARE(downloadedFiles().size(), 1);
}

void TestApplicationUpdater::cancelDuringTheDownloadRemovesThePartialFile()
{
    InstallerOptions options;
    // 4 MiB at 256 KiB per second takes about sixteen seconds, so the cancel always comes while
    // the transfer is running.
    options.size = 4 * 1024 * 1024;
    options.bytesPerSecond = 256 * 1024;
    m_store->simulator().setInstallerOptions(options);
    QVERIFY(offer("3.3.0.0"));
    QMetaObject::invokeMethod(m_dialog.get(), "yes");
    // Some bytes must have been written before the cancel, or there would be no partial file to
    // remove.
    QTRY_VERIFY_WITH_TIMEOUT(m_updater->progress() > 0, 20000);
    QVERIFY(!downloadedFiles().isEmpty()); // the reserved name and the file being written
    QMetaObject::invokeMethod(m_dialog.get(), "cancel");
    // Cancel ends the download at once, within the call.
    QVERIFY(!m_updater->downloading());
    QCOMPARE(dialogCalls(), (QStringList{"open", "close"}));
    // The partial file and the reserved name are both gone right after the cancel.
    QCOMPARE(downloadedFiles(), QStringList());
    QTest::qWait(100); // the aborted reply must not write or open anything after all
    QCOMPARE(downloadedFiles(), QStringList());
    QVERIFY(m_opener->opened.isEmpty());
}

void TestApplicationUpdater::aFailedWriteStopsTheDownload_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("a full disk") << "full disk";
    QTest::newRow("a file size limit") << "file size limit";
}

// The first write that fails ends the download at once: the dialog says why
// (a full disk as such), the connection is closed soon after the room ran
// out, and nothing stays in Downloads.
void TestApplicationUpdater::aFailedWriteStopsTheDownload()
{
    QFETCH(QString, obstacle);
    StoreSimulator& store = m_store->simulator();
    // The room in Downloads: far less than the installer, and no whole
    // number of the pieces that come, so that the last write takes part of one.
    const qint64 room = 4100 * 1024;
    std::unique_ptr<FullDisk> disk;
    if (obstacle == "full disk") {
        // A tmpfs of 4100 KiB is put over Downloads.
        disk = std::make_unique<FullDisk>(downloads(), int(room / 1024));
        if (!disk->isMounted())
            QSKIP("No tmpfs can be mounted here; the row with a file size limit stands in for it");
    }
    InstallerOptions options;
    // 256 MiB, far beyond the room, so the download can end only because a write fails.
    options.size = qint64(256) * 1024 * 1024;
    store.setInstallerOptions(options);
    QVERIFY(offer("3.3.0.0"));

    // The old limit is saved, to be restored whatever happens.
    rlimit before{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Set for both rows. The full-disk row can also exceed the limit while writing.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead
    if (obstacle == "file size limit") {
        rlimit limited = before;
        // Only the soft limit changes; the hard limit stays as it was.
        limited.rlim_cur = rlim_t(room);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    QSignalSpy downloading(m_updater.get(), &ApplicationUpdater::downloadingChanged);
    QMetaObject::invokeMethod(m_dialog.get(), "yes");
    // The program's thread busy for a moment once the download runs, as it is
    // while a scene is laid out: the network layer reads on meanwhile, no
    // further than it may hold.
    QTRY_VERIFY(store.installerTransfers().bytes > 0);
    // Blocks the event loop for a second while the network layer keeps receiving.
    QTest::qSleep(1000);
    const bool ended = waitForSignals(downloading, 2, 20000);
    // The limit and the signal handler are restored before any check that could end the test, so
    // later tests run without them.
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &before), 0);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(ended);
    QVERIFY(!m_updater->downloading());

    // The full disk has its own text. The size limit shows the system's text for EFBIG.
    QCOMPARE(m_updater->failure(), obstacle == "full disk" ? QStringLiteral("Not enough free space")
                                                           : qt_error_string(EFBIG));
    verifyNothingSaved();
    // Closed by the client; what went out after the room ran out is what the
    // network layer and the connection hold, far from the rest of the installer.
    QTRY_COMPARE_WITH_TIMEOUT(store.installerTransfers().abandoned, 1, 10000);
    const qint64 sent = store.installerTransfers().bytes;
    // Besides the room, at most 16 MiB may have gone out before the client closed the connection.
    QVERIFY2(sent < room + 16 * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes sent").arg(sent)));
}

void TestApplicationUpdater::onlyADebianPackageIsKept_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("kept");

    // A minimal package: the archive magic, then debian-binary as the first member, then control
    // and data members.
    const QByteArray package = "!<arch>\n" + arMember("debian-binary", "2.0\n")
                               + arMember("control.tar.xz", QByteArray(300, 'c'))
                               + arMember("data.tar.xz", QByteArray(3000, 'd'));
    // The content type is sent with the rows that are packages or are meant to look like them.
    const QByteArray deb = "application/vnd.debian.binary-package";
    QTest::newRow("a Debian package") << package << deb << true;
    // The name field "debian-binary" followed by two spaces becomes "debian-binary/" followed by
    // one space, keeping the 16-byte field.
    QTest::newRow("a Debian package, its member named as GNU ar names it")
        << QByteArray(package).replace("debian-binary  ", "debian-binary/ ") << deb << true;
    QTest::newRow("an error page answered with 200")
        << QByteArray("<html><body><h1>Not available</h1></body></html>\n") << QByteArray("text/html") << false;
    // A 400 KiB HTML page served with status 200.
    QTest::newRow("a long page")
        << "<html><body>" + QByteArray(400 * 1024, 'x') + "</body></html>" << QByteArray("text/html") << false;
    QTest::newRow("no archive") << QByteArray(4096, 'x') << deb << false;
    // A real archive, but debian-binary is not its first member.
    QTest::newRow("an archive whose first member is another")
        << "!<arch>\n" + arMember("control.tar.xz", QByteArray(300, 'c')) + arMember("debian-binary", "2.0\n") << deb
        << false;
    QTest::newRow("the archive's header alone") << QByteArray("!<arch>\n") << deb << false;
    // 8 bytes of magic and 32 of the 60-byte member header.
    QTest::newRow("a member header cut short") << package.left(40) << deb << false;
}

void TestApplicationUpdater::onlyADebianPackageIsKept()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, type);
    QFETCH(bool, kept);
    InstallerOptions options;
    // The body is served exactly as given, with the given content type.
    options.body = body;
    options.contentType = type;
    m_store->simulator().setInstallerOptions(options);
    QVERIFY(offer("3.3.0.0"));

    downloadAndWait();
    if (QTest::currentTestFailed())
        return;
    if (!kept) {
        verifyNothingSaved();
        // Content that is not a package is reported as an invalid response.
        QCOMPARE(m_updater->failure(), QStringLiteral("Invalid server response."));
        return;
    }
    QCOMPARE(m_updater->failure(), QString());
    QCOMPARE(m_opener->opened, QList<QUrl>{QUrl::fromLocalFile(m_updater->installerPath())});
    QFile file(m_updater->installerPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Kept byte for byte as served.
    QVERIFY(file.readAll() == body);
}

// Rows for encoded installers and installers that end before their length.
void TestApplicationUpdater::installerEndingEarlyIsRefused_data()
{
    QTest::addColumn<QString>("course");
    QTest::addColumn<bool>("saved");
    // What the dialog is told, in English.
    QTest::addColumn<QString>("failure");

    const QString closed = QStringLiteral("The connection closed before the download was complete.");
    const QString invalid = QStringLiteral("Invalid server response.");
    QTest::newRow("gzip-encoded") << "gzip" << true << "";
    QTest::newRow("gzip-encoded, cut short") << "gzip cut" << false << closed;
    QTest::newRow("deflate-encoded") << "deflate" << true << "";
    QTest::newRow("deflate-encoded without a length") << "deflate unannounced" << true << "";
    // The transfer ends without an error; only the stream shows that more belonged to it.
    QTest::newRow("deflate-encoded without a length, ending cleanly halfway")
        << "deflate unannounced half" << false << closed;
    QTest::newRow("cut short") << "cut" << false << closed;
    // The network itself ends this reply halfway, with no error.
    QTest::newRow("ended early without a network error") << "short" << false << closed;
    QTest::newRow("said to be gzip-encoded, no gzip stream") << "damaged gzip" << false << invalid;
    // The body is labelled br, an encoding other than gzip or deflate.
    QTest::newRow("an encoding not asked for") << "unasked encoding" << false << invalid;
}

void TestApplicationUpdater::installerEndingEarlyIsRefused()
{
    QFETCH(QString, course);
    QFETCH(bool, saved);
    QFETCH(QString, failure);
    // The context takes effect for every row. Only the short row uses its routing.
    RoutingContext context;
    StoreSimulator& store = m_store->simulator();
    InstallerOptions options;
    options.size = 256 * 1024;
    // The encoding follows from the row's prefix. "gzip cut" also ends in "cut", so it is dropped
    // after 100 KiB.
    options.gzip = course.startsWith("gzip");
    options.deflate = course.startsWith("deflate");
    options.noContentLength = course.contains("unannounced");
    if (course.endsWith("cut"))
        options.dropAfterBytes = 100 * 1024;
    // The stream ends cleanly at 128 KiB of the 256 KiB installer.
    if (course.endsWith("half"))
        options.endAfterBytes = options.size / 2; // the filler hardly shrinks: about half the stream
    if (course == "damaged gzip" || course == "unasked encoding") {
        // A package's head, sent as though it were encoded.
        options.body = ("!<arch>\n" + arMember("debian-binary", "2.0\n")).leftJustified(4096, 'x');
        options.contentType = "application/vnd.debian.binary-package";
        options.contentEncoding = course == "damaged gzip" ? "gzip" : "br";
    }
    store.setInstallerOptions(options);
    // Requests to this path are answered by the routing network and never reach the simulator.
    if (course == "short")
        context.network.shortPath = store.installerUrl("3.3.0.0").path();
    QVERIFY(offer("3.3.0.0"));

    downloadAndWait();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_updater->failure(), failure);
    if (!saved) {
        verifyNothingSaved();
        return;
    }
    QCOMPARE(downloadedFiles().size(), 1);
    // The decoded installer, byte for byte as the simulator made it.
    InstallerOptions plain;
    plain.size = options.size;
    store.setInstallerOptions(plain);
    QNetworkAccessManager direct;
    QNetworkReply* reply = direct.get(QNetworkRequest(store.installerUrl("3.3.0.0")));
    QTRY_VERIFY(reply->isFinished());
    const QByteArray expected = reply->readAll();
    delete reply;
    // The reference must be the full 256 KiB, or the comparison below would prove nothing.
    QCOMPARE(expected.size(), int(options.size));
    QFile file(m_updater->installerPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == expected);
}

// Rows where some address is not https, apart from the simulator's own loopback address.
void TestApplicationUpdater::insecureAddressesAreRefused_data()
{
    QTest::addColumn<QString>("course");
    QTest::newRow("update information over remote http") << "information over http";
    QTest::newRow("installer address over remote http") << "installer over http";
    QTest::newRow("https installer redirected to loopback http") << "https to loopback http";
    QTest::newRow("https installer redirected to remote http") << "https to remote http";
    QTest::newRow("loopback http installer redirected to remote http") << "http to remote http";
}

void TestApplicationUpdater::insecureAddressesAreRefused()
{
    QFETCH(QString, course);
    RoutingContext context;
    StoreSimulator& store = m_store->simulator();
    // Both hosts are answered by the simulator: only the refusal keeps the
    // updater from them.
    const QUrl served = store.baseUrl();
    context.network.routes.insert(QStringLiteral("updates.example"), served);
    context.network.routes.insert(QStringLiteral("downloads.example"), served);
    const QString installerPath = store.installerUrl("3.3.0.0").path();
    const QString informationPath = store.updateInformationUrl().path();
    // An https address for the installer on a routed host, which the simulator still answers.
    const QByteArray secureInstaller = "https://updates.example" + installerPath.toUtf8();
    // Update information as four lines: version, date, installer address and notes.
    const auto information = [](const QByteArray& installer) {
        return "3.3.0.0\n2024-11-05 10:00:00\n" + installer + "\n<p>Notes</p>\n";
    };

    if (course == "information over http") {
        // Here the update information itself is asked for over http, on a routed host.
        qputenv("TAMARINDHALL_UPDATE_URL", "http://updates.example" + informationPath.toUtf8());
    } else {
        qputenv("TAMARINDHALL_UPDATE_URL", "https://updates.example" + informationPath.toUtf8());
        // In the remaining rows the information comes over https, and only the installer address
        // varies.
        if (course == "installer over http")
            store.setUpdateInformationText(information("http://downloads.example" + installerPath.toUtf8()));
        else if (course == "http to remote http")
            store.setUpdateInformationText(information(store.installerUrl("3.3.0.0").toEncoded()));
        else
            store.setUpdateInformationText(information(secureInstaller));
    }
    // Both "to remote http" rows redirect to the routed http host; the loopback row redirects to
    // the simulator's own installer address.
    if (course == "https to loopback http")
        store.redirectNextRequest(store.installerUrl("3.3.0.0").toEncoded(), installerPath);
    else if (course.endsWith("to remote http"))
        store.redirectNextRequest("http://downloads.example" + installerPath.toUtf8(), installerPath);

    m_updater->checkUpdates();
    QTRY_VERIFY_WITH_TIMEOUT(!m_updater->checking(), 10000);
    // These two rows are refused at the check, before any dialog.
    if (course == "information over http" || course == "installer over http") {
        // Nothing is offered, and the refused address is never asked for.
        QVERIFY(!dialogCalls().contains("open"));
        // Every address that was asked for is https; for the first row that means the list can be
        // empty.
        for (const QUrl& url : qAsConst(context.network.asked))
            QVERIFY2(url.scheme() == QLatin1String("https"), qPrintable(url.toString()));
        QCOMPARE(store.requests(installerPath).size(), 0);
        if (course == "information over http")
            QCOMPARE(store.requests(informationPath).size(), 0);
        return;
    }
    // The other rows get an offer, and only the download is refused.
    QVERIFY(dialogCalls().contains("open"));

    downloadAndWait();
    if (QTest::currentTestFailed())
        return;
    verifyNothingSaved();
    // The redirect was answered, its target never asked for.
    QCOMPARE(store.requests(installerPath).size(), 1);
    for (const QUrl& url : qAsConst(context.network.asked))
        QVERIFY2(url.host() != QLatin1String("downloads.example"), qPrintable(url.toString()));
    // The last address asked for is the installer path, not a redirect target.
    QCOMPARE(context.network.asked.last().path(), installerPath);
}

void TestApplicationUpdater::downloadLinksAreLoggedWithoutTheirQuery()
{
    StoreSimulator& store = m_store->simulator();
    // A link with a query on it, as a signed download address might have.
    const QByteArray signedLink = store.installerUrl("3.3.0.0").toEncoded() + "?signature=S3CR3T&expires=99";
    store.setUpdateInformationText("3.3.0.0\n2024-11-05 10:00:00\n" + signedLink + "\n<p>Notes</p>\n");
    MessageCapture log;
    m_updater->checkUpdates();
    QTRY_VERIFY_WITH_TIMEOUT(!m_updater->checking(), 10000);
    QVERIFY(dialogCalls().contains("open"));
    QSignalSpy downloading(m_updater.get(), &ApplicationUpdater::downloadingChanged);
    QMetaObject::invokeMethod(m_dialog.get(), "yes");
    // The download must both start and end within twenty seconds.
    QTRY_COMPARE_WITH_TIMEOUT(downloading.count(), 2, 20000);
    QCOMPARE(m_updater->failure(), QString());
    // The link was used as given, and logged without its query.
    QCOMPARE(store.requests(store.installerUrl("3.3.0.0").path()).size(), 1);
    QVERIFY(log.contains(QStringLiteral("Update download URL")));
    // The address is logged without its query, so this text appears in the log.
    QVERIFY(log.contains(store.installerUrl("3.3.0.0").toString()));
    // No log line holds any part of the query's signature value.
    for (const QString& line : qAsConst(log.messages))
        QVERIFY2(!line.contains(QLatin1String("S3CR3T")), qPrintable(line));
}

int main(int argc, char** argv)
{
    // While the process has one thread: the full-disk row mounts a tmpfs over
    // Downloads in a mount namespace of its own.
    FullDisk::enterOwnMountNamespace();
    // The application object exists before the test runs, because the tests need its name, version
    // and event loop.
    QCoreApplication app(argc, argv);
    TestApplicationUpdater test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_applicationupdater.moc"
