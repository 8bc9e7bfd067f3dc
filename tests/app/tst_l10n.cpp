/*
 * Checks L10n, whose read-only QString properties give the program's texts by looking ids up in
 * the "L10n" translation context. Each property's id is worked out here by its own rule, so the
 * tests can check that without a translation every getter returns its id, that every locale's
 * translation source holds exactly these ids with finished translations, and that every compiled
 * translation keeps English's placeholders, line breaks and trailing blanks. A few English texts
 * are compared word for word, and the QML singleton is checked to serve the same texts with one
 * instance per engine. InstalledTranslation keeps a compiled catalogue installed for a scope so
 * that the getters pick it up.
 */
#include "l10n.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaProperty>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

namespace {

// The locales whose translation sources and compiled catalogues are checked; they make up the rows
// of both per-locale data functions.
const QStringList allLocales = {"en_US", "de_DE", "es_ES", "fr_FR", "it_IT", "pt_PT", "ru_RU"};

// The phone client's texts: in every translation file, shown by nothing here.
const QStringList mobileOnlyIds = {"download_file_message_mobile", "update_file_message_mobile"};

// What a property's id is, worked out independently of the class: the name
// in lower case with "_" between words, except where the ids are irregular.
QString expectedId(const QString& propertyName)
{
    // Ids that the camel-case rule below would get wrong; the last one is spelled with a Cyrillic
    // letter, written as an escape.
    static const QHash<QString, QString> irregular = {
        {"orMessage", "or"},
        {"pdfViewer", "pdfViewer"},
        {"downloadFileMessage", "download_file_message_desktop"},
        {"updateFileMessage", "update_file_message_desktop"},
        {"failedToOldRenameFile", "failed_to_rename_old_file"},
        {"failedToOldDeleteFile", "failed_to_delete_old_file"},
        {"deleteCollectionConfirmation", QString::fromUtf8("delete_\u0441ollection_confirmation")},
    };
    if (irregular.contains(propertyName))
        return irregular.value(propertyName);
    QString id;
    // Each capital turns into "_" and its lower case, and every other character is copied:
    // "downloadError" gives "download_error".
    for (const QChar c : propertyName) {
        if (c.isUpper()) {
            id += '_';
            id += c.toLower();
        } else {
            id += c;
        }
    }
    return id;
}

QList<QMetaProperty> textProperties()
{
    QList<QMetaProperty> properties;
    const QMetaObject& mo = L10n::staticMetaObject;
    // Starting at propertyOffset() skips the properties inherited from QObject, such as
    // objectName, so only L10n's own texts are listed.
    for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i)
        properties << mo.property(i);
    return properties;
}

// Every id a translation file must hold: those behind the class's texts and
// the two mobile ones.
QStringList allIds()
{
    QStringList ids;
    for (const QMetaProperty& property : textProperties())
        ids << expectedId(QString::fromLatin1(property.name()));
    // The Portuguese name has a getter but no property, so its id is added by hand, together with
    // the mobile ids.
    ids << "portuguese_native_language_name" << mobileOnlyIds;
    return ids;
}

QStringList placeholders(const QString& text)
{
    QStringList found;
    // Only one digit follows the "%", so "%10" is found as "%1".
    auto it = QRegularExpression(QStringLiteral("%\\d")).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    // Sorted and without repeats, so the comparison ignores order and repetition: "%2 and %1 or
    // %1" gives "%1", "%2".
    found.sort();
    found.removeDuplicates();
    return found;
}

// Returns the whitespace at the end: "Download error: " gives " ", and text without any gives an
// empty string.
QString trailingBlanks(const QString& text)
{
    int n = text.size();
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    return text.mid(n);
}

// Loads the compiled catalogue from the resources at ":/localizations/" plus the locale; null when
// that fails, so callers can check it.
std::unique_ptr<QTranslator> loadTranslation(const QString& locale)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral(":/localizations/") + locale))
        return nullptr;
    return translator;
}

