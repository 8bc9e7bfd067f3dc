// The dialogs of the real root scene, raised through the real application
// object and answered by clicks: the update question with its queue and
// "remember my choice", the delete confirmation, the viewer question, the
// free-space warning, the application update dialog against the store
// simulator, the error list, and the window and reader requests.

#include "applicationupdater.h"
#include "errorslistmodel.h"
#include "folionexapplication.h"
#include "itemfilesmodel.h"
#include "l10n.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "memorycredentialstore.h"
#include "pdfdocumentdatamodel.h"
#include "pdfimageprovider.h"
#include "pdfwriter.h"
#include "programprofile.h"
#include "programtest.h"
#include "qmlwarnings.h"
#include "samplecache.h"
#include "settings.h"
#include "signalwait.h"
#include "systemopener.h"
#include "teststore.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The application object with the volume's free space and the end of the
// program under the test's control.
class TestedApplication final : public FolionexApplication
{
public:
    using FolionexApplication::FolionexApplication;

    // Value that bytesAvailableAt returns for every path. init puts it back to -1 before each
    // test, and the free-space tests set it against the size the loaded library still needs.
    qint64 freeBytes = -1;
    // Counts the calls to quitProgram in place of ending the process. init sets it back to zero,
    // so a test can compare it against an exact number, as onlyTheMainWindowEndsTheProgram does
    // with 1 and then 2.
    int quits = 0;

protected:
    // The path is ignored, so every location the application asks about reports the same
    // freeBytes.
    qint64 bytesAvailableAt(const QString&) const override { return freeBytes; }
    // Only counts, so closing the main window or choosing Quit in the tray leaves the test process
    // running for the next slot.
    void quitProgram() override { ++quits; }
};

// main hands this pointer to runWithTheProgram, and initTestCase fails at once if it is still null
// when the slots start. Every helper below dereferences it without a check.
TestedApplication* theApp = nullptr;

// Root item of the main view's QML scene; every dialog and item lookup in this file starts from
// here.
QQuickItem* root()
{
    return theApp->mainView()->rootObject();
}

// Searches the whole tree under the root by objectName and gives null when nothing has that name.
// initTestCase waits until each dialog used here can be found.
QObject* dialog(const char* name)
{
    return root()->findChild<QObject*>(QString::fromLatin1(name));
}

// Gives null when either the dialog or the named item inside it is missing, so callers check the
// result before using it.
QQuickItem* inDialog(const char* dialogName, const char* itemName)
{
    QObject* d = dialog(dialogName);
    return d ? d->findChild<QQuickItem*>(QString::fromLatin1(itemName)) : nullptr;
}

// Reads the dialog's "opened" property. A dialog that cannot be found counts as closed, so a wait
// for "not open" also passes on a missing dialog.
bool isOpen(const char* name)
{
    QObject* d = dialog(name);
    return d && d->property("opened").toBool();
}

// A click in the middle of the item, as the user gives it.
void click(QQuickItem* item)
{
    // A failing QVERIFY here returns only from this helper. This is why callers such as
    // declineAsksTheNextWaitingFile check QTest::currentTestFailed after a click.
    QVERIFY(item);
    QVERIFY2(item->isVisible(), qPrintable(item->objectName()));
    // QTest::mouseClick takes window coordinates, so the item's own centre is mapped into the
    // scene. For example, a 100 by 40 button has its local point (50, 20) mapped to wherever it
    // sits in the window.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // Press and release go to the main view window rather than to the item itself. Whatever lies
    // on top at that point receives the click, as it would for a user.
    QTest::mouseClick(theApp->mainView(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

void clickIn(const char* dialogName, const char* itemName)
{
    // On a missing item, the item's name is given as the failure message, which tells which
    // control of the dialog was not found.
    QQuickItem* item = inDialog(dialogName, itemName);
    QVERIFY2(item, itemName);
    click(item);
}

void pressEscape()
{
    // Sent to the main view window; it reaches an open dialog only while that window is active,
    // which initTestCase and cleanup arrange.
    QTest::keyClick(theApp->mainView(), Qt::Key_Escape);
}

} // namespace

// QtTest runs initTestCase once, then init and cleanup around each remaining slot. Slots ending in
// _data supply the rows for the slot of the same name.
class TestDialogRequests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void updateQuestionsQueue();
    void rememberMyChoiceAnswersTheWaitingFiles();
    void declineAsksTheNextWaitingFile_data();
    void declineAsksTheNextWaitingFile();
    void rememberIsReadOnlyByTheUpdateAnswers();
    void longFileNamesWidenTheQuestionUpToTheWindow();
    void deleteConfirmationDeletesOnlyTheFileItWasOpenedFor();
    void doNotShowAgain_data();
    void doNotShowAgain();
    void viewerQuestion_data();
    void viewerQuestion();
    void aNewViewerQuestionReplacesTheOpenOne();
    void freeSpaceTryAgainRunsTheLatestOperationOnce();
    void freeSpaceRejection_data();
    void freeSpaceRejection();
    void rejectedFreeSpaceQuestionLeavesNoSyncHalfOn_data();
    void rejectedFreeSpaceQuestionLeavesNoSyncHalfOn();
    void applicationUpdate();
    void applicationUpdateFailureIsShown();
    void releaseNotesOfAnyShapeAreLaidOut_data();
    void releaseNotesOfAnyShapeAreLaidOut();
    void errorList();
    void choosersAndTheReader();
    void onlyTheMainWindowEndsTheProgram();

private:
    // Loads a library of four products with one file each, in the state
    // given, with a local copy for every state that has one.
    void loadLibrary(LibraryFile::Status status);
    // Loads a library whose files have updates and lets the first `count`
    // of them ask, until the question shows.
    void askUpdates(int count);
    LibraryFile* file(int row) const;
    // Cancel, Escape or the close icon.
    static void rejectFreeSpaceQuestion(const QString& answer);
    QString copyPath(int row) const;
    static void write(const QString& path, const QByteArray& content);

    // A fresh temporary folder for each test, made in init and removed in cleanup. The library
    // folder, its copies and any written books all live inside it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Registered in init as the handler for file URLs, so anything the application opens through
    // QDesktopServices is recorded in its opened list instead of reaching the system.
    std::unique_ptr<SystemOpener> m_opener;
};

void TestDialogRequests::initTestCase()
{
    QVERIFY(theApp);
    QVERIFY(root());
    // Clicks and key presses need a window that is shown on screen, so the slots wait for exposure
    // before anything else.
    QTRY_VERIFY(theApp->mainView()->isExposed());
    // Escape reaches a dialog only in the active window.
    theApp->mainView()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(theApp->mainView()));
    // The same six dialogs that cleanup closes. Each must exist before any slot looks one up.
    for (const char* name : {"askUpdateFileDialog", "askDeleteDialog", "pdfChooseDialog", "askFreeSpaceDialog",
                             "askUpdateAppDialog", "errorsListDialog"})
        QTRY_VERIFY2(dialog(name), name); // made after the first frame
}

