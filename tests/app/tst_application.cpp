// The application object, in this process and in child runs of this program
// that start, quit and restart it the way main does.
#include "applicationcontext.h"
#include "childprocess.h"
#include "contenttablemodel.h"
#include "downloadmanager.h"
#include "folionexapplication.h"
#include "imageprovider.h"
#include "logger.h"
#include "pdfdocumentdatamodel.h"
#include "pdfimageprovider.h"
#include "pdfsearchengine.h"
#include "settings.h"
#include "systemopener.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlIncubator>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QAction>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Set only in the child runs that quitStoresTheWindowAndRestartRestoresIt starts. Its value names
// the action runClient performs, and main checks it before anything else.
const char* const ChildVariable = "TST_APPLICATION_CHILD";

// The "REPORT " prefix lets the parent pick these facts out of the child's other output. The
// parent strips those seven characters before comparing.
void report(const QString& fact)
{
    fprintf(stdout, "REPORT %s\n", qPrintable(fact));
    fflush(stdout);
}

// Gives x,y,width,height. The parent compares only the trailing size: for example "60,80,1000,720"
// must end with ",1000,720".
QString rectText(const QRect& rect)
{
    return QStringLiteral("%1,%2,%3,%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Child mode: main's steps, then the action the parent asked for, ending with a
// close of the window as a user would.
int runClient(int argc, char** argv, const QString& action)
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.2.4.0"));
    // When another instance is already running, this child ends at once with 0 and reports
    // nothing, which the parent's three-fact check would catch.
    if (SingleApplication::raiseRunningInstance())
        return 0;

    int exitCode = 0;
    {
        // Scoped so that the application is destroyed before the message handler is removed below;
        // anything it logs while going away still reaches qtLogMessageHandler.
        FolionexApplication app(argc, argv);
        // With this gate, a message sent while the setting is off stays out of the log, which the
        // "toggle-logging" row checks.
        Logger::instance().setGate(&Logger::loggingEnabled);
        qInstallMessageHandler(qtLogMessageHandler);
        // Written once the handler is in place, so it must be the first line of the day log; the
        // parent matches it with a regular expression.
        qDebug().noquote() << QStringLiteral("INFO: Start application v%1").arg(QCoreApplication::applicationVersion());

        // A zero-delay timer runs only once app.exec() has started the event loop, so the three
        // reports describe the window as the start left it.
        QTimer::singleShot(0, &app, [&app, action] {
            QQuickView* view = app.mainView();
            // The order of these three reports is fixed: the parent reads them by position as
            // visible, maximized, geometry.
            report("visible=" + QString::number(view->isVisible()));
            report("maximized=" + QString::number(view->windowStates() == Qt::WindowMaximized));
            report("geometry=" + rectText(view->geometry()));
            if (action == "resize") {
                // The window takes the new geometry at once, but keeps it
                // past its closing only once the X server has confirmed it
                // (its position and its size each announced with a change).
                const QRect target(60, 80, 1000, 720);
                QSignalSpy moved(view, &QWindow::xChanged);
                QSignalSpy resized(view, &QWindow::widthChanged);
                view->setGeometry(target);
                QElapsedTimer waited;
                waited.start();
                // Waits up to 10 seconds, processing events in 50 ms slices. It stops once both
                // signals have fired and the geometry matches; on timeout the child simply goes on
                // to close.
                while ((moved.isEmpty() || resized.isEmpty() || view->geometry() != target) && waited.elapsed() < 10000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            }
            else if (action == "maximize")
                view->showMaximized();
            else if (action == "toggle-logging") {
                // Switched off and back on. The parent then expects "Logging: Disabled" and
                // "Logging: Enabled" as consecutive log lines, with the message between them
                // absent.
                app.settings()->setLoggingEnabled(false);
                qDebug("INFO: while logging is off");
                app.settings()->setLoggingEnabled(true);
            }
            // Queued so that the action's own effects, such as showMaximized, are processed before
            // the window closes. The child relies on this close to end app.exec().
            QTimer::singleShot(0, view, [view] { view->close(); });
        });
        exitCode = app.exec();
    }
    // Restores Qt's default handler only after the application is gone.
    qInstallMessageHandler(nullptr);
    return exitCode;
}

} // namespace

// All slots run in their declared order against the one application built in main, so state left
// by one test is what the next sees. raiseShowsAHiddenWindow hides the window after mainWindow has
// checked that it is visible, and each locale test ends on en_US.
class TestApplication : public QObject
{
    Q_OBJECT

public:
    explicit TestApplication(FolionexApplication* app)
        : m_app(app)
    {
    }

private slots:
    void servesItselfAsTheContext();
    void mainWindow();
    void readerObjects();
    void rootSceneSeesTheProgram();
    void coverImagesComeFromTheTitleProvider();
    void listModelsFinishWhatTheScenesAreMaking_data();
    void listModelsFinishWhatTheScenesAreMaking();
    void libraryOutOfTheCollectorsWalk();
    void builtInFonts();
    void trayAndSyncIcons();
    void propertiesNotifyOnlyOnChange_data();
    void propertiesNotifyOnlyOnChange();
    void updateLocale();
    void updateLocaleTranslatesTheFrameworkToo();
    void modelFormat_data();
    void modelFormat();
    void lastExistingDir_data();
    void lastExistingDir();
    void isDirWritable_data();
    void isDirWritable();
    void webPages_data();
    void webPages();
    void raiseShowsAHiddenWindow();
    void quitStoresTheWindowAndRestartRestoresIt_data();
    void quitStoresTheWindowAndRestartRestoresIt();

private:
    FolionexApplication* m_app;
};

void TestApplication::servesItselfAsTheContext()
{
    // The application object is itself the ApplicationContext singleton, reached through the same
    // pointer.
    QCOMPARE(ApplicationContext::instance(), static_cast<ApplicationContext*>(m_app));
    QVERIFY(m_app->networkAccessManager());
    QCOMPARE(m_app->networkAccessManager()->parent(), m_app);
    QVERIFY(m_app->settings());
    // The settings object has no parent, so the application does not own it through the object
    // tree.
    QCOMPARE(m_app->settings()->parent(), nullptr);
    QCOMPARE(m_app->isSyncing(), false);
    QVERIFY(m_app->downloadManager());
    QCOMPARE(m_app->property("downloadManager").value<DownloadManager*>(), m_app->downloadManager());
    QCOMPARE(m_app->mainView()->rootContext()->contextProperty("downloadManager").value<QObject*>(),
             static_cast<QObject*>(m_app->downloadManager()));
    QCOMPARE(m_app->mainView()->rootContext()->contextProperty("app").value<QObject*>(), static_cast<QObject*>(m_app));
    // Because main points XDG_DATA_HOME at a temporary profile, this folder is fresh on every run,
    // and it must already exist.
    QCOMPARE(m_app->appDataFolder(), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    QVERIFY(QDir(m_app->appDataFolder()).exists());
}

void TestApplication::readerObjects()
{
    QQmlContext* context = m_app->mainView()->rootContext();
    QVERIFY(m_app->pdfDocumentModel());
    QVERIFY(m_app->pdfImageProvider());
    QVERIFY(m_app->pdfContentsModel());
    QCOMPARE(context->contextProperty("pdfDocumentModel").value<QObject*>(),
             static_cast<QObject*>(m_app->pdfDocumentModel()));
    QCOMPARE(context->contextProperty("pdfium").value<QObject*>(), static_cast<QObject*>(m_app->pdfImageProvider()));
    QCOMPARE(context->contextProperty("pdfSearchEngine").value<QObject*>(),
             static_cast<QObject*>(m_app->pdfSearchEngine()));
    QCOMPARE(context->contextProperty("pdfContentsModel").value<QObject*>(),
             static_cast<QObject*>(m_app->pdfContentsModel()));
    QCOMPARE(m_app->pdfSearchEngine()->parent(), static_cast<QObject*>(m_app->pdfDocumentModel()));
    QCOMPARE(m_app->mainView()->engine()->imageProvider("pdf"),
             static_cast<QQmlImageProviderBase*>(m_app->pdfImageProvider()));
    QVERIFY(QMetaType::type("uint16_t") != QMetaType::UnknownType);
    // The contents model is the provider's: no document yet, but no
    // complaint about a missing model either.
    static QStringList messages;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { messages << message; });
    const bool filled = m_app->pdfImageProvider()->fillContentModel();
    // Restored before any check, so a failing QVERIFY cannot leave the capturing handler
    // installed.
    qInstallMessageHandler(previous);
    QVERIFY(!filled);
    QVERIFY(!messages.join('\n').contains("Initialize the model pointer first"));
}

void TestApplication::mainWindow()
{
    QQuickView* view = m_app->mainView();
    QCOMPARE(view->title(), QStringLiteral("Tamarindhall"));
    QCOMPARE(view->minimumSize(), QSize(820, 440));
    QCOMPARE(view->resizeMode(), QQuickView::SizeRootObjectToView);
    QCOMPARE(view->source(), QUrl("qrc:/MainForm.qml"));
    QVERIFY(view->isVisible());
    // This is the start size with no stored geometry, the same one the first-start child rows
    // expect.
    QCOMPARE(view->size(), QSize(920, 700)); // nothing stored yet
}

void TestApplication::rootSceneSeesTheProgram()
{
    QQuickItem* root = m_app->mainView()->rootObject();
    // On failure, the message is the view's first QML error, if it has one.
    QVERIFY2(root, qPrintable(m_app->mainView()->errors().isEmpty() ? QString() : m_app->mainView()->errors().first().toString()));
    QCOMPARE(root->property("replacePolicy").toInt(), int(Settings::ReplaceOldFiles));
    QCOMPARE(root->property("pdfViewerEnabled").toBool(), true);
    QCOMPARE(root->property("debug").toBool(), false);
    QCOMPARE(root->property("mobile").toBool(), false);
    QCOMPARE(root->property("downloadLimit").toInt(), 3);
    QVERIFY(!root->property("aboutText").toString().isEmpty());
    QCOMPARE(root->property("newBadge").toInt(), 1);
    QCOMPARE(root->property("localeRows").toInt(), 7);
    // Each dialog must be found by objectName anywhere among the root item's descendants.
    for (const char* name : {"askDeleteDialog", "askUpdateFileDialog", "askFreeSpaceDialog", "askUpdateAppDialog",
                             "pdfViewer", "pdfChooseDialog"})
        QVERIFY2(root->findChild<QObject*>(name), name);
}

void TestApplication::coverImagesComeFromTheTitleProvider()
{
    // dynamic_cast, since the engine hands providers back as QQmlImageProviderBase.
    const auto* provider = dynamic_cast<ImageProvider*>(m_app->mainView()->engine()->imageProvider("title"));
    QVERIFY(provider);
    QCOMPARE(provider->cacheFolder(), m_app->appDataFolder() + QStringLiteral("/cache"));
}

void TestApplication::listModelsFinishWhatTheScenesAreMaking_data()
{
    QTest::addColumn<QString>("model");
    // Both library views show "libraryModel".
    for (const char* model :
         {"libraryModel", "libraryFilterModel", "manageCollectionsModel", "customCollectionsModel", "errorsListModel"})
        QTest::newRow(model) << QString::fromLatin1(model);
}

// What the main window's engine is making in the background when a list
// model of the scenes announces a reset is finished before the model's
// rows go: a list would otherwise cancel a row it was making later, by an
// index the model may no longer have. No view of this window shows the
// model, so whatever the engine makes may be a row of it.
void TestApplication::listModelsFinishWhatTheScenesAreMaking()
{
    QFETCH(QString, model);
    QQuickView* view = m_app->mainView();
    auto* shown = qobject_cast<QAbstractItemModel*>(view->rootContext()->contextProperty(model).value<QObject*>());
    QVERIFY(shown);
    QQmlComponent component(view->engine());
    // An empty URL, because the component is built from inline data.
    component.setData("import QtQuick 2.15\nItem {}\n", QUrl());
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    // Made only when the window's incubation gets its time, which it cannot
    // until this test returns to the event loop.
    QQmlIncubator making(QQmlIncubator::Asynchronous);
    // Asynchronous incubation defers the creation to the engine's incubation time, which it gets
    // from the event loop.
    component.create(making, view->rootContext());
    // Still loading here shows that the object is not yet made when the reset is announced.
    QVERIFY(making.isLoading());

    // A reset announced as the model announces one, around nothing: what
    // the model holds stays as it is.
    const bool announced = QMetaObject::invokeMethod(shown, "modelAboutToBeReset");
    // Read between the two signals: handling modelAboutToBeReset must already have completed the
    // incubation. The unique_ptr deletes the made item when the test ends.
    const std::unique_ptr<QObject> made(making.object()); // null while still in the making
    const bool ended = QMetaObject::invokeMethod(shown, "modelReset");
    QVERIFY(announced && ended);
    QVERIFY2(made, "still in the making when the model announced its reset");
}

void TestApplication::libraryOutOfTheCollectorsWalk()
{
    // The script engine's collector walks, on each run, every descendant of
    // an object without a parent that a scene holds: the library's products
    // and their files are no part of that walk.
    QObject* const library = m_app->onlineLibrary();
    // The library has an owner, but walking up its parents must end at an object other than the
    // application, whose only child is the library.
    QVERIFY(library->parent());
    QObject* top = library;
    while (top->parent())
        top = top->parent();
    QVERIFY(top != m_app);
    QCOMPARE(top->children(), QObjectList {library});
    const QVariant shown = m_app->mainView()->rootContext()->contextProperty(QStringLiteral("onlineLibrary"));
    QCOMPARE(shown.value<QObject*>(), library);
}

void TestApplication::builtInFonts()
{
    const QStringList families = QFontDatabase().families();
    QVERIFY(families.contains("Josefin Sans"));
    QVERIFY(families.contains("Montserrat"));
}

void TestApplication::trayAndSyncIcons()
{
    // A null icon here makes the tray warn and show nothing once a user signs in.
    QVERIFY(m_app->trayIcon());
    // The pixmaps are checked as well, because an icon that is not null can still give a null
    // pixmap.
    QVERIFY(!m_app->trayIcon()->icon().isNull());
    QVERIFY(!m_app->trayIcon()->icon().pixmap(22, 22).isNull());
    QVERIFY(!m_app->syncAction()->icon().isNull());
    QVERIFY(!m_app->syncAction()->icon().pixmap(16, 16).isNull());
}

void TestApplication::propertiesNotifyOnlyOnChange_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QByteArray>("notifySignal");
    QTest::addColumn<bool>("initial");

    // Each row lists the property, its NOTIFY signal as SIGNAL() text, and the value the
    // application starts with.
    QTest::newRow("isFolderScanning") << QByteArray("isFolderScanning") << QByteArray(SIGNAL(folderScanningChanged()))
                                      << false;
    QTest::newRow("isFirstLoginInfo") << QByteArray("isFirstLoginInfo")
                                      << QByteArray(SIGNAL(isFirstLoginInfoChanged())) << true;
    QTest::newRow("isInSelectionMode") << QByteArray("isInSelectionMode")
                                       << QByteArray(SIGNAL(isInSelectionModeChanged())) << false;
}

