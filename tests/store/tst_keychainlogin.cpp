// The login kept in the system's keyring (Secret Service). Runs inside the
// private D-Bus session with an unlocked keyring that the test command
// provides; skips elsewhere, so it never touches a developer's own keyring.

#include "keychaincredentialstore.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QUuid>
#include <QtTest>

class tst_KeychainLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void entriesSurviveTheStoreObject_data();
    void entriesSurviveTheStoreObject();

private:
    // A service name of this run only: nothing of a real login is read,
    // overwritten or removed.
    const QString m_service = QStringLiteral("Tamarindhall-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

void tst_KeychainLogin::initTestCase()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
        QSKIP("No Secret Service answers on the session bus; scripts/run-tests.sh runs this test inside a "
              "D-Bus session with an unlocked gnome-keyring");
}

void tst_KeychainLogin::entriesSurviveTheStoreObject_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("ascii") << QStringLiteral("k3y-0123456789abcdef");
    QTest::newRow("non-latin") << QStringLiteral("ключ-鍵-ø");
}

void tst_KeychainLogin::entriesSurviveTheStoreObject()
{
    QFETCH(QString, value);
    const QString name = QStringLiteral("login/appKey");
    {
        KeychainCredentialStore store(m_service);
        store.write(name, value);
        store.waitForPendingJobs();
    }
    {
        KeychainCredentialStore store(m_service);
        QCOMPARE(store.read(name), value);
        store.remove(name);
        store.waitForPendingJobs();
    }
    KeychainCredentialStore store(m_service);
    QCOMPARE(store.read(name), QString());
}

QTEST_GUILESS_MAIN(tst_KeychainLogin)
#include "tst_keychainlogin.moc"
