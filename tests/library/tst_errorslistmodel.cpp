/*
 * Tests ErrorsListModel, which keeps one row per library item index holding the latest error type
 * and text, and emits errorAdded with a summary for each addition. Each addError either replaces
 * the row already holding the same item index, sending dataChanged for text and type, or appends a
 * row. Once the model follows an OnlineLibrary, deletions shift the stored indexes with index-only
 * dataChanged and remove rows whose product went, while a clear or a reload leaves only the row
 * with index -1. Other cases check role names, invalid queries, the debug log line and the QML
 * enum registration.
 */
#include "errorslistmodel.h"
#include "libraryitem.h"
#include "onlinelibrary.h"
#include "samplecache.h"
#include "testapplicationcontext.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// One addError call in a data row: the error type as its integer value, the text and the library
// item index, -1 for none.
struct Addition
{
    int type;
    QString text;
    qint64 index;
};

// An expected or read-back row, with the same fields as the model's three data roles.
struct Row
{
    int type;
    QString text;
    qint64 index;
};

using Additions = QList<Addition>;
using Rows = QList<Row>;

// Reads every row through data() with the text, type and item index roles, so the test sees what a
// view would see.
Rows rowsOf(const ErrorsListModel& model)
{
    Rows rows;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex index = model.index(i);
        rows.append({model.data(index, ErrorsListModel::ErrorTypeRole).toInt(),
                     model.data(index, ErrorsListModel::ErrorTextRole).toString(),
                     model.data(index, ErrorsListModel::ErrorItemIndexRole).value<qint64>()});
    }
    return rows;
}

// Joins rows into one string such as (0, "second", 2), so that on failure QCOMPARE prints the
// whole table; the structs have no operator== of their own.
QString describe(const Rows& rows)
{
    QStringList parts;
    for (const Row& row : rows)
        parts.append(QStringLiteral("(%1, \"%2\", %3)").arg(row.type).arg(row.text).arg(row.index));
    return parts.join(QStringLiteral(", "));
}

// Builds one purchased product with a single file of total size 100; the id also names the title
// and file, so products stay distinct after a reload.
QJsonObject product(const QString& id)
{
    return QJsonObject{{"productId", id},
                       {"title", "Title " + id},
                       {"publisher", "Pub"},
                       {"datePurchased", "2024-01-01 00:00:00"},
                       {"files", QJsonArray{QJsonObject{{"serverFileName", id + ".pdf"}, {"totalSize", 100}}}}};
}

} // namespace

// Lets the list aliases serve as QTest data columns and QFETCH types.
Q_DECLARE_METATYPE(Additions)
Q_DECLARE_METATYPE(Rows)

class TestErrorsListModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void addingErrors_data();
    void addingErrors();
    void replacingARowAnnouncesTextAndType();
    void rolesAndInvalidQueries();
    void addedErrorIsLogged();
    void typesReachQml();

    void rowsFollowTheirProducts_data();
    void rowsFollowTheirProducts();
    void errorsAddedAfterAChangeNameTheProductNowAtTheirIndex();
};

// The summaries compared in addingErrors are English strings, so installing these texts must
// succeed first.
void TestErrorsListModel::initTestCase()
{
    QVERIFY(installEnglishTexts());
}

