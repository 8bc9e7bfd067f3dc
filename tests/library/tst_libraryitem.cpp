/*
 * Unit tests for LibraryItem. They cover the time window for the New badge, the two HTML entity
 * decoders, picking a rule system from a filters reply, and merging a title reply into the file
 * list, publisher and cover addresses. They also check the cover address filter on the reply,
 * cache read and cache write paths, a full fetch against a simulated store, date formatting,
 * queueing every file for download, and folder keys. Each test gets a fresh temporary directory,
 * an application context rooted in it and a new item from init. cleanup tears these down in
 * reverse order.
 */
#include "cachedocumentwriter.h"
#include "downloadtestbed.h"
#include "itemfilesmodel.h"
#include "libraryfile.h"
#include "htmlentities.h"
#include "libraryitem.h"
#include "signalwait.h"
#include "testapplicationcontext.h"
#include "teststore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Fixture whose three members are rebuilt for every test function, so no state carries from one
// row or test to the next.
class TestLibraryItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newBadgeWindow_data();
    void newBadgeWindow();
    void settingTheBadge();
    void entityDecoding_data();
    void entityDecoding();
    void shownNamesDecodeEveryEntity_data();
    void shownNamesDecodeEveryEntity();
    void ruleSystem_data();
    void ruleSystem();
    void titleInformation_data();
    void titleInformation();
    void coverAddresses_data();
    void coverAddresses();
    void titleInformationFromTheStore_data();
    void titleInformationFromTheStore();
    void formattedDates();
    void productActionsReachTheFiles();
    void folderKeysMatchWhereTheFoldersDo_data();
    void folderKeysMatchWhereTheFoldersDo();

private:
    // Root directory for the context; it must outlive m_context, which is built on its path.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Supplies the download manager the tests query. It is destroyed after the item and before the
    // directory.
    std::unique_ptr<TestApplicationContext> m_context;
    // Item under test; tests that need a second item make a local one instead.
    std::unique_ptr<LibraryItem> m_item;
};

void TestLibraryItem::initTestCase()
{
    // Done once for the whole run; formattedDates compares against English month names.
    QVERIFY(installEnglishTexts());
}

void TestLibraryItem::init()
{
    // The directory comes first because the context is constructed from its path.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_context = std::make_unique<TestApplicationContext>(m_dir->path());
    m_item = std::make_unique<LibraryItem>();
}

void TestLibraryItem::cleanup()
{
    // The item goes first, then pending deferred deletions are flushed, so objects queued with
    // deleteLater are destroyed before the context and directory they were created under.
    m_item.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_context.reset();
    m_dir.reset();
}

// The window is 86400 seconds: a stamp 86399 seconds old is still New, one exactly 86400 seconds
// old is not, a future stamp counts as New, and an item never stamped stays None.
void TestLibraryItem::newBadgeWindow_data()
{
    QTest::addColumn<bool>("stamped");
    QTest::addColumn<int>("secondsAgo");
    QTest::addColumn<LibraryItemBadge::Badge>("expected");

    QTest::newRow("just now") << true << 0 << LibraryItemBadge::New;
    QTest::newRow("86399 seconds ago") << true << 86399 << LibraryItemBadge::New;
    QTest::newRow("86400 seconds ago") << true << 86400 << LibraryItemBadge::None;
    QTest::newRow("in the future") << true << -3600 << LibraryItemBadge::New;
    QTest::newRow("never stamped") << false << 0 << LibraryItemBadge::None;
}

void TestLibraryItem::newBadgeWindow()
{
    QFETCH(bool, stamped);
    QFETCH(int, secondsAgo);
    QFETCH(LibraryItemBadge::Badge, expected);

    // Half a second of margin inside the window, so that the time the test
    // itself takes cannot push a stamp out of it.
    const int margin = expected == LibraryItemBadge::New && secondsAgo > 0 ? 500 : 0;
    // Worked example: for the 86399 row the stamp lands 86398.5 seconds in the past. For the 86400
    // row the margin is 0, and any time the test takes only moves the stamp further outside.
    if (stamped)
        m_item->setNewBadgeTime(QDateTime::currentDateTime().addSecs(-secondsAgo).addMSecs(margin));
    // The spy starts after stamping, so it counts only what updateTitleBadge emits. Rows expecting
    // None see no signal, so a fresh item is already not New and no change is reported.
    QSignalSpy badgeSpy(m_item.get(), &LibraryItem::itemBadgeUpdated);
    m_item->updateTitleBadge();
    QCOMPARE(m_item->titleBadge(), expected);
    QCOMPARE(badgeSpy.count(), expected == LibraryItemBadge::New ? 1 : 0);
    // A second recomputation with an unchanged result must not emit again.
    m_item->updateTitleBadge();
    QCOMPARE(badgeSpy.count(), expected == LibraryItemBadge::New ? 1 : 0);
}

