/*
 * Lists a class's own stored properties once per class per thread, sorted by name, and walks an
 * object's values in that order. qobjectToJson builds its object through forEachStoredProperty,
 * which reads each value through forEachStoredValue and converts it with toJson. toJson runs the
 * header's convert template into a sink that keeps the one value convert produces.
 */
#include "serializer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QMetaProperty>
#include <QObject>
#include <QVariant>
#include <QVector>

#include <algorithm>

namespace {
struct StoredProperty
{
    // Absolute index into the meta-object, so meta->property(index) finds it again without a name
    // lookup.
    int index;
    QString key;
    // True for enum and flag types, so convert writes their integer instead of their key text.
    bool isEnum;
};

// The stored own properties of a class, looked up once per class and kept in
// key order, which is the order of the JSON object they go into.
const QVector<StoredProperty>& storedProperties(const QMetaObject* meta)
{
    // One cache per thread, so no lock is needed; each thread builds its own entry on its first
    // call for a class.
    thread_local QHash<const QMetaObject*, QVector<StoredProperty>> cache;
    auto found = cache.constFind(meta);
    if (found != cache.constEnd())
        return found.value();
    QVector<StoredProperty> properties;
    // Starting at propertyOffset skips every inherited property, such as objectName.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // The flag as declared: passing no object skips any per-object evaluation.
        if (property.isStored(nullptr))
            properties.append({i, QString::fromLatin1(property.name()), property.isEnumType() || property.isFlagType()});
    }
    std::sort(properties.begin(), properties.end(),
              [](const StoredProperty& a, const StoredProperty& b) { return a.key < b.key; });
    return cache.insert(meta, properties).value();
}
} // namespace

QJsonObject Serializer::qobjectToJson(const QObject* object)
{
    QJsonObject json;
    forEachStoredProperty(object, [&json](const QString& key, const QJsonValue& value) { json.insert(key, value); });
    return json;
}

void Serializer::forEachStoredProperty(const QObject* object,
                                       const std::function<void(const QString& key, const QJsonValue& value)>& visit)
{
    forEachStoredValue(object, [&visit](const QString& key, const QVariant& value, bool isEnum) {
        visit(key, toJson(value, isEnum));
    });
}

void Serializer::forEachStoredValue(const QObject* object,
                                    const std::function<void(const QString& key, const QVariant& value, bool isEnum)>& visit)
{
    // A null object visits nothing, so qobjectToJson returns an empty object.
    if (!object)
        return;
    const QMetaObject* meta = object->metaObject();
    for (const StoredProperty& property : storedProperties(meta))
        visit(property.key, meta->property(property.index).read(object), property.isEnum);
}

void Serializer::forEachStoredValue(const QObject* object,
                                    const std::function<void(const QString& key, const QVariant& value, bool isEnum)>& visit,
                                    const std::function<bool(const QString& key, QVariant& value)>& substitute)
{
    if (!object)
        return;
    const QMetaObject* meta = object->metaObject();
    for (const StoredProperty& property : storedProperties(meta)) {
        QVariant value;
        // Returning false leaves value to be read from the object; returning true uses value as
        // given, and if it was left invalid, convert writes null.
        if (!substitute(property.key, value))
            value = meta->property(property.index).read(object);
        visit(property.key, value, property.isEnum);
    }
}

namespace {
// Each call replaces result; convert makes exactly one call per value, so result is that value's
// JSON form.
struct JsonValueSink
{
    QJsonValue result;
    void null() { result = QJsonValue(QJsonValue::Null); }
    void boolean(bool value) { result = QJsonValue(value); }
    void integer(qint64 value) { result = QJsonValue(value); }
    void number(double value) { result = QJsonValue(value); }
    void text(const QString& value) { result = QJsonValue(value); }
    void json(const QJsonValue& value) { result = value; }
};
} // namespace

QJsonValue Serializer::toJson(const QVariant& value, bool isEnum)
{
    JsonValueSink sink;
    convert(value, isEnum, sink);
    return sink.result;
}