void TestApplication::propertiesNotifyOnlyOnChange()
{
    QFETCH(QByteArray, property);
    QFETCH(QByteArray, notifySignal);
    QFETCH(bool, initial);
    QCOMPARE(m_app->property(property).toBool(), initial);
    // QSignalSpy takes the signal as the normalized signature text that SIGNAL() produces.
    QSignalSpy spy(m_app, notifySignal.constData());
    // Writing the current value must emit nothing. Two writes of the new value emit once, and
    // changing back emits again, so the count goes 0, 1, 2. The property ends at its initial value
    // for later tests.
    m_app->setProperty(property, initial);
    QCOMPARE(spy.count(), 0);
    m_app->setProperty(property, !initial);
    m_app->setProperty(property, !initial);
    QCOMPARE(spy.count(), 1);
    m_app->setProperty(property, initial);
    QCOMPARE(spy.count(), 2);
}

void TestApplication::updateLocale()
{
    // ignoreMessage both silences the message and requires it: the test fails if it is not logged.
    QTest::ignoreMessage(QtWarningMsg, "FolionexApplication::localeChanged \"xx_YY\" is not installed");
    QCOMPARE(m_app->updateLocale("xx_YY"), false);
    // A locale that is not installed leaves the current locale as it was.
    QCOMPARE(QLocale().name(), QStringLiteral("en_US"));

    QTest::ignoreMessage(QtDebugMsg, "FolionexApplication::localeChanged \"de_DE\" installTranslator");
    QCOMPARE(m_app->updateLocale("de_DE"), true);
    QCOMPARE(QLocale().name(), QStringLiteral("de_DE"));
    // Kept so that the switch back to English can be shown to change the scene's text.
    const QString germanAbout = m_app->mainView()->rootObject()->property("aboutText").toString();

    QTest::ignoreMessage(QtDebugMsg, "FolionexApplication::localeChanged \"en_US\" installTranslator");
    QCOMPARE(m_app->updateLocale("en_US"), true);
    QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
    // The scene's bindings follow the translation.
    QVERIFY(m_app->mainView()->rootObject()->property("aboutText").toString() != germanAbout);
}

