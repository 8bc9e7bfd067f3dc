// The store's dates as a refresh reads them: the same values as Qt's parse
// with the store's format.

#include "jsonvalues.h"

#include <QTest>

// Compares JsonValues::toDateTime with QDateTime::fromString for each row.
class tst_JsonValues : public QObject
{
    Q_OBJECT

private slots:
    void storeDatesReadAsTheirFormat_data();
    void storeDatesReadAsTheirFormat();
};

// separator is the character the caller expects between date and time; a zone or fraction after
// the seconds is accepted but not applied.
void tst_JsonValues::storeDatesReadAsTheirFormat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("valid");

    const QChar t = QLatin1Char('T');
    const QChar blank = QLatin1Char(' ');
    QTest::newRow("file date") << QStringLiteral("2024-01-05T10:20:30") << t << true;
    QTest::newRow("with a zone after the seconds") << QStringLiteral("2024-01-05T10:20:30+00:00") << t << true;
    QTest::newRow("with a fraction") << QStringLiteral("2023-12-31T23:59:59.999Z") << t << true;
    QTest::newRow("checksum date") << QStringLiteral("2022-06-01 00:00:00") << blank << true;
    QTest::newRow("leap day") << QStringLiteral("2024-02-29T12:00:00") << t << true;
    QTest::newRow("no such day") << QStringLiteral("2023-02-29T12:00:00") << t << false;
    QTest::newRow("no such month") << QStringLiteral("2023-13-01T12:00:00") << t << false;
    QTest::newRow("no such hour") << QStringLiteral("2023-01-01T24:00:00") << t << false;
    // A space where 'T' is asked for fails: the separator is checked, not skipped.
    QTest::newRow("other separator") << QStringLiteral("2024-01-05 10:20:30") << t << false;
    QTest::newRow("short fields") << QStringLiteral("2024-1-5T10:20:30+00") << t << false;
    QTest::newRow("letters") << QStringLiteral("2024-01-0xT10:20:30") << t << false;
    // Qt would read a year 24 here; the store writes four digits.
    QTest::newRow("signed year") << QStringLiteral("+024-01-05T10:20:30") << t << false;
    QTest::newRow("too short") << QStringLiteral("2024-01-05T10:20") << t << false;
    QTest::newRow("empty") << QString() << t << false;
    // Only ASCII digits are read as digits.
    QTest::newRow("other digits") << QStringLiteral("٢٠٢٤-01-05T10:20:30") << t << false;
}

void tst_JsonValues::storeDatesReadAsTheirFormat()
{
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    QFETCH(bool, valid);

    const QDateTime read = JsonValues::toDateTime(text, separator);
    QCOMPARE(read.isValid(), valid);
    if (!valid)
        return;
    // The value Qt's own parse of the format gives, as local time.
    const QString format = separator == QLatin1Char('T') ? QStringLiteral("yyyy-MM-ddThh:mm:ss")
                                                         : QStringLiteral("yyyy-MM-dd hh:mm:ss");
    // left(19) keeps "2024-01-05T10:20:30" from "2024-01-05T10:20:30+00:00", dropping the zone and
    // fraction.
    const QDateTime expected = QDateTime::fromString(text.left(19), format);
    QVERIFY(expected.isValid());
    QCOMPARE(read, expected);
    // The result is local time even when the text ends in "Z" or "+00:00".
    QCOMPARE(read.timeSpec(), Qt::LocalTime);
    // Their printed forms must match as well, with the same milliseconds and offset.
    QCOMPARE(read.toString(Qt::ISODateWithMs), expected.toString(Qt::ISODateWithMs));
}

QTEST_GUILESS_MAIN(tst_JsonValues)
#include "tst_jsonvalues.moc"
