/*
 * Tests the Settings class with Qt Test. Before each test, init points QSettings' native
 * user-scope storage at a new temporary directory, so every test starts from an empty store that
 * no other test sees. store() writes raw keys the way an earlier run would have left them.
 * makeSettings() fixes the system locale that Settings sees and then builds a Settings, which
 * reads the store while it is being constructed. The tests then check the loaded values, the
 * clamping and normalising, which signals fire and in what order, and what happens when the
 * settings file is read-only (through ReadOnlyFile and WarningCapture) or when QML uses the type.
 */
#include "logger.h"
#include "readonlyfile.h"
#include "settings.h"
#include "warningcapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using StoredValues = QVariantMap;

// Qt Test runs each private slot below as a test. init and cleanup wrap every one of them, and
// each _data slot supplies the rows for the slot of the same name without that suffix.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void defaults();
    void locale_data();
    void locale();
    void roundTrip();
    void saveWritesTheKeys();
    void loadClampsDownloadLimit_data();
    void loadClampsDownloadLimit();
    void setterClampsDownloadLimit_data();
    void setterClampsDownloadLimit();
    void unknownUpdatePolicyIsAskEachTime();
    void checkUpdateOnStartIsForcedOn();
    void libraryDirectoryDropsTrailingSeparators_data();
    void libraryDirectoryDropsTrailingSeparators();
    void storedLibraryDirectoryThatIsNoFolderFallsBack_data();
    void storedLibraryDirectoryThatIsNoFolderFallsBack();
    void settersNotifyOnlyOnChange();
    void loggingSwitchOrder();
    void viewerPreference();
    void deleteConfirmationIsReadFromTheStore();
    void failedWriteIsLoggedAndToldOnce_data();
    void failedWriteIsLoggedAndToldOnce();
    void localeChangeIsLogged();
    void startLocaleIsTheLanguageOfThisRun();
    void qmlSeesTheEnumeration();

private:
    // Writes raw key/value pairs straight into the store, bypassing Settings, to stand for what an
    // earlier run saved.
    void store(const StoredValues& values);
    // The en_US default is what defaults() expects as the locale when nothing is stored.
    std::unique_ptr<Settings> makeSettings(const QString& systemLocale = QStringLiteral("en_US"));

    // Held by pointer so init can make a new directory for each test; resetting it deletes the
    // directory and any settings file written inside it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSettings::initTestCase()
{
    qRegisterMetaType<Settings::UpdateBookPolicy>(); // spied on with its argument
    // These names decide where a QSettings built without arguments keeps its file. The application
    // name is also the last part of the default library folder that defaults() expects.
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
}

void TestSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Must run before any QSettings or Settings is created in the test. Otherwise values would be
    // read from, and written to, the real user store.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir->path());
    // The logger switch is process-wide, and roundTrip and loggingSwitchOrder turn it off, so each
    // test starts again with logging on.
    Logger::setLoggingEnabled(true);
}

void TestSettings::cleanup()
{
    // Clears the locale override so it does not carry over into the next test.
    Settings::setSystemLocaleNameForTesting(QString());
    m_dir.reset();
}

void TestSettings::store(const StoredValues& values)
{
    QSettings settings;
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value());
    // Flushes to disk so the next Settings, and the raw file reads in
    // failedWriteIsLoggedAndToldOnce, see the values.
    settings.sync();
}

std::unique_ptr<Settings> TestSettings::makeSettings(const QString& systemLocale)
{
    // Set before construction, because the constructor reads the system locale while it loads.
    Settings::setSystemLocaleNameForTesting(systemLocale);
    return std::make_unique<Settings>();
}