// The file dialog the reader opens speaks the chosen language, also after a
// change of language at run time.
void TestApplication::updateLocaleTranslatesTheFrameworkToo()
{
    // Skipped rather than failed where Qt's base translations are not installed, since the checks
    // below need them.
    if (!QFile::exists(QLibraryInfo::location(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm")))
        QSKIP("Qt's own translations are not installed (Debian: qttranslations5-l10n, which scripts/setup.sh "
              "installs)");
    QVERIFY(m_app->updateLocale(QStringLiteral("de_DE")));
    // Qt's own contexts, QFileDialog and QPlatformTheme, must follow every change. The switch back
    // to English must leave no German or Italian text behind.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Suchen in:"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Open"), QString::fromUtf8("Öffnen"));
    QVERIFY(m_app->updateLocale(QStringLiteral("it_IT")));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Cerca in:"));
    QVERIFY(m_app->updateLocale(QStringLiteral("en_US")));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Open"), QStringLiteral("Open"));
}

void TestApplication::modelFormat_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("text");

    // The first element is the program's name, so the lone "--text-model" in the last row is not
    // an option. Only the exact, case-sensitive flag chooses the text format; a value or a suffix
    // does not count.
    QTest::newRow("no arguments") << QStringList{"tamarindhall"} << false;
    QTest::newRow("exact") << QStringList{"tamarindhall", "--text-model"} << true;
    QTest::newRow("among others") << QStringList{"tamarindhall", "-x", "--text-model", "y"} << true;
    QTest::newRow("with a value") << QStringList{"tamarindhall", "--text-model=1"} << false;
    QTest::newRow("longer") << QStringList{"tamarindhall", "--text-models"} << false;
    QTest::newRow("other case") << QStringList{"tamarindhall", "--Text-Model"} << false;
    QTest::newRow("the program's name") << QStringList{"--text-model"} << false;
}

void TestApplication::modelFormat()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, text);
    QCOMPARE(FolionexApplication::libraryModelFormatFromArguments(arguments),
             text ? ModelFormat::Text : ModelFormat::Binary);
}

