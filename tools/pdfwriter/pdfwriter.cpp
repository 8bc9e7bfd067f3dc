/*
 * Writes a PDF incrementally, streaming each object to the device as soon as it is complete and
 * recording its byte offset for the cross-reference table written last. The expected call order is
 * open, then any number of beginPage, drawing and link calls, endPage, and finally finish; title,
 * outline and target size are only stored until finish reads them. Private holds the shared state:
 * the device, a running byte count and MD5 of everything written, object offsets, and page object
 * numbers that links may reserve before the page exists. Errors are sticky: the first message is
 * kept and every later write does nothing.
 */
#include "pdfwriter.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <QSaveFile>

#include <cmath>
#include <map>

namespace
{

// Fixed object numbers; the rest are handed out as they are needed.
constexpr int CatalogObject = 1;
// Fixed numbers let pages, links and the catalog refer to these objects before they are written in
// finish.
constexpr int PagesObject = 2;
constexpr int FontObject = 3;
// Matches the four initial entries of offsets (indices 0 to 3), so allocate can keep
// offsets.size() equal to nextObject.
constexpr int FirstFreeObject = 4;

// Padding is generated and written in pieces of this size, so memory stays bounded however large
// the target is.
constexpr qint64 PaddingChunk = 64 * 1024;

// Formats with four decimals, then trims trailing zeros and a bare dot: 2.0 gives "2.0000" and
// then "2", 1.25 gives "1.25", and -0.00001 gives "-0.0000", trimmed to "-0" and then turned into
// "0".
QByteArray number(double value)
{
    // NaN or infinity would produce text that is not a PDF number, so it becomes 0 instead.
    if (!std::isfinite(value))
        return "0";
    QByteArray text = QByteArray::number(value, 'f', 4);
    // Trimming only after a dot keeps the zeros of a whole number such as 100 intact.
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    if (text == "-0")
        text = "0";
    return text;
}

// Generation is always 0 here, so object 5 becomes "5 0 R".
QByteArray reference(int object)
{
    return QByteArray::number(object) + " 0 R";
}

// A literal string: ( ) and \ escaped, other bytes outside printable ASCII as
// octal escapes so the file stays readable and line-ending safe.
QByteArray literalString(const QByteArray& bytes)
{
    QByteArray out = "(";
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7f) {
            char escaped[5];
            // The buffer fits a backslash, three octal digits and the terminator; the largest
            // byte, 255, still needs only three digits, and a newline becomes \012.
            std::snprintf(escaped, sizeof escaped, "\\%03o", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += ')';
    return out;
}

// Text strings outside document content (titles): plain ASCII as a literal,
// anything else as UTF-16BE with its byte-order mark.
QByteArray textString(const QString& text, bool forceUtf16)
{
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7f;
    // forceUtf16 lets an outline entry ask for UTF-16 even when the text is plain ASCII; empty
    // text gives "()" unless forced, in which case it gives "<FEFF>".
    if (ascii && !forceUtf16)
        return literalString(text.toLatin1());
    QByteArray hex = "<FEFF";
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    hex += '>';
    return hex;
}

// WinAnsi bytes for the standard font.
QByteArray winAnsi(const QString& text)
{
    // Covers the characters that WinAnsi places in bytes 0x80 to 0x9F, where the byte differs from
    // the Unicode value.
    static const std::map<ushort, char> specials = {
        {0x20AC, '\x80'}, {0x201A, '\x82'}, {0x0192, '\x83'}, {0x201E, '\x84'}, {0x2026, '\x85'},
        {0x2020, '\x86'}, {0x2021, '\x87'}, {0x02C6, '\x88'}, {0x2030, '\x89'}, {0x0160, '\x8A'},
        {0x2039, '\x8B'}, {0x0152, '\x8C'}, {0x017D, '\x8E'}, {0x2018, '\x91'}, {0x2019, '\x92'},
        {0x201C, '\x93'}, {0x201D, '\x94'}, {0x2022, '\x95'}, {0x2013, '\x96'}, {0x2014, '\x97'},
        {0x02DC, '\x98'}, {0x2122, '\x99'}, {0x0161, '\x9A'}, {0x203A, '\x9B'}, {0x0153, '\x9C'},
        {0x017E, '\x9E'}, {0x0178, '\x9F'},
    };
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Printable ASCII and 0xA0 to 0xFF keep their own value as the byte, so U+00E9 becomes
        // 0xE9; control characters, including tab and newline, fall through to the table and end
        // up as '?'.
        if ((u >= 0x20 && u < 0x7f) || (u >= 0xA0 && u <= 0xFF)) {
            out += static_cast<char>(u);
        } else {
            const auto special = specials.find(u);
            // Anything the standard font cannot show becomes '?', one per UTF-16 unit.
            out += special != specials.end() ? special->second : '?';
        }
    }
    return out;
}

// Emits "r g b op"; callers pass "rg" for fill colour and "RG" for stroke colour, so red 1, green
// 0.5, blue 0 with "rg" gives "1 0.5 0 rg".
QByteArray colourOperator(PdfWriter::Rgb colour, const char* op)
{
    return number(colour.red) + ' ' + number(colour.green) + ' ' + number(colour.blue) + ' ' + op + '\n';
}

QByteArray rectArray(const QRectF& rect)
{
    // Normalizing makes left not greater than right and top not greater than bottom, so QRectF(10,
    // 20, -5, 30) is written as [5 20 10 50].
    const QRectF r = rect.normalized();
    return '[' + number(r.left()) + ' ' + number(r.top()) + ' ' + number(r.right()) + ' ' + number(r.bottom())
        + ']';
}

} // namespace

