// The sample library: deterministic, shaped as the store sends it, and with
// contents whose size and MD5 are the ones it lists.

#include "samplecontent.h"
#include "samplelibrary.h"

#include <QCryptographicHash>
#include <QImage>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TstSampleLibrary : public QObject
{
    Q_OBJECT

private slots:
    void sameOptionsGiveTheSameLibrary();
    void productsDoNotDependOnTheLibrarySize();
    void listingHasTheStoreTypes();
    void namesCoverTheAwkwardCases();
    void selectionKeepsTheAskedMembers_data();
    void selectionKeepsTheAskedMembers();
    void contentsMatchTheirListing();
    void pdfFilesOpenWithTheirText();
    void publisherUpdateChangesDateContentAndChecksum();
    void leadingFileSizes();
    void largeLibraryWithDescribedChecksums();
    void coversAreImages();
};

namespace
{

SampleLibrary::Options small(int products, quint64 seed = 1)
{
    SampleLibrary::Options options;
    options.productCount = products;
    options.seed = seed;
    options.largeFiles = false;
    return options;
}

QByteArray listing(const SampleLibrary& library)
{
    QJsonArray products;
    for (int i = 0; i < library.productCount(); ++i)
        products.append(library.productJson(i, QStringLiteral("http://127.0.0.1:1")));
    return QJsonDocument(products).toJson(QJsonDocument::Compact);
}

} // namespace

void TstSampleLibrary::sameOptionsGiveTheSameLibrary()
{
    const SampleLibrary first(small(12));
    const SampleLibrary second(small(12));
    QCOMPARE(listing(first), listing(second));
    const SampleLibrary other(small(12, 2));
    QVERIFY(listing(first) != listing(other));
}

void TstSampleLibrary::productsDoNotDependOnTheLibrarySize()
{
    SampleLibrary::Options few = small(8);
    few.exactChecksums = false;
    SampleLibrary::Options many = few;
    many.productCount = 300;
    const SampleLibrary a(few);
    const SampleLibrary b(many);
    for (int i = 0; i < a.productCount(); ++i)
        QCOMPARE(a.productJson(i, QString()), b.productJson(i, QString()));
}

