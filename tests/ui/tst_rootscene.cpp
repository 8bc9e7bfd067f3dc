/*
 * Runs inside the program's own application object. main hands theApp to runWithTheProgram, and
 * every helper finds items by objectName under the root object of its main view. initTestCase
 * confirms the start state, signed out on the loginWindow scene, and makes the late parts exist.
 * cleanup runs after each test and fails it on any QML warning collected meanwhile. The member
 * tests compare the root's named items, and the Fake classes' meta objects, with what the program
 * uses. The other tests drive the status bar, the store page addresses, the sign-in link, and
 * sign-in, refresh and sign-out against a TestStore held in m_store.
 */
#include "applicationupdater.h"
#include "downloadmanager.h"
#include "errorslistmodel.h"
#include "folderscanner.h"
#include "folionexapplication.h"
#include "itemfilesmodel.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "networkreplywrapper.h"
#include "remoteapi.h"
#include "l10n.h"
#include "programtest.h"
#include "qmlwarnings.h"
#include "scenefakes.h"
#include "teststore.h"

#include <QDesktopServices>
#include <QFont>
#include <QFontMetricsF>
#include <QDir>
#include <QPointer>
#include <QQmlProperty>
#include <QScopeGuard>
#include <QQuickItem>
#include <QQuickView>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

namespace {

// The helpers below dereference it without a check, so initTestCase verifies it before anything
// else.
FolionexApplication* theApp = nullptr;

QQuickItem* root()
{
    // Each lookup starts from the view's current root object, not from a stored pointer.
    return theApp->mainView()->rootObject();
}

template<typename T = QQuickItem>
T* named(const char* name)
{
    // findChild searches the whole tree by objectName. If a name occurs in more than one scene, it
    // returns one of them, not necessarily the one on screen; inCurrentScene narrows the search.
    return root()->findChild<T*>(QString::fromLatin1(name));
}

QString currentSceneName()
{
    auto* stack = named("stackView");
    // Gives an empty name when there is no stackView or it has no current item.
    auto* current = stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
    return current ? current->objectName() : QString();
}

// An item of the scene on top of the stack: a scene that was left may still
// wait for its deletion.
QQuickItem* inCurrentScene(const char* name)
{
    // Same lookup of the top scene as currentSceneName, but the search then runs only among that
    // scene's children.
    auto* stack = named("stackView");
    auto* current = stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
    return current ? current->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
}

QStringList members(const QMetaObject& meta, QMetaMethod::MethodType type)
{
    QStringList names;
    // Starting at QObject's method count skips the members every QObject has, such as destroyed
    // and deleteLater, and keeps the rest of the class's own chain.
    for (int i = QObject::staticMetaObject.methodCount(); i < meta.methodCount(); ++i)
        if (meta.method(i).methodType() == type || (type == QMetaMethod::Method && meta.method(i).methodType() == QMetaMethod::Slot))
            names << QString::fromLatin1(meta.method(i).name());
    return names;
}

QStringList properties(const QMetaObject& meta)
{
    QStringList names;
    // Starting at QObject's property count leaves objectName out of the list.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta.propertyCount(); ++i)
        names << QString::fromLatin1(meta.property(i).name());
    return names;
}

} // namespace

// The real root scene in the real application object with its real context
// objects: what the program looks up in the scene exists with the members it
// uses, the scenes follow a real sign-in, refresh and sign-out against the
// store simulator, and no QML warning is printed on the way.
class TestRootScene : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void rootNamesCarryTheirMembers_data();
    void rootNamesCarryTheirMembers();
    void standInsMatchTheProgramsClasses_data();
    void standInsMatchTheProgramsClasses();
    void statusBarFollowsTheProgramsErrors();
    void storePageAddresses_data();
    void storePageAddresses();
    void signInLinksOpenTheSitesPages();
    void signInRefreshAndSignOut();
    void refreshButtonAndWelcomeInTheProgram();

private:
    // Owns the store simulator that the sign-in tests start. Each of those tests resets it before
    // it ends, so no store outlives its test.
    std::unique_ptr<TestStore> m_store;
};

