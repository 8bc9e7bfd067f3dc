#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <limits>
#include <memory>

// Decodes an HTTP body piece by piece by its Content-Encoding: none
// ("identity"), "gzip" or "deflate". A download that decodes its body itself
// (instead of the network layer) still sees the bytes as they came over the
// wire and can count them against the length the server announced.
class ContentDecoder final
{
    Q_DISABLE_COPY_MOVE(ContentDecoder)

public:
    ContentDecoder();
    ~ContentDecoder();

    // False for an encoding it does not know (the body cannot be decoded).
    bool start(const QByteArray& contentEncoding);
    // Appends the decoded form of the piece; false when the piece does not
    // continue a valid stream (damaged, or bytes after the stream's end).
    // An encoded piece stops being decoded once `decoded` holds more than
    // `limit` bytes (at most one step of 64 KiB past it): a body larger than
    // its reader takes is never unpacked whole, and its decoder is of no
    // further use.
    static constexpr int step = 64 * 1024;
    bool decode(const QByteArray& piece, QByteArray& decoded, int limit = std::numeric_limits<int>::max());
    // Whether what was decoded is a whole body: always for a body without
    // encoding; for an encoded one only when its stream has ended.
    bool complete() const;

private:
    struct Stream;
    std::unique_ptr<Stream> m_stream; // null for a body without encoding
    bool m_ended = false;
};