void TestSettings::defaults()
{
    const auto settings = makeSettings();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The default folder is the Documents location with native separators, then one separator,
    // then the application name.
    QCOMPARE(settings->libraryDirectory(), QDir::toNativeSeparators(documents) + QDir::separator() + "Tamarindhall");
    QCOMPARE(settings->simultaneousDownloads(), 3);
    QCOMPARE(settings->checkUpdateOnStart(), true);
    QCOMPARE(settings->updateBookPolicy(), Settings::AskEachTime);
    QCOMPARE(settings->showThumbnails(), true);
    QCOMPARE(settings->loggingEnabled(), true);
    QCOMPARE(settings->deletePermanently(), true);
    QCOMPARE(settings->equalRowHeight(), false);
    QCOMPARE(settings->viewerPreferenceIsDefined(), false);
    QCOMPARE(settings->preferTheAppInternalViewer(), false);
    QCOMPARE(settings->showDeleteConfirmation(), true);
    QCOMPARE(settings->locale(), QStringLiteral("en_US"));
    // Loading writes nothing.
    QVERIFY(QSettings().allKeys().isEmpty());
}

// Rules traced by the rows: a stored locale is used only if a translation exists for it. Otherwise
// the system locale is used if supported, else en_US. Matching is by the whole name, so pt_BR
// falls back even though pt_PT is supported. Empty or meaningless stored text counts as no choice.
void TestSettings::locale_data()
{
    QTest::addColumn<QString>("systemLocale");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("expected");

    QTest::newRow("supported system locale") << "de_DE" << QVariant() << "de_DE";
    QTest::newRow("every supported one") << "pt_PT" << QVariant() << "pt_PT";
    QTest::newRow("unsupported system locale") << "ja_JP" << QVariant() << "en_US";
    QTest::newRow("same language, other country") << "pt_BR" << QVariant() << "en_US";
    QTest::newRow("C locale") << "C" << QVariant() << "en_US";
    QTest::newRow("stored choice wins") << "de_DE" << QVariant("fr_FR") << "fr_FR";
    // A stored language without a translation would show every text as its id.
    QTest::newRow("stored language not translated") << "de_DE" << QVariant("en_GB") << "de_DE";
    QTest::newRow("stored language not translated, unsupported system") << "ja_JP" << QVariant("en_GB") << "en_US";
    QTest::newRow("stored text that names no language") << "it_IT" << QVariant("no language") << "it_IT";
    QTest::newRow("stored empty text") << "ru_RU" << QVariant("") << "ru_RU";
}

void TestSettings::locale()
{
    QFETCH(QString, systemLocale);
    QFETCH(QVariant, stored);
    QFETCH(QString, expected);
    // An invalid QVariant in the row means nothing is stored at all, which is different from
    // storing an empty string.
    if (stored.isValid())
        store({{"applicationLocale", stored}});
    // ignoreMessage also fails the test if the line never appears, so the load must log exactly
    // this text, with the system locale and the chosen locale quoted.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("INFO: Loading setttings, system locale:\"%1\" app locale:\"%2\"")
                                                    .arg(systemLocale, expected)));
    QCOMPARE(makeSettings(systemLocale)->locale(), expected);
}

void TestSettings::roundTrip()
{
    {
        // The inner scope destroys this Settings before the second one reads, so the values can
        // only come through the store.
        const auto settings = makeSettings();
        settings->setLibraryDirectory(QStringLiteral("/srv/books"));
        settings->setSimultaneousDownloads(5);
        settings->setUpdateBookPolicy(Settings::ReplaceOldFiles);
        settings->setShowThumbnails(false);
        settings->setLoggingEnabled(false);
        settings->setDeletePermanently(false);
        settings->setEqualRowHeight(true);
        settings->setUseInternalViewer(true);
        settings->setLocale(QStringLiteral("it_IT"));
        // The setters alone write nothing; only save() puts these values into the store.
        settings->save();
    }
    const auto settings = makeSettings();
    QCOMPARE(settings->libraryDirectory(), QStringLiteral("/srv/books"));
    QCOMPARE(settings->simultaneousDownloads(), 5);
    QCOMPARE(settings->updateBookPolicy(), Settings::ReplaceOldFiles);
    QCOMPARE(settings->showThumbnails(), false);
    QCOMPARE(settings->loggingEnabled(), false);
    // Loading loggingEnabled=false also turns the process-wide logger off, not just the property.
    QCOMPARE(Logger::loggingEnabled(), false);
    QCOMPARE(settings->deletePermanently(), false);
    QCOMPARE(settings->equalRowHeight(), true);
    QCOMPARE(settings->viewerPreferenceIsDefined(), true);
    QCOMPARE(settings->preferTheAppInternalViewer(), true);
    QCOMPARE(settings->locale(), QStringLiteral("it_IT"));
}

