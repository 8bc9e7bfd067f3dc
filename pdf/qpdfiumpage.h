#pragma once

#include "pdfiumapi.h"

struct PageHolder;

#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QVector>

#include <cstdint>
#include <set>

// A non-owning view of the page a QPdfium has loaded: valid only until that
// QPdfium loads another page or file, or is destroyed. Sizes are in points.
class QPdfiumPage
{
public:
    // A run of characters of the page text; sets of them are ordered by start
    // alone (marker 1 marks the current search hit).
    struct TextRange
    {
        uint16_t start = 0;
        uint16_t count = 0;
        uint32_t marker = 0;

        bool operator<(const TextRange& other) const { return start < other.start; }
    };
    using TextRangeSet = std::set<TextRange>;

    // Renders larger than this, on either side or in area, give a null image
    // rather than a multi-gigabyte allocation.
    static constexpr int MaxImageSide = 16384;
    static constexpr qint64 MaxImagePixels = 64LL * 1024 * 1024;
    // Link addresses longer than this (bytes) are not read at all.
    static constexpr unsigned long MaxLinkBytes = 64 * 1024;

    QPdfiumPage() = default;
    // holder: the loaded page of a QPdfium, whose text layer this page uses.
    QPdfiumPage(PageHolder* holder, int index);
    QPdfiumPage(const QPdfiumPage&) = default;
    QPdfiumPage& operator=(const QPdfiumPage&) = default;
    virtual ~QPdfiumPage();

    double width() const;
    double height() const;
    int pageIndex() const;

    // The page rendered at scale (pixels per point) on opaque white, in
    // RGBA byte order; null for an unloaded page or an unusable size.
    QImage image(double scale) const;

    // A count of every character from start on.
    static constexpr int AllCharacters = -1;

    // Rectangles covering count characters from start (or AllCharacters), in
    // points, origin at the page's top-left corner, in the engine's order;
    // none for any other negative count.
    QVector<QRectF> getTextRects(int start, int count) const;

    // -1 when the page has no text layer.
    int countChars() const;
    QString text(int start, int count) const;
    QString text() const;

    // The web address of the link at point (points, origin bottom-left);
    // empty for no link or a link of any other kind.
    QString getLinkAtPoint(const QPoint& point) const;

private:
    // The holder's text layer while the holder still has this page loaded.
    FPDF_TEXTPAGE textPage() const;

    FPDF_DOCUMENT m_document = nullptr;
    FPDF_PAGE m_page = nullptr;
    PageHolder* m_holder = nullptr;
    int m_index = -1;
};
