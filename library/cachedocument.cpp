/*
 * Turns a cache document into flat lists of containers and values, either by walking Qt's binary
 * JSON in place or by converting a parsed QJsonValue. fromBinary keeps the content and lets
 * BinaryReader check every offset against its container's bounds, recursing into nested containers
 * and interning object keys; fromJson walks the value through addJson, keeping each string in
 * m_texts. Both call addContainer before reading a container's children, so its members take one
 * contiguous run of m_values and nested containers come after that run. Readers then go through
 * count, at, member, toJson and sharedText.
 */
#include "cachedocument.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtEndian>

#include <cmath>
#include <cstring>

// The binary form, as CacheDocumentWriter writes it and Qt reads it: a header
// ("qbjs", version 1), then the root container. A container is its size, its
// length shifted left by one with the object flag in bit 0, the offset of its
// table, its data, then the table: one value word per array element, or one
// entry offset per object member. A value word holds the type in bits 0-2, an
// inline flag in bit 3 (a whole number in the word, or a Latin-1 string), the
// entry key's Latin-1 flag in bit 4 and in bits 5-31 the number or the offset
// of the data from the container's start. An entry is its value word and its
// key. Little-endian throughout.

namespace {

// Nesting depth past which readContainer fails, so recursion through nested containers stays
// bounded.
constexpr int MaxDepth = 64;
// Bytes taken by a container's size, header and table-offset words; also the lowest offset that a
// table, an entry or any value data can have inside a container.
constexpr qint64 ContainerHeader = 12;

// Strings take whole 32-bit words.
qint64 aligned(qint64 size)
{
    // Rounds up to a multiple of 4: 5 becomes 8, 8 stays 8.
    return (size + 3) & ~qint64(3);
}

bool isWholeExact(double number)
{
    // The bound is 2^53, below which every whole number has an exact double; so 3.0 passes, while
    // 3.5, NaN and infinity fail.
    return std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9007199254740992.0;
}

} // namespace

// Latin-1 and host-order UTF-16 are copied by Qt directly; little-endian UTF-16 lying in binary
// content breaks out of the switch and is decoded unit by unit, which gives the same text on any
// host byte order.
QString CacheDocument::Value::toString() const
{
    if (type != Type::String)
        return QString();
    // An empty string gives an empty but non-null QString, unlike the null QString returned for
    // other types.
    if (length == 0)
        return QString(QLatin1String(""));
    switch (encoding) {
    case Encoding::Latin1:
        return QString::fromLatin1(characters, length);
    case Encoding::Utf16:
        return QString(reinterpret_cast<const QChar*>(characters), length);
    case Encoding::Utf16LittleEndian:
        break;
    }
    QString text(length, Qt::Uninitialized);
    QChar* out = text.data();
    const auto* in = reinterpret_cast<const uchar*>(characters);
    for (int i = 0; i < length; ++i)
        out[i] = QChar(qFromLittleEndian<quint16>(in + 2 * i));
    return text;
}

// A double counts only when whole and below 2^53, so 2.0 gives 2 and 2.5 gives the fallback; a
// string is trimmed and parsed, so " 42 " gives 42 and "4x" the fallback; every other type gives
// the fallback.
qint64 CacheDocument::Value::toInt64(qint64 fallback) const
{
    if (type == Type::Double)
        return isWholeExact(number) ? static_cast<qint64>(number) : fallback;
    if (type == Type::String) {
        bool ok = false;
        const qint64 value = toString().trimmed().toLongLong(&ok);
        return ok ? value : fallback;
    }
    return fallback;
}

QString CacheDocument::Value::toText() const
{
    if (type == Type::String)
        return toString();
    if (type == Type::Double)
        return isWholeExact(number) ? QString::number(static_cast<qint64>(number)) : QString::number(number, 'g', 17);
    return QString();
}

// Fills a CacheDocument from that document's own m_content through a raw pointer to its bytes;
// string values keep pointers into the same bytes, so the content must outlive and stay unchanged
// under them.
class CacheDocument::BinaryReader
{
public:
    explicit BinaryReader(CacheDocument& document)
        : m_data(reinterpret_cast<const uchar*>(document.m_content.constData()))
        , m_size(document.m_content.size())
        , m_document(document)
    {
    }

