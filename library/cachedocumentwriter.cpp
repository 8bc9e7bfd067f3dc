/*
 * Streams a JSON document as Qt's binary JSON or as indented text: begin and end calls open and
 * close containers, name precedes each object member, and literal, number, text or value write
 * leaves. Each open container is a Frame on m_stack; in binary form a frame records its start,
 * gathers array value words in its table or patches the word name reserved, and endContainer
 * appends the table and fills the 12-byte header. A call out of order sets m_failed, after which
 * calls write nothing and finish gives an empty array. With an output device, flushIfLarge writes
 * early and finishOutput patches the top header.
 */
#include "cachedocumentwriter.h"

#include "serializer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QtEndian>

#include <cmath>
#include <cstring>

// The binary form: a header ("qbjs", version 1), then the root container.
// Each container starts with three 32-bit words (its size, its length shifted
// left by one with the object flag in bit 0, and the offset of its table),
// then its contents, then the table: one 32-bit value per array element, or
// one entry offset per object member (ascending by key). A value word holds
// its type in bits 0-2, an inline flag in bit 3 (a whole number stored in the
// word, or a Latin-1 string), the entry key's Latin-1 flag in bit 4 and in
// bits 5-31 the number itself or the offset of its data from the container's
// start. An entry is its value word followed by its key. All data is aligned
// to 4 bytes and little-endian.

namespace {
// Type codes for bits 0-2 of a value word, the same numbers CacheDocument's reader switches on.
constexpr quint32 TypeNull = 0;
constexpr quint32 TypeBool = 1;
constexpr quint32 TypeDouble = 2;
constexpr quint32 TypeString = 3;
constexpr quint32 TypeArray = 4;
constexpr quint32 TypeObject = 5;
constexpr int ContainerHeader = 12;
// The largest offset bits 5-31 can hold, 2^27 - 1; place masks every payload to these 27 bits.
constexpr qint64 MaxOffset = (qint64(1) << 27) - 1;

bool isLatin1(const QString& text)
{
    // Texts of 0x8000 characters or more take the UTF-16 form even when each character is below
    // 0x100.
    if (text.size() >= 0x8000)
        return false;
    for (const QChar c : text) {
        if (c.unicode() >= 0x100)
            return false;
    }
    return true;
}

// A whole number that fits the 27 signed bits of a value word.
bool inlineNumber(double number, qint32& result)
{
    // The range is -67108864 to 67108863: 5.0 fits inline, while 5.5 and 1e8 are stored as 8-byte
    // doubles.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -(1 << 26) || number >= (1 << 26))
        return false;
    if (number == 0 && std::signbit(number))
        return false; // keep -0.0 exactly
    result = static_cast<qint32>(number);
    return true;
}
} // namespace

// Only the binary form starts with the "qbjs" tag and version word; text starts empty.
CacheDocumentWriter::CacheDocumentWriter(Encoding encoding)
    : m_encoding(encoding)
{
    if (m_encoding == Encoding::BinaryJson) {
        m_data.append("qbjs", 4);
        append32(1);
    }
}

void CacheDocumentWriter::append32(quint32 word)
{
    const quint32 little = qToLittleEndian(word);
    m_data.append(reinterpret_cast<const char*>(&little), 4);
}

void CacheDocumentWriter::align()
{
    // Pads the held bytes to a multiple of 4; m_flushed is always a multiple of 4, so this also
    // aligns absolute positions.
    while (m_data.size() % 4)
        m_data.append('\0');
}

void CacheDocumentWriter::indent(int depth)
{
    // Four spaces per nesting level.
    m_data.append(4 * depth, ' ');
}

void CacheDocumentWriter::reserve(int bytes)
{
    m_data.reserve(bytes);
}

// A second top-level value fails. In an object the value must follow name; in text form entry
// returns to -1 there, while in binary form place resets it. In an array, text form writes the
// separator and line break, and each element is counted.
void CacheDocumentWriter::beforeValue()
{
    if (m_done) {
        m_failed = true;
        return;
    }
    if (m_stack.isEmpty())
        return;
    Frame& frame = m_stack.last();
    if (frame.object) {
        if (frame.entry < 0)
            m_failed = true; // a member without a name
        else if (m_encoding == Encoding::IndentedText)
            frame.entry = -1;
        return;
    }
    if (m_encoding == Encoding::IndentedText) {
        m_data.append(frame.count > 0 ? ",\n" : "\n");
        indent(m_stack.size());
    }
    ++frame.count;
}