// Even with all defaults, save() writes these ten keys. showDeleteConfirmation is absent because
// only its own setter writes it.
void TestSettings::saveWritesTheKeys()
{
    makeSettings()->save();
    QSettings stored;
    QStringList keys = stored.allKeys();
    keys.sort();
    QCOMPARE(keys, QStringList({"LibraryView/equalRowHeight", "applicationLocale", "checkUpdateOnStart",
                                "deletePermanently", "libraryDirectory", "loggingEnabled", "showThumbnails",
                                "simultaneousDownloads", "updateBookPolicy", "useInternalViewer"}));
    QCOMPARE(stored.value("simultaneousDownloads").toInt(), 3);
    // AskEachTime is stored as 0. A useInternalViewer of 0 means no viewer choice has been made
    // yet.
    QCOMPARE(stored.value("updateBookPolicy").toInt(), 0);
    QCOMPARE(stored.value("useInternalViewer").toUInt(), 0u);
}

// Loaded limits are clamped to 1..5. Text that converts to a number is used; text that does not,
// or empty text, gives the default 3.
void TestSettings::loadClampsDownloadLimit_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("expected");

    QTest::newRow("zero") << QVariant(0) << 1;
    QTest::newRow("negative") << QVariant(-2) << 1;
    QTest::newRow("too many") << QVariant(9) << 5;
    QTest::newRow("in range") << QVariant(4) << 4;
    QTest::newRow("number as text") << QVariant("2") << 2;
    QTest::newRow("not a number") << QVariant("many") << 3;
    QTest::newRow("empty") << QVariant("") << 3;
}

void TestSettings::loadClampsDownloadLimit()
{
    QFETCH(QVariant, stored);
    QFETCH(int, expected);
    store({{"simultaneousDownloads", stored}});
    QCOMPARE(makeSettings()->simultaneousDownloads(), expected);
}

void TestSettings::setterClampsDownloadLimit_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QStringList>("notifications");

    QTest::newRow("zero") << 0 << 1 << QStringList{"changed 1"};
    QTest::newRow("negative") << -3 << 1 << QStringList{"changed 1"};
    QTest::newRow("too many") << 9 << 5 << QStringList{"raised 5", "changed 5"};
    QTest::newRow("raised") << 4 << 4 << QStringList{"raised 4", "changed 4"};
    QTest::newRow("lowered") << 2 << 2 << QStringList{"changed 2"};
    QTest::newRow("unchanged") << 3 << 3 << QStringList();
}

// A raised limit asks for queued downloads before it announces the new value.
void TestSettings::setterClampsDownloadLimit()
{
    // The rows start from the default 3: 9 clamps to 5 and counts as a raise, while 0 or -3 clamp
    // to 1 and only change. Setting 3 again emits nothing.
    QFETCH(int, value);
    QFETCH(int, expected);
    QFETCH(QStringList, notifications);
    const auto settings = makeSettings();
    QStringList seen;
    // Both handlers append to one list, so the order of the two signals is recorded. The
    // connections are direct (same thread), so the list is complete when the setter returns.
    connect(settings.get(), &Settings::simultaneousDownloadsRaised, this,
            [&seen](int limit) { seen.append("raised " + QString::number(limit)); });
    connect(settings.get(), &Settings::simultaneousDownloadsChanged, this,
            [&seen](int limit) { seen.append("changed " + QString::number(limit)); });
    settings->setSimultaneousDownloads(value);
    QCOMPARE(settings->simultaneousDownloads(), expected);
    QCOMPARE(seen, notifications);
}