    bool read()
    {
        // Needs the 8-byte file header plus room for one container header, the tag and version 1;
        // the root container may then use all the remaining data.
        if (m_size < 8 + ContainerHeader || std::memcmp(m_data, "qbjs", 4) != 0 || word(4) != 1)
            return false;
        return readContainer(8, m_size, 0) >= 0;
    }

private:
    // A 32-bit little-endian word at a byte offset; each caller checks the bounds before reading.
    quint32 word(qint64 at) const { return qFromLittleEndian<quint32>(m_data + at); }

    // The container at base, which must end by limit; its index, or -1.
    int readContainer(qint64 base, qint64 limit, int depth)
    {
        if (depth > MaxDepth || base < 0 || base + ContainerHeader > limit)
            return -1;
        const qint64 size = word(base);
        const quint32 header = word(base + 4);
        const qint64 table = word(base + 8);
        const bool object = header & 1u;
        // Bit 0 of the header word marks an object and the rest is the member count, so a header
        // of 7 is an object of 3.
        const qint64 length = header >> 1;
        // An empty container may give 0 as its table's offset.
        if (size < ContainerHeader || base + size > limit || (length > 0 && table < ContainerHeader)
            || table + 4 * length > size)
            return -1;
        // Slots for every member are made before any is read, so containers nested below get later
        // indices and put their values after this run.
        const int index = m_document.addContainer(object, int(length));
        const int first = m_document.m_containers.at(index).first;
        // Entries and value data lie before the table, so dataEnd bounds every read for this
        // container's members.
        const qint64 dataEnd = base + table;
        int lastKey = -1;
        for (int i = 0; i < int(length); ++i) {
            Value value;
            quint32 valueWord = 0;
            if (object) {
                const qint64 entry = word(base + table + 4 * i);
                // An entry needs its 4-byte value word and at least part of its key before the
                // table starts.
                if (entry < ContainerHeader || base + entry + 4 >= dataEnd)
                    return -1;
                valueWord = word(base + entry);
                // Bit 4 of the entry's value word tells whether its key is stored as Latin-1 or
                // UTF-16.
                value.key = readKey(base + entry + 4, dataEnd, (valueWord >> 4) & 1u);
                // Keys in ascending order, as Qt's validation asks.
                if (value.key < 0 || (lastKey >= 0 && m_document.m_keys.at(value.key) < m_document.m_keys.at(lastKey)))
                    return -1;
                lastKey = value.key;
            } else {
                valueWord = word(base + table + 4 * i);
            }
            // The value word is decoded against this container's base, so offsets in it count from
            // this container's start.
            if (!readValue(valueWord, base, dataEnd, depth, value))
                return -1;
            m_document.m_values[first + i] = std::move(value);
        }
        return index;
    }

    // Latin-1 keys are matched against the raw bytes this reader has already seen, so a key
    // repeated across many records is converted and interned only once; UTF-16 keys are decoded
    // and interned by text each time.
    int readKey(qint64 at, qint64 end, bool latin)
    {
        if (latin) {
            if (at + 2 > end)
                return -1;
            const int length = qFromLittleEndian<quint16>(m_data + at);
            if (at + 2 + length > end)
                return -1;
            const char* text = reinterpret_cast<const char*>(m_data + at + 2);
            for (int i = 0; i < m_latinKeys.size(); ++i) {
                const QByteArray& known = m_latinKeys.at(i);
                if (known.size() == length && std::memcmp(known.constData(), text, size_t(length)) == 0)
                    return m_latinKeyIds.at(i);
            }
            const int id = m_document.internKey(QString::fromLatin1(text, length));
            m_latinKeys.append(QByteArray(text, length));
            m_latinKeyIds.append(id);
            return id;
        }
        QString key;
        if (!readUtf16(at, end, key))
            return -1;
        return m_document.internKey(key);
    }

    // A length word, then that many little-endian units, padded to whole words: length 3 needs 4 +
    // 6 = 10 bytes, aligned to 12.
    bool readUtf16(qint64 at, qint64 end, QString& text) const
    {
        if (at + 4 > end)
            return false;
        const qint64 length = word(at);
        // Longer lengths would not fit the int that QString sizes and Value lengths use.
        if (length > 0x7fffffff || at + aligned(4 + 2 * length) > end)
            return false;
        text.resize(int(length));
        QChar* out = text.data();
        for (qint64 i = 0; i < length; ++i)
            out[i] = QChar(qFromLittleEndian<quint16>(m_data + at + 4 + 2 * i));
        return true;
    }