void TestDialogRequests::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The same "<temp>/Library" folder that loadLibrary writes its copies into and that copyPath
    // points at.
    theApp->settings()->setLibraryDirectory(m_dir->path() + "/Library");
    // Settings a test may change are put back to known values here, so a test's outcome does not
    // depend on which slot ran before it.
    theApp->settings()->setUpdateBookPolicy(Settings::AskEachTime);
    theApp->settings()->setShowDeleteConfirmation(true);
    theApp->settings()->setDeletePermanently(true);
    theApp->freeBytes = -1;
    theApp->quits = 0;
    m_opener = std::make_unique<SystemOpener>();
    // "open" is the slot name QDesktopServices invokes with the URL. The handler is unset in
    // cleanup before the object it points to is destroyed.
    QDesktopServices::setUrlHandler("file", m_opener.get(), "open");
}

void TestDialogRequests::cleanup()
{
    // Nothing stays open for the next test.
    for (const char* name : {"askUpdateFileDialog", "askDeleteDialog", "pdfChooseDialog", "askFreeSpaceDialog",
                             "askUpdateAppDialog", "errorsListDialog"})
        QMetaObject::invokeMethod(dialog(name), "close");
    QDesktopServices::unsetUrlHandler("file");
    // Drops the products loaded by the test, so the next loadLibrary starts from its own cache
    // file.
    theApp->onlineLibrary()->clear();
    // onlyTheMainWindowEndsTheProgram closes the main window, and the reader opens a window of its
    // own. Showing and reactivating the main view keeps Escape and clicks working in the next
    // test.
    theApp->mainView()->show();
    theApp->mainView()->requestActivate();
    m_opener.reset();
    m_dir.reset();
    // Any QML warning gathered during the test fails it here, with the warnings listed one per
    // line.
    const QStringList warnings = QmlWarnings::take();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

void TestDialogRequests::write(const QString& path, const QByteArray& content)
{
    // Parent folders are made first, so a deep path such as "Library/Pub/Title p0/Book 0.pdf" can
    // be written into an empty temporary folder.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A short write fails the test rather than leaving a partial file behind.
    QCOMPARE(file.write(content), qint64(content.size()));
}

void TestDialogRequests::loadLibrary(LibraryFile::Status status)
{
    // Product i gets id "p<i>" and one file "Book <i>.pdf" of 1000 bytes. Purchase days rise with
    // i, so p3 is the newest purchase.
    const QString libraryFolder = m_dir->path() + "/Library";
    QJsonArray cache;
    for (int i = 0; i < 4; ++i) {
        const QString id = QStringLiteral("p%1").arg(i);
        const QString name = QStringLiteral("Book %1.pdf").arg(i);
        QJsonObject record{{"serverFileName", name}, {"totalSize", 1000}, {"status", int(status)}};
        // Remote and Queued files are written without a local copy. Every other state gets one
        // holding "old copy" at the path copyPath(i) gives.
        const bool local = status != LibraryFile::Remote && status != LibraryFile::Queued;
        if (local) {
            record.insert("localDir", libraryFolder);
            record.insert("localFileName", name);
            record.insert("downloadedSize", 1000);
            record.insert("dlSize", 1000);
            write(libraryFolder + "/Pub/Title " + id + "/" + name, "old copy");
        }
        cache.append(QJsonObject{{"productId", id},
                                 {"title", "Title " + id},
                                 {"publisher", "Pub"},
                                 {"datePurchased", QStringLiteral("2024-01-0%1 00:00:00").arg(i + 1)},
                                 {"files", QJsonArray{record}}});
    }
    OnlineLibrary* library = theApp->onlineLibrary();
    // The cache is written in the application's encoded form at the library's own file path, and
    // load then reads it back like a saved library.
    write(library->libraryFilePath(), SampleCache::encode(cache, true));
    library->load();
    QCOMPARE(library->rowCount(), 4);
    // Each file must still be in the requested state after loading; otherwise a test would start
    // from a state it did not ask for.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(file(i)->status(), status);
}

void TestDialogRequests::askUpdates(int count)
{
    // With the AskEachTime policy set in init, every file that starts its update has to ask first.
    loadLibrary(LibraryFile::UpdateAvailable);
    // loadLibrary's QVERIFYs return only from loadLibrary, so its failure is checked here to stop
    // before touching files that may not exist.
    if (QTest::currentTestFailed())
        return;
    // Only the first `count` products start. For example, askUpdates(2) leaves p2 and p3 in
    // UpdateAvailable without ever asking.
    for (int i = 0; i < count; ++i)
        file(i)->updateDownload();
    QTRY_VERIFY(isOpen("askUpdateFileDialog"));
}

LibraryFile* TestDialogRequests::file(int row) const
{
    // Rows are ordered newest purchase first.
    OnlineLibrary* library = theApp->onlineLibrary();
    // Products are matched by id rather than by row index, because the newest purchase comes
    // first. file(0) finds p0 in the last of the four rows. The result is null when no product has
    // the id.
    for (int i = 0; i < library->rowCount(); ++i) {
        LibraryItem* item = library->libraryItem(i);
        if (item->productId() == QStringLiteral("p%1").arg(row))
            return item->filesModel()->libraryFile(0);
    }
    return nullptr;
}

QString TestDialogRequests::copyPath(int row) const
{
    // `row` is the product number, giving the same path loadLibrary wrote the old copy to.
    return m_dir->path() + QStringLiteral("/Library/Pub/Title p%1/Book %1.pdf").arg(row);
}

void TestDialogRequests::updateQuestionsQueue()
{
    // Two files ask, and one dialog answers them one after the other in the order they were
    // started.
    askUpdates(2);
    if (QTest::currentTestFailed())
        return;
    QObject* question = dialog("askUpdateFileDialog");
    QCOMPARE(question->property("text").toString(), L10n().updateFileMessage().arg("Book 0.pdf"));

    // Overwriting the first file takes it out of UpdateAvailable while the dialog stays open for
    // the next one.
    clickIn("askUpdateFileDialog", "overwriteButton");
    QVERIFY(file(0)->status() != LibraryFile::UpdateAvailable);
    // The second file in the same dialog.
    QVERIFY(isOpen("askUpdateFileDialog"));
    QCOMPARE(question->property("text").toString(), L10n().updateFileMessage().arg("Book 1.pdf"));
    QCOMPARE(file(1)->status(), LibraryFile::UpdateAvailable);

    // Renaming keeps the old copy beside the new file under the name checked below.
    clickIn("askUpdateFileDialog", "renameButton");
    QVERIFY(file(1)->status() != LibraryFile::UpdateAvailable);
    QVERIFY(QFile::exists(m_dir->path() + "/Library/Pub/Title p1/Book 1.old-001.pdf"));
    // Once both are answered the dialog closes. The policy stays AskEachTime because "remember"
    // was not ticked, and p2, never started, keeps its update.
    QTRY_VERIFY(!isOpen("askUpdateFileDialog"));
    QCOMPARE(theApp->settings()->updateBookPolicy(), Settings::AskEachTime);
    QCOMPARE(file(2)->status(), LibraryFile::UpdateAvailable);
}

void TestDialogRequests::rememberMyChoiceAnswersTheWaitingFiles()
{
    askUpdates(3);
    if (QTest::currentTestFailed())
        return;
    // With "remember" ticked, one Rename answers all three waiting files. The choice is stored
    // both in the settings object and under the QSettings key "updateBookPolicy".
    clickIn("askUpdateFileDialog", "rememberBox");
    QCOMPARE(dialog("askUpdateFileDialog")->property("remember").toBool(), true);
    clickIn("askUpdateFileDialog", "renameButton");

    QTRY_VERIFY(!isOpen("askUpdateFileDialog"));
    QCOMPARE(theApp->settings()->updateBookPolicy(), Settings::RenameOldFiles);
    QCOMPARE(QSettings().value("updateBookPolicy").toInt(), int(Settings::RenameOldFiles));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(file(i)->status() != LibraryFile::UpdateAvailable);
        QVERIFY2(QFile::exists(m_dir->path() + QStringLiteral("/Library/Pub/Title p%1/Book %1.old-001.pdf").arg(i)),
                 qPrintable(QString::number(i)));
    }
    // The box stays as the user left it.
    QCOMPARE(dialog("askUpdateFileDialog")->property("remember").toBool(), true);
    // The box keeps its tick between questions, so it is cleared here to let later tests start
    // unticked.
    dialog("askUpdateFileDialog")->setProperty("remember", false);
}

