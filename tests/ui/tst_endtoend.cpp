// The path of a new user through the real application object and its real
// scenes against the store simulator, driven by mouse clicks and key presses
// in the windows: type the demo account into the sign-in scene, both library
// views, every sort entry, a search, the filter box, a product's details and
// the download of its files, the built-in reader with its contents, search,
// every zoom entry, two pages per row, a second book and a file that is no
// book, back to the library and to the reader again, the collection button's
// list, the settings' boxes, the tray menu, sign out. Every list and menu is
// opened with a click, its shown entries compared and what an entry does
// checked. The run prints no warning and no "ERROR" line. With logging on and the program's own message handler,
// neither the log file, the standard output nor the settings file holds the
// e-mail address, the password, the application key or a token.

#include "collection.h"
#include "customcollectionsmodel.h"
#include "filemd5.h"
#include "folionexapplication.h"
#include "itemfilesmodel.h"
#include "l10n.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "librarysortfiltermodel.h"
#include "logger.h"
#include "memorycredentialstore.h"
#include "programprofile.h"
#include "qmlwarnings.h"
#include "settings.h"
#include "teststore.h"
#include "warningcapture.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QSettings>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int WaitMs = 30000;

FolionexApplication* theApp = nullptr;
MemoryCredentialStore* theCredentials = nullptr;

QQuickItem* root()
{
    return theApp->mainView()->rootObject();
}

QQuickItem* currentScene()
{
    auto* stack = root()->findChild<QQuickItem*>(QStringLiteral("stackView"));
    return stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
}

QString currentSceneName()
{
    QQuickItem* scene = currentScene();
    return scene ? scene->objectName() : QString();
}

QAbstractItemModel* contextModel(const char* name)
{
    const QVariant value = theApp->mainView()->rootContext()->contextProperty(QString::fromLatin1(name));
    return qobject_cast<QAbstractItemModel*>(value.value<QObject*>());
}

bool stackSettled()
{
    auto* stack = root()->findChild<QQuickItem*>(QStringLiteral("stackView"));
    return stack && !stack->property("busy").toBool();
}

// The item of the popup, menu or dialog that shows the item; nullptr outside one.
QQuickItem* popupItemOf(QQuickItem* item)
{
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        if (at->inherits("QQuickPopupItem"))
            return at;
    }
    return nullptr;
}

// Nothing in the tree waits for its polish: its positioners and views have
// put their items where the next frame shows them.
bool laidOut(QQuickItem* item)
{
    if (QQuickTest::qIsPolishScheduled(item))
        return false;
    const QList<QQuickItem*> children = item->childItems();
    return std::all_of(children.cbegin(), children.cend(), laidOut);
}

// The standard output of the program, into a file while the scenario runs.
class StdoutCapture
{
public:
    explicit StdoutCapture(const QString& path) : m_path(path)
    {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int file = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (m_saved >= 0 && file >= 0)
            dup2(file, STDOUT_FILENO);
        if (file >= 0)
            close(file);
    }

    // Gives the standard output back; what a failed check printed meanwhile
    // goes to the standard error, so that the reason is not lost.
    ~StdoutCapture()
    {
        std::fflush(stdout);
        if (m_saved >= 0) {
            dup2(m_saved, STDOUT_FILENO);
            close(m_saved);
        }
        if (QTest::currentTestFailed()) {
            QFile file(m_path);
            if (file.open(QIODevice::ReadOnly))
                std::fprintf(stderr, "%s\n", file.readAll().constData());
        }
    }

    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

private:
    QString m_path;
    int m_saved = -1;
};

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void wholeRunWithoutAWarning();

private:
    // Fails with the step's name on any warning or "ERROR" line since the
    // last check.
    void checkQuiet(const char* step);
    void click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton);
    void typeInto(QQuickItem* item, const QString& text);
    void typeInto(const char* field, const QString& text);
    static QQuickItem* find(QQuickItem* from, const QString& name);
    // The delegate of a list view's row, scrolled into view.
    static QQuickItem* viewItem(QQuickItem* view, int row);
    static QQuickItem* fileRow(QQuickItem* scene, int row);
    // The texts and icon addresses an item shows, in their order.
    static QStringList shownTexts(QQuickItem* item);
    static QStringList shownIcons(QQuickItem* item);
    // Opens a combo box's list with a click; the list view of its popup.
    void openList(QQuickItem* box, QQuickItem** list);
    // Opens the list, compares the shown texts of every entry, clicks the
    // entry of the index; the list closes (what the entry does is the
    // caller's to check).
    void choose(QQuickItem* box, int index, const QStringList& texts);
    // Opens a field's context menu with a right click and compares its entries.
    void openFieldMenu(QQuickItem* field, const QStringList& texts, QObject** menu);

    void signIn(TestStore& store, QStringList* secrets);
    void libraryViews(TestStore& store);
    void detailsAndDownloads(TestStore& store);
    void reader();
    void collections(TestStore& store);
    void settings();
    void trayMenu();
    void signOut();

    void scenario(TestStore& store, QStringList* secrets);

    LibraryItem* m_product = nullptr;
    // A book from outside the library, opened in the reader.
    QTemporaryDir m_otherFolder;
};

