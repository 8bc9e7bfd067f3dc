/*
 * Qt Test cases for LibraryFile: how it sanitises name parts and builds local paths, how its
 * status switches treat the error text, local record, partial download and downloader, how scans
 * and the download manager change it, and how its checksum map and cache records turn into text
 * and back. init gives every test function a new temporary directory, an application context
 * rooted there and one LibraryItem with a fixed publisher, title and product id, and cleanup drops
 * them again. addFile creates each file under that item and adds it to the item's files model, so
 * the files of one test share a folder and take part in one another's name collision rule.
 * Table-driven tests take their rows from the _data slot of the same name.
 */
#include "cachedocument.h"
#include "cachedocumentwriter.h"
#include "downloader.h"
#include "downloadmanager.h"
#include "itemfilesmodel.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "testapplicationcontext.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Registers the status enum with the meta-type system so it can be a QTest data column and a
// QFETCH type.
Q_DECLARE_METATYPE(LibraryFile::Status)

class TestLibraryFile : public QObject
{
    Q_OBJECT

private slots:
    // initTestCase runs once before all tests; init and cleanup run around each test function.
    void initTestCase();
    void init();
    void cleanup();

    void nameRule_data();
    void nameRule();
    void localPaths_data();
    void localPaths();
    void namesThatCollideGetDistinctLocalPaths();
    void stateSwitch_data();
    void stateSwitch();
    void enteringDownloadingUsesTheLibraryFolder();
    void uncreatableDownloadFolderEndsInDownloadError();
    void uncreatableDownloadFolderOnRetryEndsInDownloadError();
    void scanMatch_data();
    void scanMatch();
    void stopSync_data();
    void stopSync();
    void pauseBeforeExitKeepsDownloading();
    void checksumMapAsText_data();
    void checksumMapAsText();
    void checksumMapTextMerges_data();
    void checksumMapTextMerges();
    void checksumsOfACachedTextAreTheParsedOnes_data();
    void checksumsOfACachedTextAreTheParsedOnes();
    void checksumTextsOfTheStoreAreKeptAsRead_data();
    void checksumTextsOfTheStoreAreKeptAsRead();
    void namesReadFromTheCache_data();
    void namesReadFromTheCache();
    void cachedDatesAreWrittenBackAsRead_data();
    void cachedDatesAreWrittenBackAsRead();
    void finishedProgressUpdatesDownloadedDate_data();
    void finishedProgressUpdatesDownloadedDate();

private:
    // addFile attaches a new file to m_item; writeFile puts a file of a given byte count on disk.
    LibraryFile* addFile(const QString& serverName);
    void writeFile(const QString& path, int size);

    // Recreated for every test function; the context is rooted in this directory, so every folder
    // a test makes lands inside it and goes with it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestApplicationContext> m_context;
    // Holds the files that addFile makes; its publisher, title and product id decide the download
    // folder.
    std::unique_ptr<LibraryItem> m_item;
};

void TestLibraryFile::initTestCase()
{
    // Lets QSignalSpy store the LibraryItem* argument of DownloadManager::downloadFailedForItem
    // and lets value<LibraryItem*>() read it back.
    qRegisterMetaType<LibraryItem*>();
    // Error texts such as the folder failure message are compared word for word in English, so the
    // suite stops here if those texts cannot be installed.
    QVERIFY(installEnglishTexts());
}

void TestLibraryFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_context = std::make_unique<TestApplicationContext>(m_dir->path());
    m_item = std::make_unique<LibraryItem>();
    // The ampersand sanitises to an underscore, giving the folder name Halloway _ Sons that
    // several tests expect; 1203 is the folder name used when the title gives none.
    m_item->setPublisher("Halloway & Sons");
    m_item->setTitle("Atlas of Ruins");
    m_item->setProductId("1203");
}

void TestLibraryFile::cleanup()
{
    // Released in the reverse order of creation: the item and its files first, then the context,
    // then the directory the context was built on.
    m_item.reset();
    m_context.reset();
    m_dir.reset();
}

LibraryFile* TestLibraryFile::addFile(const QString& serverName)
{
    // The item is passed as the file's parent, and registering in the files model lets the
    // collision rule see this file next to the item's others.
    auto* file = new LibraryFile(m_item.get());
    file->setServerFileName(serverName);
    m_item->filesModel()->addNewFile(file);
    return file;
}

void TestLibraryFile::writeFile(const QString& path, int size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Fills the file with size bytes of 'x' and checks that every byte was written.
    QCOMPARE(file.write(QByteArray(size, 'x')), qint64(size));
}