void CacheDocumentWriter::place(quint32 type, bool inlineFlag, quint32 payload)
{
    // A value with no open container gets no value word.
    if (m_stack.isEmpty())
        return;
    Frame& frame = m_stack.last();
    quint32 word = type | (inlineFlag ? 1u << 3 : 0u) | ((payload & 0x7ffffffu) << 5);
    if (frame.object) {
        if (frame.entry < 0)
            return;
        word |= frame.latinKey ? 1u << 4 : 0u;
        const quint32 little = qToLittleEndian(word);
        // name reserved this word at absolute position frame.entry; subtracting m_flushed maps it
        // into the bytes still held.
        std::memcpy(m_data.data() + (frame.entry - m_flushed), &little, 4);
        frame.entry = -1;
    } else {
        frame.table.append(word);
    }
}

int CacheDocumentWriter::writeString(const QString& text, bool& latin)
{
    // Returns the string's absolute position. A Latin-1 string is a 16-bit length and its bytes,
    // any other a 32-bit length and UTF-16 units, both padded to whole words.
    align();
    const int at = position();
    latin = isLatin1(text);
    if (latin) {
        const quint16 length = qToLittleEndian(quint16(text.size()));
        m_data.append(reinterpret_cast<const char*>(&length), 2);
        appendLatin1(text);
    } else {
        append32(quint32(text.size()));
        appendUtf16(text);
    }
    align();
    return at;
}

void CacheDocumentWriter::appendLatin1(const QString& text)
{
    // Straight into the document: a Latin-1 copy per key and text would be
    // the writer's largest cost.
    const int at = m_data.size();
    m_data.resize(at + text.size());
    char* out = m_data.data() + at;
    for (const QChar c : text)
        *out++ = char(c.unicode());
}

void CacheDocumentWriter::appendUtf16(const QString& text)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // On little-endian hosts QString's units already have the file's byte order and are copied in
    // one step.
    m_data.append(reinterpret_cast<const char*>(text.utf16()), 2 * text.size());
#else
    for (const QChar c : text) {
        const quint16 unit = qToLittleEndian(c.unicode());
        m_data.append(reinterpret_cast<const char*>(&unit), 2);
    }
#endif
}

void CacheDocumentWriter::writeText(const QString& text)
{
    // Most texts are plain ASCII: copied as they are, without a UTF-8 copy.
    const int length = text.size();
    const QChar* characters = text.constData();
    bool plain = true;
    for (int i = 0; i < length && plain; ++i) {
        const ushort c = characters[i].unicode();
        // Printable ASCII other than the quote and backslash needs no escaping; any other
        // character sends the whole text through the UTF-8 path.
        plain = c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
    }
    if (plain) {
        const int at = m_data.size();
        m_data.resize(at + length + 2);
        char* out = m_data.data() + at;
        *out++ = '"';
        for (int i = 0; i < length; ++i)
            *out++ = char(characters[i].unicode());
        *out = '"';
        return;
    }
    m_data.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        switch (c) {
        case '"':
            m_data.append("\\\"");
            break;
        case '\\':
            m_data.append("\\\\");
            break;
        case '\b':
            m_data.append("\\b");
            break;
        case '\f':
            m_data.append("\\f");
            break;
        case '\n':
            m_data.append("\\n");
            break;
        case '\r':
            m_data.append("\\r");
            break;
        case '\t':
            m_data.append("\\t");
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                static const char hex[] = "0123456789abcdef";
                const char escape[] = {'\\', 'u', '0', '0', hex[(c >> 4) & 0xf], hex[c & 0xf]};
                m_data.append(escape, 6);
            } else {
                m_data.append(c);
            }
        }
    }
    m_data.append('"');
}

void CacheDocumentWriter::beginArray()
{
    beginContainer(false);
}

void CacheDocumentWriter::beginObject()
{
    beginContainer(true);
}

void CacheDocumentWriter::endArray()
{
    endContainer(false);
}

void CacheDocumentWriter::endObject()
{
    endContainer(true);
}

void CacheDocumentWriter::beginContainer(bool object)
{
    beforeValue();
    if (m_failed)
        return;
    Frame frame;
    frame.object = object;
    if (m_encoding == Encoding::BinaryJson) {
        align();
        // A container starts aligned, and its position is the base that its values' offsets count
        // from.
        frame.base = position();
        if (!m_stack.isEmpty()) {
            const qint64 offset = frame.base - m_stack.last().base;
            if (offset > MaxOffset)
                m_failed = true;
            // The parent records this container by its offset from the parent's base.
            place(object ? TypeObject : TypeArray, false, quint32(offset));
        }
        // After place, so a top object's entry word is patched before the bytes holding it can be
        // flushed.
        flushIfLarge();
        // A placeholder header, filled in by endContainer once the size and table are known.
        m_data.append(ContainerHeader, '\0');
    } else {
        flushIfLarge();
        m_data.append(object ? '{' : '[');
    }
    m_stack.append(frame);
}