void TestApplication::lastExistingDir_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    // "<tmp>" stands for a fresh temporary folder holding file.txt. A missing path walks up to its
    // nearest existing ancestor: "<tmp>/missing/deeper" gives "<tmp>", and a missing relative path
    // gives ".".
    QTest::newRow("empty is the home folder") << "" << QDir::homePath();
    QTest::newRow("an existing folder") << "<tmp>" << "<tmp>";
    QTest::newRow("an existing file") << "<tmp>/file.txt" << "<tmp>/file.txt";
    QTest::newRow("missing folders") << "<tmp>/missing/deeper" << "<tmp>";
    QTest::newRow("missing below the root") << "/no-such-folder-here/x" << "/";
    QTest::newRow("relative, missing") << "no-such/folder" << ".";
}

void TestApplication::lastExistingDir()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.path() + "/file.txt");
    QVERIFY(file.open(QIODevice::WriteOnly));
    // replace changes path and expected in place, so each holds the real folder before the call.
    QCOMPARE(m_app->lastExistingDir(path.replace("<tmp>", dir.path())), expected.replace("<tmp>", dir.path()));
}

void TestApplication::isDirWritable_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("writable");

    // Missing folders under a writable one count as writable. A file, a path beneath a file, the
    // root in either spelling, and a path under /proc do not.
    QTest::newRow("a folder") << "<tmp>" << true;
    QTest::newRow("missing folders under one") << "<tmp>/missing/deeper" << true;
    QTest::newRow("empty is the home folder") << "" << true;
    QTest::newRow("relative") << "no-such/folder" << false;
    QTest::newRow("under a file") << "<tmp>/file.txt/sub" << false;
    QTest::newRow("an existing file") << "<tmp>/file.txt" << false;
    QTest::newRow("the file-system root") << "/" << false;
    QTest::newRow("the root written longer") << "//./" << false;
    QTest::newRow("a read-only file system") << "/proc/no-such/folder" << false;
}

