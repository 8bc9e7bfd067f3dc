#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVector>

// A cache file's JSON document as flat lists of values, read straight from
// Qt's binary JSON (the offsets are followed, nothing is parsed) or taken
// from a parsed JSON value. Building a QJsonObject per record costs more
// than reading the whole binary file, and these lists can be built on any
// thread and handed to the thread that creates the objects.
//
// Members of an object come in ascending key order, as in a QJsonObject.
class CacheDocument final
{
public:
    enum class Type : quint8 { Null, Bool, Double, String, Array, Object, Undefined };

    struct Value
    {
        Type type = Type::Undefined;
        bool boolean = false;
        int key = -1;       // an object member's key: an index into keys()
        int container = -1; // an array or object: an index into the containers
        double number = 0;
        QString text;

        bool isString() const { return type == Type::String; }
        bool isObject() const { return type == Type::Object; }
        bool isArray() const { return type == Type::Array; }
        QString toString() const { return type == Type::String ? text : QString(); }
        double toDouble() const { return type == Type::Double ? number : 0; }
        // As JsonValues reads a QJsonValue of the same kind.
        qint64 toInt64(qint64 fallback = 0) const;
        QString toText() const;
    };

    // Binary: Qt's binary JSON, every container and value checked to lie
    // inside the data; content that does not pass gives an invalid (empty)
    // document, as QJsonDocument::fromBinaryData with validation does.
    static CacheDocument fromBinary(const QByteArray& content);
    static CacheDocument fromJson(const QJsonValue& value);

    bool isValid() const { return !m_containers.isEmpty(); }
    // The document's top value: its first container.
    bool isArray() const { return isValid() && !m_containers.first().object; }

    // The members or elements of a container, in order.
    int count(int container) const { return m_containers.at(container).count; }
    const Value& at(int container, int i) const { return m_values.at(m_containers.at(container).first + i); }
    const QString& key(const Value& member) const { return m_keys.at(member.key); }

    // An object member by key; an undefined value when it is not there.
    const Value& member(int object, QLatin1String key) const;
    // A value as QJsonValue, for the rare members read through one.
    QJsonValue toJson(const Value& value) const;

private:
    struct Container
    {
        bool object = false;
        int first = 0;
        int count = 0;
    };
    class BinaryReader;

    int addContainer(bool object, int count);
    int internKey(const QString& key);
    void addJson(const QJsonValue& value, Value& into);

    QVector<Container> m_containers;
    QVector<Value> m_values;
    QStringList m_keys;
    QHash<QString, int> m_keyIds;
    Value m_undefined;
};