void TestLibraryFile::nameRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain name with spaces and dots") << "Atlas v2.1 - maps_x.pdf" << "Atlas v2.1 - maps_x.pdf";
    // The slashes are replaced, not the dots, so the result is one plain name that no longer steps
    // up a folder.
    QTest::newRow("parent steps cannot climb") << "../../x" << ".._.._x";
    QTest::newRow("slash") << "a/b" << "a_b";
    QTest::newRow("backslash") << "a\\b" << "a_b";
    QTest::newRow("drive colon") << "C:" << "C_";
    // A name of only one or two dots becomes underscores one for one; three dots are an ordinary
    // name and stay.
    QTest::newRow("single dot") << "." << "_";
    QTest::newRow("two dots") << ".." << "__";
    QTest::newRow("three dots stay") << "..." << "...";
    // Letters outside plain ASCII become underscores, one per UTF-16 unit: one accented letter
    // gives one, and a character outside the basic plane, held as two units, gives two.
    QTest::newRow("accented letter") << QString::fromUtf8("é") << "_";
    QTest::newRow("outside the basic plane") << QString::fromUtf8("\xF0\x9D\x84\x9E") << "__";
    // Digits and spaces of other scripts are kept, unlike the letters of other scripts (see the
    // Cyrillic row).
    QTest::newRow("Unicode digit") << QString::fromUtf8("Vol \xD9\xA3") << QString::fromUtf8("Vol \xD9\xA3");
    QTest::newRow("Unicode spaces") << QString::fromUtf8("a\xE3\x80\x80" "b\xC2\xA0" "c")
                                    << QString::fromUtf8("a\xE3\x80\x80" "b\xC2\xA0" "c");
    // Each control character becomes one underscore.
    QTest::newRow("tab and line breaks") << "a\tb\rc\nd\ve\ff" << "a_b_c_d_e_f";
    // The escape and delete characters each become an underscore, and so does the printable [
    // after the escape, leaving a__31m_.
    QTest::newRow("escape and delete") << QString("a") + QChar(0x1b) + "[31m" + QChar(0x7f)
                                       << "a__31m_";
    QTest::newRow("C1 controls") << QString("a") + QChar(0x85) + QChar(0x9b) << "a__";
    QTest::newRow("NUL") << QString("a") + QChar(0) + "b" << "a_b";
    // The limit is 255 UTF-8 bytes: 251 letters plus .pdf is exactly 255 and passes untouched.
    QTest::newRow("exactly 255 bytes") << QString(251, 'x') + ".pdf" << QString(251, 'x') + ".pdf";
    // Overlong names are cut before the extension: 296 x plus .pdf is 300 bytes, and keeping .pdf
    // leaves room for 251 x.
    QTest::newRow("300 characters keep the extension") << QString(296, 'x') + ".pdf" << QString(251, 'x') + ".pdf";
    // With no dot the name is simply cut to its first 255 bytes.
    QTest::newRow("10,000-character title") << QString(10000, 'T') << QString(255, 'T');
    // A dot followed by 300 characters is not taken as an extension, so the cut falls at the end:
    // a. plus 253 x is 255 bytes.
    QTest::newRow("a long tail is no extension") << "a." + QString(300, 'x') << "a." + QString(253, 'x');
    // Each of these digits takes two UTF-8 bytes: 200 of them plus .pdf is 404 bytes, 125 of them
    // plus .pdf is 254, and 126 would make 256.
    QTest::newRow("counted in UTF-8 bytes") << QString(200, QChar(0x663)) + ".pdf"
                                             << QString(125, QChar(0x663)) + ".pdf";
    // Each of these spaces takes three bytes: x plus 84 of them is 253 and an 85th would reach
    // 256, so the cut never splits a character.
    QTest::newRow("three-byte spaces") << "x" + QString(100, QChar(0x3000)) << "x" + QString(84, QChar(0x3000));
    // Line and paragraph separators count as line breaks and are replaced, unlike the other-script
    // spaces kept above.
    QTest::newRow("line and paragraph separators") << QString("a") + QChar(0x2028) + "b" + QChar(0x2029) + "c"
                                                   << "a_b_c";
    QTest::newRow("next line") << QString("a") + QChar(0x85) + "b" << "a_b";
    // Each of the nine bidirectional formatting characters becomes one underscore, five before b
    // and four after.
    QTest::newRow("bidirectional controls")
        << QString("a") + QChar(0x202a) + QChar(0x202b) + QChar(0x202c) + QChar(0x202d) + QChar(0x202e) + "b"
               + QChar(0x2066) + QChar(0x2067) + QChar(0x2068) + QChar(0x2069)
        << "a_____b____";
    // A name made only of blanks becomes underscores one for one, ASCII and other-script blanks
    // alike.
    QTest::newRow("blanks alone") << "   " << "___";
    QTest::newRow("blanks of other scripts alone") << QString(QChar(0x3000)) + QChar(0xa0) << "__";
    // Once the tab and the separator are replaced the name is no longer all blanks, so the leading
    // space stays and only those two become underscores.
    QTest::newRow("blanks and line breaks") << QString(" ") + QChar(0x2028) + "\t" << " __";
    // Blanks at either end of an otherwise real name are not trimmed.
    QTest::newRow("blanks around a name stay") << " a " << " a ";
    QTest::newRow("Cyrillic") << QString::fromUtf8("Кот") << "___";
    // Apostrophe, hash, question mark, brackets and asterisk all become underscores, while
    // letters, digits, spaces and dots stay.
    QTest::newRow("punctuation") << "Who's #1? (2nd ed.)*" << "Who_s _1_ _2nd ed.__";
    // An empty part stays empty here; localPaths shows the product id taking the place of an empty
    // title.
    QTest::newRow("empty") << "" << "";
}

void TestLibraryFile::nameRule()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // sanitizeFileNamePart is static, so no file or item is needed.
    QCOMPARE(LibraryFile::sanitizeFileNamePart(name), expected);
}

// subdir is the sanitised publisher, a slash and the sanitised title; fileName is the sanitised
// local name when one is set, else the sanitised server name.
void TestLibraryFile::localPaths_data()
{
    QTest::addColumn<QString>("publisher");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<QString>("localName");
    QTest::addColumn<QString>("subdir");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("colon and slash become underscores")
        << "Pub: Two" << "War/Peace" << "War and Peace v1.pdf" << "" << "Pub_ Two/War_Peace" << "War and Peace v1.pdf";
    QTest::newRow("title of two dots") << "Pub" << ".." << "a.pdf" << "" << "Pub/__" << "a.pdf";
    QTest::newRow("local name wins") << "Pub" << "T" << "server.pdf" << "local copy.pdf" << "Pub/T"
                                     << "local copy.pdf";
    QTest::newRow("local name sanitised") << "Pub" << "T" << "s.pdf" << "../evil.pdf" << "Pub/T" << ".._evil.pdf";
    // An empty publisher leaves the first part empty, so the subfolder starts with the slash.
    QTest::newRow("empty publisher") << "" << "T" << "s.pdf" << "" << "/T" << "s.pdf";
    // Every product has a folder of its own, with a name that shows: its id
    // where its title gives none.
    QTest::newRow("empty title and publisher") << "" << "" << "s.pdf" << "" << "/1203" << "s.pdf";
    QTest::newRow("empty title") << "Pub" << "" << "s.pdf" << "" << "Pub/1203" << "s.pdf";
    QTest::newRow("title of blanks") << "Pub" << "   " << "s.pdf" << "" << "Pub/1203" << "s.pdf";
    QTest::newRow("title of white space") << "" << QString("\t") + QChar(0x2028) + QChar(0x3000) << "s.pdf" << ""
                                          << "/1203" << "s.pdf";
    // Blanks as a publisher, file name or local name get no fallback: unlike a blank title they
    // become underscores like any blank name.
    QTest::newRow("publisher of blanks") << "  " << "T" << "s.pdf" << "" << "__/T" << "s.pdf";
    QTest::newRow("file name of blanks") << "Pub" << "T" << "   " << "" << "Pub/T" << "___";
    QTest::newRow("local name of blanks") << "Pub" << "T" << "s.pdf" << " " << "Pub/T" << "_";
    // Separators in publisher and title and the right-to-left override in the file name each
    // become one underscore.
    QTest::newRow("separators and direction turns")
        << QString("P") + QChar(0x2029) + "b" << QString("T") + QChar(0x2028) + "x" << QString("cod") + QChar(0x202e) + "fdp.exe"
        << "" << "P_b/T_x" << "cod_fdp.exe";
}