void TstSampleLibrary::listingHasTheStoreTypes()
{
    const SampleLibrary library(small(10));
    const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QRegularExpression md5(QStringLiteral("^[0-9a-f]{32}$"));
    const QRegularExpression date(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    QSet<QString> ids;
    for (int i = 0; i < library.productCount(); ++i) {
        const QJsonObject product = library.productJson(i, QStringLiteral("http://127.0.0.1:1"));
        QVERIFY(product.value("products_id").isString());
        QVERIFY(digits.match(product.value("products_id").toString()).hasMatch());
        ids.insert(product.value("products_id").toString());
        QCOMPARE(product.value("is_archived").toString(), QStringLiteral("0"));
        QVERIFY(date.match(product.value("date_purchased").toString()).hasMatch());
        QVERIFY(product.value("cover_url_fullsize").toString().startsWith("http://127.0.0.1:1/images/"));
        QVERIFY(product.value("products_thumbnail100").toString().startsWith("http://127.0.0.1:1/images/"));
        const QJsonArray files = product.value("files").toArray();
        QVERIFY(files.size() >= 1 && files.size() <= 5);
        QSet<QString> names;
        QSet<double> bundles;
        for (const QJsonValue& value : files) {
            const QJsonObject file = value.toObject();
            QVERIFY(file.value("raw_filesize_bytes").isDouble());
            QVERIFY(file.value("raw_filesize_bytes").toDouble() > 0);
            QVERIFY(file.value("bundle_id").isDouble());
            const QDateTime modified = QDateTime::fromString(file.value("last_modified").toString().left(19),
                                                             QStringLiteral("yyyy-MM-ddThh:mm:ss"));
            QVERIFY(modified.isValid());
            const QJsonArray checksums = file.value("checksums").toArray();
            QCOMPARE(checksums.size(), 1);
            QVERIFY(md5.match(checksums.at(0).toObject().value("checksum").toString()).hasMatch());
            QVERIFY(date.match(checksums.at(0).toObject().value("checksum_date").toString()).hasMatch());
            names.insert(file.value("filename").toString());
            bundles.insert(file.value("bundle_id").toDouble());
        }
        QCOMPARE(names.size(), files.size());
        QCOMPARE(bundles.size(), files.size());
        const QJsonArray filters = product.value("filters").toArray();
        for (const QJsonValue& filter : filters) {
            QVERIFY(filter.toObject().value("parent_id").isString());
            QVERIFY(filter.toObject().value("filters_id").isString());
        }
        // The rule system (parent 30) is never the first filter.
        QCOMPARE(filters.at(0).toObject().value("parent_id").toString(), QStringLiteral("12"));
    }
    QCOMPARE(ids.size(), library.productCount());
}

void TstSampleLibrary::namesCoverTheAwkwardCases()
{
    const SampleLibrary library(small(40));
    QStringList titles;
    QStringList publishers;
    bool ruleSystemMissing = false;
    bool ruleSystemEntity = false;
    for (const SampleProduct& product : library.products()) {
        titles << product.title;
        publishers << product.publisher;
        ruleSystemMissing = ruleSystemMissing || product.ruleSystem.isEmpty();
        ruleSystemEntity = ruleSystemEntity || product.ruleSystem.contains('&');
    }
    const QString all = titles.join('\n') + publishers.join('\n');
    for (const char* entity : {"&amp;", "&#039;", "&#39;"})
        QVERIFY2(all.contains(QLatin1String(entity)), entity);
    QVERIFY(titles.contains(QStringLiteral("..")));
    QVERIFY(all.contains(QChar(0x00C9)));   // É
    QVERIFY(all.contains(QChar(0x0422)));   // Т
    QVERIFY(all.contains(QChar(0x5317)));   // 北
    for (const char* replaced : {"/", ":", "?", "*", "|", "\\", "\""})
        QVERIFY2(all.contains(QLatin1String(replaced)), replaced);
    QVERIFY(ruleSystemMissing);
    QVERIFY(ruleSystemEntity);
}

void TstSampleLibrary::selectionKeepsTheAskedMembers_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("embed");
    QTest::addColumn<QStringList>("productKeys");
    QTest::addColumn<QStringList>("fileKeys");
    QTest::addColumn<QStringList>("filterKeys");

    const QStringList allFileKeys{"bundle_id", "checksums", "filename", "last_modified", "raw_filesize_bytes"};
    const QStringList allFilterKeys{"filters_id", "filters_name", "parent_id"};
    QTest::newRow("client's library page")
        << "products_name,cover_url_fullsize,date_purchased,products_filesize,publishers_name,products_thumbnail100"
        << "files.filename,files.last_modified,files.checksums,files.raw_filesize_bytes,filters.filters_name,"
           "filters.filters_id,filters.parent_id"
        << QStringList{"cover_url_fullsize", "date_purchased", "files", "filters", "is_archived", "products_filesize",
                       "products_id", "products_name", "products_thumbnail100", "publishers_name"}
        << allFileKeys << allFilterKeys;
    QTest::newRow("nothing asked: everything") << "" << ""
        << QStringList{"cover_url_fullsize", "date_purchased", "files", "filters", "is_archived", "products_filesize",
                       "products_id", "products_name", "products_thumbnail100", "publishers_name"}
        << allFileKeys << allFilterKeys;
    QTest::newRow("names only") << "products_name" << "files.filename"
                                << QStringList{"files", "is_archived", "products_id", "products_name"}
                                << QStringList{"bundle_id", "filename"} << QStringList();
}

void TstSampleLibrary::selectionKeepsTheAskedMembers()
{
    QFETCH(QString, fields);
    QFETCH(QString, embed);
    QFETCH(QStringList, productKeys);
    QFETCH(QStringList, fileKeys);
    QFETCH(QStringList, filterKeys);
    const SampleLibrary library(small(4));
    const auto selection = SampleLibrary::Selection::fromQuery(fields, embed);
    for (int i = 0; i < library.productCount(); ++i) {
        const QJsonObject product = library.productJson(i, QString(), selection);
        QStringList expected = productKeys;
        if (filterKeys.isEmpty())
            expected.removeAll(QStringLiteral("filters"));
        QCOMPARE(product.keys(), expected);
        for (const QJsonValue& file : product.value("files").toArray())
            QCOMPARE(file.toObject().keys(), fileKeys);
        for (const QJsonValue& filter : product.value("filters").toArray())
            QCOMPARE(filter.toObject().keys(), filterKeys);
    }
}

void TstSampleLibrary::contentsMatchTheirListing()
{
    const SampleLibrary library(small(10));
    QSet<int> kinds;
    for (int p = 0; p < library.productCount(); ++p) {
        const SampleProduct& product = library.product(p);
        for (int f = 0; f < product.files.size(); ++f) {
            const SampleFile& file = product.files.at(f);
            kinds.insert(int(file.kind));
            const QByteArray content = SampleContent::bytes(product, file);
            QCOMPARE(qint64(content.size()), library.fileSize(p, f));
            QCOMPARE(qint64(content.size()), file.targetSize);
            QCOMPARE(QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex()),
                     library.checksum(p, f));
            switch (file.kind) {
            case SampleFile::Kind::Pdf:
                QVERIFY(content.startsWith("%PDF-"));
                QVERIFY(content.endsWith("%%EOF\n"));
                break;
            case SampleFile::Kind::Png:
                QVERIFY(!QImage::fromData(content, "PNG").isNull());
                break;
            case SampleFile::Kind::Epub:
            case SampleFile::Kind::Zip:
                QVERIFY(content.startsWith("PK"));
                break;
            }
        }
    }
    QVERIFY(kinds.size() >= 3);
}