// Installs a translation for the lifetime of the guard.
class InstalledTranslation
{
public:
    // A catalogue that does not load is neither installed nor removed; isLoaded() lets the test
    // check it.
    explicit InstalledTranslation(const QString& locale) : m_translator(loadTranslation(locale))
    {
        if (m_translator)
            QCoreApplication::installTranslator(m_translator.get());
    }
    // The translator is removed in the body, before the member deletes it, so the application
    // never keeps a pointer to a freed translator.
    ~InstalledTranslation()
    {
        if (m_translator)
            QCoreApplication::removeTranslator(m_translator.get());
    }
    bool isLoaded() const { return m_translator != nullptr; }

private:
    std::unique_ptr<QTranslator> m_translator;
};

} // namespace

class TestL10n : public QObject
{
    Q_OBJECT

private slots:
    void everyTextIsAReadOnlyPropertyWithItsChangeSignal();
    void withoutTranslationEveryTextShowsItsId();
    void translationFileHoldsExactlyTheIds_data();
    void translationFileHoldsExactlyTheIds();
    void everyTextIsTranslatedWithTheEnglishPlaceholders_data();
    void everyTextIsTranslatedWithTheEnglishPlaceholders();
    void englishTexts_data();
    void englishTexts();
    void qmlSingletonServesTheTexts();
};

void TestL10n::everyTextIsAReadOnlyPropertyWithItsChangeSignal()
{
    const QList<QMetaProperty> properties = textProperties();
    // The number of text properties; adding or dropping one must change it here.
    QCOMPARE(properties.size(), 190);

    QSet<QString> names;
    for (const QMetaProperty& property : properties) {
        const QString name = QString::fromLatin1(property.name());
        names << name;
        QCOMPARE(property.userType(), int(QMetaType::QString));
        QVERIFY2(property.isReadable() && !property.isWritable(), qPrintable(name));
        QVERIFY2(property.hasNotifySignal(), qPrintable(name));
        QString signal = name + "Changed";
        // The only two properties whose change signal is not the name plus "Changed".
        if (name == "failedToOldRenameFile")
            signal = "failedToRenameFileOldChanged";
        else if (name == "failedToOldDeleteFile")
            signal = "failedToDeleteFileOldChanged";
        QCOMPARE(QString::fromLatin1(property.notifySignal().name()), signal);
    }
    // A property name seen twice would leave the set smaller than the list.
    QCOMPARE(names.size(), properties.size());
    // Only the language list uses the Portuguese name: a getter, no property.
    QVERIFY(!names.contains("portugueseNativeLanguageName"));
    QVERIFY(names.contains("orMessage") && names.contains("pdfViewer"));
}

// With no translator installed, each lookup returns its source text, so every getter must return
// exactly the id worked out by expectedId().
void TestL10n::withoutTranslationEveryTextShowsItsId()
{
    const L10n texts;
    for (const QMetaProperty& property : textProperties()) {
        const QString name = QString::fromLatin1(property.name());
        QCOMPARE(property.read(&texts).toString(), expectedId(name));
    }
    QCOMPARE(texts.portugueseNativeLanguageName(), QStringLiteral("portuguese_native_language_name"));
    QCOMPARE(texts.failedToRenameOldFile(), QStringLiteral("failed_to_rename_old_file"));
    QCOMPARE(texts.failedToDeleteOldFile(), QStringLiteral("failed_to_delete_old_file"));
}

void TestL10n::translationFileHoldsExactlyTheIds_data()
{
    QTest::addColumn<QString>("locale");
    for (const QString& locale : allLocales)
        QTest::newRow(qPrintable(locale)) << locale;
}

// The translation sources are read as they are kept: an id that the class
// dropped, or one that a file lacks, shows here before anyone sees it.
void TestL10n::translationFileHoldsExactlyTheIds()
{
    QFETCH(QString, locale);
    QFile file(qEnvironmentVariable("TAMARINDHALL_SOURCE_DIR") + "/resources/localizations/" + locale + ".ts");
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));

    QStringList sources;
    QString context;
    QXmlStreamReader xml(&file);
    // Walks the start elements: TS fixes the language, each context name applies to the sources
    // after it, every source must lie in the L10n context, and a translation with a type attribute
    // is not finished.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("TS")) {
            QCOMPARE(xml.attributes().value("language").toString(), locale);
        } else if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            QCOMPARE(context, QStringLiteral("L10n"));
            sources << xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            QVERIFY2(xml.attributes().value("type").isEmpty(), "every translation is finished");
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));

    const QSet<QString> held(sources.cbegin(), sources.cend());
    const QStringList ids = allIds();
    const QSet<QString> expected(ids.cbegin(), ids.cend());
    const QStringList missing = QSet<QString>(expected).subtract(held).values();
    const QStringList unknown = QSet<QString>(held).subtract(expected).values();
    QVERIFY2(missing.isEmpty(), qPrintable("missing: " + missing.join(", ")));
    QVERIFY2(unknown.isEmpty(), qPrintable("not an id of the program: " + unknown.join(", ")));
    // A duplicated id counts in sources but only once in held, so this catches what the two set
    // differences miss.
    QCOMPARE(sources.size(), held.size());
}