void TestRootScene::initTestCase()
{
    QVERIFY(theApp);
    QVERIFY(root());
    // The view must show the packed MainForm.qml with the root named rootWindow; every lookup by
    // name depends on that root.
    QCOMPARE(theApp->mainView()->source(), QUrl(QStringLiteral("qrc:/MainForm.qml")));
    QCOMPARE(root()->objectName(), QStringLiteral("rootWindow"));
    QVERIFY(!theApp->remoteAPI()->loggedIn());
    // The tests below assume they start signed out on the login scene.
    QCOMPARE(currentSceneName(), QStringLiteral("loginWindow"));

    // The reader window and the dialogs are made after the first frame; the
    // program's lookups before it make them at once.
    QCOMPARE(root()->property("lateParts").value<QObject*>(), nullptr);
    // Opening a document is one such lookup. The pdfViewer must exist and be visible right after
    // the call, and it is closed again so that later tests find it hidden.
    theApp->showDocumentInTheInternalViewer(QStringLiteral("/nowhere/book.pdf"));
    auto* reader = named<QQuickWindow>("pdfViewer");
    QVERIFY(reader);
    QVERIFY(reader->isVisible());
    reader->close();
    QTRY_VERIFY(!reader->isVisible());

    // The mouse click in signInLinksOpenTheSitesPages needs an exposed view.
    QTRY_VERIFY(theApp->mainView()->isExposed());
}

void TestRootScene::cleanup()
{
    // Runs after every test function and data row, so a QML warning fails the test that caused it,
    // with the warnings listed one per line.
    const QStringList warnings = QmlWarnings::take();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

void TestRootScene::rootNamesCarryTheirMembers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("signalNames");
    QTest::addColumn<QStringList>("functions");
    QTest::addColumn<QStringList>("propertyNames");

    // Each row gives an objectName, the signals, the callable functions with full signatures as
    // indexOfSignal and indexOfMethod expect them (a QML function with one untyped argument
    // appears as setFileName(QVariant)), and the properties that must be writable.
    QTest::newRow("askDeleteDialog") << "askDeleteDialog" << QStringList{"accepted()"} << QStringList{"open()"}
                                     << QStringList{};
    QTest::newRow("askUpdateFileDialog")
        << "askUpdateFileDialog" << QStringList{"cancel()", "rename()", "replace()", "closed()"}
        << QStringList{"open()", "close()"} << QStringList{"text", "remember"};
    QTest::newRow("askFreeSpaceDialog") << "askFreeSpaceDialog" << QStringList{"cancel()", "tryAgain()"}
                                        << QStringList{"open()", "close()"}
                                        << QStringList{"requiredSpace", "availableSpace"};
    QTest::newRow("askUpdateAppDialog") << "askUpdateAppDialog" << QStringList{"yes()", "no()", "cancel()"}
                                        << QStringList{"open()", "close()"} << QStringList{"releaseNotes"};
    QTest::newRow("pdfChooseDialog") << "pdfChooseDialog" << QStringList{"yes()", "no()", "reject()"}
                                     << QStringList{"open()", "close()"} << QStringList{};
    QTest::newRow("pdfViewer") << "pdfViewer" << QStringList{"allBooksAreClosed()"}
                               << QStringList{"show()", "setFileName(QVariant)"} << QStringList{};
    QTest::newRow("askManageCollectionDialog") << "askManageCollectionDialog" << QStringList{}
                                               << QStringList{"open()", "close()"} << QStringList{"collection"};
    // An empty name selects the root itself, which also skips the check that the item is hidden.
    QTest::newRow("root") << "" << QStringList{}
                          << QStringList{"showFirstLoginInfo()", "showSettings()", "showErrorsListDialog()",
                                         "openBookDetails(QVariant)", "openBookDetailsSource(QVariant)",
                                         "finishLateParts()"}
                          << QStringList{};
}