void TestErrorsListModel::addingErrors_data()
{
    QTest::addColumn<Additions>("additions");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QStringList>("summaries");

    // The fixed summaries for error types 0 to 3; type 4 announces its own text instead, as the
    // rows below expect.
    const QString download = "Some of your files failed to download. Click here to view error.";
    const QString update = "Some of your files failed to update. Click here to view error.";
    const QString remove = "Some of your files failed to delete. Click here to view error.";
    const QString refresh = "Error refreshing library. Please check your internet connection.";

    // The same index 2 twice: the second call overwrites the row in place, yet each call still
    // emits its own summary.
    QTest::newRow("two failures of one product give one row with the second")
        << Additions{{0, "first", 2}, {0, "second", 2}} << Rows{{0, "second", 2}} << QStringList{download, download};
    // Index -1 is a key like any other, so the general error replaces the refresh error that also
    // had no product.
    QTest::newRow("a general error takes over the refresh error's row")
        << Additions{{3, "", -1}, {4, "Failed to add new collection: denied", -1}}
        << Rows{{4, "Failed to add new collection: denied", -1}}
        << QStringList{refresh, "Failed to add new collection: denied"};
    QTest::newRow("different products append in order")
        << Additions{{0, "a", 3}, {1, "b", 5}} << Rows{{0, "a", 3}, {1, "b", 5}} << QStringList{download, update};
    // Index 3 comes back with type 2: its row keeps position 0 and takes the new text and type, so
    // the general error added in between stays second.
    QTest::newRow("a new type replaces the old one in place")
        << Additions{{0, "a", 3}, {4, "g", -1}, {2, "c", 3}} << Rows{{2, "c", 3}, {4, "g", -1}}
        << QStringList{download, "g", remove};
    // A general error with empty text still makes a row and announces a null string, not a fixed
    // message.
    QTest::newRow("an empty text is kept") << Additions{{4, "", 0}} << Rows{{4, "", 0}} << QStringList{QString()};
}

void TestErrorsListModel::addingErrors()
{
    QFETCH(Additions, additions);
    QFETCH(Rows, rows);
    QFETCH(QStringList, summaries);

    ErrorsListModel model;
    // The spy is set up before the first call so every summary is captured in order.
    QSignalSpy added(&model, &ErrorsListModel::errorAdded);
    for (const Addition& addition : additions)
        model.addError(static_cast<LibraryErrorType::ErrorType>(addition.type), addition.text, addition.index);

    QCOMPARE(describe(rowsOf(model)), describe(rows));
    QStringList emitted;
    for (const QList<QVariant>& arguments : qAsConst(added))
        emitted.append(arguments.at(0).toString());
    // One summary per call, including the calls that replaced a row.
    QCOMPARE(emitted, summaries);
}

void TestErrorsListModel::replacingARowAnnouncesTextAndType()
{
    ErrorsListModel model;
    model.addError(LibraryErrorType::DownloadError, "x", 3);
    model.addError(LibraryErrorType::DownloadError, "y", 7);
    // The spies are made after the two setup calls, so only the third call is counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    // Index 7 already owns row 1, so this call must update that row rather than insert one.
    model.addError(LibraryErrorType::DownloadError, "z", 7);

    QCOMPARE(inserted.count(), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
    QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 1);
    // 257 and 259 are the text and type roles; the item index role 258 is left out because it did
    // not change.
    QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), (QVector<int>{257, 259}));
}

void TestErrorsListModel::rolesAndInvalidQueries()
{
    ErrorsListModel model;
    const QHash<int, QByteArray> names = model.roleNames();
    QCOMPARE(names.size(), 3);
    QCOMPARE(names.value(257), QByteArray("errorText"));
    QCOMPARE(names.value(258), QByteArray("errorItemIndex"));
    QCOMPARE(names.value(259), QByteArray("errorType"));

    // A general error without a product and a refresh error at index 4 give rows 0 and 1.
    model.addError(LibraryErrorType::GeneralError, "g", -1);
    model.addError(LibraryErrorType::RefreshLibraryError, "r", 4);
    const QVariant withoutProduct = model.data(model.index(0), 258);
    // The item index is kept as a qint64 even for -1, so the variant's type must be LongLong, not
    // int.
    QCOMPARE(withoutProduct.userType(), int(QMetaType::LongLong));
    QCOMPARE(withoutProduct.value<qint64>(), qint64(-1));
    QCOMPARE(model.data(model.index(1), 259), QVariant(3));
    // The list is flat: rowCount ignores the parent and still reports both rows when asked about a
    // child.
    QCOMPARE(model.rowCount(model.index(0)), 2);

    // The display role and unknown role 260 give an invalid variant, as do row 2 past the end and
    // a default index.
    QVERIFY(!model.data(model.index(0), Qt::DisplayRole).isValid());
    QVERIFY(!model.data(model.index(0), 260).isValid());
    QVERIFY(!model.data(model.index(2), 257).isValid());
    QVERIFY(!model.data(QModelIndex(), 257).isValid());
}

