/*
 * Tests the actions a library file offers (downloading, pausing, cancelling, deleting, updating
 * and opening its copy) against real files in a temporary folder, a test application context and a
 * cache of sample products. init gives each test function a fresh folder, context, library and
 * opener, and cleanup tears them down, so only the saved XDG_DATA_HOME value lives across tests.
 * load writes a three-product cache and its copies, loads the library and hands back the file
 * under test only when its status is the one asked for. completeDownload and failDownload then end
 * a download as the downloader would. Results are read from the file's status, the folder's
 * contents, the questions and errors the context recorded and the URLs the opener caught.
 */
#include "downloadmanager.h"
#include "itemfilesmodel.h"
#include "l10n.h"
#include "libraryerrortype.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "localfiles.h"
#include "onlinelibrary.h"
#include "samplecache.h"
#include "settings.h"
#include "systemopener.h"
#include "testapplicationcontext.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <unistd.h>

// Lets LibraryFile::Status be a QTest data column and a QFETCH target.
Q_DECLARE_METATYPE(LibraryFile::Status)

// Stands in for the application object's signal that the viewer question
// was answered.
class ViewerAnswers : public QObject
{
    Q_OBJECT
signals:
    // The tests emit this after storing the viewer choice in the settings, to play the answer
    // arriving.
    void thePdfSettingsReady();
};

// Stands in for the delete confirmation dialog of the root scene.
class ConfirmationDialog : public QObject
{
    Q_OBJECT
signals:
    // The tests connect this to a file's deleteFile slot themselves and emit it to play the user's
    // acceptance.
    void accepted();
};

// A Qt Test class: each private slot is a test function or its _data table, and init and cleanup
// run around every row of every function.
class TestLibraryFileActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void actionsInEachState_data();
    void actionsInEachState();
    void deleting_data();
    void deleting();
    void confirmationDeletesOnlyTheFileItWasOpenedFor();
    void settingAside_data();
    void settingAside();
    void settingAsideFailsWhenEveryNumberIsTaken();
    void renameNeverReplacesAnExistingFile();
    void updatePolicies_data();
    void updatePolicies();
    void replacing_data();
    void replacing();
    void replacingAnUnremovableCopyKeepsIt_data();
    void replacingAnUnremovableCopyKeepsIt();
    void replacedCopyOutlivesARestart_data();
    void replacedCopyOutlivesARestart();
    void replacedCopyComesBackWhenTheFileLeaves_data();
    void replacedCopyComesBackWhenTheFileLeaves();
    void copiesOutsideTheLibraryAreNotTouched_data();
    void copiesOutsideTheLibraryAreNotTouched();
    void copyFoundByAScanElsewhereIsManaged();
    void openingAPdfAsksForTheViewerOnce_data();
    void openingAPdfAsksForTheViewerOnce();
    void aNewViewerQuestionEndsTheEarlierWait();
    void otherFilesOpenWithTheSystem_data();
    void otherFilesOpenWithTheSystem();
    void openingAMissingCopy();

private:
    // Loads a library of three products from a cache; the file under test is
    // the first file of the second product, beside a downloaded neighbour.
    LibraryFile* load(const QString& name, LibraryFile::Status status, const QByteArray& content = "old copy");
    // The second file of product p1, written with the content "neighbour"; several tests check
    // that an action on the first file leaves it alone.
    LibraryFile* neighbour() const;
    // Where load writes the copies of product p1's files, under the publisher "Pub" and title
    // "Title p1" that the cache gives them.
    QString folder() const { return m_dir->path() + "/Library/Pub/Title p1"; }
    // The Trash lies under the data home that init points XDG_DATA_HOME at, so the tests can see
    // whether a deletion sent a copy there.
    QString trashFolder() const { return m_dir->path() + "/data/Trash/files"; }
    // Creates the parent folders first. A failing check returns only from this helper; the calling
    // test carries on but is recorded as failed.
    static void write(const QString& path, const QByteArray& content);
    // Gives "<missing>" for a file that cannot be opened, so a missing file never matches expected
    // content, even empty content.
    static QByteArray read(const QString& path);
    // Every file of the title's folder, hidden ones included, by name.
    QStringList filesInFolder() const;
    // The model index of product p1, which errorTexts expects each recorded error to carry.
    qlonglong row() const;
    QStringList errorTexts() const;
    // As the downloader ends a download: the update written in place, then
    // verified.
    void completeDownload(LibraryFile* file, const QByteArray& content);
    // As the downloader fails a download: partial bytes at the file's path, an error message, then
    // DownloadError.
    void failDownload(LibraryFile* file, const QByteArray& partial);

    // Root of every file a test writes; resetting it in cleanup removes them all.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestApplicationContext> m_context;
    std::unique_ptr<OnlineLibrary> m_library;
    // Receives file URLs in place of the desktop, through the handler init installs, and records
    // them in opened.
    std::unique_ptr<SystemOpener> m_opener;
    // The environment's data home from before the tests, put back after each one.
    QByteArray m_savedDataHome;
};

void TestLibraryFileActions::initTestCase()
{
    // Lets LibraryItem* be carried in signal arguments that the meta-object system records or
    // queues.
    qRegisterMetaType<LibraryItem*>();
    // The expected error messages below are English texts, so the comparisons depend on these
    // texts being installed.
    QVERIFY(installEnglishTexts());
    // Read once, before init first overrides it, so cleanup can restore the real value each time.
    m_savedDataHome = qgetenv("XDG_DATA_HOME");
}

void TestLibraryFileActions::init()
{
    // A new temporary folder per test row, so no copy, Trash or cache carries over.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A Trash of the test's own, on the library's file system.
    QVERIFY(QDir().mkpath(m_dir->path() + "/data"));
    // The freedesktop Trash lives under $XDG_DATA_HOME, so trashed copies land in trashFolder().
    // It is set before the context is built so anything reading it then sees the test folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->path() + "/data"));
    // Clears settings stored by an earlier row, which would otherwise change the policy or
    // confirmation this row relies on.
    QSettings().clear();
    m_context = std::make_unique<TestApplicationContext>(m_dir->path());
    // Off by default so a delete acts at once; the tests that need the question turn it on.
    m_context->settings()->setShowDeleteConfirmation(false);
    m_library = std::make_unique<OnlineLibrary>(ModelFormat::Text);
    m_context->setOnlineLibrary(m_library.get());
    m_opener = std::make_unique<SystemOpener>();
    // QDesktopServices::openUrl on any file URL now calls m_opener's "open" slot, so nothing is
    // really opened and every URL can be checked.
    QDesktopServices::setUrlHandler("file", m_opener.get(), "open");
}