struct PdfWriter::Private
{
    // Set only by open(path); finish commits it, and without a commit the destination path is left
    // untouched.
    std::unique_ptr<QSaveFile> ownFile;
    // Every write goes here; a device passed to open(QIODevice*) is used but not owned.
    QIODevice* out = nullptr;
    QString error;
    bool finished = false;
    // Counts bytes accepted since the header, so it is both the offset of the next object and the
    // size so far.
    qint64 written = 0;
    // Running digest of every written byte, fed into the file identifier.
    QCryptographicHash hash{QCryptographicHash::Md5};

    // offsets[n] is the offset of object n (index 0 unused); -1 until written.
    std::vector<qint64> offsets{-1, -1, -1, -1};
    // After the last allocation this is also the xref size, since it counts object 0 as well.
    int nextObject = FirstFreeObject;

    // pageObjects[i] is page i's object number; pages referenced by links
    // before they exist get theirs early.
    std::vector<int> pageObjects;
    // Index of the page endPage writes next; pageObjects may already be longer than this.
    int writtenPages = 0;

    QString title;
    std::vector<OutlineEntry> outline;
    bool circularOutline = false;
    // A negative value means no padding object is written.
    qint64 targetSize = -1;
    quint64 seed = 1;

    // The page being built.
    bool inPage = false;
    double pageWidth = 0;
    double pageHeight = 0;
    QByteArray content;
    std::vector<QByteArray> annotations;
    // Decides whether the page's resources name the font object.
    bool usesFont = false;

    bool failed() const { return !error.isEmpty(); }

    // Keeps the first message, so the reported error is the cause rather than its consequences.
    void fail(const QString& message)
    {
        if (error.isEmpty())
            error = message;
    }

    int allocate()
    {
        // Growing offsets with each number keeps offsets[n] valid for every allocated object, and
        // -1 marks it as not yet written.
        offsets.push_back(-1);
        return nextObject++;
    }

    int pageObject(int index)
    {
        // A link to page 5 while page 0 is open grows the vector to six entries, with 0 meaning no
        // number yet; real object numbers start at 1.
        while (static_cast<int>(pageObjects.size()) <= index)
            pageObjects.push_back(0);
        if (pageObjects[index] == 0)
            pageObjects[index] = allocate();
        return pageObjects[index];
    }

    void write(const QByteArray& bytes)
    {
        if (failed())
            return;
        // A short write counts as failure, and the hash and count are updated only after a full
        // write.
        if (out->write(bytes) != bytes.size()) {
            fail(QStringLiteral("write failed: %1").arg(out->errorString()));
            return;
        }
        hash.addData(bytes);
        written += bytes.size();
    }