void TestEndToEnd::initTestCase()
{
    QVERIFY(theApp);
    QCOMPARE(currentSceneName(), QStringLiteral("loginWindow"));
    // No copies of an earlier run, which a scan would find.
    const QString libraryFolder = theApp->settings()->libraryDirectory();
    QVERIFY(libraryFolder.startsWith(QDir::homePath() + QLatin1Char('/')));
    QVERIFY(QDir(libraryFolder).removeRecursively());
    theApp->mainView()->resize(1280, 800);
    theApp->mainView()->requestActivate();
    QVERIFY(QTest::qWaitForWindowExposed(theApp->mainView()));
}

void TestEndToEnd::cleanup()
{
    const QStringList warnings = QmlWarnings::take();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

void TestEndToEnd::checkQuiet(const char* step)
{
    QStringList messages = WarningCapture::take() + QmlWarnings::take();
    messages.removeDuplicates();
    const QString report = QLatin1String(step) + QStringLiteral(":\n") + messages.join(QLatin1Char('\n'));
    QVERIFY2(messages.isEmpty(), qPrintable(report));
}

void TestEndToEnd::click(QQuickItem* item, Qt::MouseButton button)
{
    QVERIFY(item);
    QTRY_VERIFY(item->isVisible() && item->isEnabled() && item->window());
    const auto centre = [item] { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); };
    // A popup that has just opened lays its items out with its first frame;
    // until then they can lie elsewhere (the collection list's rows over its
    // heading). The click waits for what a user sees: the popup laid out,
    // the item inside it.
    if (QQuickItem* popup = popupItemOf(item))
        QTRY_VERIFY(laidOut(popup) && popup->contains(popup->mapFromScene(centre())));
    QTest::mouseClick(item->window(), button, Qt::NoModifier, centre().toPoint());
}

void TestEndToEnd::typeInto(QQuickItem* item, const QString& text)
{
    QVERIFY(item);
    click(item);
    QTRY_VERIFY(item->hasActiveFocus());
    for (const QChar c : text)
        QTest::keyClick(item->window(), c.toLatin1());
    QCOMPARE(item->property("text").toString(), text);
}

void TestEndToEnd::typeInto(const char* field, const QString& text)
{
    typeInto(find(currentScene(), field), text);
}

QQuickItem* TestEndToEnd::find(QQuickItem* from, const QString& name)
{
    if (!from)
        return nullptr;
    if (auto* child = from->findChild<QQuickItem*>(name))
        return child;
    // Delegates and popups' items are in the visual tree only.
    for (QQuickItem* child : from->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem* found = find(child, name))
            return found;
    }
    return nullptr;
}

QQuickItem* TestEndToEnd::viewItem(QQuickItem* view, int row)
{
    QQuickItem* item = nullptr;
    if (view) {
        QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 0 /* Beginning */));
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, row));
    }
    return item;
}

QQuickItem* TestEndToEnd::fileRow(QQuickItem* scene, int row)
{
    return viewItem(find(scene, "fileList"), row);
}

QStringList TestEndToEnd::shownTexts(QQuickItem* item)
{
    QStringList texts;
    if (!item || !item->isVisible())
        return texts;
    if (qstrcmp(item->metaObject()->className(), "QQuickText") == 0 && !item->property("text").toString().isEmpty())
        texts << item->property("text").toString();
    for (QQuickItem* child : item->childItems())
        texts += shownTexts(child);
    return texts;
}

QStringList TestEndToEnd::shownIcons(QQuickItem* item)
{
    QStringList icons;
    if (!item || !item->isVisible())
        return icons;
    if (item->inherits("QQuickImage") && !item->property("source").toUrl().isEmpty())
        icons << item->property("source").toUrl().toString();
    for (QQuickItem* child : item->childItems())
        icons += shownIcons(child);
    return icons;
}

void TestEndToEnd::openList(QQuickItem* box, QQuickItem** list)
{
    *list = nullptr;
    QVERIFY(box);
    click(box);
    auto* popup = box->property("popup").value<QObject*>();
    QVERIFY(popup);
    QTRY_VERIFY_WITH_TIMEOUT(popup->property("opened").toBool(), 5000);
    auto* view = popup->property("contentItem").value<QQuickItem*>();
    const int count = box->property("count").toInt();
    QTRY_VERIFY_WITH_TIMEOUT(view && view->property("count").toInt() == count, 5000);
    *list = view;
}

void TestEndToEnd::choose(QQuickItem* box, int index, const QStringList& texts)
{
    QVERIFY(box);
    QQuickItem* list = nullptr;
    openList(box, &list);
    QVERIFY2(list, qPrintable(box->objectName()));
    QCOMPARE(box->property("count").toInt(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        QQuickItem* entry = nullptr;
        QTRY_VERIFY((entry = viewItem(list, i)) != nullptr);
        QCOMPARE(shownTexts(entry), QStringList{texts[i]});
    }
    QQuickItem* entry = viewItem(list, index);
    click(entry);
    auto* popup = box->property("popup").value<QObject*>();
    QTRY_VERIFY(!popup->property("visible").toBool());
}

void TestEndToEnd::openFieldMenu(QQuickItem* field, const QStringList& texts, QObject** found)
{
    *found = nullptr;
    QVERIFY(field);
    QObject* menu = nullptr;
    for (QObject* child : field->findChildren<QObject*>()) {
        if (child->inherits("QQuickMenu"))
            menu = child;
    }
    QVERIFY(menu);
    const QPoint at = field->mapToScene(QPointF(field->width() - 10, field->height() / 2)).toPoint();
    QTest::mouseClick(field->window(), Qt::RightButton, Qt::NoModifier, at);
    QTRY_VERIFY_WITH_TIMEOUT(menu->property("opened").toBool(), 5000);
    QStringList shown;
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        shown << (item ? item->property("text").toString() : QString());
    }
    QCOMPARE(shown, texts);
    *found = menu;
}