void TestApplication::isDirWritable()
{
    QFETCH(QString, path);
    QFETCH(bool, writable);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.path() + "/file.txt");
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(m_app->isDirWritable(path.replace("<tmp>", dir.path())), writable);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"file.txt"}); // the probe is gone
}

void TestApplication::webPages_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("expected");

    // Each page takes its address from an environment variable, and only an https address is
    // accepted. An http or file address, or a page name the application does not know, gives an
    // empty URL and opens nothing.
    QTest::newRow("home") << "home" << QByteArray("TAMARINDHALL_SITE_URL") << "https://shop.example"
                          << "https://shop.example";
    QTest::newRow("facebook") << "facebook" << QByteArray("TAMARINDHALL_FACEBOOK_URL")
                              << "https://social.example/shop" << "https://social.example/shop";
    QTest::newRow("twitter") << "twitter" << QByteArray("TAMARINDHALL_TWITTER_URL") << "https://birds.example/shop"
                             << "https://birds.example/shop";
    QTest::newRow("plain http elsewhere") << "facebook" << QByteArray("TAMARINDHALL_FACEBOOK_URL")
                                          << "http://social.example/shop" << "";
    QTest::newRow("another scheme") << "twitter" << QByteArray("TAMARINDHALL_TWITTER_URL") << "file:///etc/passwd"
                                    << "";
    QTest::newRow("an unknown page") << "login" << QByteArray("TAMARINDHALL_SITE_URL") << "https://shop.example"
                                     << "";
}

