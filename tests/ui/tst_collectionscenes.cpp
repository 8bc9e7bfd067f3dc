// The collection scenes over the real models, with the store simulator
// behind every collection call: the filter box (choosing rows, the current
// row when fixed rows come and go above it or its collection goes), the
// collection button's list (its ticks and their requests, for the library's
// selection and for one product) and the collection dialog (creating,
// renaming, deleting with its confirmation, and what it refuses).
#include "collectiontestbed.h"
#include "customcollectionsmodel.h"
#include "englishtexts.h"
#include "folionexapplication.h"
#include "itemfilesmodel.h"
#include "libraryfile.h"
#include "libraryfiltermodel.h"
#include "libraryitem.h"
#include "librarysortfiltermodel.h"
#include "managecollectionsmodel.h"
#include "networkreplywrapper.h"
#include "onlinelibrary.h"
#include "qmlwarnings.h"
#include "remoteapi.h"
#include "samplecache.h"
#include "signalwait.h"
#include "storenetwork.h"
#include "teststore.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QApplication>
#include <QTest>

#include <memory>

namespace {

// Upper bound in milliseconds for each wait on the store's replies and on the signals that follow
// them; the plain QTRY waits keep their shorter default.
constexpr int WaitMs = 10000;

// The QML root loaded into the window: one filter box, one collection button and one collection
// dialog, found by the object names "box", "button" and "dialog". showManageCollectionDialog is
// what openDialogOn calls; it sets the dialog's collection before opening it, so a null collection
// opens it empty.
const QByteArray harness = R"(
import QtQuick 2.15
import "custom"

Item {
    id: root
    width: 1280
    height: 800

    function showManageCollectionDialog(collection) {
        dialog.collection = collection
        dialog.open()
    }

    CollectionsInfoComboBox { objectName: "box"; x: 9; y: 20; listHeight: 500 }
    ManageCollectionsButton { objectName: "button"; x: 700; y: 20 }
    ManageCollectionDialog { id: dialog; objectName: "dialog" }
}
)";

} // namespace

// QtTest case where every test slot gets a fresh store, test bed and window from init, and cleanup
// destroys them and fails the test if QML printed any warning.
class tst_CollectionScenes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void filterBoxChoosesRows();
    void currentRowKeepsItsEntry();
    void currentRowRemovedMovesUp();
    void removedCollectionPutsTheFilterBack();
    void collectionButtonTicks();
    void collectionButtonForOneProduct();
    void dialogCreates();
    void dialogRenames();
    // Supplies the three answers to the deletion confirmation: the object name of the button to
    // click, or empty for Escape.
    void dialogDeletesAfterConfirmation_data();
    void dialogDeletesAfterConfirmation();
    void namesArePlainText();
    void renameDialogSurvivesAListReply();
    void deleteConfirmationSurvivesAListReply();
    void dialogClosesWhenItsCollectionGoes();
    void dialogRefusesWhiteSpaceNames();
    void chosenCollectionSurvivesAListReply();
    void creationKeepsTheChosenCollection();
    void chosenCollectionDroppedByTheStoreFallsBackToAll();
    void listsSortNamesWithoutRegardToCase();

private:
    // Looks the name up among the root's QObject descendants, whether they are visible or not.
    QQuickItem* item(const char* name) const;
    // Returns a QObject rather than an item, so it also finds objects that are not visual items.
    QObject* named(const char* name) const { return m_window->rootObject()->findChild<QObject*>(QLatin1String(name)); }
    QString productId(int index) const { return m_c->productId(index); }
    Collection* collection(const QString& name) const { return m_c->collection(name); }
    int filterRowOf(const QString& label) const;
    void setFileStatus(int index, LibraryFile::Status status) { m_c->setFileStatus(index, status); }
    void click(QQuickItem* target);
    void openFilterBox();
    // Opens the collection dialog on the collection (none: a new one) and
    // waits until it shows.
    void openDialogOn(Collection* collection);
    int currentIndex() const { return item("box")->property("currentIndex").toInt(); }
    // The delegate of the check list's row of that collection, in the open list.
    QQuickItem* buttonRow(const QString& name) const;
    // A sync of the collections, until the list and the member lists it
    // asks for have been answered and handled.
    void syncAndWait();
    // The store's next lists: its own, without those of these ids.
    void listWithout(const QStringList& ids);
    // The products the store's own collection of that id holds.
    QStringList storeMembers(const QString& id) const;
    // Sets the box's current row and then emits its activated signal for that row, as a user's
    // choice would; the tests then read the library view's filter from it.
    void choose(int row);
    QString boxText() const { return item("box")->property("displayText").toString(); }
    // The texts of the visible items of that name prefix followed by 0, 1, ...
    QStringList rowTexts(const QString& prefix) const;

    // Holds the directory whose path the test bed is given; it lives for one test.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The simulated store with a small library of eight products; the "(8)" counts that the tests
    // expect come from it.
    std::unique_ptr<TestStore> m_store;
    // The models under test, built over the store; the window's context properties point into it.
    std::unique_ptr<CollectionTestBed> m_c;
    // The view showing the harness; cleanup resets it before the test bed, so no QML binding
    // outlives the models it reads.
    std::unique_ptr<QQuickView> m_window;
};

void tst_CollectionScenes::initTestCase()
{
    // The organisation and application names are set once, before any test builds its models.
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
    // A failure in initTestCase stops QtTest from running any of the test slots.
    QVERIFY(installEnglishTexts());
    // Makes the application's QML types available to the harness's "custom" components.
    FolionexApplication::registerTypes();
}

