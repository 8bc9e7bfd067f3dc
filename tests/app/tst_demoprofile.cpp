// The run command's demo profile (scripts/demoprofile.sh): the client it
// starts keeps its settings, its data and its library folder inside the
// profile, while the program's own default library folder stays the user's
// documents folder. The client's view of its folders is this test run again
// (DEMOPROFILE_CHILD set) in the environment the script makes.

#include "childprocess.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

// What the program would use, as one JSON object on standard output.
int printFolders(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
    const Settings settings;
    const QJsonObject folders{
        {"libraryDirectory", settings.libraryDirectory()},
        {"settingsFile", QSettings().fileName()},
        {"appData", QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)},
        {"downloads", QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)},
    };
    std::printf("%s\n", QJsonDocument(folders).toJson(QJsonDocument::Compact).constData());
    return 0;
}

} // namespace

class TestDemoProfile : public QObject
{
    Q_OBJECT

private slots:
    void demoKeepsEverythingInItsProfile_data();
    void demoKeepsEverythingInItsProfile();
    void programDefaultIsTheUsersDocuments();

private:
    // The child's folders; with a profile, in the environment that
    // use_demo_profile makes. The test fails when the child fails or prints
    // a warning.
    void folders(const QString& profile, QJsonObject* seen);
};

void TestDemoProfile::folders(const QString& profile, QJsonObject* seen)
{
    ChildProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DEMOPROFILE_CHILD", "1");
    child.setProcessEnvironment(environment);
    if (profile.isEmpty()) {
        child.start(QCoreApplication::applicationFilePath(), QStringList());
    } else {
        const QString script = qEnvironmentVariable("TAMARINDHALL_SOURCE_DIR") + "/scripts/demoprofile.sh";
        child.start("bash", {"-c", "set -eu; source \"$1\"; use_demo_profile \"$2\"; exec \"$3\"", "bash", script,
                             profile, QCoreApplication::applicationFilePath()});
    }
    QVERIFY(child.waitForFinished(20000));
    QByteArray output = child.readAllStandardOutput();
    const QByteArray errors = child.readAllStandardError();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, errors.constData());
    const QStringList warnings = ChildProcess::warningLines(output + '\n' + errors);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    // Log lines may come before the object.
    output = output.mid(output.lastIndexOf("\n{") + 1);
    *seen = QJsonDocument::fromJson(output).object();
    QVERIFY2(!seen->isEmpty(), "the child did not report its folders");
}

void TestDemoProfile::demoKeepsEverythingInItsProfile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "demo";
    QTest::newRow("blanks and a relative path's steps") << "my demo/../the demo";
}

void TestDemoProfile::demoKeepsEverythingInItsProfile()
{
    QFETCH(QString, name);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString profile = work.filePath(name);
    const QString inProfile = QDir::cleanPath(profile) + "/";

    QJsonObject seen;
    folders(profile, &seen);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(seen.value("libraryDirectory").toString(), inProfile + "Documents/Tamarindhall");
    for (const char* key : {"settingsFile", "appData", "downloads"})
        QVERIFY2(seen.value(key).toString().startsWith(inProfile), qPrintable(seen.value(key).toString()));
    // Nothing of the demo lies in the user's own folders.
    QVERIFY(!seen.value("libraryDirectory").toString().startsWith(QDir::homePath() + "/Documents"));

    // The same at the next run of the command, on the profile made before.
    QJsonObject again;
    folders(profile, &again);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(again, seen);
}

void TestDemoProfile::programDefaultIsTheUsersDocuments()
{
    QJsonObject seen;
    folders(QString(), &seen);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(seen.value("libraryDirectory").toString(),
             QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Tamarindhall");
    QCOMPARE(seen.value("libraryDirectory").toString(), QDir::homePath() + "/Documents/Tamarindhall");
}

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsEmpty("DEMOPROFILE_CHILD"))
        return printFolders(argc, argv);
    QCoreApplication app(argc, argv);
    TestDemoProfile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_demoprofile.moc"