    void writeObject(int object, const QByteArray& body)
    {
        // The offset is taken before the "n 0 obj" line, which is where the xref entry must point.
        offsets[object] = written;
        write(QByteArray::number(object) + " 0 obj\n" + body + "\nendobj\n");
    }

    void writeStreamObject(int object, const QByteArray& dictionaryExtra, const QByteArray& data)
    {
        offsets[object] = written;
        // Length is the exact byte count of data; dictionaryExtra follows it directly, so a
        // non-empty one must start with a space.
        write(QByteArray::number(object) + " 0 obj\n<< /Length " + QByteArray::number(data.size()) + dictionaryExtra
              + " >>\nstream\n");
        write(data);
        write("\nendstream\nendobj\n");
    }

    // Allocates the target page's object number if needed; null position and zoom leave the
    // viewer's current values.
    QByteArray destination(int page) { return '[' + reference(pageObject(page)) + " /XYZ null null null]"; }

    void checkPageIndex(int page)
    {
        // Only negative indexes are caught here; indexes past the last page are caught in finish.
        if (page < 0)
            fail(QStringLiteral("negative page index %1").arg(page));
    }

    int countEntries(const std::vector<OutlineEntry>& entries) const
    {
        // Counts entries at every depth: two entries, the first with three children, gives 5.
        int count = 0;
        for (const OutlineEntry& entry : entries)
            count += 1 + countEntries(entry.children);
        return count;
    }

    // Writes one level of the outline; returns the first and last object numbers.
    std::pair<int, int> writeOutlineLevel(const std::vector<OutlineEntry>& entries, int parent, bool circular)
    {
        // All sibling numbers are allocated first, so Prev and Next can name siblings written
        // later.
        std::vector<int> objects;
        for (size_t i = 0; i < entries.size(); ++i)
            objects.push_back(allocate());
        for (size_t i = 0; i < entries.size(); ++i) {
            const OutlineEntry& entry = entries[i];
            QByteArray body = "<< /Title " + textString(entry.title, entry.utf16) + " /Parent " + reference(parent);
            // In a circular level the first entry's Prev is the last, only when there are at least
            // two; the last entry's Next is the first, so a single entry points to itself.
            if (i > 0)
                body += " /Prev " + reference(objects[i - 1]);
            else if (circular && entries.size() > 1)
                body += " /Prev " + reference(objects.back());
            if (i + 1 < entries.size())
                body += " /Next " + reference(objects[i + 1]);
            else if (circular)
                body += " /Next " + reference(objects.front());
            switch (entry.target) {
            case OutlineTarget::Page:
                checkPageIndex(entry.page);
                if (!failed())
                    body += " /Dest " + destination(entry.page);
                break;
            case OutlineTarget::GoToAction:
                checkPageIndex(entry.page);
                if (!failed())
                    body += " /A << /S /GoTo /D " + destination(entry.page) + " >>";
                break;
            case OutlineTarget::Uri:
                body += " /A << /S /URI /URI " + literalString(entry.address.toUtf8()) + " >>";
                break;
            case OutlineTarget::Launch:
                body += " /A << /S /Launch /F " + literalString(entry.address.toUtf8()) + " >>";
                break;
            case OutlineTarget::None:
                break;
            }
            if (!entry.children.empty()) {
                // Children are written before their parent, under the parent's number, and nested
                // levels are never circular.
                const auto [first, last] = writeOutlineLevel(entry.children, objects[i], false);
                body += " /First " + reference(first) + " /Last " + reference(last) + " /Count "
                    + QByteArray::number(countEntries(entry.children));
            }
            body += " >>";
            writeObject(objects[i], body);
        }
        // Callers pass only non-empty levels, because front and back of an empty vector are
        // undefined.
        return {objects.front(), objects.back()};
    }

