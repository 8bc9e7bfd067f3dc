/*
 * Checks the QML tree under the source folder against the packed resources. initTestCase collects
 * the tree's .qml, .js and qmldir files as sorted paths relative to the root, and matches scans
 * those files with a regular expression. Each data function turns every distinct match into one
 * test row that carries the files using it, so a failure names where the bad path or text appears.
 * The timer test requires that no line opens a plain Timer block and that at least one line opens
 * a SceneTimer block.
 */
#include "l10n.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

// The QML tree of the source folder against what the program packs: every
// file of the tree is in the "qml" resources, every resource path a QML file
// names exists, and every L10n text it names is a property of L10n. Its
// timers are SceneTimers (ui/scenetimer.h says why).
class TestQmlResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFileOfTheTreeIsPacked();
    void everyResourcePathExists_data();
    void everyResourcePathExists();
    void everyTextIsAnL10nProperty_data();
    void everyTextIsAnL10nProperty();
    void timersAreSceneTimers();

private:
    // Every match of the expression's first group in the tree's QML and
    // JavaScript files, with the files that hold it.
    QMap<QString, QStringList> matches(const QRegularExpression& expression) const;

    QString m_root;
    QStringList m_files;
};

void TestQmlResources::initTestCase()
{
    // If the variable is unset, the root becomes /ui/qml and the MainForm.qml check below fails
    // with that root printed.
    m_root = qEnvironmentVariable("TAMARINDHALL_SOURCE_DIR") + QStringLiteral("/ui/qml");
    QDirIterator it(m_root, {QStringLiteral("*.qml"), QStringLiteral("*.js"), QStringLiteral("qmldir")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        m_files << QDir(m_root).relativeFilePath(it.next());
    // Sorting fixes the order of the file names in every usedIn list built by matches.
    m_files.sort();
    // MainForm.qml at the root proves that the folder was found; with an empty tree, every check
    // on single files would pass with nothing checked.
    QVERIFY2(m_files.contains(QStringLiteral("MainForm.qml")), qPrintable(m_root));
}

void TestQmlResources::everyFileOfTheTreeIsPacked()
{
    // A relative path such as screens/X.qml must exist as :/screens/X.qml, so the resources keep
    // the tree's layout under the resource root.
    for (const QString& file : qAsConst(m_files))
        QVERIFY2(QFile::exists(QStringLiteral(":/") + file), qPrintable(file + QStringLiteral(" is not in qml.qrc")));
    // The two qmldir files are named outright, so they are still required even if the scan above
    // finds no qmldir at all.
    QVERIFY(QFile::exists(QStringLiteral(":/theme/qmldir")));
    QVERIFY(QFile::exists(QStringLiteral(":/screens/qmldir")));
}

QMap<QString, QStringList> TestQmlResources::matches(const QRegularExpression& expression) const
{
    QMap<QString, QStringList> found;
    for (const QString& file : m_files) {
        QFile source(m_root + QLatin1Char('/') + file);
        // A file that cannot be opened is skipped and does not fail the test.
        if (!source.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(source.readAll());
        auto it = expression.globalMatch(text);
        while (it.hasNext())
            found[it.next().captured(1)] << file;
    }
    return found;
}

void TestQmlResources::everyResourcePathExists_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("usedIn");
    const auto found = matches(QRegularExpression(QStringLiteral(R"(qrc:/{1,3}([A-Za-z0-9_./-]+))")));
    // More than ten distinct matches guards against an expression that finds almost nothing and so
    // checks nothing.
    QVERIFY(found.size() > 10);
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key() << it.value();
}

void TestQmlResources::everyResourcePathExists()
{
    QFETCH(QString, path);
    QFETCH(QStringList, usedIn);
    QVERIFY2(QFile::exists(QStringLiteral(":/") + path), qPrintable(usedIn.join(QStringLiteral(", "))));
}

void TestQmlResources::everyTextIsAnL10nProperty_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("usedIn");
    // Captures the identifier after L10n.; for example, L10n.welcome gives welcome. The \b keeps
    // names that only end in L10n out.
    const auto found = matches(QRegularExpression(QStringLiteral(R"(\bL10n\.([A-Za-z_][A-Za-z0-9_]*))")));
    QVERIFY(found.size() > 10);
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key() << it.value();
}

void TestQmlResources::everyTextIsAnL10nProperty()
{
    QFETCH(QString, name);
    QFETCH(QStringList, usedIn);
    // The name is looked up among L10n's properties, and the property must have type QString, so a
    // method or a non-text property named from QML fails.
    const int index = L10n::staticMetaObject.indexOfProperty(name.toUtf8().constData());
    QVERIFY2(index >= 0, qPrintable(usedIn.join(QStringLiteral(", "))));
    QCOMPARE(L10n::staticMetaObject.property(index).typeName(), "QString");
}

void TestQmlResources::timersAreSceneTimers()
{
    // Only whitespace may come before the word on its line, so SceneTimer { does not match. All
    // hits fall under the one key Timer, whose files form the failure message.
    const auto found = matches(QRegularExpression(QStringLiteral(R"(^\s*(Timer)\s*\{)"),
                                                  QRegularExpression::MultilineOption));
    QVERIFY2(found.isEmpty(), qPrintable(found.value(QStringLiteral("Timer")).join(QStringLiteral(", "))));
    // Requiring at least one SceneTimer keeps the first check from passing on a tree with no
    // timers found at all.
    QVERIFY(!matches(QRegularExpression(QStringLiteral(R"(^\s*(SceneTimer)\s*\{)"),
                                        QRegularExpression::MultilineOption))
                 .isEmpty());
}

QTEST_GUILESS_MAIN(TestQmlResources)

#include "tst_qmlresources.moc"