void TestLibraryFile::localPaths()
{
    QFETCH(QString, publisher);
    QFETCH(QString, title);
    QFETCH(QString, serverName);
    QFETCH(QString, localName);
    QFETCH(QString, subdir);
    QFETCH(QString, fileName);

    m_item->setPublisher(publisher);
    m_item->setTitle(title);
    LibraryFile* file = addFile(serverName);
    // /lib is never created; these checks only compose paths.
    file->setLocalDir("/lib");
    if (!localName.isEmpty())
        file->setLocalFileName(localName);
    QCOMPARE(file->subdirToDownloadFile(), subdir);
    QCOMPARE(file->fullLocalFileName(), "/lib/" + subdir + "/" + fileName);
    // With nothing found elsewhere, the server path, the path of the local name and localFilePath
    // all agree.
    QCOMPARE(file->fullServerFileName(), file->fullLocalFileName());
    QCOMPARE(file->localFilePath(), file->fullLocalFileName());
    // An explicit local file path overrides localFilePath only; fullLocalFileName keeps pointing
    // into the library folder.
    file->setLocalFilePath("/elsewhere/found.pdf");
    QCOMPARE(file->localFilePath(), QString("/elsewhere/found.pdf"));
    QCOMPARE(file->fullLocalFileName(), "/lib/" + subdir + "/" + fileName);
}

void TestLibraryFile::namesThatCollideGetDistinctLocalPaths()
{
    // Both Cyrillic stems of three letters sanitise to ___, so the .pdf names collide; later files
    // get -2, -3 before the extension in the order they were added.
    LibraryFile* first = addFile(QString::fromUtf8("Кот.pdf"));
    LibraryFile* second = addFile(QString::fromUtf8("Пёс.pdf"));
    // The collision check ignores letter case: ___.PDF clashes with ___.pdf yet keeps its own
    // upper-case extension.
    LibraryFile* third = addFile("___.PDF");
    // A different extension is a different name, so this one needs no number.
    LibraryFile* other = addFile(QString::fromUtf8("Кот.epub"));
    for (LibraryFile* file : {first, second, third, other})
        file->setLocalDir("/lib");
    const QString folder = "/lib/Halloway _ Sons/Atlas of Ruins/";
    QCOMPARE(first->fullLocalFileName(), folder + "___.pdf");
    QCOMPARE(second->fullLocalFileName(), folder + "___-2.pdf");
    QCOMPARE(third->fullLocalFileName(), folder + "___-3.PDF");
    QCOMPARE(other->fullLocalFileName(), folder + "___.epub");

    // A finished download records its name on disk, which then stays the
    // file's own even when an earlier file leaves the list.
    second->setLocalFileName("___-2.pdf");
    // The web list names only the second and third files, so the first leaves the model; the
    // checks read through the old pointers, relying on the model keeping the objects of names it
    // still lists.
    m_item->filesModel()->deserializeFromWeb(QJsonArray{
        QJsonObject{{"filename", QString::fromUtf8("Пёс.pdf")}},
        QJsonObject{{"filename", "___.PDF"}},
    });
    QCOMPARE(m_item->filesModel()->count(), 2);
    QCOMPARE(second->fullLocalFileName(), folder + "___-2.pdf");
    // The third file recorded no name, so with the first gone its plain name is free and it drops
    // the -3.
    QCOMPARE(third->fullLocalFileName(), folder + "___.PDF");
}

// Each row starts a file in from, optionally with a live downloader and partial file, switches it
// to to and states what must survive the switch.
void TestLibraryFile::stateSwitch_data()
{
    QTest::addColumn<LibraryFile::Status>("from");
    QTest::addColumn<bool>("withDownloader");
    QTest::addColumn<LibraryFile::Status>("to");
    QTest::addColumn<bool>("changes");
    QTest::addColumn<bool>("keepsError");
    QTest::addColumn<bool>("keepsLocalFile");
    QTest::addColumn<bool>("keepsPartialFile");
    QTest::addColumn<bool>("keepsDownloader");

    using F = LibraryFile;
    // Setting the current state again emits no statusChanged and touches nothing.
    QTest::newRow("same state changes nothing") << F::Queued << false << F::Queued << false << true << true << true << true;
    // Leaving Downloading for an error keeps the error text, the partial file and the downloader,
    // but forgets the local name, hash and found path.
    QTest::newRow("error keeps its text, loses the local file")
        << F::Downloading << true << F::DownloadError << true << true << false << true << true;
    // Going back to Remote deletes the partial file and clears the local record, while the
    // downloader object stays.
    QTest::newRow("remote cancels the downloader and its partial file")
        << F::Downloading << true << F::Remote << true << false << false << false << true;
    // Downloaded keeps the local record and the file but releases the downloader, which is gone
    // once deferred deletions run.
    QTest::newRow("downloaded releases the downloader")
        << F::Downloading << true << F::Downloaded << true << false << true << true << false;
    // Every switch but the one into DownloadError clears the error text.
    QTest::newRow("paused keeps the partial file")
        << F::Downloading << true << F::DownloadPaused << true << false << true << true << true;
    QTest::newRow("queued clears the error") << F::DownloadError << false << F::Queued << true << false << true << true << true;
    QTest::newRow("update available") << F::Downloaded << false << F::UpdateAvailable << true << false << true << true << true;
    QTest::newRow("local") << F::Remote << false << F::Local << true << false << true << true << true;
}