void TestSettings::unknownUpdatePolicyIsAskEachTime()
{
    // 7 matches no policy and loads as AskEachTime, while 1 loads as RenameOldFiles.
    store({{"updateBookPolicy", 7}});
    QCOMPARE(makeSettings()->updateBookPolicy(), Settings::AskEachTime);
    store({{"updateBookPolicy", 1}});
    QCOMPARE(makeSettings()->updateBookPolicy(), Settings::RenameOldFiles);
}

void TestSettings::checkUpdateOnStartIsForcedOn()
{
    // A stored false is overridden at load, but the store keeps false until save() writes the
    // forced true.
    store({{"checkUpdateOnStart", false}});
    const auto settings = makeSettings();
    QCOMPARE(settings->checkUpdateOnStart(), true);
    QCOMPARE(QSettings().value("checkUpdateOnStart").toBool(), false); // nothing saved implicitly
    settings->save();
    QCOMPARE(QSettings().value("checkUpdateOnStart").toBool(), true);
}

// Trailing '/' and '\\' are both stripped, in any mix, but a root of only separators keeps a
// single '/'.
void TestSettings::libraryDirectoryDropsTrailingSeparators_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one slash") << "/a/b/" << "/a/b";
    QTest::newRow("several slashes") << "/a/b//" << "/a/b";
    QTest::newRow("backslashes") << "C:\\books\\\\" << "C:\\books";
    QTest::newRow("mixed") << "/a/b\\/" << "/a/b";
    QTest::newRow("root") << "/" << "/";
    QTest::newRow("root with more separators") << "///" << "/";
    QTest::newRow("none") << "/a/b" << "/a/b";
}

void TestSettings::libraryDirectoryDropsTrailingSeparators()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    const auto settings = makeSettings();
    QSignalSpy spy(settings.get(), &Settings::libraryDirectoryChanged);
    settings->setLibraryDirectory(value);
    QCOMPARE(settings->libraryDirectory(), expected);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), expected);
    // Neither the same value nor the same value with a trailing slash emits again, because the
    // comparison happens after normalising.
    settings->setLibraryDirectory(expected);
    settings->setLibraryDirectory(expected + "/");
    QCOMPARE(spy.count(), 1);
}

// Absolute paths are kept even with spaces and non-ASCII text. Relative, home-shorthand, empty and
// resource paths fall back, and so does any path with a control, line or paragraph separator, or
// text-direction character.
void TestSettings::storedLibraryDirectoryThatIsNoFolderFallsBack_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("kept");

    QTest::newRow("absolute") << "/srv/books" << true;
    QTest::newRow("absolute with blanks and other scripts")
        << QString::fromUtf8("/srv/B\xC3\xBC" "cher und \xD0\x9A\xD0\xBE\xD1\x82") + QChar(0x200c) << true;
    QTest::newRow("relative") << "relative/dir" << false;
    QTest::newRow("relative with control characters") << "relative/dir\n\twith\x1b" << false;
    QTest::newRow("home shorthand") << "~/Books" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("resource path") << ":/books" << false;
    QTest::newRow("absolute with a line break") << "/srv/bo\nks" << false;
    QTest::newRow("absolute with an escape") << "/srv/\x1b[31mbooks" << false;
    QTest::newRow("absolute with NUL") << QString("/srv/a") + QChar(0) + "b" << false;
    QTest::newRow("absolute with a C1 control") << QString("/srv/a") + QChar(0x9b) + "b" << false;
    QTest::newRow("absolute with a line separator") << QString("/srv/a") + QChar(0x2028) + "b" << false;
    QTest::newRow("absolute with a paragraph separator") << QString("/srv/a") + QChar(0x2029) + "b" << false;
    QTest::newRow("absolute with a direction override") << QString("/srv/a") + QChar(0x202e) + "b" << false;
    QTest::newRow("absolute with a direction isolate") << QString("/srv/a") + QChar(0x2066) + "b" << false;
}

