/*
 * Checks that a writer emitting a JSON document call by call, as Qt's binary JSON or as indented
 * text, produces output that Qt reads back to the same document. Content goes in through
 * beginArray, beginObject, name, value and the end calls, or as one QJsonArray through write().
 * finish() returns the bytes, or an empty array when the calls broke a rule. Text output must
 * equal QJsonDocument's own indented form, and streaming through setOutput and finishOutput must
 * give the same bytes as the in-memory writer.
 */
#include "cachedocumentwriter.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <limits>

Q_DECLARE_METATYPE(CacheDocumentWriter::Encoding)

namespace {
// Validate makes Qt check the binary structure before use, so malformed writer output reads as a
// null document and fails the isArray check.
QJsonDocument readBinary(const QByteArray& data)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return QJsonDocument::fromBinaryData(data, QJsonDocument::Validate);
    QT_WARNING_POP
}

// Writes the whole array with a single value() call; an empty result means the writer refused.
QByteArray write(const QJsonArray& document, CacheDocumentWriter::Encoding encoding)
{
    CacheDocumentWriter writer(encoding);
    writer.value(document);
    return writer.finish();
}
} // namespace

class TestCacheDocumentWriter : public QObject
{
    Q_OBJECT

private slots:
    void readsBackAsWritten_data();
    void readsBackAsWritten();
    void largeLibraryReadsBack();
    void writtenToAnOutputAsInMemory_data();
    void writtenToAnOutputAsInMemory();
    void misuseFails_data();
    void misuseFails();
};

void TestCacheDocumentWriter::readsBackAsWritten_data()
{
    QTest::addColumn<QJsonArray>("document");

    QTest::newRow("empty") << QJsonArray();
    QTest::newRow("scalars") << QJsonArray{true, false, QJsonValue(QJsonValue::Null), "", "text"};
    // Integers sit on both sides of 2^26 (67108863, 67108864, -67108864, -67108865) and of 2^53
    // (9007199254740991, 9007199254740992), where a double stops holding every integer exactly.
    // Beside them are -0.0, fractions and extremes up to the largest double.
    QTest::newRow("numbers") << QJsonArray{0,
                                           -0.0,
                                           1,
                                           -1,
                                           (1 << 26) - 1,
                                           1 << 26,
                                           -(1 << 26),
                                           -(1 << 26) - 1,
                                           1.5,
                                           -2.25e-300,
                                           1e300,
                                           double(qint64(5) << 30),
                                           9007199254740991.0,
                                           9007199254740992.0,
                                           std::numeric_limits<double>::max()};
    // Besides escapes and control characters, two runs of 0x8000 and 0x7fff characters, 32768 and
    // 32767 long, put string lengths on either side of 2^15.
    QTest::newRow("strings") << QJsonArray{QString::fromUtf8("Kärt – Ünïcode"),
                                           QString::fromUtf8("\xD0\x9A\xD0\xBE\xD1\x82"),
                                           QString::fromUtf8("\xF0\x9D\x84\x9E clef"),
                                           QString::fromUtf8("\xC3\xBF\xC2\x80"),
                                           "quote \" backslash \\ slash / tab \t newline \n nul-ish \x01 \x1f",
                                           QString(0x8000, QChar('a')),
                                           QString(0x7fff, QChar('b'))};
    // Keys are inserted so that their sorted order differs from the order given, and containers
    // nest several levels deep.
    QTest::newRow("objects") << QJsonArray{
        QJsonObject(),
        QJsonObject{{"a", 1}, {"b", QJsonArray()}, {"c", QJsonObject()}},
        QJsonObject{{QString::fromUtf8("ключ"), "value"}, {QString::fromUtf8("é"), 2}, {"Z", 3}, {"a b", 4}},
        QJsonObject{{"nested", QJsonObject{{"deeper", QJsonArray{QJsonObject{{"x", QJsonArray{1, 2, "three"}}}}}}}},
    };
}

void TestCacheDocumentWriter::readsBackAsWritten()
{
    QFETCH(QJsonArray, document);

    const QByteArray binary = write(document, CacheDocumentWriter::Encoding::BinaryJson);
    // An empty array would be the writer's refusal, not an empty document.
    QVERIFY(!binary.isEmpty());
    const QJsonDocument fromBinary = readBinary(binary);
    QVERIFY(fromBinary.isArray());
    QCOMPARE(fromBinary.array(), document);
    // Qt's own reading of its own encoding agrees.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QCOMPARE(fromBinary.array(), readBinary(QJsonDocument(document).toBinaryData()).array());
    QT_WARNING_POP
    // Keys are found by lookup, which needs them sorted.
    for (const QJsonValue& element : fromBinary.array()) {
        const QJsonObject object = element.toObject();
        // Iteration reaches each key whatever the order, but value() must also find it by lookup;
        // a key that is listed yet not found fails the comparison.
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            QCOMPARE(object.value(it.key()), it.value());
    }

    // Text must both parse cleanly and match Qt's indented output character for character, so
    // spacing and escaping follow QJsonDocument exactly.
    const QByteArray text = write(document, CacheDocumentWriter::Encoding::IndentedText);
    QJsonParseError error;
    const QJsonDocument fromText = QJsonDocument::fromJson(text, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(fromText.array(), document);
    QCOMPARE(QString::fromUtf8(text), QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented)));
}

