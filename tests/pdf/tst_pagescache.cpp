// The page cache's bounds: oldest first out by count and by bytes, never
// below its floor, and an id stored again moving to the newest place.

#include "pagescache.h"

#include <QtTest>

namespace
{

// Builds a white RGBA8888 image, 4 bytes per pixel, so the bytes the cache records are width ×
// height × 4. imageOf(10) is 400 bytes and imageOf(25) is 1000.
QImage imageOf(int width, int height = 10)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(Qt::white);
    return image;
}

// Page ids take the form "<page>_1"; idOf(21) is "21_1".
QString idOf(int page)
{
    return QStringLiteral("%1_1").arg(page);
}

// Turns the cache's ids, in the order ids() gives them (oldest first, as the tests below expect),
// into their page numbers joined by spaces, such as "2 3 4".
QString describe(const PagesCache& cache)
{
    QStringList pages;
    for (const QString& id : cache.ids())
        pages << id.section(QLatin1Char('_'), 0, 0);
    return pages.join(' ');
}

} // namespace

class TestPagesCache : public QObject
{
    Q_OBJECT

private slots:
    void countBound();
    void storedAgainMovesToNewest();
    void byteBound_data();
    void byteBound();
    void floorRaisesCountBound();
    void lowerLimitsEvictAtOnce();
    void clearForgetsBytes();
};

// The loop stores exactly PagesCache::Capacity pages and the test then expects 21 kept, so it
// holds only while Capacity is 21. The 22nd new id pushes out page 0, the oldest, and no other.
void TestPagesCache::countBound()
{
    PagesCache cache;
    for (int page = 0; page < PagesCache::Capacity; ++page)
        cache.store(idOf(page), imageOf(10));
    QCOMPARE(cache.size(), 21);
    QVERIFY(cache.contains(idOf(0)));
    cache.store(idOf(21), imageOf(10));
    QCOMPARE(cache.size(), 21);
    QVERIFY(!cache.contains(idOf(0)));
    QVERIFY(cache.contains(idOf(1)));
    QVERIFY(cache.contains(idOf(21)));
    // The byte total follows evictions: 21 images of 400 bytes each, 8400 bytes.
    QCOMPARE(cache.bytes(), 21 * imageOf(10).sizeInBytes());
}

// Storing page 0 again does not grow the count. It replaces the image with the wider one and moves
// the id to the end of ids().
void TestPagesCache::storedAgainMovesToNewest()
{
    PagesCache cache;
    for (int page = 0; page < PagesCache::Capacity; ++page)
        cache.store(idOf(page), imageOf(10));
    cache.store(idOf(0), imageOf(20));
    QCOMPARE(cache.size(), 21);
    QCOMPARE(cache.ids().first(), idOf(1));
    QCOMPARE(cache.ids().last(), idOf(0));
    QCOMPARE(cache.image(idOf(0)).width(), 20);
    // Twenty 400-byte pages plus page 0's new 800-byte image make 8800 bytes, so the replaced
    // image's bytes were taken off.
    QCOMPARE(cache.bytes(), 20 * imageOf(10).sizeInBytes() + imageOf(20).sizeInBytes());
    // The next new id evicts the oldest now, page 1.
    cache.store(idOf(30), imageOf(10));
    QVERIFY(!cache.contains(idOf(1)));
    QVERIFY(cache.contains(idOf(0)));
}

void TestPagesCache::byteBound_data()
{
    // Each image is imageKiB × 1000 bytes and the bound is limitKiB × 1000 bytes. Floor is the
    // count kept whatever the bytes; kept lists the expected pages, oldest first.
    QTest::addColumn<int>("imageKiB");
    QTest::addColumn<int>("limitKiB");
    QTest::addColumn<int>("floor");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("kept");

    // 10 x 100 RGBA pixels: 4000 bytes; 100 pixels per KiB-ish step below.
    QTest::newRow("three fit") << 4 << 12 << 1 << 5 << "2 3 4";
    // The bound fits one page, but a floor of 3 keeps three, so the floor wins over the bytes.
    QTest::newRow("floor above the byte bound") << 4 << 4 << 3 << 5 << "2 3 4";
    // A 40000-byte page is over the bound on its own; the floor of 1 keeps the newest anyway.
    QTest::newRow("one larger than the bound stays alone") << 40 << 12 << 1 << 3 << "2";
    // 25 pages of 1000 bytes never reach the bound; the count bound of 21 drops pages 0 to 3.
    QTest::newRow("count bound first") << 1 << 1000 << 1 << 25 << "4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24";
}

void TestPagesCache::byteBound()
{
    QFETCH(int, imageKiB);
    QFETCH(int, limitKiB);
    QFETCH(int, floor);
    QFETCH(int, stored);
    QFETCH(QString, kept);

    PagesCache cache;
    // The cast comes before the multiplication, so the product is computed in 64 bits.
    cache.setLimits(qint64(limitKiB) * 1000, floor);
    for (int page = 0; page < stored; ++page)
        cache.store(idOf(page), imageOf(imageKiB * 25)); // 25 x 10 pixels x 4 bytes = 1000 bytes
    QCOMPARE(describe(cache), kept);
    // The rule every row must keep: within the byte bound, or down at the floor.
    QVERIFY(cache.bytes() <= qint64(limitKiB) * 1000 || cache.size() <= floor);
}

// A floor above the default count bound of 21 raises the count bound to it. Of 35 pages the newest
// 30 stay, and page 5 becomes the oldest.
void TestPagesCache::floorRaisesCountBound()
{
    PagesCache cache;
    cache.setLimits(PagesCache::DefaultByteLimit, 30);
    QCOMPARE(cache.countLimit(), 30);
    for (int page = 0; page < 35; ++page)
        cache.store(idOf(page), imageOf(10));
    QCOMPARE(cache.size(), 30);
    QCOMPARE(cache.ids().first(), idOf(5));
}

// Lowering the limits evicts at once, without waiting for the next store. Ten 1000-byte pages
// against 4000 bytes keep pages 6 to 9, and a bound of 0 leaves only the floor of 2.
void TestPagesCache::lowerLimitsEvictAtOnce()
{
    PagesCache cache;
    for (int page = 0; page < 10; ++page)
        cache.store(idOf(page), imageOf(25)); // 1000 bytes each
    cache.setLimits(4000, 2);
    QCOMPARE(describe(cache), QStringLiteral("6 7 8 9"));
    cache.setLimits(0, 2);
    QCOMPARE(describe(cache), QStringLiteral("8 9"));
}

// clear resets the byte total along with the entries.
void TestPagesCache::clearForgetsBytes()
{
    PagesCache cache;
    cache.store(idOf(0), imageOf(25));
    cache.clear();
    QCOMPARE(cache.size(), 0);
    QCOMPARE(cache.bytes(), qint64(0));
    QVERIFY(!cache.contains(idOf(0)));
}

QTEST_GUILESS_MAIN(TestPagesCache)
#include "tst_pagescache.moc"