void tst_CollectionScenes::init()
{
    // Each test gets its own empty directory, so nothing written by one test is seen by the next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The store must be serving before the test bed starts talking to it.
    m_store = std::make_unique<TestStore>(TestStore::smallLibrary(8));
    QVERIFY(m_store->isRunning());
    m_c = std::make_unique<CollectionTestBed>(*m_store, m_dir->path());
    // start must succeed before the window is built, because the context properties below are
    // taken from the test bed's models.
    QVERIFY(m_c->start());

    m_window = std::make_unique<QQuickView>();
    // Warnings from this engine are collected so that cleanup can fail the test on any of them.
    QmlWarnings::watch(m_window->engine());
    QQmlContext* context = m_window->rootContext();
    // The components look up their models by these context property names, so each must be set
    // before component.create runs.
    context->setContextProperty(QStringLiteral("customCollectionsModel"), m_c->collections.get());
    context->setContextProperty(QStringLiteral("manageCollectionsModel"), m_c->checkList.get());
    context->setContextProperty(QStringLiteral("libraryFilterModel"), m_c->filterList.get());
    context->setContextProperty(QStringLiteral("libraryModel"), m_c->view.get());
    context->setContextProperty(QStringLiteral("bookDetailsProductSource"), m_c->single.get());
    // The base URL against which the harness's relative import "custom" is resolved.
    const QUrl url(QStringLiteral("qrc:/collectionscenes.qml"));
    QQmlComponent component(m_window->engine());
    component.setData(harness, url);
    // Created in the root context so the context properties set above are visible to the
    // components.
    QObject* root = component.create(context);
    // A null root fails the test with the component's errors as the message.
    QVERIFY2(root, qPrintable(component.errorString()));
    // Hands the already created root to the view, which then shows it instead of loading the URL
    // itself.
    m_window->setContent(url, &component, root);
    m_window->resize(1280, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Escape reaches a dialog through the shortcuts of the active window.
    m_window->requestActivate();
    // Waits up to 30 seconds for activation; without an active window, the Escape presses in the
    // dialog tests would not reach anything.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), 30000));
}

void tst_CollectionScenes::cleanup()
{
    // Torn down in the reverse order of init: the window first, then the models, the store and the
    // directory.
    m_window.reset();
    m_c.reset();
    m_store.reset();
    m_dir.reset();
    // Takes the warnings gathered during the test and its teardown; any warning at all fails the
    // test and is listed in the message.
    const QStringList warnings = QmlWarnings::take();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

// The visible item of that name in the visual tree under the root (popups'
// items are there, under the window's overlay).
static QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    // Depth-first over the visual children, returning the first match that is visible; the
    // children of an item that does not match are searched either way.
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name && child->isVisible())
            return child;
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    // Null when no visible item under the root has that name, for instance when a list's delegates
    // have not been created yet.
    return nullptr;
}

QQuickItem* tst_CollectionScenes::item(const char* name) const
{
    QQuickItem* root = m_window->rootObject();
    // findChild only searches descendants, so the root itself is checked first.
    if (root->objectName() == QLatin1String(name))
        return root;
    return root->findChild<QQuickItem*>(QLatin1String(name));
}



int tst_CollectionScenes::filterRowOf(const QString& label) const
{
    // Linear search over the filter list by display text, for example "Favourites (3)"; -1 when no
    // row has that exact label.
    for (int row = 0; row < m_c->filterList->rowCount(); ++row) {
        if (m_c->filterList->index(row, 0).data().toString() == label)
            return row;
    }
    return -1;
}


void tst_CollectionScenes::click(QQuickItem* target)
{
    // A QVERIFY inside a helper only returns from the helper; the calling test goes on, which is
    // why some tests check QTest::currentTestFailed afterwards.
    QVERIFY(target);
    // Waits for the target to show, for example a popup's row that is still appearing.
    QTRY_VERIFY(target->isVisible());
    // The item's centre in scene coordinates, which for a QQuickView are window coordinates for
    // the mouse event.
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

void tst_CollectionScenes::openDialogOn(Collection* collection)
{
    // The collection is wrapped as a QObject pointer in a QVariant for the QML function's
    // argument; a nullptr opens the dialog with no collection, in create mode.
    QVERIFY(QMetaObject::invokeMethod(m_window->rootObject(), "showManageCollectionDialog",
                                      Q_ARG(QVariant, QVariant::fromValue<QObject*>(collection))));
    // Waits for the dialog's opened state, so the callers can use its fields immediately.
    QTRY_VERIFY(named("dialog")->property("opened").toBool());
}

void tst_CollectionScenes::openFilterBox()
{
    // The box's popup, opened directly through its open method rather than by a click on the box.
    QObject* popup = item("box")->property("popup").value<QObject*>();
    QVERIFY(popup);
    QMetaObject::invokeMethod(popup, "open");
    QTRY_VERIFY(popup->property("opened").toBool());
}

QQuickItem* tst_CollectionScenes::buttonRow(const QString& name) const
{
    // Finds the check list's row whose ModelDataRole equals the name, then the visible delegate
    // named collectionRow plus that row; null when either is missing.
    for (int row = 0; row < m_c->checkList->rowCount(); ++row) {
        if (m_c->checkList->index(row, 0).data(CustomCollectionsModel::ModelDataRole).toString() == name) {
            return findItem(m_window->contentItem(), QStringLiteral("collectionRow%1").arg(row));
        }
    }
    return nullptr;
}

void tst_CollectionScenes::syncAndWait()
{
    // Replies are counted as the store network reports them; the lambda captures this local by
    // reference, so the connection is removed before the function returns.
    int replies = 0;
    const QMetaObject::Connection counting =
        connect(m_c->bed->api()->storeNetwork(), &StoreNetwork::replyArrived, this,
                [&replies] { ++replies; });
    m_c->collections->sync();
    // The list's reply, then one member list per collection it lists.
    QTRY_VERIFY_WITH_TIMEOUT(replies >= 1, WaitMs);
    // Lets the list reply be handled, so that rowCount below counts the collections of the new
    // list.
    QCoreApplication::processEvents();
    // With three collections listed, this waits for four replies in all: the list and three member
    // lists.
    QTRY_VERIFY_WITH_TIMEOUT(replies >= 1 + m_c->collections->rowCount(), WaitMs);
    // Lets the last member list's reply be handled before the test looks at the models.
    QCoreApplication::processEvents();
    disconnect(counting);
}

void tst_CollectionScenes::listWithout(const QStringList& ids)
{
    QJsonArray lists;
    // One JSON entry per collection the store really has, leaving out those whose id is in ids.
    for (const StoreCollection& list : (*m_store)->collections()) {
        if (!ids.contains(list.id))
            lists.append(
                QJsonObject{{"productListId", list.id}, {"name", list.name}, {"itemCount", list.items.size()}});
    }
    (*m_store)->setListedCollections(lists);
}

QStringList tst_CollectionScenes::storeMembers(const QString& id) const
{
    // The product ids from the pairs of the store's collection of that id; empty when no such
    // collection exists.
    QStringList members;
    for (const StoreCollection& list : (*m_store)->collections()) {
        if (list.id == id) {
            for (const auto& item : list.items)
                members << item.first;
        }
    }
    // Sorted, so the result can be compared with lists built in any order.
    members.sort();
    return members;
}

void tst_CollectionScenes::choose(int row)
{
    QQuickItem* box = item("box");
    box->setProperty("currentIndex", row);
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, row));
}