void TestLibraryFile::stateSwitch()
{
    QFETCH(LibraryFile::Status, from);
    QFETCH(bool, withDownloader);
    QFETCH(LibraryFile::Status, to);
    QFETCH(bool, changes);
    QFETCH(bool, keepsError);
    QFETCH(bool, keepsLocalFile);
    QFETCH(bool, keepsPartialFile);
    QFETCH(bool, keepsDownloader);

    LibraryFile* file = addFile("Atlas.pdf");
    // The sizes are set once and must survive every switch.
    file->setTotalSize(1000);
    file->setDownloadedSize(400);
    // Entering Downloading creates the Downloader child and the library folder, so the 1000-byte
    // partial file can then be written at the target path.
    if (withDownloader) {
        file->setStatus(LibraryFile::Downloading);
        QVERIFY(file->findChild<Downloader*>());
        writeFile(file->fullLocalFileName(), 1000);
    }
    // Every row with a downloader has from set to Downloading, which is the current state, so this
    // call changes nothing for them.
    file->setStatus(from);
    const QString localDir = file->localDir();
    // The local record and error are set after from, so only the switch to to can clear them.
    file->setLocalFileName("Atlas.pdf");
    file->setLocalFileHash("abc");
    file->setLocalFilePath(m_dir->path() + "/found/Atlas.pdf");
    file->setErrorMessage("Network down");
    // Taken after the local name is set; it is also what localFilePath falls back to once the
    // local record is cleared.
    const QString partial = file->fullLocalFileName();

    QSignalSpy statusSpy(file, &LibraryFile::statusChanged);
    file->setStatus(to);
    QCOMPARE(file->status(), to);
    QCOMPARE(statusSpy.count(), changes ? 1 : 0);
    QCOMPARE(file->errorMessage(), keepsError ? QString("Network down") : QString());
    QCOMPARE(file->localFileName(), keepsLocalFile ? QString("Atlas.pdf") : QString());
    QCOMPARE(file->localFileHash(), keepsLocalFile ? QString("abc") : QString());
    QCOMPARE(file->localFilePath() == partial, !keepsLocalFile);
    if (withDownloader)
        QCOMPARE(QFile::exists(partial), keepsPartialFile);
    QCOMPARE(file->localDir(), localDir);
    QCOMPARE(file->totalSize(), qint64(1000));
    QCOMPARE(file->downloadedSize(), qint64(400));
    // Runs pending deleteLater requests so a released downloader is really gone before the child
    // lookup.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(file->findChild<Downloader*>() != nullptr, withDownloader && keepsDownloader);
}

void TestLibraryFile::enteringDownloadingUsesTheLibraryFolder()
{
    LibraryFile* file = addFile("Atlas.pdf");
    // Any earlier folder is replaced on entering Downloading.
    file->setLocalDir("/somewhere/else");
    QSignalSpy dirSpy(file, &LibraryFile::localDirChanged);
    QSignalSpy statusSpy(file, &LibraryFile::statusChanged);
    file->setErrorMessage("old failure");

    file->setStatus(LibraryFile::Downloading);
    const QString library = m_context->settings()->libraryDirectory();
    QCOMPARE(file->localDir(), library);
    // The folder switch emits no localDirChanged; only the status change is signalled.
    QCOMPARE(dirSpy.count(), 0);
    QCOMPARE(statusSpy.count(), 1);
    // The publisher and title folders are created under the library folder as part of the switch.
    QVERIFY(QFileInfo(library + "/Halloway _ Sons/Atlas of Ruins").isDir());
    QVERIFY(file->findChild<Downloader*>());
    QVERIFY(file->errorMessage().isEmpty());

    // A copy already at the target is reported and the download proceeds
    // with the same downloader.
    file->setStatus(LibraryFile::DownloadPaused);
    writeFile(file->fullLocalFileName(), 10);
    Downloader* downloader = file->findChild<Downloader*>();
    // QTest fails the test unless this debug message appears, so the copy at the target must be
    // noticed on entering Downloading again.
    QTest::ignoreMessage(QtDebugMsg, "LibraryFile duplicate found");
    file->setStatus(LibraryFile::Downloading);
    // The existing downloader is reused and no second one is made.
    QCOMPARE(file->findChildren<Downloader*>().size(), 1);
    QCOMPARE(file->findChild<Downloader*>(), downloader);
}

void TestLibraryFile::uncreatableDownloadFolderEndsInDownloadError()
{
    // A plain file where the library folder should be: no folder can be made
    // under it, whoever runs the test.
    const QString blocker = m_dir->path() + "/NotAFolder";
    writeFile(blocker, 1);
    // Set before the file is queued, so the first attempt already targets the blocked folder.
    m_context->settings()->setLibraryDirectory(blocker);
    DownloadManager* manager = m_context->downloadManager();
    LibraryFile* file = addFile("Atlas.pdf");
    manager->addFileInState(file, LibraryFile::Queued);
    QSignalSpy failures(manager, &DownloadManager::downloadFailedForItem);
    QSignalSpy statusSpy(file, &LibraryFile::statusChanged);

    // The status is Downloading right after the call and the failure arrives later, so
    // QTRY_COMPARE keeps the event loop running until the error status shows or its timeout ends.
    manager->addFileInState(file, LibraryFile::Downloading);
    QCOMPARE(file->status(), LibraryFile::Downloading);
    QTRY_COMPARE(file->status(), LibraryFile::DownloadError);
    // Exactly two switches since the spy was made: into Downloading and into DownloadError.
    QCOMPARE(statusSpy.count(), 2);
    // The message names the full folder that could not be made, publisher and title included.
    const QString expected = "Failed to create path to store file: " + blocker + "/Halloway _ Sons/Atlas of Ruins";
    QCOMPARE(file->errorMessage(), expected);
    QVERIFY(!file->findChild<Downloader*>());
    // The manager reports the failure once, with the item and the same message, stops counting the
    // file as downloading, and the files model keeps the message as its last error.
    QCOMPARE(failures.count(), 1);
    QCOMPARE(failures.first().at(0).value<LibraryItem*>(), m_item.get());
    QCOMPARE(failures.first().at(1).toString(), expected);
    QVERIFY(!manager->isAnyFileDowloading());
    QCOMPARE(m_item->filesModel()->lastError(), expected);
}

