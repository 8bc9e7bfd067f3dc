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
    int index;
    QString key;
    bool isEnum;
};

// The stored own properties of a class, looked up once per class and kept in
// key order, which is the order of the JSON object they go into.
const QVector<StoredProperty>& storedProperties(const QMetaObject* meta)
{
    thread_local QHash<const QMetaObject*, QVector<StoredProperty>> cache;
    auto found = cache.constFind(meta);
    if (found != cache.constEnd())
        return found.value();
    QVector<StoredProperty> properties;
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
    if (!object)
        return;
    const QMetaObject* meta = object->metaObject();
    for (const StoredProperty& property : storedProperties(meta))
        visit(property.key, toJson(meta->property(property.index).read(object), property.isEnum));
}

QJsonValue Serializer::toJson(const QVariant& value, bool isEnum)
{
    if (!value.isValid())
        return QJsonValue(QJsonValue::Null);
    // Numbers are converted from their integer value, never through text, so
    // that an enumeration is written as its number and a 64-bit size exactly.
    if (isEnum)
        return QJsonValue(value.toLongLong());
    switch (value.userType()) {
    case QMetaType::Bool:
        return QJsonValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
        return QJsonValue(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        return QJsonValue(static_cast<double>(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return QJsonValue(value.toDouble());
    case QMetaType::QString:
        return QJsonValue(value.toString());
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        return dateTime.isValid() ? QJsonValue(dateTime.toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
    case QMetaType::QJsonValue:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
    case QMetaType::QJsonDocument:
        return QJsonValue::fromVariant(value);
    default:
        break;
    }
    if (QMetaType::typeFlags(value.userType()) & QMetaType::IsEnumeration)
        return QJsonValue(value.toLongLong());
    const QString text = value.toString();
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}