void TestErrorsListModel::addedErrorIsLogged()
{
    ErrorsListModel model;
    // ignoreMessage must come before the call; the expected line shows the type as an integer, the
    // text quoted with its inner quotes escaped, and two spaces before INDEX.
    QTest::ignoreMessage(QtDebugMsg, "Add item to error list model 0 \"disk \\\"full\\\"\"  INDEX:  12");
    model.addError(LibraryErrorType::DownloadError, "disk \"full\"", 12);
}

void TestErrorsListModel::typesReachQml()
{
    // Registers the types under LibraryModelData 1.0, which must happen before any component
    // importing that module is compiled.
    ErrorsListModel::declareQML();
    QQmlEngine engine;
    QQmlComponent reading(&engine);
    reading.setData("import QtQml 2.15\nimport LibraryModelData 1.0\n"
                    "QtObject { property var values: [LibraryErrorType.DownloadError, LibraryErrorType.UpdateFileError,"
                    " LibraryErrorType.DeleteFileError, LibraryErrorType.RefreshLibraryError,"
                    " LibraryErrorType.GeneralError] }",
                    QUrl());
    std::unique_ptr<QObject> object(reading.create());
    QVERIFY2(object, qPrintable(reading.errorString()));
    // The enum values reach QML as 0 to 4 in declaration order, the same integers used in
    // addingErrors.
    QCOMPARE(object->property("values").toList(), (QVariantList{0, 1, 2, 3, 4}));

    QQmlComponent creating(&engine);
    // Instantiating the type is refused with the registered reason, so it serves only as an enum
    // holder.
    creating.setData("import LibraryModelData 1.0\nLibraryErrorType {}", QUrl());
    QVERIFY(creating.isError());
    QVERIFY2(creating.errorString().contains("Error class uncreatable"), qPrintable(creating.errorString()));
}

void TestErrorsListModel::rowsFollowTheirProducts_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("rows"); // error text "=" the product now at the row's index
    QTest::addColumn<int>("indexAnnouncements");

    // Errors are listed for the products at rows 1, 3 and 5 of p0..p5 and for no product.
    QTest::newRow("a row before them goes") << "delete 0" << QStringList{"one=p1", "three=p3", "none=", "five=p5"} << 3;
    // Deleting row 2 shifts only the errors at 3 and 5, hence two index announcements.
    QTest::newRow("a row between them goes") << "delete 2" << QStringList{"one=p1", "three=p3", "none=", "five=p5"} << 2;
    QTest::newRow("a product with an error goes") << "delete 3" << QStringList{"one=p1", "none=", "five=p5"} << 1;
    // Deleting 5 drops "five", then 1 drops "one" and moves "three" from 3 to 2, then 3 removes
    // p4, past every error, leaving one announcement.
    QTest::newRow("several rows go") << "delete 5 1 3" << QStringList{"three=p3", "none="} << 1;
    // Clearing removes every product row without shifting any, so only the row with index -1
    // survives.
    QTest::newRow("the library is cleared") << "clear" << QStringList{"none="} << 0;
    QTest::newRow("a selection resets the rows but keeps the products")
        << "select all" << QStringList{"one=p1", "three=p3", "none=", "five=p5"} << 0;
    // Reloading the same cache still removes every error tied to a product.
    QTest::newRow("a reload brings other products") << "load" << QStringList{"none="} << 0;
}