void TestLibraryFile::uncreatableDownloadFolderOnRetryEndsInDownloadError()
{
    // A file that has a downloader from an earlier attempt must still fail
    // when its folder cannot be made, or it would hold a download slot for ever.
    DownloadManager* manager = m_context->downloadManager();
    LibraryFile* file = addFile("Atlas.pdf");
    manager->addFileInState(file, LibraryFile::Queued);
    // This first attempt runs with the default library folder, so it makes a Downloader that the
    // retry will find.
    manager->addFileInState(file, LibraryFile::Downloading);
    QVERIFY(file->findChild<Downloader*>());
    manager->addFileInState(file, LibraryFile::DownloadPaused);
    QCOMPARE(file->status(), LibraryFile::DownloadPaused);

    const QString blocker = m_dir->path() + "/NotAFolder";
    writeFile(blocker, 1);
    // Only the library folder changes; the file keeps its existing downloader while it goes back
    // through Queued into Downloading.
    m_context->settings()->setLibraryDirectory(blocker);
    QSignalSpy failures(manager, &DownloadManager::downloadFailedForItem);
    manager->addFileInState(file, LibraryFile::Queued);
    manager->addFileInState(file, LibraryFile::Downloading);
    QTRY_COMPARE(file->status(), LibraryFile::DownloadError);
    QCOMPARE(failures.count(), 1);
    QVERIFY(!manager->isAnyFileDowloading());
}

// currentHash is the checksum on record, foundHash the one a scan found, reported the status the
// scan gives, and accepted whether update takes the copy.
void TestLibraryFile::scanMatch_data()
{
    QTest::addColumn<QString>("currentHash");
    QTest::addColumn<QString>("foundHash");
    QTest::addColumn<int>("reported");
    QTest::addColumn<bool>("accepted");

    // The checksum map dates "old" before "new"; "undated" has no valid date.
    QTest::newRow("older copy refused") << "new" << "old" << int(LibraryFile::Downloaded) << false;
    QTest::newRow("newer copy taken") << "old" << "new" << int(LibraryFile::Downloaded) << true;
    QTest::newRow("same checksum taken") << "new" << "new" << int(LibraryFile::Downloaded) << true;
    // A checksum missing from the map, or present without a valid date, cannot be shown to be
    // older, so it is taken.
    QTest::newRow("unlisted checksum taken") << "new" << "unknown" << int(LibraryFile::Downloaded) << true;
    QTest::newRow("undated checksum taken") << "new" << "undated" << int(LibraryFile::Downloaded) << true;
    // With no recorded checksum there is nothing to compare against, so even the older copy is
    // taken.
    QTest::newRow("no recorded copy") << "" << "old" << int(LibraryFile::Downloaded) << true;
    // The reported status is applied as given, UpdateAvailable included.
    QTest::newRow("update stays update") << "old" << "new" << int(LibraryFile::UpdateAvailable) << true;
}

void TestLibraryFile::scanMatch()
{
    QFETCH(QString, currentHash);
    QFETCH(QString, foundHash);
    QFETCH(int, reported);
    QFETCH(bool, accepted);

    LibraryFile* file = addFile("Atlas.pdf");
    file->setCryptographicHashesMap({
        {"old", QDateTime(QDate(2020, 1, 1), QTime(0, 0))},
        {"new", QDateTime(QDate(2023, 1, 1), QTime(0, 0))},
        {"undated", QDateTime()},
    });
    // Starting from Remote with a known directory makes every field that update might change
    // observable.
    file->setStatus(LibraryFile::Remote);
    file->setLocalDir("/before");
    file->setLocalFileHash(currentHash);
    QSignalSpy nameSpy(file, &LibraryFile::localFileNameChanged);

    // update returns whether it took the copy; when it does, directory, name, hash and status all
    // come from the scan and localFileNameChanged fires once.
    QCOMPARE(file->update(reported, "/scanned", "Found.pdf", foundHash), accepted);
    if (accepted) {
        QCOMPARE(int(file->status()), reported);
        QCOMPARE(file->localDir(), QString("/scanned"));
        QCOMPARE(file->localFileName(), QString("Found.pdf"));
        QCOMPARE(file->localFileHash(), foundHash);
        QCOMPARE(nameSpy.count(), 1);
    } else {
        // A refused copy leaves everything as it was, including the empty local name.
        QCOMPARE(file->status(), LibraryFile::Remote);
        QCOMPARE(file->localDir(), QString("/before"));
        QCOMPARE(file->localFileName(), QString());
        QCOMPARE(file->localFileHash(), currentHash);
        QCOMPARE(nameSpy.count(), 0);
    }
}

void TestLibraryFile::stopSync_data()
{
    QTest::addColumn<LibraryFile::Status>("from");
    QTest::addColumn<bool>("partialFile");
    QTest::addColumn<LibraryFile::Status>("expected");

    // Nothing started goes back to Remote; a download pauses only when its partial file exists on
    // disk.
    QTest::newRow("queued") << LibraryFile::Queued << false << LibraryFile::Remote;
    QTest::newRow("downloading with partial file") << LibraryFile::Downloading << true << LibraryFile::DownloadPaused;
    QTest::newRow("downloading without partial file") << LibraryFile::Downloading << false << LibraryFile::Remote;
}

void TestLibraryFile::stopSync()
{
    QFETCH(LibraryFile::Status, from);
    QFETCH(bool, partialFile);
    QFETCH(LibraryFile::Status, expected);

    LibraryFile* file = addFile("Atlas.pdf");
    // Entering Downloading makes the library folder, so the partial file below can be written at
    // its target path.
    file->setStatus(from);
    if (partialFile)
        writeFile(file->fullLocalFileName(), 100);
    file->setErrorMessage("kept");
    file->setLocalFileName("Atlas.pdf");
    QSignalSpy statusSpy(file, &LibraryFile::statusChanged);

    // Exactly one status change, while the error text, the local name and the partial file itself
    // are left alone.
    file->stopSync();
    QCOMPARE(file->status(), expected);
    QCOMPARE(statusSpy.count(), 1);
    QCOMPARE(file->errorMessage(), QString("kept"));
    QCOMPARE(file->localFileName(), QString("Atlas.pdf"));
    if (partialFile)
        QVERIFY(QFile::exists(file->fullLocalFileName()));
}