    // Sizes the padding stream, the last object before the xref, so the finished file is exactly
    // targetSize bytes.
    void writePadding(int object, int objectCount, const QByteArray& trailerStart)
    {
        const QByteArray header = QByteArray::number(object) + " 0 obj\n<< /Length ";
        const QByteArray headerEnd = " >>\nstream\n";
        const QByteArray footer = "\nendstream\nendobj\n";
        // Every xref entry is exactly 20 bytes: ten-digit offset, space, five-digit generation,
        // space, type letter, space and newline.
        const qint64 xrefLength = QByteArray("xref\n0 " + QByteArray::number(objectCount) + '\n').size()
            + 20LL * objectCount;
        // The whole file's size for a padding of `length` bytes followed by
        // `slack` blank lines (which may stand between objects).
        auto totalFor = [&](qint64 length, qint64 slack) {
            const qint64 xrefOffset = written + header.size() + QByteArray::number(length).size() + headerEnd.size()
                + length + footer.size() + slack;
            return xrefOffset + xrefLength + trailerStart.size()
                + QByteArray("startxref\n" + QByteArray::number(xrefOffset) + "\n%%EOF\n").size();
        };
        // The estimate from an empty padding can overshoot, since a longer length needs more
        // digits.
        qint64 length = std::max<qint64>(0, targetSize - totalFor(0, 0));
        qint64 slack = 0;
        for (;;) {
            while (length > 0 && totalFor(length, 0) > targetSize)
                --length;
            // A digit more in the offsets can skip the exact size by one.
            slack = 0;
            // With totalFor(0, 0) at 990 and a target of 1000, length starts at 10, but the extra
            // digit makes 1001; at 9 the total is 999, so one slack newline reaches 1000.
            while (totalFor(length, slack) < targetSize)
                ++slack;
            // If even slack cannot hit the target, a shorter padding is tried; length 0 ends the
            // search.
            if (totalFor(length, slack) == targetSize || length == 0)
                break;
            --length;
        }
        // Without an exact fit the file is simply written as small as the content allows.
        if (totalFor(length, slack) != targetSize)
            slack = 0; // the content alone is larger than the target
        offsets[object] = written;
        write(header + QByteArray::number(length) + headerEnd);
        // A zero seed is replaced by a fixed nonzero value, since an xorshift state of zero never
        // changes.
        quint64 state = seed ? seed : 0x9E3779B97F4A7C15ULL;
        QByteArray chunk;
        // Stops early once a write fails, instead of generating the rest for nothing.
        for (qint64 done = 0; done < length && !failed();) {
            const qint64 size = std::min(PaddingChunk, length - done);
            chunk.resize(static_cast<int>(size));
            for (qint64 i = 0; i < size; ++i) {
                // xorshift64*: cheap, deterministic and incompressible enough
                state ^= state >> 12;
                state ^= state << 25;
                state ^= state >> 27;
                // Each byte is the top eight bits of the scrambled state, so the same seed always
                // gives the same padding.
                chunk[static_cast<int>(i)] = static_cast<char>((state * 0x2545F4914F6CDD1DULL) >> 56);
            }
            write(chunk);
            done += size;
        }
        write(footer);
        // The newlines sit between endobj and xref, where whitespace is allowed, and were already
        // counted in the offset.
        if (slack > 0)
            write(QByteArray(static_cast<int>(slack), '\n'));
    }
};

PdfWriter::PdfWriter() : d(std::make_unique<Private>()) {}

PdfWriter::~PdfWriter() = default;

// QSaveFile writes to a temporary file, and the path is only replaced when finish commits it.
bool PdfWriter::open(const QString& path)
{
    if (d->out) {
        d->fail(QStringLiteral("already open"));
        return false;
    }
    d->ownFile = std::make_unique<QSaveFile>(path);
    if (!d->ownFile->open(QIODevice::WriteOnly)) {
        d->fail(QStringLiteral("cannot open %1: %2").arg(path, d->ownFile->errorString()));
        d->ownFile.reset();
        return false;
    }
    // out is still null here, so the device overload accepts the new file.
    return open(d->ownFile.get());
}