// Setting New stamps the current time. Setting the same badge again is silent. Clearing to None
// emits but keeps the stamp, and an existing older stamp is not overwritten by a later New.
void TestLibraryItem::settingTheBadge()
{
    QSignalSpy badgeSpy(m_item.get(), &LibraryItem::itemBadgeUpdated);
    const QDateTime before = QDateTime::currentDateTime();
    m_item->setTitleBadge(LibraryItemBadge::New);
    const QDateTime stamp = m_item->newBadgeTime();
    // The stamp must fall between the times read just before and just after the call.
    QVERIFY(stamp >= before && stamp <= QDateTime::currentDateTime());
    QCOMPARE(badgeSpy.count(), 1);
    m_item->setTitleBadge(LibraryItemBadge::New);
    QCOMPARE(badgeSpy.count(), 1);
    m_item->setTitleBadge(LibraryItemBadge::None);
    QCOMPARE(badgeSpy.count(), 2);
    // None leaves the stamp alone, which is why the recomputation below can restore New.
    QCOMPARE(m_item->newBadgeTime(), stamp);
    // Within the window the next recomputation brings New back.
    m_item->updateTitleBadge();
    QCOMPARE(m_item->titleBadge(), LibraryItemBadge::New);
    // An older stamp is not replaced.
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    m_item->setNewBadgeTime(old);
    m_item->setTitleBadge(LibraryItemBadge::None);
    m_item->setTitleBadge(LibraryItemBadge::New);
    QCOMPARE(m_item->newBadgeTime(), old);
}

// decodeHtmlEntities knows only &amp; and the two apostrophe forms and makes a single pass. So
// "&amp;amp;" loses one level only, yet "&amp;#039;" ends as an apostrophe because &amp; is
// replaced before the apostrophe forms are. Names are matched case-sensitively.
void TestLibraryItem::entityDecoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("ampersand") << "Salt &amp; Iron" << "Salt & Iron";
    QTest::newRow("one pass per entity") << "&amp;amp;" << "&amp;";
    QTest::newRow("ampersand then apostrophe") << "&amp;#039;" << "'";
    QTest::newRow("short apostrophe") << "Dragon&#39;s" << "Dragon's";
    QTest::newRow("long apostrophe") << "Dragon&#039;s" << "Dragon's";
    QTest::newRow("other entities stay") << "a &lt; b &quot;" << "a &lt; b &quot;";
    QTest::newRow("case-sensitive") << "&AMP;" << "&AMP;";
}

void TestLibraryItem::entityDecoding()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(decodeHtmlEntities(text), expected);
}

// decodeAllHtmlEntities handles named entities, decimal and hex numbers with either x or X, and
// code points above U+FFFF. It decodes in one pass. It leaves text alone when the semicolon is
// missing, the name is unknown or the ampersand ends the string.
void TestLibraryItem::shownNamesDecodeEveryEntity_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("angle brackets") << QString::fromUtf8("Ein Fläschchen &lt;Gift&gt;")
                                    << QString::fromUtf8("Ein Fläschchen <Gift>");
    QTest::newRow("named letters") << "Caf&eacute; &Uuml;ber" << QString::fromUtf8("Café Über");
    QTest::newRow("quotes and dashes") << "&quot;A&quot; &ndash; &laquo;B&raquo;"
                                       << QString::fromUtf8("\"A\" \u2013 \u00abB\u00bb");
    QTest::newRow("decimal") << "&#60;b&#62;" << "<b>";
    QTest::newRow("hexadecimal") << "&#x3C;i&#X3e;" << "<i>";
    QTest::newRow("outside the basic plane") << "&#x1D11E;" << QString::fromUtf8("\xF0\x9D\x84\x9E");
    // Some named entities expand to two code points rather than one.
    QTest::newRow("two code points") << "&NotEqualTilde;" << QString::fromUtf8("≂̸");
    QTest::newRow("one pass") << "&amp;lt;" << "&lt;";
    QTest::newRow("no semicolon") << "AT&T &lt 5" << "AT&T &lt 5";
    QTest::newRow("unknown name") << "&madeup; &;" << "&madeup; &;";
    // &LT; and &Lt; are distinct entity names with distinct results, not case variants of &lt;.
    QTest::newRow("case matters") << "&LT;&Lt;" << QString::fromUtf8("<≪");
    // Zero, a value above U+10FFFF and a lone surrogate each become one replacement character.
    QTest::newRow("no character") << "&#0;&#x110000;&#xD800;" << QString::fromUtf8("���");
    // A number too large for any integer type still yields exactly one replacement character
    // instead of failing.
    QTest::newRow("huge number") << "&#99999999999999999999;" << QString::fromUtf8("�");
    QTest::newRow("trailing ampersand") << "A &" << "A &";
    QTest::newRow("plain") << "Salt and Iron" << "Salt and Iron";
}