void TestLibraryFileActions::cleanup()
{
    // Removed before the opener is destroyed, so no openUrl call can reach a deleted object.
    QDesktopServices::unsetUrlHandler("file");
    // Detaches the library from the context before destroying it.
    m_context->setOnlineLibrary(nullptr);
    m_library.reset();
    // Delivers pending deleteLater deletions while the context still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_context.reset();
    m_opener.reset();
    m_dir.reset();
    qputenv("XDG_DATA_HOME", m_savedDataHome);
    // Leaves no settings behind for the next row or for other test programs.
    QSettings().clear();
}

void TestLibraryFileActions::write(const QString& path, const QByteArray& content)
{
    // Creates missing parent folders, e.g. the library's "Pub/Title p1" on the first write.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // All bytes must be written; the QFile destructor closes the file at the end of the scope.
    QCOMPARE(file.write(content), qint64(content.size()));
}

QByteArray TestLibraryFileActions::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

QStringList TestLibraryFileActions::filesInFolder() const
{
    QStringList names;
    // QDir::Hidden is needed to see the replaced copies, whose names start with '.'. Without
    // QDirIterator::Subdirectories only the folder's own files are listed.
    QDirIterator it(folder(), QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        names.append(it.fileName());
    }
    // Sorted so comparisons do not depend on the order the file system lists them in.
    names.sort();
    return names;
}

LibraryFile* TestLibraryFileActions::load(const QString& name, LibraryFile::Status status, const QByteArray& content)
{
    const QString libraryFolder = m_dir->path() + "/Library";
    // Builds one file record. Remote and Queued files have no copy, so they get no folder, name or
    // sizes; the others get sizes of 100, matching totalSize, which the deleting test expects kept
    // when no copy is found.
    const auto record = [&libraryFolder](const QString& fileName, LibraryFile::Status state) {
        QJsonObject file{{"serverFileName", fileName}, {"totalSize", 100}, {"status", int(state)}};
        if (state != LibraryFile::Remote && state != LibraryFile::Queued) {
            file.insert("localDir", libraryFolder);
            file.insert("localFileName", fileName);
            file.insert("downloadedSize", 100);
            file.insert("dlSize", 100);
        }
        if (state == LibraryFile::DownloadError)
            file.insert("errorMessage", "Network down");
        return file;
    };
    // Builds one product. Its purchase day comes from the last character of its id, so p0, p1 and
    // p2 each get a different day.
    const auto product = [](const QString& id, const QJsonArray& files) {
        return QJsonObject{{"productId", id},
                           {"title", "Title " + id},
                           {"publisher", "Pub"},
                           {"datePurchased", "2024-01-0" + id.right(1) + " 00:00:00"},
                           {"files", files}};
    };
    // Downloading is not stored: the file is started after the load.
    const LibraryFile::Status stored = status == LibraryFile::Downloading ? LibraryFile::Queued : status;
    // Three products, so the file under test is always row 1, file 0, whatever its name, and
    // Neighbour.pdf is file 1 beside it.
    const QJsonArray cache{
        product("p0", {record("Zero.pdf", LibraryFile::Remote)}),
        product("p1", {record(name, stored), record("Neighbour.pdf", LibraryFile::Downloaded)}),
        product("p2", {record("Two.pdf", LibraryFile::Remote)}),
    };
    // Written every time so tests can check that it survives the action under test.
    write(folder() + "/Neighbour.pdf", "neighbour");
    // Same rule as the record lambda: only states that record a folder and name get a copy on
    // disk.
    const bool onDisk = status != LibraryFile::Remote && status != LibraryFile::Queued;
    if (onDisk)
        write(folder() + "/" + name, content);
    // Writes the encoded cache where the library reads it from, then loads it.
    write(m_library->libraryFilePath(), SampleCache::encode(cache, false));
    m_library->load();
    // A library without its three rows gives nullptr, and the caller's QVERIFY(file) fails.
    if (m_library->rowCount() != 3)
        return nullptr;
    LibraryFile* file = m_library->libraryItem(1)->filesModel()->libraryFile(0);
    // Downloading is reached by handing the file, loaded as Queued, to the download manager.
    if (status == LibraryFile::Downloading)
        m_context->downloadManager()->addFileInState(file, LibraryFile::Downloading);
    // nullptr also when loading gave the file another status than asked, e.g. if the library
    // changed a stored state as it loaded.
    return file->status() == status ? file : nullptr;
}

LibraryFile* TestLibraryFileActions::neighbour() const
{
    return m_library->libraryItem(1)->filesModel()->libraryFile(1);
}

qlonglong TestLibraryFileActions::row() const
{
    return m_library->indexByLibraryItem(m_library->libraryItem(1));
}

QStringList TestLibraryFileActions::errorTexts() const
{
    // Empty when the context recorded no error. Each error adds its message; one of another type
    // or for another row first adds a marker text, so the comparison fails and shows its type and
    // row.
    QStringList texts;
    for (const auto& error : m_context->errors) {
        if (error.type != LibraryErrorType::GeneralError || error.index != row())
            texts.append(QStringLiteral("unexpected type %1 or row %2: ").arg(error.type).arg(error.index));
        texts.append(error.message);
    }
    return texts;
}

void TestLibraryFileActions::completeDownload(LibraryFile* file, const QByteArray& content)
{
    // Only a running download can complete; the check stops a misused helper.
    QCOMPARE(file->status(), LibraryFile::Downloading);
    const QString target = file->fullLocalFileName();
    // The content is on disk before the file is reported Downloaded, so the check that follows
    // finds the update in place.
    write(target, content);
    // Stores only the last component of the path as the file's name.
    file->setLocalFileName(QFileInfo(target).fileName());
    m_context->downloadManager()->addFileInState(file, LibraryFile::Downloaded);
}

void TestLibraryFileActions::failDownload(LibraryFile* file, const QByteArray& partial)
{
    QCOMPARE(file->status(), LibraryFile::Downloading);
    // The partial file sits at the file's own path, where a replaced copy's place would be.
    write(file->fullLocalFileName(), partial);
    file->setErrorMessage("Network down");
    m_context->downloadManager()->addFileInState(file, LibraryFile::DownloadError);
}

