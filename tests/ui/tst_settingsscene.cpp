// The settings scene in the real root scene of the real application object,
// signed in against the store simulator: Save with the library folder as it
// was (or written differently) starts no scan, a new folder is scanned, and
// a folder that cannot be used opens the program's warning message box and
// changes nothing.

#include "folionexapplication.h"
#include "l10n.h"
#include "programtest.h"
#include "qmlwarnings.h"
#include "settings.h"
#include "signalwait.h"
#include "teststore.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The application object that the helpers and tests below reach; it goes to runWithTheProgram in
// main, and initTestCase fails while it is still null.
FolionexApplication* theApp = nullptr;

QQuickItem* root()
{
    return theApp->mainView()->rootObject();
}

// Looks the stack up by object name on each call, so it follows whatever scene was pushed last;
// nullptr when no stackView exists, which callers in cleanup do not check.
QQuickItem* currentScene()
{
    auto* stack = root()->findChild<QQuickItem*>(QStringLiteral("stackView"));
    return stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
}

// False while the stack is missing or a transition runs (busy); tests wait on this before reading
// currentScene, which mid-transition may still name the old scene.
bool stackSettled()
{
    auto* stack = root()->findChild<QQuickItem*>(QStringLiteral("stackView"));
    return stack && !stack->property("busy").toBool();
}

// The program's message box on screen, or nullptr.
QMessageBox* visibleMessageBox()
{
    // Only a visible box counts, so a box already closed but not yet deleted is skipped; the first
    // visible one found is returned.
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets)
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

} // namespace

class TestSettingsScene : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void saveScansOnlyANewFolder_data();
    void saveScansOnlyANewFolder();
    void anUnusableFolderOpensTheWarning_data();
    void anUnusableFolderOpensTheWarning();

private:
    // Opens the settings, types the folder and clicks Save.
    void saveWithFolder(const QString& folder);

    // Lives for the whole test case; cleanupTestCase logs out first and only then stops the
    // simulator.
    std::unique_ptr<TestStore> m_store;
    // Holds the Library and Other folders and file.txt, all removed with the test object.
    QTemporaryDir m_folders;
};

void TestSettingsScene::initTestCase()
{
    QVERIFY(theApp);
    QVERIFY(m_folders.isValid());
    QVERIFY(QDir(m_folders.path()).mkpath(QStringLiteral("Library")));
    QVERIFY(QDir(m_folders.path()).mkpath(QStringLiteral("Other")));
    // The size keeps the Save button inside the window, which saveWithFolder checks before it
    // clicks.
    theApp->mainView()->resize(1280, 800);
    theApp->mainView()->show();
    QTRY_VERIFY(theApp->mainView()->isExposed());

    m_store = std::make_unique<TestStore>(TestStore::smallLibrary(3));
    QVERIFY(m_store->isRunning());
    // The first refresh ends with a scan of the library folder: over before
    // the tests count scans.
    theApp->settings()->setLibraryDirectory(m_folders.filePath(QStringLiteral("Library")));
    // Made before the login so the scan that ends the first refresh is counted; the tests' own
    // spies then start from a finished scan.
    QSignalSpy scanned(theApp, &FolionexApplication::libraryScanningFinished);
    theApp->remoteAPI()->doLogin(m_store->simulator().demoAccount().applicationKey);
    QTRY_VERIFY(theApp->remoteAPI()->loggedIn());
    QTRY_COMPARE_WITH_TIMEOUT(scanned.count(), 1, 30000);
    QVERIFY(!theApp->isFolderScanning());
}

