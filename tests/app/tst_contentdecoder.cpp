// The decoder of HTTP bodies by their Content-Encoding: whole bodies come out
// as they went in, and a body larger than its reader takes is never unpacked
// much past what the reader asked for.

#include "contentdecoder.h"

#include <QtTest>

namespace {

// The zlib form of the bytes ("deflate" in HTTP): qCompress's, without its
// four bytes of length.
QByteArray deflated(const QByteArray& bytes)
{
    return qCompress(bytes, 9).mid(4);
}

} // namespace

class TestContentDecoder : public QObject
{
    Q_OBJECT

private slots:
    void wholeBodies_data();
    void wholeBodies();
    void decodingStopsPastTheLimit_data();
    void decodingStopsPastTheLimit();
};

void TestContentDecoder::wholeBodies_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("wire");

    const QByteArray body = QByteArray("A line of update information.\n").repeated(10000);
    QTest::newRow("no encoding") << QByteArray() << body << body;
    QTest::newRow("identity") << QByteArray("identity") << body << body;
    QTest::newRow("deflate") << QByteArray("deflate") << body << deflated(body);
}

void TestContentDecoder::wholeBodies()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, wire);
    ContentDecoder decoder;
    QVERIFY(decoder.start(encoding));
    QByteArray decoded;
    // In pieces, as they come over the wire.
    for (int at = 0; at < wire.size(); at += 1000)
        QVERIFY(decoder.decode(wire.mid(at, 1000), decoded, body.size()));
    QVERIFY(decoder.complete());
    QVERIFY(decoded == body);
}

void TestContentDecoder::decodingStopsPastTheLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("already"); // bytes decoded before

    QTest::newRow("nothing") << 0 << 0;
    QTest::newRow("a few bytes") << 10 << 0;
    QTest::newRow("the update information's bound") << 256 * 1024 << 0;
    QTest::newRow("the bound, most of it decoded before") << 256 * 1024 << 256 * 1024 - 1;
}

// 32 MiB of zeros come as some 32 KiB: one piece of the wire unpacks to
// hundreds of pieces of the body, of which only what the reader takes, and
// one decoder step more, is decoded.
void TestContentDecoder::decodingStopsPastTheLimit()
{
    QFETCH(int, limit);
    QFETCH(int, already);
    const QByteArray wire = deflated(QByteArray(32 * 1024 * 1024, '\0'));
    QVERIFY(wire.size() < 64 * 1024);
    ContentDecoder decoder;
    QVERIFY(decoder.start("deflate"));
    QByteArray decoded(already, '\0');
    QVERIFY(decoder.decode(wire, decoded, limit));
    QVERIFY2(decoded.size() > limit, qPrintable(QString::number(decoded.size())));
    QVERIFY2(decoded.size() <= limit + ContentDecoder::step, qPrintable(QString::number(decoded.size())));
    QVERIFY(!decoder.complete());
}

QTEST_APPLESS_MAIN(TestContentDecoder)
#include "tst_contentdecoder.moc"