void TestLibraryFileActions::actionsInEachState_data()
{
    // Crosses eight actions with eight states, giving 64 rows named like "cancel in
    // DownloadPaused".
    QTest::addColumn<QString>("action");
    QTest::addColumn<LibraryFile::Status>("state");
    QTest::addColumn<QString>("outcome");

    // One cell per state, in the order of the states: "=" refused, nothing
    // changes; "=?" accepted, the state stays (a question is asked or the file
    // opens); a state name: the file's new state; "!" after it: what lay at
    // the file's path is gone.
    const QList<LibraryFile::Status> states{LibraryFile::Remote,      LibraryFile::Local,
                                            LibraryFile::Downloaded,  LibraryFile::UpdateAvailable,
                                            LibraryFile::Queued,      LibraryFile::Downloading,
                                            LibraryFile::DownloadPaused, LibraryFile::DownloadError};
    // Each string holds eight cells in the order of states. E.g. "cancel" in DownloadPaused reads
    // "Remote!": the file becomes Remote and its copy is gone.
    const QList<QPair<QString, QString>> table{
        {"start", "Queued Queued = = = = Queued Queued"},
        {"resume", "Queued Queued = = = = Queued Queued"},
        {"pause", "= = = = DownloadPaused DownloadPaused = ="},
        {"cancel", "= = = = Remote Remote! Remote! Remote!"},
        {"delete", "= Remote! Remote! Remote! = = = Remote!"},
        {"ask to delete", "= =? =? =? = = = =?"},
        {"update", "= = = =? = = = ="},
        {"open", "= =? =? =? = = = ="},
    };
    for (const auto& entry : table) {
        const QStringList cells = entry.second.split(' ');
        // Catches a row with too few or too many cells before it shifts the states.
        QCOMPARE(cells.size(), states.size());
        for (int i = 0; i < states.size(); ++i) {
            // The enum's key gives the row name, e.g. "Downloading" for the Downloading state.
            const QByteArray state = QMetaEnum::fromType<LibraryFile::Status>().valueToKey(states.at(i));
            QTest::addRow("%s in %s", qPrintable(entry.first), state.constData())
                << entry.first << states.at(i) << cells.at(i);
        }
    }
}

void TestLibraryFileActions::actionsInEachState()
{
    QFETCH(QString, action);
    QFETCH(LibraryFile::Status, state);
    QFETCH(QString, outcome);

    // Confirmation is on only for "ask to delete", so that action asks instead of deleting; the
    // other actions run with init's default, off.
    m_context->settings()->setShowDeleteConfirmation(action == "ask to delete");
    LibraryFile* file = load("Atlas.epub", state);
    QVERIFY(file);
    const QString path = file->fullLocalFileName();
    // Noted before the action, as Remote and Queued files have no copy; a "!" outcome expects it
    // gone afterwards.
    const bool onDisk = QFileInfo::exists(path);

    // The action is chosen by its name from the data table; each calls one method of the file.
    if (action == "start")
        file->startDownload();
    else if (action == "resume")
        file->resumeDownload();
    else if (action == "pause")
        file->pauseDownload();
    else if (action == "cancel")
        file->cancelDownload();
    else if (action == "delete")
        file->deleteFile();
    else if (action == "ask to delete")
        file->askAndDeleteFile();
    else if (action == "update")
        file->updateDownload();
    else if (action == "open")
        file->openInDefaultViewer();

    const bool refused = outcome == "=";
    const bool asked = outcome == "=?";
    const bool gone = outcome.endsWith('!');
    // Refused and asked cells keep the starting state; otherwise the name is turned back into a
    // status. E.g. "Remote!" is chopped to "Remote" and keyToValue gives LibraryFile::Remote.
    const LibraryFile::Status expected =
        refused || asked ? state
                         : LibraryFile::Status(QMetaEnum::fromType<LibraryFile::Status>().keyToValue(
                               outcome.chopped(gone ? 1 : 0).toLatin1().constData()));
    QCOMPARE(file->status(), expected);
    QCOMPARE(QFileInfo::exists(path), onDisk && !gone);

    // An accepted "=?" must leave exactly one record, a delete or update question or an opened
    // URL; a refused action none.
    const int questions =
        m_context->deleteQuestions.size() + m_context->updateQuestions.size() + m_opener->opened.size();
    QCOMPARE(questions, asked ? 1 : 0);
    if (asked && action == "ask to delete")
        QCOMPARE(m_context->deleteQuestions.value(0).data(), file);
    if (asked && action == "update")
        QCOMPARE(m_context->updateQuestions.value(0).data(), file);
    if (asked && action == "open")
        QCOMPARE(m_opener->opened.value(0), QUrl::fromLocalFile(path));
    // Opening this .epub name must not ask which viewer to use.
    QCOMPARE(m_context->viewerQuestions, 0);
    QCOMPARE(errorTexts(), QStringList());
    // The product's other file is never touched.
    QCOMPARE(neighbour()->status(), LibraryFile::Downloaded);
    QCOMPARE(read(folder() + "/Neighbour.pdf"), QByteArray("neighbour"));
}

void TestLibraryFileActions::deleting_data()
{
    // Whether the question is asked first, whether deletion bypasses the Trash, and whether the
    // copy is still on disk.
    QTest::addColumn<bool>("confirmation");
    QTest::addColumn<bool>("permanently");
    QTest::addColumn<bool>("copyPresent");

    QTest::newRow("at once, for good") << false << true << true;
    QTest::newRow("at once, to the Trash") << false << false << true;
    QTest::newRow("confirmed, for good") << true << true << true;
    QTest::newRow("confirmed, to the Trash") << true << false << true;
    QTest::newRow("copy already gone") << false << true << false;
}

void TestLibraryFileActions::deleting()
{
    QFETCH(bool, confirmation);
    QFETCH(bool, permanently);
    QFETCH(bool, copyPresent);

    m_context->settings()->setShowDeleteConfirmation(confirmation);
    m_context->settings()->setDeletePermanently(permanently);
    LibraryFile* file = load("Atlas.pdf", LibraryFile::Downloaded);
    QVERIFY(file);
    const QString path = file->localFilePath();
    // Removing the copy beforehand gives the "copy already gone" row, where the file has nothing
    // to delete.
    if (!copyPresent)
        QVERIFY(QFile::remove(path));
    // Counts progress signals; one is expected when a copy is removed and the sizes reset.
    QSignalSpy progress(file, &LibraryFile::downloadProgress);

    // Built in every row but only connected when confirmation is on.
    ConfirmationDialog dialog;
    file->askAndDeleteFile();
    if (confirmation) {
        // Nothing is deleted before the user accepts.
        QCOMPARE(m_context->deleteQuestions.size(), 1);
        QCOMPARE(m_context->deleteQuestions.first().data(), file);
        QCOMPARE(file->status(), LibraryFile::Downloaded);
        QVERIFY(QFileInfo::exists(path));
        // A string-based connection, so deleteFile must be a slot for this to succeed.
        QVERIFY(connect(&dialog, SIGNAL(accepted()), file, SLOT(deleteFile())));
        emit dialog.accepted();
        // The acceptance served this one deletion.
        QVERIFY(!QObject::disconnect(&dialog, SIGNAL(accepted()), file, SLOT(deleteFile())));
    } else {
        QVERIFY(m_context->deleteQuestions.isEmpty());
    }

    // Whichever path was taken, the file ends Remote with no copy and no local name.
    QCOMPARE(file->status(), LibraryFile::Remote);
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(file->localFileName(), QString());
    // The Trash holds the copy only when there was one and deletion was not permanent.
    QCOMPARE(QFileInfo::exists(trashFolder() + "/Atlas.pdf"), copyPresent && !permanently);
    if (copyPresent && !permanently)
        QCOMPARE(read(trashFolder() + "/Atlas.pdf"), QByteArray("old copy"));
    // Removing a copy resets the sizes; finding none keeps them.
    QCOMPARE(file->downloadedSize(), qint64(copyPresent ? 0 : 100));
    QCOMPARE(file->dlSize(), qint64(copyPresent ? 0 : 100));
    QCOMPARE(progress.count(), copyPresent ? 1 : 0);
    QCOMPARE(errorTexts(), QStringList());
    QCOMPARE(read(folder() + "/Neighbour.pdf"), QByteArray("neighbour"));
}