// 3000 products, each with three files and a 200-character title, make one large document checked
// in a single comparison.
void TestCacheDocumentWriter::largeLibraryReadsBack()
{
    QJsonArray products;
    for (int i = 0; i < 3000; ++i) {
        QJsonArray files;
        // totalSize passes 2^31 - 1 from i = 2148 on (2148 * 1000003 = 2148006444) and reaches
        // 2999008999 at i = 2999, f = 2, so sizes are built in 64 bits. lastModified alternates
        // between text and null.
        for (int f = 0; f < 3; ++f)
            files.append(QJsonObject{{"serverFileName", QString("File %1-%2.pdf").arg(i).arg(f)},
                                     {"totalSize", double(qint64(i) * 1000003 + f)},
                                     {"lastModified", i % 2 ? QJsonValue("2024-01-02T03:04:05.006") : QJsonValue()}});
        products.append(QJsonObject{{"files", files}, {"productId", QString::number(100000 + i)},
                                    {"title", QString(200, QChar(0x410 + i % 32))}});
    }
    QCOMPARE(readBinary(write(products, CacheDocumentWriter::Encoding::BinaryJson)).array(), products);
}

void TestCacheDocumentWriter::writtenToAnOutputAsInMemory_data()
{
    QTest::addColumn<CacheDocumentWriter::Encoding>("encoding");
    QTest::addColumn<int>("products");
    QTest::addColumn<bool>("misused");

    for (const auto encoding : {CacheDocumentWriter::Encoding::BinaryJson, CacheDocumentWriter::Encoding::IndentedText}) {
        const QString name = encoding == CacheDocumentWriter::Encoding::BinaryJson ? "binary" : "text";
        // Small enough for one piece; large enough for several.
        QTest::newRow(qPrintable(name + ", one piece")) << encoding << 10 << false;
        QTest::newRow(qPrintable(name + ", pieces")) << encoding << 6000 << false;
        // In the last object only, "productId" is added after "title"; it sorts before "title", so
        // the rule breaks once almost everything is written.
        QTest::newRow(qPrintable(name + ", pieces, then a key out of order")) << encoding << 6000 << true;
    }
}

void TestCacheDocumentWriter::writtenToAnOutputAsInMemory()
{
    QFETCH(CacheDocumentWriter::Encoding, encoding);
    QFETCH(int, products);
    QFETCH(bool, misused);

    const auto writeInto = [&](CacheDocumentWriter& writer) {
        writer.beginArray();
        for (int i = 0; i < products; ++i) {
            writer.beginObject();
            writer.name("files");
            writer.value(QJsonArray{QJsonObject{{"serverFileName", QString("File %1.pdf").arg(i)}, {"totalSize", i}}});
            writer.name("title");
            // Even i gives ASCII letters and odd i characters from 0x410 up, so the titles mix
            // one- and two-byte UTF-8.
            writer.value(QString(150, QChar(i % 2 ? 0x410 + i % 32 : 'a' + i % 26)));
            if (misused && i == products - 1) {
                writer.name("productId");
                writer.value(i);
            }
            writer.endObject();
        }
        writer.endArray();
    };
    CacheDocumentWriter inMemory(encoding);
    writeInto(inMemory);
    const QByteArray expected = inMemory.finish();
    QCOMPARE(expected.isEmpty(), misused);

    QBuffer output;
    QVERIFY(output.open(QIODevice::WriteOnly));
    CacheDocumentWriter streamed(encoding);
    streamed.setOutput(&output);
    writeInto(streamed);
    // finishOutput reports success. Under misuse, earlier pieces may already sit in the buffer, so
    // its contents are compared only without misuse.
    QCOMPARE(streamed.finishOutput(), !misused);
    if (!misused) {
        QCOMPARE(output.data().size(), expected.size());
        QVERIFY(output.data() == expected);
        // size() must match the in-memory length too.
        QCOMPARE(streamed.size(), expected.size());
    }
}

void TestCacheDocumentWriter::misuseFails_data()
{
    QTest::addColumn<int>("misuse");
    QTest::newRow("keys out of order") << 0;
    QTest::newRow("repeated key") << 1;
    QTest::newRow("member without name") << 2;
    QTest::newRow("name without value") << 3;
    QTest::newRow("container left open") << 4;
    QTest::newRow("mismatched end") << 5;
    QTest::newRow("second document") << 6;
}

// Each case opens an array holding an object and breaks one rule. In both encodings finish() must
// then return nothing rather than a partial document.
void TestCacheDocumentWriter::misuseFails()
{
    QFETCH(int, misuse);

    for (const auto encoding : {CacheDocumentWriter::Encoding::BinaryJson, CacheDocumentWriter::Encoding::IndentedText}) {
        CacheDocumentWriter writer(encoding);
        writer.beginArray();
        writer.beginObject();
        switch (misuse) {
        case 0:
            writer.name("b");
            writer.value(1);
            writer.name("a");
            writer.value(2);
            break;
        case 1:
            writer.name("a");
            writer.value(1);
            writer.name("a");
            writer.value(2);
            break;
        case 2:
            writer.value(1);
            break;
        case 3:
            writer.name("a");
            break;
        default:
            break;
        }
        // Case 5 closes the object with endArray, case 4 never closes the outer array, and case 6
        // starts a second top-level value.
        if (misuse == 5) {
            writer.endArray();
        } else {
            writer.endObject();
            if (misuse != 4)
                writer.endArray();
            if (misuse == 6)
                writer.beginArray();
        }
        QVERIFY(writer.finish().isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestCacheDocumentWriter)
#include "tst_cachedocumentwriter.moc"