void TestDialogRequests::declineAsksTheNextWaitingFile_data()
{
    // The three ways to decline the update question: its button, Escape, or the close icon.
    QTest::addColumn<QString>("answer");
    QTest::newRow("do not update") << "button";
    QTest::newRow("escape") << "escape";
    QTest::newRow("close icon") << "close icon";
}

void TestDialogRequests::declineAsksTheNextWaitingFile()
{
    QFETCH(QString, answer);
    askUpdates(3);
    if (QTest::currentTestFailed())
        return;
    QObject* question = dialog("askUpdateFileDialog");
    // The answer is captured by reference, so the lambda uses the row's value fetched above.
    const auto decline = [&answer] {
        if (answer == "button")
            clickIn("askUpdateFileDialog", "doNotUpdateButton");
        else if (answer == "escape")
            pressEscape();
        else
            clickIn("askUpdateFileDialog", "dialogCloseIcon");
    };
    for (int row = 0; row < 3; ++row) {
        QTRY_VERIFY(isOpen("askUpdateFileDialog"));
        // QTRY_COMPARE because the next file's name appears only after the previous answer has
        // been handled.
        QTRY_COMPARE(question->property("text").toString(),
                     L10n().updateFileMessage().arg(QStringLiteral("Book %1.pdf").arg(row)));
        decline();
        // A failing clickIn inside the lambda returns only from the helper, so the loop stops here
        // instead of declining further files.
        if (QTest::currentTestFailed())
            return;
    }
    QTRY_VERIFY(!isOpen("askUpdateFileDialog"));
    // Nothing more is asked, and every declined file keeps its update.
    QTest::qWait(50);
    QVERIFY(!isOpen("askUpdateFileDialog"));
    // All four rows are checked, p3 included, which was never started.
    for (int row = 0; row < 4; ++row)
        QCOMPARE(file(row)->status(), LibraryFile::UpdateAvailable);

    // A declined file asks again when it is started again.
    file(1)->updateDownload();
    QTRY_VERIFY(isOpen("askUpdateFileDialog"));
    QCOMPARE(question->property("text").toString(), L10n().updateFileMessage().arg("Book 1.pdf"));
    clickIn("askUpdateFileDialog", "overwriteButton");
    QTRY_VERIFY(!isOpen("askUpdateFileDialog"));
    QVERIFY(file(1)->status() != LibraryFile::UpdateAvailable);
    QCOMPARE(file(0)->status(), LibraryFile::UpdateAvailable);
}

void TestDialogRequests::rememberIsReadOnlyByTheUpdateAnswers()
{
    // Read before the test changes anything, so the comparison below also holds when the key was
    // never stored.
    const QVariant stored = QSettings().value("updateBookPolicy");
    askUpdates(1);
    if (QTest::currentTestFailed())
        return;
    clickIn("askUpdateFileDialog", "rememberBox");
    // "Do not update" with the box ticked does not store a policy. The settings object stays
    // AskEachTime and QSettings keeps its earlier value.
    clickIn("askUpdateFileDialog", "doNotUpdateButton");
    QTRY_VERIFY(!isOpen("askUpdateFileDialog"));
    QCOMPARE(theApp->settings()->updateBookPolicy(), Settings::AskEachTime);
    QCOMPARE(QSettings().value("updateBookPolicy"), stored);
    // The box keeps its tick, so it is cleared to let later tests start unticked.
    dialog("askUpdateFileDialog")->setProperty("remember", false);
}

