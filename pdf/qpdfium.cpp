#include "qpdfium.h"

#include "pdfiumglobal.h"

#include <QDebug>
#include <QFileInfo>
#include <QStandardItem>
#include <QStandardItemModel>

#include <vector>

namespace
{

// Outline titles are kept to this many UTF-16 units (64 KiB); longer ones
// are cut.
constexpr size_t MaxTitleUnits = 32 * 1024;

int statusFromEngineError(unsigned long error)
{
    switch (error) {
    case FPDF_ERR_FILE:
        return QPdfium::FileError;
    case FPDF_ERR_FORMAT:
        return QPdfium::FormatError;
    case FPDF_ERR_PASSWORD:
        return QPdfium::PasswordError;
    case FPDF_ERR_SECURITY:
        return QPdfium::SecurityError;
    default:
        return QPdfium::Loaded;
    }
}

QString bookmarkTitle(FPDF_BOOKMARK bookmark)
{
    // The engine gives a title only whole (a short buffer gets nothing). It
    // builds the whole text on every call, so reading it costs no more than
    // the engine already spends; what is kept is cut.
    const unsigned long bytes = FPDFBookmark_GetTitle(bookmark, nullptr, 0);
    if (bytes < 2)
        return QString();
    std::vector<unsigned short> buffer((bytes + 1) / 2 + 1, 0);
    if (FPDFBookmark_GetTitle(bookmark, buffer.data(), bytes) != bytes)
        return QString();
    // UTF-16 up to the terminator; the buffer ends with a zero in any case.
    size_t length = 0;
    while (length < buffer.size() && buffer[length] != 0)
        ++length;
    if (length > MaxTitleUnits) {
        length = MaxTitleUnits;
        if (QChar::isHighSurrogate(buffer[length - 1]))
            --length; // no half character at the cut
    }
    return QString::fromUtf16(buffer.data(), static_cast<int>(length));
}

void logDestination(const char* label, FPDF_DOCUMENT document, FPDF_DEST dest)
{
    FPDF_BOOL hasX = 0;
    FPDF_BOOL hasY = 0;
    FPDF_BOOL hasZoom = 0;
    FS_FLOAT x = 0;
    FS_FLOAT y = 0;
    FS_FLOAT zoom = 0;
    if (dest)
        FPDFDest_GetLocationInPage(dest, &hasX, &hasY, &hasZoom, &x, &y, &zoom);
    qDebug().nospace() << label << hasX << " " << hasY << " " << hasZoom << " " << x << " " << y << " " << zoom
                       << " " << (dest ? FPDFDest_GetDestPageIndex(document, dest) : -1);
}

} // namespace

QPdfium::QPdfium() = default;

QPdfium::QPdfium(const QString& fileName, const QString& password)
{
    loadFile(fileName, password);
}

QPdfium::~QPdfium()
{
    close();
}

void QPdfium::closePage()
{
    if (m_loadedPage.textPage)
        FPDFText_ClosePage(m_loadedPage.textPage);
    if (m_loadedPage.page)
        FPDF_ClosePage(m_loadedPage.page);
    m_loadedPage = PageHolder();
}

void QPdfium::close()
{
    // After the engine has been released at exit, closing would crash; the
    // handles are simply left to the ending process.
    if (!PdfiumGlobal::isInitialized())
        return;
    closePage();
    if (m_document) {
        FPDF_CloseDocument(m_document);
        m_document = nullptr;
        PdfiumGlobal::documentClosed();
    }
}

int QPdfium::loadFile(const QString& fileName, const QString& password)
{
    close();
    m_fileName = fileName;
    m_pageCount = 0;
    const QFileInfo info(fileName);
    if (!info.exists()) {
        m_status = FileMissing;
        return m_status;
    }
    // Only a regular file is handed to the engine: it would wait forever for
    // a writer on a FIFO, and it reads a folder as a damaged file.
    if (!info.isFile())
        return loadFailed(FileError);
    m_document = FPDF_LoadDocument(fileName.toUtf8().constData(), password.toUtf8().constData());
    // The engine's last error is left over from some earlier call after a
    // success, so the handle alone decides.
    if (m_document) {
        PdfiumGlobal::documentOpened();
        // A book needs a first page the engine can give: a page tree that is
        // empty or names pages that are not there makes a damaged file.
        m_pageCount = FPDF_GetPageCount(m_document);
        FPDF_PAGE firstPage = m_pageCount > 0 ? FPDF_LoadPage(m_document, 0) : nullptr;
        if (!firstPage) {
            close();
            m_pageCount = 0;
            return loadFailed(FormatError);
        }
        FPDF_ClosePage(firstPage);
        m_status = Loaded;
        return m_status;
    }
    return loadFailed(statusFromEngineError(FPDF_GetLastError()));
}

