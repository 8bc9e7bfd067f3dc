#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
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

    // How a string's characters lie in the document.
    enum class Encoding : quint8 { Latin1, Utf16LittleEndian, Utf16 };

    // A string is not copied out of the content until it is asked for: the
    // texts a reader keeps are then made on its own thread, and a document
    // made on a worker leaves nothing of its own behind in that thread's heap.
    struct Value
    {
        Type type = Type::Undefined;
        bool boolean = false;
        Encoding encoding = Encoding::Latin1; // of a string
        int key = -1;       // an object member's key: an index into keys()
        int container = -1; // an array or object: an index into the containers
        int length = 0;     // of a string, in characters
        double number = 0;
        const char* characters = nullptr; // of a string, inside its document

        bool isString() const { return type == Type::String; }
        bool isObject() const { return type == Type::Object; }
        bool isArray() const { return type == Type::Array; }
        // A string's text; a null string for any other value.
        QString toString() const;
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
    // A string value's text (empty for any other value), one copy for all
    // equal texts read through here: for the texts that many records repeat
    // (a folder, a publisher, an error), which would take a heap block each.
    QString sharedText(const Value& value) const;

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

    // What the strings point into: the binary content, or the texts of a
    // parsed JSON value.
    QByteArray m_content;
    QVector<QString> m_texts;
    QVector<Container> m_containers;
    QVector<Value> m_values;
    QStringList m_keys;
    QHash<QString, int> m_keyIds;
    mutable QSet<QString> m_sharedTexts;
    Value m_undefined;
};