void TestApplication::webPages()
{
    QFETCH(QString, page);
    QFETCH(QByteArray, variable);
    QFETCH(QString, configured);
    QFETCH(QString, expected);

    // Saved so that it can be restored afterwards; an empty saved value is restored by unsetting
    // the variable.
    const QByteArray before = qgetenv(variable.constData());
    qputenv(variable.constData(), configured.toUtf8());
    const QUrl url = FolionexApplication::webPageUrl(page);
    SystemOpener browser;
    // https opens go to the SystemOpener's open slot; its opened list is compared below.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    if (expected.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, qPrintable("ERROR: Refused to open the web page \"" + page + "\""));
    const bool result = m_app->openWebPage(page);
    // The handler and the environment are restored before any comparison, so a failing QCOMPARE
    // cannot leave the handler pointing at this destroyed local.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    if (before.isEmpty())
        qunsetenv(variable.constData());
    else
        qputenv(variable.constData(), before);

    QCOMPARE(url, QUrl(expected));
    QCOMPARE(result, !expected.isEmpty());
    QCOMPARE(browser.opened, expected.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(expected)});
}

void TestApplication::raiseShowsAHiddenWindow()
{
    QQuickView* view = m_app->mainView();
    view->hide();
    QVERIFY(!view->isVisible());
    // Emitted directly, as a raise request from a second instance would arrive. The cast selects
    // SingleApplication's raiseApp signal.
    emit static_cast<SingleApplication*>(m_app)->raiseApp();
    // Must hold right after the emit, with no event processing in between.
    QVERIFY(view->isVisible());
}

