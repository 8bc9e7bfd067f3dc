/*
 * Tests Serializer::qobjectToJson, which turns a QObject's properties into a QJsonObject. Sample
 * declares one property per C++ or Qt type to convert. The data-driven convertsEachType sets one
 * property at a time and checks the JSON type and value written under that property's name. The
 * other two tests check which properties are written at all: only the class's own stored ones. A
 * class that declares none, or a null pointer, gives an empty object.
 */
#include "serializer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSize>
#include <QTest>
#include <QUrl>

// Its baseValue property is inherited by Sample, so it lies below Sample's property offset and
// must not appear in Sample's JSON.
class SampleBase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int baseValue MEMBER m_baseValue)

public:
    int m_baseValue = 42;
};

// It declares no property, so its own range is empty: objectName from QObject and baseValue from
// SampleBase both lie below its offset.
class NoOwnProperties : public SampleBase
{
    Q_OBJECT
};

// Each property is bound with MEMBER, so setProperty writes the public field directly. notStored
// is the one property with STORED false.
class Sample : public SampleBase
{
    Q_OBJECT

public:
    // Blue is 7 while its index in the enumeration is 2, so the expected 7 in the data rows shows
    // that the value is written, not the index.
    enum Colour { Red = 0, Green = 1, Blue = 7 };
    Q_ENUM(Colour)

private:
    Q_PROPERTY(bool boolValue MEMBER m_bool)
    Q_PROPERTY(int intValue MEMBER m_int)
    Q_PROPERTY(uint uintValue MEMBER m_uint)
    Q_PROPERTY(qint64 int64Value MEMBER m_int64)
    Q_PROPERTY(quint64 uint64Value MEMBER m_uint64)
    Q_PROPERTY(short shortValue MEMBER m_short)
    Q_PROPERTY(ushort ushortValue MEMBER m_ushort)
    Q_PROPERTY(char charValue MEMBER m_char)
    Q_PROPERTY(signed char scharValue MEMBER m_schar)
    Q_PROPERTY(uchar ucharValue MEMBER m_uchar)
    Q_PROPERTY(long longValue MEMBER m_long)
    Q_PROPERTY(ulong ulongValue MEMBER m_ulong)
    Q_PROPERTY(double doubleValue MEMBER m_double)
    Q_PROPERTY(float floatValue MEMBER m_float)
    Q_PROPERTY(QString stringValue MEMBER m_string)
    Q_PROPERTY(QDateTime dateTimeValue MEMBER m_dateTime)
    Q_PROPERTY(Colour colourValue MEMBER m_colour)
    Q_PROPERTY(QStringList listValue MEMBER m_list)
    Q_PROPERTY(QVariantMap mapValue MEMBER m_map)
    Q_PROPERTY(QUrl urlValue MEMBER m_url)
    Q_PROPERTY(QByteArray bytesValue MEMBER m_bytes)
    Q_PROPERTY(QSize sizeValue MEMBER m_size)
    Q_PROPERTY(int notStored MEMBER m_notStored STORED false)

public:
    bool m_bool = false;
    int m_int = 0;
    uint m_uint = 0;
    qint64 m_int64 = 0;
    quint64 m_uint64 = 0;
    short m_short = 0;
    ushort m_ushort = 0;
    char m_char = 0;
    signed char m_schar = 0;
    uchar m_uchar = 0;
    long m_long = 0;
    ulong m_ulong = 0;
    double m_double = 0;
    float m_float = 0;
    QString m_string;
    QDateTime m_dateTime;
    Colour m_colour = Red;
    QStringList m_list;
    QVariantMap m_map;
    QUrl m_url;
    QByteArray m_bytes;
    QSize m_size;
    int m_notStored = 5;
};

class TestSerializer : public QObject
{
    Q_OBJECT

private slots:
    void convertsEachType_data();
    void convertsEachType();
    void writesOnlyOwnStoredProperties();
    void classWithoutOwnPropertiesGivesEmptyObject();
};