void CacheDocumentWriter::endContainer(bool object)
{
    if (m_failed)
        return;
    // Fails on an end of the wrong kind, on no open container, or on an object whose last name
    // still waits for its value.
    if (m_stack.isEmpty() || m_stack.last().object != object || (object && m_stack.last().entry >= 0)) {
        m_failed = true;
        return;
    }
    const Frame frame = m_stack.takeLast();
    if (m_encoding == Encoding::BinaryJson) {
        align();
        // The table starts aligned, after all entries and data; its offset counts from the
        // container's base.
        const quint32 tableOffset = quint32(position() - frame.base);
        for (const quint32 word : frame.table)
            append32(word);
        // Size includes the table; length is shifted past the object flag, so an object with 2
        // members gives a header word of 5.
        const quint32 header[3] = {
            qToLittleEndian(quint32(position() - frame.base)),
            qToLittleEndian((quint32(frame.table.size()) << 1) | (object ? 1u : 0u)),
            qToLittleEndian(tableOffset),
        };
        // A header still among the held bytes is patched in place; a flushed one can only be the
        // top container's.
        if (frame.base >= m_flushed) {
            std::memcpy(m_data.data() + (frame.base - m_flushed), header, sizeof header);
        } else {
            // The top container's start is in the output already.
            m_topHeaderAt = frame.base;
            m_topHeader = QByteArray(reinterpret_cast<const char*>(header), sizeof header);
        }
    } else {
        m_data.append('\n');
        indent(m_stack.size());
        m_data.append(object ? '}' : ']');
    }
    if (m_stack.isEmpty())
        m_done = true;
}

void CacheDocumentWriter::name(const QString& key)
{
    if (m_failed)
        return;
    // A name needs an open object whose previous name already has its value.
    if (m_stack.isEmpty() || !m_stack.last().object || m_stack.last().entry >= 0) {
        m_failed = true;
        return;
    }
    Frame& frame = m_stack.last();
    // Keys must come strictly ascending, as CacheDocument's reader checks: "b" after "a" passes,
    // while a repeated "a" or an "a" after "b" fails.
    if (frame.count > 0 && !(frame.lastKey < key)) {
        m_failed = true;
        return;
    }
    frame.lastKey = key;
    if (m_encoding == Encoding::BinaryJson) {
        align();
        // An entry's offset counts from its object's base, like any other value data.
        const qint64 offset = position() - frame.base;
        if (offset > MaxOffset)
            m_failed = true;
        frame.table.append(quint32(offset));
        // The absolute position of the reserved value word, which place patches when the value is
        // written.
        frame.entry = position();
        append32(0); // the value word, filled in when the value comes
        // The key follows the value word directly, without alignment in between.
        frame.latinKey = isLatin1(key);
        if (frame.latinKey) {
            const quint16 length = qToLittleEndian(quint16(key.size()));
            m_data.append(reinterpret_cast<const char*>(&length), 2);
            appendLatin1(key);
        } else {
            append32(quint32(key.size()));
            appendUtf16(key);
        }
        align();
    } else {
        m_data.append(frame.count > 0 ? ",\n" : "\n");
        indent(m_stack.size());
        writeText(key);
        m_data.append(": ");
        frame.entry = 0; // a name waits for its value
    }
    ++frame.count;
}

void CacheDocumentWriter::value(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Array: {
        beginArray();
        // Recurses through the same calls a caller would make, so the order checks apply
        // unchanged.
        const QJsonArray array = value.toArray();
        for (const QJsonValue& element : array)
            this->value(element);
        endArray();
        return;
    }
    case QJsonValue::Object: {
        beginObject();
        const QJsonObject object = value.toObject();
        // QJsonObject iterates keys in ascending order, which satisfies name's order check.
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            name(it.key());
            this->value(it.value());
        }
        endObject();
        return;
    }
    case QJsonValue::Bool:
        literal(false, value.toBool());
        return;
    case QJsonValue::Double:
        number(value.toDouble());
        return;
    case QJsonValue::String:
        text(value.toString());
        return;
    default:
        // Undefined values are written as null.
        literal(true, false);
        return;
    }
}

void CacheDocumentWriter::value(const QVariant& value, bool isEnum)
{
    // The property rule's own conversion, written as it comes.
    struct Sink
    {
        CacheDocumentWriter& writer;
        void null() { writer.literal(true, false); }
        void boolean(bool value) { writer.literal(false, value); }
        // The exact integer travels with its double, so text form prints it without rounding
        // through a double.
        void integer(qint64 value) { writer.number(double(value), &value); }
        void number(double value) { writer.number(value); }
        void text(const QString& value) { writer.text(value); }
        void json(const QJsonValue& value) { writer.value(value); }
    } sink{*this};
    // Serializer::convert calls the Sink member matching each converted kind.
    Serializer::convert(value, isEnum, sink);
}