QStringList tst_CollectionScenes::rowTexts(const QString& prefix) const
{
    QStringList texts;
    // Delegates are read for rows 0, 1, ... until the first name that has no visible item, so a
    // missing row ends the list.
    for (int row = 0;; ++row) {
        QQuickItem* delegate = findItem(m_window->contentItem(), prefix + QString::number(row));
        if (!delegate)
            return texts;
        QString text;
        for (QQuickItem* child : delegate->findChildren<QQuickItem*>()) {
            // When several Text children have text, the last one found wins.
            if (child->inherits("QQuickText") && !child->property("text").toString().isEmpty())
                text = child->property("text").toString();
        }
        texts << text;
    }
}

void tst_CollectionScenes::filterBoxChoosesRows()
{
    // All (8), Not Downloaded (8), then the collections in name order.
    QCOMPARE(currentIndex(), 0);
    QCOMPARE(item("box")->property("displayText").toString(), QStringLiteral("All (8)"));
    // Row 3 is All, Not Downloaded, Campaign «Nordlicht», then Favourites, the collections being
    // in name order.
    openFilterBox();

    // A collection row: the library shows that collection.
    const int favourites = filterRowOf(QStringLiteral("Favourites (3)"));
    QCOMPARE(favourites, 3);
    QQuickItem* row = nullptr;
    // The delegates are only created once the popup has opened, hence the retry.
    QTRY_VERIFY((row = findItem(m_window->contentItem(), QStringLiteral("filterRow3"))));
    click(row);
    QCOMPARE(currentIndex(), 3);
    QCOMPARE(m_c->view->filter(), LibraryFilterType::CUSTOM_COLLECTION);
    QCOMPARE(m_c->view->customCollectionFilter(), collection(QStringLiteral("Favourites")));
    // Only Favourites' three products are left in the view.
    QCOMPARE(m_c->view->size(), 3);

    // A fixed row: its kind, no collection.
    openFilterBox();
    QTRY_VERIFY((row = findItem(m_window->contentItem(), QStringLiteral("filterRow1"))));
    click(row);
    QCOMPARE(m_c->view->filter(), LibraryFilterType::NOT_DOWNLOADED);
    QVERIFY(!m_c->view->customCollectionFilter());
}

void tst_CollectionScenes::currentRowKeepsItsEntry()
{
    QQuickItem* box = item("box");
    // Favourites, the same as choose(3).
    box->setProperty("currentIndex", 3);
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 3));
    QCOMPARE(m_c->view->customCollectionFilter(), collection(QStringLiteral("Favourites")));

    // A fixed row appears above: the same entry stays current.
    setFileStatus(0, LibraryFile::Downloaded);
    QTRY_COMPARE(currentIndex(), 4);
    QCOMPARE(m_c->filterList->index(4, 0).data().toString(), QStringLiteral("Favourites (3)"));
    // And the update row at the top.
    setFileStatus(1, LibraryFile::UpdateAvailable);
    QTRY_COMPARE(currentIndex(), 5);

    // One disappears above: still the same entry, and the library's filter
    // is set again to it.
    setFileStatus(1, LibraryFile::Remote);
    QTRY_COMPARE(currentIndex(), 4);
    QCOMPARE(m_c->view->filter(), LibraryFilterType::CUSTOM_COLLECTION);
    QCOMPARE(m_c->view->customCollectionFilter(), collection(QStringLiteral("Favourites")));
    QCOMPARE(m_c->view->size(), 3);
}

void tst_CollectionScenes::currentRowRemovedMovesUp()
{
    // The update row is the first row and current; after the last update
    // the row now first (all products) becomes current and the filter.
    setFileStatus(2, LibraryFile::UpdateAvailable);
    QTRY_COMPARE(m_c->filterList->index(0, 0).data(LibraryFilterModel::FilterTypeRole).toInt(),
                 int(LibraryFilterType::UPDATE_AVAILABLE));
    QTRY_COMPARE(currentIndex(), 1); // "All" moved down
    QQuickItem* box = item("box");
    // The update row is chosen in the way choose does it.
    box->setProperty("currentIndex", 0);
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 0));
    QCOMPARE(m_c->view->filter(), LibraryFilterType::UPDATE_AVAILABLE);
    // Choosing the update row acknowledges the updates in the filter list.
    QVERIFY(m_c->filterList->updatesWasAcknowledged());

    // The last update is gone, so its row goes; All, now row 0, becomes current and the view's
    // filter.
    setFileStatus(2, LibraryFile::Downloaded);
    QTRY_COMPARE(m_c->view->filter(), LibraryFilterType::ALL);
    QCOMPARE(currentIndex(), 0);
    QCOMPARE(box->property("displayText").toString(), QStringLiteral("All (8)"));
}

