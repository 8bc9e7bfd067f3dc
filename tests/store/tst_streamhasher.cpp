// The checksum of a download computed while its data is written: on the
// caller's thread for the first bytes, on a thread of its own beyond them.

#include "streamhasher.h"

#include <QCryptographicHash>
#include <QtTest>

class tst_StreamHasher : public QObject
{
    Q_OBJECT

private slots:
    void hashEqualsTheWholeDataHash_data();
    void hashEqualsTheWholeDataHash();
    void destroyedWithDataQueued();
};

namespace {

// Returns `size` pseudo-random bytes from a linear congruential step seeded with 7, keeping the
// top byte of each state. The same size always gives the same bytes, so each row's expected MD5
// can be recomputed from them.
QByteArray content(qint64 size)
{
    QByteArray data(int(size), Qt::Uninitialized);
    quint32 state = 7;
    for (char& c : data) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    return data;
}

} // namespace

void tst_StreamHasher::hashEqualsTheWholeDataHash_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<bool>("threaded");

    const qint64 limit = StreamHasher::inlineLimit;
    QTest::newRow("nothing") << qint64(0) << 1 << false;
    QTest::newRow("16 KiB in one piece") << qint64(16 * 1024) << 16 * 1024 << false;
    // Rows sit on either side of inlineLimit: data up to the limit is expected to be hashed
    // without a thread, and one byte more is expected to start one.
    QTest::newRow("exactly the inline limit") << limit << 4096 << false;
    QTest::newRow("one byte beyond, last piece crosses") << limit + 1 << 4096 << true;
    QTest::newRow("first piece beyond the limit") << limit * 3 << int(limit * 2) << true;
    QTest::newRow("much more than the queue holds") << StreamHasher::queueLimit * 3 + 17 << 65536 << true;
}

void tst_StreamHasher::hashEqualsTheWholeDataHash()
{
    QFETCH(qint64, size);
    QFETCH(int, pieceSize);
    QFETCH(bool, threaded);

    const QByteArray data = content(size);
    StreamHasher hasher;
    // The last piece may be shorter, because mid stops at the end of the data. With size 0 the
    // loop never runs, and the result must still equal the MD5 of empty data.
    for (qint64 at = 0; at < size; at += pieceSize)
        hasher.addData(data.mid(int(at), pieceSize));
    QCOMPARE(hasher.size(), size);
    QCOMPARE(hasher.threaded(), threaded);
    QCOMPARE(hasher.result(), QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

void tst_StreamHasher::destroyedWithDataQueued()
{
    // A download paused mid-file lets its hasher go with data still queued.
    const QByteArray piece = content(StreamHasher::inlineLimit);
    auto hasher = std::make_unique<StreamHasher>();
    for (int i = 0; i < 20; ++i)
        hasher->addData(piece);
    QVERIFY(hasher->threaded());
    // Destroying the hasher while pieces are still queued must return without a crash or a hang;
    // there is nothing else to check.
    hasher.reset();
}

QTEST_GUILESS_MAIN(tst_StreamHasher)
#include "tst_streamhasher.moc"
