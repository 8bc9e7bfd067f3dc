// The scenes' timer: QML Timer's behaviour over a QTimer, and nothing on the
// animation clock. The order of starts and stops that has Qt 5.15 stop the
// clock's driver twice with QML's Timer ("QUnifiedTimer::stopAnimationDriver:
// driver is not running") passes without a warning.

#include "scenetimer.h"
#include "warningcapture.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestSceneTimer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void singleShotFiresOnceAndReadsStoppedInItsHandler();
    void repeatFiresUntilStopped();
    void restartCountsTheIntervalAgain();
    void intervalAndRunningAreProperties();
    void startsAndStopsAroundAQueuedStartWarnNothing();
};

void TestSceneTimer::initTestCase()
{
    SceneTimer::declareQML();
}

void TestSceneTimer::singleShotFiresOnceAndReadsStoppedInItsHandler()
{
    SceneTimer timer;
    timer.setInterval(20);
    bool runningInHandler = true;
    connect(&timer, &SceneTimer::triggered, this, [&] { runningInHandler = timer.isRunning(); });
    QSignalSpy triggered(&timer, &SceneTimer::triggered);
    QSignalSpy running(&timer, &SceneTimer::runningChanged);
    timer.start();
    QVERIFY(timer.isRunning());
    QVERIFY(triggered.wait(5000));
    QVERIFY(!runningInHandler);
    QVERIFY(!timer.isRunning());
    QTest::qWait(100);
    QCOMPARE(triggered.count(), 1);
    QCOMPARE(running.count(), 2); // started, stopped
}

void TestSceneTimer::repeatFiresUntilStopped()
{
    SceneTimer timer;
    timer.setInterval(10);
    timer.setRepeat(true);
    QSignalSpy triggered(&timer, &SceneTimer::triggered);
    timer.start();
    QTRY_VERIFY_WITH_TIMEOUT(triggered.count() >= 3, 5000);
    QVERIFY(timer.isRunning());
    timer.stop();
    const int count = triggered.count();
    QTest::qWait(100);
    QCOMPARE(triggered.count(), count);
}

void TestSceneTimer::restartCountsTheIntervalAgain()
{
    SceneTimer timer;
    timer.setInterval(1000);
    QSignalSpy triggered(&timer, &SceneTimer::triggered);
    QElapsedTimer clock;
    clock.start();
    timer.start();
    QTest::qWait(200);
    QCOMPARE(triggered.count(), 0);
    const qint64 restartedAt = clock.elapsed();
    timer.restart();
    QVERIFY(triggered.wait(5000));
    // Not at the first start's end but a whole interval after the restart,
    // within the 5 % a coarse timer may fire early.
    QVERIFY2(clock.elapsed() - restartedAt >= 950, qPrintable(QString::number(clock.elapsed() - restartedAt)));
    QCOMPARE(triggered.count(), 1);
}

void TestSceneTimer::intervalAndRunningAreProperties()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\nimport SceneTimer 1.0\n"
                      "SceneTimer { property int fired: 0; interval: 15; running: true; onTriggered: fired++ }",
                      QUrl());
    std::unique_ptr<QObject> timer(component.create());
    QVERIFY2(timer, qPrintable(component.errorString()));
    QCOMPARE(timer->property("interval").toInt(), 15);
    QTRY_COMPARE_WITH_TIMEOUT(timer->property("fired").toInt(), 1, 5000);
    QCOMPARE(timer->property("running").toBool(), false);
    timer->setProperty("repeat", true);
    timer->setProperty("running", true);
    QTRY_VERIFY_WITH_TIMEOUT(timer->property("fired").toInt() >= 3, 5000);
    timer->setProperty("running", false);
    QCOMPARE(timer->property("running").toBool(), false);
}

void TestSceneTimer::startsAndStopsAroundAQueuedStartWarnNothing()
{
    // A timer runs alone; in one turn it stops, a start is queued, and
    // another timer starts and stops again. With QML's Timer the queued
    // start pauses the clock after Qt has queued the driver's stop.
    WarningCapture warnings;
    QQuickView view;
    QQmlComponent component(view.engine());
    component.setData("import QtQuick 2.15\nimport SceneTimer 1.0\n"
                      "Item {\n"
                      "    width: 100; height: 100\n"
                      "    SceneTimer { id: alone; interval: 5000; running: true }\n"
                      "    SceneTimer { id: other; interval: 250 }\n"
                      "    function turn() {\n"
                      "        alone.stop()\n"
                      "        Qt.callLater(function() { other.start() })\n"
                      "        other.start()\n"
                      "        other.stop()\n"
                      "    }\n"
                      "}\n",
                      QUrl());
    QObject* root = component.create(); // the view's from here on
    QVERIFY2(root, qPrintable(component.errorString()));
    view.setContent(QUrl(), &component, root);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(300); // the clock's driver stops while only pauses run
    QVERIFY(QMetaObject::invokeMethod(root, "turn"));
    QTest::qWait(500);
    QCOMPARE(warnings.take(), QStringList());
}

QTEST_MAIN(TestSceneTimer)

#include "tst_scenetimer.moc"
