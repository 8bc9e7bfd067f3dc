/*
 * Generates each sample file's bytes on demand from its product and file description, and streams
 * them to the caller's sink in pieces. A per-file key is built from the product's content seed,
 * the bundle id and the revision, and it seeds every choice. So the same description always yields
 * the same bytes, and a new revision yields new ones. write picks a PDF, PNG or archive generator
 * by kind, bytes collects that stream in memory, and digest hashes it once per description into a
 * process-wide cache behind a mutex. Covers, MIME types and entity decoding are separate helpers.
 */
#include "samplecontent.h"

#include "pdfwriter.h"
#include "samplerandom.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <array>
#include <mutex>

namespace
{

// Raised whenever the way contents are made changes, so that digests kept by
// a process never describe an older generation.
constexpr int ContentVersion = 1;
// Largest piece writeRandom hands to a sink at once, which also bounds its buffer.
constexpr qint64 ChunkSize = 64 * 1024;

quint64 fileKey(const SampleProduct& product, const SampleFile& file)
{
    // The revision is shifted into the high bits before mixing, so publishing an update changes
    // the key and so every generated byte of that file, while the product's other files keep
    // theirs.
    return SampleRandom::mix(product.contentSeed ^ SampleRandom::mix(quint64(file.bundleId))
                             ^ (quint64(file.revision) << 48));
}

// Random bytes addressable by offset, so any stretch of a large file can be
// made without the bytes before it.
void fillRandom(quint64 key, qint64 offset, char* out, qint64 size)
{
    // Each 8-byte word depends only on the key and its index, so an offset maps straight to a word
    // and a byte within it. Example: offset 13 starts at word 1 with skip 5, takes that word's
    // last 3 bytes, then whole words from word 2 on.
    qint64 word = offset / 8;
    int skip = int(offset % 8);
    while (size > 0) {
        // Converted to little-endian so the byte order, and with it the content and its MD5, is
        // the same on every host.
        const quint64 value = qToLittleEndian(SampleRandom::mix(key + quint64(word) * 0x9e3779b97f4a7c15ULL));
        const char* bytes = reinterpret_cast<const char*>(&value);
        const int take = int(std::min<qint64>(8 - skip, size));
        std::copy(bytes + skip, bytes + skip + take, out);
        out += take;
        size -= take;
        // Only the first word can start part-way; every later word is copied from its first byte.
        skip = 0;
        ++word;
    }
}

bool writeRandom(quint64 key, qint64 size, const SampleContent::Sink& sink)
{
    // The buffer holds at most ChunkSize and at least one byte, so a zero size still allocates and
    // the loop then writes nothing.
    QByteArray chunk(int(std::min(ChunkSize, std::max<qint64>(size, 1))), Qt::Uninitialized);
    for (qint64 done = 0; done < size;) {
        const qint64 length = std::min<qint64>(chunk.size(), size - done);
        // Filling by the running offset keeps the stream identical to one continuous fillRandom
        // call however it is split. Example: 150,000 bytes go out as 65,536, 65,536 and 18,928.
        fillRandom(key, done, chunk.data(), length);
        // A refusing sink stops generation at once; no further bytes are made.
        if (!sink(chunk.constData(), length))
            return false;
        done += length;
    }
    return true;
}

// Hands everything the PDF writer writes to a sink.
class SinkDevice final : public QIODevice
{
public:
    // Opened in the constructor so the PDF writer can write straight away. The sink is held by
    // reference, so the device must not outlive the sink it was given; writePdf keeps both on its
    // stack.
    explicit SinkDevice(const SampleContent::Sink& sink) : m_sink(sink) { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Returning -1 when the sink refuses reports a write error through the QIODevice interface.
    qint64 writeData(const char* data, qint64 size) override { return m_sink(data, size) ? size : -1; }

private:
    const SampleContent::Sink& m_sink;
};

const char* const Words[] = {
    "ancient", "river", "lantern", "hollow", "ember", "north", "quiet", "stone", "market", "tower",
    "whisper", "bramble", "harbour", "copper", "winter", "ridge", "oath", "salt", "thread", "cinder",
    "meadow", "tide", "glass", "orchard", "vault", "compass", "feather", "iron", "moss", "beacon",
};

QString sentence(SampleRandom& random, int words)
{
    QStringList parts;
    for (int i = 0; i < words; ++i)
        parts << QString::fromLatin1(random.pick(Words));
    QString text = parts.join(QLatin1Char(' '));
    text[0] = text[0].toUpper();
    return text + QLatin1Char('.');
}

PdfWriter::Rgb colourFrom(quint64 value)
{
    // Each channel takes one byte of value, scaled into 0.25 to about 0.89 so colours stay
    // mid-toned; a byte of 0xff gives 0.25 + 255/400 = 0.8875. Callers shift the value to use
    // other bytes.
    return PdfWriter::Rgb{0.25 + double(value & 0xff) / 400.0, 0.25 + double((value >> 8) & 0xff) / 400.0,
                          0.25 + double((value >> 16) & 0xff) / 400.0};
}

bool writePdf(const SampleProduct& product, const SampleFile& file, const SampleContent::Sink& sink)
{
    const quint64 key = fileKey(product, file);
    SampleRandom random(key);
    const QString title = SampleContent::plainText(product.title);
    const QString publisher = SampleContent::plainText(product.publisher);
    // At least three pages: cover, contents and one chapter. Page numbers for links and the
    // outline are zero-based, so chapter index c lives on page c + 2; a pageCount of 5 gives three
    // chapters on pages 2 to 4.
    const int pages = std::max(file.pageCount, 3);
    const int chapters = pages - 2;

    SinkDevice device(sink);
    PdfWriter writer;
    writer.open(&device);
    writer.setTitle(title);
    writer.setTargetSize(file.targetSize, key);

    // Cover.
    writer.beginPage();
    // The three cover shapes take their colours from different bit ranges of the key, so they
    // differ from one another.
    writer.fillRect(QRectF(0, 0, 612, 792), colourFrom(key));
    writer.fillEllipse(QRectF(156, 300, 300, 300), colourFrom(key >> 24));
    writer.fillPolygon({QPointF(0, 0), QPointF(612, 0), QPointF(306, 220)}, colourFrom(key >> 40));
    writer.drawText(60, 680, 28, title);
    writer.drawText(60, 640, 16, publisher);
    writer.drawText(60, 120, 10, QStringLiteral("%1 (revision %2)").arg(file.fileName).arg(file.revision));
    writer.endPage();

    // Contents, linked to each chapter, and the product's page on the web.
    writer.beginPage();
    writer.drawText(72, 720, 20, QStringLiteral("Contents"));
    for (int chapter = 0; chapter < chapters; ++chapter) {
        const double y = 680 - chapter * 24;
        writer.drawText(90, y, 13, QStringLiteral("Chapter %1").arg(chapter + 1));
        // The link rectangle is a little lower and wider than the text, so the whole entry line
        // jumps to page chapter + 2.
        writer.addPageLink(QRectF(88, y - 4, 200, 18), chapter + 2);
    }
    const QString web = QStringLiteral("https://www.example.com/products/%1").arg(product.productId);
    writer.drawText(72, 90, 11, web, PdfWriter::Rgb{0, 0, 0.8});
    writer.addUriLink(QRectF(70, 86, 320, 16), web);
    writer.endPage();

    // The random stream is used in page order: each line's word count, its words, then the rule
    // colour. Reordering these draws changes every later chapter and hence the content and its
    // MD5, which calls for raising ContentVersion.
    for (int chapter = 0; chapter < chapters; ++chapter) {
        writer.beginPage();
        writer.drawText(72, 720, 18, QStringLiteral("Chapter %1").arg(chapter + 1));
        for (int line = 0; line < 24; ++line)
            writer.drawText(72, 680 - line * 22, 11, sentence(random, 6 + random.below(5)));
        writer.fillRect(QRectF(72, 90, 468, 6), colourFrom(random.next()));
        writer.drawText(72, 60, 10, QStringLiteral("Back to the contents"));
        // Page 1 is the contents page.
        writer.addPageLink(QRectF(70, 56, 140, 16), 1);
        writer.endPage();
    }

    // The outline puts the cover, the contents and the web address at the top level and nests the
    // chapters under the contents, using the same zero-based page numbers as the links.
    std::vector<PdfWriter::OutlineEntry> chapterEntries;
    for (int chapter = 0; chapter < chapters; ++chapter) {
        PdfWriter::OutlineEntry entry;
        entry.title = QStringLiteral("Chapter %1").arg(chapter + 1);
        entry.page = chapter + 2;
        chapterEntries.push_back(entry);
    }
    PdfWriter::OutlineEntry cover;
    cover.title = title;
    cover.page = 0;
    PdfWriter::OutlineEntry contents;
    contents.title = QStringLiteral("Contents");
    contents.page = 1;
    contents.children = chapterEntries;
    PdfWriter::OutlineEntry website;
    website.title = QStringLiteral("On the web");
    website.target = PdfWriter::OutlineTarget::Uri;
    website.address = web;
    writer.setOutline({cover, contents, website});
    // The writer's finish result becomes the result of write for PDFs.
    return writer.finish();
}

quint32 crc32Update(quint32 crc, const char* data, qint64 size)
{
    // C++ guarantees a function-local static is initialized exactly once even with concurrent
    // callers, so every digest thread shares one table.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320U ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Inverting on entry and exit lets callers chain updates: start from 0, pass each result back
    // in as crc, and the total equals one call over all the bytes.
    crc = ~crc;
    for (qint64 i = 0; i < size; ++i)
        crc = table[(crc ^ quint8(data[i])) & 0xff] ^ (crc >> 8);
    return ~crc;
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray pngBytes(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QByteArray mapImage(quint64 key)
{
    // Drawn in a fixed order from a stream seeded by the file key: a 24-pixel grid of 20 vertical
    // and 15 horizontal lines, then twelve ellipses with random colour, position and radii.
    QImage image(480, 360, QImage::Format_RGB32);
    image.fill(QColor(236, 226, 198));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    SampleRandom random(key);
    painter.setPen(QPen(QColor(170, 150, 120), 1));
    for (int x = 0; x < 480; x += 24)
        painter.drawLine(x, 0, x, 360);
    for (int y = 0; y < 360; y += 24)
        painter.drawLine(0, y, 480, y);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        painter.setBrush(QColor::fromHsv(random.below(360), 90 + random.below(100), 120 + random.below(100)));
        painter.drawEllipse(QPointF(random.below(480), random.below(360)), 8 + random.below(40), 8 + random.below(30));
    }
    painter.end();
    return pngBytes(image);
}

// A PNG map, padded to its size by a private ancillary chunk before IEND
// that readers skip.
bool writePng(const SampleProduct& product, const SampleFile& file, const SampleContent::Sink& sink)
{
    const quint64 key = fileKey(product, file);
    const QByteArray png = mapImage(key);
    // An IEND chunk has no data, only 4 length, 4 type and 4 CRC bytes, and it ends every PNG, so
    // it is the last 12 bytes of the encoded image.
    const int iendSize = 12;
    // The fill chunk adds 12 bytes of its own (length, type, CRC) around the padding. Example: a
    // 50,000-byte image and a 60,000-byte target give 9,988 bytes of padding, and 49,988 + 8 +
    // 9,988 + 4 + 12 = 60,000.
    const qint64 padding = file.targetSize - png.size() - 12;
    if (padding < 0)
        return sink(png.constData(), png.size());
    if (!sink(png.constData(), png.size() - iendSize))
        return false;
    QByteArray head = bigEndian32(quint32(padding)) + "fiLl";
    if (!sink(head.constData(), head.size()))
        return false;
    // The PNG chunk CRC covers the type and data but not the length, so it starts from the four
    // type bytes.
    quint32 crc = crc32Update(0, head.constData() + 4, 4);
    // The padding is folded into the CRC as it streams, so it never sits in memory.
    const bool written = writeRandom(key, padding, [&](const char* data, qint64 size) {
        crc = crc32Update(crc, data, size);
        return sink(data, size);
    });
    if (!written)
        return false;
    // The CRC goes big-endian after the data, then the image's own IEND chunk is copied from its
    // end.
    const QByteArray tail = bigEndian32(crc) + png.right(iendSize);
    return sink(tail.constData(), tail.size());
}

// A zip-style header followed by incompressible bytes: the client only
// stores such files.
bool writeArchive(const SampleProduct& product, const SampleFile& file, const SampleContent::Sink& sink)
{
    const QByteArray header = file.kind == SampleFile::Kind::Epub
        ? QByteArrayLiteral("PK\x03\x04\x14\x00\x00\x00\x00\x00mimetypeapplication/epub+zip")
        : QByteArrayLiteral("PK\x03\x04\x14\x00\x00\x00\x08\x00");
    // A target smaller than the header cuts the header short, and the random part then has size
    // zero.
    const qint64 head = std::min<qint64>(header.size(), file.targetSize);
    if (!sink(header.constData(), head))
        return false;
    // Example: a 200 KiB target gets the header, then random bytes from the file key filling 200
    // KiB minus the header's length.
    return writeRandom(fileKey(product, file), file.targetSize - head, sink);
}

QByteArray describe(const SampleProduct& product, const SampleFile& file)
{
    QByteArray text;
    // Every field that shapes the content goes in, separated by newlines, including ContentVersion
    // and the revision. lastModified does not, so publishUpdate changes this only through the
    // revision.
    text += QByteArray::number(ContentVersion) + '\n' + QByteArray::number(product.contentSeed) + '\n'
        + product.productId.toUtf8() + '\n' + product.title.toUtf8() + '\n' + product.publisher.toUtf8() + '\n'
        + file.fileName.toUtf8() + '\n' + QByteArray::number(int(file.kind)) + '\n'
        + QByteArray::number(file.bundleId) + '\n' + QByteArray::number(file.targetSize) + '\n'
        + QByteArray::number(file.pageCount) + '\n' + QByteArray::number(file.revision);
    // The MD5 of the description serves both as the cache key in digest and, in hex, as
    // describedChecksum.
    return QCryptographicHash::hash(text, QCryptographicHash::Md5);
}

} // namespace

bool SampleContent::write(const SampleProduct& product, const SampleFile& file, const Sink& sink)
{
    // Epub and Zip share the archive generator, which picks its header by kind.
    switch (file.kind) {
    case SampleFile::Kind::Pdf:
        return writePdf(product, file, sink);
    case SampleFile::Kind::Png:
        return writePng(product, file, sink);
    case SampleFile::Kind::Epub:
    case SampleFile::Kind::Zip:
        return writeArchive(product, file, sink);
    }
    // Reached only for a kind value outside the enumerators.
    return false;
}

QByteArray SampleContent::bytes(const SampleProduct& product, const SampleFile& file)
{
    QByteArray content;
    // Reserves at most 256 MiB, and larger contents grow the array as they append. The result of
    // write is ignored because this sink never refuses.
    content.reserve(int(std::min<qint64>(file.targetSize, 256 * 1024 * 1024)));
    write(product, file, [&content](const char* data, qint64 size) {
        content.append(data, int(size));
        return true;
    });
    return content;
}

SampleContent::Digest SampleContent::digest(const SampleProduct& product, const SampleFile& file)
{
    static std::mutex mutex;
    // Shared by every thread and keyed by the description's MD5, so a new revision gets a new
    // entry while old entries stay for the life of the process.
    static QHash<QByteArray, Digest> known;
    const QByteArray key = describe(product, file);
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = known.constFind(key);
        if (found != known.constEnd())
            return *found;
    }
    // Made outside the lock: two threads may both compute one digest, with
    // the same result, instead of every listing waiting for one large file.
    QCryptographicHash hash(QCryptographicHash::Md5);
    Digest digest;
    write(product, file, [&](const char* data, qint64 size) {
        hash.addData(data, int(size));
        // size counts the bytes actually written, which can differ from targetSize, for example
        // when a PNG map is larger than its target.
        digest.size += size;
        return true;
    });
    digest.md5 = QString::fromLatin1(hash.result().toHex());
    std::lock_guard<std::mutex> lock(mutex);
    // insert may overwrite a digest another thread stored in the meantime; both are equal because
    // the content depends only on the description.
    known.insert(key, digest);
    return digest;
}

QString SampleContent::describedChecksum(const SampleProduct& product, const SampleFile& file)
{
    // Same 32-hex-digit shape as a content MD5 but computed from the description alone, so it
    // costs no content generation and is not the MD5 of the served bytes.
    return QString::fromLatin1(describe(product, file).toHex());
}

QByteArray SampleContent::mimeType(SampleFile::Kind kind)
{
    switch (kind) {
    case SampleFile::Kind::Pdf:
        return "application/pdf";
    case SampleFile::Kind::Epub:
        return "application/epub+zip";
    case SampleFile::Kind::Zip:
        return "application/zip";
    case SampleFile::Kind::Png:
        return "image/png";
    }
    // Reached only for a kind value outside the enumerators.
    return "application/octet-stream";
}

QByteArray SampleContent::coverImage(const SampleProduct& product, bool thumbnail)
{
    const int width = thumbnail ? 100 : 300;
    const int height = thumbnail ? 150 : 450;
    // Shapes are placed in the 300 by 450 full-size frame and multiplied by scale, so the
    // thumbnail (scale one third) is the same picture reduced. Example: the white panel at 20, 40
    // sized 260 by 70 becomes about 6.7, 13.3 sized 86.7 by 23.3.
    const double scale = width / 300.0;
    // Seeded from the product alone, so every file revision keeps the same cover.
    SampleRandom random(SampleRandom::mix(product.contentSeed ^ 0xc0fe));
    QImage image(width, height, QImage::Format_RGB32);
    QLinearGradient background(0, 0, 0, height);
    background.setColorAt(0, QColor::fromHsv(random.below(360), 120 + random.below(100), 140 + random.below(80)));
    background.setColorAt(1, QColor::fromHsv(random.below(360), 120 + random.below(100), 60 + random.below(60)));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient covers the whole image, which is created without set pixel values.
    painter.fillRect(image.rect(), background);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
        // Alpha 170 lets the background show through the five circles.
        painter.setBrush(QColor::fromHsv(random.below(360), 80 + random.below(120), 160 + random.below(90), 170));
        const double size = (40 + random.below(120)) * scale;
        painter.drawEllipse(QRectF(random.below(300) * scale - size / 2, random.below(450) * scale - size / 2,
                                   size, size));
    }
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawRect(QRectF(20 * scale, 40 * scale, 260 * scale, 70 * scale));
    painter.setBrush(QColor(30, 30, 30, 220));
    // Three dark bars of random length on the white panel suggest lines of title text.
    for (int line = 0; line < 3; ++line)
        painter.drawRect(QRectF(34 * scale, (54 + line * 18) * scale, (140 + random.below(100)) * scale, 8 * scale));
    painter.end();
    return pngBytes(image);
}

QString SampleContent::plainText(const QString& storeText)
{
    // "&amp;" last, so that an escaped entity stays text.
    QString text = storeText;
    text.replace(QLatin1String("&#039;"), QLatin1String("'"));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    // Example: "&amp;lt;" becomes "&lt;" and is shown that way rather than as "<".
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}