void TestLibraryFileActions::confirmationDeletesOnlyTheFileItWasOpenedFor()
{
    m_context->settings()->setShowDeleteConfirmation(true);
    LibraryFile* file = load("Atlas.pdf", LibraryFile::Downloaded);
    QVERIFY(file);
    LibraryFile* other = neighbour();
    ConfirmationDialog dialog;
    // The application object ties the dialog's next acceptance to the file
    // it opens the dialog for, dropping a tie left by an earlier opening.
    const auto ask = [&](LibraryFile* asking) {
        asking->askAndDeleteFile();
        QCOMPARE(m_context->deleteQuestions.last().data(), asking);
        // This form of disconnect removes every receiver of accepted, including a file tied by an
        // earlier opening.
        dialog.disconnect(SIGNAL(accepted()));
        QVERIFY(connect(&dialog, SIGNAL(accepted()), asking, SLOT(deleteFile())));
    };

    // The first question is left unanswered, so its file must survive.
    ask(file); // and the user cancels
    ask(other);
    // Only other is tied to the dialog now, so only its copy is deleted.
    emit dialog.accepted();
    QCOMPARE(other->status(), LibraryFile::Remote);
    QVERIFY(!QFileInfo::exists(folder() + "/Neighbour.pdf"));
    QCOMPARE(file->status(), LibraryFile::Downloaded);
    QCOMPARE(read(folder() + "/Atlas.pdf"), QByteArray("old copy"));

    // A second acceptance of the same opening deletes nothing more.
    emit dialog.accepted();
    QCOMPARE(file->status(), LibraryFile::Downloaded);
    QCOMPARE(read(folder() + "/Atlas.pdf"), QByteArray("old copy"));
}

void TestLibraryFileActions::settingAside_data()
{
    // The copy's name, the numbered names already present, and the name the old copy should get.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");

    // With nothing taken the first number is used, padded to three digits: "Atlas.pdf" becomes
    // "Atlas.old-001.pdf".
    QTest::newRow("first number") << "Atlas.pdf" << QStringList() << "Atlas.old-001.pdf";
    QTest::newRow("after two taken") << "Atlas.pdf" << QStringList{"Atlas.old-001.pdf", "Atlas.old-002.pdf"}
                                     << "Atlas.old-003.pdf";
    // The lowest free number is taken, so 002 is used although 003 exists.
    QTest::newRow("a gap is filled") << "Atlas.pdf" << QStringList{"Atlas.old-001.pdf", "Atlas.old-003.pdf"}
                                     << "Atlas.old-002.pdf";
    QTest::newRow("no extension") << "Atlas" << QStringList() << "Atlas.old-001";
    // A name whose only dot is its first character counts as having no extension, so the number
    // goes at the end.
    QTest::newRow("only a leading dot") << ".cfg" << QStringList() << ".cfg.old-001";
    QTest::newRow("last dot splits") << "maps.tar.gz" << QStringList() << "maps.tar.old-001.gz";
    // A different extension or an unpadded number is not a match, so 001 is still free.
    QTest::newRow("other names do not count") << "Atlas.pdf" << QStringList{"Atlas.old-001.epub", "Atlas.old-1.pdf"}
                                              << "Atlas.old-001.pdf";
}

void TestLibraryFileActions::settingAside()
{
    QFETCH(QString, name);
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);

    // The policy that sets the old copy aside under a numbered name before the update is queued.
    m_context->settings()->setUpdateBookPolicy(Settings::RenameOldFiles);
    LibraryFile* file = load(name, LibraryFile::UpdateAvailable);
    QVERIFY(file);
    for (const QString& other : qAsConst(taken))
        write(folder() + "/" + other, other.toUtf8());
    QSignalSpy progress(file, &LibraryFile::downloadProgress);

    file->updateDownload();

    // Setting aside queues the update at once; sizes reset and progress is signalled once.
    QCOMPARE(file->status(), LibraryFile::Queued);
    QCOMPARE(read(folder() + "/" + expected), QByteArray("old copy"));
    QVERIFY(!QFileInfo::exists(folder() + "/" + name));
    for (const QString& other : qAsConst(taken))
        QCOMPARE(read(folder() + "/" + other), other.toUtf8());
    QCOMPARE(file->downloadedSize(), qint64(0));
    QCOMPARE(file->dlSize(), qint64(0));
    QCOMPARE(progress.count(), 1);
    // The update goes where the old copy was.
    QCOMPARE(file->localFilePath(), folder() + "/" + name);
    QCOMPARE(errorTexts(), QStringList());
}

void TestLibraryFileActions::settingAsideFailsWhenEveryNumberIsTaken()
{
    m_context->settings()->setUpdateBookPolicy(Settings::RenameOldFiles);
    LibraryFile* file = load("Atlas.pdf", LibraryFile::UpdateAvailable);
    QVERIFY(file);
    // Uses the program's own naming to fill numbers 1 to 999, leaving no free name.
    for (int n = 1; n <= 999; ++n)
        write(folder() + "/" + LocalFiles::numberedOldName("Atlas.pdf", n), QByteArray::number(n));

    file->updateDownload();

    // With no free name the update is refused and reported once; the copy keeps its name and
    // nothing is queued.
    QCOMPARE(errorTexts(), QStringList{"Failed to rename file Atlas.pdf"});
    QCOMPARE(file->status(), LibraryFile::UpdateAvailable);
    QCOMPARE(file->localFileName(), QString("Atlas.pdf"));
    QCOMPARE(read(folder() + "/Atlas.pdf"), QByteArray("old copy"));
    QCOMPARE(read(folder() + "/Atlas.old-999.pdf"), QByteArray("999"));
    QCOMPARE(read(folder() + "/Atlas.old-001.pdf"), QByteArray("1"));
    QCOMPARE(m_context->downloadManager()->downloadsRemain(), 0);
}

