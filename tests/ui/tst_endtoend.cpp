// The path of a new user through the real application object and its real
// scenes against the store simulator, driven by mouse clicks and key presses
// in the window: type the demo account into the sign-in scene, see the
// library's rows, open a product from its row and download its files from
// its details scene, sign out. With
// logging on and the program's own message handler, neither the log file,
// the standard output nor the settings file holds the e-mail address, the
// password, the application key or a token.

#include "filemd5.h"
#include "folionexapplication.h"
#include "itemfilesmodel.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "logger.h"
#include "memorycredentialstore.h"
#include "programprofile.h"
#include "qmlwarnings.h"
#include "settings.h"
#include "teststore.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int WaitMs = 30000;

FolionexApplication* theApp = nullptr;
MemoryCredentialStore* theCredentials = nullptr;

QQuickItem* root()
{
    return theApp->mainView()->rootObject();
}

QQuickItem* currentScene()
{
    auto* stack = root()->findChild<QQuickItem*>(QStringLiteral("stackView"));
    return stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
}

QString currentSceneName()
{
    QQuickItem* scene = currentScene();
    return scene ? scene->objectName() : QString();
}

bool stackSettled()
{
    auto* stack = root()->findChild<QQuickItem*>(QStringLiteral("stackView"));
    return stack && !stack->property("busy").toBool();
}

// The standard output of the program, into a file while the scenario runs.
class StdoutCapture
{
public:
    explicit StdoutCapture(const QString& path) : m_path(path)
    {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int file = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (m_saved >= 0 && file >= 0)
            dup2(file, STDOUT_FILENO);
        if (file >= 0)
            close(file);
    }

    // Gives the standard output back; what a failed check printed meanwhile
    // goes to the standard error, so that the reason is not lost.
    ~StdoutCapture()
    {
        std::fflush(stdout);
        if (m_saved >= 0) {
            dup2(m_saved, STDOUT_FILENO);
            close(m_saved);
        }
        if (QTest::currentTestFailed()) {
            QFile file(m_path);
            if (file.open(QIODevice::ReadOnly))
                std::fprintf(stderr, "%s\n", file.readAll().constData());
        }
    }

    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

private:
    QString m_path;
    int m_saved = -1;
};

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void signInDownloadSignOut();

private:
    void click(QQuickItem* item);
    void typeInto(const char* field, const QString& text);
    // The delegate of a list view's row, scrolled into view.
    static QQuickItem* viewItem(QQuickItem* view, int row);
    static QQuickItem* fileRow(QQuickItem* scene, int row);
    void scenario(TestStore& store, QStringList* secrets);
};

void TestEndToEnd::initTestCase()
{
    QVERIFY(theApp);
    QCOMPARE(currentSceneName(), QStringLiteral("loginWindow"));
    // No copies of an earlier run, which a scan would find.
    const QString libraryFolder = theApp->settings()->libraryDirectory();
    QVERIFY(libraryFolder.startsWith(QDir::homePath() + QLatin1Char('/')));
    QVERIFY(QDir(libraryFolder).removeRecursively());
    theApp->mainView()->resize(1280, 800);
    theApp->mainView()->requestActivate();
    QVERIFY(QTest::qWaitForWindowExposed(theApp->mainView()));
}

void TestEndToEnd::cleanup()
{
    const QStringList warnings = QmlWarnings::take();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

void TestEndToEnd::click(QQuickItem* item)
{
    QVERIFY(item);
    QTRY_VERIFY(item->isVisible() && item->isEnabled());
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(theApp->mainView(), Qt::LeftButton, Qt::NoModifier, centre);
}

void TestEndToEnd::typeInto(const char* field, const QString& text)
{
    auto* item = currentScene()->findChild<QQuickItem*>(QString::fromLatin1(field));
    QVERIFY(item);
    click(item);
    QTRY_VERIFY(item->hasActiveFocus());
    for (const QChar c : text)
        QTest::keyClick(theApp->mainView(), c.toLatin1());
    QCOMPARE(item->property("text").toString(), text);
}

QQuickItem* TestEndToEnd::viewItem(QQuickItem* view, int row)
{
    QQuickItem* item = nullptr;
    if (view) {
        QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 0 /* Beginning */));
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, row));
    }
    return item;
}