void TestRootScene::rootNamesCarryTheirMembers()
{
    QFETCH(QString, name);
    QFETCH(QStringList, signalNames);
    QFETCH(QStringList, functions);
    QFETCH(QStringList, propertyNames);

    QObject* item = nullptr;
    // Polls, because the late parts may not exist yet. The assignment inside the condition keeps
    // the object it found.
    QTRY_VERIFY2((item = name.isEmpty() ? root() : root()->findChild<QObject*>(name)) != nullptr, qPrintable(name));
    const QMetaObject* meta = item->metaObject();
    for (const QString& signal : signalNames) {
        const int index = meta->indexOfSignal(signal.toLatin1().constData());
        QVERIFY2(index >= 0, qPrintable(name + QStringLiteral(": signal ") + signal));
    }
    for (const QString& function : functions)
        QVERIFY2(meta->indexOfMethod(function.toLatin1().constData()) >= 0,
                 qPrintable(name + QStringLiteral(": function ") + function));
    for (const QString& property : propertyNames)
        QVERIFY2(QQmlProperty(item, property).isWritable(), qPrintable(name + QStringLiteral(": property ") + property));

    // Hidden until something opens it.
    if (!name.isEmpty())
        QVERIFY(!item->property("visible").toBool());
}

namespace {

// Pairs a context name with the meta object of its Fake class from the scene fakes and the meta
// object of the program class it mirrors.
struct StandIn
{
    const char* name;
    const QMetaObject* fake;
    const QMetaObject* real;
};

// The data rows refer to entries by position, so this order must match the numbers 0 to 9 given
// there.
const StandIn standIns[] = {
    {"app", &FakeApplication::staticMetaObject, &FolionexApplication::staticMetaObject},
    {"remoteAPI", &FakeRemoteAPI::staticMetaObject, &RemoteAPI::staticMetaObject},
    {"downloadManager", &FakeDownloadManager::staticMetaObject, &DownloadManager::staticMetaObject},
    {"folderScanner", &FakeFolderScanner::staticMetaObject, &FolderScanner::staticMetaObject},
    {"onlineLibrary", &FakeOnlineLibrary::staticMetaObject, &OnlineLibrary::staticMetaObject},
    {"errorsListModel", &FakeErrorsListModel::staticMetaObject, &ErrorsListModel::staticMetaObject},
    {"updater", &FakeUpdater::staticMetaObject, &ApplicationUpdater::staticMetaObject},
    {"libraryFile", &FakeLibraryFile::staticMetaObject, &LibraryFile::staticMetaObject},
    {"filesModel", &FakeFilesModel::staticMetaObject, &ItemFilesModel::staticMetaObject},
    {"libraryItem", &FakeLibraryItem::staticMetaObject, &LibraryItem::staticMetaObject},
};

} // namespace

void TestRootScene::standInsMatchTheProgramsClasses_data()
{
    QTest::addColumn<int>("standIn");
    // Members the stand-ins carry that the program builds with later issues,
    // and the stand-ins' own test helpers.
    QTest::addColumn<QStringList>("notInTheProgram");

    // calls is carried by every Fake, so it is excluded in every row.
    const QStringList helpers{"calls"};
    QTest::newRow("app") << 0
                         << helpers
                                + QStringList{"publish", "unwritableDirs", "chosenFolder", "resetSettings", "viewer",
                                              "setViewer", "viewerChanged", "externalPdfFile",
                                              "externalPdfFileChanged", "pdfImageProvider"};
    QTest::newRow("remoteAPI") << 1
                               << helpers
                                      + QStringList{"finishRefresh", "startRefresh", "setLoggedIn", "setIsRefreshing"};
    QTest::newRow("downloadManager") << 2 << helpers;
    QTest::newRow("folderScanner") << 3 << helpers;
    QTest::newRow("onlineLibrary") << 4 << helpers + QStringList{"count", "product", "files", "roles"};
    QTest::newRow("errorsListModel") << 5 << helpers + QStringList{"addError", "clear"};
    QTest::newRow("updater") << 6 << helpers + QStringList{"reset"};
    QTest::newRow("libraryFile") << 7 << helpers;
    QTest::newRow("filesModel") << 8 << helpers + QStringList{"setFiles", "setFile", "file", "changed"};
    QTest::newRow("libraryItem") << 9 << helpers;
}