void tst_CollectionScenes::removedCollectionPutsTheFilterBack()
{
    QQuickItem* box = item("box");
    box->setProperty("currentIndex", 3);
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 3));
    QCOMPARE(m_c->view->filter(), LibraryFilterType::CUSTOM_COLLECTION);

    // The spy keeps counting across both removals, so the second wait is for a total of two.
    QSignalSpy removed(m_c->collections.get(), &CustomCollectionsModel::collectionRemoved);
    // Favourites is the current row; removing it makes the box go back to All and the view's
    // filter to ALL.
    QVERIFY(m_c->collections->removeCollection(collection(QStringLiteral("Favourites"))));
    QVERIFY(waitForSignals(removed, 1, WaitMs));
    QCOMPARE(m_c->view->filter(), LibraryFilterType::ALL);
    QCOMPARE(currentIndex(), 0);

    // A collection row below the current one going away changes nothing.
    box->setProperty("currentIndex", 2);
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 2));
    const Collection* chosen = m_c->view->customCollectionFilter();
    QVERIFY(chosen);
    QVERIFY(m_c->collections->removeCollection(collection(QStringLiteral("To print & bind"))));
    QVERIFY(waitForSignals(removed, 2, WaitMs));
    // A removal below the current row leaves both the index and the chosen collection untouched.
    QCOMPARE(currentIndex(), 2);
    QCOMPARE(m_c->view->customCollectionFilter(), chosen);
}

void tst_CollectionScenes::collectionButtonTicks()
{
    // Products 0 and 1 are selected; Favourites holds product 0 but not product 1, so its row
    // starts partly ticked.
    m_c->library->setData(m_c->library->index(0), true, OnlineLibrary::SelectedForSyncRole);
    m_c->library->setData(m_c->library->index(1), true, OnlineLibrary::SelectedForSyncRole);
    click(item("button"));
    QQuickItem* favourites = nullptr;
    QTRY_VERIFY((favourites = buttonRow(QStringLiteral("Favourites"))));
    QCOMPARE(favourites->property("state").toInt(), int(Qt::PartiallyChecked));
    Collection* target = collection(QStringLiteral("Favourites"));

    // What the store's collection holds with both selected products in, and
    // with both out.
    const QStringList selected{productId(0), productId(1)};
    // Both lists are derived from the store's own members, for example the members of Favourites
    // without the two products, and with both of them added and sorted.
    QStringList withNeither = storeMembers(target->id());
    for (const QString& id : selected)
        withNeither.removeAll(id);
    QStringList withBoth = withNeither + selected;
    withBoth.sort();

    // The state icon of a partly ticked row adds the missing product. The
    // row is busy until the store has answered, which may be over before a
    // look at it: every change is recorded as it comes.
    QSignalSpy busyChanges(favourites, SIGNAL(busyChanged()));
    QVERIFY(busyChanges.isValid());
    QQuickItem* icon = findItem(favourites, QStringLiteral("collectionStateIcon"));
    click(icon);
    QTRY_COMPARE_WITH_TIMEOUT(favourites->property("state").toInt(), int(Qt::Checked), WaitMs);
    QTRY_VERIFY(!favourites->property("busy").toBool());
    // One busy change for the request and one for its answer; the spy's total grows by two for
    // each tick below, to 4 and then 6.
    QCOMPARE(busyChanges.count(), 2); // busy, then no longer
    QVERIFY(target->containsProduct(productId(1)));
    QCOMPARE(storeMembers(target->id()), withBoth);
    // The list stays open after a tick.
    QVERIFY(item("button")->property("list").value<QObject*>()->property("visible").toBool());

    // Anywhere on a ticked row: both products out.
    click(favourites);
    QTRY_COMPARE_WITH_TIMEOUT(favourites->property("state").toInt(), int(Qt::Unchecked), WaitMs);
    QTRY_VERIFY(!favourites->property("busy").toBool());
    QCOMPARE(busyChanges.count(), 4);
    QVERIFY(!target->containsProduct(productId(0)));
    QVERIFY(!target->containsProduct(productId(1)));
    QCOMPARE(storeMembers(target->id()), withNeither);

    // On an unticked row: both in.
    click(favourites);
    QTRY_COMPARE_WITH_TIMEOUT(favourites->property("state").toInt(), int(Qt::Checked), WaitMs);
    QTRY_VERIFY(!favourites->property("busy").toBool());
    QCOMPARE(busyChanges.count(), 6);
    QCOMPARE(storeMembers(target->id()), withBoth);

    // The header asks for the dialog in create mode and closes the list.
    click(findItem(m_window->contentItem(), QStringLiteral("createNewCollectionHeader")));
    QTRY_VERIFY(named("dialog")->property("opened").toBool());
    QVERIFY(!named("dialog")->property("editMode").toBool());
}

