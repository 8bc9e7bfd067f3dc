#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <QVector>

// Writes one JSON document, element by element, straight into the encoding
// of a cache file: Qt's binary JSON (as QJsonDocument::fromBinaryData reads
// it) or indented JSON text. Saving a large library this way builds no
// QJsonObject per record and needs no second pass to encode.
//
// The members of an object must come in ascending key order (the binary form
// keeps them sorted for lookups); a key out of order, or a document too large
// for the binary form (offsets of 27 bits), fails the writer, and finish()
// then gives an empty result.
class CacheDocumentWriter final
{
public:
    enum class Encoding { BinaryJson, IndentedText };

    explicit CacheDocumentWriter(Encoding encoding);

    // Room for a document of about this many bytes.
    void reserve(int bytes);

    void beginArray();
    void endArray();
    void beginObject();
    void endObject();
    // The key of the next member of the current object.
    void name(const QString& key);
    // A value: an array element or the value of the member just named.
    void value(const QJsonValue& value);
    // A property's value as read, converted by the serialiser's rule.
    void value(const QVariant& value, bool isEnum);

    bool failed() const { return m_failed; }
    // The encoded document; empty when the writer failed or the document is
    // not complete. With an output, what was not written to it yet.
    QByteArray finish();

    // From now on the document goes to device in pieces of about a megabyte
    // as it is made, so that a large one is never whole in memory; the
    // binary form's first header is written last, by finishOutput(). The
    // device must be able to seek back.
    void setOutput(QIODevice* device);
    // The rest of the document written to the output; false when the writer
    // or a write failed.
    bool finishOutput();
    // The bytes of the document so far.
    int size() const { return position(); }

private:
    struct Frame
    {
        bool object = false;
        int base = 0;              // binary: where the container starts
        int count = 0;             // members or elements so far
        QVector<quint32> table;    // binary: element values or entry offsets
        int entry = -1;            // binary: the entry whose value comes next
        bool latinKey = false;     // binary: that entry's key is Latin-1
        QString lastKey;
    };

    void literal(bool isNull, bool boolean); // null, true or false
    void number(double number, const qint64* exact = nullptr);
    void text(const QString& text);
    void finishValue();
    void beginContainer(bool object);
    void endContainer(bool object);
    void beforeValue();
    // Binary helpers.
    void place(quint32 type, bool inlineFlag, quint32 payload);
    void append32(quint32 word);
    void align();
    int writeString(const QString& text, bool& latin);
    void appendUtf16(const QString& text);
    void appendLatin1(const QString& text); // only for text that isLatin1
    // Text helpers.
    void indent(int depth);
    void writeText(const QString& text);

    int position() const { return m_flushed + m_data.size(); }
    void flushIfLarge();

    Encoding m_encoding;
    QByteArray m_data; // what follows the m_flushed bytes given to the output
    QIODevice* m_output = nullptr;
    int m_flushed = 0;
    int m_topHeaderAt = 0;
    QByteArray m_topHeader; // when the top container starts before m_data
    QVector<Frame> m_stack;
    bool m_done = false;
    bool m_failed = false;
};
