/*
 * Checks CacheDocument's reading of Qt's binary JSON format against Qt's own deprecated reader.
 * Each sample document is written twice, once by Qt's toBinaryData and once by
 * CacheDocumentWriter, and each result must read back as an array equal both to what Qt reads and
 * to the source; fromJson must round-trip it too. Damaged content, cut short, wrongly tagged or
 * with sizes pointing outside the data, must be refused by both readers. Random byte damage to a
 * sample library must either be refused or read exactly as Qt reads it, and some of it must be
 * refused.
 */
#include "cachedocument.h"
#include "cachedocumentwriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

#include <limits>

namespace {

// The push and pop silence the deprecation warning for this call only.
QByteArray qtBinary(const QJsonArray& document)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return QJsonDocument(document).toBinaryData();
    QT_WARNING_POP
}

// Validate makes Qt check the data first; refused input gives a null document, which the damage
// tests rely on.
QJsonDocument qtRead(const QByteArray& data)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return QJsonDocument::fromBinaryData(data, QJsonDocument::Validate);
    QT_WARNING_POP
}

QByteArray ourBinary(const QJsonArray& document)
{
    CacheDocumentWriter writer(CacheDocumentWriter::Encoding::BinaryJson);
    writer.value(document);
    return writer.finish();
}

// The whole document as JSON again, for comparing with what Qt reads.
QJsonArray asJson(const CacheDocument& document)
{
    // Any root but an array yields an empty array, which compares unequal to every non-empty
    // expected document.
    if (!document.isArray())
        return QJsonArray();
    QJsonArray array;
    for (int i = 0; i < document.count(0); ++i)
        array.append(document.toJson(document.at(0, i)));
    return array;
}

// 40 products, product i having i % 4 files, so 0 to 3 each and 60 in all. File sizes of 3 << 33
// (25769803776) plus f need more than 32 bits. Titles, file names and a hash map held as JSON in a
// string bring in non-ASCII text and escaped quotes.
QJsonArray library()
{
    QJsonArray products;
    for (int i = 0; i < 40; ++i) {
        QJsonArray files;
        for (int f = 0; f < i % 4; ++f)
            files.append(QJsonObject{{"bundleId", 100 + f},
                                     {"dlSize", double(qint64(3) << 33) + f},
                                     {"hashesMap", R"({"hashes":[{"hash":"ab","hashdate":"2024-01-02 03:04:05"}]})"},
                                     {"lastModified", "2024-03-05T10:20:30.123"},
                                     {"localLastModified", QJsonValue(QJsonValue::Null)},
                                     {"serverFileName", QStringLiteral("Fichier %1 – ü.pdf").arg(f)},
                                     {"status", f}});
        products.append(QJsonObject{{"coverURL", "https://example.com/c.jpg"},
                                    {"files", files},
                                    {"productId", QString::number(1000 + i)},
                                    {"title", QString::fromUtf8("Книга %1").arg(i)},
                                    {"titleBadge", i % 2}});
    }
    return products;
}

} // namespace

class TestCacheDocument : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatQtReads_data();
    void readsWhatQtReads();
    void damagedContentIsNeverReadPastItsEnd_data();
    void damagedContentIsNeverReadPastItsEnd();
    void randomDamageGivesWhatQtValidates();
};

void TestCacheDocument::readsWhatQtReads_data()
{
    QTest::addColumn<QJsonArray>("document");

    // Qt writes no bytes for an empty array, so this row tests only our writer and fromJson.
    QTest::newRow("empty") << QJsonArray();
    QTest::newRow("scalars") << QJsonArray{true, false, QJsonValue(QJsonValue::Null), "", "text"};
    // Integers on both sides of 1 << 26 (67108864) and of its negative, then doubles out to the
    // largest finite one, and 2^53 - 1, the largest integer a double holds exactly.
    QTest::newRow("numbers") << QJsonArray{0,         1,          -1,           (1 << 26) - 1, 1 << 26, -(1 << 26),
                                           -(1 << 26) - 1, 1.5, -2.25e-300, 1e300,         9007199254740991.0,
                                           std::numeric_limits<double>::max()};
    // The last two strings are 32768 and 32767 characters long, one on each side of 2^15.
    QTest::newRow("strings") << QJsonArray{QString::fromUtf8("Kärt – Ünïcode"), QString::fromUtf8("\xF0\x9D\x84\x9E clef"),
                                           QString::fromUtf8("\xC3\xBF\xC2\x80"), QString(0x8000, QChar('a')),
                                           QString(0x7fff, QChar('b'))};
    QTest::newRow("objects") << QJsonArray{
        QJsonObject(),
        QJsonObject{{"a", 1}, {"b", QJsonArray()}, {"c", QJsonObject()}},
        QJsonObject{{QString::fromUtf8("ключ"), "value"}, {QString::fromUtf8("é"), 2}, {"Z", 3}, {"a b", 4}},
        QJsonObject{{"nested", QJsonObject{{"deeper", QJsonArray{QJsonObject{{"x", QJsonArray{1, 2, "three"}}}}}}}},
    };
    QTest::newRow("library") << library();
}

