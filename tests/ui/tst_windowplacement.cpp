// Windows open inside the screen: the geometry a window is given is moved in,
// and made smaller where it is larger than the screen's available area.
#include "windowplacement.h"

#include <QtTest>

Q_DECLARE_METATYPE(QMargins)

class tst_WindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void fitted_data();
    void fitted();
};

void tst_WindowPlacement::fitted_data()
{
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("expected");

    const QRect screen(0, 0, 1280, 800);
    const QMargins frame(4, 21, 4, 4);
    QTest::newRow("inside: as it is") << QRect(100, 100, 800, 600) << frame << screen << QSize()
                                      << QRect(100, 100, 800, 600);
    // The main window's size, placed by the window manager below and right
    // of the main window.
    QTest::newRow("past the bottom and the right edge")
        << QRect(360, 115, 920, 700) << frame << screen << QSize(820, 440) << QRect(356, 96, 920, 700);
    QTest::newRow("past the left and the top edge")
        << QRect(-50, -30, 800, 500) << frame << screen << QSize() << QRect(4, 21, 800, 500);
    QTest::newRow("no frame yet") << QRect(100, 500, 800, 400) << QMargins() << screen << QSize()
                                  << QRect(100, 400, 800, 400);
    QTest::newRow("under a panel at the top")
        << QRect(100, 0, 800, 500) << QMargins(0, 20, 0, 0) << QRect(0, 24, 1280, 776) << QSize()
        << QRect(100, 44, 800, 500);
    QTest::newRow("larger than the screen: as large as it")
        << QRect(0, 0, 1600, 1000) << frame << screen << QSize(820, 440) << QRect(4, 21, 1272, 775);
    QTest::newRow("a minimum larger than the screen: at its corner")
        << QRect(10, 10, 900, 500) << QMargins() << QRect(0, 0, 800, 400) << QSize(820, 440)
        << QRect(0, 0, 820, 440);
    QTest::newRow("on a second screen") << QRect(2000, 500, 600, 400) << QMargins() << QRect(1280, 0, 1024, 768)
                                        << QSize() << QRect(1704, 368, 600, 400);
    QTest::newRow("no screen: as it is") << QRect(2000, 500, 600, 400) << frame << QRect() << QSize()
                                         << QRect(2000, 500, 600, 400);
}

void tst_WindowPlacement::fitted()
{
    QFETCH(QRect, geometry);
    QFETCH(QMargins, frame);
    QFETCH(QRect, available);
    QFETCH(QSize, minimum);
    QFETCH(QRect, expected);

    const QRect fitted = WindowPlacement::fitted(geometry, frame, available, minimum);
    QCOMPARE(fitted, expected);
    // The frame lies inside wherever the window fits there at all.
    if (available.isValid() && (!minimum.isValid() || available.size().expandedTo(minimum) == available.size()))
        QVERIFY(available.contains(fitted.marginsAdded(frame)));
}

QTEST_GUILESS_MAIN(tst_WindowPlacement)
#include "tst_windowplacement.moc"
