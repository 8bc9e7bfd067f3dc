// The framework's own texts (the file dialog, the standard buttons) in the
// program's languages, from Qt's translations package (Debian's
// qttranslations5-l10n, which the setup installs).
#include "frameworktranslations.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Looks the text up in every translator installed on the application, so the result shows what
// FrameworkTranslations has in effect; when none has the text, it comes back unchanged.
QString translated(const char* context, const char* text)
{
    return QCoreApplication::translate(context, text);
}

// The German base catalogue in Qt's translations directory is taken as the sign that the package
// is there; init() skips every test without it.
bool packageInstalled()
{
    return QFile::exists(QLibraryInfo::location(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm"));
}

} // namespace

class tst_FrameworkTranslations : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileDialogSpeaksTheLanguage_data();
    void fileDialogSpeaksTheLanguage();
    void anotherLanguageReplacesThePrevious();
    void portugalBeforeBrazil();
    void noCataloguesLeaveEnglish();

private:
    // Made anew in init(); resetting it in cleanup() must take away everything it installed.
    std::unique_ptr<FrameworkTranslations> m_translations;
};

void tst_FrameworkTranslations::init()
{
    if (!packageInstalled())
        QSKIP("Qt's own translations are not installed (Debian: qttranslations5-l10n, which scripts/setup.sh "
              "installs)");
    m_translations = std::make_unique<FrameworkTranslations>();
}

void tst_FrameworkTranslations::cleanup()
{
    // The check below runs after every test function, so a translator left installed by any of
    // them makes that test fail.
    m_translations.reset();
    // Nothing stays installed after the object goes.
    QCOMPARE(translated("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

// Each row holds what the dialog's two labels and its two buttons must read in the locale; for
// en_US these are the source texts themselves.
void tst_FrameworkTranslations::fileDialogSpeaksTheLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("lookIn");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("cancel");

    QTest::newRow("en_US") << "en_US" << "Look in:" << "File &name:" << "Open" << "Cancel";
    QTest::newRow("de_DE") << "de_DE" << "Suchen in:" << "Datei&name:" << QString::fromUtf8("Öffnen") << "Abbrechen";
    QTest::newRow("es_ES") << "es_ES" << "Ver en:" << "&Nombre de fichero:" << "Abrir" << "Cancelar";
    QTest::newRow("fr_FR") << "fr_FR" << "Voir dans :" << "&Nom de fichier :" << "Ouvrir" << "Annuler";
    QTest::newRow("it_IT") << "it_IT" << "Cerca in:" << "&Nome del file:" << "Apri" << "Annulla";
    // The European catalogue where it has the text, the Brazilian one for the
    // rest.
    QTest::newRow("pt_PT") << "pt_PT" << "Procurar em:" << "&Nome do Ficheiro:" << "Abrir" << "Cancelar";
    QTest::newRow("ru_RU") << "ru_RU" << QString::fromUtf8("Перейти к:") << QString::fromUtf8("&Имя файла:")
                           << QString::fromUtf8("Открыть") << QString::fromUtf8("Отмена");
}

// use() returns the catalogue files it installed, so its size shows that they were found, and the
// lookups show that they are in effect.
void tst_FrameworkTranslations::fileDialogSpeaksTheLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, lookIn);
    QFETCH(QString, fileName);
    QFETCH(QString, open);
    QFETCH(QString, cancel);

    // English needs no catalogue.
    QCOMPARE(m_translations->use(locale).size(), locale == QLatin1String("en_US") ? 0 : 2);
    QCOMPARE(translated("QFileDialog", "Look in:"), lookIn);
    QCOMPARE(translated("QFileDialog", "File &name:"), fileName);
    // The dialog's buttons.
    QCOMPARE(translated("QPlatformTheme", "Open"), open);
    QCOMPARE(translated("QPlatformTheme", "Cancel"), cancel);
}

void tst_FrameworkTranslations::anotherLanguageReplacesThePrevious()
{
    const QStringList german = m_translations->use(QStringLiteral("de_DE"));
    QCOMPARE(translated("QFileDialog", "Look in:"), QStringLiteral("Suchen in:"));
    const QStringList french = m_translations->use(QStringLiteral("fr_FR"));
    QCOMPARE(translated("QFileDialog", "Look in:"), QStringLiteral("Voir dans :"));
    // German texts the French catalogues lack would otherwise still show.
    QCOMPARE(m_translations->installedFiles(), french);
    // No file may be in both lists, so the German catalogues were removed, not kept next to the
    // French ones.
    for (const QString& file : german)
        QVERIFY2(!french.contains(file), qPrintable(file));
    // Back to English: the English catalogues translate nothing of these.
    m_translations->use(QStringLiteral("en_US"));
    QCOMPARE(translated("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    QCOMPARE(translated("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

void tst_FrameworkTranslations::portugalBeforeBrazil()
{
    const QStringList files = m_translations->use(QStringLiteral("pt_PT"));
    QCOMPARE(files.size(), 2);
    // The Brazilian base catalogue is listed first and the European one last; the lookup below
    // shows that for a text both hold, the European one takes precedence.
    QVERIFY2(files.at(0).endsWith(QLatin1String("/qtbase_pt_BR.qm")), qPrintable(files.join(", ")));
    QVERIFY2(files.at(1).endsWith(QLatin1String("/qt_pt_PT.qm")), qPrintable(files.join(", ")));
    // Both catalogues have this one: the European word.
    QCOMPARE(translated("QFileDialog", "File &name:"), QStringLiteral("&Nome do Ficheiro:"));
}

void tst_FrameworkTranslations::noCataloguesLeaveEnglish()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    // Built on an empty folder, so it finds no catalogue for any locale.
    FrameworkTranslations missing(empty.path());
    // The debug-level message is both hidden and required: the test fails if use() does not log
    // it.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^WARNING: No framework translation for de_DE")));
    QVERIFY(missing.use(QStringLiteral("de_DE")).isEmpty());
    QVERIFY(missing.installedFiles().isEmpty());
    QCOMPARE(translated("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
}

QTEST_GUILESS_MAIN(tst_FrameworkTranslations)
#include "tst_frameworktranslations.moc"