void TestRootScene::standInsMatchTheProgramsClasses()
{
    QFETCH(int, standIn);
    QFETCH(QStringList, notInTheProgram);
    // standIn is an index into standIns; a number past the last entry would read outside the
    // array.
    const QMetaObject* fake = standIns[standIn].fake;
    const QMetaObject* real = standIns[standIn].real;

    // Members are compared by name only, so a Fake member whose signature differs from the real
    // one still passes.
    QStringList realMembers = properties(*real) + members(*real, QMetaMethod::Method)
                              + members(*real, QMetaMethod::Signal);
    // The application's name and version come from the framework's application.
    realMembers << QStringLiteral("applicationName") << QStringLiteral("applicationVersion");
    const QStringList fakeMembers = properties(*fake) + members(*fake, QMetaMethod::Method)
                                    + members(*fake, QMetaMethod::Signal);
    // Only the Fake's members are checked against the real class, which may have more of its own.
    for (const QString& member : fakeMembers) {
        if (notInTheProgram.contains(member))
            continue;
        // The failure message names the real class and the member it lacks.
        QVERIFY2(realMembers.contains(member), qPrintable(QString::fromLatin1(real->className())
                                                          + QStringLiteral(" lacks ") + member));
    }
}

void TestRootScene::statusBarFollowsTheProgramsErrors()
{
    auto* bar = named("statusBar");
    QVERIFY(bar);
    // Hidden at the start, because no error has been reported yet.
    QVERIFY(!bar->isVisible());

    // Server texts stay plain text.
    theApp->notifyError(LibraryErrorType::GeneralError, QStringLiteral("<b>refused</b>"), -1);
    // notifyError shows the bar at once, with no turn of the event loop.
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->state(), QStringLiteral("error"));
    auto* text = named("statusBarText");
    QCOMPARE(text->property("text").toString(), QStringLiteral("<b>refused</b>"));
    // The markup must be shown literally, so the text format must be plain text, not merely the
    // text unchanged.
    QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));

    // A download failure with a null item and its own message still sets the general
    // someFilesFailedToDownload text.
    emit theApp->downloadManager()->downloadFailedForItem(nullptr, QStringLiteral("gone"));
    QCOMPARE(text->property("text").toString(), L10n().someFilesFailedToDownload());

    // hide is called as a function of the bar item by name, the way the program can reach it.
    QVERIFY(QMetaObject::invokeMethod(bar, "hide"));
    QVERIFY(!bar->isVisible());
}

void TestRootScene::storePageAddresses_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("opens");

    // Only the account page and the sign-in page open. Anything else, including paths that would
    // change the host or add a query, gives an empty QUrl.
    QTest::newRow("account page") << "/account_edit.php" << true;
    QTest::newRow("sign-in page") << "/login.php" << true;
    QTest::newRow("other page") << "/index.php" << false;
    QTest::newRow("without slash") << "login.php" << false;
    QTest::newRow("other host") << "https://elsewhere.test/login.php" << false;
    QTest::newRow("host-relative") << "//elsewhere.test/login.php" << false;
    QTest::newRow("query") << "/login.php?next=https://elsewhere.test" << false;
    QTest::newRow("empty") << "" << false;
}

void TestRootScene::storePageAddresses()
{
    QFETCH(QString, path);
    QFETCH(bool, opens);

    const QUrl site(QStringLiteral("http://127.0.0.1:4711/shop"));
    // The site is set in the environment only around the call and unset right after, so later
    // tests see no site.
    qputenv("TAMARINDHALL_SITE_URL", site.toEncoded());
    const QUrl url = FolionexApplication::storePageUrl(path);
    qunsetenv("TAMARINDHALL_SITE_URL");
    // The expected address is the site's text with the path added as it stands, so the site's own
    // /shop segment stays in front of the page.
    QCOMPARE(url, opens ? QUrl(site.toString() + path) : QUrl());
}

// Records the addresses the program hands to the system's browser.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // Filled in the order the program opens addresses.
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