void TestLibraryFileActions::renameNeverReplacesAnExistingFile()
{
    const QString from = m_dir->filePath("a/from.pdf");
    const QString to = m_dir->filePath("a/to.pdf");
    write(from, "from");
    write(to, "to");
    // The target exists, so the rename must fail and both files keep their contents.
    QVERIFY(!LocalFiles::renameWithoutReplacing(from, to));
    QCOMPARE(read(from), QByteArray("from"));
    QCOMPARE(read(to), QByteArray("to"));

    QVERIFY(QFile::remove(to));
    // Once the target is gone the same rename moves the file.
    QVERIFY(LocalFiles::renameWithoutReplacing(from, to));
    QVERIFY(!QFileInfo::exists(from));
    QCOMPARE(read(to), QByteArray("from"));
}

void TestLibraryFileActions::updatePolicies_data()
{
    // An int rather than the policy type, so the table can also give 3, a value the settings enum
    // has no name for.
    QTest::addColumn<int>("policy");
    QTest::addColumn<LibraryFile::Status>("state");
    QTest::addColumn<QStringList>("files"); // of the title's folder afterwards, the hidden ones as "hidden"
    QTest::addColumn<bool>("asked");

    const QStringList untouched{"Atlas.pdf", "Neighbour.pdf"};
    // Ask: the file stays UpdateAvailable, the folder is untouched and one update question is
    // recorded.
    QTest::newRow("ask each time") << 0 << LibraryFile::UpdateAvailable << untouched << true;
    QTest::newRow("rename") << 1 << LibraryFile::UpdateAvailable << QStringList{"Atlas.old-001.pdf", "Neighbour.pdf"}
                            << false;
    // Replace: the copy leaves its name for one hidden file and the update is queued.
    QTest::newRow("replace") << 2 << LibraryFile::Queued << QStringList{"Neighbour.pdf", "hidden"} << false;
    // The one value beyond the three that the policy's type can hold.
    QTest::newRow("unknown policy") << 3 << LibraryFile::UpdateAvailable << untouched << false;
}

void TestLibraryFileActions::updatePolicies()
{
    QFETCH(int, policy);
    QFETCH(LibraryFile::Status, state);
    QFETCH(QStringList, files);
    QFETCH(bool, asked);

    // The raw int is cast into the policy type, including 3 for the unknown row.
    m_context->settings()->setUpdateBookPolicy(Settings::UpdateBookPolicy(policy));
    // The Trash is allowed, so the check at the end shows that replacing does not use it.
    m_context->settings()->setDeletePermanently(false);
    LibraryFile* file = load("Atlas.pdf", LibraryFile::UpdateAvailable);
    QVERIFY(file);

    file->updateDownload();

    // The rename row's table cell holds UpdateAvailable, but renaming queues the file, so its
    // expected state is set here.
    if (policy == 1)
        state = LibraryFile::Queued;
    QCOMPARE(file->status(), state);
    QStringList found = filesInFolder();
    // Hidden names become "hidden" so the test does not depend on the exact name given to the
    // replaced copy.
    for (QString& name : found) {
        if (name.startsWith('.'))
            name = "hidden";
    }
    // Sorted again because the renaming can change the order.
    found.sort();
    QCOMPARE(found, files);
    QCOMPARE(m_context->updateQuestions.size(), asked ? 1 : 0);
    QCOMPARE(errorTexts(), QStringList());
    // Replacing never goes through the Trash.
    QVERIFY(!QFileInfo::exists(trashFolder()));
}

void TestLibraryFileActions::replacing_data()
{
    // Which way the queued update ends, the file's final state, the content at its path and any
    // extra files left in the folder.
    QTest::addColumn<QString>("course");
    QTest::addColumn<LibraryFile::Status>("state");
    QTest::addColumn<QByteArray>("content");     // at the file's path afterwards
    QTest::addColumn<QStringList>("otherFiles"); // of the title's folder, besides Neighbour.pdf

    QTest::newRow("update downloaded") << "download" << LibraryFile::Downloaded << QByteArray("new version")
                                       << QStringList();
    QTest::newRow("update failed") << "fail" << LibraryFile::UpdateAvailable << QByteArray("old copy")
                                   << QStringList();
    QTest::newRow("cancelled while downloading") << "cancel running" << LibraryFile::UpdateAvailable
                                                 << QByteArray("old copy") << QStringList();
    QTest::newRow("cancelled while queued") << "cancel queued" << LibraryFile::UpdateAvailable
                                            << QByteArray("old copy") << QStringList();
    QTest::newRow("sync stopped while queued") << "stop sync" << LibraryFile::UpdateAvailable
                                               << QByteArray("old copy") << QStringList();
    QTest::newRow("paused, resumed and downloaded") << "pause and resume" << LibraryFile::Downloaded
                                                    << QByteArray("new version") << QStringList();
    // Someone writes a file at the update's path while it is queued; cancelling then brings the
    // old copy back as Atlas.old-001.pdf and leaves their file in place.
    QTest::newRow("cancelled while its place was taken")
        << "cancel after the place was taken" << LibraryFile::UpdateAvailable << QByteArray("someone else's")
        << QStringList{"Atlas.old-001.pdf"};
}