void TestLibraryFile::pauseBeforeExitKeepsDownloading()
{
    LibraryFile* file = addFile("Atlas.pdf");
    file->setStatus(LibraryFile::Downloading);
    QSignalSpy statusSpy(file, &LibraryFile::statusChanged);
    // pauseBeforeExitApp leaves status and downloader as they are and emits nothing.
    file->pauseBeforeExitApp();
    QCOMPARE(file->status(), LibraryFile::Downloading);
    QCOMPARE(statusSpy.count(), 0);
    QVERIFY(file->findChild<Downloader*>());
}

void TestLibraryFile::checksumMapAsText_data()
{
    QTest::addColumn<QStringList>("hashes");
    QTest::addColumn<QList<QDateTime>>("dates");
    QTest::addColumn<QString>("text");

    // The map becomes compact JSON; an empty map still gives an empty hashes array.
    QTest::newRow("empty map") << QStringList() << QList<QDateTime>() << R"({"hashes":[]})";
    // Entries come out in ascending checksum order whatever order they went in, with dates as
    // yyyy-MM-ddThh:mm:ss and no time zone.
    QTest::newRow("ascending by checksum, local time")
        << QStringList{"ff01", "0a9b"}
        << QList<QDateTime>{QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)), QDateTime(QDate(2021, 1, 2), QTime(3, 4, 5))}
        << R"({"hashes":[{"hash":"0a9b","hashdate":"2021-01-02T03:04:05"},{"hash":"ff01","hashdate":"2024-05-06T07:08:09"}]})";
    // An invalid date is written as an empty string and read back as an invalid date.
    QTest::newRow("invalid date as empty text") << QStringList{"abc"} << QList<QDateTime>{QDateTime()}
                                                << R"({"hashes":[{"hash":"abc","hashdate":""}]})";
}

void TestLibraryFile::checksumMapAsText()
{
    QFETCH(QStringList, hashes);
    QFETCH(QList<QDateTime>, dates);
    QFETCH(QString, text);

    QMap<QString, QDateTime> map;
    for (int i = 0; i < hashes.size(); ++i)
        map.insert(hashes.at(i), dates.at(i));
    LibraryFile* file = addFile("Atlas.pdf");
    file->setCryptographicHashesMap(map);
    QCOMPARE(file->hashesMap(), text);

    LibraryFile* reread = addFile("Copy.pdf");
    // Reading the text into a new file gives the same map and writes the same text again.
    reread->setHashesMap(text);
    QCOMPARE(reread->cryptographicHashesMap(), map);
    QCOMPARE(reread->hashesMap(), text);
}

void TestLibraryFile::checksumMapTextMerges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Every row starts from this one entry.
    const QString before = R"({"hashes":[{"hash":"aa","hashdate":"2020-01-01T00:00:00"}]})";
    // Text that is not JSON, has no hashes array or is an array document changes nothing.
    QTest::newRow("not JSON leaves the map") << "not json" << before;
    QTest::newRow("no hashes array leaves the map") << R"({"other":[]})" << before;
    QTest::newRow("array document leaves the map") << R"([{"hash":"bb"}])" << before;
    QTest::newRow("empty array adds nothing") << R"({"hashes":[]})" << before;
    QTest::newRow("new entry added, old kept")
        << R"({"hashes":[{"hash":"bb","hashdate":"2022-02-02T02:02:02"}]})"
        << R"({"hashes":[{"hash":"aa","hashdate":"2020-01-01T00:00:00"},{"hash":"bb","hashdate":"2022-02-02T02:02:02"}]})";
    // A checksum already present takes the date of the new text.
    QTest::newRow("same checksum takes the new date")
        << R"({"hashes":[{"hash":"aa","hashdate":"2021-03-03T03:03:03"}]})"
        << R"({"hashes":[{"hash":"aa","hashdate":"2021-03-03T03:03:03"}]})";
}

void TestLibraryFile::checksumMapTextMerges()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    LibraryFile* file = addFile("Atlas.pdf");
    file->setCryptographicHashesMap({{"aa", QDateTime(QDate(2020, 1, 1), QTime(0, 0))}});
    file->setHashesMap(text);
    // The checksums alone, read before the texts are merged, are the merged map's.
    LibraryFile* unmerged = addFile("Atlas2.pdf");
    unmerged->setCryptographicHashesMap({{"aa", QDateTime(QDate(2020, 1, 1), QTime(0, 0))}});
    unmerged->setHashesMap(text);
    // Both files get the same steps; only the accessor read first differs, and the checksums must
    // agree.
    QCOMPARE(unmerged->cryptographicHashes(), file->cryptographicHashesMap().keys());
    QCOMPARE(file->hashesMap(), expected);
}

void TestLibraryFile::checksumsOfACachedTextAreTheParsedOnes_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("one") << R"({"hashes":[{"hash":"bb","hashdate":"2022-02-02T02:02:02"}]})";
    // The rows cover duplicates, an empty checksum, escapes, blanks, member order, a missing
    // checksum and text that does not parse.
    QTest::newRow("several, unsorted, one twice")
        << R"({"hashes":[{"hash":"zz","hashdate":""},{"hash":"aa","hashdate":"2022-02-02T02:02:02"},{"hash":"zz","hashdate":"2023-01-01T00:00:00"}]})";
    QTest::newRow("empty checksum") << R"({"hashes":[{"hash":"","hashdate":""}]})";
    QTest::newRow("none") << R"({"hashes":[]})";
    QTest::newRow("escaped") << R"({"hashes":[{"hash":"a\u0062","hashdate":""}]})";
    QTest::newRow("blanks") << R"({ "hashes": [ {"hash": "cc", "hashdate": ""} ] })";
    QTest::newRow("other member order") << R"({"hashes":[{"hashdate":"","hash":"dd"}]})";
    QTest::newRow("entry without checksum") << R"({"hashes":[{"hashdate":""}]})";
    QTest::newRow("cut short") << R"({"hashes":[{"hash":"ee","hashdate":""})";
    QTest::newRow("trailing comma") << R"({"hashes":[{"hash":"ff","hashdate":""},]})";
    QTest::newRow("not JSON") << "not json";
}

void TestLibraryFile::checksumsOfACachedTextAreTheParsedOnes()
{
    QFETCH(QString, text);

    // As a file read from the cache holds it: one text, not yet merged.
    LibraryFile* cached = addFile("Atlas.pdf");
    cached->setHashesMap(text);
    LibraryFile* merged = addFile("Atlas2.pdf");
    merged->setHashesMap(text);
    // cryptographicHashes on one file must give the keys of the full map on the other, broken text
    // included.
    QCOMPARE(cached->cryptographicHashes(), merged->cryptographicHashesMap().keys());
}

