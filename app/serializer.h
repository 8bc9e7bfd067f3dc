#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <functional>

class QObject;

// Turns an object's own stored properties into a JSON object; the library
// cache writes every product and file through it.
class Serializer final
{
public:
    Serializer() = delete;

    // One entry per property that the object's most derived class declares
    // itself (inherited ones such as objectName are left out) and marks
    // STORED, keyed by the property name.
    static QJsonObject qobjectToJson(const QObject* object);

    // The same properties and values one by one, in ascending key order, for
    // writers that stream them instead of building an object.
    static void forEachStoredProperty(const QObject* object,
                                      const std::function<void(const QString& key, const QJsonValue& value)>& visit);
    // The same, with each value as read; convert() gives its JSON form.
    static void forEachStoredValue(const QObject* object,
                                   const std::function<void(const QString& key, const QVariant& value, bool isEnum)>& visit);
    // The same, where substitute may give a property's value in place of
    // reading it (returning true): a value the object keeps in its stored form.
    static void forEachStoredValue(const QObject* object,
                                   const std::function<void(const QString& key, const QVariant& value, bool isEnum)>& visit,
                                   const std::function<bool(const QString& key, QVariant& value)>& substitute);

    // The conversion applied to each property value: enumerations and every
    // integer type become exact JSON numbers, date-times ISO 8601 text with
    // milliseconds (null when invalid), lists and maps arrays and objects,
    // any other type its text form (null when empty).
    static QJsonValue toJson(const QVariant& value, bool isEnum = false);

    // The same conversion, told to a sink that has null(), boolean(bool),
    // integer(qint64), number(double), text(const QString&) and
    // json(const QJsonValue&) (for lists and maps).
    template<typename Sink>
    static void convert(const QVariant& value, bool isEnum, Sink& sink);
};

template<typename Sink>
void Serializer::convert(const QVariant& value, bool isEnum, Sink& sink)
{
    if (!value.isValid()) {
        sink.null();
        return;
    }
    // Numbers are converted from their integer value, never through text, so
    // that an enumeration is written as its number and a 64-bit size exactly.
    if (isEnum) {
        sink.integer(value.toLongLong());
        return;
    }
    switch (value.userType()) {
    case QMetaType::Bool:
        sink.boolean(value.toBool());
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
        sink.integer(value.toLongLong());
        return;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        sink.number(static_cast<double>(value.toULongLong()));
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sink.number(value.toDouble());
        return;
    case QMetaType::QString:
        sink.text(*static_cast<const QString*>(value.constData()));
        return;
    case QMetaType::QDateTime: {
        const QDateTime& dateTime = *static_cast<const QDateTime*>(value.constData());
        if (dateTime.isValid())
            sink.text(dateTime.toString(Qt::ISODateWithMs));
        else
            sink.null();
        return;
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
    case QMetaType::QJsonValue:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
    case QMetaType::QJsonDocument:
        sink.json(QJsonValue::fromVariant(value));
        return;
    default:
        break;
    }
    if (QMetaType::typeFlags(value.userType()) & QMetaType::IsEnumeration) {
        sink.integer(value.toLongLong());
        return;
    }
    const QString text = value.toString();
    if (text.isEmpty())
        sink.null();
    else
        sink.text(text);
}
