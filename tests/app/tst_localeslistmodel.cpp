/*
 * Builds LocalesListModel, reads every row back through its roles and compares the locale names,
 * native names and item indexes with expected lists. A translator or an extra resource file is
 * installed only for the model's construction and removed right after it, yet the expected names
 * still differ by case, so the model takes its names and its list of locale files when it is
 * built. The helper functions turn the model into plain rows and columns so that each check is one
 * list comparison.
 */
#include "l10n.h"
#include "localeslistmodel.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QResource>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// One model row as the three role values the tests compare.
struct Row
{
    QString localeName;
    QString nativeLanguageName;
    int itemIndex;
};

// Reads rows 0 to rowCount()-1 through their roles. If any row's ModelDataRole differs from its
// NativeLanguageNameRole, it returns an empty vector, so every later size or column comparison
// fails.
QVector<Row> rowsOf(const LocalesListModel& model)
{
    QVector<Row> rows;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex index = model.index(i);
        rows.append({model.data(index, LocalesListModel::LocaleNameRole).toString(),
                     model.data(index, LocalesListModel::NativeLanguageNameRole).toString(),
                     model.data(index, LocalesListModel::ItemIndexRole).toInt()});
        // "modelData" is the native name under a second role.
        if (model.data(index, LocalesListModel::ModelDataRole) != model.data(index, LocalesListModel::NativeLanguageNameRole))
            return {};
    }
    return rows;
}

// The member pointer picks the field to collect; for example, &Row::localeName gives the locale
// names in row order.
QStringList column(const QVector<Row>& rows, QString Row::*field)
{
    QStringList values;
    for (const Row& row : rows)
        values << row.*field;
    return values;
}

// Collects the ItemIndexRole values in row order; they can differ from the row positions.
QList<int> itemIndexes(const QVector<Row>& rows)
{
    QList<int> values;
    for (const Row& row : rows)
        values << row.itemIndex;
    return values;
}

} // namespace

class TestLocalesListModel : public QObject
{
    Q_OBJECT

private slots:
    void rowsInPreferredOrder_data();
    void rowsInPreferredOrder();
    void rolesAndOutOfRange();
    void otherLanguagesAreAppendedAsTheyAreFound();
    void creatableFromQml();
};

// Each row gives the locale whose translation is installed while the model is built, and the
// native names expected in row order. With no translator, the names are the untranslated
// identifiers. The en_US and pt_PT rows differ only in the last name.
void TestLocalesListModel::rowsInPreferredOrder_data()
{
    QTest::addColumn<QString>("installedLocale");
    QTest::addColumn<QStringList>("nativeNames");

    QTest::newRow("no translation")
        << QString() << QStringList{"english_native_language_name", "russian_native_language_name",
                                    "german_native_language_name", "spanish_native_language_name",
                                    "french_native_language_name", "italian_native_language_name",
                                    "portuguese_native_language_name"};
    QTest::newRow("English") << "en_US"
                             << QStringList{"English", QString::fromUtf8("Русский"), "Deutsch",
                                            QString::fromUtf8("Español"), QString::fromUtf8("Français"),
                                            "Italiano", "Portuguese"};
    QTest::newRow("Portuguese") << "pt_PT"
                                << QStringList{"English", QString::fromUtf8("Русский"), "Deutsch",
                                               QString::fromUtf8("Español"), QString::fromUtf8("Français"),
                                               "Italiano", QString::fromUtf8("Português")};
}