void TestLibraryFile::checksumTextsOfTheStoreAreKeptAsRead_data()
{
    QTest::addColumn<QString>("text");

    // Texts the store's MD5 checksums give (kept packed), then texts next
    // to that form (kept as they are).
    const QString md5 = "0123456789abcdef0123456789abcdef", other = "fedcba9876543210fedcba9876543210";
    QTest::newRow("one, dated") << R"({"hashes":[{"hash":")" + md5 + R"(","hashdate":"2024-05-06T07:08:09"}]})";
    QTest::newRow("one, no date") << R"({"hashes":[{"hash":")" + md5 + R"(","hashdate":""}]})";
    QTest::newRow("several, unsorted, one twice")
        << R"({"hashes":[{"hash":")" + other + R"(","hashdate":"9999-12-31T23:59:59"},{"hash":")" + md5
               + R"(","hashdate":"0000-00-00T00:00:00"},{"hash":")" + other + R"(","hashdate":""}]})";
    QTest::newRow("no date that exists")
        << R"({"hashes":[{"hash":")" + md5 + R"(","hashdate":"2023-02-30T25:61:61"}]})";
    QTest::newRow("upper-case checksum") << R"({"hashes":[{"hash":")" + md5.toUpper() + R"(","hashdate":""}]})";
    QTest::newRow("checksum a digit short") << R"({"hashes":[{"hash":")" + md5.chopped(1) + R"(","hashdate":""}]})";
    QTest::newRow("checksum a digit long") << R"({"hashes":[{"hash":")" + md5 + R"(0","hashdate":""}]})";
    QTest::newRow("not hex") << R"({"hashes":[{"hash":")" + md5.chopped(1) + R"(g","hashdate":""}]})";
    QTest::newRow("date with milliseconds")
        << R"({"hashes":[{"hash":")" + md5 + R"(","hashdate":"2024-05-06T07:08:09.123"}]})";
    QTest::newRow("date short") << R"({"hashes":[{"hash":")" + md5 + R"(","hashdate":"2024-05-06T07:08"}]})";
    QTest::newRow("date other form") << R"({"hashes":[{"hash":")" + md5 + R"(","hashdate":"2024/05/06 07:08:09"}]})";
    QTest::newRow("non-Latin date") << R"({"hashes":[{"hash":")" + md5 + R"(","hashdate":"２024-05-06T07:08:09"}]})";
    QTest::newRow("none") << R"({"hashes":[]})";
    QTest::newRow("trailing comma") << R"({"hashes":[{"hash":")" + md5 + R"(","hashdate":""},]})";
    QTest::newRow("cut short") << R"({"hashes":[{"hash":")" + md5 + R"(","hashdate":""})";
    QTest::newRow("other member order") << R"({"hashes":[{"hashdate":"","hash":")" + md5 + R"("}]})";
    QTest::newRow("blanks") << R"({"hashes": [{"hash":")" + md5 + R"(","hashdate":""}]})";
}

void TestLibraryFile::checksumTextsOfTheStoreAreKeptAsRead()
{
    QFETCH(QString, text);

    // What the JSON parser makes of the text, as the map takes it.
    QMap<QString, QDateTime> expected;
    // Text the parser rejects gives a null document, so the loop sees an empty array and expected
    // stays empty; for a repeated checksum the later entry wins, as QMap::insert replaces, and
    // dates off the format become invalid.
    for (const QJsonValue& entry : QJsonDocument::fromJson(text.toUtf8()).object().value("hashes").toArray())
        expected.insert(entry.toObject().value("hash").toString(),
                        QDateTime::fromString(entry.toObject().value("hashdate").toString(), "yyyy-MM-ddThh:mm:ss"));
    // compact marks texts with this exact opening and closing and no spaces at all; those must
    // come back unchanged, the rest as hashesText of the parsed map.
    const bool compact = text.startsWith(R"({"hashes":[)") && text.endsWith("]}") && !text.contains(' ');

    // A record as the cache holds it, read, then written back unasked.
    const QJsonArray records{QJsonObject{{"serverFileName", "Atlas.pdf"}, {"hashesMap", text}}};
    // The record goes through the binary cache encoding and is read back from it, as from the
    // stored cache.
    CacheDocumentWriter encoder(CacheDocumentWriter::Encoding::BinaryJson);
    encoder.value(records);
    const CacheDocument document = CacheDocument::fromBinary(encoder.finish());
    QVERIFY(document.isArray());
    LibraryFile file(m_item.get());
    // readCacheRecord takes the document and the container of its only record.
    file.readCacheRecord(document, document.at(0, 0).container);
    CacheDocumentWriter writer(CacheDocumentWriter::Encoding::IndentedText);
    // Written back before any checksum accessor is called, so the check sees the text as read.
    file.writeCacheRecord(writer);
    const QString written = QJsonDocument::fromJson(writer.finish()).object().value("hashesMap").toString();
    if (compact)
        QCOMPARE(written, text);
    else
        QCOMPARE(written, LibraryFile::hashesText(expected));

    if (compact)
        QCOMPARE(file.hashesMap(), text);
    // When asked, the checksums and map are the parsed ones, and hashesMap gives the text
    // hashesText makes of that map.
    QCOMPARE(file.cryptographicHashes(), expected.keys());
    QCOMPARE(file.cryptographicHashesMap(), expected);
    QCOMPARE(file.hashesMap(), LibraryFile::hashesText(expected));

    // A second text merges into what the first gave.
    LibraryFile merged(m_item.get());
    merged.setHashesMap(text);
    // A second text added to a file holding the first: its checksum joins the parsed map with an
    // invalid date.
    merged.setHashesMap(R"({"hashes":[{"hash":"aa","hashdate":""}]})");
    expected.insert("aa", QDateTime());
    QCOMPARE(merged.cryptographicHashesMap(), expected);
}