void TestLibraryItem::shownNamesDecodeEveryEntity()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The full decoder is used by the shown* getters, while title() and publisher() return the raw
    // text given to the setters.
    QCOMPARE(decodeAllHtmlEntities(text), expected);
    // The names shown; the stored ones stay as they were given.
    m_item->setTitle(text);
    m_item->setPublisher(text);
    m_item->setRuleSystem(text);
    QCOMPARE(m_item->shownTitle(), expected);
    QCOMPARE(m_item->shownPublisher(), expected);
    QCOMPARE(m_item->shownRuleSystem(), expected);
    QCOMPARE(m_item->title(), text);
    QCOMPARE(m_item->publisher(), text);
}

// A filter matches only when parent_id is the string "30"; the first match wins. In the first row
// "12" is skipped, "A" is taken and "B" ignored. With no match or a failed reply, an empty value
// becomes "Other systems" and a non-empty one is kept.
void TestLibraryItem::ruleSystem_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QJsonArray>("filters");
    QTest::addColumn<QString>("expected");

    const auto filter = [](const QJsonValue& parent, const QString& name) {
        return QJsonObject{{"parent_id", parent}, {"filters_name", name}};
    };
    QTest::newRow("first of two matches") << "" << true << QJsonArray{filter("12", "Genre"), filter("30", "A"), filter("30", "B")}
                                          << "A";
    QTest::newRow("decoded") << "" << true << QJsonArray{filter("30", "Swords &amp; Sorcery")} << "Swords & Sorcery";
    // The number 30 is not the string "30", so this reply has no match and the empty value falls
    // back.
    QTest::newRow("numeric parent never matches") << "" << true << QJsonArray{filter(30, "A")} << "Other systems";
    QTest::newRow("no match keeps the old value") << "X" << true << QJsonArray{filter("31", "A")} << "X";
    QTest::newRow("failure fills an empty value") << "" << false << QJsonArray{filter("30", "A")} << "Other systems";
    QTest::newRow("failure keeps the old value") << "X" << false << QJsonArray{filter("30", "A")} << "X";
}

void TestLibraryItem::ruleSystem()
{
    QFETCH(QString, before);
    QFETCH(bool, success);
    QFETCH(QJsonArray, filters);
    QFETCH(QString, expected);

    m_item->setRuleSystem(before);
    QSignalSpy rulesSpy(m_item.get(), &LibraryItem::rulesInfoUpdated);
    m_item->onFiltersInfoReceived(success, QJsonObject{{"filters", filters}});
    QCOMPARE(m_item->ruleSystem(), expected);
    // rulesInfoUpdated fires exactly once in every row, including failures and replies with no
    // match.
    QCOMPARE(rulesSpy.count(), 1);
}