void TestRootScene::signInLinksOpenTheSitesPages()
{
    UrlRecorder browser;
    // Both schemes go to the recorder, so no real browser opens; the handlers are removed at the
    // end.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    const QUrl site(QStringLiteral("http://127.0.0.1:4711"));
    qputenv("TAMARINDHALL_SITE_URL", site.toEncoded());

    QCOMPARE(currentSceneName(), QStringLiteral("loginWindow"));
    auto* link = named("applicationKeyLink");
    QVERIFY(link);
    // Clicks the centre of the link, mapped to scene coordinates, which are the view's pixels.
    QTest::mouseClick(theApp->mainView(), Qt::LeftButton, Qt::NoModifier,
                      link->mapToScene(QPointF(link->width() / 2, link->height() / 2)).toPoint());
    // Exactly one address was opened: the account page on the site taken from the environment.
    QCOMPARE(browser.urls, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:4711/account_edit.php"))});

    // A page that is not one of the two opens nothing.
    QVERIFY(!theApp->openStorePage(QStringLiteral("/index.php")));
    // Still one address: the refused page added nothing.
    QCOMPARE(browser.urls.size(), 1);

    qunsetenv("TAMARINDHALL_SITE_URL");
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void TestRootScene::signInRefreshAndSignOut()
{
    // Kept in m_store so that the store lives through the waits below; it is reset at the end of
    // the test.
    m_store = std::make_unique<TestStore>(TestStore::smallLibrary(3));
    QVERIFY(m_store->isRunning());
    // The spy exists before sign-in, so the finished signal of the first refresh is counted.
    QSignalSpy refreshed(theApp->remoteAPI(), &RemoteAPI::refreshLibraryFinished);

    theApp->remoteAPI()->doLogin(m_store->simulator().demoAccount().applicationKey);
    QTRY_VERIFY(theApp->remoteAPI()->loggedIn());
    // Sign-in moves the stack to the mainScreen scene by the time loggedIn turns true.
    QCOMPARE(currentSceneName(), QStringLiteral("mainScreen"));
    // The first sign-in shows the notice while its refresh runs.
    auto* firstLogin = named("firstLoginPanel");
    QVERIFY(firstLogin);
    QVERIFY(firstLogin->isVisible());

    // Allows up to 20 seconds for the first refresh against the store.
    QTRY_COMPARE_WITH_TIMEOUT(refreshed.count(), 1, 20000);
    // The first-login panel is gone once that refresh has finished.
    QVERIFY(!firstLogin->isVisible());
    auto* refreshButton = named("refreshButton");
    // Right after the refresh, the button shows the complete text and is disabled, then goes back
    // to its ready text and enabled state within five seconds.
    QCOMPARE(refreshButton->property("text").toString(), L10n().complete());
    QVERIFY(!refreshButton->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(refreshButton->property("text").toString(), L10n().syncLibraryData(), 5000);
    QVERIFY(refreshButton->isEnabled());

    QVERIFY(QMetaObject::invokeMethod(root(), "showSettings"));
    QTRY_COMPARE(currentSceneName(), QStringLiteral("settingsWindow"));
    // Signing out from a pushed settings scene must unwind the stack to a single loginWindow.
    theApp->doLogout();
    QVERIFY(!theApp->remoteAPI()->loggedIn());
    QCOMPARE(named("stackView")->property("depth").toInt(), 1);
    QCOMPARE(currentSceneName(), QStringLiteral("loginWindow"));
    // Stops the store before the next test starts its own.
    m_store.reset();
}

void TestRootScene::refreshButtonAndWelcomeInTheProgram()
{
    m_store = std::make_unique<TestStore>(TestStore::smallLibrary(2));
    QVERIFY(m_store->isRunning());
    StoreSimulator& store = m_store->simulator();
    // Nothing of this account stays in flight, also when a check fails.
    const auto signOut = qScopeGuard([this] {
        theApp->doLogout();
        m_store.reset();
    });
    // A name from the store with markup: shown as it stands, nothing fetched.
    const QString first = QStringLiteral("<b>Ann</b>");
    // The last name is an image tag that points at the store, so a request for /probe.png would
    // show that the name was drawn as rich text.
    const QString last = QStringLiteral("<img src=\"%1/probe.png\">").arg(store.baseUrl().toString());
    const StoreAccount account =
        store.addAccount(QStringLiteral("markup@example.test"), QStringLiteral("pw"), first, last);
    QSignalSpy refreshed(theApp->remoteAPI(), &RemoteAPI::refreshLibraryFinished);
    theApp->remoteAPI()->doLogin(account.applicationKey);
    QTRY_VERIFY(theApp->remoteAPI()->loggedIn());
    QTRY_COMPARE(currentSceneName(), QStringLiteral("mainScreen"));
    // QPointer turns null if its scene is deleted during the waits below, so a failure shows up as
    // a null pointer rather than a stale one.
    const QPointer<QQuickItem> welcome = inCurrentScene("welcomeText");
    QVERIFY(welcome);
    const QString greeting = L10n().welcome().arg(first + QLatin1Char(' ') + last);
    QVERIFY2(greeting.contains(first), qPrintable(greeting)); // the program's own English texts
    QTRY_COMPARE(welcome->property("text").toString(), greeting);
    // Drawn as plain text, the label's implicit width equals the advance of the whole greeting,
    // tags included, in its font, within two pixels; as rich text the tags would vanish and the
    // label would be narrower.
    const qreal plain = QFontMetricsF(welcome->property("font").value<QFont>()).horizontalAdvance(greeting);
    QVERIFY2(qAbs(welcome->property("implicitWidth").toReal() - plain) <= 2,
             qPrintable(QString::number(welcome->property("implicitWidth").toReal())));

    const QPointer<QQuickItem> refreshButton = inCurrentScene("refreshButton");
    QVERIFY(refreshButton);
    // The welcome check may finish before the first refresh does, so its end is awaited here, with
    // the same 20-second limit.
    QTRY_COMPARE_WITH_TIMEOUT(refreshed.count(), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(refreshButton->property("text").toString(), L10n().syncLibraryData(), 5000);

    // Title information for one product (a file started by hand) is no
    // library refresh: the button stays ready.
    NetworkReplyWrapper* info = theApp->remoteAPI()->getTitleInfo(QStringLiteral("1001"));
    QSignalSpy answered(info, &NetworkReplyWrapper::replyFinished);
    // The API reports itself refreshing while the title request runs, yet the button keeps its
    // ready text and stays enabled.
    QVERIFY(theApp->remoteAPI()->isRefreshing());
    QCOMPARE(refreshButton->property("text").toString(), L10n().syncLibraryData());
    QVERIFY(refreshButton->isEnabled());
    // Waits for that reply, so the next refresh does not overlap it.
    QTRY_COMPARE(answered.count(), 1);

    // A failed refresh is not "Complete".
    store.failNextRequest(500, ReplyFault::Body::Json, QStringLiteral("/api/v1/customers/"));
    theApp->remoteAPI()->refreshLibrary(1);
    // The button switches to the checking text as soon as refreshLibrary returns.
    QCOMPARE(refreshButton->property("text").toString(), L10n().checking());
    QTRY_COMPARE_WITH_TIMEOUT(refreshed.count(), 2, 20000);
    QCOMPARE(refreshed.last().first().toBool(), false);
    // After the failed refresh, the button goes straight back to its ready text, with no complete
    // text in between.
    QCOMPARE(refreshButton->property("text").toString(), L10n().syncLibraryData());
    QVERIFY(refreshButton->isEnabled());

    // A short wait gives a stray image request time to reach the store before the requests are
    // counted.
    QTest::qWait(50);
    QCOMPARE(store.requests(QStringLiteral("/probe.png")).size(), 0);
}

int main(int argc, char** argv)
{
    // Runs TestRootScene with the program's application object, through which theApp is passed,
    // and returns its result as the exit code.
    return runWithTheProgram<TestRootScene>(argc, argv, theApp);
}

#include "tst_rootscene.moc"