void TestLibraryFile::namesReadFromTheCache_data()
{
    QTest::addColumn<QString>("serverFileName");
    QTest::addColumn<QString>("localFileName");

    QTest::newRow("the same") << "Atlas of Ruins.pdf" << "Atlas of Ruins.pdf";
    // A local name that differs from the server's, here its sanitised form.
    QTest::newRow("other") << "Atlas: Ruins?.pdf" << "Atlas_ Ruins_.pdf";
    // Names differing only in letter case count as different.
    QTest::newRow("letter case") << "Atlas.pdf" << "atlas.pdf";
    QTest::newRow("no local name") << "Atlas.pdf" << "";
}

void TestLibraryFile::namesReadFromTheCache()
{
    QFETCH(QString, serverFileName);
    QFETCH(QString, localFileName);

    // A cache record with both names, encoded to binary and read back as the stored cache would
    // be.
    const QJsonArray records{QJsonObject{{"serverFileName", serverFileName}, {"localFileName", localFileName}}};
    CacheDocumentWriter encoder(CacheDocumentWriter::Encoding::BinaryJson);
    encoder.value(records);
    const CacheDocument document = CacheDocument::fromBinary(encoder.finish());
    QVERIFY(document.isArray());
    LibraryFile file(m_item.get());
    file.readCacheRecord(document, document.at(0, 0).container);
    QCOMPARE(file.serverFileName(), serverFileName);
    QCOMPARE(file.localFileName(), localFileName);
    // A local name that is the server's is held once.
    if (!localFileName.isEmpty())
        QCOMPARE(file.localFileName().constData() == file.serverFileName().constData(),
                 localFileName == serverFileName);

    // Set the other way round, the same.
    LibraryFile set(m_item.get());
    set.setServerFileName(serverFileName);
    set.setLocalFileName(localFileName);
    QCOMPARE(set.serverFileName(), serverFileName);
    QCOMPARE(set.localFileName(), localFileName);
    if (!localFileName.isEmpty())
        QCOMPARE(set.localFileName().constData() == set.serverFileName().constData(), localFileName == serverFileName);
    // Changing the server name afterwards leaves the local name as it was, whether it shared the
    // buffer or not.
    set.setServerFileName("Other.pdf");
    QCOMPARE(set.serverFileName(), QString("Other.pdf"));
    QCOMPARE(set.localFileName(), localFileName);
}

void TestLibraryFile::cachedDatesAreWrittenBackAsRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("binary");

    const QStringList texts{
        "2023-04-15T22:34:55.000",
        "9999-12-31T23:59:59.999",
        "0000-00-00T00:00:00.000", // the writer's form, but no date
        "2023-02-30T25:61:61.999",
        "2023-04-15T24:00:00.000",
    };
    // Each text is tried from the binary form and from the JSON form of the same record.
    for (const QString& text : texts) {
        QTest::newRow(qPrintable("binary " + text)) << text << true;
        QTest::newRow(qPrintable("text " + text)) << text << false;
    }
}

void TestLibraryFile::cachedDatesAreWrittenBackAsRead()
{
    QFETCH(QString, text);
    QFETCH(bool, binary);

    // A record as the cache holds it (Latin-1 strings in the binary form).
    const QJsonArray records{QJsonObject{{"serverFileName", "Atlas.pdf"}, {"lastModified", text}, {"localLastModified", text}}};
    CacheDocumentWriter encoder(CacheDocumentWriter::Encoding::BinaryJson);
    encoder.value(records);
    const CacheDocument document =
        binary ? CacheDocument::fromBinary(encoder.finish()) : CacheDocument::fromJson(records);
    QVERIFY(document.isArray());
    // Writes the file's record as indented text and parses it back, so single fields can be read
    // out.
    const auto written = [](const LibraryFile& file) {
        CacheDocumentWriter writer(CacheDocumentWriter::Encoding::IndentedText);
        file.writeCacheRecord(writer);
        return QJsonDocument::fromJson(writer.finish()).object();
    };

    LibraryFile file(m_item.get());
    file.readCacheRecord(document, document.at(0, 0).container);
    // Not asked for: written back character for character.
    QCOMPARE(written(file).value("lastModified").toString(), text);
    // Both writes happen before either date accessor is called.
    QCOMPARE(written(file).value("localLastModified").toString(), text);
    // Asked for: the date the text names.
    const QDateTime expected = QDateTime::fromString(text, Qt::ISODateWithMs);
    QCOMPARE(file.lastModified(), expected);
    QCOMPARE(file.localLastModified(), expected);
    // Texts that name no date give an invalid QDateTime.
    QCOMPARE(file.lastModified().isValid(), expected.isValid());
}

void TestLibraryFile::finishedProgressUpdatesDownloadedDate_data()
{
    // fraction is the progress reported; only a complete download, exactly 1.0, stamps the item's
    // downloaded date.
    QTest::addColumn<double>("fraction");
    QTest::addColumn<bool>("dateUpdated");

    QTest::newRow("complete") << 1.0 << true;
    // Even 0.999 counts as unfinished.
    QTest::newRow("almost") << 0.999 << false;
    QTest::newRow("start") << 0.0 << false;
}

void TestLibraryFile::finishedProgressUpdatesDownloadedDate()
{
    QFETCH(double, fraction);
    QFETCH(bool, dateUpdated);

    LibraryFile* file = addFile("Atlas.pdf");
    QSignalSpy dateSpy(m_item.get(), &LibraryItem::downloadedDateUpdated);
    QSignalSpy progressSpy(file, &LibraryFile::downloadProgress);
    // The debug message is expected only when the date is updated, and QTest fails if an expected
    // message does not appear.
    if (dateUpdated)
        QTest::ignoreMessage(QtDebugMsg, "Downloading finished, updating downloaded date");
    file->onDownloadedProgress(fraction);
    // Every call stores the value and emits downloadProgress once, whatever the fraction.
    QCOMPARE(file->downloadProgressValue(), fraction);
    QCOMPARE(progressSpy.count(), 1);
    QCOMPARE(dateSpy.count(), dateUpdated ? 1 : 0);
    // The item's downloaded date stays empty until a finished download sets it.
    QCOMPARE(m_item->downloadedDate().isEmpty(), !dateUpdated);
}

// Runs the tests under a QCoreApplication, so no GUI is needed; the moc include supplies the
// meta-object of this class, which is declared in this file.
QTEST_GUILESS_MAIN(TestLibraryFile)
#include "tst_libraryfile.moc"