void TestDialogRequests::longFileNamesWidenTheQuestionUpToTheWindow()
{
    QObject* question = dialog("askUpdateFileDialog");
    auto* text = inDialog("askUpdateFileDialog", "updateFileQuestion");
    QVERIFY(text);
    // The text is set directly on the dialog, without any file asking. A short name leaves the
    // dialog at its width of 470.
    question->setProperty("text", L10n().updateFileMessage().arg("a.pdf"));
    QCOMPARE(question->property("width").toInt(), 470);

    // A 64-character name makes the dialog wider while the question still fits on one untruncated
    // line.
    question->setProperty("text", L10n().updateFileMessage().arg(QString(60, QLatin1Char('n')) + ".pdf"));
    QMetaObject::invokeMethod(question, "open");
    QTRY_VERIFY(isOpen("askUpdateFileDialog"));
    QVERIFY(question->property("width").toInt() > 470);
    QCOMPARE(text->property("lineCount").toInt(), 1);
    QVERIFY(!text->property("truncated").toBool());

    question->setProperty("text", L10n().updateFileMessage().arg(QString(600, QLatin1Char('n')) + ".pdf"));
    // With 600 characters the width stops at the window's width less 40; a window 1000 wide would
    // give 960. The text stays on one line and is cut short.
    QCOMPARE(question->property("width").toInt(), theApp->mainView()->width() - 40);
    QCOMPARE(text->property("lineCount").toInt(), 1);
    QVERIFY(text->property("truncated").toBool());

    // A name that looks like markup is shown as it is.
    question->setProperty("text", QStringLiteral("<b>x</b>"));
    QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
}

void TestDialogRequests::deleteConfirmationDeletesOnlyTheFileItWasOpenedFor()
{
    loadLibrary(LibraryFile::Downloaded);
    if (QTest::currentTestFailed())
        return;
    file(0)->askAndDeleteFile();
    QTRY_VERIFY(isOpen("askDeleteDialog"));
    // Cancel leaves the first product's copy in place.
    clickIn("askDeleteDialog", "cancelButton");
    QTRY_VERIFY(!isOpen("askDeleteDialog"));
    QVERIFY(QFile::exists(copyPath(0)));

    file(1)->askAndDeleteFile();
    QTRY_VERIFY(isOpen("askDeleteDialog"));
    // Deleting the second product removes only its own copy and returns it to Remote, while p0
    // keeps its copy and its Downloaded state.
    clickIn("askDeleteDialog", "deleteButton");
    QTRY_VERIFY(!isOpen("askDeleteDialog"));
    QVERIFY(!QFile::exists(copyPath(1)));
    QCOMPARE(file(1)->status(), LibraryFile::Remote);
    QVERIFY(QFile::exists(copyPath(0)));
    QCOMPARE(file(0)->status(), LibraryFile::Downloaded);

    // Escape and the close icon leave nothing pending either.
    file(2)->askAndDeleteFile();
    QTRY_VERIFY(isOpen("askDeleteDialog"));
    pressEscape();
    QTRY_VERIFY(!isOpen("askDeleteDialog"));
    file(3)->askAndDeleteFile();
    QTRY_VERIFY(isOpen("askDeleteDialog"));
    clickIn("askDeleteDialog", "dialogCloseIcon");
    QTRY_VERIFY(!isOpen("askDeleteDialog"));
    // After Escape and the close icon closed the requests for p2 and p3, the next Delete removes
    // only p0. Neither rejected request is carried out along with it.
    file(0)->askAndDeleteFile();
    QTRY_VERIFY(isOpen("askDeleteDialog"));
    clickIn("askDeleteDialog", "deleteButton");
    QTRY_VERIFY(!QFile::exists(copyPath(0)));
    QVERIFY(QFile::exists(copyPath(2)));
    QVERIFY(QFile::exists(copyPath(3)));
}

void TestDialogRequests::doNotShowAgain_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("ticked and deleted") << true;
    QTest::newRow("ticked and cancelled") << false;
}

void TestDialogRequests::doNotShowAgain()
{
    QFETCH(bool, confirm);
    loadLibrary(LibraryFile::Downloaded);
    if (QTest::currentTestFailed())
        return;
    // The box is found before the dialog opens and starts unticked.
    QQuickItem* box = inDialog("askDeleteDialog", "doNotAskBox");
    QVERIFY(box);
    QCOMPARE(box->property("checked").toBool(), false);
    file(0)->askAndDeleteFile();
    QTRY_VERIFY(isOpen("askDeleteDialog"));
    clickIn("askDeleteDialog", "doNotAskBox");
    QCOMPARE(box->property("checked").toBool(), true);
    clickIn("askDeleteDialog", confirm ? "deleteButton" : "cancelButton");
    QTRY_VERIFY(!isOpen("askDeleteDialog"));
    // The tick takes effect only together with a confirmed delete. After Cancel the confirmation
    // still shows and the copy stays.
    QCOMPARE(theApp->settings()->showDeleteConfirmation(), !confirm);
    QCOMPARE(QSettings().value("showDeleteConfirmation", true).toBool(), !confirm);
    QCOMPARE(QFile::exists(copyPath(0)), !confirm);
    // An unconfirmed tick stays; the setting's next change sets the box.
    QCOMPARE(box->property("checked").toBool(), true);
    // The box follows every later change of the setting. The last call puts the setting back to
    // true for later tests.
    theApp->settings()->setShowDeleteConfirmation(true);
    QCOMPARE(box->property("checked").toBool(), false);
    theApp->settings()->setShowDeleteConfirmation(false);
    QCOMPARE(box->property("checked").toBool(), true);
    theApp->settings()->setShowDeleteConfirmation(true);
}

void TestDialogRequests::viewerQuestion_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("stored"); // -1: nothing stored

    // Each row names the object to click, or "escape", and the value expected under
    // "useInternalViewer".
    QTest::newRow("built-in reader") << "yesButton" << int(Settings::BuiltInViewer);
    QTest::newRow("system viewer") << "noButton" << int(Settings::SystemViewer);
    QTest::newRow("close icon") << "dialogCloseIcon" << -1;
    QTest::newRow("escape") << "escape" << -1;
}

