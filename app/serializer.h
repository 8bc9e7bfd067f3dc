#pragma once

#include <QJsonObject>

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

    // The conversion applied to each property value: enumerations and every
    // integer type become exact JSON numbers, date-times ISO 8601 text with
    // milliseconds (null when invalid), lists and maps arrays and objects,
    // any other type its text form (null when empty).
    static QJsonValue toJson(const QVariant& value, bool isEnum = false);
};
