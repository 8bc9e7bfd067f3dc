// The tile view's covers through the real image provider "title", from the
// store simulator: when the view moves on, a request of a tile that left it
// and was still waiting for its turn never reaches the store, rows the view
// skims past ask for nothing (and show the bare card), and once the view
// stands every tile in view is asked for.

#include "imageprovider.h"
#include "l10n.h"
#include "qmlwarnings.h"
#include "teststore.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr int WaitMs = 20000;
// How many images download at once: the connections that the network access
// manager opens to one host. The others wait in its queue.
constexpr int Turns = 6;

// The view over a list of products with the given covers and thumbnails.
const QByteArray scene = R"(
import QtQuick 2.15
import "modelviews"

// Three tiles a row, one row in view.
LibraryTileView {
    width: 690
    height: 300
    model: ListModel {
        Component.onCompleted: {
            for (var i = 0; i < coverAddresses.length; ++i)
                append({ title: "Product " + i, publisher: "Publisher", ruleSystem: "Rules",
                         selectedForSync: false, coverURL: coverAddresses[i], thumbURL: thumbnailAddresses[i] })
        }
    }
}
)";

} // namespace

class tst_TileCovers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tilesThatLeftTheViewNeverReachTheStore();

private:
    // The tiles that show in the view, at least in part.
    QList<QQuickItem*> tilesInView() const;
    // The images of the tiles.
    static QSet<QString> images(const QList<QQuickItem*>& tiles);
    // The addresses of the images the store was asked for.
    QSet<QString> askedFor() const;
    void scrollTo(double contentY);
    // Scrolled there, the view stands and every tile in view shows its cover.
    void coversShownAt(double contentY);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<TestStore> m_store;
    QStringList m_covers; // of the products in the view's order
    QStringList m_thumbnails;
    std::unique_ptr<QQuickView> m_window;
    QQuickItem* m_view = nullptr;
};

void tst_TileCovers::initTestCase()
{
    QmlWarnings::install();
    L10n::declareQML();
}

void tst_TileCovers::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_store = std::make_unique<TestStore>(TestStore::smallLibrary(200));
    QVERIFY(m_store->isRunning());

    m_covers.clear();
    m_thumbnails.clear();
    for (const SampleProduct& product : m_store->simulator().products()) {
        const QString folder = QStringLiteral("/images/products/%1/").arg(product.productId);
        m_covers << m_store->simulator().url(folder + QStringLiteral("cover-fullsize.png")).toString();
        m_thumbnails << m_store->simulator().url(folder + QStringLiteral("thumbnail-100.png")).toString();
    }
    m_window = std::make_unique<QQuickView>();
    QmlWarnings::watch(m_window->engine());
    m_window->engine()->addImageProvider(QStringLiteral("title"),
                                         new ImageProvider(m_folder->filePath(QStringLiteral("cache"))));
    m_window->rootContext()->setContextProperty(QStringLiteral("coverAddresses"), m_covers);
    m_window->rootContext()->setContextProperty(QStringLiteral("thumbnailAddresses"), m_thumbnails);
    const QUrl url(QStringLiteral("qrc:/tilecovers.qml"));
    QQmlComponent component(m_window->engine());
    component.setData(scene, url);
    QObject* root = component.create(m_window->rootContext());
    QVERIFY2(root, qPrintable(component.errorString()));
    m_window->setContent(url, &component, root);
    m_view = m_window->rootObject();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_TileCovers::cleanup()
{
    m_window.reset();
    m_store.reset();
    m_folder.reset();
    const QStringList warnings = QmlWarnings::take();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

QList<QQuickItem*> tst_TileCovers::tilesInView() const
{
    const double top = m_view->property("contentY").toDouble();
    const double bottom = top + m_view->height();
    QList<QQuickItem*> tiles;
    const auto* content = m_view->property("contentItem").value<QQuickItem*>();
    for (QQuickItem* tile : content->childItems()) {
        if (!tile->findChild<QQuickItem*>(QStringLiteral("tileCover")) || tile->property("pooled").toBool())
            continue;
        if (tile->isVisible() && tile->y() + tile->height() > top && tile->y() < bottom)
            tiles.append(tile);
    }
    return tiles;
}

QSet<QString> tst_TileCovers::images(const QList<QQuickItem*>& tiles)
{
    QSet<QString> addresses;
    for (const QQuickItem* tile : tiles)
        addresses << tile->property("coverURL").toString() << tile->property("thumbURL").toString();
    return addresses;
}

QSet<QString> tst_TileCovers::askedFor() const
{
    QSet<QString> addresses;
    for (const StoreRequest& request : m_store->simulator().requests(QStringLiteral("/images/")))
        addresses.insert(m_store->simulator().url(QString::fromUtf8(request.target)).toString());
    return addresses;
}

void tst_TileCovers::scrollTo(double contentY)
{
    m_view->setProperty("contentY", contentY);
    // Seen standing in a frame: a move of more than the view's height skims.
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->property("skimming").toBool()
                                 && m_view->property("lastFrameY").toDouble() == contentY,
                             WaitMs);
}

