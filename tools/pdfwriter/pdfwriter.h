#pragma once

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

class QIODevice;

// A small writer of PDF files for tests, the store simulator and benchmarks.
//
// It streams: each page is written out when it ends, and padding is written
// in chunks, so files of tens of megabytes never sit in memory. Only the
// object offsets, the page object numbers and the outline are kept.
//
// Coordinates are the file's own: points, origin at the bottom-left corner
// of the page. Text is set in the standard Helvetica font (no font file is
// embedded; every reader has it built in), WinAnsi encoded; characters
// outside that encoding are written as '?'.
//
// Usage:
//     PdfWriter writer;
//     writer.open(path);
//     writer.beginPage(612, 792);
//     writer.drawText(72, 720, 12, "Hello");
//     writer.fillRect(QRectF(0, 0, 100, 100), PdfWriter::Rgb{1, 0, 0});
//     writer.addUriLink(QRectF(72, 700, 200, 20), "https://example.org/");
//     writer.endPage();
//     writer.finish();   // false and errorString() on any failure
//
// Every method after a failure does nothing and keeps the first error.
class PdfWriter final
{
public:
    // Colour components from 0 to 1.
    struct Rgb
    {
        double red;
        double green;
        double blue;
    };

    // What an outline entry does when chosen.
    enum class OutlineTarget
    {
        Page,       // a destination (/Dest) on page `page`
        GoToAction, // a go-to action on page `page`
        Uri,        // a web address (`address`, written as its UTF-8 bytes)
        Launch,     // a launch of the file `address`
        None,       // neither destination nor action
    };

    struct OutlineEntry
    {
        QString title;     // may be empty
        OutlineTarget target = OutlineTarget::Page;
        int page = 0;      // 0-based, for Page and GoToAction
        QString address;   // for Uri and Launch
        bool utf16 = false; // write the title as UTF-16BE even when it is plain ASCII
        std::vector<OutlineEntry> children;
    };

    PdfWriter();
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Writes to the file at path; it appears (atomically) only when finish()
    // succeeds.
    bool open(const QString& path);
    // Writes to a device the caller owns, already open for writing.
    bool open(QIODevice* device);

    // Document information and outline; may be set at any time before finish().
    void setTitle(const QString& title);
    // circular: the last top-level entry's next sibling is the first one, a
    // loop that a reader walking the siblings must notice.
    void setOutline(const std::vector<OutlineEntry>& entries, bool circular = false);
    // Pads the file to exactly this many bytes with an incompressible stream
    // (deterministic from the seed). A file whose content alone is larger
    // keeps its natural size.
    void setTargetSize(qint64 bytes, quint64 seed = 1);

    bool beginPage(double width = 612, double height = 792);
    // x, y: the left end of the text's baseline.
    void drawText(double x, double y, double fontSize, const QString& text, Rgb colour = Rgb{0, 0, 0});
    void fillRect(const QRectF& rect, Rgb colour);
    void fillPolygon(const QVector<QPointF>& points, Rgb colour);
    void fillEllipse(const QRectF& bounds, Rgb colour);
    void strokeLine(const QPointF& from, const QPointF& to, double lineWidth, Rgb colour);
    // Link areas on the current page. The address is written as its UTF-8
    // bytes, unchecked, so tests can carry any scheme.
    void addUriLink(const QRectF& rect, const QString& address);
    // A go-to action to a 0-based page index; the page may come later, but
    // must exist by finish().
    void addPageLink(const QRectF& rect, int targetPage);
    void addLaunchLink(const QRectF& rect, const QString& file);
    bool endPage();

    // Writes the page tree, outline, catalogue and cross-reference table.
    bool finish();

    bool hasError() const;
    QString errorString() const;
    int pageCount() const;
    qint64 bytesWritten() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
