/*
 * Checks three helpers of Utils against files in a temporary folder and LibraryFile objects made
 * in the test: deleteFile, which removes a file outright or moves it to a Trash,
 * updateLibraryFileHashes, which fills a file's checksum map from a JSON list, and
 * validateCryptographicHash. initTestCase must run first: it creates the folder, points
 * XDG_DATA_HOME into it so the Trash is expected under it, and opens the system log with
 * LOG_PERROR so its lines also reach the standard error. standardErrorOf then captures that output
 * by redirecting descriptor 2 to a temporary file while an action runs.
 */
#include "libraryfile.h"
#include "utils.h"
#include "messagecapture.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QUrl>

#include <memory>

#include <syslog.h>
#include <unistd.h>

namespace {

using HashMap = QMap<QString, QDateTime>;

// Dates read from the checksum list without a zone are expected as local time, so the expected
// values are built the same way.
QDateTime local(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

// One entry of the server's checksum list, with the two keys updateLibraryFileHashes reads.
QJsonObject checksum(const QString& hash, const QString& date)
{
    return QJsonObject{{"checksum", hash}, {"checksum_date", date}};
}

// Whatever the process writes to its standard error while `action` runs.
template<typename Action>
QByteArray standardErrorOf(Action action)
{
    QTemporaryFile capture;
    if (!capture.open())
        return QByteArray("(no capture file)");
    // Flushing before the swap keeps earlier buffered output out of the capture. Flushing after
    // the action makes sure its output reaches the file before descriptor 2 is restored.
    fflush(stderr);
    // dup keeps the real standard error so that dup2 can put it back once the action has finished.
    const int saved = dup(STDERR_FILENO);
    dup2(capture.handle(), STDERR_FILENO);
    action();
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // Writes through the duplicated descriptor share the file's offset and leave it at the end, so
    // the offset must go back to the start before reading.
    capture.seek(0);
    return capture.readAll();
}

} // namespace

// Registered so that QFETCH can hand the map column to the test.
Q_DECLARE_METATYPE(HashMap)

class TestUtils : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void deleteFile_data();
    void deleteFile();
    void failedTrashMoveGoesToTheSystemLog();

    void updateLibraryFileHashes_data();
    void updateLibraryFileHashes();
    void onlyAChangeOfChecksumsIsLogged();
    void nullFileIsNotUpdated();

    void validateCryptographicHash_data();
    void validateCryptographicHash();

private:
    // Each run gets a Trash of its own beside the files it deletes (the move
    // needs both on one file system), so the user's Trash is never touched.
    std::unique_ptr<QTemporaryDir> m_root;
    // The Trash folder expected inside the data folder set in initTestCase; a trashed file appears
    // under files/ and its record under info/.
    QString m_trash;
};

void TestUtils::initTestCase()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir().mkpath(m_root->filePath("data")));
    // This must be set before the first deleteFile call, because the Trash location is taken from
    // it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_root->filePath("data")));
    m_trash = m_root->filePath("data/Trash");
    // The system-log lines also go to the standard error, where the test reads them.
    openlog("tst_utils", LOG_PERROR, LOG_USER);
}

void TestUtils::cleanupTestCase()
{
    closelog();
}

void TestUtils::deleteFile_data()
{
    QTest::addColumn<QString>("name");       // created under the run's folder unless "missing" says otherwise
    QTest::addColumn<QString>("kind");       // "file", "missing", "folder" (a non-empty folder: removal fails)
    QTest::addColumn<bool>("asUrl");         // passed as a "file://" address
    QTest::addColumn<bool>("permanently");
    // 0 on success and 2 on failure in these rows.
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("gone");
    QTest::addColumn<bool>("inTrash");

    QTest::newRow("permanent removal") << "Pub/Book/a.pdf" << "file" << false << true << 0 << true << false;
    // Removing a missing file permanently counts as success, whereas the row that moves a missing
    // file to the Trash expects 2.
    QTest::newRow("permanent removal of nothing succeeds")
        << "Pub/Book/none.pdf" << "missing" << false << true << 0 << true << false;
    QTest::newRow("permanent removal that fails") << "Pub/Book/dir.pdf" << "folder" << false << true << 2 << false
                                                   << false;
    QTest::newRow("permanent removal by address") << "Pub/Book/b.pdf" << "file" << true << true << 0 << true << false;
    QTest::newRow("to the Trash") << "Pub/Book/c.pdf" << "file" << false << false << 0 << true << true;
    QTest::newRow("to the Trash with blanks and letters beyond ASCII")
        << QString::fromUtf8("Éditions Noël/Das Buch für alle/Kapitel ß 1.pdf") << "file" << false << false << 0
        << true << true;
    // The row passes a fully encoded file URL. The trashed file's recorded path must still equal
    // the plain path, so the URL has to be decoded exactly once.
    QTest::newRow("to the Trash by address, not prefixed twice")
        << QString::fromUtf8("Pub/Ünter Titel/d e.pdf") << "file" << true << false << 0 << true << true;
    QTest::newRow("to the Trash of nothing fails") << "Pub/Book/gone.pdf" << "missing" << false << false << 2 << true
                                                   << false;
}