// A successful reply changes only the keys it contains. Files are replaced only when "files" is an
// array, and an empty array empties the list. The publisher name is entity-decoded. A failed reply
// changes nothing.
void TestLibraryItem::titleInformation_data()
{
    QTest::addColumn<bool>("success");
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("publisher");
    QTest::addColumn<QString>("cover");
    QTest::addColumn<QString>("thumb");

    const QString oldCover = "https://img.example.com/c.jpg";
    const QString oldThumb = "https://img.example.com/t.jpg";
    QTest::newRow("full reply")
        << true
        << QJsonObject{{"files", QJsonArray{QJsonObject{{"filename", "b.pdf"}}}},
                       {"publishers_name", "Salt &amp; Iron"},
                       {"cover_url_fullsize", "https://cdn.example.com/cover.jpg"},
                       {"products_thumbnail100", "http://cdn.example.com/thumb.jpg"}}
        << QStringList{"b.pdf"} << "Salt & Iron" << "https://cdn.example.com/cover.jpg"
        << "http://cdn.example.com/thumb.jpg";
    QTest::newRow("partial reply changes only what it holds")
        << true << QJsonObject{{"publishers_name", "New Pub"}} << QStringList{"a.pdf"} << "New Pub" << oldCover
        << oldThumb;
    QTest::newRow("files that are not a list are not merged")
        << true << QJsonObject{{"files", QJsonValue::Null}} << QStringList{"a.pdf"} << "Old Pub" << oldCover << oldThumb;
    QTest::newRow("empty file list is merged")
        << true << QJsonObject{{"files", QJsonArray{}}} << QStringList{} << "Old Pub" << oldCover << oldThumb;
    QTest::newRow("failure changes nothing")
        << false << QJsonObject{{"files", QJsonArray{}}, {"publishers_name", "X"}} << QStringList{"a.pdf"} << "Old Pub"
        << oldCover << oldThumb;
}

void TestLibraryItem::titleInformation()
{
    QFETCH(bool, success);
    QFETCH(QJsonObject, reply);
    QFETCH(QStringList, files);
    QFETCH(QString, publisher);
    QFETCH(QString, cover);
    QFETCH(QString, thumb);

    m_item->setPublisher("Old Pub");
    m_item->setCoverURL("https://img.example.com/c.jpg");
    m_item->setThumbURL("https://img.example.com/t.jpg");
    // One file a.pdf is seeded and marked Downloaded in the download manager, so rows that keep it
    // can check that its status survives the reply.
    m_item->filesModel()->deserializeFromWeb(QJsonArray{QJsonObject{{"filename", "a.pdf"}}});
    m_context->downloadManager()->addFileInState(m_item->filesModel()->libraryFile(0), LibraryFile::Downloaded);
    QSignalSpy filesSpy(m_item.get(), &LibraryItem::filesInfoUpdated);

    m_item->onTitleInfoReceived(success, reply);
    // filesInfoUpdated is emitted once whether or not the reply succeeded.
    QCOMPARE(filesSpy.count(), 1);
    QStringList names;
    for (int i = 0; i < m_item->filesModel()->count(); ++i)
        names.append(m_item->filesModel()->libraryFile(i)->serverFileName());
    QCOMPARE(names, files);
    // The status check only makes sense when the list still holds the seeded file.
    if (names == QStringList{"a.pdf"})
        QCOMPARE(m_item->filesModel()->libraryFile(0)->status(), LibraryFile::Downloaded);
    QCOMPARE(m_item->publisher(), publisher);
    QCOMPARE(m_item->coverURL(), cover);
    QCOMPARE(m_item->thumbURL(), thumb);
}

// Only http or https addresses with a host are kept, and the scheme is matched without regard to
// case. Everything else becomes empty. Kept addresses are not re-encoded: blanks, bars and
// non-ASCII text come back character for character.
void TestLibraryItem::coverAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("kept");

    QTest::newRow("https") << "https://cdn.example.com/a.jpg" << "https://cdn.example.com/a.jpg";
    QTest::newRow("http") << "HTTP://cdn.example.com/a.jpg" << "HTTP://cdn.example.com/a.jpg";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("local file") << "file:///etc/passwd" << "";
    QTest::newRow("data") << "data:image/png;base64,AAAA" << "";
    QTest::newRow("resource") << "qrc:/images/x.png" << "";
    QTest::newRow("no host") << "https:///x.jpg" << "";
    QTest::newRow("relative") << "images/x.jpg" << "";
    // Real covers hold blanks and "|": kept as the store gives them.
    QTest::newRow("blank") << "https://cdn.example.com/covers/Map of Ruins.jpg"
                           << "https://cdn.example.com/covers/Map of Ruins.jpg";
    QTest::newRow("bar") << "https://cdn.example.com/covers/Atlas|Deluxe.jpg?v=1|2"
                         << "https://cdn.example.com/covers/Atlas|Deluxe.jpg?v=1|2";
    QTest::newRow("beyond ASCII") << "https://cdn.example.com/covers/Straße–Ära ☂.jpg"
                                  << "https://cdn.example.com/covers/Straße–Ära ☂.jpg";
    QTest::newRow("no scheme") << "//cdn.example.com/x.jpg" << "";
    QTest::newRow("javascript") << "javascript:alert(1)" << "";
}