// The rows follow the preferred order, each inserted at its position as the
// files are read in name order, so Spanish (4) lands before French (3).
void TestLocalesListModel::rowsInPreferredOrder()
{
    QFETCH(QString, installedLocale);
    QFETCH(QStringList, nativeNames);

    QTranslator translator;
    if (!installedLocale.isEmpty()) {
        // The translation comes from the program's resources; a failed load stops the row before
        // the model is built.
        QVERIFY(translator.load(":/localizations/" + installedLocale));
        QCoreApplication::installTranslator(&translator);
    }
    const LocalesListModel model;
    // The translator is removed as soon as the model exists, so names the model looked up later
    // would come out untranslated.
    QCoreApplication::removeTranslator(&translator);

    const QVector<Row> rows = rowsOf(model);
    QCOMPARE(model.rowCount(), 7);
    // Seven rows here also prove that modelData matched the native name on every row, because
    // rowsOf returns nothing otherwise.
    QCOMPARE(rows.size(), 7);
    QCOMPARE(column(rows, &Row::localeName),
             QStringList({"en_US", "ru_RU", "de_DE", "es_ES", "fr_FR", "it_IT", "pt_PT"}));
    QCOMPARE(itemIndexes(rows), QList<int>({0, 1, 2, 4, 3, 5, 6}));
    QCOMPARE(column(rows, &Row::nativeLanguageName), nativeNames);
}

void TestLocalesListModel::rolesAndOutOfRange()
{
    // Roles start at Qt::UserRole + 1 and run to + 4; any number outside them, and
    // Qt::DisplayRole, gives an invalid QVariant.
    const LocalesListModel model;
    const QHash<int, QByteArray> expected = {
        {0x101, "localeName"}, {0x102, "nativeLanguageName"}, {0x103, "modelData"}, {0x104, "itemIndex"}};
    QCOMPARE(model.roleNames(), expected);

    QCOMPARE(model.data(model.index(0), 0x101).toString(), QStringLiteral("en_US"));
    QVERIFY(!model.data(model.index(0), Qt::DisplayRole).isValid());
    QVERIFY(!model.data(model.index(0), 0x105).isValid());
    // With seven rows, row 7 is one past the end, so the index is invalid and data on it is empty.
    QVERIFY(!model.index(7).isValid());
    QVERIFY(!model.data(model.index(7), 0x101).isValid());
    QVERIFY(!model.data(QModelIndex(), 0x101).isValid());
    // A list model has no children, so a valid index as parent counts zero rows.
    QCOMPARE(model.rowCount(model.index(0)), 0);
}

void TestLocalesListModel::otherLanguagesAreAppendedAsTheyAreFound()
{
    // Czech is read first and takes position 0 of an empty list; the later
    // inserts of English and Russian push it down, and the Swedish file,
    // read last, is appended at the number of rows it finds.
    const QString extra = QStringLiteral(TAMARINDHALL_EXTRA_LOCALES_RCC);
    // The extra resource must be registered before construction, since the model reads the locale
    // files only then.
    QVERIFY(QResource::registerResource(extra));
    const LocalesListModel model;
    QVERIFY(QResource::unregisterResource(extra));

    const QVector<Row> rows = rowsOf(model);
    QCOMPARE(column(rows, &Row::localeName),
             QStringList({"en_US", "ru_RU", "cs_CZ", "de_DE", "fr_FR", "es_ES", "it_IT", "pt_PT", "sv_SE"}));
    // The item indexes keep the position each file took when it was inserted, not its final row.
    QCOMPARE(itemIndexes(rows), QList<int>({0, 1, 0, 2, 3, 4, 5, 6, 8}));
    // A language outside the preferred list gets its native name from QLocale, not from a
    // translation.
    QCOMPARE(rows.at(2).nativeLanguageName, QLocale(QLocale::Czech).nativeLanguageName());
    QCOMPARE(rows.at(8).nativeLanguageName, QLocale(QLocale::Swedish).nativeLanguageName());
    // Guards against both sides of the comparison above being empty.
    QVERIFY(!rows.at(8).nativeLanguageName.isEmpty());
}

void TestLocalesListModel::creatableFromQml()
{
    // The type must be registered before the engine can resolve the import below.
    LocalesListModel::declareQML();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import LocalesListModel 1.0\nLocalesListModel {}\n", QUrl());
    // The created object has no parent, so the unique_ptr owns it and deletes it at the end of the
    // test.
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    auto* model = qobject_cast<LocalesListModel*>(object.get());
    QVERIFY(model);
    QCOMPARE(model->rowCount(), 7);
}

QTEST_MAIN(TestLocalesListModel)
#include "tst_localeslistmodel.moc"