bool PdfWriter::open(QIODevice* device)
{
    if (d->out && d->out != device) {
        d->fail(QStringLiteral("already open"));
        return false;
    }
    // The device must already be open for writing; this writer never opens it itself.
    if (!device || !device->isWritable()) {
        d->fail(QStringLiteral("device not open for writing"));
        return false;
    }
    d->out = device;
    // The second line's high bytes mark the file as binary for transfer tools.
    d->write("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    return !d->failed();
}

void PdfWriter::setTitle(const QString& title)
{
    d->title = title;
}

// The entries are copied; nothing is checked until finish writes them.
void PdfWriter::setOutline(const std::vector<OutlineEntry>& entries, bool circular)
{
    d->outline = entries;
    d->circularOutline = circular;
}

// Only stored; padding is planned in finish, once every other byte is known.
void PdfWriter::setTargetSize(qint64 bytes, quint64 seed)
{
    d->targetSize = bytes;
    d->seed = seed;
}

// Only the first failing check is reported; an earlier error also makes this return false.
bool PdfWriter::beginPage(double width, double height)
{
    if (!d->out)
        d->fail(QStringLiteral("beginPage before open"));
    else if (d->inPage)
        d->fail(QStringLiteral("beginPage inside a page"));
    else if (!(width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height)))
        d->fail(QStringLiteral("bad page size"));
    if (d->failed())
        return false;
    d->inPage = true;
    d->pageWidth = width;
    d->pageHeight = height;
    // Starts each page with empty buffers, whatever the previous page left behind.
    d->content.clear();
    d->annotations.clear();
    d->usesFont = false;
    return true;
}

void PdfWriter::drawText(double x, double y, double fontSize, const QString& text, Rgb colour)
{
    if (!d->inPage)
        return d->fail(QStringLiteral("drawText outside a page"));
    d->usesFont = true;
    // q and Q save and restore the graphics state, so this colour does not carry over to later
    // operations; F1 names the font object endPage adds to the page resources.
    d->content += "q\n" + colourOperator(colour, "rg") + "BT\n/F1 " + number(fontSize) + " Tf\n" + number(x) + ' '
        + number(y) + " Td\n" + literalString(winAnsi(text)) + " Tj\nET\nQ\n";
}

void PdfWriter::fillRect(const QRectF& rect, Rgb colour)
{
    if (!d->inPage)
        return d->fail(QStringLiteral("fillRect outside a page"));
    // Normalizing keeps the width and height given to re non-negative.
    const QRectF r = rect.normalized();
    d->content += "q\n" + colourOperator(colour, "rg") + number(r.x()) + ' ' + number(r.y()) + ' '
        + number(r.width()) + ' ' + number(r.height()) + " re\nf\nQ\n";
}

void PdfWriter::fillPolygon(const QVector<QPointF>& points, Rgb colour)
{
    if (!d->inPage)
        return d->fail(QStringLiteral("fillPolygon outside a page"));
    // Fewer than three points draw nothing and record no error.
    if (points.size() < 3)
        return;
    d->content += "q\n" + colourOperator(colour, "rg");
    d->content += number(points[0].x()) + ' ' + number(points[0].y()) + " m\n";
    for (int i = 1; i < points.size(); ++i)
        d->content += number(points[i].x()) + ' ' + number(points[i].y()) + " l\n";
    d->content += "h\nf\nQ\n";
}

void PdfWriter::fillEllipse(const QRectF& bounds, Rgb colour)
{
    if (!d->inPage)
        return d->fail(QStringLiteral("fillEllipse outside a page"));
    // Four cubic Bezier quarters; k places the control points.
    const double k = 0.5522847498;
    // For bounds (0, 0, 20, 10) the centre is (10, 5) with radii 10 and 5, and the path starts at
    // (20, 5).
    const QRectF r = bounds.normalized();
    const double cx = r.center().x();
    const double cy = r.center().y();
    const double rx = r.width() / 2;
    const double ry = r.height() / 2;
    auto point = [](double x, double y) { return number(x) + ' ' + number(y) + ' '; };
    QByteArray path = point(cx + rx, cy) + "m\n";
    // The four curves go from the right point through y = cy + ry, the left point and y = cy − ry,
    // back to the start.
    path += point(cx + rx, cy + k * ry) + point(cx + k * rx, cy + ry) + point(cx, cy + ry) + "c\n";
    path += point(cx - k * rx, cy + ry) + point(cx - rx, cy + k * ry) + point(cx - rx, cy) + "c\n";
    path += point(cx - rx, cy - k * ry) + point(cx - k * rx, cy - ry) + point(cx, cy - ry) + "c\n";
    path += point(cx + k * rx, cy - ry) + point(cx + rx, cy - k * ry) + point(cx + rx, cy) + "c\n";
    d->content += "q\n" + colourOperator(colour, "rg") + path + "f\nQ\n";
}