void TestDialogRequests::viewerQuestion()
{
    QFETCH(QString, answer);
    QFETCH(int, stored);
    // The key is removed so the question starts with no stored answer.
    QSettings().remove("useInternalViewer");
    QSignalSpy ready(theApp, &FolionexApplication::thePdfSettingsReady);
    theApp->askTheViewerPreference();
    QTRY_VERIFY(isOpen("pdfChooseDialog"));
    if (answer == "escape")
        pressEscape();
    else
        clickIn("pdfChooseDialog", answer.toLatin1().constData());
    QTRY_VERIFY(!isOpen("pdfChooseDialog"));
    // thePdfSettingsReady is emitted once only when an answer is stored; the close icon and Escape
    // store nothing and emit nothing.
    QCOMPARE(ready.count(), stored < 0 ? 0 : 1);
    QCOMPARE(QSettings().contains("useInternalViewer"), stored >= 0);
    if (stored >= 0) {
        QCOMPARE(QSettings().value("useInternalViewer").toInt(), stored);
        QCOMPARE(theApp->settings()->preferTheAppInternalViewer(), stored == int(Settings::BuiltInViewer));
    }
    // Removed again so later tests see no stored viewer choice.
    QSettings().remove("useInternalViewer");
}

void TestDialogRequests::aNewViewerQuestionReplacesTheOpenOne()
{
    QSignalSpy ready(theApp, &FolionexApplication::thePdfSettingsReady);
    theApp->askTheViewerPreference();
    // Asked twice before the dialog opens. One click then gives a single thePdfSettingsReady, so
    // the second request replaced the first instead of queueing another question.
    theApp->askTheViewerPreference();
    QTRY_VERIFY(isOpen("pdfChooseDialog"));
    clickIn("pdfChooseDialog", "yesButton");
    QTRY_VERIFY(!isOpen("pdfChooseDialog"));
    QCOMPARE(ready.count(), 1);
    QSettings().remove("useInternalViewer");
}

void TestDialogRequests::freeSpaceTryAgainRunsTheLatestOperationOnce()
{
    loadLibrary(LibraryFile::Remote);
    if (QTest::currentTestFailed())
        return;
    const qint64 required = theApp->onlineLibrary()->calcSizeOfNotDownloadedItems();
    // Four Remote files of 1000 bytes each still need 4000 bytes.
    QCOMPARE(required, qint64(4000));
    int proceeded = 0;
    int firstRetries = 0;
    int secondRetries = 0;

    // Equal counts as short.
    theApp->freeBytes = required;
    // With too little free space, the dialog opens instead of running the first callback; the
    // second callback is what Try Again runs.
    theApp->askIfNoSpace([&] { ++proceeded; }, [&] { ++firstRetries; });
    QTRY_VERIFY(isOpen("askFreeSpaceDialog"));
    // Both 4000-byte amounts are shown as "4 kB".
    QCOMPARE(dialog("askFreeSpaceDialog")->property("requiredSpace").toString(), QStringLiteral("4 kB"));
    QCOMPARE(dialog("askFreeSpaceDialog")->property("availableSpace").toString(), QStringLiteral("4 kB"));
    // The message says both sizes, each line whole.
    QQuickItem* message = inDialog("askFreeSpaceDialog", "freeSpaceMessage");
    QVERIFY(message);
    // The message carries a line break of its own, and neither line may be cut short.
    QCOMPARE(message->property("text").toString(),
             QStringLiteral("You are trying to update or download 4 kB worth of space and you only\n"
                            "have 4 kB. Please free up space and try again."));
    QVERIFY(!message->property("truncated").toBool());
    clickIn("askFreeSpaceDialog", "tryAgainButton");
    QTRY_VERIFY(!isOpen("askFreeSpaceDialog"));
    QCOMPARE(firstRetries, 1);

    // Try Again on a second question runs only that question's callback. The first question's
    // callback does not run a second time.
    theApp->askIfNoSpace([&] { ++proceeded; }, [&] { ++secondRetries; });
    QTRY_VERIFY(isOpen("askFreeSpaceDialog"));
    clickIn("askFreeSpaceDialog", "tryAgainButton");
    QTRY_VERIFY(!isOpen("askFreeSpaceDialog"));
    QCOMPARE(firstRetries, 1);
    QCOMPARE(secondRetries, 1);
    QCOMPARE(proceeded, 0);

    // One byte more free and nothing asks.
    theApp->freeBytes = required + 1;
    // One spare byte is enough to proceed. The callback runs within the call itself, since the
    // count is checked right after it with no wait.
    theApp->askIfNoSpace([&] { ++proceeded; }, [&] { ++secondRetries; });
    QCOMPARE(proceeded, 1);
    QVERIFY(!isOpen("askFreeSpaceDialog"));
}

void TestDialogRequests::freeSpaceRejection_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("cancel button") << "cancel button";
    QTest::newRow("escape") << "escape";
    QTest::newRow("close icon") << "close icon";
}

void TestDialogRequests::rejectFreeSpaceQuestion(const QString& answer)
{
    if (answer == "cancel button")
        clickIn("askFreeSpaceDialog", "cancelButton");
    else if (answer == "escape")
        pressEscape();
    else
        clickIn("askFreeSpaceDialog", "dialogCloseIcon");
}

void TestDialogRequests::freeSpaceRejection()
{
    QFETCH(QString, answer);
    loadLibrary(LibraryFile::Remote);
    if (QTest::currentTestFailed())
        return;
    // Ten bytes free, far below the 4000 the library needs.
    theApp->freeBytes = 10;
    // Counted where a question left unanswered cannot reach later rows' counts.
    const auto retries = std::make_shared<int>(0);
    const auto cancels = std::make_shared<int>(0);
    // The three-callback form adds one that runs when the question is rejected. The counters are
    // shared pointers so each lambda keeps its own counter alive after this test returns.
    theApp->askIfNoSpace([] {}, [retries] { ++*retries; }, [cancels] { ++*cancels; });
    QTRY_VERIFY(isOpen("askFreeSpaceDialog"));
    rejectFreeSpaceQuestion(answer);
    QTRY_VERIFY(!isOpen("askFreeSpaceDialog"));
    // Whichever way the question is rejected, the cancel callback runs exactly once and Try
    // Again's callback never runs.
    QCOMPARE(*cancels, 1);
    QCOMPARE(*retries, 0);
}

void TestDialogRequests::rejectedFreeSpaceQuestionLeavesNoSyncHalfOn_data()
{
    // The same three ways of rejecting the question as freeSpaceRejection.
    freeSpaceRejection_data();
}