void tst_TileCovers::coversShownAt(double contentY)
{
    scrollTo(contentY);
    const QList<QQuickItem*> tiles = tilesInView();
    QVERIFY(!tiles.isEmpty());
    for (QQuickItem* tile : tiles) {
        const auto* cover = tile->findChild<QQuickItem*>(QStringLiteral("tileCover"));
        QTRY_COMPARE_WITH_TIMEOUT(cover->property("status").toInt(), 1, WaitMs); // Image.Ready
    }
}

void tst_TileCovers::tilesThatLeftTheViewNeverReachTheStore()
{
    const double rowHeight = m_view->property("cellHeight").toDouble();
    QCOMPARE(rowHeight, 310.0);
    coversShownAt(0);
    const int atTheTop = m_store->simulator().requests(QStringLiteral("/images/")).size();
    QCOMPARE(atTheTop, 3 * 2);

    // Images that take half a minute each from now on. The view jumps to row
    // 5: its three tiles take every download turn.
    ImageFaults slow;
    slow.bytesPerSecond = 400;
    m_store->simulator().setImageFaults(slow);
    scrollTo(5 * rowHeight);
    const QList<QQuickItem*> staying = tilesInView();
    QCOMPARE(staying.size(), 3);
    QCOMPARE(images(staying).size(), Turns);
    QTRY_COMPARE_WITH_TIMEOUT(askedFor().size(), atTheTop + Turns, WaitMs);
    QVERIFY(askedFor().contains(images(staying)));

    // A little further, row 6 comes into view: its tiles ask and wait for a
    // turn. Back again, they leave the view.
    scrollTo(5 * rowHeight + 20);
    const QList<QQuickItem*> both = tilesInView();
    QCOMPARE(both.size(), 6);
    QSet<QString> left = images(both);
    left.subtract(images(staying));
    QCOMPARE(left.size(), 6);
    scrollTo(5 * rowHeight);
    QCOMPARE(images(tilesInView()), images(staying));
    // The turns are still held by the tiles that stayed: nothing more
    // reached the store.
    QTest::qWait(300);
    QCOMPARE(m_store->simulator().requests(QStringLiteral("/images/")).size(),
             atTheTop + Turns);

    // Quick images again. A drag of the scroll bar far down, two heights of
    // the view from one frame to the next: the view skims past the rows
    // between, gives up the downloads that held the turns, and stands; every
    // tile in view is asked for and shows its cover.
    m_store->simulator().setImageFaults(ImageFaults());
    const double step = 2 * m_view->height();
    const double end = 5 * rowHeight + 13 * step;
    // Tiles laid out while the view skims show the bare card: what lies on
    // it (texts, buttons) is made once the view stands.
    int skimmedTiles = 0;
    int madeWhileSkimming = 0;
    const QMetaObject::Connection dragging =
        connect(m_window.get(), &QQuickWindow::afterAnimating, m_view, [&, step, end] {
            const double at = m_view->property("contentY").toDouble();
            if (at >= end)
                return;
            m_view->setProperty("contentY", at + step);
            if (!m_view->property("skimming").toBool())
                return;
            for (QQuickItem* tile : tilesInView()) {
                ++skimmedTiles;
                const auto* content = tile->findChild<QQuickItem*>(QStringLiteral("tileContent"));
                if (!content || content->property("item").value<QQuickItem*>())
                    ++madeWhileSkimming;
            }
        });
    m_view->setProperty("contentY", 5 * rowHeight + step);
    QTRY_COMPARE_WITH_TIMEOUT(m_view->property("contentY").toDouble(), end, WaitMs);
    disconnect(dragging);
    QVERIFY(skimmedTiles > 0);
    QCOMPARE(madeWhileSkimming, 0);
    coversShownAt(end);
    for (QQuickItem* tile : tilesInView())
        QVERIFY(tile->findChild<QQuickItem*>(QStringLiteral("tileTitle")));
    const QSet<QString> last = images(tilesInView());
    QCOMPARE(last.size(), 12);
    QVERIFY(askedFor().contains(last));
    QTRY_COMPARE_WITH_TIMEOUT(m_store->simulator().imageTransfers().abandoned, Turns,
                              WaitMs);

    // The requests of the tiles that left the view while they waited never
    // reached the store, nor did the rows the view skimmed past ask.
    QTest::qWait(300);
    QVERIFY(!askedFor().intersects(left));
    QSet<QString> skimmed;
    for (int index = 7 * 3; index < 30 * 3; ++index)
        skimmed << m_covers.at(index) << m_thumbnails.at(index);
    QVERIFY(!askedFor().intersects(skimmed));
    QCOMPARE(m_store->simulator().requests(QStringLiteral("/images/")).size(),
             atTheTop + Turns + last.size());
}

QTEST_MAIN(tst_TileCovers)
#include "tst_tilecovers.moc"