void TestErrorsListModel::rowsFollowTheirProducts()
{
    QFETCH(QString, change);
    QFETCH(QStringList, rows);
    QFETCH(int, indexAnnouncements);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TestApplicationContext context(dir.path());
    OnlineLibrary library(ModelFormat::Text);
    context.setOnlineLibrary(&library);
    QJsonArray cache;
    for (int i = 0; i < 6; ++i)
        cache.append(product(QStringLiteral("p%1").arg(i)));
    QFile file(library.libraryFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(SampleCache::encode(cache, false));
    file.close();
    library.load();
    // Six products p0 to p5 sit at rows 0 to 5, so product ids reveal where each error's index now
    // points.
    QCOMPARE(library.rowCount(), 6);

    ErrorsListModel model;
    // Following before the additions lets the model see every later library change.
    model.followLibrary(&library);
    model.addError(LibraryErrorType::DownloadError, "one", 1);
    model.addError(LibraryErrorType::DownloadError, "three", 3);
    model.addError(LibraryErrorType::GeneralError, "none", -1);
    model.addError(LibraryErrorType::DownloadError, "five", 5);
    // The spy starts after the additions, so it counts only announcements caused by the change.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    const QStringList words = change.split(' ');
    // Each deleteRow takes an index into the library as left by the earlier deletions.
    if (words.first() == "delete") {
        for (int i = 1; i < words.size(); ++i)
            library.deleteRow(words.at(i).toInt());
    } else if (change == "clear") {
        library.clear();
    } else if (change == "select all") {
        library.selectAll();
    } else if (change == "load") {
        // Writes the same cache again before loading, so the products are unchanged and only the
        // reload itself acts on the errors.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(SampleCache::encode(cache, false));
        file.close();
        library.load();
    }

    QStringList found;
    for (int row = 0; row < model.rowCount(); ++row) {
        const qint64 index = model.data(model.index(row), ErrorsListModel::ErrorItemIndexRole).value<qint64>();
        const QString text = model.data(model.index(row), ErrorsListModel::ErrorTextRole).toString();
        // Every remaining index must fall inside the library, so no row was left pointing past its
        // end.
        QVERIFY(index < library.rowCount());
        // Pairs each text with the product now at its index, or nothing for -1, in the
        // text=product form of the data rows.
        found.append(text + "=" + (index < 0 ? QString() : library.libraryItem(int(index))->productId()));
    }
    QCOMPARE(found, rows);

    // Every announcement names only the item index role, because shifting never touches text or
    // type.
    for (const QList<QVariant>& arguments : qAsConst(changed))
        QCOMPARE(arguments.at(2).value<QVector<int>>(), QVector<int>{258});
    // The count equals the number of rows whose index moved; removals and resets add none.
    QCOMPARE(changed.count(), indexAnnouncements);
}

void TestErrorsListModel::errorsAddedAfterAChangeNameTheProductNowAtTheirIndex()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TestApplicationContext context(dir.path());
    OnlineLibrary library(ModelFormat::Text);
    context.setOnlineLibrary(&library);
    QFile file(library.libraryFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(SampleCache::encode(QJsonArray{product("a"), product("b"), product("c")}, false));
    file.close();
    library.load();

    ErrorsListModel model;
    model.addError(LibraryErrorType::DownloadError, "b failed", 1); // listed before the model follows
    // Rows added before followLibrary are tracked too, as the shift checked below shows.
    model.followLibrary(&library);
    library.deleteRow(0);
    // Deleting "a" moves b's error from index 1 to 0.
    QCOMPARE(model.data(model.index(0), ErrorsListModel::ErrorItemIndexRole).value<qint64>(), qint64(0));

    // Row 1 is now "c": a new error there is c's own row, not b's.
    model.addError(LibraryErrorType::DownloadError, "c failed", 1);
    // Index 1 is no longer held by b's row, so a second row is appended.
    QCOMPARE(model.rowCount(), 2);
    library.deleteRow(0);
    // Deleting "b" removes its error row, while c's row survives and shifts to index 0.
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.data(model.index(0), ErrorsListModel::ErrorTextRole).toString(), QString("c failed"));
    QCOMPARE(model.data(model.index(0), ErrorsListModel::ErrorItemIndexRole).value<qint64>(), qint64(0));
    // The remaining row's index points at c, the product its error was added for.
    QCOMPARE(library.libraryItem(0)->productId(), QString("c"));
}

QTEST_GUILESS_MAIN(TestErrorsListModel)
#include "tst_errorslistmodel.moc"