void PdfWriter::strokeLine(const QPointF& from, const QPointF& to, double lineWidth, Rgb colour)
{
    if (!d->inPage)
        return d->fail(QStringLiteral("strokeLine outside a page"));
    // RG sets the stroke colour, w the line width and S strokes the open line.
    d->content += "q\n" + colourOperator(colour, "RG") + number(lineWidth) + " w\n" + number(from.x()) + ' '
        + number(from.y()) + " m\n" + number(to.x()) + ' ' + number(to.y()) + " l\nS\nQ\n";
}

void PdfWriter::addUriLink(const QRectF& rect, const QString& address)
{
    if (!d->inPage)
        return d->fail(QStringLiteral("addUriLink outside a page"));
    // Annotations wait in memory until endPage gives them object numbers; a zero border hides the
    // link rectangle.
    d->annotations.push_back("<< /Type /Annot /Subtype /Link /Rect " + rectArray(rect)
                             + " /Border [0 0 0] /A << /S /URI /URI " + literalString(address.toUtf8()) + " >> >>");
}

void PdfWriter::addPageLink(const QRectF& rect, int targetPage)
{
    if (!d->inPage)
        return d->fail(QStringLiteral("addPageLink outside a page"));
    // A link may point to a later page; its object number is reserved now, and finish checks that
    // the page was written.
    d->checkPageIndex(targetPage);
    if (d->failed())
        return;
    d->annotations.push_back("<< /Type /Annot /Subtype /Link /Rect " + rectArray(rect)
                             + " /Border [0 0 0] /A << /S /GoTo /D " + d->destination(targetPage) + " >> >>");
}

void PdfWriter::addLaunchLink(const QRectF& rect, const QString& file)
{
    if (!d->inPage)
        return d->fail(QStringLiteral("addLaunchLink outside a page"));
    d->annotations.push_back("<< /Type /Annot /Subtype /Link /Rect " + rectArray(rect)
                             + " /Border [0 0 0] /A << /S /Launch /F " + literalString(file.toUtf8()) + " >> >>");
}

bool PdfWriter::endPage()
{
    if (!d->inPage)
        d->fail(QStringLiteral("endPage without beginPage"));
    if (d->failed())
        return false;
    d->inPage = false;
    // Reuses a number a link or outline reserved for this page, or allocates one now.
    const int page = d->pageObject(d->writtenPages);
    const int contents = d->allocate();
    QByteArray annots;
    // Annotation objects and the content stream are written before the page object that refers to
    // them.
    for (const QByteArray& annotation : d->annotations) {
        const int object = d->allocate();
        d->writeObject(object, annotation);
        annots += (annots.isEmpty() ? "" : " ") + reference(object);
    }
    d->writeStreamObject(contents, QByteArray(), d->content);
    QByteArray body = "<< /Type /Page /Parent " + reference(PagesObject) + " /MediaBox [0 0 " + number(d->pageWidth)
        + ' ' + number(d->pageHeight) + "] /Resources << "
        + (d->usesFont ? "/Font << /F1 " + reference(FontObject) + " >> " : QByteArray()) + ">> /Contents "
        + reference(contents);
    if (!annots.isEmpty())
        body += " /Annots [" + annots + ']';
    body += " >>";
    d->writeObject(page, body);
    ++d->writtenPages;
    d->content.clear();
    d->annotations.clear();
    return !d->failed();
}