    bool readValue(quint32 valueWord, qint64 base, qint64 dataEnd, int depth, Value& value)
    {
        const quint32 type = valueWord & 7u;
        const bool inlineFlag = (valueWord >> 3) & 1u;
        // Bits 5-31: the offset from the container's start, or the inline number or boolean.
        const qint64 offset = valueWord >> 5;
        switch (type) {
        case 0:
            value.type = Type::Null;
            return true;
        case 1:
            value.type = Type::Bool;
            value.boolean = offset != 0;
            return true;
        case 2:
            value.type = Type::Double;
            if (inlineFlag) {
                // Shifting the whole word as a signed value keeps the number's sign, so bits 5-31
                // holding -3 give -3.0.
                value.number = double(qint32(valueWord) >> 5);
                return true;
            }
            // A double not held inline takes 8 bytes at its offset, and these must end inside this
            // container's data.
            if (offset < ContainerHeader || base + offset + 8 > dataEnd)
                return false;
            {
                const quint64 bits = qFromLittleEndian<quint64>(m_data + base + offset);
                // Copied bit for bit, so NaN payloads and -0.0 come through unchanged.
                std::memcpy(&value.number, &bits, sizeof bits);
            }
            return true;
        case 3:
            value.type = Type::String;
            if (offset < ContainerHeader)
                return false;
            if (inlineFlag) {
                const qint64 at = base + offset;
                if (at + 2 > dataEnd)
                    return false;
                const int length = qFromLittleEndian<quint16>(m_data + at);
                // A Latin-1 string is a 16-bit length and its bytes, padded: length 5 takes 2 + 5
                // = 7 bytes, aligned to 8.
                if (at + aligned(2 + length) > dataEnd)
                    return false;
                value.encoding = Encoding::Latin1;
                value.characters = reinterpret_cast<const char*>(m_data + at + 2);
                value.length = length;
                return true;
            }
            {
                const qint64 at = base + offset;
                if (at + 4 > dataEnd)
                    return false;
                const qint64 length = word(at);
                if (length > 0x7fffffff || at + aligned(4 + 2 * length) > dataEnd)
                    return false;
                // The characters stay in the content as little-endian bytes; Value::toString
                // decodes them only when asked.
                value.encoding = Encoding::Utf16LittleEndian;
                value.characters = reinterpret_cast<const char*>(m_data + at + 4);
                value.length = int(length);
            }
            return true;
        case 4:
        case 5:
            value.type = type == 4 ? Type::Array : Type::Object;
            if (offset < ContainerHeader)
                return false;
            // A nested container must end within its parent's data, and its depth counts one more
            // toward MaxDepth.
            value.container = readContainer(base + offset, dataEnd, depth + 1);
            // The type code and the nested container's object flag must agree, or the document
            // fails.
            return value.container >= 0 && m_document.m_containers.at(value.container).object == (type == 5);
        default:
            return false;
        }
    }

    const uchar* m_data;
    qint64 m_size;
    CacheDocument& m_document;
    // Raw Latin-1 key bytes seen so far; m_latinKeyIds holds the interned id at the same index.
    QVector<QByteArray> m_latinKeys;
    QVector<int> m_latinKeyIds;
};

CacheDocument CacheDocument::fromBinary(const QByteArray& content)
{
    CacheDocument document;
    // The document holds the content so that the reader and every string value point into the
    // document's own bytes.
    document.m_content = content;
    // The values of a library come to about one per 40 bytes.
    document.m_values.reserve(content.size() / 40);
    BinaryReader reader(document);
    if (!reader.read())
        return CacheDocument();
    return document;
}

CacheDocument CacheDocument::fromJson(const QJsonValue& value)
{
    CacheDocument document;
    // Only an array or object becomes a document; any other value gives an invalid one.
    if (!value.isArray() && !value.isObject())
        return document;
    Value top;
    // The root is container 0, so the top value itself is not needed afterward.
    document.addJson(value, top);
    return document;
}

