#include "contentdecoder.h"

#include <zlib.h>

struct ContentDecoder::Stream
{
    z_stream z{};
    bool initialised = false;

    ~Stream()
    {
        if (initialised)
            inflateEnd(&z);
    }
};

ContentDecoder::ContentDecoder() = default;

ContentDecoder::~ContentDecoder() = default;

bool ContentDecoder::start(const QByteArray& contentEncoding)
{
    m_stream.reset();
    m_ended = false;
    const QByteArray encoding = contentEncoding.trimmed().toLower();
    if (encoding.isEmpty() || encoding == "identity")
        return true;
    if (encoding != "gzip" && encoding != "x-gzip" && encoding != "deflate")
        return false;
    auto stream = std::make_unique<Stream>();
    // 32 added to the window size: the gzip and the zlib header are both
    // recognised ("deflate" in HTTP is the zlib format).
    if (inflateInit2(&stream->z, MAX_WBITS + 32) != Z_OK)
        return false;
    stream->initialised = true;
    m_stream = std::move(stream);
    return true;
}

bool ContentDecoder::decode(const QByteArray& piece, QByteArray& decoded, int limit)
{
    if (!m_stream) {
        decoded += piece;
        return true;
    }
    if (piece.isEmpty())
        return true;
    if (m_ended)
        return false; // nothing may follow the end of the stream
    z_stream& z = m_stream->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.constData()));
    z.avail_in = uInt(piece.size());
    char out[step];
    // Until the input is used up and inflate has no output left to give (a
    // full buffer may mean that more is waiting).
    do {
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = sizeof out;
        const int result = inflate(&z, Z_NO_FLUSH);
        if (result == Z_BUF_ERROR && z.avail_in == 0)
            break; // nothing pending: the next piece goes on
        if (result != Z_OK && result != Z_STREAM_END)
            return false;
        decoded.append(out, int(sizeof out - z.avail_out));
        if (result == Z_STREAM_END)
            m_ended = true;
        else if (decoded.size() > limit)
            return true; // the rest would unpack to what nobody reads
    } while (!m_ended && (z.avail_in > 0 || z.avail_out == 0));
    // Bytes left after the end are no part of the body.
    return z.avail_in == 0;
}

bool ContentDecoder::complete() const
{
    return !m_stream || m_ended;
}