void TestSettings::storedLibraryDirectoryThatIsNoFolderFallsBack()
{
    QFETCH(QString, stored);
    QFETCH(bool, kept);

    store({{"libraryDirectory", stored}});
    const QString defaultFolder = QDir::toNativeSeparators(QStandardPaths::writableLocation(
                                      QStandardPaths::DocumentsLocation))
                                  + QDir::separator() + "Tamarindhall";
    QString warning;
    // Built with QDebug so that quoting and escaping of the stored path match what Settings itself
    // logs.
    QDebug(&warning).nospace() << "WARNING: Settings: The library folder " << stored
                               << " is not an absolute path or holds control characters; the default is used: "
                               << defaultFolder;
    // Any other warning or error line fails the test too.
    const WarningCapture capture(WarningCapture::WarningAndErrorLinesToo);
    const auto settings = makeSettings();
    QCOMPARE(settings->libraryDirectory(), kept ? stored : defaultFolder);
    // The line comes once the event loop runs, when the program's log takes lines.
    QCOMPARE(WarningCapture::take(), QStringList());
    // Delivers the queued log line, which only then reaches the capture.
    QCoreApplication::processEvents();
    QCOMPARE(WarningCapture::take(), kept ? QStringList() : QStringList{warning});

    // Nothing is written until the settings are saved, then the folder used.
    QCOMPARE(QSettings().value("libraryDirectory").toString(), stored);
    settings->save();
    // After save(), the store holds the folder actually in use: the default when the stored one
    // was rejected.
    QCOMPARE(QSettings().value("libraryDirectory").toString(), settings->libraryDirectory());
}

void TestSettings::settersNotifyOnlyOnChange()
{
    const auto settings = makeSettings();
    QSignalSpy policy(settings.get(), &Settings::updateBookPolicyChanged);
    QSignalSpy thumbnails(settings.get(), &Settings::showThumbnailsChanged);
    QSignalSpy permanently(settings.get(), &Settings::deletePermanentlyChanged);
    QSignalSpy rowHeight(settings.get(), &Settings::equalRowHeightChanged);
    QSignalSpy logging(settings.get(), &Settings::loggingEnabledChanged);
    QSignalSpy checkUpdate(settings.get(), &Settings::checkUpdateOnStartChanged);
    QSignalSpy locale(settings.get(), &Settings::localeChanged);

    // Each value differs from the default, so the first round changes everything and the second
    // round repeats the same values. Each spy must therefore count exactly one signal.
    for (int round = 0; round < 2; ++round) {
        settings->setUpdateBookPolicy(Settings::RenameOldFiles);
        settings->setShowThumbnails(false);
        settings->setDeletePermanently(false);
        settings->setEqualRowHeight(true);
        settings->setLoggingEnabled(false);
        settings->setCheckUpdateOnStart(false);
        settings->setLocale(QStringLiteral("es_ES"));
    }
    for (const QSignalSpy* spy : {&policy, &thumbnails, &permanently, &rowHeight, &logging, &checkUpdate, &locale})
        QCOMPARE(spy->count(), 1);
}

void TestSettings::loggingSwitchOrder()
{
    const auto settings = makeSettings();
    QVector<QPair<bool, bool>> seen; // (signal value, logger switch while emitting)
    connect(settings.get(), &Settings::loggingEnabledChanged, this,
            [&](bool enabled) { seen.append({enabled, Logger::loggingEnabled()}); });
    // Disabling emits while the logger is still on and switches it off afterwards. Enabling
    // switches the logger on before emitting.
    settings->setLoggingEnabled(false);
    QCOMPARE(Logger::loggingEnabled(), false);
    settings->setLoggingEnabled(true);
    QCOMPARE(Logger::loggingEnabled(), true);
    // Both reactions run while the log is still (or already) open.
    QCOMPARE(seen, (QVector<QPair<bool, bool>>{{false, true}, {true, true}}));
}