int QPdfium::loadFailed(int status)
{
    m_status = status;
    qDebug().nospace() << "Pdf file loading error: " << m_status;
    return m_status;
}

bool QPdfium::isValid() const
{
    return m_document && m_status == Loaded;
}

int QPdfium::status() const
{
    return m_status;
}

int QPdfium::pageCount() const
{
    return m_pageCount;
}

QString QPdfium::fileName() const
{
    return m_fileName;
}

QPdfiumPage QPdfium::page(int index)
{
    closePage();
    FPDF_PAGE page = nullptr;
    if (m_document && index >= 0 && index < m_pageCount)
        page = FPDF_LoadPage(m_document, index);
    m_loadedPage = PageHolder(m_document, page);
    return QPdfiumPage(&m_loadedPage, index);
}

bool QPdfium::fillContentModel(QStandardItemModel* model)
{
    if (!isValid() || !model)
        return false;
    QSet<FPDF_BOOKMARK> visited;
    parseTableOfContentBranch(model, nullptr, FPDFBookmark_GetFirstChild(m_document, nullptr), visited, 1);
    return true;
}

void QPdfium::parseTableOfContentBranch(QStandardItemModel* model, QStandardItem* parent, FPDF_BOOKMARK bookmark,
                                        QSet<FPDF_BOOKMARK>& visited, int depth)
{
    // An outline may loop back on itself (a sibling or a child naming an
    // entry already seen); each entry is read once.
    for (; bookmark && !visited.contains(bookmark); bookmark = FPDFBookmark_GetNextSibling(m_document, bookmark)) {
        if (visited.size() >= MaxOutlineItems)
            return;
        visited.insert(bookmark);
        FPDF_ACTION action = FPDFBookmark_GetAction(bookmark);
        const unsigned long type = action ? FPDFAction_GetType(action) : PDFACTION_UNSUPPORTED;
        FPDF_DEST actionDest = action ? FPDFAction_GetDest(m_document, action) : nullptr;
        FPDF_DEST bookmarkDest = FPDFBookmark_GetDest(m_document, bookmark);
        const QString title = bookmarkTitle(bookmark);

        bool entry = false;
        switch (type) {
        case PDFACTION_GOTO:
        case PDFACTION_REMOTEGOTO:
        case PDFACTION_EMBEDDEDGOTO:
            entry = true;
            break;
        case PDFACTION_UNSUPPORTED:
            if (title.isEmpty())
                return; // an untitled entry without action ends its level
            entry = true;
            break;
        default:
            logDestination("CPDF_Dest GetXYZ: ", m_document, bookmarkDest);
            logDestination("Action CPDF_Dest GetXYZ: ", m_document, actionDest);
            break;
        }
        if (!entry)
            continue;

        const int actionPage = actionDest ? FPDFDest_GetDestPageIndex(m_document, actionDest) : -1;
        const int bookmarkPage = bookmarkDest ? FPDFDest_GetDestPageIndex(m_document, bookmarkDest) : -1;
        const int page = actionPage > 0 ? actionPage : (bookmarkPage >= 0 ? bookmarkPage : actionPage);

        auto* item = new QStandardItem(title);
        item->setData(page + 1, Qt::UserRole);
        if (parent)
            parent->appendRow(item);
        else
            model->appendRow(item);
        if (depth < MaxOutlineDepth) {
            parseTableOfContentBranch(model, item, FPDFBookmark_GetFirstChild(m_document, bookmark), visited,
                                      depth + 1);
        }
    }
}
