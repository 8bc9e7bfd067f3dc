// A list still making the rows beyond its edge when its model drops rows,
// resets or lays them out anew: the rows are finished first when the change
// may leave one of them out of range, and nothing is reported, neither then
// nor at the list's end (Qt's views would cancel the row later by an index
// the model no longer has). A change that leaves every row the list may be
// making in range (a sort, rows going past them, down to the row right after
// the one the list is making) leaves them in the making.

#include "viewrows.h"
#include "warningcapture.h"

#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QtTest>

#include <algorithm>
#include <climits>
#include <memory>

namespace {


// Shows the first rows (every row at first); a new filter is a layout change.
class Rows final : public QSortFilterProxyModel
{
public:
    void hideAll() { keepFirst(0); }

    void keepFirst(int rows)
    {
        m_kept = rows;
        m_announced = std::min(rows, sourceModel()->rowCount());
        invalidate();
        m_announced = -1;
    }

    // While a new filter is announced: the rows it keeps; -1 at any other time.
    int rowsAfterNewFilter() const { return m_announced; }

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override { return row < m_kept; }

private:
    int m_kept = INT_MAX;
    int m_announced = -1;
};

// Makes rows in the background only when asked: what the list leaves for
// later stays pending, whatever the machine's speed.
class HeldIncubation final : public QQmlIncubationController
{
public:
    void finishAll()
    {
        while (incubatingObjectCount() > 0)
            incubateFor(100);
    }
};

enum class Change { RemoveRows, Reset, LayoutChange, Sort, RemoveRowsPastTheRowsLeft, LayoutKeepingTheRowsLeft };

// Where a table counts the rows a change leaves from: the top, or the row
// the list is making below the rows it holds (the row after the highest one
// it made), which a change leaving that many rows leaves out of range.
enum class Counted { FromTheTop, FromTheRowInTheMaking };

// 2,000 rows in a list 200 pixels high that makes 400 pixels of rows
// beyond each edge in the background, scrolled to row 1,000 (rows of 20
// pixels): it makes rows up to some 1,030.
class ScrolledList
{
public:
    ScrolledList()
    {
        for (int row = 0; row < 2000; ++row)
            source.appendRow(new QStandardItem(QString::number(row).rightJustified(4, QLatin1Char('0'))));
        rows.setSourceModel(&source);
        view->engine()->setIncubationController(&incubation);
        view->rootContext()->setContextProperty(QStringLiteral("rows"), &rows);
        finishViewRowsBeforeChanges(view.get(), &rows, [this] { return rows.rowsAfterNewFilter(); });
        // Before the list hears of the change: the rows made until then.
        const auto changed = [this] {
            if (madeAtChange < 0)
                madeAtChange = made();
        };
        QObject::connect(&rows, &QAbstractItemModel::rowsRemoved, changed);
        QObject::connect(&rows, &QAbstractItemModel::modelReset, changed);
        QObject::connect(&rows, &QAbstractItemModel::layoutChanged, changed);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(200, 200);
    }

    // False when the list did not come up making rows.
    bool scrollWhileMakingRows()
    {
        QQmlComponent component(view->engine());
        component.setData("import QtQuick 2.15\n"
                          "ListView {\n"
                          "    width: 200; height: 200\n"
                          "    model: rows\n"
                          "    cacheBuffer: 400\n"
                          "    property int made: 0\n"
                          "    property int highestMade: -1\n"
                          "    delegate: Rectangle {\n"
                          "        width: 200; height: 20\n"
                          "        Text { text: display }\n"
                          "        Component.onCompleted: {\n"
                          "            ListView.view.made += 1\n"
                          "            ListView.view.highestMade = Math.max(ListView.view.highestMade, index)\n"
                          "        }\n"
                          "    }\n"
                          "}\n",
                          QUrl());
        list = component.create(); // the view's from here on
        if (!list) {
            qWarning("%s", qPrintable(component.errorString()));
            return false;
        }
        view->setContent(QUrl(), &component, list);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return false;
        QTest::qWait(500);
        incubation.finishAll();

        // After a jump the list makes the rows in view at once and, a moment
        // later, those beyond its edges in the background.
        list->setProperty("contentY", 20000);
        return QTest::qWaitFor([this] { return incubation.incubatingObjectCount() > 0; }, 10000);
    }

    // The rows the list made.
    int made() const { return list ? list->property("made").toInt() : 0; }
    // The row the list makes next below the rows it made; after the jump,
    // the rows it made before are far above.
    int rowInTheMaking() const { return list ? list->property("highestMade").toInt() + 1 : 0; }

    WarningCapture warnings;
    QPointer<QObject> list;
    int madeAtChange = -1;
    QStandardItemModel source;
    Rows rows;
    std::unique_ptr<QQuickView> view = std::make_unique<QQuickView>();
    HeldIncubation incubation;
};

} // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Counted)