void tst_CollectionScenes::collectionButtonForOneProduct()
{
    m_c->library->setData(m_c->library->index(0), true, OnlineLibrary::SelectedForSyncRole);
    // The check list's source is one product, number 5, while product 0 stays selected in the
    // library.
    m_c->single->setProductId(productId(5));
    m_c->checkList->setProductsSource(m_c->single.get());
    item("button")->setProperty("productMode", true);
    click(item("button"));
    QQuickItem* print = nullptr;
    QTRY_VERIFY((print = buttonRow(QStringLiteral("To print & bind"))));
    // The ticks follow product 5 alone: Favourites is unticked even though the selected product 0
    // is in it.
    QCOMPARE(print->property("state").toInt(), int(Qt::Checked));
    QCOMPARE(buttonRow(QStringLiteral("Favourites"))->property("state").toInt(), int(Qt::Unchecked));
    click(buttonRow(QStringLiteral("Favourites")));
    QTRY_COMPARE_WITH_TIMEOUT(buttonRow(QStringLiteral("Favourites"))->property("state").toInt(), int(Qt::Checked),
                              WaitMs);
    QVERIFY(collection(QStringLiteral("Favourites"))->containsProduct(productId(5)));
    // Ticking adds only product 5; the library's selection is not involved.
    QVERIFY(!collection(QStringLiteral("Favourites"))->containsProduct(productId(1)));
}

void tst_CollectionScenes::dialogCreates()
{
    QObject* dialog = named("dialog");
    openDialogOn(nullptr);
    // openDialogOn may have failed inside the helper; the test stops here instead of acting on a
    // closed dialog.
    if (QTest::currentTestFailed())
        return;
    QQuickItem* field = findItem(m_window->contentItem(), QStringLiteral("collectionNameField"));
    QVERIFY(field);
    // Focus goes to the name field when the dialog opens, so the key clicks below type into it.
    QTRY_VERIFY(field->hasActiveFocus());
    QCOMPARE(field->property("text").toString(), QString());
    // The confirm button is disabled while the field is empty.
    QVERIFY(!findItem(m_window->contentItem(), QStringLiteral("collectionConfirmButton"))->isEnabled());

    // Return in the empty field does nothing.
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QVERIFY(dialog->property("visible").toBool());

    QSignalSpy added(m_c->collections.get(), &CustomCollectionsModel::collectionAdded);
    // Iterating a QByteArray visits its ten characters and not the terminating zero.
    for (const char key : QByteArray("Adventures"))
        QTest::keyClick(m_window.get(), key);
    QVERIFY(findItem(m_window->contentItem(), QStringLiteral("collectionConfirmButton"))->isEnabled());
    // Return confirms once the name is valid.
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, WaitMs);
    QVERIFY(collection(QStringLiteral("Adventures")));
    // After creation, the dialog's collection is cleared or null, ready for the next opening.
    QVERIFY(dialog->property("collection").isNull() || !dialog->property("collection").value<QObject*>());
}

void tst_CollectionScenes::dialogRenames()
{
    QObject* dialog = named("dialog");
    Collection* favourites = collection(QStringLiteral("Favourites"));
    openDialogOn(favourites);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(dialog->property("editMode").toBool());
    QQuickItem* field = findItem(m_window->contentItem(), QStringLiteral("collectionNameField"));
    QCOMPARE(field->property("text").toString(), QStringLiteral("Favourites"));
    // The name is set directly on the field rather than typed.
    field->setProperty("text", QStringLiteral("Zeppelins"));
    QSignalSpy renamed(favourites, &Collection::nameChanged);
    click(findItem(m_window->contentItem(), QStringLiteral("collectionConfirmButton")));
    QTRY_COMPARE_WITH_TIMEOUT(renamed.count(), 1, WaitMs);
    QCOMPARE(favourites->name(), QStringLiteral("Zeppelins"));
    QVERIFY(!dialog->property("visible").toBool());
    // After saving, the dialog has closed and no longer holds the collection.
    QVERIFY(!dialog->property("collection").value<QObject*>());
}

void tst_CollectionScenes::dialogDeletesAfterConfirmation_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("yes") << "collectionDeleteYes";
    QTest::newRow("no") << "collectionDeleteNo";
    QTest::newRow("escape") << "";
}

void tst_CollectionScenes::dialogDeletesAfterConfirmation()
{
    QFETCH(QString, answer);

    QObject* dialog = named("dialog");
    Collection* favourites = collection(QStringLiteral("Favourites"));
    const QString id = favourites->id();
    openDialogOn(favourites);
    if (QTest::currentTestFailed())
        return;
    // In edit mode, the second button asks for the deletion confirmation.
    click(findItem(m_window->contentItem(), QStringLiteral("collectionSecondButton")));

    // The dialog closes; the confirmation has the collection.
    QObject* confirmation = dialog->property("deleteConfirmation").value<QObject*>();
    QVERIFY(confirmation);
    QTRY_VERIFY(confirmation->property("opened").toBool());
    QVERIFY(!dialog->property("visible").toBool());
    QCOMPARE(confirmation->property("collection").value<QObject*>(), favourites);
    QVERIFY(findItem(m_window->contentItem(), QStringLiteral("collectionDeleteConfirmationText"))
                ->property("text")
                .toString()
                .contains(QStringLiteral("Favourites")));

    QSignalSpy removed(m_c->collections.get(), &CustomCollectionsModel::collectionRemoved);
    if (answer.isEmpty()) {
        // Escape needs the active window that init waited for.
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
    }
    else
        click(findItem(m_window->contentItem(), answer));
    // All three answers close the confirmation and clear its collection.
    QTRY_VERIFY(!confirmation->property("visible").toBool());
    QTRY_VERIFY(!confirmation->property("collection").value<QObject*>());
    if (answer == QLatin1String("collectionDeleteYes")) {
        QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, WaitMs);
        // The removal signal carries the collection's id as its first argument.
        QCOMPARE(removed.first().at(0).toString(), id);
    } else {
        // A short wait in which any late removal would still be recorded before the spy is
        // checked.
        QTest::qWait(300);
        QVERIFY(removed.isEmpty());
        QVERIFY(collection(QStringLiteral("Favourites")));
    }
}

