#include "folionexapplication.h"
#include "l10n.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

QStringList capturedMessages;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    capturedMessages << message;
}

} // namespace

// Starts the application object with the stored language set to each locale,
// one start after the other in this process, as the program starts.
class TestStartLocale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startLoadsTheChosenTranslation_data();
    void startLoadsTheChosenTranslation();

private:
    QTemporaryDir m_profile;
};

void TestStartLocale::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.2.4.0"));
    // The settings and the application-data folder of these starts.
    QVERIFY(m_profile.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_profile.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_profile.filePath(QStringLiteral("data"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_profile.filePath(QStringLiteral("cache"))));
}

void TestStartLocale::startLoadsTheChosenTranslation_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("installed");
    for (const char* locale : {"en_US", "de_DE", "es_ES", "fr_FR", "it_IT", "pt_PT", "ru_RU"})
        QTest::newRow(locale) << QString::fromLatin1(locale) << true;
    // A stored language without a translation starts in the default one
    // (English on this system), never with the ids in place of the texts.
    QTest::newRow("not packed") << QStringLiteral("sv_SE") << false;
    QTest::newRow("not packed, same language as a packed one") << QStringLiteral("en_GB") << false;
}

void TestStartLocale::startLoadsTheChosenTranslation()
{
    QFETCH(QString, locale);
    QFETCH(bool, installed);

    QSettings().setValue(QStringLiteral("applicationLocale"), locale);

    QTranslator expected;
    QCOMPARE(expected.load(QStringLiteral(":/localizations/") + locale), installed);

    capturedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    QString cancel;
    QString collectionQuestion;
    {
        static int argc = 1;
        static char name[] = "tst_startlocale";
        static char* argv[] = {name, nullptr};
        FolionexApplication app(argc, argv);
        const L10n texts;
        cancel = texts.cancel();
        collectionQuestion = texts.deleteCollectionConfirmation();
    }
    qInstallMessageHandler(previous);

    const bool warned = capturedMessages.filter(QStringLiteral("is not installed")).size() > 0;
    QVERIFY2(!warned, qPrintable(capturedMessages.join('\n')));
    if (!installed) {
        // The system's language of the test run.
        QVERIFY(expected.load(QStringLiteral(":/localizations/en_US")));
    }
    QCOMPARE(cancel, expected.translate("L10n", "cancel"));
    QVERIFY(cancel != QStringLiteral("cancel"));
    QCOMPARE(collectionQuestion, expected.translate("L10n", "delete_\u0441ollection_confirmation"));
}

QTEST_APPLESS_MAIN(TestStartLocale)
#include "tst_startlocale.moc"