class TestViewRows : public QObject
{
    Q_OBJECT

private slots:
    void droppedRowsWarnNothing_data();
    void droppedRowsWarnNothing();
    void rowsInRangeStayInTheMaking_data();
    void rowsInRangeStayInTheMaking();

private:
    // A change that keeps some rows keeps the first rowsLeft of them.
    static void apply(ScrolledList& list, Change change, int rowsLeft);
    // The rows a table's row has the change leave, counted as the table counts them.
    static int rowsLeftBy(const ScrolledList& list, Counted counted, int rowsLeft);
    // The list's end, after the rows it was making: nothing reported.
    static void endQuietly(ScrolledList& list);
};

void TestViewRows::apply(ScrolledList& list, Change change, int rowsLeft)
{
    switch (change) {
    case Change::RemoveRows:
        list.source.removeRows(0, list.source.rowCount());
        break;
    case Change::Reset:
        list.source.clear();
        break;
    case Change::LayoutChange:
        list.rows.hideAll();
        break;
    case Change::Sort:
        list.rows.sort(0, Qt::DescendingOrder);
        break;
    case Change::RemoveRowsPastTheRowsLeft:
        list.source.removeRows(rowsLeft, list.source.rowCount() - rowsLeft);
        break;
    case Change::LayoutKeepingTheRowsLeft:
        list.rows.keepFirst(rowsLeft);
        break;
    }
}

int TestViewRows::rowsLeftBy(const ScrolledList& list, Counted counted, int rowsLeft)
{
    return counted == Counted::FromTheRowInTheMaking ? list.rowInTheMaking() + rowsLeft : rowsLeft;
}

void TestViewRows::endQuietly(ScrolledList& list)
{
    QTest::qWait(50);
    list.incubation.finishAll();
    list.view.reset();
    QCOMPARE(list.warnings.take(), QStringList());
}

void TestViewRows::droppedRowsWarnNothing_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<Counted>("counted");
    QTest::addColumn<int>("rowsLeft");
    QTest::newRow("rows removed") << Change::RemoveRows << Counted::FromTheTop << 0;
    QTest::newRow("reset") << Change::Reset << Counted::FromTheTop << 0;
    QTest::newRow("layout change") << Change::LayoutChange << Counted::FromTheTop << 0;
    // The rows before the one in the making are left: that one is out of range.
    QTest::newRow("rows removed from the row in the making")
        << Change::RemoveRowsPastTheRowsLeft << Counted::FromTheRowInTheMaking << 0;
    QTest::newRow("laid out anew up to the row in the making")
        << Change::LayoutKeepingTheRowsLeft << Counted::FromTheRowInTheMaking << 0;
}

void TestViewRows::droppedRowsWarnNothing()
{
    QFETCH(Change, change);
    QFETCH(Counted, counted);
    QFETCH(int, rowsLeft);
    ScrolledList list;
    QVERIFY(list.scrollWhileMakingRows());
    const int made = list.made();
    const int left = rowsLeftBy(list, counted, rowsLeft);
    apply(list, change, left);
    QCOMPARE(list.rows.rowCount(), left);
    // The rows in the making were finished while the model still held them.
    QVERIFY2(list.madeAtChange > made, qPrintable(QStringLiteral("%1 rows made before the change, %2 at it")
                                                      .arg(made)
                                                      .arg(list.madeAtChange)));
    endQuietly(list);
}

void TestViewRows::rowsInRangeStayInTheMaking_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<Counted>("counted");
    QTest::addColumn<int>("rowsLeft");
    QTest::newRow("sort") << Change::Sort << Counted::FromTheTop << 2000;
    QTest::newRow("rows removed past the list's rows")
        << Change::RemoveRowsPastTheRowsLeft << Counted::FromTheTop << 1500;
    QTest::newRow("laid out anew, the list's rows kept")
        << Change::LayoutKeepingTheRowsLeft << Counted::FromTheTop << 1500;
    // Up to and with the row in the making: that one stays in range.
    QTest::newRow("rows removed after the row in the making")
        << Change::RemoveRowsPastTheRowsLeft << Counted::FromTheRowInTheMaking << 1;
    QTest::newRow("laid out anew with the row in the making")
        << Change::LayoutKeepingTheRowsLeft << Counted::FromTheRowInTheMaking << 1;
}

void TestViewRows::rowsInRangeStayInTheMaking()
{
    QFETCH(Change, change);
    QFETCH(Counted, counted);
    QFETCH(int, rowsLeft);
    ScrolledList list;
    QVERIFY(list.scrollWhileMakingRows());
    const int made = list.made();
    const int left = rowsLeftBy(list, counted, rowsLeft);
    apply(list, change, left);
    QCOMPARE(list.rows.rowCount(), left);
    // None of the rows in the making was finished for the change.
    QCOMPARE(list.madeAtChange, made);
    endQuietly(list);
}

QTEST_MAIN(TestViewRows)

#include "tst_viewrows.moc"