void TestUtils::deleteFile()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, asUrl);
    QFETCH(bool, permanently);
    QFETCH(int, result);
    QFETCH(bool, gone);
    QFETCH(bool, inTrash);

    const QString path = m_root->filePath("library/" + name);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    const QByteArray content = "content of " + name.toUtf8();
    if (kind == "file") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(path + "/inside"));
    }

    // FullyEncoded turns blanks and letters beyond ASCII into percent escapes, so deleteFile
    // receives an address that differs from the path as text.
    const QString argument = asUrl ? QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) : path;
    if (asUrl)
        QVERIFY(argument.startsWith("file:///"));
    // A failing QCOMPARE inside the lambda only leaves the lambda, so the checks after it still
    // run.
    if (!permanently && result != 0) {
        // The failure report is checked on its own below.
        standardErrorOf([&] { QCOMPARE(Utils::deleteFile(argument, permanently), result); });
    } else {
        QCOMPARE(Utils::deleteFile(argument, permanently), result);
    }

    // For the "folder" row the path is expected to remain after a failed removal.
    QCOMPARE(!QFileInfo::exists(path), gone);

    // The Trash holds the content under the file's own name, with its
    // original path recorded beside it.
    const QString trashed = m_trash + "/files/" + QFileInfo(path).fileName();
    QCOMPARE(QFileInfo::exists(trashed), inTrash);
    if (inTrash) {
        QFile file(trashed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
        QFile info(m_trash + "/info/" + QFileInfo(path).fileName() + ".trashinfo");
        QVERIFY(info.open(QIODevice::ReadOnly));
        QString recorded;
        // The .trashinfo record stores the original path percent-encoded on its "Path=" line.
        // mid(5) drops that key, and the rest is decoded before it is compared with the path.
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (line.startsWith("Path="))
                recorded = QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(5)));
        }
        QCOMPARE(recorded, path);
    }
}

void TestUtils::failedTrashMoveGoesToTheSystemLog()
{
    const QString path = m_root->filePath("library/never there.pdf");
    int result = -1;
    // result starts at -1, so an action that never ran cannot pass as 2.
    const QByteArray report = standardErrorOf([&] { result = Utils::deleteFile(path, false); });
    QCOMPARE(result, 2);
    // The "tst_utils:" prefix is the identifier given to openlog, so this line must come through
    // the system log and not through a direct write.
    QVERIFY2(report.contains("tst_utils: Deleting file result:0, new url (null), error "), report.constData());
    QVERIFY2(report.trimmed().endsWith(":"), report.constData());
}

void TestUtils::updateLibraryFileHashes_data()
{
    QTest::addColumn<QJsonArray>("checksums");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<HashMap>("map");
    QTest::addColumn<QString>("stored"); // a part of the file's stored hashesMap text

    // This is the map the test sets on the file first; the row with an empty list expects it
    // unchanged, and its stored text must still contain hash "0000".
    const HashMap before{{"0000", local(2020, 1, 1, 0, 0, 0)}};
    QTest::newRow("an empty list leaves the map") << QJsonArray() << false << before << "\"hash\":\"0000\"";
    QTest::newRow("one checksum") << QJsonArray{checksum("aa11", "2023-01-02 03:04:05")} << true
                                  << HashMap{{"aa11", local(2023, 1, 2, 3, 4, 5)}} << "\"2023-01-02T03:04:05\"";
    // The "+02:00" offset is cut off with everything after character 19, so the time is read as
    // 03:04:05 local and is not shifted.
    QTest::newRow("only the first 19 characters of a date count, as local time")
        << QJsonArray{checksum("bb22", "2023-01-02 03:04:05+02:00")} << true
        << HashMap{{"bb22", local(2023, 1, 2, 3, 4, 5)}} << "{\"hash\":\"bb22\",\"hashdate\":\"2023-01-02T03:04:05\"}";
    // "cc" appears twice; the map keeps one key per checksum, and the later date, 2023-07-07,
    // replaces 2021-05-05.
    QTest::newRow("the last of two equal checksums gives the date")
        << QJsonArray{checksum("cc", "2021-05-05 10:00:00"), checksum("dd", "2022-06-06 11:00:00"),
                      checksum("cc", "2023-07-07 12:00:00")}
        << true << HashMap{{"cc", local(2023, 7, 7, 12, 0, 0)}, {"dd", local(2022, 6, 6, 11, 0, 0)}}
        << "\"hash\":\"cc\",\"hashdate\":\"2023-07-07T12:00:00\"";
    // "yesterday" and a missing date both give an invalid QDateTime, which is expected to be
    // stored as an empty hashdate.
    QTest::newRow("a date that cannot be read still lists the checksum")
        << QJsonArray{checksum("ee", "yesterday"), QJsonObject{{"checksum", "ff"}}} << true
        << HashMap{{"ee", QDateTime()}, {"ff", QDateTime()}} << "{\"hash\":\"ee\",\"hashdate\":\"\"}";
    // An empty checksum and an entry with no checksum key are both dropped, yet the call still
    // reports a replacement because "gg" remains.
    QTest::newRow("an entry without checksum text is skipped")
        << QJsonArray{checksum("", "2023-01-02 03:04:05"), QJsonObject{{"checksum_date", "2023-01-02 03:04:05"}},
                      checksum("gg", "2023-01-02 03:04:05")}
        << true << HashMap{{"gg", local(2023, 1, 2, 3, 4, 5)}} << "{\"hash\":\"gg\"";
}

