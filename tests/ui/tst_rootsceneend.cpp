#include "folionexapplication.h"
#include "programtest.h"
#include "qmlwarnings.h"

#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

// The program can end while the root scene's dialogs and reader window are
// still being made, after its first frames: they are finished with every
// text they show, and nothing is reported (the test command fails on a text
// missing its argument too).
class TestRootSceneEnd : public QObject
{
    Q_OBJECT

private slots:
    void endWhileTheDialogsAreBeingMade();
};

void TestRootSceneEnd::endWhileTheDialogsAreBeingMade()
{
    static int argc = 1;
    static char name[] = "tst_rootsceneend";
    static char* argv[] = {name, nullptr};
    startWithEmptyProfile();
    QmlWarnings::install();
    {
        FolionexApplication app(argc, argv, std::make_unique<MemoryCredentialStore>());
        QmlWarnings::watch(app.mainView()->engine());
        QQuickItem* root = app.mainView()->rootObject();
        QVERIFY(root);
        QVERIFY(QMetaObject::invokeMethod(root, "makeLateParts"));
        QVERIFY(!root->property("lateParts").value<QObject*>());
        QVERIFY(!root->findChild<QObject*>(QStringLiteral("askDeleteDialog")));
    }
    const QStringList warnings = QmlWarnings::take();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

QTEST_APPLESS_MAIN(TestRootSceneEnd)

#include "tst_rootsceneend.moc"