void TestLibraryFileActions::replacing()
{
    QFETCH(QString, course);
    QFETCH(LibraryFile::Status, state);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, otherFiles);

    m_context->settings()->setUpdateBookPolicy(Settings::ReplaceOldFiles);
    m_context->settings()->setDeletePermanently(false);
    LibraryFile* file = load("Atlas.pdf", LibraryFile::UpdateAvailable);
    QVERIFY(file);
    // A known hash lets the test check it is restored when the update does not land.
    file->setLocalFileHash("0ld");
    const QString path = file->localFilePath();
    DownloadManager* manager = m_context->downloadManager();

    file->updateDownload();
    QCOMPARE(file->status(), LibraryFile::Queued);
    // Until the update is verified the old copy waits under a hidden name.
    const QString hidden = file->replacedCopyPath();
    QCOMPARE(QFileInfo(hidden).path(), folder());
    QVERIFY(QFileInfo(hidden).fileName().startsWith('.'));
    QCOMPARE(read(hidden), QByteArray("old copy"));
    QVERIFY(!QFileInfo::exists(path));

    // Each course drives the queued update to its end through the download manager or the file's
    // own methods.
    if (course == "download") {
        manager->addFileInState(file, LibraryFile::Downloading);
        completeDownload(file, "new version");
    } else if (course == "fail") {
        manager->addFileInState(file, LibraryFile::Downloading);
        failDownload(file, "half of the new");
    } else if (course == "cancel running") {
        manager->addFileInState(file, LibraryFile::Downloading);
        // A partial update lies at the path when the running download is cancelled.
        write(path, "half of the new");
        file->cancelDownload();
    } else if (course == "cancel queued") {
        file->cancelDownload();
    } else if (course == "stop sync") {
        // Stopping the sync while the update is queued must undo the replacement as cancelling
        // does.
        manager->stopSync();
    } else if (course == "pause and resume") {
        manager->addFileInState(file, LibraryFile::Downloading);
        write(path, "half");
        // Pausing keeps the old copy hidden, as checked just below, and writing "half" first
        // leaves a partial file for the resume to overwrite.
        file->pauseDownload();
        QCOMPARE(file->status(), LibraryFile::DownloadPaused);
        QCOMPARE(read(hidden), QByteArray("old copy"));
        file->resumeDownload();
        manager->addFileInState(file, LibraryFile::Downloading);
        completeDownload(file, "new version");
    } else if (course == "cancel after the place was taken") {
        write(path, "someone else's");
        file->cancelDownload();
    }

    QCOMPARE(file->status(), state);
    QCOMPARE(read(path), content);
    QStringList expectedFiles = otherFiles + QStringList{"Atlas.pdf", "Neighbour.pdf"};
    expectedFiles.sort();
    QCOMPARE(filesInFolder(), expectedFiles);
    // In every course the hidden copy is resolved, so the file holds no replaced path.
    QCOMPARE(file->replacedCopyPath(), QString());
    // When the update did not land, the file points at its old copy again, at its own path or,
    // when that was taken, at a numbered name.
    if (state == LibraryFile::UpdateAvailable) {
        // The file knows its old copy again, wherever it went.
        QCOMPARE(read(file->localFilePath()), QByteArray("old copy"));
        QCOMPARE(file->localFileHash(), QString("0ld"));
        // The name matches the path's last component, e.g. "Atlas.old-001.pdf" in the course where
        // the place was taken.
        QCOMPARE(file->localFileName(), QFileInfo(file->localFilePath()).fileName());
    }
    QCOMPARE(errorTexts(), QStringList());
    QVERIFY(!QFileInfo::exists(trashFolder()));
    QCOMPARE(manager->downloadsRemain(), 0);
}

void TestLibraryFileActions::replacingAnUnremovableCopyKeepsIt_data()
{
    QTest::addColumn<QString>("obstacle");

    QTest::newRow("every hidden name taken") << "names";
    // The super-user moves files out of folders without write permission.
    if (geteuid() != 0)
        QTest::newRow("folder without write permission") << "permission";
}

void TestLibraryFileActions::replacingAnUnremovableCopyKeepsIt()
{
    QFETCH(QString, obstacle);

    m_context->settings()->setUpdateBookPolicy(Settings::ReplaceOldFiles);
    LibraryFile* file = load("Atlas.pdf", LibraryFile::UpdateAvailable);
    QVERIFY(file);
    QFile::Permissions permissions = QFile::permissions(folder());
    if (obstacle == "names") {
        // Fills ".Atlas.pdf.replaced" and "-2" to "-999", the names this test expects the program
        // to try for the hidden copy.
        write(folder() + "/.Atlas.pdf.replaced", "taken");
        for (int n = 2; n <= 999; ++n)
            write(folder() + "/.Atlas.pdf.replaced-" + QString::number(n), "taken");
    } else {
        // Read and search only, so no file in the folder can be renamed or removed.
        QVERIFY(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner));
    }
    QSignalSpy nameChanged(file, &LibraryFile::localFileNameChanged);

    file->updateDownload();
    // Restored straight after the call, before any check can return early and leave a folder the
    // temporary directory cannot remove.
    QFile::setPermissions(folder(), permissions);

    // The copy could not be moved out of the way, so the update is refused and reported once.
    QCOMPARE(errorTexts(), QStringList{"Failed to delete file Atlas.pdf"});
    QCOMPARE(file->status(), LibraryFile::UpdateAvailable);
    // The copy is still on disk, and the file still knows it.
    QCOMPARE(file->localFileName(), QString("Atlas.pdf"));
    // No name change was signalled, not even one that was undone.
    QCOMPARE(nameChanged.count(), 0);
    QCOMPARE(read(file->localFilePath()), QByteArray("old copy"));
    QCOMPARE(file->replacedCopyPath(), QString());
    QCOMPARE(m_context->downloadManager()->downloadsRemain(), 0);
}

void TestLibraryFileActions::replacedCopyOutlivesARestart_data()
{
    QTest::addColumn<bool>("succeeds");

    QTest::newRow("update downloaded after the restart") << true;
    QTest::newRow("update failed after the restart") << false;
}

void TestLibraryFileActions::replacedCopyOutlivesARestart()
{
    QFETCH(bool, succeeds);

    m_context->settings()->setUpdateBookPolicy(Settings::ReplaceOldFiles);
    LibraryFile* file = load("Atlas.pdf", LibraryFile::UpdateAvailable);
    QVERIFY(file);
    file->updateDownload();
    const QString hidden = file->replacedCopyPath();
    QVERIFY(!hidden.isEmpty());
    DownloadManager* manager = m_context->downloadManager();
    manager->addFileInState(file, LibraryFile::Downloading);
    // A partial update at the path, as the quit finds it.
    write(file->fullLocalFileName(), "half");

    // Quitting while the update downloads, and starting again.
    manager->prepareToExitApplication();
    m_library->save();
    m_context->setOnlineLibrary(nullptr);
    m_library = std::make_unique<OnlineLibrary>(ModelFormat::Text);
    m_context->setOnlineLibrary(m_library.get());
    m_library->load();
    // The old library and its files are gone, so the file under test is fetched again from the new
    // one.
    file = m_library->libraryItem(1)->filesModel()->libraryFile(0);
    // The running update was stored as Queued, and the hidden copy's path was kept across the
    // save.
    QCOMPARE(file->status(), LibraryFile::Queued);
    QCOMPARE(file->replacedCopyPath(), hidden);

    manager->addFileInState(file, LibraryFile::Downloading);
    if (succeeds)
        completeDownload(file, "new version");
    else
        failDownload(file, "half");

    QCOMPARE(file->status(), succeeds ? LibraryFile::Downloaded : LibraryFile::UpdateAvailable);
    QCOMPARE(read(folder() + "/Atlas.pdf"), succeeds ? QByteArray("new version") : QByteArray("old copy"));
    // Either way, no hidden copy or partial file is left beside the result.
    QCOMPARE(filesInFolder(), QStringList({"Atlas.pdf", "Neighbour.pdf"}));
    QCOMPARE(errorTexts(), QStringList());
}