void TestApplication::quitStoresTheWindowAndRestartRestoresIt_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("startsMaximized");
    QTest::addColumn<QSize>("startSize");
    QTest::addColumn<bool>("storedMaximized");
    QTest::addColumn<QRect>("storedGeometry");
    QTest::addColumn<QStringList>("logged"); // consecutive lines of the day log

    // Each row holds the store before the child starts, the child's action, the state it must
    // start in, the store it must leave at quit, and any log lines that must appear. In the
    // smaller-screen row, 500 + 900 passes 1024, so y becomes 1024 - 900 = 124; the width of 1500
    // is cut to 1280 at x 0.
    const QRect earlier(70, 90, 900, 650);
    QTest::newRow("first start, resized") << QVariantMap() << "resize" << false << QSize(920, 700) << false
                                          << QRect(60, 80, 1000, 720) << QStringList();
    QTest::newRow("restored, quit as is") << QVariantMap{{"geometry", earlier}} << "none" << false << earlier.size()
                                          << false << earlier << QStringList();
    QTest::newRow("restored, quit maximized") << QVariantMap{{"geometry", earlier}} << "maximize" << false
                                              << earlier.size() << true << earlier << QStringList();
    // Stored on a screen larger than the test's (1280 x 1024): inside this one.
    QTest::newRow("restored on a smaller screen")
        << QVariantMap{{"geometry", QRect(600, 500, 1500, 900)}} << "none" << false << QSize(1280, 900) << false
        << QRect(0, 124, 1280, 900) << QStringList();
    // An invalid QSize means the start size is not compared; a maximized start keeps the earlier
    // geometry in the store.
    QTest::newRow("starts maximized") << QVariantMap{{"maximized", true}, {"geometry", earlier}} << "none" << true
                                      << QSize() << true << earlier << QStringList();
    // An invalid QRect means no particular rectangle is expected, only that one is written at
    // quit.
    QTest::newRow("geometry not a rectangle") << QVariantMap{{"geometry", "wide"}, {"maximized", false}} << "none"
                                              << false << QSize(920, 700) << false << QRect() << QStringList();
    QTest::newRow("logging switched off and on")
        << QVariantMap() << "toggle-logging" << false << QSize(920, 700) << false << QRect()
        << QStringList{"INFO: Logging: Disabled", "INFO: Logging: Enabled"};
}