void TestEndToEnd::signIn(TestStore& store, QStringList* secrets)
{
    const StoreAccount account = store->demoAccount();
    *secrets << account.email << account.password << account.applicationKey;
    const L10n texts;

    // The sign-in scene, as a user fills it; the e-mail field's menu pastes.
    QCOMPARE(currentSceneName(), QStringLiteral("loginWindow"));
    QGuiApplication::clipboard()->setText(account.email);
    QQuickItem* email = find(currentScene(), "emailField");
    click(email);
    QObject* menu = nullptr;
    openFieldMenu(email, {texts.paste(), texts.copy()}, &menu);
    QVERIFY(menu);
    QQuickItem* paste = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, paste), Q_ARG(int, 0));
    click(paste);
    QTRY_COMPARE(email->property("text").toString(), account.email);
    QTRY_VERIFY(!menu->property("visible").toBool());
    openFieldMenu(find(currentScene(), "passwordField"), {texts.paste()}, &menu);
    QVERIFY(menu);
    QMetaObject::invokeMethod(menu, "close");
    QTRY_VERIFY(!menu->property("visible").toBool());
    openFieldMenu(find(currentScene(), "keyField"), {texts.paste()}, &menu);
    QVERIFY(menu);
    QMetaObject::invokeMethod(menu, "close");
    QTRY_VERIFY(!menu->property("visible").toBool());
    QGuiApplication::clipboard()->clear();

    typeInto("passwordField", account.password);
    click(find(currentScene(), "logInButton"));
    QTRY_VERIFY_WITH_TIMEOUT(theApp->remoteAPI()->loggedIn(), WaitMs);
    QTRY_COMPARE(currentSceneName(), QStringLiteral("mainScreen"));
    for (const QString& value : theCredentials->entries())
        *secrets << value;
    QCOMPARE(theCredentials->entries().size(), 3);
}

void TestEndToEnd::libraryViews(TestStore& store)
{
    const L10n texts;
    OnlineLibrary* library = theApp->onlineLibrary();
    const QVector<SampleProduct> products = store->products();
    QCOMPARE(library->rowCount(), products.size());

    // The rows of the list view, one per product, each with its title; the
    // first-login notice is gone once the refresh has ended.
    QQuickItem* listView = find(currentScene(), "libraryListView");
    QVERIFY(listView);
    QTRY_VERIFY(listView->isVisible());
    QTRY_COMPARE(listView->property("count").toInt(), products.size());
    QStringList titles;
    for (int r = 0; r < products.size(); ++r) {
        QQuickItem* item = viewItem(listView, r);
        QVERIFY(item);
        QQuickItem* title = find(item, "rowTitle");
        QVERIFY(title);
        titles << title->property("text").toString();
    }
    QStringList libraryTitles;
    for (int r = 0; r < library->rowCount(); ++r)
        libraryTitles << library->libraryItem(r)->title();
    titles.sort();
    libraryTitles.sort();
    QCOMPARE(titles, libraryTitles);

    // The tiles, and back.
    QQuickItem* toggle = find(currentScene(), "viewToggle");
    click(toggle);
    QQuickItem* tiles = find(currentScene(), "libraryTileView");
    QTRY_VERIFY(tiles && tiles->isVisible());
    QTRY_COMPARE(tiles->property("count").toInt(), products.size());
    QTRY_VERIFY(viewItem(tiles, products.size() - 1));
    click(toggle);
    QTRY_VERIFY(listView->isVisible());
    checkQuiet("both views");

    // Every sort entry, each writing its key; the first at the end again.
    auto* model = qobject_cast<LibrarySortFilterModel*>(
        theApp->mainView()->rootContext()->contextProperty(QStringLiteral("libraryModel")).value<QObject*>());
    QVERIFY(model);
    const QStringList sortTexts{texts.newToOld(),    texts.oldToNew(),    texts.titleAZ(),      texts.titleZA(),
                                texts.publisherAZ(), texts.publisherZA(), texts.ruleSystemAZ(), texts.ruleSystemZA()};
    const QByteArrayList keys{"purchasedNewest", "purchasedOldest", "titleAZ",      "titleZA",
                              "publisherAZ",     "publisherZA",     "ruleSystemAZ", "ruleSystemZA"};
    QQuickItem* sortBox = find(currentScene(), "sortBox");
    for (int i : {1, 2, 3, 4, 5, 6, 7, 0}) {
        choose(sortBox, i, sortTexts);
        QCOMPARE(model->sortRole(), keys[i]);
        QCOMPARE(sortBox->property("displayText").toString(), sortTexts[i]);
    }
    checkQuiet("sort box");

    // A search by a word of one title.
    const QString title = library->libraryItem(0)->title();
    const QString word = title.section(QLatin1Char(' '), 0, 0);
    typeInto(find(currentScene(), "searchField"), word);
    QTRY_COMPARE(model->filterString(), word);
    QTRY_VERIFY(listView->property("count").toInt() >= 1);
    QVERIFY(listView->property("count").toInt() <= products.size());
    for (int i = 0; i < word.size(); ++i)
        QTest::keyClick(theApp->mainView(), Qt::Key_Backspace);
    QTRY_COMPARE(model->filterString(), QString());
    QTRY_COMPARE(listView->property("count").toInt(), products.size());
    checkQuiet("search");

    // The filter box lists its model's rows; the first (the whole library)
    // is chosen again.
    QQuickItem* filterBox = find(currentScene(), "collectionsInfoComboBox");
    QVERIFY(filterBox);
    click(filterBox);
    auto* filterPopup = filterBox->property("popup").value<QObject*>();
    QVERIFY(filterPopup);
    QTRY_VERIFY(filterPopup->property("opened").toBool());
    auto* filterList = filterPopup->property("contentItem").value<QQuickItem*>();
    const int filters = filterBox->property("count").toInt();
    QVERIFY(filters >= 2);
    for (int i = 0; i < filters; ++i) {
        QString text;
        QMetaObject::invokeMethod(filterBox, "textAt", Q_RETURN_ARG(QString, text), Q_ARG(int, i));
        QQuickItem* entry = nullptr;
        QTRY_VERIFY((entry = find(filterList, QStringLiteral("filterRow%1").arg(i))) != nullptr);
        QVERIFY2(shownTexts(entry).contains(text), qPrintable(text));
    }
    click(find(filterList, QStringLiteral("filterRow0")));
    QTRY_VERIFY(!filterBox->property("popup").value<QObject*>()->property("visible").toBool());
    QTRY_COMPARE(listView->property("count").toInt(), products.size());
    checkQuiet("filter box");
}