namespace {

// The Text items under the item that hold the text; each must show it as it
// stands: its natural width is that of every character in its font.
int checkShownPlain(QQuickItem* under, const QString& text)
{
    // Counts the items that show the text; stops with -1 at the first item whose width differs.
    int shown = 0;
    QList<QQuickItem*> items = under->findChildren<QQuickItem*>();
    // The item itself is checked as well as everything under it.
    items.prepend(under);
    for (QQuickItem* item : qAsConst(items)) {
        // Only items that show exactly this text and have a textFormat property count, so only
        // Text-like items are measured.
        if (item->property("text").toString() != text || !item->property("textFormat").isValid())
            continue;
        ++shown;
        const QFont font = item->property("font").value<QFont>();
        // The width of the raw characters in the item's font; if the markup were interpreted, the
        // implicit width would no longer match this.
        const qreal plain = QFontMetricsF(font).horizontalAdvance(text);
        const qreal width = item->property("implicitWidth").toReal();
        // A tolerance of 2 pixels for rounding between the two measurements.
        if (qAbs(width - plain) > 2) {
            qWarning("%s shows %s as %g pixels wide, not %g", qPrintable(item->objectName()), qPrintable(text),
                     width, plain);
            return -1;
        }
    }
    return shown;
}

} // namespace

void tst_CollectionScenes::namesArePlainText()
{
    // Markup in a name from the store is neither drawn nor fetched from.
    const QString name = QStringLiteral("<b>Bold</b> & <img src=\"%1/probe.png\"> co")
                             .arg(m_store->baseUrl().toString());
    QSignalSpy added(m_c->collections.get(), &CustomCollectionsModel::collectionAdded);
    QVERIFY(m_c->collections->addNewCollection(name));
    QVERIFY(waitForSignals(added, 1, WaitMs));
    openFilterBox();
    const int row = filterRowOf(name);
    QVERIFY(row >= 0);
    QQuickItem* delegate = nullptr;
    QTRY_VERIFY((delegate = findItem(m_window->contentItem(), QStringLiteral("filterRow%1").arg(row))));
    // Exactly one Text item in the delegate shows the name.
    QCOMPARE(checkShownPlain(delegate, name), 1);

    // Chosen, the box shows it as its current entry.
    click(delegate);
    QTRY_COMPARE(currentIndex(), row);
    QQuickItem* box = item("box");
    const QString current = box->property("displayText").toString();
    // The box's content item shows the display text, which is the name followed by the count.
    QCOMPARE(checkShownPlain(box->property("contentItem").value<QQuickItem*>(), current), 1);
    QVERIFY(current.contains(name));

    // The collection button's check list.
    click(item("button"));
    QQuickItem* checkRow = nullptr;
    QTRY_VERIFY((checkRow = buttonRow(name)));
    QVERIFY(checkShownPlain(checkRow, name) >= 1);

    // Gives any image fetch that a renderer might start time to reach the store.
    QTest::qWait(100);
    // No request for the probe image arrived, so the markup was never loaded as an image.
    QCOMPARE(m_store->simulator().requests(QStringLiteral("/probe.png")).size(), 0);
}

void tst_CollectionScenes::renameDialogSurvivesAListReply()
{
    QObject* dialog = named("dialog");
    Collection* favourites = collection(QStringLiteral("Favourites"));
    const QString id = favourites->id();
    // The store's collection count before the dialog opens, used to show that saving did not
    // create a new collection.
    const int lists = (*m_store)->collections().size();
    openDialogOn(favourites);
    if (QTest::currentTestFailed())
        return;

    // A sync while the dialog is open; afterwards the dialog still points to the same Collection
    // object.
    syncAndWait();
    QVERIFY(dialog->property("visible").toBool());
    QVERIFY(dialog->property("editMode").toBool());
    QCOMPARE(dialog->property("collection").value<QObject*>(), favourites);

    // Save renames that collection; nothing new is created.
    QQuickItem* field = findItem(m_window->contentItem(), QStringLiteral("collectionNameField"));
    field->setProperty("text", QStringLiteral("Zeppelins"));
    QSignalSpy renamed(favourites, &Collection::nameChanged);
    click(findItem(m_window->contentItem(), QStringLiteral("collectionConfirmButton")));
    QTRY_COMPARE_WITH_TIMEOUT(renamed.count(), 1, WaitMs);
    QCOMPARE(favourites->name(), QStringLiteral("Zeppelins"));
    // The store has the same number of collections, so the save renamed the collection rather than
    // creating one.
    QCOMPARE((*m_store)->collections().size(), lists);
    // The last request on the collections path is a PATCH.
    QCOMPARE((*m_store)->requests(QStringLiteral("/api/vBeta/product_lists")).last().method, QByteArray("PATCH"));
    // Only the collection with the remembered id has the new name.
    for (const StoreCollection& list : (*m_store)->collections())
        QCOMPARE(list.name == QStringLiteral("Zeppelins"), list.id == id);
}

void tst_CollectionScenes::deleteConfirmationSurvivesAListReply()
{
    QObject* dialog = named("dialog");
    Collection* favourites = collection(QStringLiteral("Favourites"));
    const QString id = favourites->id();
    openDialogOn(favourites);
    if (QTest::currentTestFailed())
        return;
    click(findItem(m_window->contentItem(), QStringLiteral("collectionSecondButton")));
    QObject* confirmation = dialog->property("deleteConfirmation").value<QObject*>();
    QTRY_VERIFY(confirmation->property("opened").toBool());

    syncAndWait();
    QVERIFY(confirmation->property("visible").toBool());
    QCOMPARE(confirmation->property("collection").value<QObject*>(), favourites);

    QSignalSpy removed(m_c->collections.get(), &CustomCollectionsModel::collectionRemoved);
    click(findItem(m_window->contentItem(), QStringLiteral("collectionDeleteYes")));
    QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, WaitMs);
    // Checked again after the wait, so a second removal signal would fail the test.
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.first().first().toString(), id);
    // The collection is gone from the model and from the store.
    QVERIFY(!m_c->collections->collectionById(id));
    for (const StoreCollection& list : (*m_store)->collections())
        QVERIFY(list.id != id);
}