void TestDialogRequests::rejectedFreeSpaceQuestionLeavesNoSyncHalfOn()
{
    QFETCH(QString, answer);
    loadLibrary(LibraryFile::Remote);
    if (QTest::currentTestFailed())
        return;
    theApp->freeBytes = 10;
    QSignalSpy syncing(theApp, &FolionexApplication::isSyncingChanged);
    for (int round = 0; round < 2; ++round) {
        // Each "Download all" asks again: the rejected one left no sync behind.
        theApp->syncAction()->trigger();
        QTRY_VERIFY(isOpen("askFreeSpaceDialog"));
        rejectFreeSpaceQuestion(answer);
        QTRY_VERIFY(!isOpen("askFreeSpaceDialog"));
        QVERIFY(!theApp->isSyncing());
        // The action's text goes back to "Download all".
        QCOMPARE(theApp->syncAction()->text(), L10n().downloadAll());
        // isSyncingChanged fires once per round: one signal after round 0, two after round 1.
        QCOMPARE(syncing.count(), round + 1);
    }
    // No file left Remote, so nothing started downloading in either round.
    for (int row = 0; row < 4; ++row)
        QCOMPARE(file(row)->status(), LibraryFile::Remote);
}

void TestDialogRequests::applicationUpdate()
{
    TestStore store(TestStore::smallLibrary(1));
    QVERIFY(store.isRunning());
    // The release notes contain an image element; the dialog's releaseNotes property below keeps
    // the paragraph and bold text but not the image.
    store->setUpdateInformation("3.3.0.0", "<p>New <b>reader</b><img src=\"file:///etc/hostname\"></p>");
    ApplicationUpdater* updater = theApp->updater();
    QSignalSpy checked(updater, &ApplicationUpdater::checkingChanged);
    updater->checkUpdates();
    // Waits up to 10 seconds for the check to report a change, or accepts that it has already
    // finished.
    QVERIFY(waitForSignals(checked, 1, 10000) || !updater->checking());
    QTRY_VERIFY(!updater->checking());
    QTRY_VERIFY(isOpen("askUpdateAppDialog"));
    QObject* updateDialog = dialog("askUpdateAppDialog");
    QCOMPARE(updateDialog->property("releaseNotes").toString(), QStringLiteral("<p>New <b>reader</b></p>"));
    QVERIFY(inDialog("askUpdateAppDialog", "releaseNotesView")->isVisible());
    QCOMPARE(inDialog("askUpdateAppDialog", "updateAppMessage")->property("text").toString(),
             L10n().newVersionAvailable());

    InstallerOptions slow;
    // The installer is served at 1024 * 1024 bytes per second, so the download is still running
    // when the dialog is inspected right after the click.
    slow.bytesPerSecond = 1024 * 1024;
    store->setInstallerOptions(slow);
    clickIn("askUpdateAppDialog", "updateNowButton");
    // While downloading, the progress bar and the cancel button show, the notes are hidden, the
    // message changes, and the dialog's height is 160.
    QVERIFY(updater->downloading());
    QVERIFY(inDialog("askUpdateAppDialog", "updateProgress")->isVisible());
    QVERIFY(inDialog("askUpdateAppDialog", "cancelUpdateButton")->isVisible());
    QVERIFY(!inDialog("askUpdateAppDialog", "releaseNotesView")->isVisible());
    QCOMPARE(inDialog("askUpdateAppDialog", "updateAppMessage")->property("text").toString(),
             L10n().downloadingUpdate());
    QCOMPARE(updateDialog->property("height").toInt(), 160);

    QTRY_VERIFY_WITH_TIMEOUT(!updater->downloading(), 20000);
    QCOMPARE(updater->failure(), QString());
    const QString path = updater->installerPath();
    QVERIFY(QFile::exists(path));
    // The finished installer is opened exactly once through QDesktopServices, which init routed to
    // m_opener, and the program is not ended.
    QCOMPARE(m_opener->opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    QCOMPARE(theApp->quits, 0);
    // The dialog says where the installer is and closes with Ok.
    QVERIFY(isOpen("askUpdateAppDialog"));
    QCOMPARE(inDialog("askUpdateAppDialog", "installerPath")->property("text").toString(), path);
    clickIn("askUpdateAppDialog", "okButton");
    QTRY_VERIFY(!isOpen("askUpdateAppDialog"));
    // The installer file lies outside the temporary folder, so it is removed here.
    QFile::remove(path);
}

void TestDialogRequests::applicationUpdateFailureIsShown()
{
    TestStore store(TestStore::smallLibrary(1));
    QVERIFY(store.isRunning());
    store->setUpdateInformation("3.3.0.0", "Notes");
    ApplicationUpdater* updater = theApp->updater();
    updater->checkUpdates();
    QTRY_VERIFY(isOpen("askUpdateAppDialog"));
    // Only the installer's path answers with 404 and an HTML body; the update check itself already
    // succeeded.
    store->failNextRequest(404, ReplyFault::Body::Html, store->installerUrl("3.3.0.0").path());
    clickIn("askUpdateAppDialog", "updateNowButton");
    QTRY_VERIFY_WITH_TIMEOUT(!updater->downloading(), 20000);
    QVERIFY(!updater->failure().isEmpty());
    QTRY_VERIFY(inDialog("askUpdateAppDialog", "updateFailure")->isVisible());
    // After the failure the message is visible, Update Now is offered again, and nothing was
    // opened.
    QVERIFY(inDialog("askUpdateAppDialog", "updateNowButton")->isVisible()); // the user may try again
    QVERIFY(m_opener->opened.isEmpty());
    // Escape closes as cancel does.
    pressEscape();
    QTRY_VERIFY(!isOpen("askUpdateAppDialog"));
}

void TestDialogRequests::releaseNotesOfAnyShapeAreLaidOut_data()
{
    QTest::addColumn<QByteArray>("notes");
    // As many of the unit as fit in update information.
    const auto filled = [](const QByteArray& unit, const QByteArray& before = QByteArray()) {
        const int room = int(ApplicationUpdater::maxInformationSize) - 200 - before.size();
        return before + unit.repeated(room / unit.size());
    };
    // Not sized by the bound: 25,000 copies of a 9-byte unit make 225,000 bytes.
    QTest::newRow("25,000 nested list items") << QByteArray("<ul><li>x").repeated(25000);
    QTest::newRow("nested ordered lists") << filled("<ol><li>1");
    QTest::newRow("list items in the deepest list") << filled("<li>item", "<ul><ul><ul><ul>");
    QTest::newRow("nested headings") << filled("<h1>x");
    QTest::newRow("nested preformatted lines") << filled("<pre>x\n");
    QTest::newRow("nested links in bold") << filled("<b><a href=\"https://e.example/\">x");
    QTest::newRow("line breaks") << filled("<br>");
    QTest::newRow("links") << filled("<a href=\"https://e.example/a\">l</a>");
    QTest::newRow("lone ampersands") << filled("&", "<b>x</b>");
    QTest::newRow("a word without end") << filled("x", "<b>x</b>");
    QTest::newRow("combining accents on one letter") << filled("\xcc\x81", "<b>x</b>e");
    QTest::newRow("plain lines") << filled("Fixed: a rare case in which the library showed an old title.\n");
}

// Update information within its bound, its notes of any shape: the dialog
// opens with them laid out and shows them in a frame; the program goes on.
void TestDialogRequests::releaseNotesOfAnyShapeAreLaidOut()
{
    QFETCH(QByteArray, notes);
    TestStore store(TestStore::smallLibrary(1));
    QVERIFY(store.isRunning());
    const QByteArray information =
        "3.3.0.0\n2024-11-05 10:00:00\n" + store->installerUrl("3.3.0.0").toEncoded() + "\n" + notes + "\n";
    // The notes row must fit within the bound, or the test does not start the check.
    QVERIFY(information.size() <= ApplicationUpdater::maxInformationSize);
    store->setUpdateInformationText(information);
    ApplicationUpdater* updater = theApp->updater();
    updater->checkUpdates();
    QTRY_VERIFY_WITH_TIMEOUT(isOpen("askUpdateAppDialog"), 30000);
    QVERIFY(!updater->checking());
    QQuickItem* text = inDialog("askUpdateAppDialog", "releaseNotes");
    QVERIFY(text);
    // The dialog shows the notes after trimming and sanitizedReleaseNotes, not the raw bytes.
    QCOMPARE(text->property("text").toString(),
             ApplicationUpdater::sanitizedReleaseNotes(QString::fromUtf8(notes).trimmed()));
    QVERIFY(text->property("lineCount").toInt() > 0);
    // A frame has to be swapped within 30 seconds after the update request, which shows the scene
    // can still render with these notes in it.
    QSignalSpy frames(theApp->mainView(), &QQuickWindow::frameSwapped);
    theApp->mainView()->update();
    QVERIFY(waitForSignals(frames, 1, 30000));
    clickIn("askUpdateAppDialog", "laterButton");
    QTRY_VERIFY(!isOpen("askUpdateAppDialog"));
}

void TestDialogRequests::errorList()
{
    loadLibrary(LibraryFile::Remote);
    if (QTest::currentTestFailed())
        return;
    ErrorsListModel* errors = theApp->errorsListModel();
    // One row per product row and one for errors without a product, which a
    // later error replaces.
    theApp->notifyError(LibraryErrorType::GeneralError, QStringLiteral("earlier"), -1);
    // Taken after the first general error, so the count below shows the later general error
    // replacing it rather than adding a row.
    const int before = errors->rowCount();
    theApp->notifyError(LibraryErrorType::DownloadError, QStringLiteral("<b>Network down</b>"), 0);
    theApp->notifyError(LibraryErrorType::UpdateFileError, QStringLiteral("Disk full"), 1);
    theApp->notifyError(LibraryErrorType::DeleteFileError, QStringLiteral("Busy"), 2);
    // For RefreshLibraryError the message is not shown; the row carries only the kind of error.
    theApp->notifyError(LibraryErrorType::RefreshLibraryError, QStringLiteral("ignored"), 3);
    theApp->notifyError(LibraryErrorType::GeneralError, QStringLiteral("Collection refused"), -1);
    // Four products and one general row, which adds up to four more rows than before, not five.
    QCOMPARE(errors->rowCount(), before + 4);

    QVERIFY(QMetaObject::invokeMethod(root(), "showErrorsListDialog"));
    QTRY_VERIFY(isOpen("errorsListDialog"));
    auto* list = inDialog("errorsListDialog", "errorsList");
    QVERIFY(list);
    QTRY_COMPARE(list->property("count").toInt(), before + 4);

    // The rows by the product row they name.
    QMap<int, QQuickItem*> rows;
    for (int i = 0; i < before + 4; ++i) {
        QQuickItem* row = nullptr;
        // itemAtIndex gives only delegates that exist, so the list is positioned at each row
        // before its item is read.
        QVERIFY(QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, 0)));
        QVERIFY(QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, i)));
        QVERIFY(row);
        // Rows are keyed by the product row they name, so the checks below do not depend on the
        // list's order.
        rows.insert(row->property("errorItemIndex").toInt(), row);
    }
    const L10n texts;
    // A general error shows its message as the kind and has no second line.
    const QList<QPair<int, QPair<QString, QString>>> expected{
        {0, {texts.downloadError(), "<b>Network down</b>"}},
        {1, {texts.filesFailedToUpdate(), "Disk full"}},
        {2, {texts.filesFailedToDelete(), "Busy"}},
        {3, {texts.errorRefreshingLibrary(), QString()}},
        {-1, {"Collection refused", QString()}},
    };
    for (const auto& row : expected) {
        QQuickItem* item = rows.value(row.first);
        QVERIFY2(item, qPrintable(QString::number(row.first)));
        const auto* kind = item->findChild<QQuickItem*>("errorKind");
        const auto* message = item->findChild<QQuickItem*>("errorMessage");
        QCOMPARE(kind->property("text").toString(), row.second.first);
        // Plain text, so "<b>Network down</b>" is shown with its tags rather than in bold.
        QCOMPARE(kind->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(message->isVisible(), !row.second.second.isEmpty());
        if (message->isVisible()) {
            QCOMPARE(message->property("text").toString(), row.second.second);
            QCOMPARE(message->property("textFormat").toInt(), int(Qt::PlainText));
        }
    }
    QVERIFY(QMetaObject::invokeMethod(list, "positionViewAtEnd"));

    // A row without a product does nothing.
    click(rows.value(-1));
    QVERIFY(isOpen("errorsListDialog"));
    // A row whose product has gone does nothing either.
    const int gone = theApp->onlineLibrary()->rowCount() + 5;
    rows.value(2)->setProperty("errorItemIndex", gone);
    click(rows.value(2));
    QVERIFY(isOpen("errorsListDialog"));
    // A product's row opens its details.
    click(rows.value(1));
    QTRY_VERIFY(!isOpen("errorsListDialog"));
    auto* stack = root()->findChild<QQuickItem*>("stackView");
    QTRY_COMPARE(stack->property("currentItem").value<QQuickItem*>()->objectName(), QStringLiteral("bookDetails"));
    QCOMPARE(stack->property("currentItem").value<QQuickItem*>()->property("bookIndex").toInt(), 1);
    // Going back and hiding the status bar return the scene to its starting page for the next
    // test.
    QVERIFY(QMetaObject::invokeMethod(stack->property("currentItem").value<QQuickItem*>(), "goBack"));
    QTRY_COMPARE(stack->property("depth").toInt(), 1);
    QMetaObject::invokeMethod(root()->findChild<QObject*>("statusBar"), "hide");
}

