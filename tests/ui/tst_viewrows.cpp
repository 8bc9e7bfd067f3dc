// A list still making the rows beyond its edge when its model drops rows,
// resets or lays them out anew: the rows are finished first, and nothing is
// reported, neither then nor at the list's end (Qt's views would cancel the
// row later by an index the model no longer has).

#include "viewrows.h"
#include "warningcapture.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

namespace {


// Shows every row, or none once emptied; a new filter is a layout change.
class Rows final : public QSortFilterProxyModel
{
public:
    void hideAll()
    {
        m_hidden = true;
        invalidate();
    }

protected:
    bool filterAcceptsRow(int, const QModelIndex&) const override { return !m_hidden; }

private:
    bool m_hidden = false;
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

enum class Change { RemoveRows, Reset, LayoutChange };

} // namespace

Q_DECLARE_METATYPE(Change)

class TestViewRows : public QObject
{
    Q_OBJECT

private slots:
    void droppedRowsWarnNothing_data();
    void droppedRowsWarnNothing();
};

void TestViewRows::droppedRowsWarnNothing_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("rows removed") << Change::RemoveRows;
    QTest::newRow("reset") << Change::Reset;
    QTest::newRow("layout change") << Change::LayoutChange;
}

void TestViewRows::droppedRowsWarnNothing()
{
    QFETCH(Change, change);
    WarningCapture warnings;
    QStandardItemModel source;
    for (int row = 0; row < 2000; ++row)
        source.appendRow(new QStandardItem(QString::number(row)));
    Rows rows;
    rows.setSourceModel(&source);

    auto view = std::make_unique<QQuickView>();
    HeldIncubation incubation;
    view->engine()->setIncubationController(&incubation);
    view->rootContext()->setContextProperty(QStringLiteral("rows"), &rows);
    finishViewRowsBeforeChanges(view->engine(), &rows);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(200, 200);
    QQmlComponent component(view->engine());
    component.setData("import QtQuick 2.15\n"
                      "ListView {\n"
                      "    width: 200; height: 200\n"
                      "    model: rows\n"
                      "    cacheBuffer: 400\n"
                      "    delegate: Rectangle { width: 200; height: 20; Text { text: display } }\n"
                      "}\n",
                      QUrl());
    QObject* list = component.create(); // the view's from here on
    QVERIFY2(list, qPrintable(component.errorString()));
    view->setContent(QUrl(), &component, list);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QTest::qWait(500);
    incubation.finishAll();

    // After a jump the list makes the rows in view at once and, a moment
    // later, those beyond its edges in the background.
    list->setProperty("contentY", 20000);
    QTRY_VERIFY_WITH_TIMEOUT(incubation.incubatingObjectCount() > 0, 10000);
    switch (change) {
    case Change::RemoveRows:
        source.removeRows(0, source.rowCount());
        break;
    case Change::Reset:
        source.clear();
        break;
    case Change::LayoutChange:
        rows.hideAll();
        break;
    }
    QCOMPARE(rows.rowCount(), 0);
    QTest::qWait(50);
    incubation.finishAll();
    view.reset();
    QCOMPARE(warnings.take(), QStringList());
}

QTEST_MAIN(TestViewRows)

#include "tst_viewrows.moc"