void TestL10n::everyTextIsTranslatedWithTheEnglishPlaceholders_data()
{
    translationFileHoldsExactlyTheIds_data();
}

void TestL10n::everyTextIsTranslatedWithTheEnglishPlaceholders()
{
    QFETCH(QString, locale);
    const auto english = loadTranslation("en_US");
    QVERIFY(english);
    const auto translation = loadTranslation(locale);
    QVERIFY2(translation, qPrintable(locale));

    // QTranslator::translate() gives an empty string for an id that it lacks, so the first check
    // catches missing, blank and copied ids.
    for (const QString& id : allIds()) {
        const QByteArray source = id.toUtf8();
        const QString englishText = english->translate("L10n", source.constData());
        const QString text = translation->translate("L10n", source.constData());
        const QByteArray what = (locale + " " + id + ": " + text).toUtf8();
        QVERIFY2(!text.trimmed().isEmpty() && text != id, what.constData());
        QVERIFY2(placeholders(text) == placeholders(englishText), what.constData());
        QVERIFY2(text.count('\n') == englishText.count('\n'), what.constData());
        // Callers append a value to texts that end in a blank.
        QVERIFY2(trailingBlanks(text) == trailingBlanks(englishText), what.constData());
    }

    // The getters look their ids up in the installed translation.
    InstalledTranslation installed(locale);
    const L10n texts;
    for (const QMetaProperty& property : textProperties()) {
        const QByteArray id = expectedId(QString::fromLatin1(property.name())).toUtf8();
        // With the catalogue installed, each getter must give exactly what a direct lookup of its
        // id gives.
        QCOMPARE(property.read(&texts).toString(), translation->translate("L10n", id.constData()));
    }
    QCOMPARE(texts.portugueseNativeLanguageName(), translation->translate("L10n", "portuguese_native_language_name"));

    // The collection question is found under its id with the Cyrillic "с"
    // only; the Latin spelling is not an id and shows as itself.
    QVERIFY(texts.deleteCollectionConfirmation().contains("%1"));
    // No catalogue holds the Latin spelling, so the lookup comes back unchanged.
    QCOMPARE(QCoreApplication::translate("L10n", "delete_collection_confirmation"),
             QStringLiteral("delete_collection_confirmation"));
}