void tst_CollectionScenes::dialogClosesWhenItsCollectionGoes()
{
    // The rename dialog, then the deletion confirmation, each open when the
    // store's list no longer has their collection: each closes, and nothing
    // is renamed, created or deleted.
    QObject* dialog = named("dialog");
    // The same confirmation object serves both rounds.
    QObject* confirmation = dialog->property("deleteConfirmation").value<QObject*>();
    const int lists = (*m_store)->collections().size();
    QStringList gone;
    for (const QString& name : {QStringLiteral("Favourites"), QStringLiteral("To print & bind")}) {
        Collection* doomed = collection(name);
        openDialogOn(doomed);
        if (QTest::currentTestFailed())
            return;
        // The first round leaves the rename dialog open; the second goes on to the deletion
        // confirmation.
        const bool confirming = name != QLatin1String("Favourites");
        if (confirming) {
            click(findItem(m_window->contentItem(), QStringLiteral("collectionSecondButton")));
            QTRY_VERIFY(confirmation->property("opened").toBool());
        }
        // gone accumulates, so the second list still leaves out Favourites as well.
        gone << doomed->id();
        listWithout(gone);
        syncAndWait();
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTRY_VERIFY(!confirmation->property("visible").toBool());
        QVERIFY(!dialog->property("collection").value<QObject*>());
        QVERIFY(!confirmation->property("collection").value<QObject*>());
    }
    // The model has lost both collections while the store still has all of them: only the local
    // copies were dropped.
    QCOMPARE(m_c->collections->rowCount(), lists - 2);
    QCOMPARE((*m_store)->collections().size(), lists);
    // Every request on the collections path was a GET, so nothing was renamed, created or deleted.
    for (const StoreRequest& request : (*m_store)->requests(QStringLiteral("/api/vBeta/product_lists")))
        QCOMPARE(request.method, QByteArray("GET"));
}

void tst_CollectionScenes::dialogRefusesWhiteSpaceNames()
{
    QObject* dialog = named("dialog");
    openDialogOn(nullptr);
    if (QTest::currentTestFailed())
        return;
    QQuickItem* field = findItem(m_window->contentItem(), QStringLiteral("collectionNameField"));
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keyClick(m_window.get(), Qt::Key_Space);
    QTest::keyClick(m_window.get(), Qt::Key_Space);
    // Two typed spaces reach the field, which still refuses them.
    QCOMPARE(field->property("text").toString(), QStringLiteral("  "));
    QVERIFY(!findItem(m_window->contentItem(), QStringLiteral("collectionConfirmButton"))->isEnabled());
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QVERIFY(dialog->property("visible").toBool());

    // The same in edit mode.
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QTRY_VERIFY(!dialog->property("visible").toBool());
    openDialogOn(collection(QStringLiteral("Favourites")));
    if (QTest::currentTestFailed())
        return;
    // The field found for create mode is the same item in edit mode, and here it gets spaces and a
    // tab.
    field->setProperty("text", QStringLiteral(" \t "));
    QVERIFY(!findItem(m_window->contentItem(), QStringLiteral("collectionConfirmButton"))->isEnabled());
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QVERIFY(dialog->property("visible").toBool());
    // A single request on that path in all, so neither refused name sent anything more to the
    // store.
    QVERIFY(m_store->simulator().requests(QStringLiteral("/api/vBeta/product_lists")).size() == 1);
}

void tst_CollectionScenes::chosenCollectionSurvivesAListReply()
{
    // The second collection, Favourites, is the filter.
    choose(3);
    Collection* favourites = collection(QStringLiteral("Favourites"));
    QCOMPARE(m_c->view->customCollectionFilter(), favourites);
    QCOMPARE(m_c->view->size(), 3);
    QCOMPARE(boxText(), QStringLiteral("Favourites (3)"));
    // The filter kind and the filter collection must not change at any point during the syncs.
    QSignalSpy kindChanged(m_c->view.get(), &LibrarySortFilterModel::filterTypeChanged);
    QSignalSpy collectionChanged(m_c->view.get(), &LibrarySortFilterModel::customCollectionFilterChanged);
    // The smallest size the view reaches on any removal, reset or layout change, so a brief
    // emptying during a sync would show.
    int fewest = m_c->view->size();
    const auto sample = [&] { fewest = qMin(fewest, m_c->view->size()); };
    connect(m_c->view.get(), &QAbstractItemModel::rowsRemoved, this, sample);
    connect(m_c->view.get(), &QAbstractItemModel::modelReset, this, sample);
    connect(m_c->view.get(), &QAbstractItemModel::layoutChanged, this, sample);

    // The same list again, then one with a new collection that sorts
    // before it: the box stays on its entry, the view keeps its rows.
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            // Atlases is created at the store through the API, bypassing the model, so only the
            // following sync brings it in.
            NetworkReplyWrapper* creation = m_c->bed->api()->requestNewCollectionId(QStringLiteral("Atlases"));
            QSignalSpy created(creation, &NetworkReplyWrapper::replyFinished);
            QVERIFY(waitForSignals(created, 1, WaitMs));
        }
        syncAndWait();
        // Atlases sorts before Campaign «Nordlicht» and takes row 2, so in the second round
        // Favourites moves from 3 to 4.
        QCOMPARE(currentIndex(), 3 + round);
        QCOMPARE(boxText(), QStringLiteral("Favourites (3)"));
        QCOMPARE(m_c->filterList->customCollectionAt(currentIndex()), favourites);
        QCOMPARE(m_c->view->customCollectionFilter(), favourites);
        QCOMPARE(m_c->view->size(), 3);
        QCOMPARE(fewest, 3);
        QCOMPARE(kindChanged.count(), 0);
        QCOMPARE(collectionChanged.count(), 0);
    }
    QCOMPARE(m_c->filterList->index(2, 0).data().toString(), QStringLiteral("Atlases"));

    // The check list still knows the members: a selected member is ticked.
    m_c->select(0);
    click(item("button"));
    QQuickItem* row = nullptr;
    QTRY_VERIFY((row = buttonRow(QStringLiteral("Favourites"))));
    QCOMPARE(row->property("state").toInt(), int(Qt::Checked));
    // Removes the sampling connections, whose lambda captures locals of this function.
    disconnect(m_c->view.get(), nullptr, this, nullptr);
}