void TstSampleLibrary::pdfFilesOpenWithTheirText()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdftotext.isEmpty() || pdfinfo.isEmpty())
        QSKIP("poppler-utils are not installed");
    const SampleLibrary library(small(2));
    const SampleProduct& product = library.product(1); // "L'Été des Ombres"
    const SampleFile& file = product.files.first();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile out(dir.filePath(QStringLiteral("sample.pdf")));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(SampleContent::bytes(product, file));
    out.close();

    QProcess info;
    info.start(pdfinfo, {out.fileName()});
    QVERIFY(info.waitForFinished(30000));
    QCOMPARE(info.exitCode(), 0);
    const QString details = QString::fromUtf8(info.readAllStandardOutput());
    QVERIFY(details.contains(QStringLiteral("Pages:           %1").arg(file.pageCount)));
    QVERIFY(details.contains(QString::fromUtf8("L'Été des Ombres")));

    QProcess text;
    text.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), out.fileName(), QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    QCOMPARE(text.exitCode(), 0);
    const QString body = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY(body.contains(QString::fromUtf8("L'Été des Ombres")));
    QVERIFY(body.contains(QStringLiteral("Chapter 1")));
    QVERIFY(body.contains(QStringLiteral("https://www.example.com/products/%1").arg(product.productId)));
}

void TstSampleLibrary::publisherUpdateChangesDateContentAndChecksum()
{
    SampleLibrary library(small(3));
    const SampleProduct before = library.product(2);
    const QString checksum = library.checksum(2, 0);
    library.publishUpdate(2, 0);
    const SampleFile& updated = library.product(2).files.first();
    QVERIFY(updated.lastModified > before.files.first().lastModified);
    QVERIFY(library.checksum(2, 0) != checksum);
    const QByteArray content = SampleContent::bytes(library.product(2), updated);
    QCOMPARE(QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex()),
             library.checksum(2, 0));
    const QJsonObject file = library.fileJson(2, 0, SampleLibrary::Selection());
    QCOMPARE(file.value("last_modified").toString(), SampleLibrary::storeDateTime(updated.lastModified));
    QCOMPARE(file.value("checksums").toArray().at(0).toObject().value("checksum_date").toString(),
             SampleLibrary::storeDate(updated.lastModified));
}

void TstSampleLibrary::leadingFileSizes()
{
    SampleLibrary::Options options = small(4);
    options.leadingFileSizes = {100000, 3 * 1024 * 1024};
    const SampleLibrary library(options);
    const SampleLibrary plain(small(4));
    QCOMPARE(library.fileSize(0, 0), qint64(100000));
    QCOMPARE(library.fileSize(1, 0), qint64(3 * 1024 * 1024));
    QCOMPARE(library.fileSize(2, 0), plain.fileSize(2, 0));
    QCOMPARE(library.product(0).title, plain.product(0).title);

    // Small sizes too, whatever page count the product would have drawn.
    SampleLibrary::Options manySmall = small(200);
    manySmall.leadingFileSizes = QVector<qint64>(200, 16 * 1024);
    const SampleLibrary smallFiles(manySmall);
    for (int i = 0; i < smallFiles.productCount(); ++i)
        QCOMPARE(smallFiles.fileSize(i, 0), qint64(16 * 1024));
}

void TstSampleLibrary::largeLibraryWithDescribedChecksums()
{
    SampleLibrary::Options options;
    options.productCount = 20000;
    options.exactChecksums = false;
    options.longTitles = true;
    const SampleLibrary library(options);
    QCOMPARE(library.productCount(), 20000);
    int files = 0;
    int longest = 0;
    for (int i = 0; i < library.productCount(); i += 97) {
        const QJsonObject product = library.productJson(i, QString());
        files += product.value("files").toArray().size();
        longest = std::max(longest, product.value("products_name").toString().size());
        QCOMPARE(library.indexOf(product.value("products_id").toString()), i);
    }
    QVERIFY(files > 200);
    QVERIFY(longest > 100);
}

void TstSampleLibrary::coversAreImages()
{
    const SampleLibrary library(small(2));
    const QImage cover = QImage::fromData(SampleContent::coverImage(library.product(0), false), "PNG");
    const QImage thumbnail = QImage::fromData(SampleContent::coverImage(library.product(0), true), "PNG");
    QCOMPARE(cover.size(), QSize(300, 450));
    QCOMPARE(thumbnail.size(), QSize(100, 150));
    QVERIFY(SampleContent::coverImage(library.product(0), false) != SampleContent::coverImage(library.product(1), false));
}

QTEST_GUILESS_MAIN(TstSampleLibrary)
#include "tst_samplelibrary.moc"