QQuickItem* TestEndToEnd::fileRow(QQuickItem* scene, int row)
{
    return viewItem(scene->findChild<QQuickItem*>(QStringLiteral("fileList")), row);
}

void TestEndToEnd::scenario(TestStore& store, QStringList* secrets)
{
    const StoreAccount account = store->demoAccount();
    *secrets << account.email << account.password << account.applicationKey;
    QSignalSpy refreshed(theApp->remoteAPI(), &RemoteAPI::refreshLibraryFinished);

    // The sign-in scene, as a user fills it.
    QCOMPARE(currentSceneName(), QStringLiteral("loginWindow"));
    typeInto("emailField", account.email);
    typeInto("passwordField", account.password);
    click(currentScene()->findChild<QQuickItem*>(QStringLiteral("logInButton")));
    QTRY_VERIFY_WITH_TIMEOUT(theApp->remoteAPI()->loggedIn(), WaitMs);
    QTRY_COMPARE(currentSceneName(), QStringLiteral("mainScreen"));
    for (const QString& value : theCredentials->entries())
        *secrets << value;
    QCOMPARE(theCredentials->entries().size(), 3);

    // The first refresh brings the library.
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() == 1, WaitMs);
    QVERIFY(refreshed.first().first().toBool());
    OnlineLibrary* library = theApp->onlineLibrary();
    const QVector<SampleProduct> products = store->products();
    QCOMPARE(library->rowCount(), products.size());

    // The rows of the list view, one per product, each with its title; the
    // first-login notice is gone once the refresh has ended.
    auto* listView = currentScene()->findChild<QQuickItem*>(QStringLiteral("libraryListView"));
    QVERIFY(listView);
    QTRY_VERIFY(listView->isVisible());
    QTRY_COMPARE(listView->property("count").toInt(), products.size());

    // The product with the most files, opened with a click on its row.
    int row = 0;
    for (int r = 0; r < library->rowCount(); ++r) {
        if (library->filesCount(r) > library->filesCount(row))
            row = r;
    }
    LibraryItem* product = library->libraryItem(row);
    ItemFilesModel* files = product->filesModel();
    const int fileCount = files->rowCount();
    QVERIFY(fileCount >= 2);
    QQuickItem* productRow = nullptr;
    QStringList titles;
    for (int r = 0; r < products.size(); ++r) {
        QQuickItem* item = viewItem(listView, r);
        QVERIFY(item);
        auto* title = item->findChild<QQuickItem*>(QStringLiteral("rowTitle"));
        QVERIFY(title);
        titles << title->property("text").toString();
        if (item->property("item").value<QObject*>() == product)
            productRow = item;
    }
    QStringList libraryTitles;
    for (int r = 0; r < library->rowCount(); ++r)
        libraryTitles << library->libraryItem(r)->title();
    titles.sort();
    libraryTitles.sort();
    QCOMPARE(titles, libraryTitles);
    QVERIFY(productRow);
    click(productRow->findChild<QQuickItem*>(QStringLiteral("rowClickArea")));
    QTRY_COMPARE(currentSceneName(), QStringLiteral("bookDetails"));
    QTRY_VERIFY(stackSettled());
    QQuickItem* details = currentScene();
    auto* title = details->findChild<QQuickItem*>(QStringLiteral("bookTitle"));
    QVERIFY(title);
    QCOMPARE(title->property("text").toString(), product->title());

    // Each file's download button, one after the other as a user would.
    for (int i = 0; i < fileCount; ++i) {
        QQuickItem* item = nullptr;
        QTRY_VERIFY((item = fileRow(details, i)) != nullptr);
        auto* button = item->findChild<QQuickItem*>(QStringLiteral("actionButton"));
        QVERIFY(button);
        QCOMPARE(button->property("fileAction").toString(), QStringLiteral("download"));
        click(button);
        QTRY_VERIFY(files->libraryFile(i) && files->libraryFile(i)->status() != LibraryFile::Remote);
    }
    const auto allDownloaded = [files] {
        for (int i = 0; i < files->rowCount(); ++i) {
            if (files->libraryFile(i)->status() != LibraryFile::Downloaded)
                return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(allDownloaded(), WaitMs);

    // Verified copies, and rows that now offer to delete them.
    const SampleProduct* sample = nullptr;
    for (const SampleProduct& p : products) {
        if (p.productId == product->productId())
            sample = &p;
    }
    QVERIFY(sample);
    for (int i = 0; i < fileCount; ++i) {
        LibraryFile* file = files->libraryFile(i);
        QCOMPARE(md5OfFile(file->fullLocalFileName()), store->fileChecksum(sample->productId, file->bundleId()));
        QQuickItem* item = nullptr;
        QTRY_VERIFY((item = fileRow(details, i)) != nullptr);
        QTRY_COMPARE(item->findChild<QQuickItem*>(QStringLiteral("actionButton"))->property("fileAction").toString(),
                     QStringLiteral("delete"));
    }

    // Back, then out through the settings.
    click(details->findChild<QQuickItem*>(QStringLiteral("bookDetailsBackButton")));
    QTRY_COMPARE(currentSceneName(), QStringLiteral("mainScreen"));
    QTRY_VERIFY(stackSettled());
    click(root()->findChild<QQuickItem*>(QStringLiteral("settingsButton")));
    QTRY_COMPARE(currentSceneName(), QStringLiteral("settingsWindow"));
    QTRY_VERIFY(stackSettled());
    click(currentScene()->findChild<QQuickItem*>(QStringLiteral("signOutButton")));
    QTRY_VERIFY(!theApp->remoteAPI()->loggedIn());
    QTRY_COMPARE(currentSceneName(), QStringLiteral("loginWindow"));
    QVERIFY(theCredentials->entries().isEmpty());
    QCOMPARE(library->rowCount(), 0);
}

void TestEndToEnd::signInDownloadSignOut()
{
    TestStore store(TestStore::smallLibrary(4));
    QVERIFY(store.isRunning());
    theApp->settings()->setLoggingEnabled(true);
    theApp->settings()->save();
    Logger::instance().setGate(&Logger::loggingEnabled);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString stdoutPath = dir.filePath(QStringLiteral("stdout.txt"));
    QStringList secrets;
    {
        StdoutCapture capture(stdoutPath);
        const QtMessageHandler previous = qInstallMessageHandler(qtLogMessageHandler);
        scenario(store, &secrets);
        qInstallMessageHandler(previous);
        if (QTest::currentTestFailed())
            return;
    }

    QFile log(Logger::instance().logFilePath());
    QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
    const QByteArray logText = log.readAll();
    QFile out(stdoutPath);
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QByteArray outText = out.readAll();
    QSettings().sync();
    QFile settingsFile(QSettings().fileName());
    QVERIFY2(settingsFile.open(QIODevice::ReadOnly), qPrintable(settingsFile.fileName()));
    const QByteArray settingsText = settingsFile.readAll();

    // The run was logged at all: the sign-in and the downloads are there.
    QVERIFY(logText.contains("WebAPI: Login request"));
    QVERIFY(outText.contains("WebAPI: Login request"));
    for (const QString& secret : qAsConst(secrets)) {
        QVERIFY(secret.size() >= 6);
        const QByteArray bytes = secret.toUtf8();
        QVERIFY2(!logText.contains(bytes), "the log file holds a secret");
        QVERIFY2(!outText.contains(bytes), "the standard output holds a secret");
        QVERIFY2(!settingsText.contains(bytes), "the settings file holds a secret");
    }
}

int main(int argc, char** argv)
{
    startWithEmptyProfile();
    int status = 0;
    {
        auto credentials = std::make_unique<MemoryCredentialStore>();
        theCredentials = credentials.get();
        FolionexApplication app(argc, argv, std::move(credentials));
        theApp = &app;
        QmlWarnings::watch(app.mainView()->engine());
        TestEndToEnd test;
        status = QTest::qExec(&test, argc, argv);
        theApp = nullptr;
        theCredentials = nullptr;
    }
    return status;
}

#include "tst_endtoend.moc"