void CacheDocumentWriter::finishValue()
{
    // A scalar written with no open container completes the document.
    if (m_stack.isEmpty())
        m_done = true;
}

void CacheDocumentWriter::literal(bool isNull, bool boolean)
{
    beforeValue();
    if (m_failed)
        return;
    if (m_encoding == Encoding::BinaryJson)
        place(isNull ? TypeNull : TypeBool, false, boolean ? 1 : 0);
    else
        m_data.append(isNull ? "null" : boolean ? "true" : "false");
    finishValue();
}

void CacheDocumentWriter::number(double number, const qint64* exact)
{
    beforeValue();
    if (m_failed)
        return;
    if (m_encoding == Encoding::BinaryJson) {
        qint32 small = 0;
        // Whole numbers in the 27-bit range are written into the value word with no data bytes.
        if (inlineNumber(number, small)) {
            place(TypeDouble, true, quint32(small));
        } else {
            align();
            // Counted from the enclosing container's base, the offset bits 5-31 hold.
            const qint64 offset = position() - (m_stack.isEmpty() ? 0 : m_stack.last().base);
            if (offset > MaxOffset)
                m_failed = true;
            // The double's bits are read as a 64-bit integer so they can be stored little-endian.
            const quint64 bits = qToLittleEndian(qFromUnaligned<quint64>(&number));
            m_data.append(reinterpret_cast<const char*>(&bits), 8);
            place(TypeDouble, false, quint32(offset));
        }
    } else {
        // -0.0 is excluded so that it prints as "-0" rather than "0".
        const bool whole = std::trunc(number) == number && std::fabs(number) < 9007199254740992.0
                           && !(number == 0 && std::signbit(number));
        // An exact integer wins; NaN and infinities print as null, since JSON has no literal for
        // them; whole numbers print without a fraction; any other number prints in the shortest
        // form that reads back as the same double.
        if (exact)
            m_data.append(QByteArray::number(*exact));
        else if (!std::isfinite(number))
            m_data.append("null");
        else if (whole)
            m_data.append(QByteArray::number(qint64(number)));
        else
            m_data.append(QByteArray::number(number, 'g', QLocale::FloatingPointShortest));
    }
    finishValue();
}

void CacheDocumentWriter::text(const QString& text)
{
    beforeValue();
    if (m_failed)
        return;
    if (m_encoding == Encoding::BinaryJson) {
        bool latin = false;
        // writeString gives an absolute position, turned here into an offset from the enclosing
        // container.
        const qint64 offset = writeString(text, latin) - (m_stack.isEmpty() ? 0 : m_stack.last().base);
        if (offset > MaxOffset)
            m_failed = true;
        place(TypeString, latin, quint32(offset));
    } else {
        writeText(text);
    }
    finishValue();
}

void CacheDocumentWriter::setOutput(QIODevice* device)
{
    m_output = device;
}

void CacheDocumentWriter::flushIfLarge()
{
    // Only between the top container's elements: everything before is final
    // but the top container's header.
    constexpr int Piece = 1 << 20;
    // Writes out only past 1 MiB of held bytes, and only while the top container is the one open.
    if (!m_output || m_stack.size() != 1 || m_data.size() < Piece)
        return;
    // Whole words, so that alignment stays a matter of the bytes held.
    const int length = m_data.size() & ~3;
    // A short or failed write fails the document, and the held bytes stay as they are.
    if (m_output->write(m_data.constData(), length) != length) {
        m_failed = true;
        return;
    }
    m_data.remove(0, length);
    // The count of bytes already written out, which maps absolute positions onto m_data.
    m_flushed += length;
}

bool CacheDocumentWriter::finishOutput()
{
    // Only a completed document written through an output device can be finished this way.
    if (!m_output || m_failed || !m_done || !m_stack.isEmpty())
        return false;
    const QByteArray rest = finish();
    if (m_output->write(rest) != rest.size())
        return false;
    m_flushed += rest.size();
    // When the top container's header was flushed before endContainer filled it, the writer seeks
    // back to write it, then returns to the end.
    if (!m_topHeader.isEmpty()) {
        const qint64 end = m_output->pos();
        if (!m_output->seek(m_topHeaderAt) || m_output->write(m_topHeader) != m_topHeader.size()
            || !m_output->seek(end))
            return false;
    }
    return true;
}

QByteArray CacheDocumentWriter::finish()
{
    // An unfinished or failed document gives an empty array.
    if (m_failed || !m_done || !m_stack.isEmpty())
        return QByteArray();
    if (m_encoding == Encoding::IndentedText)
        m_data.append('\n');
    // Moves the held bytes out; when an output device was used, these are only the bytes not yet
    // flushed.
    return std::move(m_data);
}