void TestSettings::viewerPreference()
{
    const auto settings = makeSettings();
    QSignalSpy spy(settings.get(), &Settings::useInternalViewerChanged);
    settings->setUseInternalViewer(false);
    // Writes only this key, not the whole set, as the key list below checks.
    settings->saveUseInternalViewer();
    // The stored encoding is 0 for no choice, 1 for the internal viewer and 2 for another viewer.
    QCOMPARE(QSettings().value("useInternalViewer").toUInt(), 2u);
    QCOMPARE(QSettings().allKeys(), QStringList{"useInternalViewer"});
    QVERIFY(settings->viewerPreferenceIsDefined());
    QVERIFY(!settings->preferTheAppInternalViewer());

    settings->setUseInternalViewer(true);
    settings->setUseInternalViewer(true);
    settings->saveUseInternalViewer();
    QCOMPARE(QSettings().value("useInternalViewer").toUInt(), 1u);
    QVERIFY(settings->preferTheAppInternalViewer());
    // Three signals for three calls: this setter emits on every call, including the repeated true.
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QCOMPARE(spy.at(2).at(0).toBool(), true);
}

void TestSettings::deleteConfirmationIsReadFromTheStore()
{
    const auto settings = makeSettings();
    QSignalSpy spy(settings.get(), &Settings::showDeleteConfirmationChanged);
    QCOMPARE(settings->showDeleteConfirmation(), true);

    // Written behind the Settings object's back, yet seen at once, so the getter reads the store
    // on each call rather than caching.
    store({{"showDeleteConfirmation", false}});
    QCOMPARE(settings->showDeleteConfirmation(), false);

    // The setter writes to the store immediately, with no save() needed.
    settings->setShowDeleteConfirmation(true);
    QCOMPARE(QSettings().value("showDeleteConfirmation").toBool(), true);
    settings->setShowDeleteConfirmation(true);
    QCOMPARE(spy.count(), 2); // always notifies
}

void TestSettings::failedWriteIsLoggedAndToldOnce_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    // Each row names a method that writes the settings file, the key it writes, and that key's
    // text in the file before and after.
    QTest::newRow("save") << "save" << "simultaneousDownloads" << "2" << "4";
    QTest::newRow("viewer choice") << "saveUseInternalViewer" << "useInternalViewer" << "1" << "2";
    QTest::newRow("delete confirmation") << "setShowDeleteConfirmation" << "showDeleteConfirmation" << "true"
                                         << "false";
}