bool PdfWriter::finish()
{
    if (!d->out)
        d->fail(QStringLiteral("finish before open"));
    else if (d->inPage)
        d->fail(QStringLiteral("finish inside a page"));
    else if (d->finished)
        d->fail(QStringLiteral("finished twice"));
    if (d->failed())
        return false;
    d->finished = true;

    // The font object is always written, even when no page uses it, since its number is fixed.
    d->writeObject(FontObject, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");

    int outlineRoot = 0;
    // The outline goes before the page check, because outline destinations can reserve page
    // numbers as well.
    if (!d->outline.empty()) {
        outlineRoot = d->allocate();
        const auto [first, last] = d->writeOutlineLevel(d->outline, outlineRoot, d->circularOutline);
        d->writeObject(outlineRoot, "<< /Type /Outlines /First " + reference(first) + " /Last " + reference(last)
                                        + " /Count " + QByteArray::number(d->countEntries(d->outline)) + " >>");
    }

    // Every page a link or outline entry points to must exist.
    if (static_cast<int>(d->pageObjects.size()) > d->writtenPages) {
        // With 3 pages written and a link to page 5, pageObjects has six entries and the message
        // reads "page 5 of 3".
        d->fail(QStringLiteral("a link or outline entry points to page %1 of %2")
                    .arg(d->pageObjects.size() - 1)
                    .arg(d->writtenPages));
        return false;
    }
    QByteArray kids;
    for (int i = 0; i < d->writtenPages; ++i)
        kids += (i ? " " : "") + reference(d->pageObjects[i]);
    d->writeObject(PagesObject,
                   "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(d->writtenPages) + " >>");

    const int info = d->allocate();
    QByteArray infoBody = "<< /Producer (Tamarindhall PdfWriter)";
    // An empty but non-null title is still written, as ().
    if (!d->title.isNull())
        infoBody += " /Title " + textString(d->title, false);
    d->writeObject(info, infoBody + " >>");

    // 0 means no padding, since object numbers start at 1.
    const int padding = d->targetSize >= 0 ? d->allocate() : 0;
    QByteArray catalog = "<< /Type /Catalog /Pages " + reference(PagesObject);
    if (outlineRoot)
        catalog += " /Outlines " + reference(outlineRoot) + " /PageMode /UseOutlines";
    // Referenced so that tools rewriting the file (qpdf --encrypt) keep it.
    if (padding)
        catalog += " /TamarindhallPadding " + reference(padding);
    catalog += " >>";
    d->writeObject(CatalogObject, catalog);

    // Every object has been allocated by now, so this is the final xref size.
    const int objectCount = d->nextObject;
    // The file identifier is the digest of everything before the trailer, so
    // equal input gives an equal file.
    const QByteArray trailerStart = [&] {
        QCryptographicHash idHash(QCryptographicHash::Md5);
        idHash.addData(d->hash.result());
        idHash.addData(QByteArray::number(d->targetSize));
        const QByteArray id = idHash.result().toHex().toUpper();
        return "trailer\n<< /Size " + QByteArray::number(objectCount) + " /Root " + reference(CatalogObject)
            + " /Info " + reference(info) + " /ID [<" + id + "> <" + id + ">] >>\n";
    }();
    if (padding)
        d->writePadding(padding, objectCount, trailerStart);

    const qint64 xrefOffset = d->written;
    QByteArray xref = "xref\n0 " + QByteArray::number(objectCount) + "\n0000000000 65535 f \n";
    // Every allocated number must have been written, or the xref would point nowhere.
    for (int object = 1; object < objectCount; ++object) {
        if (d->offsets[object] < 0) {
            d->fail(QStringLiteral("object %1 never written").arg(object));
            return false;
        }
        // Offsets are zero-padded to ten digits, keeping each entry at 20 bytes.
        xref += QByteArray::number(d->offsets[object]).rightJustified(10, '0') + " 00000 n \n";
    }
    d->write(xref);
    d->write(trailerStart + "startxref\n" + QByteArray::number(xrefOffset) + "\n%%EOF\n");

    // The temporary file is committed only when nothing failed, so a failed run leaves the
    // destination path untouched.
    if (d->ownFile && !d->failed() && !d->ownFile->commit())
        d->fail(QStringLiteral("cannot save the file: %1").arg(d->ownFile->errorString()));
    return !d->failed();
}

bool PdfWriter::hasError() const
{
    return d->failed();
}

QString PdfWriter::errorString() const
{
    return d->error;
}

int PdfWriter::pageCount() const
{
    return d->writtenPages;
}

qint64 PdfWriter::bytesWritten() const
{
    // Includes padding and trailer once finish has run.
    return d->written;
}