void TestUtils::updateLibraryFileHashes()
{
    QFETCH(QJsonArray, checksums);
    QFETCH(bool, replaced);
    QFETCH(HashMap, map);
    QFETCH(QString, stored);

    LibraryFile file(nullptr);
    file.setServerFileName("book.pdf");
    // The file is seeded with "0000" so that each row shows whether the map was kept or replaced.
    file.setCryptographicHashesMap({{"0000", local(2020, 1, 1, 0, 0, 0)}});

    QCOMPARE(Utils::updateLibraryFileHashes(checksums, &file), replaced);
    const HashMap actual = file.cryptographicHashesMap();
    // The key lists are compared in the map's sorted order. Dates are then compared by validity,
    // and by value only where a valid date is expected.
    QCOMPARE(actual.keys(), map.keys());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QCOMPARE(actual.value(it.key()).isValid(), it.value().isValid());
        if (it.value().isValid())
            QCOMPARE(actual.value(it.key()), it.value());
    }
    // The serialised text is printed on failure, so a mismatch in the stored form can be seen.
    QVERIFY2(file.hashesMap().contains(stored), qPrintable(file.hashesMap()));
}

void TestUtils::onlyAChangeOfChecksumsIsLogged()
{
    LibraryFile file(nullptr);
    file.setServerFileName("book.pdf");
    const QJsonArray listed{checksum("aa11", "2023-01-02 03:04:05")};
    const QString line = QStringLiteral("INFO:  File's checksums updated. File: book.pdf. Checksums:  ");
    MessageCapture log;
    // A file's first checksums, as the first refresh lists them for every file.
    QVERIFY(Utils::updateLibraryFileHashes(listed, &file));
    QCOMPARE(log.count(line), 0);
    // The same list again, as every refresh brings it: nothing to say.
    QVERIFY(Utils::updateLibraryFileHashes(listed, &file));
    QCOMPARE(log.count(line), 0);
    // Also when the file's checksums came from the cache as text.
    LibraryFile cached(nullptr);
    cached.setServerFileName("book.pdf");
    // This copy gets only the stored text from the first file, so the comparison must also work
    // when the checksums were read back from that text.
    cached.setHashesMap(file.hashesMap());
    QVERIFY(Utils::updateLibraryFileHashes(listed, &cached));
    QCOMPARE(log.count(line), 0);
    // A new date or a new checksum is a change.
    QVERIFY(Utils::updateLibraryFileHashes(QJsonArray{checksum("aa11", "2024-01-02 03:04:05")}, &file));
    QCOMPARE(log.count(line), 1);
    QVERIFY(Utils::updateLibraryFileHashes(QJsonArray{checksum("bb22", "2024-01-02 03:04:05")}, &cached));
    QCOMPARE(log.count(line), 2);
}

void TestUtils::nullFileIsNotUpdated()
{
    // A null file is refused with false, and no list is read for it.
    QVERIFY(!Utils::updateLibraryFileHashes(QJsonArray{checksum("aa", "2023-01-02 03:04:05")}, nullptr));
}

void TestUtils::validateCryptographicHash_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("local");
    QTest::addColumn<bool>("valid");

    // With no checksum listed, any local hash passes, even an empty one.
    QTest::newRow("no checksum listed passes anything") << QStringList() << "whatever" << true;
    QTest::newRow("no checksum listed passes an empty hash") << QStringList() << "" << true;
    QTest::newRow("the listed checksum") << QStringList{"abc123"} << "abc123" << true;
    QTest::newRow("an older listed checksum") << QStringList{"abc123", "def456"} << "def456" << true;
    QTest::newRow("another checksum") << QStringList{"abc123"} << "abc124" << false;
    // The comparison is expected to be exact, so a difference in letter case fails.
    QTest::newRow("letters in another case") << QStringList{"ABC123"} << "abc123" << false;
    QTest::newRow("no local hash") << QStringList{"abc123"} << "" << false;
}

void TestUtils::validateCryptographicHash()
{
    QFETCH(QStringList, listed);
    QFETCH(QString, local);
    QFETCH(bool, valid);

    LibraryFile file(nullptr);
    HashMap map;
    for (const QString& hash : listed)
        map.insert(hash, QDateTime::currentDateTime());
    file.setCryptographicHashesMap(map);
    file.setLocalFileHash(local);
    QCOMPARE(Utils::validateCryptographicHash(&file), valid);
    // A null file is never valid, whatever the row.
    QVERIFY(!Utils::validateCryptographicHash(nullptr));
}

QTEST_GUILESS_MAIN(TestUtils)
#include "tst_utils.moc"
