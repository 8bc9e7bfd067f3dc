#pragma once

#include "samplelibrary.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The contents of the sample library's files and its cover images, made from
// the descriptions alone: real PDF files of several pages (text, shapes, an
// outline, web and internal links) padded to their size, PNG maps, and other
// kinds. Contents are generated while they are written, so a file of tens of
// megabytes never sits in memory. Everything here may be called from any
// thread.
class SampleContent final
{
public:
    // Receives consecutive pieces of a content; false stops the writing.
    using Sink = std::function<bool(const char* data, qint64 size)>;

    struct Digest
    {
        QString md5; // lower-case hexadecimal
        qint64 size = 0;
    };

    // Writes the whole content in order; false when the sink refused.
    static bool write(const SampleProduct& product, const SampleFile& file, const Sink& sink);
    static QByteArray bytes(const SampleProduct& product, const SampleFile& file);

    // MD5 and size of the content, computed once per process for each
    // description.
    static Digest digest(const SampleProduct& product, const SampleFile& file);
    // A checksum-shaped digest of the description alone (no content made).
    static QString describedChecksum(const SampleProduct& product, const SampleFile& file);

    static QByteArray mimeType(SampleFile::Kind kind);

    // A generated cover (PNG): 300 x 450 pixels, or 100 x 150 for the
    // thumbnail.
    static QByteArray coverImage(const SampleProduct& product, bool thumbnail);

    // Title, publisher and file names as a reader shows them: the store's
    // HTML entities decoded.
    static QString plainText(const QString& storeText);
};