// Appends a container whose count value slots start at the current end of m_values and returns the
// container's index.
int CacheDocument::addContainer(bool object, int count)
{
    Container container;
    container.object = object;
    container.first = m_values.size();
    container.count = count;
    m_values.resize(m_values.size() + count);
    m_containers.append(container);
    return m_containers.size() - 1;
}

// The index of key in m_keys, appended on first sight; ids follow first appearance, so key order
// is compared by text, not by id.
int CacheDocument::internKey(const QString& key)
{
    const auto known = m_keyIds.constFind(key);
    if (known != m_keyIds.constEnd())
        return known.value();
    m_keys.append(key);
    m_keyIds.insert(key, m_keys.size() - 1);
    return m_keys.size() - 1;
}

// Rebuilds a QJsonValue recursively from the flat lists; arrays and objects walk their container's
// run of values.
QJsonValue CacheDocument::toJson(const Value& value) const
{
    switch (value.type) {
    case Type::Null:
        return QJsonValue(QJsonValue::Null);
    case Type::Bool:
        return value.boolean;
    case Type::Double:
        return value.number;
    case Type::String:
        return value.toString();
    case Type::Array: {
        QJsonArray array;
        for (int i = 0; i < count(value.container); ++i)
            array.append(toJson(at(value.container, i)));
        return array;
    }
    case Type::Object: {
        QJsonObject object;
        for (int i = 0; i < count(value.container); ++i) {
            const Value& member = at(value.container, i);
            object.insert(key(member), toJson(member));
        }
        return object;
    }
    default:
        return QJsonValue(QJsonValue::Undefined);
    }
}

void CacheDocument::addJson(const QJsonValue& json, Value& into)
{
    switch (json.type()) {
    case QJsonValue::Null:
        into.type = Type::Null;
        return;
    case QJsonValue::Bool:
        into.type = Type::Bool;
        into.boolean = json.toBool();
        return;
    case QJsonValue::Double:
        into.type = Type::Double;
        into.number = json.toDouble();
        return;
    case QJsonValue::String:
        into.type = Type::String;
        // The text is kept in m_texts and the value points at that QString's characters, which
        // toString reads back as host-order UTF-16.
        m_texts.append(json.toString());
        into.encoding = Encoding::Utf16;
        into.characters = reinterpret_cast<const char*>(m_texts.last().constData());
        into.length = m_texts.last().size();
        return;
    case QJsonValue::Array: {
        const QJsonArray array = json.toArray();
        into.type = Type::Array;
        const int index = addContainer(false, array.size());
        into.container = index;
        const int first = m_containers.at(index).first;
        for (int i = 0; i < array.size(); ++i) {
            Value element;
            addJson(array.at(i), element);
            m_values[first + i] = std::move(element);
        }
        return;
    }
    case QJsonValue::Object: {
        const QJsonObject object = json.toObject();
        into.type = Type::Object;
        const int index = addContainer(true, object.size());
        into.container = index;
        const int first = m_containers.at(index).first;
        int i = 0;
        // QJsonObject iterates in ascending key order, so members land in the order a binary
        // document keeps.
        for (auto it = object.constBegin(); it != object.constEnd(); ++it, ++i) {
            Value member;
            member.key = internKey(it.key());
            addJson(it.value(), member);
            m_values[first + i] = std::move(member);
        }
        return;
    }
    default:
        into.type = Type::Undefined;
        return;
    }
}

// m_sharedTexts is mutable so that this const call can record each new text; an equal text read
// later returns the stored QString, sharing its buffer.
QString CacheDocument::sharedText(const Value& value) const
{
    if (!value.isString())
        return QString();
    const QString text = value.toString();
    const auto known = m_sharedTexts.constFind(text);
    if (known != m_sharedTexts.constEnd())
        return *known;
    m_sharedTexts.insert(text);
    return text;
}

// Scans the object's members in order and compares each key by text; a missing key returns
// m_undefined, whose type is Undefined.
const CacheDocument::Value& CacheDocument::member(int object, QLatin1String key) const
{
    const Container& container = m_containers.at(object);
    for (int i = 0; i < container.count; ++i) {
        const Value& value = m_values.at(container.first + i);
        if (m_keys.at(value.key) == key)
            return value;
    }
    return m_undefined;
}