// Each row names a Sample property, the value set on it and the JSON value expected under that
// name.
void TestSerializer::convertsEachType_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QJsonValue>("expected");

    // 2^53 − 1 = 9007199254740991 is the largest integer a double holds exactly, so the expected
    // double equals the integer.
    const qint64 big = (qint64(1) << 53) - 1;
    QTest::newRow("bool") << QByteArray("boolValue") << QVariant(true) << QJsonValue(true);
    QTest::newRow("negative int") << QByteArray("intValue") << QVariant(-5) << QJsonValue(-5);
    // 4000000000 is above the int maximum of 2147483647, so it can only be compared as the double
    // 4e9.
    QTest::newRow("uint above int range") << QByteArray("uintValue") << QVariant(4000000000u) << QJsonValue(4e9);
    // 5 << 30 = 5368709120, a size past the 32-bit range.
    QTest::newRow("64-bit size of 5 GiB") << QByteArray("int64Value") << QVariant(qint64(5) << 30)
                                          << QJsonValue(double(qint64(5) << 30));
    QTest::newRow("largest exact 64-bit") << QByteArray("int64Value") << QVariant(big) << QJsonValue(double(big));
    QTest::newRow("negative 64-bit") << QByteArray("int64Value") << QVariant(qint64(-3000000000LL))
                                     << QJsonValue(-3e9);
    QTest::newRow("unsigned 64-bit") << QByteArray("uint64Value") << QVariant(quint64(1) << 40)
                                     << QJsonValue(double(quint64(1) << 40));
    QTest::newRow("short") << QByteArray("shortValue") << QVariant::fromValue(short(-300)) << QJsonValue(-300);
    QTest::newRow("ushort") << QByteArray("ushortValue") << QVariant::fromValue(ushort(65535)) << QJsonValue(65535);
    // A char is written as its code, 65 for 'A', not as a one-letter string.
    QTest::newRow("char is a number") << QByteArray("charValue") << QVariant::fromValue(char('A')) << QJsonValue(65);
    QTest::newRow("signed char") << QByteArray("scharValue") << QVariant::fromValue<signed char>(-2)
                                 << QJsonValue(-2);
    QTest::newRow("uchar") << QByteArray("ucharValue") << QVariant::fromValue(uchar(200)) << QJsonValue(200);
    QTest::newRow("long") << QByteArray("longValue") << QVariant::fromValue(long(-7)) << QJsonValue(-7);
    QTest::newRow("ulong") << QByteArray("ulongValue") << QVariant::fromValue(ulong(3000000000UL))
                           << QJsonValue(3e9);
    QTest::newRow("double") << QByteArray("doubleValue") << QVariant(0.25) << QJsonValue(0.25);
    QTest::newRow("float") << QByteArray("floatValue") << QVariant::fromValue(1.5f) << QJsonValue(1.5);
    QTest::newRow("text") << QByteArray("stringValue") << QVariant(QStringLiteral("Kärt 1")) << QJsonValue("Kärt 1");
    // A null QString still gives an empty JSON string, not null.
    QTest::newRow("empty text is an empty string") << QByteArray("stringValue") << QVariant(QString())
                                                   << QJsonValue(QString(""));
    // The expected text is ISO form with milliseconds and no zone suffix.
    QTest::newRow("date-time with milliseconds")
        << QByteArray("dateTimeValue") << QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15, 16)))
        << QJsonValue("2024-02-29T13:14:15.016");
    QTest::newRow("invalid date-time is null") << QByteArray("dateTimeValue") << QVariant(QDateTime())
                                               << QJsonValue(QJsonValue::Null);
    QTest::newRow("enumeration as its number") << QByteArray("colourValue") << QVariant::fromValue(Sample::Blue)
                                               << QJsonValue(7);
    QTest::newRow("list") << QByteArray("listValue") << QVariant(QStringList{"a", "b"})
                          << QJsonValue(QJsonArray{"a", "b"});
    QTest::newRow("map") << QByteArray("mapValue") << QVariant(QVariantMap{{"k", 2}})
                         << QJsonValue(QJsonObject{{"k", 2}});
    QTest::newRow("other type as text") << QByteArray("urlValue") << QVariant(QUrl("https://example.org/a b"))
                                        << QJsonValue("https://example.org/a b");
    // An empty QUrl converts to empty text, and empty text gives null.
    QTest::newRow("other type with empty text is null") << QByteArray("urlValue") << QVariant(QUrl())
                                                        << QJsonValue(QJsonValue::Null);
    QTest::newRow("bytes as text") << QByteArray("bytesValue") << QVariant(QByteArray("abc")) << QJsonValue("abc");
    // QSize has no conversion to text, so it gives null.
    QTest::newRow("type without text form is null") << QByteArray("sizeValue") << QVariant(QSize(3, 4))
                                                    << QJsonValue(QJsonValue::Null);
}

void TestSerializer::convertsEachType()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(QJsonValue, expected);

    Sample sample;
    // setProperty returns false if the name is not a property or the value can't be converted to
    // its type, which catches a wrong data row.
    QVERIFY(sample.setProperty(property.constData(), value));
    const QJsonObject json = Serializer::qobjectToJson(&sample);
    QVERIFY(json.contains(QLatin1String(property)));
    const QJsonValue actual = json.value(QLatin1String(property));
    // The types are compared first so that, for example, a null written in place of a string fails
    // on the type.
    QCOMPARE(actual.type(), expected.type());
    QCOMPARE(actual, expected);
    if (expected.isDouble()) // compare the numbers bit for bit, not after a text round trip
        QCOMPARE(actual.toDouble(), expected.toDouble());
}

void TestSerializer::writesOnlyOwnStoredProperties()
{
    Sample sample;
    const QJsonObject json = Serializer::qobjectToJson(&sample);
    QVERIFY(!json.contains("notStored"));
    QVERIFY(!json.contains("baseValue"));
    QVERIFY(!json.contains("objectName"));
    // propertyCount − propertyOffset counts Sample's own 23 properties; minus the one with STORED
    // false leaves 22 keys.
    QCOMPARE(json.size(), sample.metaObject()->propertyCount() - sample.metaObject()->propertyOffset() - 1);
}

void TestSerializer::classWithoutOwnPropertiesGivesEmptyObject()
{
    NoOwnProperties object;
    object.setObjectName("named");
    QCOMPARE(Serializer::qobjectToJson(&object), QJsonObject());
    // A null pointer gives an empty object as well.
    QCOMPARE(Serializer::qobjectToJson(nullptr), QJsonObject());
}

QTEST_GUILESS_MAIN(TestSerializer)
#include "tst_serializer.moc"