void TestL10n::englishTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The rows are made while the English catalogue is installed; it goes at the end of this
    // function, so they hold texts already translated and filled in.
    InstalledTranslation installed("en_US");
    QVERIFY(installed.isLoaded());
    const L10n t;
    QTest::newRow("quoted file name") << t.updateFileMessage().arg("a.pdf")
                                      << "File \"a.pdf\" is already in your library. Which would you like to do?";
    QTest::newRow("existing file") << t.downloadFileMessage().arg("a.pdf")
                                   << "File \"a.pdf\" already exists. Which would you like to do?";
    // arg() fills the lowest-numbered placeholder, here %0.
    QTest::newRow("%0 filled first") << t.errorDeletingFileOpenedByOtherApplications().arg("x.pdf")
                                     << "Error deleting file \"x.pdf\". Please check it's not opened by other "
                                        "applications.";
    // arg() with two values fills %1 with the first and %2 with the second.
    QTest::newRow("lowest number first") << t.failedToRemoveCollection().arg("Maps", "denied")
                                         << "Failed to remove 'Maps' collection: denied";
    QTest::newRow("link markup") << t.noMatchForAccountMessage().arg("<a href=\"x\">", "</a>")
                                 << "No match for email or password. <a href=\"x\">Click here</a> to create an "
                                    "account or reset your password.";
    QTest::newRow("Cyrillic id") << t.deleteCollectionConfirmation().arg("Maps")
                                 << "Are you sure you want permanently delete collection \"Maps\"?";
    // The English text itself holds a Cyrillic letter, and the expected string holds it too.
    QTest::newRow("Cyrillic letter in the text") << t.rememberMyChoice()
                                                 << QString::fromUtf8("Remember my \u0441hoice");
    QTest::newRow("trailing blank") << t.downloadError() << "Download error: ";
    QTest::newRow("trailing blank 2") << t.filesFailedToDownload() << "Files failed to download: ";
    QTest::newRow("line breaks") << t.chooseViewerMessage()
                                 << "Would you like to try the built-in PDF reader [BETA]?\n\nNote: This preference "
                                    "can be changed later\nvia your settings.";
    QTest::newRow("line breaks 2") << t.promoMessage()
                                   << "Easily sync your library from Tamarindhall and all Veltranor sites.\nTo get "
                                      "started, link to your online account by entering an Application Key\nbelow.";
    QTest::newRow("renamed getter") << t.failedToRenameOldFile().arg("a.pdf") << "Failed to rename old file a.pdf";
    QTest::newRow("renamed getter 2") << t.failedToDeleteOldFile().arg("a.pdf") << "Failed to delete old file a.pdf";
    QTest::newRow("folder") << t.failedToCreatePathToStoreFile().arg("/x")
                            << "Failed to create path to store file: /x";
    QTest::newRow("or") << t.orMessage() << "Or";
    QTest::newRow("viewer") << t.pdfViewer() << "PDF Viewer";
    QTest::newRow("Portuguese") << t.portugueseNativeLanguageName() << "Portuguese";
    QTest::newRow("Russian") << t.russianNativeLanguageName() << QString::fromUtf8("Русский");
    QTest::newRow("date") << t.dateFormat() << "MMMM dd, yyyy";
    QTest::newRow("ellipsis") << t.checking() << "Checking...";
}

void TestL10n::englishTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void TestL10n::qmlSingletonServesTheTexts()
{
    // Registers the singleton that the QML below imports as "L10n 1.0".
    L10n::declareQML();
    InstalledTranslation installed("de_DE");
    QVERIFY(installed.isLoaded());

    const QByteArray qml = "import QtQml 2.15\n"
                           "import L10n 1.0\n"
                           "QtObject {\n"
                           "    property string cancel: L10n.cancel\n"
                           "    property string oldFile: L10n.failedToOldRenameFile.arg('a.pdf')\n"
                           "    property var portuguese: L10n.portugueseNativeLanguageName\n"
                           "    property var instance: L10n\n"
                           "}\n";
    QPointer<QObject> first;
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(qml, QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("cancel").toString(), L10n().cancel());
        QCOMPARE(object->property("cancel").toString(), QStringLiteral("Abbrechen"));
        // QML reads the property named failedToOldRenameFile, while C++ uses the getter
        // failedToRenameOldFile; both must give the same text.
        QCOMPARE(object->property("oldFile").toString(), L10n().failedToRenameOldFile().arg("a.pdf"));
        // The Portuguese name is not a property, so QML gets undefined and the value is invalid.
        QVERIFY(!object->property("portuguese").isValid());

        first = object->property("instance").value<QObject*>();
        QVERIFY(qobject_cast<L10n*>(first));
        // Without a parent, the instance is left to the engine, which the check at the end relies
        // on.
        QVERIFY(!first->parent());

        QQmlEngine other;
        QQmlComponent otherComponent(&other);
        otherComponent.setData(qml, QUrl());
        std::unique_ptr<QObject> otherObject(otherComponent.create());
        QVERIFY(otherObject);
        // A second engine makes an instance of its own instead of sharing the first.
        QVERIFY(otherObject->property("instance").value<QObject*>() != first.data());
    }
    // The engine owned its instance.
    QVERIFY(first.isNull());
}

QTEST_MAIN(TestL10n)
#include "tst_l10n.moc"
