/*
 * Tests FreeSpaceWarningDialog, a controller around a QML dialog object handed to its constructor.
 * sizeText turns byte counts into texts, the setters and open() push texts and an open call into
 * the dialog, and the dialog's tryAgain and cancel signals come back as the controller's own
 * signals. The QML object built here keeps the names of the functions called on it, in order, so
 * each test reads back what reached the dialog. A controller whose dialog is gone, or that never
 * had one, must still take every call.
 */
#include "freespacewarningdialog.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The dialog as the controller sees it: its two signals, the two texts it is
// given, and a record of the functions called on it.
const char* const DialogQml = R"(
import QtQml 2.15
QtObject {
    signal cancel()
    signal tryAgain()
    property string requiredSpace
    property string availableSpace
    property var calls: []
    function open() { calls = calls.concat(["open"]) }
    function close() { calls = calls.concat(["close"]) }
}
)";

} // namespace

class TestFreeSpaceWarningDialog : public QObject
{
    Q_OBJECT

private slots:
    void sizeText_data();
    void sizeText();
    void spacesReachTheDialog();
    void answers_data();
    void answers();
    void aGoneDialogIsLeftAlone();

private:
    std::unique_ptr<QObject> createDialog();
    // One engine for the whole test object, so it outlives every dialog that createDialog builds
    // and that each test drops at the end of its function.
    QQmlEngine m_engine;
};

std::unique_ptr<QObject> TestFreeSpaceWarningDialog::createDialog()
{
    QQmlComponent component(&m_engine);
    component.setData(DialogQml, QUrl());
    // The root object has no parent, so the unique_ptr owns it; on a QML error create() returns
    // null, and the reason is printed before the caller's QVERIFY fails.
    std::unique_ptr<QObject> dialog(component.create());
    if (!dialog)
        qWarning() << component.errorString();
    return dialog;
}

void TestFreeSpaceWarningDialog::sizeText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing") << qint64(0) << "0 B";
    QTest::newRow("largest byte count") << qint64(1023) << "1023 B";
    QTest::newRow("one kilobyte") << qint64(1024) << "1 kB";
    // The value is rounded half up: 1536 / 1024 = 1.5 gives 2 and 1535 gives 1.499, so 1; likewise
    // 2560 = 2.5 kB gives 3, not the even 2.
    QTest::newRow("a half rounds up") << qint64(1536) << "2 kB";
    QTest::newRow("below a half rounds down") << qint64(1535) << "1 kB";
    // 1048575 bytes is 1023.999 kB, shown as 1024 kB: the unit is picked from the count before
    // rounding, so it stays kB until the count reaches 1048576.
    QTest::newRow("largest kilobyte count") << qint64(1048575) << "1024 kB";
    QTest::newRow("one megabyte") << qint64(1048576) << "1 MB";
    QTest::newRow("largest megabyte count") << qint64(1073741823) << "1024 MB";
    QTest::newRow("ten gigabytes") << qint64(10) * 1073741824 << "10 GB";
    QTest::newRow("no group separators") << qint64(12345) * 1073741824 << "12345 GB";
    // 2^63 - 1 bytes over 2^30 is just under 2^33 = 8589934592, which rounding reaches.
    QTest::newRow("largest count") << std::numeric_limits<qint64>::max() << "8589934592 GB";
    QTest::newRow("two and a half kilobytes round up") << qint64(2560) << "3 kB";
    // Every negative count, down to the smallest qint64, reads as nothing.
    QTest::newRow("minus one is nothing") << qint64(-1) << "0 B";
    QTest::newRow("smallest count is nothing") << std::numeric_limits<qint64>::min() << "0 B";
}

void TestFreeSpaceWarningDialog::sizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(FreeSpaceWarningDialog::sizeText(bytes), text);
}

void TestFreeSpaceWarningDialog::spacesReachTheDialog()
{
    std::unique_ptr<QObject> dialog = createDialog();
    QVERIFY(dialog);
    FreeSpaceWarningDialog controller(dialog.get());
    controller.setSpaceRequired(qint64(3) * 1073741824);
    controller.setSpaceAvailable(2048);
    controller.open();
    // The texts are read only after open(), so this holds whether the setters write them at once
    // or open() does; 3 * 2^30 bytes is exactly 3 GB.
    QCOMPARE(dialog->property("requiredSpace").toString(), QString("3 GB"));
    QCOMPARE(dialog->property("availableSpace").toString(), QString("2 kB"));
    QCOMPARE(dialog->property("calls").toStringList(), QStringList{"open"});
}

void TestFreeSpaceWarningDialog::answers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("callsWhenPassedOn"); // the dialog's calls when the controller's signal comes
    QTest::addColumn<QStringList>("calls");

    // Try-again closes the dialog first, so that a retry may open it again.
    QTest::newRow("try again") << QByteArray("tryAgain") << QStringList{"close"} << QStringList{"close"};
    QTest::newRow("cancel") << QByteArray("cancel") << QStringList() << QStringList{"close"};
}

void TestFreeSpaceWarningDialog::answers()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, callsWhenPassedOn);
    QFETCH(QStringList, calls);

    std::unique_ptr<QObject> dialog = createDialog();
    QVERIFY(dialog);
    FreeSpaceWarningDialog controller(dialog.get());
    QStringList seen;
    int passedOn = 0;
    const auto record = [&] {
        ++passedOn;
        // Read while the controller's signal is being handled, so it shows what the controller had
        // done to the dialog before passing the answer on.
        seen = dialog->property("calls").toStringList();
    };
    connect(&controller, &FreeSpaceWarningDialog::tryAgain, this, [&] {
        QCOMPARE(answer, QByteArray("tryAgain"));
        record();
    });
    connect(&controller, &FreeSpaceWarningDialog::cancel, this, [&] {
        QCOMPARE(answer, QByteArray("cancel"));
        record();
    });

    // A QML signal is also a method, so invoking it by name emits it as the dialog's buttons
    // would.
    QVERIFY(QMetaObject::invokeMethod(dialog.get(), answer.constData()));
    // Exactly one handler ran once; a QCOMPARE inside a lambda only leaves the lambda, but still
    // fails the test.
    QCOMPARE(passedOn, 1);
    QCOMPARE(seen, callsWhenPassedOn);
    QCOMPARE(dialog->property("calls").toStringList(), calls);
}

void TestFreeSpaceWarningDialog::aGoneDialogIsLeftAlone()
{
    std::unique_ptr<QObject> dialog = createDialog();
    QVERIFY(dialog);
    FreeSpaceWarningDialog controller(dialog.get());
    // The dialog is destroyed while the controller still refers to it; the later calls must not
    // crash or reach it, and onTryAgain still emits tryAgain once.
    dialog.reset();
    QSignalSpy tryAgain(&controller, &FreeSpaceWarningDialog::tryAgain);
    controller.setSpaceRequired(1);
    controller.open();
    controller.onTryAgain();
    QCOMPARE(tryAgain.count(), 1);

    // A controller made with no dialog must take open() as well.
    FreeSpaceWarningDialog withoutDialog(nullptr);
    withoutDialog.open();
}

QTEST_GUILESS_MAIN(TestFreeSpaceWarningDialog)
#include "tst_freespacewarningdialog.moc"