void TestLibraryFileActions::replacedCopyComesBackWhenTheFileLeaves_data()
{
    // How the file leaves the library: by signing out, by the store dropping it, or by its product
    // being removed.
    QTest::addColumn<QString>("exit");
    QTest::addColumn<bool>("started"); // the update was running and paused, its partial file written

    // Each way is tried once with the update only queued and once paused after it started, six
    // rows in all.
    for (const bool started : {false, true}) {
        const QString when = started ? ", update paused" : ", update queued";
        QTest::newRow(qPrintable("signed out" + when)) << "sign out" << started;
        QTest::newRow(qPrintable("store no longer lists the file" + when)) << "file dropped" << started;
        QTest::newRow(qPrintable("product left the library" + when)) << "product dropped" << started;
    }
}

void TestLibraryFileActions::replacedCopyComesBackWhenTheFileLeaves()
{
    QFETCH(QString, exit);
    QFETCH(bool, started);

    m_context->settings()->setUpdateBookPolicy(Settings::ReplaceOldFiles);
    LibraryFile* file = load("Atlas.pdf", LibraryFile::UpdateAvailable);
    QVERIFY(file);
    const QString path = file->localFilePath();
    DownloadManager* manager = m_context->downloadManager();
    file->updateDownload();
    QVERIFY(!file->replacedCopyPath().isEmpty());
    if (started) {
        manager->addFileInState(file, LibraryFile::Downloading);
        write(path, "half");
        file->pauseDownload();
        QCOMPARE(file->status(), LibraryFile::DownloadPaused);
    }

    if (exit == "sign out") {
        // All downloads are paused before the library is cleared, as when signing out.
        manager->pauseAll();
        m_library->clear();
    } else if (exit == "file dropped") {
        // A store list holding only Neighbour.pdf drops Atlas.pdf from the product.
        m_library->libraryItem(1)->filesModel()->deserializeFromWeb(
            QJsonArray{QJsonObject{{"filename", "Neighbour.pdf"}}});
        QCOMPARE(m_library->libraryItem(1)->filesModel()->count(), 1);
    } else {
        // Removes product p1 and both its files, leaving two rows.
        m_library->deleteRow(1);
        QCOMPARE(m_library->rowCount(), 2);
    }
    // Delivers deleteLater deletions so the removed objects are destroyed before the folder is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The update will not come: the user's old copy is back in its place,
    // and no hidden copy or partial update is left behind.
    QCOMPARE(read(path), QByteArray("old copy"));
    QCOMPARE(filesInFolder(), QStringList({"Atlas.pdf", "Neighbour.pdf"}));
    QCOMPARE(manager->downloadsRemain(), 0);
}

void TestLibraryFileActions::copiesOutsideTheLibraryAreNotTouched_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("place"); // how the copy lies outside
    QTest::addColumn<QString>("error");

    // The copy lies outside either because the file records an outside path or because a link at
    // the library path points outside.
    const QStringList places{"recorded path outside", "link out of the library"};
    for (const QString& place : places) {
        QTest::addRow("delete, %s", qPrintable(place))
            << "delete" << place
            << "Error deleting file \"Atlas.epub\". Please check it's not opened by other applications.";
        QTest::addRow("rename, %s", qPrintable(place)) << "rename" << place << "Failed to rename file Atlas.epub";
        QTest::addRow("replace, %s", qPrintable(place)) << "replace" << place << "Failed to delete file Atlas.epub";
        // Opening reports no error, but the check below shows nothing was opened either.
        QTest::addRow("open, %s", qPrintable(place)) << "open" << place << "";
    }
}

void TestLibraryFileActions::copiesOutsideTheLibraryAreNotTouched()
{
    QFETCH(QString, action);
    QFETCH(QString, place);
    QFETCH(QString, error);

    // Updates need a file in UpdateAvailable; delete and open use a Downloaded one.
    const bool update = action == "rename" || action == "replace";
    LibraryFile* file = load("Atlas.epub", update ? LibraryFile::UpdateAvailable : LibraryFile::Downloaded);
    QVERIFY(file);
    const QString outside = m_dir->filePath("Elsewhere/Atlas.epub");
    write(outside, "not the library's");
    if (place == "recorded path outside") {
        // The file now records a path outside the library folder.
        file->setLocalFilePath(outside);
    } else {
        QVERIFY(QFile::remove(file->localFilePath()));
        // The library path becomes a symbolic link to the outside file, so it reads the same
        // content while lying elsewhere.
        QVERIFY(QFile::link(outside, file->localFilePath()));
    }
    const QString path = file->localFilePath();
    const LibraryFile::Status state = file->status();
    // Set after loading; the delete and open rows get ReplaceOldFiles but do not use it.
    m_context->settings()->setUpdateBookPolicy(action == "rename" ? Settings::RenameOldFiles
                                                                  : Settings::ReplaceOldFiles);

    if (action == "delete")
        file->deleteFile();
    else if (action == "open")
        file->openInDefaultViewer();
    else
        file->updateDownload();

    // Each refused action reports its own message once, except opening, which reports none.
    QCOMPARE(errorTexts(), error.isEmpty() ? QStringList() : QStringList{error});
    QCOMPARE(file->status(), state);
    QCOMPARE(file->localFilePath(), path);
    QCOMPARE(read(outside), QByteArray("not the library's"));
    QCOMPARE(read(path), QByteArray("not the library's"));
    // An outside copy is never handed to the system opener.
    QVERIFY(m_opener->opened.isEmpty());
    QVERIFY(!QFileInfo::exists(trashFolder()));
}

void TestLibraryFileActions::copyFoundByAScanElsewhereIsManaged()
{
    // A scan of another folder found the copy there: that folder is the
    // file's own, and its copy can be set aside and opened.
    m_context->settings()->setUpdateBookPolicy(Settings::RenameOldFiles);
    LibraryFile* file = load("Atlas.epub", LibraryFile::Remote);
    QVERIFY(file);
    const QString scanned = m_dir->filePath("Scanned");
    // A name the program would not give, with characters that mean
    // something in an address.
    const QString found = scanned + QString::fromUtf8("/books/atlas #1 100% é.epub");
    write(found, "found");
    // Records the scanned folder, the found name and a hash as an update, and the call must
    // succeed.
    QVERIFY(file->update(LibraryFile::UpdateAvailable, scanned, QFileInfo(found).fileName(), "0ld"));
    // The full path, since the copy lies in a subfolder of the scanned folder.
    file->setLocalFilePath(found);

    file->openInDefaultViewer();
    QCOMPARE(m_opener->opened.size(), 1);
    // The path comes back intact through the URL, so '#' was not read as a fragment nor '%' as an
    // escape.
    QCOMPARE(m_opener->opened.first().toLocalFile(), found);

    file->updateDownload();
    QCOMPARE(file->status(), LibraryFile::Queued);
    // Setting aside numbers the name before its last dot, inside the scanned folder's subfolder.
    QCOMPARE(read(scanned + QString::fromUtf8("/books/atlas #1 100% é.old-001.epub")), QByteArray("found"));
    QCOMPARE(errorTexts(), QStringList());
}

