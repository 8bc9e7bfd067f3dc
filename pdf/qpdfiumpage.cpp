#include "qpdfiumpage.h"

#include "pageholder.h"

#include <QByteArray>

#include <cmath>
#include <vector>

namespace
{
constexpr double WholePixelTolerance = 1e-6;
} // namespace

QPdfiumPage::QPdfiumPage(PageHolder* holder, int index)
    : m_document(holder ? holder->document : nullptr)
    , m_page(holder ? holder->page : nullptr)
    , m_holder(holder)
    , m_index(index)
{
}

FPDF_TEXTPAGE QPdfiumPage::textPage() const
{
    if (!m_page || !m_holder || m_holder->page != m_page)
        return nullptr;
    return m_holder->textLayer();
}

QPdfiumPage::~QPdfiumPage() = default;

double QPdfiumPage::width() const
{
    return m_page ? FPDF_GetPageWidth(m_page) : 0;
}

double QPdfiumPage::height() const
{
    return m_page ? FPDF_GetPageHeight(m_page) : 0;
}

int QPdfiumPage::pageIndex() const
{
    return m_index;
}

QImage QPdfiumPage::image(double scale) const
{
    if (!m_document || !m_page)
        return QImage();
    // Sizes come from the file: check them in floating point before any
    // conversion, which would be undefined for a huge or non-finite value.
    const double pixelWidth = width() * scale;
    const double pixelHeight = height() * scale;
    if (!std::isfinite(pixelWidth) || !std::isfinite(pixelHeight) || pixelWidth < 1 || pixelHeight < 1
        || pixelWidth >= MaxImageSide + 1 || pixelHeight >= MaxImageSide + 1)
        return QImage();
    // Truncated, but a product that rounding left a hair below a whole
    // number counts as that number: a page rendered for an 800-pixel cell
    // must be 800 pixels wide, not 799.
    const int imageWidth = static_cast<int>(pixelWidth + WholePixelTolerance);
    const int imageHeight = static_cast<int>(pixelHeight + WholePixelTolerance);
    if (qint64(imageWidth) * imageHeight > MaxImagePixels)
        return QImage();

    QImage image(imageWidth, imageHeight, QImage::Format_RGBA8888);
    if (image.isNull())
        return QImage();
    image.fill(Qt::white);

    // The engine draws straight into the image's memory.
    FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(imageWidth, imageHeight, FPDFBitmap_BGRA, image.bits(),
                                             image.bytesPerLine());
    if (!bitmap)
        return QImage();
    // Reversed byte order turns the engine's BGRA into the image's RGBA.
    FPDF_RenderPageBitmap(bitmap, m_page, 0, 0, imageWidth, imageHeight, 0,
                          FPDF_REVERSE_BYTE_ORDER | FPDF_PRINTING | FPDF_RENDER_NO_SMOOTHIMAGE);
    FPDFBitmap_Destroy(bitmap);
    return image;
}

QVector<QRectF> QPdfiumPage::getTextRects(int start, int count) const
{
    QVector<QRectF> rects;
    FPDF_TEXTPAGE layer = textPage();
    if (!layer)
        return rects;
    // The engine adds count to start unchecked: a count past the last
    // character is cut here, where the sum cannot overflow. It reads every
    // negative count as "all"; only AllCharacters means that here.
    if (start < 0 || (count < 0 && count != AllCharacters))
        return rects;
    const int available = FPDFText_CountChars(layer) - start;
    if (available <= 0)
        return rects;
    count = count == AllCharacters ? available : std::min(count, available);
    const double pageHeight = height();
    const int rectCount = FPDFText_CountRects(layer, start, count);
    for (int i = 0; i < rectCount; ++i) {
        double left = 0;
        double top = 0;
        double right = 0;
        double bottom = 0;
        if (FPDFText_GetRect(layer, i, &left, &top, &right, &bottom))
            rects.append(QRectF(left, pageHeight - top, right - left, top - bottom));
    }
    return rects;
}

int QPdfiumPage::countChars() const
{
    FPDF_TEXTPAGE layer = textPage();
    return layer ? FPDFText_CountChars(layer) : -1;
}

QString QPdfiumPage::text(int start, int count) const
{
    FPDF_TEXTPAGE layer = textPage();
    if (!layer || start < 0 || count <= 0)
        return QString();
    const int available = countChars() - start;
    if (available <= 0)
        return QString();
    count = std::min(count, available);
    // Zero-filled, and read only as far as the engine says it wrote.
    std::vector<unsigned short> buffer(static_cast<size_t>(count) + 1, 0);
    const int written = FPDFText_GetText(layer, start, count, buffer.data());
    if (written <= 0)
        return QString();
    int length = std::min(written, count + 1);
    if (buffer[length - 1] == 0)
        --length;
    return QString::fromUtf16(buffer.data(), length);
}

QString QPdfiumPage::text() const
{
    return text(0, countChars());
}

QString QPdfiumPage::getLinkAtPoint(const QPoint& point) const
{
    if (!m_page)
        return QString();
    FPDF_LINK link = FPDFLink_GetLinkAtPoint(m_page, point.x(), point.y());
    if (!link)
        return QString();
    FPDF_ACTION action = FPDFLink_GetAction(link);
    if (!action || FPDFAction_GetType(action) != PDFACTION_URI)
        return QString();
    const unsigned long length = FPDFAction_GetURIPath(m_document, action, nullptr, 0);
    if (length == 0 || length > MaxLinkBytes)
        return QString();
    QByteArray buffer(static_cast<int>(length), '\0');
    if (FPDFAction_GetURIPath(m_document, action, buffer.data(), length) != length)
        return QString();
    return QString::fromUtf8(buffer.constData(), static_cast<int>(qstrnlen(buffer.constData(), length - 1)));
}