// A settings file that cannot be written keeps what it held. Each failed
// write is logged; the user is told once, and again only after a write
// that worked.
void TestSettings::failedWriteIsLoggedAndToldOnce()
{
    QFETCH(QString, writer);
    QFETCH(QString, key);
    QFETCH(QString, before);
    QFETCH(QString, after);

    // Seeds the three keys with values the pending changes below will replace: 2 becomes 4, 1
    // becomes 2, true becomes false.
    store({{"simultaneousDownloads", 2}, {"useInternalViewer", 1u}, {"showDeleteConfirmation", true}});
    const QString path = QSettings().fileName();
    const auto fileContent = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray stored = fileContent();
    QVERIFY(stored.contains((key + "=" + before).toUtf8()));

    const auto settings = makeSettings();
    // These changes stay only in memory until a writer runs.
    settings->setSimultaneousDownloads(4);
    settings->setUseInternalViewer(false);
    const auto write = [&] {
        if (writer == "save")
            settings->save();
        else if (writer == "saveUseInternalViewer")
            settings->saveUseInternalViewer();
        else
            settings->setShowDeleteConfirmation(false);
    };
    QSignalSpy told(settings.get(), &Settings::saveFailed);
    const WarningCapture capture(WarningCapture::WarningAndErrorLinesToo);
    const QString line = "ERROR: Settings: Cannot write the settings file " + path
                         + " (it cannot be written); the changes hold until the program ends";
    {
        // Making the file read-only can fail here, for example without enough rights; the file is
        // writable again when this object goes out of scope.
        const ReadOnlyFile readOnly(path);
        if (!readOnly.isReadOnly())
            QSKIP("The settings file cannot be made read-only here");
        // Two failed writes give two error lines but only one saveFailed signal.
        write();
        write();
        QCOMPARE(WarningCapture::take(), (QStringList{line, line}));
        QCOMPARE(told.count(), 1);
        // The failed writes must leave the file byte-for-byte as it was.
        QCOMPARE(fileContent(), stored);
    }

    // Writable again: the write goes through, silently.
    write();
    QCOMPARE(WarningCapture::take(), QStringList());
    QCOMPARE(told.count(), 1);
    QVERIFY(fileContent().contains((key + "=" + after).toUtf8()));

    // A failure after a write that worked is told again.
    const QByteArray written = fileContent();
    const ReadOnlyFile readOnly(path);
    QVERIFY(readOnly.isReadOnly());
    // The first failure after a successful write is logged and signalled again.
    write();
    QCOMPARE(WarningCapture::take(), QStringList{line});
    QCOMPARE(told.count(), 2);
    QCOMPARE(fileContent(), written);
}

void TestSettings::localeChangeIsLogged()
{
    const auto settings = makeSettings();
    // Changing the locale logs this line, with the new locale quoted.
    QTest::ignoreMessage(QtDebugMsg, "INFO: Settings::localeChanged\"ru_RU\"");
    settings->setLocale(QStringLiteral("ru_RU"));
    QCOMPARE(QSettings().contains("applicationLocale"), false); // applies at the next save
}

// startLocale is fixed when the Settings is constructed, from the stored choice (fr_FR), not from
// the system locale.
void TestSettings::startLocaleIsTheLanguageOfThisRun()
{
    store({{"applicationLocale", "fr_FR"}});
    const auto settings = makeSettings(QStringLiteral("de_DE"));
    QCOMPARE(settings->startLocale(), QStringLiteral("fr_FR"));

    // Neither a new choice nor reading the store again changes the language
    // this run shows.
    settings->setLocale(QStringLiteral("ru_RU"));
    settings->save();
    // Re-reading the store updates locale but leaves startLocale alone. Only a new Settings picks
    // up the saved ru_RU.
    settings->load();
    QCOMPARE(settings->locale(), QStringLiteral("ru_RU"));
    QCOMPARE(settings->startLocale(), QStringLiteral("fr_FR"));
    QCOMPARE(makeSettings(QStringLiteral("de_DE"))->startLocale(), QStringLiteral("ru_RU"));
}

void TestSettings::qmlSeesTheEnumeration()
{
    // Registers the type for QML under the module SettingsData 1.0, as an uncreatable type whose
    // enumeration can still be read.
    Settings::declareQML();
    const auto settings = makeSettings();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\nimport SettingsData 1.0\n"
                      "QtObject { property int policy: Settings.ReplaceOldFiles }",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    // ReplaceOldFiles has the value 2 as seen from QML.
    QCOMPARE(object->property("policy").toInt(), 2);

    // Creating an instance in QML must fail, because the type is registered as uncreatable.
    component.setData("import QtQml 2.15\nimport SettingsData 1.0\nSettings {}", QUrl());
    QVERIFY(component.isError());
    QVERIFY(component.errorString().contains("Cannot create uncreatable"));
}

int main(int argc, char** argv)
{
    // While the process has one thread: a read-only file binds the
    // superuser only through a mount of the process's own.
    ReadOnlyFile::prepareProcess();
    // The application object gives processEvents an event loop and holds the organization and
    // application names that QSettings uses.
    QCoreApplication app(argc, argv);
    TestSettings test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settings.moc"