void TestLibraryFileActions::openingAPdfAsksForTheViewerOnce_data()
{
    // Whether the viewer was chosen before opening, and which viewer is chosen.
    QTest::addColumn<bool>("chosenBefore");
    QTest::addColumn<bool>("builtIn");

    QTest::newRow("asked, built-in reader") << false << true;
    QTest::newRow("asked, system's viewer") << false << false;
    QTest::newRow("chosen before, built-in reader") << true << true;
    QTest::newRow("chosen before, system's viewer") << true << false;
}

void TestLibraryFileActions::openingAPdfAsksForTheViewerOnce()
{
    QFETCH(bool, chosenBefore);
    QFETCH(bool, builtIn);

    ViewerAnswers answers;
    // The context hands this object out as the application object; its signal stands for the
    // answer to the viewer question.
    m_context->setApplicationObject(&answers);
    if (chosenBefore)
        m_context->settings()->setUseInternalViewer(builtIn);
    // The upper-case ".PDF" extension must still count as a PDF.
    LibraryFile* file = load("Atlas.PDF", LibraryFile::Downloaded);
    QVERIFY(file);
    const QString path = file->localFilePath();

    file->openInDefaultViewer();
    if (!chosenBefore) {
        QCOMPARE(m_context->viewerQuestions, 1);
        QVERIFY(m_context->internalViewerPaths.isEmpty());
        QVERIFY(m_opener->opened.isEmpty());
        // Asking again while the question is open does not make it wait twice.
        file->openInDefaultViewer();
        // Both calls are counted as questions, but one answer must open the file only once.
        QCOMPARE(m_context->viewerQuestions, 2);
        m_context->settings()->setUseInternalViewer(builtIn);
        // The choice is stored before the answer is signalled, so the file can read it when the
        // answer arrives.
        emit answers.thePdfSettingsReady();
    }
    QCOMPARE(m_context->viewerQuestions, chosenBefore ? 0 : 2);
    // The built-in reader gets the path, otherwise the system opener gets its URL, never both.
    QCOMPARE(m_context->internalViewerPaths, builtIn ? QStringList{path} : QStringList());
    QCOMPARE(m_opener->opened, builtIn ? QList<QUrl>() : QList<QUrl>{QUrl::fromLocalFile(path)});

    // A later answer, given for another file, does not open this one again.
    emit answers.thePdfSettingsReady();
    // Exactly one opening in total, whichever viewer was chosen.
    QCOMPARE(m_context->internalViewerPaths.size() + m_opener->opened.size(), 1);
    // Detached before answers leaves scope, so the context keeps no pointer to it.
    m_context->setApplicationObject(nullptr);
}

void TestLibraryFileActions::aNewViewerQuestionEndsTheEarlierWait()
{
    ViewerAnswers answers;
    m_context->setApplicationObject(&answers);
    LibraryFile* file = load("Atlas.pdf", LibraryFile::Downloaded);
    QVERIFY(file);
    LibraryFile* other = neighbour();

    file->openInDefaultViewer(); // and the user closes the question
    // The second file asks again before the first question was answered.
    other->openInDefaultViewer();
    m_context->settings()->setUseInternalViewer(true);
    // A single answer after both questions must open only the later file.
    emit answers.thePdfSettingsReady();

    // Both questions were recorded, but only other reaches the built-in reader.
    QCOMPARE(m_context->viewerQuestions, 2);
    QCOMPARE(m_context->internalViewerPaths, QStringList{other->localFilePath()});
    m_context->setApplicationObject(nullptr);
}

void TestLibraryFileActions::otherFilesOpenWithTheSystem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<LibraryFile::Status>("state");

    QTest::newRow("downloaded") << "Atlas.epub" << LibraryFile::Downloaded;
    QTest::newRow("older copy of an update") << "Atlas.epub" << LibraryFile::UpdateAvailable;
    QTest::newRow("local copy") << "Atlas.epub" << LibraryFile::Local;
    QTest::newRow("a name that looks like a program") << "setup.sh" << LibraryFile::Downloaded;
    // Two blanks in a row must survive the conversion to a URL and back.
    QTest::newRow("blanks in the name") << "Atlas of the  World.epub" << LibraryFile::Downloaded;
}

void TestLibraryFileActions::otherFilesOpenWithTheSystem()
{
    QFETCH(QString, name);
    QFETCH(LibraryFile::Status, state);

    // The copy holds a shell script, whatever its name, so opening it must not run it.
    LibraryFile* file = load(name, state, "#!/bin/sh\necho run\n");
    QVERIFY(file);
    const QString path = file->localFilePath();
    // Whatever made the copy executable, it opens as a document.
    QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup
                                            | QFile::ExeOther | QFile::ExeUser));

    file->openInDefaultViewer();

    // The system opener gets exactly this file's URL and no viewer question is asked.
    QCOMPARE(m_opener->opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    // The path comes back unchanged from the URL, blanks included.
    QCOMPARE(m_opener->opened.first().toLocalFile(), path);
    // After opening, no execute permission is left on the copy.
    QVERIFY(!(QFile::permissions(path)
              & (QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther)));
    QCOMPARE(m_context->viewerQuestions, 0);
    QCOMPARE(file->status(), state);
}

void TestLibraryFileActions::openingAMissingCopy()
{
    LibraryFile* file = load("Atlas.epub", LibraryFile::Downloaded);
    QVERIFY(file);
    // The record still says Downloaded, but its copy is gone.
    QVERIFY(QFile::remove(file->localFilePath()));

    file->openInDefaultViewer();

    // Opening finds the copy missing: the file turns into a download error, its name is cleared
    // and nothing is opened.
    QCOMPARE(file->status(), LibraryFile::DownloadError);
    QCOMPARE(file->errorMessage(), QString("File missing"));
    QCOMPARE(file->localFileName(), QString());
    QVERIFY(m_opener->opened.isEmpty());
    // Its retry button queues it again.
    file->startDownload();
    QCOMPARE(file->status(), LibraryFile::Queued);
}

// Creates a QCoreApplication without a GUI and runs every test function of the class.
QTEST_GUILESS_MAIN(TestLibraryFileActions)
#include "tst_libraryfileactions.moc"