void TestDialogRequests::choosersAndTheReader()
{
    QStringList asked;
    // The chooser receives the dialog title and the start folder, and whatever it returns is the
    // result of selectFolderDialog.
    theApp->setFolderChooser([&asked](const QString& title, const QString& folder) {
        asked << title + "|" + folder;
        return folder + "/chosen";
    });
    QCOMPARE(theApp->selectFolderDialog("/tmp"), QStringLiteral("/tmp/chosen"));
    QCOMPARE(asked, QStringList{L10n().openDirectory() + "|/tmp"});
    // A chooser returning an empty string, as a cancelled dialog would, gives an empty result.
    theApp->setFolderChooser([](const QString&, const QString&) { return QString(); });
    QCOMPARE(theApp->selectFolderDialog("/tmp"), QString());

    auto* viewer = root()->findChild<QQuickWindow*>("pdfViewer");
    QVERIFY(viewer);
    QSignalSpy opened(theApp, &FolionexApplication::thePdfBookIsOpened);
    QString chosen;
    asked.clear();
    // `chosen` is captured by reference, so changing it below changes what the next request
    // receives. An empty value counts as cancelled.
    theApp->setFileChooser([&](const QString& title, const QString& folder, const QString& filter) {
        asked << title + "|" + folder + "|" + filter;
        return chosen;
    });
    theApp->openExternalPdfDocument(); // cancelled
    // The file chooser starts in the home folder with the image formats filter.
    QCOMPARE(asked, QStringList{L10n().openFile() + "|" + QDir::homePath() + "|" + L10n().openImagesFormats()});
    QCOMPARE(opened.count(), 0);
    QVERIFY(!viewer->isVisible());

    // No file is written at this path; the request alone emits thePdfBookIsOpened, shows the
    // reader with the path and shows the bar that leads back to the reader.
    chosen = m_dir->path() + "/outside.pdf";
    theApp->openExternalPdfDocument();
    QCOMPARE(opened.count(), 1);
    QTRY_VERIFY(viewer->isVisible());
    QCOMPARE(viewer->property("currentBookPath").toString(), chosen);
    QTRY_VERIFY(root()->findChild<QQuickItem*>("backToReaderBar")->isVisible());

    // A book change reuses the open reader, emitting the signal again and switching the current
    // path.
    theApp->bookChanged(m_dir->path() + "/other.pdf");
    QCOMPARE(opened.count(), 2);
    QCOMPARE(viewer->property("currentBookPath").toString(), m_dir->path() + "/other.pdf");

    // Closing the reader window does not end the program.
    viewer->close();
    QTRY_VERIFY(!viewer->isVisible());
    QCOMPARE(theApp->quits, 0);

    // A real book shows its pages in the program's reader; closing its last
    // book closes the window and the bar, and does not end the program.
    const QString book = m_dir->path() + "/book.pdf";
    // Three pages of 612 by 792, each with its page number drawn at (72, 700) in size 12.
    PdfWriter writer;
    writer.open(book);
    for (int page = 0; page < 3; ++page) {
        writer.beginPage(612, 792);
        writer.drawText(72, 700, 12, QStringLiteral("Page %1").arg(page + 1));
        writer.endPage();
    }
    QVERIFY(writer.finish());
    theApp->bookChanged(book);
    QTRY_VERIFY(viewer->isVisible());
    QCOMPARE(theApp->pdfImageProvider()->getActiveBookPath(), book);
    QVERIFY(theApp->pdfImageProvider()->ready());
    QCOMPARE(theApp->pdfDocumentModel()->pageCount(), 3);
    // Waits until the first page has a link for its image.
    QTRY_VERIFY(!theApp->pdfDocumentModel()
                     ->data(theApp->pdfDocumentModel()->index(0), PdfDocumentDataModel::PageLinkRole)
                     .toString()
                     .isEmpty());
    // Closes the active book until one remains, so the final close below is the one that closes
    // the last book.
    while (theApp->pdfImageProvider()->getOpenedBooksCount() > 1)
        QVERIFY(QMetaObject::invokeMethod(viewer, "closeActiveBook"));
    QVERIFY(QMetaObject::invokeMethod(viewer, "closeActiveBook"));
    QTRY_VERIFY(!viewer->isVisible());
    QTRY_VERIFY(!root()->findChild<QQuickItem*>("backToReaderBar")->isVisible());
    QCOMPARE(theApp->pdfImageProvider()->getOpenedBooksCount(), 0);
    QCOMPARE(theApp->quits, 0);
    // Both choosers are cleared so later tests do not call lambdas that capture this test's
    // locals.
    theApp->setFileChooser(nullptr);
    theApp->setFolderChooser(nullptr);
}

void TestDialogRequests::onlyTheMainWindowEndsTheProgram()
{
    // Nothing downloads: closing the main window ends the program.
    theApp->mainView()->close();
    // Closing the main window reaches quitProgram exactly once.
    QCOMPARE(theApp->quits, 1);
    theApp->mainView()->show();
    // The window is shown again and exposed before the tray's menu is used.
    QTRY_VERIFY(theApp->mainView()->isExposed());
    // The tray's Quit entry does too.
    const QList<QAction*> entries = theApp->trayIcon()->contextMenu()->actions();
    // The tray menu has exactly three entries: show the window, the sync action itself, and Quit.
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[0]->text(), L10n().showApplicationWindow());
    QCOMPARE(entries[1], theApp->syncAction());
    QCOMPARE(entries[2]->text(), L10n().quit());
    entries[2]->trigger();
    QCOMPARE(theApp->quits, 2);
}

int main(int argc, char** argv)
{
    // Runs the slots of TestDialogRequests with the program set up and theApp given to it.
    return runWithTheProgram<TestDialogRequests>(argc, argv, theApp);
}

#include "tst_dialogrequests.moc"