void TestCacheDocument::readsWhatQtReads()
{
    QFETCH(QJsonArray, document);

    // As earlier versions wrote it (Qt's own writer) and as the program writes it.
    for (const QByteArray& binary : {qtBinary(document), ourBinary(document)}) {
        if (binary.isEmpty() && document.isEmpty())
            continue; // Qt writes nothing for an empty array
        QVERIFY(!binary.isEmpty());
        const CacheDocument read = CacheDocument::fromBinary(binary);
        QVERIFY(read.isValid());
        QVERIFY(read.isArray());
        // Matching Qt's reader alone would let a misreading shared with Qt pass; the comparison
        // with the source catches that.
        QCOMPARE(asJson(read), qtRead(binary).array());
        QCOMPARE(asJson(read), document);
    }
    // fromJson builds the document from the QJsonArray directly, with no bytes in between.
    QCOMPARE(asJson(CacheDocument::fromJson(document)), document);
}

void TestCacheDocument::damagedContentIsNeverReadPastItsEnd_data()
{
    QTest::addColumn<QByteArray>("content");

    // Each damaged row starts from the sample library as Qt writes it.
    const QByteArray whole = qtBinary(library());
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header only") << whole.left(8);
    QTest::newRow("cut in the root's header") << whole.left(14);
    // Cuts at a third, a half and four bytes short of the end fall inside the product data rather
    // than the header.
    for (const int kept : {whole.size() / 3, whole.size() / 2, whole.size() - 4})
        QTest::newRow(qPrintable(QStringLiteral("cut to %1 bytes").arg(kept))) << whole.left(kept);
    QByteArray tag = whole;
    tag[0] = 'x';
    QTest::newRow("not binary JSON") << tag;
    QByteArray version = whole;
    version[4] = 2;
    QTest::newRow("other version") << version;
    QByteArray size = whole;
    size[8] = char(0xff);
    size[9] = char(0xff);
    size[10] = char(0xff);
    QTest::newRow("root larger than the file") << size;
    QByteArray table = whole;
    table[16] = char(0xff);
    table[17] = char(0xff);
    QTest::newRow("table beyond the root") << table;
    // A well-formed document in the wrong format must be refused as binary.
    QTest::newRow("text") << QByteArray("[{\"title\": \"x\"}]");
}

void TestCacheDocument::damagedContentIsNeverReadPastItsEnd()
{
    QFETCH(QByteArray, content);

    // A copy of exactly that size, so that a read past its end is caught by
    // the address sanitizer.
    const QByteArray exact(content.constData(), content.size());
    const CacheDocument read = CacheDocument::fromBinary(exact);
    // Qt's refusal shows the row really is damaged, not only that CacheDocument is strict.
    QVERIFY(!read.isValid());
    QVERIFY(qtRead(exact).isNull());
}

void TestCacheDocument::randomDamageGivesWhatQtValidates()
{
    const QByteArray whole = qtBinary(library());
    // A fixed seed gives the same 3000 damaged copies on every run, so a failing round can be
    // found again by its number.
    QRandomGenerator random(11);
    int rejected = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged(whole.constData(), whole.size());
        // One to three bytes are overwritten at random positions. A byte may get its old value
        // back, or one position may be hit twice, so some rounds leave the data unchanged and must
        // then read as Qt reads it.
        for (int flips = 1 + random.bounded(3); flips > 0; --flips)
            damaged[random.bounded(damaged.size())] = char(random.bounded(256));
        const CacheDocument read = CacheDocument::fromBinary(damaged);
        const QJsonDocument qt = qtRead(damaged);
        if (!read.isValid()) {
            ++rejected;
            continue;
        }
        // What is read is what Qt reads, where Qt reads it at all.
        QVERIFY2(!qt.isNull(), qPrintable(QStringLiteral("round %1: read what Qt refuses").arg(round)));
        QCOMPARE(asJson(read), qt.array());
    }
    // At least one refusal shows that the damage reaches the checks and not only the readable
    // values.
    QVERIFY(rejected > 0);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCacheDocument)
#include "tst_cachedocument.moc"