void TestLibraryItem::coverAddresses()
{
    QFETCH(QString, address);
    QFETCH(QString, kept);

    // A refused address is logged; a kept one is not.
    if (kept.isEmpty() && !address.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Cover address refused:")));
    // The same address is given as both cover and thumbnail, so each field's filter is checked.
    m_item->onTitleInfoReceived(true, QJsonObject{{"cover_url_fullsize", address}, {"products_thumbnail100", address}});
    QCOMPARE(m_item->coverURL(), kept);
    QCOMPARE(m_item->thumbURL(), kept);
    // The cache goes through the same check.
    LibraryItem cached;
    // Cache objects use the keys coverURL and thumbURL rather than the store's reply keys.
    cached.deserialize(QJsonObject{{"coverURL", address}, {"thumbURL", address}});
    QCOMPARE(cached.coverURL(), kept);
    QCOMPARE(cached.thumbURL(), kept);
    // And written back as kept.
    CacheDocumentWriter writer(CacheDocumentWriter::Encoding::IndentedText);
    cached.writeCacheObject(writer);
    // toString yields an empty string whether a refused address was written empty or left out, so
    // either form passes.
    const QJsonObject written = QJsonDocument::fromJson(writer.finish()).object();
    QCOMPARE(written.value("coverURL").toString(), kept);
    QCOMPARE(written.value("thumbURL").toString(), kept);
}

void TestLibraryItem::titleInformationFromTheStore_data()
{
    QTest::addColumn<bool>("known");
    QTest::newRow("listed product") << true;
    QTest::newRow("product the store does not know") << false;
}

void TestLibraryItem::titleInformationFromTheStore()
{
    QFETCH(bool, known);

    // A simulated store serving a small library of three products; the test fails early if it did
    // not start.
    TestStore store(TestStore::smallLibrary(3));
    QVERIFY(store.isRunning());
    QTemporaryDir dir;
    DownloadTestBed bed(store.simulator(), dir.path());
    // A second sample built from the same library description gives the expected data for product
    // 1.
    const SampleLibrary sample(TestStore::smallLibrary(3));
    const SampleProduct& listed = sample.product(1);

    LibraryItem item;
    // An id the store does not list exercises the unknown-product path.
    item.setProductId(known ? listed.productId : QString("999999999"));
    item.setPublisher("Old Pub");
    QSignalSpy filesSpy(&item, &LibraryItem::filesInfoUpdated);
    item.fetchFilesInformation();
    // Waits up to 10000 ms for the reply to be merged.
    QVERIFY(waitForSignals(filesSpy, 1, 10000));
    QCOMPARE(filesSpy.count(), 1);
    QCOMPARE(store->requests("/api/v1/products/").size(), 1);
    // Exactly one request is made, to the products path followed by the item's id.
    QCOMPARE(store->requests("/api/v1/products/").first().path, "/api/v1/products/" + item.productId());
    if (known) {
        QCOMPARE(item.filesModel()->count(), listed.files.size());
        for (int i = 0; i < listed.files.size(); ++i)
            QCOMPARE(item.filesModel()->libraryFile(i)->serverFileName(), listed.files.at(i).fileName);
        // The store publisher name goes through the narrow decoder, not the full one.
        QCOMPARE(item.publisher(), decodeHtmlEntities(listed.publisher));
        QVERIFY(item.coverURL().startsWith(store.baseUrl().toString()));
    } else {
        // An unknown product leaves the files empty and the old publisher in place.
        QCOMPARE(item.filesModel()->count(), 0);
        QCOMPARE(item.publisher(), QString("Old Pub"));
    }
}

void TestLibraryItem::formattedDates()
{
    // Both formatted dates are empty while no date is set, and stay empty for text that does not
    // parse.
    QCOMPARE(m_item->lastModifiedFormated(), QString());
    QCOMPARE(m_item->downloadedDateFormated(), QString());
    m_item->setDownloadedDate("not a date");
    QCOMPARE(m_item->downloadedDateFormated(), QString());
    m_item->setDownloadedDate("2024-03-05T10:11:12");
    // Month name in full, day padded to two digits, then the four-digit year.
    QCOMPARE(m_item->downloadedDateFormated(), QString("March 05, 2024"));

    m_item->filesModel()->deserializeFromWeb(QJsonArray{
        QJsonObject{{"filename", "a.pdf"}, {"last_modified", "2023-11-09T08:00:00"}},
        QJsonObject{{"filename", "b.pdf"}, {"last_modified", "2021-01-01T08:00:00"}},
    });
    // a.pdf is both the first file and the newest, and its date is the one formatted.
    QCOMPARE(m_item->lastModifiedFormated(), QString("November 09, 2023"));
}

void TestLibraryItem::productActionsReachTheFiles()
{
    m_item->filesModel()->deserializeFromWeb(QJsonArray{
        // 3000000000 + 5 = 3000000005, which is above the 32-bit int maximum of 2147483647, so the
        // logged total shows the sizes are summed without overflow.
        QJsonObject{{"filename", "a.pdf"}, {"raw_filesize_bytes", 3000000000.0}},
        QJsonObject{{"filename", "b.pdf"}, {"raw_filesize_bytes", 5}},
    });
    QTest::ignoreMessage(QtDebugMsg, "void LibraryItem::downloadAllFiles() const");
    QTest::ignoreMessage(QtDebugMsg, "Total size: 3000000005");
    m_item->downloadAllFiles();
    QCOMPARE(m_item->filesModel()->libraryFile(0)->status(), LibraryFile::Queued);
    QCOMPARE(m_item->filesModel()->libraryFile(1)->status(), LibraryFile::Queued);
    // Both files are queued, and the download manager counts two remaining downloads.
    QCOMPARE(m_context->downloadManager()->downloadsRemain(), 2);
    QTest::ignoreMessage(QtDebugMsg, "void LibraryItem::updateAllFiles() const");
    // updateAllFiles is checked here only for its log message.
    m_item->updateAllFiles();
}

// Two items' folder keys are equal exactly when their sanitized "publisher/title folder" texts
// match after case folding. Moving a word across the slash changes the key. Case folding covers
// non-Latin letters, where final ς and Σ fold alike.
void TestLibraryItem::folderKeysMatchWhereTheFoldersDo_data()
{
    QTest::addColumn<QString>("publisher");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("otherPublisher");
    QTest::addColumn<QString>("otherTitle");
    QTest::addColumn<bool>("same");

    QTest::newRow("same names") << "Halloway & Sons" << "Atlas" << "Halloway & Sons" << "Atlas" << true;
    QTest::newRow("letter case") << "Halloway & Sons" << "Atlas of Ruins" << "HALLOWAY & sons" << "atlas OF ruins"
                                 << true;
    QTest::newRow("case folding beyond Latin") << "Éditions" << "Σίσυφος" << "ÉDITIONS" << "ΣΊΣΥΦΟΣ" << true;
    QTest::newRow("other title") << "Halloway" << "Atlas" << "Halloway" << "Atlas 2" << false;
    QTest::newRow("other publisher") << "Halloway" << "Atlas" << "Hallowell" << "Atlas" << false;
    QTest::newRow("the slash moved") << "Halloway" << "Sons Atlas" << "Halloway Sons" << "Atlas" << false;
    // An empty publisher is the same on both sides, so only the title's case differs.
    QTest::newRow("no publisher") << "" << "Atlas" << "" << "atlas" << true;
}

void TestLibraryItem::folderKeysMatchWhereTheFoldersDo()
{
    QFETCH(QString, publisher);
    QFETCH(QString, title);
    QFETCH(QString, otherPublisher);
    QFETCH(QString, otherTitle);
    QFETCH(bool, same);

    LibraryItem other;
    m_item->setPublisher(publisher);
    m_item->setTitle(title);
    other.setPublisher(otherPublisher);
    other.setTitle(otherTitle);
    // The keys match exactly where the case-folded folder texts do.
    const QString folder = LibraryFile::sanitizeFileNamePart(publisher) + '/' + m_item->titleFolderName();
    const QString otherFolder = LibraryFile::sanitizeFileNamePart(otherPublisher) + '/' + other.titleFolderName();
    QCOMPARE(folder.toCaseFolded() == otherFolder.toCaseFolded(), same);
    QCOMPARE(m_item->folderKey() == other.folderKey(), same);
    QCOMPARE(m_item->folderKey(), FolderKey::of(folder));
    // The other item's folder is upper-cased first, and its key still comes out the same, so
    // FolderKey::of ignores letter case.
    QCOMPARE(other.folderKey(), FolderKey::of(otherFolder.toUpper()));
}

// Runs the tests with a QCoreApplication and no GUI. The moc include is needed because the test
// class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestLibraryItem)
#include "tst_libraryitem.moc"