void TestSettingsScene::cleanup()
{
    // A box left open by a warning row is application-modal and would block the clicks of the next
    // row, so it is closed first.
    if (QMessageBox* box = visibleMessageBox())
        box->close();
    QTRY_VERIFY(stackSettled());
    if (currentScene()->objectName() == QLatin1String("settingsWindow"))
        QVERIFY(QMetaObject::invokeMethod(currentScene(), "goBack"));
    QTRY_VERIFY(stackSettled());
    QCOMPARE(currentScene()->objectName(), QStringLiteral("mainScreen"));
    QTRY_VERIFY(!theApp->isFolderScanning());
    // Warnings collected over the whole row, settings scene and going back included, fail it here.
    const QStringList warnings = QmlWarnings::take();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

void TestSettingsScene::cleanupTestCase()
{
    theApp->doLogout();
    m_store.reset();
}

void TestSettingsScene::saveWithFolder(const QString& folder)
{
    QVERIFY(QMetaObject::invokeMethod(root(), "showSettings"));
    QTRY_VERIFY(stackSettled());
    QQuickItem* scene = currentScene();
    QVERIFY(scene);
    QCOMPARE(scene->objectName(), QStringLiteral("settingsWindow"));
    auto* field = scene->findChild<QQuickItem*>(QStringLiteral("folderField"));
    QVERIFY(field);
    // The field opens with the stored directory, so each test's setLibraryDirectory is what the
    // scene starts from.
    QCOMPARE(field->property("text").toString(), theApp->settings()->libraryDirectory());
    field->setProperty("text", folder);

    auto* save = scene->findChild<QQuickItem*>(QStringLiteral("saveButton"));
    QVERIFY(save);
    // A real click at the button's centre in scene coordinates; if the centre lay below the
    // window's height the click would fall outside it.
    const QPointF centre = save->mapToScene(QPointF(save->width() / 2, save->height() / 2));
    QVERIFY(centre.y() < theApp->mainView()->height());
    QTest::mouseClick(theApp->mainView(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

void TestSettingsScene::saveScansOnlyANewFolder_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("scanned");

    // The folder is typed as m_folders.path() + "/" + typed: "Library/" and "./Library" name the
    // same folder as the stored one and must not scan, while "Other" differs and must.
    QTest::newRow("the same folder") << "Library" << false;
    QTest::newRow("with a trailing separator") << "Library/" << false;
    QTest::newRow("with a dot part") << "./Library" << false;
    QTest::newRow("another folder") << "Other" << true;
}

void TestSettingsScene::saveScansOnlyANewFolder()
{
    QFETCH(QString, typed);
    QFETCH(bool, scanned);

    const QString library = m_folders.filePath(QStringLiteral("Library"));
    theApp->settings()->setLibraryDirectory(library);
    QSignalSpy started(theApp, &FolionexApplication::libraryScanningStarted);

    saveWithFolder(m_folders.path() + QLatin1Char('/') + typed);
    QTRY_VERIFY(stackSettled());
    QCOMPARE(currentScene()->objectName(), QStringLiteral("mainScreen"));
    if (scanned) {
        QVERIFY(waitForSignals(started, 1, 10000));
        // The stored directory is compared with filePath("Other"), the folder as typed.
        QCOMPARE(theApp->settings()->libraryDirectory(), m_folders.filePath(typed));
    } else {
        // One pass of the event loop delivers any queued scan start before the count of zero is
        // checked.
        QCoreApplication::processEvents();
        QCOMPARE(started.count(), 0);
        QVERIFY(!theApp->isFolderScanning());
    }
}

void TestSettingsScene::anUnusableFolderOpensTheWarning_data()
{
    QTest::addColumn<QString>("folder");

    // The test turns "<tmp>" into the temporary folder's path, so this row names the file.txt it
    // writes.
    QTest::newRow("a file") << "<tmp>/file.txt";
    QTest::newRow("the file-system root") << "/";
    QTest::newRow("a read-only file system") << "/proc/Library";
    QTest::newRow("relative") << "Library";
}

void TestSettingsScene::anUnusableFolderOpensTheWarning()
{
    QFETCH(QString, folder);
    // Written on every row so the "a file" row names a file that exists.
    QFile file(m_folders.filePath(QStringLiteral("file.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString library = m_folders.filePath(QStringLiteral("Library"));
    theApp->settings()->setLibraryDirectory(library);
    // Spies made after setLibraryDirectory, so that call's own change is not counted.
    QSignalSpy changed(theApp->settings(), &Settings::libraryDirectoryChanged);
    QSignalSpy started(theApp, &FolionexApplication::libraryScanningStarted);

    // replace changes folder itself, so the later check of the field's text compares against the
    // path actually typed.
    saveWithFolder(folder.replace(QStringLiteral("<tmp>"), m_folders.path()));
    QTRY_VERIFY(visibleMessageBox());
    QMessageBox* box = visibleMessageBox();
    // Shown on the display before anything closes it: a box closed before
    // the X server mapped it would have its focus request refused.
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QCOMPARE(box->text(), L10n().downloadDirectoryIsNotWritable());
    QCOMPARE(box->windowTitle(), L10n().warning());
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QCOMPARE(box->windowModality(), Qt::ApplicationModal);

    // The scene stays with the typed folder; nothing changed, nothing scanned.
    QCOMPARE(currentScene()->objectName(), QStringLiteral("settingsWindow"));
    // The field still holds the rejected folder rather than the stored one.
    QCOMPARE(currentScene()->findChild<QQuickItem*>(QStringLiteral("folderField"))->property("text").toString(),
             folder);
    QCOMPARE(theApp->settings()->libraryDirectory(), library);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(started.count(), 0);
}

int main(int argc, char** argv)
{
    return runWithTheProgram<TestSettingsScene>(argc, argv, theApp);
}

#include "tst_settingsscene.moc"