void TestApplication::quitStoresTheWindowAndRestartRestoresIt()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QString, action);
    QFETCH(bool, startsMaximized);
    QFETCH(QSize, startSize);
    QFETCH(bool, storedMaximized);
    QFETCH(QRect, storedGeometry);
    QFETCH(QStringList, logged);

    QTemporaryDir profile;
    QVERIFY(profile.isValid());
    // This is where QSettings' INI file for this organization and application lies under the
    // child's XDG_CONFIG_HOME.
    const QString storePath = profile.path() + "/config/Veltranor/Tamarindhall.conf";
    {
        // Scoped so that QSettings writes the file when it is destroyed, before the child starts
        // reading it.
        QSettings store(storePath, QSettings::IniFormat);
        for (auto it = stored.begin(); it != stored.end(); ++it)
            store.setValue(it.key(), it.value());
    }

    ChildProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(ChildVariable, action);
    environment.insert("XDG_CONFIG_HOME", profile.path() + "/config");
    environment.insert("XDG_DATA_HOME", profile.path() + "/data");
    child.setProcessEnvironment(environment);
    // Runs this same test program; the variable sends it to runClient instead of the tests.
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    // Allows up to two minutes, which leaves room for a child run under the sanitizers.
    QVERIFY(child.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(out + err));
    // Sanitizer reports reach stderr even when the exit code is 0, so they are looked for
    // separately.
    QVERIFY2(!err.contains("AddressSanitizer") && !err.contains("runtime error"), qPrintable(err));
    const QStringList warnings = ChildProcess::warningLines((out + '\n' + err).toLocal8Bit());
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));

    QStringList facts;
    for (const QString& line : out.split('\n'))
        if (line.startsWith("REPORT "))
            facts.append(line.mid(7));
    // There must be exactly the three facts runClient reports at start; a child that ran as a
    // second instance reports none.
    QVERIFY2(facts.size() == 3, qPrintable(out));
    QCOMPARE(facts[0], QStringLiteral("visible=1"));
    QCOMPARE(facts[1], QStringLiteral("maximized=%1").arg(int(startsMaximized)));
    // Only width and height are compared; the position at start is not checked.
    if (startSize.isValid())
        QVERIFY2(facts[2].endsWith(QStringLiteral(",%1,%2").arg(startSize.width()).arg(startSize.height())),
                 qPrintable(facts[2]));

    const QSettings store(storePath, QSettings::IniFormat);
    QCOMPARE(store.value("maximized").toBool(), storedMaximized);
    if (storedGeometry.isValid())
        QCOMPARE(store.value("geometry").toRect(), storedGeometry);
    else
        QCOMPARE(store.value("geometry").type(), QVariant::Rect); // written at quit

    // The day log: the start line opens the run, construction messages stay out.
    const QDir logs(profile.path() + "/data/Veltranor/Tamarindhall");
    // Sorted by name; the start line is looked for in the first file.
    const QStringList files = logs.entryList({"app-log-*.txt"}, QDir::Files, QDir::Name);
    QVERIFY(!files.isEmpty());
    QFile log(logs.filePath(files.first()));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    QVERIFY2(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} INFO: Start application v3\\.2\\.4\\.0$")
                 .match(lines.first())
                 .hasMatch(),
             qPrintable(lines.first()));
    QVERIFY(lines.last().endsWith(" INFO: Application: About to quit"));
    QStringList texts;
    for (const QString& line : lines) {
        QVERIFY2(!line.contains("Loading setttings"), qPrintable(line));
        // The message logged while logging was off must be missing from every line.
        QVERIFY2(!line.contains("while logging is off"), qPrintable(line));
        texts.append(line.mid(13)); // after "hh:mm:ss.zzz "
    }
    if (!logged.isEmpty()) {
        // The expected lines must follow one another, starting where the first of them is found.
        const int at = texts.indexOf(logged.first());
        QVERIFY2(at >= 0, qPrintable(texts.join('\n')));
        QCOMPARE(texts.mid(at, logged.size()), logged);
    }
}

int main(int argc, char** argv)
{
    // Child runs take the client path before any of the tests' setup, so they keep the environment
    // the parent gave them.
    if (qEnvironmentVariableIsSet(ChildVariable))
        return runClient(argc, argv, qEnvironmentVariable(ChildVariable));

    // This process's own profile, so the store starts empty on every run.
    QTemporaryDir profile;
    // Set before the application is built, so its settings and data resolve under this temporary
    // profile.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(profile.path() + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(profile.path() + "/data"));
    QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    // The locale tests expect en_US as the starting locale, whatever the machine's own is.
    Settings::setSystemLocaleNameForTesting(QStringLiteral("en_US"));

    // One application serves every test; qExec runs each slot, with its _data rows, against it.
    FolionexApplication app(argc, argv);
    TestApplication test(&app);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