void tst_CollectionScenes::creationKeepsTheChosenCollection()
{
    choose(3);
    Collection* favourites = collection(QStringLiteral("Favourites"));
    QCOMPARE(boxText(), QStringLiteral("Favourites (3)"));

    // A new collection whose row comes before the chosen one.
    QObject* dialog = named("dialog");
    openFilterBox();
    // The filter box's footer opens the dialog in create mode.
    click(findItem(m_window->contentItem(), QStringLiteral("createCollectionFooter")));
    QTRY_VERIFY(dialog->property("opened").toBool());
    QQuickItem* field = findItem(m_window->contentItem(), QStringLiteral("collectionNameField"));
    QTRY_VERIFY(field->hasActiveFocus());
    QSignalSpy added(m_c->collections.get(), &CustomCollectionsModel::collectionAdded);
    for (const char key : QByteArray("Atlases"))
        QTest::keyClick(m_window.get(), key);
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, WaitMs);
    // The new collection takes row 2, before Campaign «Nordlicht».
    QTRY_COMPARE(m_c->filterList->index(2, 0).data().toString(), QStringLiteral("Atlases"));

    // The box shows what the library shows: still the chosen collection.
    QCOMPARE(currentIndex(), 4);
    QCOMPARE(boxText(), QStringLiteral("Favourites (3)"));
    QCOMPARE(m_c->view->customCollectionFilter(), favourites);
    QCOMPARE(m_c->view->size(), 3);
}

void tst_CollectionScenes::chosenCollectionDroppedByTheStoreFallsBackToAll()
{
    choose(3);
    Collection* favourites = collection(QStringLiteral("Favourites"));
    QCOMPARE(m_c->view->size(), 3);
    QSignalSpy kindChanged(m_c->view.get(), &LibrarySortFilterModel::filterTypeChanged);

    // The store's list leaves out Favourites while the store itself still holds it.
    listWithout({favourites->id()});
    syncAndWait();
    QCOMPARE(m_c->view->filter(), LibraryFilterType::ALL);
    QVERIFY(!m_c->view->customCollectionFilter());
    // One change of kind, to ALL, and nothing more.
    QCOMPARE(kindChanged.count(), 1);
    QCOMPARE(currentIndex(), 0);
    QCOMPARE(boxText(), QStringLiteral("All (8)"));
    // With the filter back to ALL, all eight products show again.
    QCOMPARE(m_c->view->size(), 8);
    QVERIFY(!collection(QStringLiteral("Favourites")));
}

void tst_CollectionScenes::listsSortNamesWithoutRegardToCase()
{
    // Lower-case names among the capitals.
    QSignalSpy added(m_c->collections.get(), &CustomCollectionsModel::collectionAdded);
    int names = 0;
    for (const QString& name : {QStringLiteral("zines"), QStringLiteral("atlases"), QStringLiteral("dungeons")}) {
        QVERIFY(m_c->collections->addNewCollection(name));
        // The spy keeps counting, so each wait is for the total so far: 1, 2, then 3.
        QVERIFY(waitForSignals(added, ++names, WaitMs));
    }
    // Case is ignored when sorting: "atlases" comes before "Campaign" and "zines" comes last.
    const QStringList sorted{"atlases", "Campaign «Nordlicht»", "dungeons", "Favourites", "To print & bind", "zines"};

    openFilterBox();
    // Row 7 is the last one: two fixed rows and six collections.
    QTRY_VERIFY(findItem(m_window->contentItem(), QStringLiteral("filterRow7")));
    // The two fixed rows are dropped, then each trailing count such as " (3)" is removed.
    QStringList shown = rowTexts(QStringLiteral("filterRow")).mid(2);
    for (QString& text : shown)
        text.remove(QRegularExpression(QStringLiteral(" \\(\\d+\\)$")));
    QCOMPARE(shown, sorted);
    // The filter box's list is closed before the button's list is opened.
    QMetaObject::invokeMethod(item("box")->property("popup").value<QObject*>(), "close");

    click(item("button"));
    // Row 5 is the last of the six collections; the check list has no fixed rows and no counts.
    QTRY_VERIFY(findItem(m_window->contentItem(), QStringLiteral("collectionRow5")));
    QCOMPARE(rowTexts(QStringLiteral("collectionRow")), sorted);
}

int main(int argc, char** argv)
{
    // The warning handler is installed before the application object exists.
    QmlWarnings::install();
    QApplication app(argc, argv);
    tst_CollectionScenes test;
    // Runs each slot in declaration order, with init before and cleanup after each one.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_collectionscenes.moc"