void TestEndToEnd::detailsAndDownloads(TestStore& store)
{
    OnlineLibrary* library = theApp->onlineLibrary();
    QQuickItem* listView = find(currentScene(), "libraryListView");
    const QVector<SampleProduct> products = store->products();

    // The product with the most files, opened with a click on its row.
    int row = 0;
    for (int r = 0; r < library->rowCount(); ++r) {
        if (library->filesCount(r) > library->filesCount(row))
            row = r;
    }
    LibraryItem* product = library->libraryItem(row);
    m_product = product;
    ItemFilesModel* files = product->filesModel();
    const int fileCount = files->rowCount();
    QVERIFY(fileCount >= 2);
    QQuickItem* productRow = nullptr;
    for (int r = 0; r < products.size(); ++r) {
        QQuickItem* item = viewItem(listView, r);
        if (item && item->property("item").value<QObject*>() == product)
            productRow = item;
    }
    QVERIFY(productRow);
    click(find(productRow, "rowClickArea"));
    QTRY_COMPARE(currentSceneName(), QStringLiteral("bookDetails"));
    QTRY_VERIFY(stackSettled());
    QQuickItem* details = currentScene();
    QQuickItem* title = find(details, "bookTitle");
    QVERIFY(title);
    QCOMPARE(title->property("text").toString(), product->title());
    // The cover comes from the store through the program's cover cache.
    QQuickItem* cover = find(details, "cover");
    QVERIFY(cover);
    QTRY_VERIFY_WITH_TIMEOUT(cover->property("mainImage").value<QObject*>()->property("status").toInt() == 1, WaitMs);

    // Each file's download button, one after the other as a user would.
    for (int i = 0; i < fileCount; ++i) {
        QQuickItem* item = nullptr;
        QTRY_VERIFY((item = fileRow(details, i)) != nullptr);
        QQuickItem* button = find(item, "actionButton");
        QVERIFY(button);
        QCOMPARE(button->property("fileAction").toString(), QStringLiteral("download"));
        click(button);
        QTRY_VERIFY(files->libraryFile(i) && files->libraryFile(i)->status() != LibraryFile::Remote);
    }
    const auto allDownloaded = [files] {
        for (int i = 0; i < files->rowCount(); ++i) {
            if (files->libraryFile(i)->status() != LibraryFile::Downloaded)
                return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(allDownloaded(), WaitMs);

    // Verified copies, and rows that now offer to delete them.
    const SampleProduct* sample = nullptr;
    for (const SampleProduct& p : products) {
        if (p.productId == product->productId())
            sample = &p;
    }
    QVERIFY(sample);
    for (int i = 0; i < fileCount; ++i) {
        LibraryFile* file = files->libraryFile(i);
        QCOMPARE(md5OfFile(file->fullLocalFileName()), store->fileChecksum(sample->productId, file->bundleId()));
        QQuickItem* item = nullptr;
        QTRY_VERIFY((item = fileRow(details, i)) != nullptr);
        QTRY_COMPARE(find(item, "actionButton")->property("fileAction").toString(), QStringLiteral("delete"));
    }
    checkQuiet("details and downloads");
}

void TestEndToEnd::reader()
{
    const L10n texts;
    QQuickItem* details = currentScene();
    ItemFilesModel* files = m_product->filesModel();
    // Made after the first frame.
    QQuickWindow* window = nullptr;
    QTRY_VERIFY((window = root()->findChild<QQuickWindow*>(QStringLiteral("pdfViewer"))) != nullptr);
    QObject* viewer = window;

    // A click on the first file asks which reader; the built-in one opens it.
    QQuickItem* item = nullptr;
    QTRY_VERIFY((item = fileRow(details, 0)) != nullptr);
    click(find(item, "cardArea"));
    auto* question = root()->findChild<QObject*>(QStringLiteral("pdfChooseDialog"));
    QVERIFY(question);
    QTRY_VERIFY(question->property("opened").toBool());
    click(find(question->property("contentItem").value<QQuickItem*>(), QStringLiteral("yesButton")));
    QTRY_VERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QString firstBook = files->libraryFile(0)->fullLocalFileName();
    QTRY_COMPARE(viewer->property("currentBookPath").toString(), firstBook);
    window->requestActivate();
    QTRY_VERIFY(window->isActive());
    QQuickItem* content = window->contentItem();
    QQuickItem* grid = find(content, "pdfGridView");
    QQuickItem* pageView = find(content, "pageView");
    QTRY_VERIFY(grid->property("count").toInt() > 2);
    checkQuiet("reader opened");

    // The contents beside the pages, then hidden again.
    QQuickItem* contentsButton = find(content, "contentsButton");
    QVERIFY(contentsButton && contentsButton->isVisible());
    click(contentsButton);
    QQuickItem* tree = find(content, "contentsTree");
    QTRY_VERIFY(tree->isVisible());
    QTRY_VERIFY(!shownTexts(tree).isEmpty());
    click(contentsButton);
    QTRY_VERIFY(!tree->isVisible());
    checkQuiet("contents");

    // A search, as typed; the search field's menu offers its three entries.
    click(find(content, "searchButton"));
    QQuickItem* searchText = find(content, "pdfSearchText");
    const auto focusIn = [window, searchText] {
        for (QQuickItem* item = window->activeFocusItem(); item; item = item->parentItem()) {
            if (item == searchText)
                return true;
        }
        return false;
    };
    QTRY_VERIFY(focusIn());
    const QString word = QStringLiteral("the");
    for (const QChar c : word)
        QTest::keyClick(window, c.toLatin1());
    QTest::keyClick(window, Qt::Key_Return);
    QQuickItem* count = find(content, "pdfSearchCount");
    QTRY_VERIFY_WITH_TIMEOUT(count->property("text").toString().endsWith(QLatin1String(" results found")), WaitMs);
    QObject* menu = nullptr;
    openFieldMenu(searchText, {QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste")}, &menu);
    QVERIFY(menu);
    QMetaObject::invokeMethod(menu, "close");
    QTRY_VERIFY(!menu->property("visible").toBool());
    click(find(content, "searchButton"));
    QTRY_VERIFY(!viewer->property("searchPanelVisible").toBool());
    checkQuiet("search");

    // Every zoom entry: its text and icon in the list, and what it does.
    QQuickItem* zoomBox = find(content, "zoomBox");
    const QStringList zoomTexts{QStringLiteral("25 %"),  QStringLiteral("50 %"),  QStringLiteral("75 %"),
                                QStringLiteral("100 %"), QStringLiteral("150 %"), QStringLiteral("200 %"),
                                texts.fitToWidth(),      texts.fitFullPage()};
    const QStringList zoomIcons{QString(), QString(), QString(), QString(), QString(), QString(),
                                QStringLiteral("qrc:///icons/fit-to-window-width.svg"),
                                QStringLiteral("qrc:///icons/fit-to-window-full-page.svg")};
    for (int i : {0, 1, 2, 4, 5, 6, 3, 7, 3}) {
        QQuickItem* list = nullptr;
        openList(zoomBox, &list);
        QVERIFY(list);
        for (int e = 0; e < zoomTexts.size(); ++e) {
            QQuickItem* entry = nullptr;
            QTRY_VERIFY((entry = viewItem(list, e)) != nullptr);
            QCOMPARE(shownTexts(entry), QStringList{zoomTexts[e]});
            QCOMPARE(shownIcons(entry), zoomIcons[e].isEmpty() ? QStringList() : QStringList{zoomIcons[e]});
        }
        click(viewItem(list, i));
        QTRY_VERIFY(!zoomBox->property("popup").value<QObject*>()->property("visible").toBool());
        if (i < 6) {
            const int percent = zoomTexts[i].section(QLatin1Char(' '), 0, 0).toInt();
            QCOMPARE(zoomBox->property("displayText").toString(), zoomTexts[i]);
            QCOMPARE(viewer->property("currntFitType").toString(), QStringLiteral("noFit"));
            QCOMPARE(grid->property("cellWidth").toInt(), int(pageView->width() * percent / 100));
        } else if (i == 6) {
            QCOMPARE(viewer->property("currntFitType").toString(), QStringLiteral("fitPageToWidth"));
            QCOMPARE(grid->property("cellWidth").toInt(), int(pageView->width()));
            // The box shows the entry's icon in place of its text.
            QCOMPARE(shownIcons(zoomBox->property("contentItem").value<QQuickItem*>()), QStringList{zoomIcons[i]});
        } else {
            QCOMPARE(viewer->property("currntFitType").toString(), QStringLiteral("fitToFullPage"));
            QCOMPARE(grid->property("cellHeight").toInt(), int(grid->height()));
        }
    }
    checkQuiet("zoom");

    // Two pages per row and back, through the pages-per-row box.
    QQuickItem* columnsBox = find(content, "columnsBox");
    choose(columnsBox, 1, {texts.onePage(), texts.twoPages()});
    QCOMPARE(viewer->property("columnsCount").toReal(), 2.0);
    QCOMPARE(grid->property("cellWidth").toInt(), int(pageView->width() / 2));
    QQuickItem* flick = find(content, "pdfFlickable");
    // The second row fills most of the view: its left page is the current one.
    flick->setProperty("contentY", grid->property("cellHeight").toReal() * 1.2);
    QTRY_COMPARE(find(content, "pageNumberField")->property("text").toString(), QStringLiteral("3"));
    choose(columnsBox, 0, {texts.onePage(), texts.twoPages()});
    QCOMPARE(viewer->property("columnsCount").toReal(), 1.0);
    checkQuiet("pages per row");

    // The link to the product's web page, on the second page, under the
    // mouse: its address shows as a tool tip.
    auto* pdfium = theApp->mainView()->rootContext()->contextProperty(QStringLiteral("pdfium")).value<QObject*>();
    QVERIFY(pdfium);
    // The cells take their one-page size a moment after the box changed: the
    // place of the link is taken again, and the mouse moved there again,
    // until the link answers.
    QQuickItem* pageMouse = find(content, "pageMouseArea");
    QQuickItem* linkTip = find(content, "linkToolTip");
    int nudge = 0;
    const auto pointAtTheLink = [&] {
        const qreal cellWidth = grid->property("cellWidth").toReal();
        const qreal cellHeight = grid->property("cellHeight").toReal();
        const qreal linkY = cellHeight + cellHeight * 698 / 792;
        flick->setProperty("contentY", linkY - flick->height() / 2);
        const QPointF overLink(grid->x() + cellWidth * 200 / 612 + (nudge++ % 2), flick->height() / 2);
        QTest::mouseMove(window, pageMouse->mapToScene(overLink).toPoint());
        return pdfium->property("tooltipstr").toString().startsWith(
            QLatin1String("https://www.example.com/products/"));
    };
    QTRY_VERIFY_WITH_TIMEOUT(pointAtTheLink(), 15000);
    QTRY_VERIFY(linkTip->isVisible());

    // Another file, opened through the books box's last entry, joins the
    // box at the top; the first book is chosen again. The tool tip stayed
    // with the first book.
    QVERIFY(m_otherFolder.isValid());
    const QString secondBook = m_otherFolder.filePath(QStringLiteral("Second Book.pdf"));
    QVERIFY(QFile::copy(firstBook, secondBook));
    theApp->setFileChooser([secondBook](const QString&, const QString&, const QString&) { return secondBook; });
    QQuickItem* bookBox = find(content, "bookBox");
    const QString openEntry = texts.open() + QStringLiteral(" ...");
    choose(bookBox, 1, {QFileInfo(firstBook).fileName(), openEntry});
    QTRY_COMPARE(viewer->property("currentBookPath").toString(), secondBook);
    QTRY_COMPARE(bookBox->property("currentIndex").toInt(), 0);
    QVERIFY(!linkTip->isVisible());
    QCOMPARE(pdfium->property("tooltipstr").toString(), QString());
    choose(bookBox, 1, {QStringLiteral("Second Book.pdf"), QFileInfo(firstBook).fileName(), openEntry});
    QTRY_COMPARE(viewer->property("currentBookPath").toString(), firstBook);

    // A file that is no book says why and is not listed; closing its
    // failure shows a book that opened.
    const QString notABook = m_otherFolder.filePath(QStringLiteral("Not a book.pdf"));
    QFile text(notABook);
    QVERIFY(text.open(QIODevice::WriteOnly) && text.write("Some words, not a PDF.\n") > 0);
    text.close();
    theApp->setFileChooser([notABook](const QString&, const QString&, const QString&) { return notABook; });
    choose(bookBox, 2, {QStringLiteral("Second Book.pdf"), QFileInfo(firstBook).fileName(), openEntry});
    QTRY_COMPARE(viewer->property("currentBookPath").toString(), notABook);
    QTRY_VERIFY(find(content, "loadFailure")->isVisible());
    QCOMPARE(bookBox->property("count").toInt(), 3);
    QCOMPARE(bookBox->property("currentIndex").toInt(), -1);
    click(find(content, "closeBookButton"));
    QTRY_VERIFY(!find(content, "loadFailure")->isVisible());
    QVERIFY(window->isVisible());
    QCOMPARE(bookBox->property("count").toInt(), 3);
    choose(bookBox, 1, {QStringLiteral("Second Book.pdf"), QFileInfo(firstBook).fileName(), openEntry});
    QTRY_COMPARE(viewer->property("currentBookPath").toString(), firstBook);
    checkQuiet("books");

    // Back to the library, and to the reader through the bar.
    click(find(content, "backToLibrary"));
    QTRY_VERIFY(theApp->mainView()->isVisible());
    QQuickItem* bar = root()->findChild<QQuickItem*>(QStringLiteral("backToReaderBar"));
    QTRY_VERIFY(bar && bar->isVisible());
    click(bar);
    QTRY_VERIFY(window->isVisible() && window->isExposed());
    QCOMPARE(viewer->property("currentBookPath").toString(), firstBook);
    click(find(content, "backToLibrary"));
    QTRY_VERIFY(theApp->mainView()->isVisible());
    theApp->mainView()->requestActivate();
    QTRY_VERIFY(theApp->mainView()->isActive());
    checkQuiet("back to the library");
}

void TestEndToEnd::collections(TestStore& store)
{
    // Back from the details to the library; a product selected shows the
    // collection button, whose list shows every collection.
    QQuickItem* details = currentScene();
    click(find(details, "bookDetailsBackButton"));
    QTRY_COMPARE(currentSceneName(), QStringLiteral("mainScreen"));
    QTRY_VERIFY(stackSettled());
    QQuickItem* listView = find(currentScene(), "libraryListView");
    QQuickItem* row = viewItem(listView, 0);
    QVERIFY(row);
    auto* selected = qobject_cast<LibraryItem*>(row->property("item").value<QObject*>());
    QVERIFY(selected);
    click(find(row, "rowCheckBox"));
    QTRY_VERIFY(theApp->isInSelectionMode());
    QQuickItem* button = find(currentScene(), "manageCollectionsButton");
    click(button);
    auto* popup = button->property("list").value<QObject*>();
    QVERIFY(popup);
    QTRY_VERIFY(popup->property("opened").toBool());
    auto* collections = contextModel("customCollectionsModel");
    QVERIFY(collections);
    for (int i = 0; i < collections->rowCount(); ++i) {
        QQuickItem* entry = nullptr;
        QTRY_VERIFY((entry = find(qobject_cast<QQuickItem*>(popup->property("contentItem").value<QObject*>()),
                                  QStringLiteral("collectionRow%1").arg(i))) != nullptr);
        QVERIFY(!shownTexts(entry).isEmpty());
    }
    // A click on the first row puts the product in that collection, a
    // second takes it out again. Each change holds once the store has
    // answered: the store's collection as the row shows it, the row no
    // longer busy (a click on a busy row is ignored). The answers take
    // their time on a loaded machine, as every other store's do.
    QVERIFY(collections->rowCount() > 0);
    auto* manage = contextModel("manageCollectionsModel");
    QVERIFY(manage);
    const int stateRole = manage->roleNames().key("selectionState");
    const int busyRole = manage->roleNames().key("hasNetworkIOState");
    const auto* collection =
        manage->index(0, 0).data(CustomCollectionsModel::CollectionObjectRole).value<Collection*>();
    QVERIFY(collection);
    const auto storeHolds = [&store, listId = collection->id(), productId = selected->productId()] {
        for (const StoreCollection& list : store->collections()) {
            if (list.id != listId)
                continue;
            return std::any_of(list.items.cbegin(), list.items.cend(),
                               [&productId](const QPair<QString, QString>& item) { return item.first == productId; });
        }
        return false;
    };
    const auto shows = [&](bool in) {
        const QModelIndex first = manage->index(0, 0);
        return storeHolds() == in && first.data(stateRole).toInt() == int(in ? Qt::Checked : Qt::Unchecked)
               && !first.data(busyRole).toBool();
    };
    const bool wasIn = storeHolds();
    QTRY_VERIFY_WITH_TIMEOUT(shows(wasIn), WaitMs);
    QQuickItem* firstRow = find(qobject_cast<QQuickItem*>(popup->property("contentItem").value<QObject*>()),
                                QStringLiteral("collectionRow0"));
    click(firstRow);
    QTRY_VERIFY_WITH_TIMEOUT(shows(!wasIn), WaitMs);
    click(firstRow);
    QTRY_VERIFY_WITH_TIMEOUT(shows(wasIn), WaitMs);
    QMetaObject::invokeMethod(popup, "close");
    QTRY_VERIFY(!popup->property("visible").toBool());
    click(find(currentScene(), "cancelSelectionButton"));
    QTRY_VERIFY(!theApp->isInSelectionMode());
    checkQuiet("collections");
}

void TestEndToEnd::settings()
{
    const L10n texts;
    click(root()->findChild<QQuickItem*>(QStringLiteral("settingsButton")));
    QTRY_COMPARE(currentSceneName(), QStringLiteral("settingsWindow"));
    QTRY_VERIFY(stackSettled());
    QQuickItem* languageBox = find(currentScene(), "languageBox");
    QVERIFY(languageBox);
    const int languages = languageBox->property("count").toInt();
    QCOMPARE(languages, 7);
    QStringList languageTexts;
    for (int i = 0; i < languages; ++i) {
        QString text;
        QMetaObject::invokeMethod(languageBox, "textAt", Q_RETURN_ARG(QString, text), Q_ARG(int, i));
        languageTexts << text;
    }
    const int currentLanguage = languageBox->property("currentIndex").toInt();
    choose(languageBox, currentLanguage, languageTexts);
    QQuickItem* policyBox = find(currentScene(), "policyBox");
    QStringList policyTexts;
    for (int i = 0; i < policyBox->property("count").toInt(); ++i) {
        QString text;
        QMetaObject::invokeMethod(policyBox, "textAt", Q_RETURN_ARG(QString, text), Q_ARG(int, i));
        policyTexts << text;
    }
    QCOMPARE(policyTexts.size(), 3);
    choose(policyBox, 1, policyTexts);
    QCOMPARE(policyBox->property("currentIndex").toInt(), 1);
    choose(policyBox, 0, policyTexts);
    QCOMPARE(policyBox->property("currentIndex").toInt(), 0);
    QQuickItem* downloadsBox = find(currentScene(), "downloadsBox");
    const QStringList downloadTexts{QStringLiteral("5"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")};
    choose(downloadsBox, 0, downloadTexts);
    QCOMPARE(downloadsBox->property("currentText").toString(), QStringLiteral("5"));
    choose(downloadsBox, 1, downloadTexts);
    QCOMPARE(downloadsBox->property("currentText").toString(), QStringLiteral("3"));
    click(find(currentScene(), "settingsBackButton"));
    QTRY_COMPARE(currentSceneName(), QStringLiteral("mainScreen"));
    QTRY_VERIFY(stackSettled());
    checkQuiet("settings");
}

void TestEndToEnd::trayMenu()
{
    const L10n texts;
    QSystemTrayIcon* tray = theApp->trayIcon();
    QVERIFY(tray);
    QMenu* menu = tray->contextMenu();
    QVERIFY(menu);
    menu->popup(QPoint(100, 100));
    QTRY_VERIFY(menu->isVisible());
    QStringList shown;
    for (QAction* action : menu->actions())
        shown << action->text();
    QCOMPARE(shown, (QStringList{texts.showApplicationWindow(), texts.downloadAll(), texts.quit()}));
    menu->hide();
    // The window hidden, the first entry brings it back.
    theApp->mainView()->hide();
    menu->actions().at(0)->trigger();
    QTRY_VERIFY(theApp->mainView()->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(theApp->mainView()));
    // The second starts the downloads of the whole library and, renamed,
    // stops them. The third ends the program: it is left to the tray's test.
    // Looked at before the event loop runs again: the few small files of
    // this library can be downloaded, and the sync over, within one turn.
    menu->actions().at(1)->trigger();
    QVERIFY(theApp->isSyncing());
    QCOMPARE(menu->actions().at(1)->text(), texts.stopDownloading());
    menu->actions().at(1)->trigger();
    QVERIFY(!theApp->isSyncing());
    QCOMPARE(menu->actions().at(1)->text(), texts.downloadAll());
    checkQuiet("tray menu");
}

void TestEndToEnd::signOut()
{
    click(root()->findChild<QQuickItem*>(QStringLiteral("settingsButton")));
    QTRY_COMPARE(currentSceneName(), QStringLiteral("settingsWindow"));
    QTRY_VERIFY(stackSettled());
    click(find(currentScene(), "signOutButton"));
    QTRY_VERIFY(!theApp->remoteAPI()->loggedIn());
    QTRY_COMPARE(currentSceneName(), QStringLiteral("loginWindow"));
    QVERIFY(theCredentials->entries().isEmpty());
    QCOMPARE(theApp->onlineLibrary()->rowCount(), 0);
    checkQuiet("sign-out");
}

void TestEndToEnd::scenario(TestStore& store, QStringList* secrets)
{
    QSignalSpy refreshed(theApp->remoteAPI(), &RemoteAPI::refreshLibraryFinished);
    signIn(store, secrets);
    if (QTest::currentTestFailed())
        return;
    // The first refresh brings the library.
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() == 1, WaitMs);
    QVERIFY(refreshed.first().first().toBool());
    checkQuiet("sign-in");
    for (auto step : {&TestEndToEnd::libraryViews, &TestEndToEnd::detailsAndDownloads}) {
        (this->*step)(store);
        if (QTest::currentTestFailed())
            return;
    }
    reader();
    if (QTest::currentTestFailed())
        return;
    collections(store);
    if (QTest::currentTestFailed())
        return;
    for (auto step : {&TestEndToEnd::settings, &TestEndToEnd::trayMenu, &TestEndToEnd::signOut}) {
        (this->*step)();
        if (QTest::currentTestFailed())
            return;
    }
}


void TestEndToEnd::wholeRunWithoutAWarning()
{
    TestStore store(TestStore::smallLibrary(4));
    QVERIFY(store.isRunning());
    theApp->settings()->setLoggingEnabled(true);
    theApp->settings()->save();
    Logger::instance().setGate(&Logger::loggingEnabled);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString stdoutPath = dir.filePath(QStringLiteral("stdout.txt"));
    QStringList secrets;
    {
        StdoutCapture capture(stdoutPath);
        const QtMessageHandler previous = qInstallMessageHandler(qtLogMessageHandler);
        {
            // Every warning and every "ERROR" line the program prints while
            // the scenario runs, whatever prints it (QML, Qt Quick, the
            // program itself), passed on to the program's own handler.
            WarningCapture messages(WarningCapture::ErrorLinesToo);
            scenario(store, &secrets);
        }
        qInstallMessageHandler(previous);
        if (QTest::currentTestFailed())
            return;
    }

    Logger::instance().flush();
    QFile log(Logger::instance().logFilePath());
    QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
    const QByteArray logText = log.readAll();
    QFile out(stdoutPath);
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QByteArray outText = out.readAll();
    QSettings().sync();
    QFile settingsFile(QSettings().fileName());
    QVERIFY2(settingsFile.open(QIODevice::ReadOnly), qPrintable(settingsFile.fileName()));
    const QByteArray settingsText = settingsFile.readAll();

    // The run was logged at all: the sign-in and the downloads are there.
    QVERIFY(logText.contains("WebAPI: Login request"));
    QVERIFY(outText.contains("WebAPI: Login request"));
    for (const QString& secret : qAsConst(secrets)) {
        QVERIFY(secret.size() >= 6);
        const QByteArray bytes = secret.toUtf8();
        QVERIFY2(!logText.contains(bytes), "the log file holds a secret");
        QVERIFY2(!outText.contains(bytes), "the standard output holds a secret");
        QVERIFY2(!settingsText.contains(bytes), "the settings file holds a secret");
    }
}

int main(int argc, char** argv)
{
    startWithEmptyProfile();
    int status = 0;
    {
        auto credentials = std::make_unique<MemoryCredentialStore>();
        theCredentials = credentials.get();
        FolionexApplication app(argc, argv, std::move(credentials));
        theApp = &app;
        QmlWarnings::watch(app.mainView()->engine());
        TestEndToEnd test;
        status = QTest::qExec(&test, argc, argv);
        theApp = nullptr;
        theCredentials = nullptr;
    }
    return status;
}

#include "tst_endtoend.moc"
